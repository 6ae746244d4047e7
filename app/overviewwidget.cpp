#include "app/overviewwidget.h"

#include "model/arc.h"
#include "model/connectable.h"
#include "model/net.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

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
    if (!m_net || m_net->bounds.isNull())
        return QRectF();
    return QRectF(m_net->bounds).adjusted(-PageMargin, -PageMargin, PageMargin, PageMargin);
}

double OverviewWidget::scale() const
{
    const QRectF page = pageRect();
    if (page.isEmpty())
        return 1.0;
    return std::min((width() - 2 * Border) / page.width(), (height() - 2 * Border) / page.height());
}

QPointF OverviewWidget::toWidget(const QPointF &netPos) const
{
    return (netPos - pageRect().topLeft()) * scale() + QPointF(Border, Border);
}

QPointF OverviewWidget::toNet(const QPointF &widgetPos) const
{
    return (widgetPos - QPointF(Border, Border)) / scale() + pageRect().topLeft();
}

void OverviewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QRectF page = pageRect();
    if (page.isEmpty())
        return;
    const double s = scale();
    painter.fillRect(QRectF(toWidget(page.topLeft()), page.size() * s), Qt::white);

    painter.save();
    painter.translate(toWidget(page.topLeft()));
    painter.scale(s, s);
    painter.translate(-page.topLeft());
    painter.setRenderHint(QPainter::Antialiasing, m_net->nodes.size() < 5000);
    QPen pen(Qt::darkGray, 0);
    painter.setPen(pen);
    for (const Arc *arc : std::as_const(m_net->arcs)) {
        if (!arc->source || !arc->target)
            continue;
        QPolygonF line;
        line << QPointF(arc->source->x, arc->source->y);
        for (const QPoint &bend : arc->bendPoints())
            line << QPointF(bend);
        line << QPointF(arc->target->x, arc->target->y);
        painter.drawPolyline(line);
    }
    pen.setColor(Qt::black);
    painter.setPen(pen);
    painter.setBrush(Qt::lightGray);
    for (const Connectable *node : std::as_const(m_net->nodes)) {
        switch (node->kind) {
        case Connectable::PlaceKind:
            painter.drawEllipse(node->rect());
            break;
        case Connectable::TransitionKind:
        case Connectable::PageKind:
            painter.drawRect(node->rect());
            break;
        }
    }
    painter.restore();

    if (!m_visible.isEmpty()) {
        const QRectF frame(toWidget(m_visible.topLeft()), toWidget(m_visible.bottomRight()));
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlpha(40);
        painter.setBrush(fill);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(frame.intersected(QRectF(rect())));
    }
}

void OverviewWidget::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && !pageRect().isEmpty())
        emit centreRequested(toNet(event->position()));
}

void OverviewWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if ((event->buttons() & Qt::LeftButton) && !pageRect().isEmpty())
        emit centreRequested(toNet(event->position()));
}
