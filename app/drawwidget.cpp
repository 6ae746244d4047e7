#include "app/drawwidget.h"

#include "model/arc.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"
#include "render/drawprops.h"
#include "render/drawindex.h"
#include "render/labelplacer.h"
#include "render/netrenderstate.h"
#include "render/pagesketch.h"
#include "render/resourcenames.h"
#include "render/selectiondrawing.h"

#include <QApplication>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace marula {

namespace {

// How long the mouse has to rest before a tooltip appears.
const int ToolTipDelay = 100;
// One notch of the wheel zooms as much as one Zoom In command.
const double WheelZoomStep = 1.5;
const int WheelNotch = 120;
// The least the widget shows of a page, in pixels.
const QSize MinimumSize(4, 4);
// Pages with more elements than this have their labels placed on a worker:
// placing them takes some tens of milliseconds already.
const qsizetype LabelWorkElsewhere = 2000;

// Tooltips are rich text, also where they hold no tag (an unnamed arc's
// escaped id): the tooltip would take such a text for plain text and show
// "&amp;" for "&". Texts without tags or entities read the same either way.
QString asRichText(const QString &text)
{
    if (Qt::mightBeRichText(text) || !text.contains(QLatin1Char('&')))
        return text;
    return QStringLiteral("<qt>") + text + QStringLiteral("</qt>");
}

} // namespace

struct DrawWidget::LabelsAhead {
    Net *net = nullptr;
    int labelSet = -1;
    // The page's labelsGeneration when it was sent.
    quint64 generation = 0;
    std::shared_ptr<std::atomic_bool> cancel;
    // Nonzero once a switch awaits it: the ticket it is attached with.
    quint64 awaitedTicket = 0;
};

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
    grabGesture(Qt::PinchGesture);
    setAccessibleName(tr("Drawing of the page"));
}

DrawWidget::~DrawWidget()
{
    stopPlacing();
}

void DrawWidget::setNetOwner(std::shared_ptr<const void> owner)
{
    // Placements of the nets given up are of no use to anybody.
    if (owner != m_netOwner)
        stopPlacing();
    m_netOwner = std::move(owner);
}

void DrawWidget::setNet(Net *net)
{
    if (net == m_net)
        return;
    showNet(net);
}

void DrawWidget::showNet(Net *net)
{
    if (m_net)
        emit netAboutToChange(m_net, net);
    // Placing ahead is for the page in view: another one takes the worker.
    if (m_ahead && m_ahead->net != net && !m_ahead->awaitedTicket)
        stopLabelsAhead();
    m_net = net;
    m_highlight = nullptr;
    m_selection = nullptr;
    updateSize();
    emit netChanged(net);
}

void DrawWidget::updateSize()
{
    setCursor(Qt::ArrowCursor);
    sketchElsewhere();
    placeLabelsElsewhere();
    // A page fitted to the window from far out may be less than a pixel
    // high (a long row of nodes): a few pixels keep its marks in sight.
    if (m_net)
        resize(m_net->pageSize(*m_props).expandedTo(MinimumSize));
    update();
}

bool DrawWidget::labelsPending() const
{
    return m_net && m_net->renderState().labelsDetached;
}

bool DrawWidget::drawingPending() const
{
    if (!m_net)
        return false;
    if (framesFromSketch())
        return sketchAwaited(*m_net, *m_props);
    return indexPending(*m_net);
}

bool DrawWidget::framesFromSketch() const
{
    if (!m_net || !PageSketch::simplifies(*m_props))
        return false;
    const NetRenderState &state = m_net->renderState();
    return (state.sketch && state.sketch->serves(m_props->scale() * devicePixelRatioF()))
        || sketchAwaited(*m_net, *m_props);
}

void DrawWidget::sketchElsewhere()
{
    if (!m_net || !m_netOwner || labelWork(*m_net) <= LabelWorkElsewhere)
        return;
    NetRenderState &state = m_net->renderState();
    if (state.sketchPending || (state.sketch && !state.sketchStale && state.sketch->madeWith(*m_props)))
        return;
    Net *net = m_net;
    const quint64 ticket = ++state.sketchTicket;
    state.sketchPending = true;
    const auto cancel = std::make_shared<std::atomic_bool>(false);
    m_placing.push_back(cancel);
    const QRect extent = elementExtent(net);
    DrawProps props = *m_props;
    props.setUpdateRegion(QRegion());
    // As fine as the zoom below which the page is drawn simplified.
    const double finest = PageSketch::MinNodePixels / PageSketch::TypicalNodeSize * devicePixelRatioF();
    const std::shared_ptr<const void> owner = m_netOwner;
    const QPointer<DrawWidget> self(this);
    QCoreApplication *app = QCoreApplication::instance();
    // Before the labels: the far-out frames, the page's first as a rule,
    // wait for it.
    QThreadPool::globalInstance()->start(
        [job = jobOut(), net, ticket, extent, props, finest, owner, self, app, cancel] {
            const std::shared_ptr<PageSketch> sketch(PageSketch::make(*net, extent, props, finest, cancel.get()));
            QMetaObject::invokeMethod(
                app,
                [net, ticket, sketch, owner, self, cancel] {
                    if (self)
                        self->sketchArrived(net, ticket, sketch, cancel);
                },
                Qt::QueuedConnection);
        },
        1);
}

void DrawWidget::sketchArrived(Net *net, quint64 ticket, const std::shared_ptr<PageSketch> &sketch,
                               const std::shared_ptr<std::atomic_bool> &cancel)
{
    m_placing.erase(std::remove(m_placing.begin(), m_placing.end(), cancel), m_placing.end());
    // The job's pointer goes with the job; the page owns its sketch.
    std::unique_ptr<PageSketch> own;
    if (sketch && !*cancel)
        own.reset(new PageSketch(std::move(*sketch)));
    const bool given = own != nullptr;
    if (!attachSketch(net, std::move(own), ticket) && given)
        return;
    if (net == m_net)
        update();
}

void DrawWidget::placeLabelsElsewhere() const
{
    // A switch of options back to a placement still kept costs nothing.
    if (m_net && m_netOwner && takeKeptLabels(m_net, *m_props))
        return;
    if (!m_net || !m_netOwner || !labelsStale(*m_net) || labelWork(*m_net) <= LabelWorkElsewhere)
        return;
    if (awaitLabelsAhead(m_net))
        return;
    // This placement takes the worker that placing ahead would.
    stopLabelsAhead();
    Net *net = m_net;
    // Freeing a large page's labels and index takes a while too: they go
    // with the job.
    NetRenderState &state = net->renderState();
    std::shared_ptr<LabelPlacer> oldLabels(std::exchange(state.labelPlacer, std::make_unique<LabelPlacer>()));
    std::shared_ptr<DrawIndex> oldIndex(std::move(state.drawIndex));
    const quint64 ticket = detachLabels(net);
    const std::shared_ptr<std::atomic_bool> cancel = state.labelCancel;
    m_placing.push_back(cancel);
    const QRect bounds = net->bounds;
    DrawProps props = *m_props;
    props.setUpdateRegion(QRegion());
    // The job keeps the nets alive: it may outlast the file being shown,
    // and even this widget, whose answer is then dropped; whatever no
    // longer waits for it sets its flag.
    const std::shared_ptr<const void> owner = m_netOwner;
    const QPointer<DrawWidget> self(const_cast<DrawWidget *>(this));
    QCoreApplication *app = QCoreApplication::instance();
    QThreadPool::globalInstance()->start([job = jobOut(), net, ticket, bounds, props, owner, self, app, cancel,
                                          oldLabels = std::move(oldLabels), oldIndex = std::move(oldIndex)]() mutable {
        oldLabels.reset();
        oldIndex.reset();
        // A page this large is drawn in tiles at most zooms, which find
        // what to draw through the draw index: the index of its nodes and
        // arcs comes first, as those are shown while the labels are placed,
        // and the index with the labels comes with them.
        if (!*cancel)
            indexWithoutLabelsFor(self, net, ticket, bounds, owner);
        const auto placed = std::make_shared<PlacedLabels>();
        if (!*cancel)
            *placed = placeLabels(*net, props, true, cancel.get());
        QMetaObject::invokeMethod(
            app,
            [net, ticket, placed, owner, self, cancel] {
                if (self)
                    self->labelsArrived(net, ticket, placed, cancel);
            },
            Qt::QueuedConnection);
    });
    announceLabelsPending();
}

void DrawWidget::announceLabelsPending() const
{
    // Told once the widget has settled on the page's new size.
    const QPointer<DrawWidget> self(const_cast<DrawWidget *>(this));
    QMetaObject::invokeMethod(
        const_cast<DrawWidget *>(this),
        [self] {
            if (self)
                emit self->labelsPendingChanged(self->labelsPending());
        },
        Qt::QueuedConnection);
}

void DrawWidget::indexWithoutLabelsFor(const QPointer<DrawWidget> &widget, Net *net, quint64 ticket,
                                       const QRect &bounds, const std::shared_ptr<const void> &owner)
{
    const std::shared_ptr<DrawIndex> index = indexWithoutLabels(*net, bounds);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [widget, net, ticket, index, owner] {
            if (widget)
                widget->indexArrived(net, ticket, index);
        },
        Qt::QueuedConnection);
}

void DrawWidget::labelsArrived(Net *net, quint64 ticket, const std::shared_ptr<PlacedLabels> &placed,
                               const std::shared_ptr<std::atomic_bool> &cancel)
{
    m_placing.erase(std::remove(m_placing.begin(), m_placing.end(), cancel), m_placing.end());
    const bool given = placed->placer != nullptr;
    const QRect before = net->bounds;
    if (!attachLabels(net, std::move(*placed), ticket)) {
        // A placement stopped while still awaited (see stopPlacing) leaves
        // the page to be placed anew when it is next drawn, not now.
        if (!given && net == m_net && !labelsPending()) {
            update();
            emit labelsPendingChanged(false);
        }
        return;
    }
    placeLabelsAhead(net);
    if (net != m_net)
        return;
    updateSize();
    emit labelsArrivedFor(before);
    emit labelsPendingChanged(false);
}

void DrawWidget::placeLabelsAhead(Net *net)
{
    if (!m_netOwner || net != m_net || labelWork(*net) <= LabelWorkElsewhere)
        return;
    DrawProps props = *m_props;
    props.setUpdateRegion(QRegion());
    props.setOption(Resource::Option::ShowInscriptions, !showsInscriptions(props));
    const int labelSet = labelSetOf(props);
    if (!labelsAheadWanted(*net, labelSet))
        return;
    stopLabelsAhead();
    auto ahead = std::make_shared<LabelsAhead>();
    *ahead = { net, labelSet, net->renderState().labelsGeneration, std::make_shared<std::atomic_bool>(false), 0 };
    m_ahead = ahead;
    m_placing.push_back(ahead->cancel);
    const std::shared_ptr<const void> owner = m_netOwner;
    const QPointer<DrawWidget> self(this);
    QCoreApplication *app = QCoreApplication::instance();
    // Behind any work asked for meanwhile: it is wanted only if the user
    // switches.
    QThreadPool::globalInstance()->start(
        [job = jobOut(), ahead, props, owner, self, app] {
            const auto placed = std::make_shared<PlacedLabels>();
            if (!*ahead->cancel)
                *placed = placeLabels(*ahead->net, props, true, ahead->cancel.get());
            QMetaObject::invokeMethod(
                app,
                [ahead, placed, owner, self] {
                    if (self)
                        self->labelsAheadArrived(ahead, placed);
                },
                Qt::QueuedConnection);
        },
        -1);
}

bool DrawWidget::awaitLabelsAhead(Net *net) const
{
    const std::shared_ptr<LabelsAhead> ahead = m_ahead;
    if (!ahead || ahead->net != net || ahead->awaitedTicket || *ahead->cancel
        || ahead->labelSet != labelSetOf(*m_props) || ahead->generation != net->renderState().labelsGeneration)
        return false;
    // The labels wanted are on their way already: the page shows its nodes
    // and arcs until they are in, as for any placement elsewhere.
    NetRenderState &state = net->renderState();
    std::shared_ptr<DrawIndex> oldIndex(std::move(state.drawIndex));
    const quint64 ticket = detachLabels(net);
    ahead->awaitedTicket = ticket;
    state.labelCancel = ahead->cancel;
    // The tiles meanwhile need the index of the nodes and arcs alone.
    const QRect bounds = net->bounds;
    const std::shared_ptr<const void> owner = m_netOwner;
    const QPointer<DrawWidget> self(const_cast<DrawWidget *>(this));
    QThreadPool::globalInstance()->start(
        [job = jobOut(), net, ticket, bounds, owner, self, cancel = ahead->cancel,
         oldIndex = std::move(oldIndex)]() mutable {
            oldIndex.reset();
            if (!*cancel)
                indexWithoutLabelsFor(self, net, ticket, bounds, owner);
        },
        1);
    announceLabelsPending();
    return true;
}

void DrawWidget::labelsAheadArrived(const std::shared_ptr<LabelsAhead> &ahead,
                                    const std::shared_ptr<PlacedLabels> &placed)
{
    if (m_ahead == ahead)
        m_ahead.reset();
    if (ahead->awaitedTicket) {
        labelsArrived(ahead->net, ahead->awaitedTicket, placed, ahead->cancel);
        return;
    }
    m_placing.erase(std::remove(m_placing.begin(), m_placing.end(), ahead->cancel), m_placing.end());
    if (!*ahead->cancel)
        keepLabelsAhead(ahead->net, std::move(*placed), ahead->generation);
}

void DrawWidget::stopLabelsAhead() const
{
    // One awaited is the page's placement now: only its page stops it.
    if (m_ahead && !m_ahead->awaitedTicket)
        stopLabels(m_ahead->cancel);
    m_ahead.reset();
}

std::shared_ptr<void> DrawWidget::jobOut() const
{
    ++*m_jobsOut;
    return std::shared_ptr<void>(nullptr, [count = m_jobsOut](void *) { --*count; });
}

void DrawWidget::finishPlacing()
{
    stopPlacing();
    // Each looks at its flag every few hundred elements.
    while (m_jobsOut->load() > 0)
        QThread::msleep(1);
}

void DrawWidget::stopPlacing()
{
    for (const std::shared_ptr<std::atomic_bool> &flag : m_placing)
        stopLabels(flag);
    m_placing.clear();
}

void DrawWidget::indexArrived(Net *net, quint64 ticket, const std::shared_ptr<DrawIndex> &index)
{
    // The index is the page's from now on; the job's copy of the pointer
    // goes with the job, empty.
    std::unique_ptr<DrawIndex> own(new DrawIndex(std::move(*index)));
    if (attachIndexWithoutLabels(net, std::move(own), ticket) && net == m_net)
        update();
}

void DrawWidget::setHighlight(const Connectable *node)
{
    m_highlight = node;
    update();
}

void DrawWidget::setSelection(const Connectable *node)
{
    if (m_selection == node)
        return;
    m_selection = node;
    update();
}

QPointF DrawWidget::toNet(const QPointF &widgetPos) const
{
    placeLabelsElsewhere();
    // The widget's origin shows this net point; the mapping is linear.
    const QPoint origin = m_net->mapFromWidget(QPoint(0, 0), *m_props);
    return QPointF(origin) + widgetPos / m_props->scale();
}

QPointF DrawWidget::toWidget(const QPointF &netPos) const
{
    placeLabelsElsewhere();
    const QPoint origin = m_net->mapFromWidget(QPoint(0, 0), *m_props);
    return (netPos - QPointF(origin)) * m_props->scale();
}

QSize DrawWidget::sizeHint() const
{
    return size();
}

Connectable *DrawWidget::clickTarget(const QPoint &widgetPos) const
{
    placeLabelsElsewhere();
    const QPoint point = m_net->mapFromWidget(widgetPos, *m_props);
    for (Page *page : m_net->pages) {
        if (page->transitionType != Transition::InlinePage && page->contains(point))
            return page;
    }
    for (Connectable *node : m_net->nodes) {
        const Place *place = node->asPlace();
        if (place && place->placeType == Place::ReferencePlace && node->contains(point))
            return node;
    }
    // An inline page's box opens wherever it shows no element of the page
    // around: those drawn inside it keep their own clicks.
    for (Page *page : m_net->pages) {
        if (page->transitionType != Transition::InlinePage || !page->rect().adjusted(-2, -2, 2, 2).contains(point))
            continue;
        const Connectable *under = nodeAt(widgetPos);
        if (!under || under == page)
            return page;
    }
    return nullptr;
}

Connectable *DrawWidget::nodeAt(const QPoint &widgetPos) const
{
    placeLabelsElsewhere();
    const QPoint point = m_net->mapFromWidget(widgetPos, *m_props);
    for (Connectable *node : m_net->nodes) {
        if (node->contains(point))
            return node;
    }
    return nullptr;
}

void DrawWidget::beginPan(const QPoint &globalPos)
{
    m_mayPan = true;
    m_panning = false;
    m_pressGlobalPos = m_lastGlobalPos = globalPos;
}

bool DrawWidget::movePan(const QPoint &globalPos, Qt::MouseButtons buttons)
{
    if (!m_mayPan || buttons == Qt::NoButton)
        return false;
    if (!m_panning && (globalPos - m_pressGlobalPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_panning = true;
        setCursor(Qt::ClosedHandCursor);
        if (m_watchedParent)
            m_watchedParent->setCursor(Qt::ClosedHandCursor);
        m_toolTipTimer.stop();
        QToolTip::hideText();
    }
    if (!m_panning)
        return false;
    const QPoint delta = globalPos - m_lastGlobalPos;
    m_lastGlobalPos = globalPos;
    if (!delta.isNull())
        emit panRequested(delta);
    return true;
}

bool DrawWidget::endPan()
{
    const bool panned = m_panning;
    m_panning = false;
    m_mayPan = false;
    if (panned) {
        setCursor(Qt::ArrowCursor);
        if (m_watchedParent)
            m_watchedParent->unsetCursor();
    }
    return panned;
}

bool DrawWidget::wheelZoom(const QWheelEvent &event, const QPointF &widgetPos)
{
    // A plain wheel scrolls: the scroll area around gets the event.
    if (!m_net || !(event.modifiers() & Qt::ControlModifier))
        return false;
    const int delta = event.angleDelta().y();
    if (delta != 0)
        emit zoomRequested(std::pow(WheelZoomStep, double(delta) / WheelNotch), widgetPos);
    return true;
}

void DrawWidget::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    m_panning = false;
    m_mayPan = false;
    if (!m_net)
        return;
    // A left press on an element is a click in the making; the background
    // and the middle button drag the view.
    if (event->button() == Qt::MiddleButton
        || (event->button() == Qt::LeftButton && !nodeAt(event->position().toPoint())))
        beginPan(event->globalPosition().toPoint());
}

void DrawWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool panned = endPan();
    if (!m_net || panned)
        return;
    if (m_clickHandler && event->button() == Qt::LeftButton) {
        Connectable *node = nodeAt(event->position().toPoint());
        if (node && m_clickHandler(node, event->globalPosition().toPoint()))
            return;
    }
    Connectable *target = clickTarget(event->position().toPoint());
    if (!target) {
        if (event->button() == Qt::LeftButton)
            emit nodeClicked(nodeAt(event->position().toPoint()));
        return;
    }
    Net *next = nullptr;
    switch (target->kind) {
    case Connectable::PlaceKind:
        // The reader accepts reference places only in nets with a parent.
        next = m_net->parent;
        break;
    case Connectable::PageKind:
        next = target->asPage()->subNet.get();
        break;
    case Connectable::TransitionKind:
        break;
    }
    if (!next)
        return;
    if (next == m_net->parent)
        emit steppingOut(m_net);
    showNet(next);
    setCursor(Qt::ArrowCursor);
    QToolTip::hideText();
}

void DrawWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_net)
        return;
    if (movePan(event->globalPosition().toPoint(), event->buttons()))
        return;
    const QPoint pos = event->position().toPoint();
    setCursor(clickTarget(pos) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_showToolTips) {
        m_toolTipPos = pos;
        m_toolTipTimer.start(ToolTipDelay);
    }
}

void DrawWidget::wheelEvent(QWheelEvent *event)
{
    if (wheelZoom(*event, event->position()))
        event->accept();
    else
        event->ignore();
}

// The parent's area around the page: a drag pans and Ctrl+wheel zooms as
// over the page's own background.
bool DrawWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_watchedParent || !m_net)
        return false;
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        return wheelZoom(*wheel, mapFromParent(wheel->position()));
    }
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() != Qt::LeftButton && press->button() != Qt::MiddleButton)
            return false;
        beginPan(press->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseMove: {
        const auto *move = static_cast<QMouseEvent *>(event);
        return movePan(move->globalPosition().toPoint(), move->buttons());
    }
    case QEvent::MouseButtonRelease:
        if (!m_mayPan)
            return false;
        endPan();
        return true;
    default:
        return false;
    }
}

bool DrawWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        if (m_watchedParent)
            m_watchedParent->removeEventFilter(this);
        m_watchedParent = parentWidget();
        if (m_watchedParent)
            m_watchedParent->installEventFilter(this);
    }
    if (event->type() == QEvent::NativeGesture) {
        const auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && m_net) {
            emit zoomRequested(1.0 + gesture->value(), gesture->position());
            return true;
        }
    } else if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(gestures->gesture(Qt::PinchGesture))) {
            if (m_net && (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
                && pinch->scaleFactor() > 0)
                emit zoomRequested(pinch->scaleFactor(), mapFromGlobal(pinch->centerPoint()));
            gestures->accept(pinch);
            return true;
        }
    }
    return QWidget::event(event);
}

void DrawWidget::paintEvent(QPaintEvent *event)
{
    if (!m_net)
        return;
    sketchElsewhere();
    placeLabelsElsewhere();
    m_props->setUpdateRegion(event->region());
    m_net->draw(this, *m_props, false);
    m_props->setUpdateRegion(QRegion());

    if (m_selection) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF origin = toWidget(QPointF(0, 0));
        painter.translate(origin);
        painter.scale(m_props->scale(), m_props->scale());
        marula::drawSelection(&painter, *m_selection, *m_props);
    }

    if (m_highlight) {
        const QRect box = m_highlight->rect();
        const QRectF frame(toWidget(box.topLeft()), toWidget(box.bottomRight() + QPoint(1, 1)));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(-5, -5, 5, 5), 4, 4);
    }
}

void DrawWidget::showToolTip()
{
    if (!m_net)
        return;
    placeLabelsElsewhere();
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
        QToolTip::showText(mapToGlobal(m_toolTipPos), asRichText(hit->toolTip()), this);
    else
        QToolTip::hideText();
}

} // namespace marula
