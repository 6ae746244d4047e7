#include "model/transition.h"

void Transition::draw(QPainter *, const DrawProps &) const { }
void Transition::addLabels(LabelPlacer *, const DrawProps &) const { }
bool Transition::contains(const QPoint &point) const { return Connectable::contains(point); }
QPointF Transition::borderPoint(const QPointF &target) const { return target; }
QRect Transition::boundingRect() const { return shadowedRect(); }
