#include "app/viewnavigator.h"

#include "app/viewzoom.h"
#include "model/connectable.h"
#include "model/page.h"
#include "render/netrenderstate.h"
#include "render/resourcenames.h"

#include <QFontMetricsF>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QtMath>

#include <algorithm>
#include <utility>

namespace marula {

namespace {

// The room a page's labels take around its nodes, guessed before they are
// placed, in net units (as the fonts are): twice the widest of some of its
// names (a name crowded out of the spot below its node goes beside it, and
// the next one beside that) and two lines of them above and below. Labels
// reaching further still arrive without a jump; they are only not all in
// view.
QSize guessedLabelRoom(const Net &net, const DrawProps &props)
{
    const QFontMetricsF metrics(props.font(Resource::Font::Name));
    // Enough names to meet the longer ones, few enough to be quick on a
    // page of hundreds of thousands.
    constexpr qsizetype Sampled = 256;
    const qsizetype stride = std::max<qsizetype>(1, net.nodes.size() / Sampled);
    qreal widest = 0;
    for (qsizetype i = 0; i < net.nodes.size(); i += stride) {
        const QString &name = net.nodes.at(i)->name();
        if (!name.isEmpty())
            widest = std::max(widest, metrics.horizontalAdvance(name));
    }
    // A label keeps a few units from what it is placed beside.
    const qreal gap = metrics.height() / 2;
    return QSize(qCeil(2 * (widest + gap)), qCeil(2 * (metrics.height() + gap)));
}

} // namespace

ViewNavigator::ViewNavigator(DrawProps *props, DrawWidget *drawWidget, QScrollArea *scrollArea, TopNets topNets,
                             QWidget *window)
    : QObject(window)
    , m_props(props)
    , m_drawWidget(drawWidget)
    , m_scrollArea(scrollArea)
    , m_topNets(std::move(topNets))
    , m_window(window)
{
    connect(m_drawWidget, &DrawWidget::netAboutToChange, this, [this](Net *from, Net *) {
        m_leftViews.insert(from->renderState().cacheKey(), { m_props->scale(), scrollPosition() });
    });
    connect(m_drawWidget, &DrawWidget::steppingOut, this, [this](Net *from) { m_steppingOutOf = from; });
    connect(m_drawWidget, &DrawWidget::netChanged, this, &ViewNavigator::pageOpened);
    connect(m_drawWidget, &DrawWidget::labelsArrivedFor, this, &ViewNavigator::keepViewAfterLabels);
    connect(m_drawWidget, &DrawWidget::panRequested, this, &ViewNavigator::panBy);
    connect(m_drawWidget, &DrawWidget::zoomRequested, this, [this](double factor, const QPointF &widgetPos) {
        zoomAbout(m_props->scale() * factor, m_drawWidget->mapTo(m_scrollArea->viewport(), widgetPos.toPoint()));
    });
}

void ViewNavigator::setScale(double scale)
{
    m_props->setScale(scale);
    emit scaleChanged();
}

void ViewNavigator::zoomAboutCentre(double scale)
{
    const QWidget *viewport = m_scrollArea->viewport();
    zoomAbout(scale, QPoint(viewport->width() / 2, viewport->height() / 2));
}

void ViewNavigator::zoomIn()
{
    if (m_props->scale() * ViewZoom::Step >= ViewZoom::Max)
        return;
    zoomAboutCentre(m_props->scale() * ViewZoom::Step);
}

void ViewNavigator::zoomOut()
{
    if (m_props->scale() / ViewZoom::Step <= ViewZoom::MinStep)
        return;
    zoomAboutCentre(m_props->scale() / ViewZoom::Step);
}

void ViewNavigator::zoomAbout(double scale, const QPoint &viewportPos)
{
    // Below the steps' range only where a fit went: zooming in from there
    // is free, zooming further out is not.
    scale = std::clamp(scale, std::min(ViewZoom::MinStep, m_props->scale()), ViewZoom::Max);
    if (!m_drawWidget->net()) {
        setScale(scale);
        return;
    }
    const QPoint widgetPos = m_drawWidget->mapFrom(m_scrollArea->viewport(), viewportPos);
    const QPointF netPos = m_drawWidget->toNet(widgetPos);
    setScale(scale);
    const QPointF after = m_drawWidget->toWidget(netPos);
    m_scrollArea->horizontalScrollBar()->setValue(qRound(after.x() - viewportPos.x()));
    m_scrollArea->verticalScrollBar()->setValue(qRound(after.y() - viewportPos.y()));
}

QSize ViewNavigator::pageSizeAtFull() const
{
    Net *shown = m_drawWidget->net();
    if (!shown)
        return QSize();
    // The page's extent does not change with the zoom.
    DrawProps unit = *m_props;
    unit.setScale(1.0);
    return shown->pageSize(unit);
}

void ViewNavigator::fitPage(bool widthOnly)
{
    const QSize page = pageSizeAtFull();
    if (page.isEmpty())
        return;
    const int bar = m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                   m_scrollArea->verticalScrollBar());
    setScale(ViewZoom::fitScale(page, m_scrollArea->maximumViewportSize(), widthOnly, bar));
    m_scrollArea->horizontalScrollBar()->setValue(0);
    if (!widthOnly)
        m_scrollArea->verticalScrollBar()->setValue(0);
}

void ViewNavigator::pageOpened(Net *net)
{
    const Net *from = std::exchange(m_steppingOutOf, nullptr);
    if (!net)
        return;
    if (from && from->parent == net)
        showSteppedOut(net, from);
    else
        showOpenedPage();
}

void ViewNavigator::showOpenedPage()
{
    Net *shown = m_drawWidget->net();
    QSize page = pageSizeAtFull();
    if (!shown || page.isEmpty())
        return;
    // Labels placed elsewhere widen the page when they arrive: the first
    // view leaves room for them, so that it can stay as it is and still
    // show them all.
    if (m_drawWidget->labelsPending())
        page += 2 * guessedLabelRoom(*shown, *m_props);
    // A hidden window has no room of its own yet.
    m_openedWhileHidden = !m_window->isVisible();
    const QSize room = m_scrollArea->maximumViewportSize();
    setScale(m_openedWhileHidden ? 1.0
                                 : ViewZoom::openingScale(page, room,
                                                          m_props->option(Resource::Option::FitLargePages)));
    setScroll(QPoint(0, 0));
    m_openedPage = shown->renderState().cacheKey();
    m_openedScale = m_props->scale();
    m_openedWhole = ViewZoom::fits(m_drawWidget->size(), room);
}

void ViewNavigator::windowShown()
{
    if (std::exchange(m_openedWhileHidden, false))
        showOpenedPage();
}

void ViewNavigator::showSteppedOut(Net *parent, const Net *from)
{
    const auto seen = m_leftViews.constFind(parent->renderState().cacheKey());
    if (seen == m_leftViews.cend()) {
        showOpenedPage();
    } else {
        setScale(seen->scale);
        setScroll(seen->scroll);
    }
    for (const Page *page : std::as_const(parent->pages)) {
        if (page->subNet.get() != from)
            continue;
        const QRect box = page->rect();
        const QRectF shown(m_drawWidget->toWidget(box.topLeft()), m_drawWidget->toWidget(box.bottomRight()));
        const QWidget *viewport = m_scrollArea->viewport();
        const QRectF visible(m_drawWidget->mapFrom(viewport, QPoint(0, 0)), QSizeF(viewport->size()));
        if (!visible.contains(shown))
            centreOn(QPointF(page->x, page->y));
        break;
    }
}

void ViewNavigator::keepViewAfterLabels(const QRect &boundsBefore)
{
    Net *shown = m_drawWidget->net();
    if (!shown)
        return;
    if (m_openedWhole && m_openedPage == shown->renderState().cacheKey() && m_openedScale == m_props->scale()) {
        // The first view, still as it was: the same zoom and the same
        // middle. The page was whole in view with its middle in the
        // view's; a page the labels made larger than the window scrolls to
        // keep it there, a page still smaller is centred as it was.
        centreOn(QRectF(boundsBefore).center());
        return;
    }
    // The labels widened the page's bounds: the elements moved within the
    // widget by as much, and the view moves with them.
    const QPointF shift = QPointF(boundsBefore.topLeft() - shown->bounds.topLeft()) * m_props->scale();
    setScroll(scrollPosition() + shift.toPoint());
}

void ViewNavigator::setScroll(const QPoint &scroll)
{
    m_scrollArea->horizontalScrollBar()->setValue(scroll.x());
    m_scrollArea->verticalScrollBar()->setValue(scroll.y());
}

QPoint ViewNavigator::scrollPosition() const
{
    return QPoint(m_scrollArea->horizontalScrollBar()->value(), m_scrollArea->verticalScrollBar()->value());
}

void ViewNavigator::panBy(const QPoint &delta)
{
    QScrollBar *horizontal = m_scrollArea->horizontalScrollBar();
    QScrollBar *vertical = m_scrollArea->verticalScrollBar();
    horizontal->setValue(horizontal->value() - delta.x());
    vertical->setValue(vertical->value() - delta.y());
}

void ViewNavigator::centreOn(const QPointF &netPos)
{
    if (!m_drawWidget->net())
        return;
    const QPointF widgetPos = m_drawWidget->toWidget(netPos);
    const QWidget *viewport = m_scrollArea->viewport();
    m_scrollArea->horizontalScrollBar()->setValue(qRound(widgetPos.x() - viewport->width() / 2.0));
    m_scrollArea->verticalScrollBar()->setValue(qRound(widgetPos.y() - viewport->height() / 2.0));
}

void ViewNavigator::stepOut()
{
    Net *shown = m_drawWidget->net();
    if (shown && shown->parent) {
        m_steppingOutOf = shown;
        m_drawWidget->setNet(shown->parent);
    }
}

QStringList ViewNavigator::pagePath(Net *net) const
{
    QStringList path;
    Net *level = net;
    for (; level && level->parent; level = level->parent) {
        for (const Page *page : std::as_const(level->parent->pages)) {
            if (page->subNet.get() == level) {
                path.prepend(page->id());
                break;
            }
        }
    }
    if (!level)
        return QStringList();
    // A top-level net by its id, or by its place in the file without one.
    const QList<Net *> tops = m_topNets();
    path.prepend(level->id.isEmpty() ? QStringLiteral("#%1").arg(tops.indexOf(level)) : level->id);
    return path;
}

Net *ViewNavigator::pageByPath(const QStringList &path) const
{
    if (path.isEmpty())
        return nullptr;
    const QList<Net *> tops = m_topNets();
    Net *net = nullptr;
    for (int i = 0; i < tops.size() && !net; ++i) {
        if (tops.at(i)->id.isEmpty() ? path.first() == QStringLiteral("#%1").arg(i) : path.first() == tops.at(i)->id)
            net = tops.at(i);
    }
    if (!net)
        return nullptr;
    // As deep as the pages still exist.
    for (int i = 1; i < path.size(); ++i) {
        Net *next = nullptr;
        for (const Page *page : std::as_const(net->pages)) {
            if (page->id() == path.at(i) && page->subNet) {
                next = page->subNet.get();
                break;
            }
        }
        if (!next)
            break;
        net = next;
    }
    return net;
}

ViewPlace ViewNavigator::currentPlace() const
{
    return { pagePath(m_drawWidget->net()), scrollPosition(), m_props->scale() };
}

void ViewNavigator::restorePlace(const ViewPlace &place)
{
    Net *net = pageByPath(place.pagePath);
    if (!net)
        return;
    m_drawWidget->setNet(net);
    m_openedWhileHidden = false;
    setScale(place.scale);
    setScroll(place.scroll);
}

} // namespace marula
