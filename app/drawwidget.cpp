#include "app/drawwidget.h"

#include "model/arc.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"
#include "render/drawprops.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QToolTip>

namespace {

// How long the mouse has to rest before a tooltip appears.
const int ToolTipDelay = 100;

} // namespace

DrawWidget::DrawWidget(DrawProps *props, QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_props(props)
{
    m_toolTipTimer.setSingleShot(true);
    connect(&m_toolTipTimer, &QTimer::timeout, this, &DrawWidget::showToolTip);
    // The drawing fills its own background.
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    resize(0, 0);
    setMouseTracking(true);
}

DrawWidget::~DrawWidget() = default;

void DrawWidget::setNet(Net *net)
{
    if (net == m_net)
        return;
    m_net = net;
    updateSize();
}

void DrawWidget::updateSize()
{
    setCursor(Qt::ArrowCursor);
    if (m_net)
        resize(m_net->pageSize(*m_props));
    update();
}

QSize DrawWidget::sizeHint() const
{
    return size();
}

Connectable *DrawWidget::clickTarget(const QPoint &widgetPos) const
{
    const QPoint point = m_net->mapFromWidget(widgetPos, *m_props);
    for (Page *page : m_net->pages) {
        if (page->transitionType != Transition::InlinePage && page->contains(point))
            return page;
    }
    for (Connectable *node : m_net->nodes) {
        if (node->kind == Connectable::PlaceKind
            && static_cast<const Place *>(node)->placeType == Place::ReferencePlace
            && node->contains(point))
            return node;
    }
    return nullptr;
}

void DrawWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_net)
        return;
    Connectable *target = clickTarget(event->position().toPoint());
    if (!target)
        return;
    if (target->kind == Connectable::PlaceKind) {
        // The reader accepts reference places only in nets with a parent.
        if (!m_net->parent)
            return;
        m_net = m_net->parent;
    } else {
        Page *page = static_cast<Page *>(target);
        if (!page->subNet)
            return;
        m_net = page->subNet.get();
    }
    updateSize();
    setCursor(Qt::ArrowCursor);
    QToolTip::hideText();
}

void DrawWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_net)
        return;
    const QPoint pos = event->position().toPoint();
    setCursor(clickTarget(pos) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_showToolTips) {
        m_toolTipPos = pos;
        m_toolTipTimer.start(ToolTipDelay);
    }
}

void DrawWidget::paintEvent(QPaintEvent *event)
{
    if (!m_net)
        return;
    m_props->setUpdateRegion(event->region());
    m_net->draw(this, *m_props, false);
    m_props->setUpdateRegion(QRegion());
}

void DrawWidget::showToolTip()
{
    if (!m_net)
        return;
    const QPoint point = m_net->mapFromWidget(m_toolTipPos, *m_props);
    const Drawable *hit = nullptr;
    for (const Connectable *node : m_net->nodes) {
        if (node->contains(point)) {
            hit = node;
            break;
        }
    }
    if (!hit) {
        for (const Arc *arc : m_net->arcs) {
            if (arc->contains(point)) {
                hit = arc;
                break;
            }
        }
    }
    if (hit)
        QToolTip::showText(mapToGlobal(m_toolTipPos), hit->toolTip(), this);
    else
        QToolTip::hideText();
}
