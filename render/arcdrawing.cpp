#include "model/arc.h"

void Arc::draw(QPainter *, const DrawProps &) const { }
void Arc::addLabels(LabelPlacer *, const DrawProps &) const { }
bool Arc::contains(const QPoint &) const { return false; }
