#include "render/labelplacer.h"

LabelPlacer::LabelPlacer() = default;
LabelPlacer::~LabelPlacer() = default;
void LabelPlacer::clear() { }
void LabelPlacer::addLabel(const QPoint &, const QString &) { }
void LabelPlacer::addRoleLabel(const QPoint &, const QString &) { }
void LabelPlacer::addObstacle(const QRect &) { }
void LabelPlacer::addLine(const QPoint &, const QPoint &) { }
void LabelPlacer::place(const DrawProps &, QPainter *) { }
QRect LabelPlacer::genBoundingRect(const DrawProps &, QPainter *) { return QRect(); }
void LabelPlacer::drawLabels(QPainter *, const DrawProps &) { }
