#include "model/arc.h"

#include "model/connectable.h"
#include "render/drawprops.h"
#include "render/labelplacer.h"
#include "render/renderlog.h"
#include "render/resourcenames.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace marula {

namespace {

// Moves `end` towards `towards` by `distance`. A segment of no length gives
// no direction, so its end stays where it is.
QPointF moveTowards(const QPointF &end, const QPointF &towards, qreal distance)
{
    const QPointF direction = towards - end;
    const qreal length = std::hypot(direction.x(), direction.y());
    if (length == 0)
        return end;
    return end + direction * (distance / length);
}

qreal degrees(qreal radians)
{
    return radians * 180.0 / M_PI;
}

// The inscription worth a label. A weight of 1 is what an arc without
// inscription means: not worth a label beside every arc of a
// place/transition net. Merged parallel arcs carry their inscriptions
// joined by ", "; the same weight on each is shown once, and a weight of 1
// on each not at all. Different weights, or terms that merely hold ", ",
// stay as they are.
QString mergedWeight(const QString &inscription)
{
    const QString separator = QStringLiteral(", ");
    const QString first = inscription.section(separator, 0, 0);
    if (inscription.size() % (first.size() + separator.size()) != first.size())
        return inscription == QLatin1String("1") ? QString() : inscription;
    for (qsizetype at = first.size(); at < inscription.size(); at += separator.size() + first.size()) {
        if (QStringView(inscription).mid(at, separator.size()) != separator
            || QStringView(inscription).mid(at + separator.size(), first.size()) != first)
            return inscription;
    }
    return first == QLatin1String("1") ? QString() : first;
}

} // namespace

bool Arc::hasBothEnds() const
{
    if (source && target)
        return true;
    qCDebug(lcRender, "No source or target for arc %s", id().toLatin1().constData());
    return false;
}

std::pair<QPointF, QPointF> Arc::borderEnds() const
{
    const QPointF sourceCentre(source->x, source->y);
    const QPointF targetCentre(target->x, target->y);
    const QList<QPoint> &bends = bendPoints();
    return { source->borderPoint(bends.isEmpty() ? targetCentre : QPointF(bends.first())),
             target->borderPoint(bends.isEmpty() ? sourceCentre : QPointF(bends.last())) };
}

QList<QPointF> Arc::points() const
{
    QList<QPointF> result;
    if (!source || !target)
        return result;
    const auto [start, end] = borderEnds();
    const QList<QPoint> &bends = bendPoints();
    result.reserve(bends.size() + 2);
    result.append(start);
    for (const QPoint &point : bends)
        result.append(QPointF(point));
    result.append(end);
    return result;
}

QRectF Arc::lineBox() const
{
    if (!source || !target)
        return QRectF();
    const auto [start, end] = borderEnds();
    QPointF low(std::min(start.x(), end.x()), std::min(start.y(), end.y()));
    QPointF high(std::max(start.x(), end.x()), std::max(start.y(), end.y()));
    for (const QPoint &point : bendPoints()) {
        low = QPointF(std::min(low.x(), qreal(point.x())), std::min(low.y(), qreal(point.y())));
        high = QPointF(std::max(high.x(), qreal(point.x())), std::max(high.y(), qreal(point.y())));
    }
    return QRectF(low, high);
}

void Arc::draw(QPainter *painter, const DrawProps &props) const
{
    if (!hasBothEnds())
        return;
    QList<QPointF> line = points();

    if (arcType == Reset || arcType == StoreAccess) {
        painter->setPen(props.pen(arcType == Reset ? Resource::Pen::Reset : Resource::Pen::Default));
        painter->drawPolyline(QPolygonF(line));
        return;
    }

    painter->setPen(props.pen(Resource::Pen::Default));
    painter->setBrush(props.brush(Resource::Brush::Arrow));
    QPainterPath startShape;
    QPainterPath endShape;
    if (arcType == Inhibitor) {
        startShape = props.shape(Resource::Shape::Inhibitor);
    } else {
        if (reverseCount > 0)
            startShape = props.shape(Resource::Shape::Arrow);
        if (count > 0)
            endShape = props.shape(Resource::Shape::Arrow);
    }

    // The line stops at the base of an arrow head and at the far side of the
    // inhibitor disc, so that neither shows through the other.
    const QPointF startTip = line.first();
    const QPointF endTip = line.last();
    const int last = line.size() - 1;
    if (!startShape.isEmpty())
        line[0] = moveTowards(startTip, line[1], startShape.boundingRect().width());
    if (!endShape.isEmpty())
        line[last] = moveTowards(endTip, line[last - 1], endShape.boundingRect().width());
    painter->drawPolyline(QPolygonF(line));

    painter->setPen(Qt::NoPen);
    if (!startShape.isEmpty())
        drawHead(painter, startShape, startTip, line[1]);
    if (!endShape.isEmpty())
        drawHead(painter, endShape, endTip, line[last - 1]);
}

void Arc::drawHead(QPainter *painter, const QPainterPath &shape, const QPointF &tip,
                   const QPointF &neighbour) const
{
    const QTransform saved = painter->transform();
    const qreal dx = neighbour.x() - tip.x();
    const qreal dy = neighbour.y() - tip.y();
    qreal angle;
    if (dx == 0)
        angle = dy > 0 ? 90 : 270;
    else if (dx > 0)
        angle = degrees(std::atan(dy / dx));
    else
        angle = degrees(std::atan(dy / dx)) + 180;
    QTransform head;
    head.translate(tip.x(), tip.y());
    head.rotate(angle);
    painter->setTransform(head, true);
    painter->fillPath(shape, painter->brush());
    painter->setTransform(saved);
}

void Arc::addLabels(LabelPlacer *placer, const DrawProps &props) const
{
    if (!hasBothEnds())
        return;
    const QList<QPointF> line = points();
    for (int i = 1; i < line.size(); ++i)
        placer->addLine(line.at(i - 1).toPoint(), line.at(i).toPoint());

    QString access;
    if (accessFlags & Create)
        access += QLatin1Char('C');
    if (accessFlags & Read)
        access += QLatin1Char('R');
    if (accessFlags & Update)
        access += QLatin1Char('U');
    if (accessFlags & Delete)
        access += QLatin1Char('D');

    QString label = name();
    if (!access.isEmpty()) {
        access = QStringLiteral("(%1)").arg(access);
        label = name().isEmpty() ? access : name() + QLatin1Char('\n') + access;
    }

    const QString weight =
        showsInscriptions(props) ? inscriptionLabel(mergedWeight(inscription.get().simplified())) : QString();

    if (label.isEmpty() && weight.isEmpty() && count <= 1 && reverseCount <= 1)
        return;

    const int n = line.size();
    const QPointF middle = n % 2 == 0 ? (line.at(n / 2 - 1) + line.at(n / 2)) / 2 : line.at((n - 1) / 2);
    const QPoint anchor = middle.toPoint();
    if (!label.isEmpty())
        placer->addLabel(anchor, label);
    if (!weight.isEmpty())
        placer->addLabel(anchor, weight);

    // A single arc each way needs no count; as soon as either direction
    // carries more than one, both counts are shown.
    const bool showCount = count > 1 || (reverseCount > 1 && count > 0);
    const bool showReverse = reverseCount > 1 || (count > 1 && reverseCount > 0);
    if (showCount || showReverse) {
        QString counts = QStringLiteral("(");
        if (showCount)
            counts += QString::number(count);
        if (showCount && showReverse)
            counts += QStringLiteral(", ");
        if (showReverse)
            counts += QString::number(reverseCount);
        counts += QLatin1Char(')');
        placer->addLabel(anchor, counts);
    }
}

bool Arc::contains(const QPoint &point) const
{
    const QList<QPointF> line = points();
    for (int i = 1; i < line.size(); ++i) {
        const QPointF d = line.at(i) - line.at(i - 1);
        const QPointF v = QPointF(point) - line.at(i - 1);
        // Turn the segment onto the positive x axis; the point is on it when
        // it lies along its length and less than 5 units to either side.
        qreal angle;
        if (d.x() >= 1)
            angle = -degrees(std::atan(d.y() / d.x()));
        else if (d.x() <= -1)
            angle = -180 - degrees(std::atan(d.y() / d.x()));
        else
            angle = d.y() > 0 ? -90 : -270;
        QTransform turn;
        turn.rotate(angle);
        const QPointF turnedV = turn.map(v);
        const QPointF turnedD = turn.map(d);
        if (turnedV.x() >= 0 && turnedD.x() >= turnedV.x() && std::abs(turnedV.y()) < 5)
            return true;
    }
    return false;
}

} // namespace marula
