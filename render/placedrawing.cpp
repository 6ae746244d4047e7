#include "model/place.h"

void Place::draw(QPainter *, const DrawProps &) const { }
void Place::addLabels(LabelPlacer *, const DrawProps &) const { }
QPointF Place::borderPoint(const QPointF &target) const { return target; }
QRect Place::boundingRect() const { return shadowedRect(); }
