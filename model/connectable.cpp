#include "model/connectable.h"

#include "model/arc.h"

bool Connectable::contains(const QPoint &point) const
{
    return rect().contains(point);
}

QRect Connectable::rect() const
{
    return QRect(x - width / 2, y - height / 2, width, height);
}

QList<Connectable *> Connectable::preset() const
{
    QList<Connectable *> result;
    for (const Arc *arc : arcs) {
        if (arc->arcType == Arc::Ordinary && arc->target == this && arc->source)
            result.append(arc->source);
    }
    return result;
}

QList<Connectable *> Connectable::postset() const
{
    QList<Connectable *> result;
    for (const Arc *arc : arcs) {
        if (arc->arcType == Arc::Ordinary && arc->source == this && arc->target)
            result.append(arc->target);
    }
    return result;
}

QList<Connectable *> Connectable::otherEnds(int arcType) const
{
    QList<Connectable *> result;
    for (const Arc *arc : arcs) {
        if (arc->arcType != arcType)
            continue;
        Connectable *other = nullptr;
        if (arc->source == this)
            other = arc->target;
        else if (arc->target == this)
            other = arc->source;
        if (other)
            result.append(other);
    }
    return result;
}

QList<Connectable *> Connectable::stores() const
{
    return otherEnds(Arc::StoreAccess);
}

QList<Connectable *> Connectable::inhibitors() const
{
    return otherEnds(Arc::Inhibitor);
}

QList<Connectable *> Connectable::resets() const
{
    return otherEnds(Arc::Reset);
}
