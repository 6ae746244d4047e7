/*
 * Draws a scaled-down picture of a net page with a highlighted frame over the part the main view
 * shows, and turns presses and drags into centreRequested in net coordinates. pageRect, scale,
 * toWidget and toNet share one mapping: the page's bounds plus a margin, fitted into the widget
 * less its border at one scale for both axes. paintEvent copies the picture from picture(), which
 * redraws through drawPage only when its key changes, and then paints the frame on top. setNet and
 * setVisibleRect just store their value and schedule a repaint; the net is not owned.
 */
#include "app/overviewwidget.h"

#include "model/arc.h"
#include "model/connectable.h"
#include "model/net.h"
#include "render/netrenderstate.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace marula {

namespace {

// Room around the page picture, in pixels.
const int Border = 4;
// The margin the drawing keeps around the page's elements, in net units.
const int PageMargin = 20;

} // namespace

OverviewWidget::OverviewWidget(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(120, 90);
    setCursor(Qt::OpenHandCursor);
    setToolTip(tr("The whole page; drag the frame to move the view"));
    setAccessibleName(tr("Overview of the page"));
}

QSize OverviewWidget::sizeHint() const
{
    return QSize(200, 150);
}

void OverviewWidget::setNet(Net *net)
{
    m_net = net;
    update();
}

void OverviewWidget::setVisibleRect(const QRectF &netRect)
{
    m_visible = netRect;
    update();
}

QRectF OverviewWidget::pageRect() const
{
    // No net or null bounds gives an empty rect, which makes paintEvent, scale and the mouse
    // handlers fall back.
    if (!m_net || m_net->bounds.isNull())
        return QRectF();
    return QRectF(m_net->bounds).adjusted(-PageMargin, -PageMargin, PageMargin, PageMargin);
}

double OverviewWidget::scale() const
{
    const QRectF page = pageRect();
    // An empty page would divide by zero, so the scale falls back to 1.
    if (page.isEmpty())
        return 1.0;
    // The smaller ratio keeps the aspect. A 200x150 widget and a 400x200 page give min(192/400,
    // 142/200) = 0.48, so the page fills the width and leaves room below.
    return std::min((width() - 2 * Border) / page.width(), (height() - 2 * Border) / page.height());
}

QPointF OverviewWidget::toWidget(const QPointF &netPos) const
{
    return (netPos - pageRect().topLeft()) * scale() + QPointF(Border, Border);
}

QPointF OverviewWidget::toNet(const QPointF &widgetPos) const
{
    // The exact inverse of toWidget; both read pageRect and scale afresh on each call.
    return (widgetPos - QPointF(Border, Border)) / scale() + pageRect().topLeft();
}

void OverviewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (pageRect().isEmpty()) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        return;
    }
    painter.drawPixmap(0, 0, picture());

    if (!m_visible.isEmpty()) {
        // The frame is clipped to the widget, so a view wider than the page still shows its edges
        // inside the overview.
        const QRectF frame(toWidget(m_visible.topLeft()), toWidget(m_visible.bottomRight()));
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlpha(40);
        painter.setBrush(fill);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(frame.intersected(QRectF(rect())));
    }
}

const QPixmap &OverviewWidget::picture()
{
    const qreal ratio = devicePixelRatioF();
    const QRect bounds = m_net->bounds;
    // A net's render key is never reused, unlike its address.
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                            .arg(m_net->renderState().cacheKey())
                            .arg(bounds.x())
                            .arg(bounds.y())
                            .arg(bounds.width())
                            .arg(bounds.height())
                            .arg(width())
                            .arg(height())
                            .arg(ratio);
    // The key holds the net's render key, its bounds, the widget size and the pixel ratio, so a
    // change in any of them redraws the picture.
    if (key == m_pictureKey && !m_picture.isNull())
        return m_picture;
    // The pixmap is sized in device pixels; for example a ratio of 2 and a 200x150 widget give
    // 400x300. Setting the ratio lets painting use logical coordinates.
    m_picture = QPixmap(QSizeF(size() * ratio).toSize());
    m_picture.setDevicePixelRatio(ratio);
    QPainter painter(&m_picture);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    drawPage(&painter);
    m_pictureKey = key;
    return m_picture;
}

void OverviewWidget::drawPage(QPainter *painter) const
{
    const QRectF page = pageRect();
    const double s = scale();
    // Only the page area is white; the rest keeps the window colour filled in picture().
    painter->fillRect(QRectF(toWidget(page.topLeft()), page.size() * s), Qt::white);

    // The order matters: move to the page's corner in the widget, scale, then shift by the page
    // origin, so items draw in their own net coordinates.
    painter->save();
    painter->translate(toWidget(page.topLeft()));
    painter->scale(s, s);
    painter->translate(-page.topLeft());
    // At 5000 nodes or more, antialiasing is turned off.
    painter->setRenderHint(QPainter::Antialiasing, m_net->nodes.size() < 5000);
    // A width of 0 is Qt's cosmetic pen, one device pixel wide at any scale.
    QPen pen(Qt::darkGray, 0);
    painter->setPen(pen);
    // Straight arcs, most of them, go to the painter in one call.
    std::vector<QLineF> lines;
    for (const Arc *arc : std::as_const(m_net->arcs)) {
        // An arc that lacks either end cannot be drawn and is skipped.
        if (!arc->source || !arc->target)
            continue;
        const QPointF from(arc->source->x, arc->source->y);
        const QPointF to(arc->target->x, arc->target->y);
        const QList<QPoint> &bends = arc->bendPoints();
        if (bends.isEmpty()) {
            lines.emplace_back(from, to);
            continue;
        }
        QPolygonF line;
        line << from;
        for (const QPoint &bend : bends)
            line << QPointF(bend);
        line << to;
        painter->drawPolyline(line);
    }
    painter->drawLines(lines.data(), int(lines.size()));
    pen.setColor(Qt::black);
    painter->setPen(pen);
    painter->setBrush(Qt::lightGray);
    // Nodes smaller than a pixel or two here are dots.
    std::vector<QPointF> dots;
    for (const Connectable *node : std::as_const(m_net->nodes)) {
        const QRect box = node->rect();
        // At a scale of 0.05, a 30-unit node spans 1.5 pixels, which is less than 2, so it becomes
        // a dot.
        if (std::max(box.width(), box.height()) * s < 2) {
            dots.emplace_back(QRectF(box).center());
            continue;
        }
        switch (node->kind) {
        case Connectable::PlaceKind:
            painter->drawEllipse(box);
            break;
        case Connectable::TransitionKind:
        case Connectable::PageKind:
            painter->drawRect(box);
            break;
        }
    }
    painter->drawPoints(dots.data(), int(dots.size()));
    painter->restore();
}

void OverviewWidget::mousePressEvent(QMouseEvent *event)
{
    // The event is accepted even when ignored, so it never reaches the parent.
    event->accept();
    if (event->button() == Qt::LeftButton && !pageRect().isEmpty())
        emit centreRequested(toNet(event->position()));
}

void OverviewWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // A move checks buttons(), meaning the buttons held during a drag; a press checks button(),
    // the one that caused it.
    if ((event->buttons() & Qt::LeftButton) && !pageRect().isEmpty())
        emit centreRequested(toNet(event->position()));
}

} // namespace marula
