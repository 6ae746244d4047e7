#pragma once

#include "model/connectable.h"
#include "model/net.h"

#include <QList>
#include <QPointF>

namespace marula {

// The nodes at the other end of `node`'s arcs, each once, in the order of
// its arcs; the node itself is left out (a loop does not make it its own
// neighbour).
QList<Connectable *> neighbours(const Connectable &node);

// The neighbour that lies most nearly in `direction` from `node` (net
// coordinates, y growing downwards), within 60 degrees of it; of two at the
// same angle, the nearer. Null when none lies that way.
Connectable *neighbourToward(const Connectable &node, const QPointF &direction);

// What a net holds, counted over its page and every page below it. Reference
// places and transitions stand for nodes counted where those are, so they
// are not counted again, nor is a reference place's marking.
struct NetFigures {
    int places = 0;
    int transitions = 0;
    int pages = 0;
    int arcs = 0;
    qint64 totalMarking = 0;
};
NetFigures netFigures(const Net &net);

} // namespace marula
