#include "model/net.h"

void Net::draw(QPaintDevice *, const DrawProps &, bool) { }
void Net::prepare(const DrawProps &, QPainter *) { }
QSize Net::pageSize(const DrawProps &) { return QSize(); }
QPoint Net::mapFromWidget(const QPoint &point, const DrawProps &) { return point; }
