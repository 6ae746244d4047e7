/*
 * Implements the node behaviour that places, transitions and pages share: a hit test over the box
 * centred on the node, downcasts checked against the kind, and neighbour lists built by walking
 * the node's own arcs. preset() and postset() follow only ordinary arcs, by direction. stores(),
 * inhibitors() and resets() take the far end of arcs of one other type, in either direction. An
 * arc with a null far end adds nothing.
 */
#include "model/connectable.h"

#include "model/arc.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"

namespace marula {

bool Connectable::contains(const QPoint &point) const
{
    return rect().contains(point);
}

// The kind is the class: each constructor passes its own, so the casts need
// no run-time type information.
Place *Connectable::asPlace()
{
    return kind == PlaceKind ? static_cast<Place *>(this) : nullptr;
}

const Place *Connectable::asPlace() const
{
    return kind == PlaceKind ? static_cast<const Place *>(this) : nullptr;
}

Transition *Connectable::asTransition()
{
    return kind == TransitionKind || kind == PageKind ? static_cast<Transition *>(this) : nullptr;
}

const Transition *Connectable::asTransition() const
{
    return kind == TransitionKind || kind == PageKind ? static_cast<const Transition *>(this) : nullptr;
}

Page *Connectable::asPage()
{
    return kind == PageKind ? static_cast<Page *>(this) : nullptr;
}

const Page *Connectable::asPage() const
{
    return kind == PageKind ? static_cast<const Page *>(this) : nullptr;
}

QRect Connectable::rect() const
{
    // Halves round towards zero. At x 10 with width 5, left is 8 and the box spans 8 to 12. At y
    // 10 with height 4, top is 8 and it spans 8 to 11.
    return QRect(x - width / 2, y - height / 2, width, height);
}

QList<Connectable *> Connectable::preset() const
{
    QList<Connectable *> result;
    for (const Arc *arc : arcs) {
        // An arc that starts and ends here passes both this test and the one in postset(), so the
        // node lists itself.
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

QList<Connectable *> Connectable::otherEnds(Arc::Type arcType) const
{
    QList<Connectable *> result;
    for (const Arc *arc : arcs) {
        if (arc->arcType != arcType)
            continue;
        Connectable *other = nullptr;
        // Source is checked first, so a loop yields the node itself.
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

} // namespace marula
