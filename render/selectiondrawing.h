#pragma once

#include "model/connectable.h"
#include "render/drawprops.h"

class QPainter;

namespace marula {

// Marks the selected node, its arcs and its neighbours over a drawn page:
// the painter carries the page's transformation (net coordinates). The
// node gets the "Selection" pen and brush, its neighbours the "Neighbour"
// ones, its arcs are traced with the "Selection" pen.
void drawSelection(QPainter *painter, const Connectable &node, const DrawProps &props);

} // namespace marula
