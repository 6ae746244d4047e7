/*
 * Draws the selection marks in three passes within one saved painter state: the node's arcs as
 * polylines in the cosmetic Selection pen, then a frame around each neighbour, then the node's own
 * wider frame on top, so that it covers any neighbour frame it overlaps. The closing restore()
 * gives the caller back its pen and brush.
 */
#include "render/selectiondrawing.h"

#include "model/arc.h"
#include "model/neighbours.h"
#include "render/resourcenames.h"

#include <QPainter>
#include <QPolygonF>

namespace marula {

namespace {

// A frame a little outside the node's box, so that its own outline stays
// visible.
void frame(QPainter *painter, const Connectable &node, qreal margin)
{
    const QRectF box = QRectF(node.rect()).adjusted(-margin, -margin, margin, margin);
    painter->drawRoundedRect(box, 3, 3);
}

} // namespace

void drawSelection(QPainter *painter, const Connectable &node, const DrawProps &props)
{
    painter->save();
    // The pens keep their width whatever the zoom.
    QPen arcPen = props.pen(Resource::Pen::Selection);
    arcPen.setCosmetic(true);
    painter->setPen(arcPen);
    painter->setBrush(Qt::NoBrush);
    for (const Arc *arc : node.arcs) {
        const QList<QPointF> points = arc->points();
        // An arc with fewer than two points has no segment to trace, so it is skipped.
        if (points.size() >= 2)
            painter->drawPolyline(QPolygonF(points));
    }

    QPen neighbourPen = props.pen(Resource::Pen::Neighbour);
    neighbourPen.setCosmetic(true);
    painter->setPen(neighbourPen);
    painter->setBrush(props.brush(Resource::Brush::Neighbour));
    for (const Connectable *other : neighbours(node))
        frame(painter, *other, 3);

    QPen nodePen = props.pen(Resource::Pen::Selection);
    nodePen.setCosmetic(true);
    painter->setPen(nodePen);
    painter->setBrush(props.brush(Resource::Brush::Selection));
    frame(painter, node, 4);
    painter->restore();
}

} // namespace marula
