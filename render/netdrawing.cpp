#include "model/net.h"

#include "model/arc.h"
#include "model/comment.h"
#include "model/connectable.h"
#include "model/page.h"
#include "render/drawindex.h"
#include "render/drawprops.h"
#include "render/labelplacer.h"
#include "render/netrenderstate.h"
#include "render/pagesketch.h"
#include "render/renderlog.h"
#include "render/resourcenames.h"

#include <QCache>
#include <QCoreApplication>
#include <QHashFunctions>
#include <QMutex>
#include <QMutexLocker>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSet>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace marula {

Q_LOGGING_CATEGORY(lcRender, "marula.render", QtInfoMsg)

namespace {

// Net units kept free around the drawing on every side.
constexpr int Margin = 20;
// A screen picture larger than this is never cached (the whole cache holds
// no more, see limitPictureCache).
constexpr int MaxPictureKiB = 5120;
// How far, in net units, an element's paint may reach beyond its rectangle:
// pens up to 3 wide, arrow heads, the inhibitor disc, shadows and
// anti-aliasing all stay well inside it.
constexpr int PaintReach = 10;

// A device's size in the painter's (logical) units and in device pixels.
// Images and pixmaps report their size in pixels, other devices (widgets in
// particular) in logical units.
struct DeviceGeometry {
    QSizeF logical;
    QSize pixels;
    qreal ratio = 1.0;
};

DeviceGeometry deviceGeometry(const QPaintDevice *device)
{
    DeviceGeometry geometry;
    geometry.ratio = device->devicePixelRatio();
    if (geometry.ratio <= 0)
        geometry.ratio = 1.0;
    const int type = device->devType();
    if (type == QInternal::Image || type == QInternal::Pixmap) {
        geometry.pixels = QSize(device->width(), device->height());
        geometry.logical = QSizeF(geometry.pixels) / geometry.ratio;
    } else {
        geometry.logical = QSizeF(device->width(), device->height());
        geometry.pixels = QSize(qRound(device->width() * geometry.ratio), qRound(device->height() * geometry.ratio));
    }
    return geometry;
}

// Pages too large for one picture are kept as square tiles of this many
// device pixels, made as they come into view. Larger tiles pay for more
// page outside the window on every first view; smaller ones for more
// tiles per repaint.
constexpr int TileSize = 256;
// What the tiles of all nets may hold, in KiB. A desktop viewer can spare
// this much: it is some 16 million pixels, two or three screens' worth even
// on a large monitor, so scrolling back and forth over the last screens
// never draws the page again.
constexpr int TileCacheKiB = 64 * 1024;

// A tile is the picture of one square of one net's page at one scale and
// pixel density. The scale and density are part of the key so that a tile
// made for another one is never shown, even if nothing marked the page
// stale; tiles left so behind age out of the cache.
struct TileKey {
    QString net;
    double scale = 1.0;
    double ratio = 1.0;
    int column = 0;
    int row = 0;
    // Drawn without labels (see Net::draw).
    bool bare = false;

    bool operator==(const TileKey &other) const
    {
        return net == other.net && scale == other.scale && ratio == other.ratio && column == other.column
            && row == other.row && bare == other.bare;
    }
};

size_t qHash(const TileKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.net, key.column, key.row);
}

using TileCache = QCache<TileKey, QPixmap>;

// The whole picture cache holds no more than one largest picture: the
// shown page's. Set on the GUI thread before the first picture goes in.
void limitPictureCache()
{
    // The cache is the GUI thread's; elsewhere the call would be ignored,
    // and the limit never set.
    if (!onGuiThread())
        return;
    static const bool limited = (QPixmapCache::setCacheLimit(MaxPictureKiB), true);
    Q_UNUSED(limited);
}

void clearTiles();

// The tiles are the screen's: only the GUI thread makes and reads them, but
// a net prepared on another thread drops its own, hence the lock.
QMutex &tileMutex()
{
    static QMutex mutex;
    return mutex;
}

TileCache &tileCache()
{
    static TileCache cache(TileCacheKiB);
    // Pixmaps are to go before the application does.
    static const bool cleanUp = (qAddPostRoutine(clearTiles), true);
    Q_UNUSED(cleanUp);
    return cache;
}

void clearTiles()
{
    const QMutexLocker locker(&tileMutex());
    tileCache().clear();
}

void dropTiles(const QString &net)
{
    const QMutexLocker locker(&tileMutex());
    TileCache &cache = tileCache();
    const QList<TileKey> keys = cache.keys();
    for (const TileKey &key : keys) {
        if (key.net == net)
            cache.remove(key);
    }
}

// From net coordinates to the logical units of a drawing of the page whose
// device origin lies at `origin` (logical units) of the whole page.
QTransform pageTransform(const DrawProps &props, const QRect &bounds, const QPointF &origin)
{
    // Half a unit more puts one-unit lines at whole coordinates on pixel
    // centres. A tile's origin moves the page by whole device pixels, so
    // the tile's pixels are those of the whole drawing.
    QTransform transform;
    transform.translate(-origin.x(), -origin.y());
    transform.scale(props.scale(), props.scale());
    transform.translate(Margin - bounds.left() + 0.5, Margin - bounds.top() + 0.5);
    return transform;
}

// The painter set up for a drawing of the page whose device origin lies at
// `origin` of the whole page: the background filled over `fill` (logical
// units) and the net's transformation.
QTransform beginPage(QPainter *painter, const DrawProps &props, const QRect &bounds, const QRectF &fill,
                     const QPointF &origin)
{
    const bool antiAlias = props.option(Resource::Option::AntiAlias);
    painter->setRenderHint(QPainter::Antialiasing, antiAlias);
    painter->setRenderHint(QPainter::TextAntialiasing, antiAlias);
    painter->setBrushOrigin(-origin);
    painter->fillRect(fill, props.brush(Resource::Brush::Background));
    const QTransform transform = pageTransform(props, bounds, origin);
    painter->setTransform(transform);
    return transform;
}

// How much of a page the screen shows at a zoom. Far out, labels would be
// specks and shapes blurs that cost most of the drawing: the labels are left
// out, nodes become marks and arcs hairlines.
struct Detail {
    bool labels = true;
    bool simplified = false;
};

Detail screenDetail(const QPaintDevice *device, const DrawProps &props, bool direct)
{
    Detail detail;
    // Every device but the screen (an image drawn through the screen's path
    // included) gets the whole drawing: its reader may enlarge it.
    if (direct || device->devType() != QInternal::Widget)
        return detail;
    detail.labels = labelsLegible(props);
    detail.simplified = PageSketch::simplifies(props);
    return detail;
}

void drawNode(QPainter *painter, const Connectable *node, const DrawProps &props, const Detail &detail)
{
    if (detail.simplified)
        PageSketch::drawNode(painter, *node, props);
    else
        node->draw(painter, props);
}

void drawArc(QPainter *painter, const Arc *arc, const DrawProps &props, const Detail &detail)
{
    if (detail.simplified)
        PageSketch::drawArc(painter, *arc);
    else
        arc->draw(painter, props);
}

} // namespace

// The key of the screen picture drawn with less detail (see Detail).
static QString barePictureKey(const QString &key)
{
    return key + QStringLiteral("-bare");
}

void NetRenderState::dropPictures() const
{
    const QString key = cacheKey();
    QPixmapCache::remove(key);
    QPixmapCache::remove(barePictureKey(key));
    dropTiles(key);
}

// The labels of every element, in drawing order.
static void collectLabels(const Net &net, LabelPlacer *placer, const DrawProps &props)
{
    placer->clear();
    for (const Arc *arc : std::as_const(net.arcs))
        arc->addLabels(placer, props);
    for (const Connectable *node : std::as_const(net.nodes))
        node->addLabels(placer, props);
    for (const Comment *comment : std::as_const(net.comments))
        comment->addLabels(placer, props);
}

// What the arcs and nodes cover, labels aside.
static QRect elementBounds(const Net &net)
{
    QRect bounds;
    for (const Arc *arc : std::as_const(net.arcs))
        bounds = bounds.united(arc->boundingRect());
    for (const Connectable *node : std::as_const(net.nodes))
        bounds = bounds.united(node->boundingRect());
    return bounds;
}

// Notes what the elements cover as found now.
static QRect noteElementBounds(Net *net, const QRect &bounds)
{
    NetRenderState &state = net->renderState();
    state.elementBounds = bounds;
    state.elementBoundsKnown = true;
    state.elementBoundsCount = net->nodes.size() + net->arcs.size();
    return bounds;
}

QRect elementExtent(Net *net)
{
    const NetRenderState &state = net->renderState();
    if (state.elementBoundsKnown && state.elementBoundsCount == net->nodes.size() + net->arcs.size())
        return state.elementBounds;
    return noteElementBounds(net, elementBounds(*net));
}

void rememberElementExtents(Net *top)
{
    std::vector<Net *> below{ top };
    while (!below.empty()) {
        Net *net = below.back();
        below.pop_back();
        if (!net)
            continue;
        elementExtent(net);
        for (const Page *page : std::as_const(net->pages))
            below.push_back(page->subNet.get());
    }
}

int labelSetOf(const DrawProps &props)
{
    return (showsInscriptions(props) ? 1 : 0) | (props.option(Resource::Option::ShowIdsPlaces) ? 2 : 0)
        | (props.option(Resource::Option::ShowIdsTransitions) ? 4 : 0);
}

// Whether the page holds a whole placement of known options (which may be
// stale), not one on its way or cut short.
static bool holdsPlacement(const NetRenderState &state)
{
    return !state.labelsDetached && state.labelPlacer && !state.labelPlacer->needsPlacement() && state.labelSet >= 0;
}

bool takeKeptLabels(Net *net, const DrawProps &props)
{
    NetRenderState &state = net->renderState();
    if (!(state.dirtyFlags & Net::LabelOptionsStale))
        return false;
    state.dirtyFlags &= ~Net::LabelOptionsStale;
    const int wanted = labelSetOf(props);
    // A whole placement of other options, to switch back to.
    const bool placed = holdsPlacement(state) && !(state.dirtyFlags & Net::LabelsStale);
    if (placed && state.labelSet == wanted) {
        // Switched there and back before anything was placed anew: the
        // labels are what they were.
        state.dirtyFlags |= Net::PictureStale;
        return true;
    }
    NetRenderState::KeptLabels current;
    if (placed) {
        // Its search index is only of use for placing these labels again.
        state.labelPlacer->releaseIndex();
        current = { std::move(state.labelPlacer), std::move(state.drawIndex), net->bounds, state.labelSet };
    }
    const bool fits = state.keptLabels.placer && state.keptLabels.labelSet == wanted
        && state.keptLabels.placer->placedFor(props, nullptr);
    if (!fits) {
        if (placed)
            state.keptLabels = std::move(current);
        if (!state.labelPlacer)
            state.labelPlacer = std::make_unique<LabelPlacer>();
        state.labelSet = -1;
        state.dirtyFlags |= Net::LabelsStale | Net::PlacementStale;
        return false;
    }
    if (state.labelsDetached) {
        // What is on its way was asked for with these options: of no use.
        state.labelsDetached = false;
        ++state.labelTicket;
        stopLabels(std::exchange(state.labelCancel, nullptr));
    }
    NetRenderState::KeptLabels kept = std::exchange(state.keptLabels, std::move(current));
    state.labelPlacer = std::move(kept.placer);
    state.drawIndex = std::move(kept.drawIndex);
    state.labelSet = kept.labelSet;
    net->bounds = kept.bounds;
    state.dirtyFlags = (state.dirtyFlags & ~(Net::LabelsStale | Net::PlacementStale)) | Net::PictureStale;
    return true;
}

bool labelsAheadWanted(const Net &net, int labelSet)
{
    const NetRenderState &state = net.renderState();
    return holdsPlacement(state) && !labelsStale(net) && state.labelSet != labelSet
        && state.keptLabels.labelSet != labelSet;
}

bool keepLabelsAhead(Net *net, PlacedLabels placed, quint64 generation)
{
    NetRenderState &state = net->renderState();
    if (!placed.placer || generation != state.labelsGeneration || !labelsAheadWanted(*net, placed.labelSet))
        return false;
    state.keptLabels = { std::move(placed.placer), std::move(placed.drawIndex), placed.bounds, placed.labelSet };
    return true;
}

void Net::prepare(const DrawProps &props, QPainter *painter)
{
    NetRenderState &state = renderState();
    takeKeptLabels(this, props);
    LabelPlacer *labelPlacer = state.labelPlacer.get();
    int &dirtyFlags = state.dirtyFlags;
    // Labels are placed with the text metrics of the device they are drawn
    // on: a placement measured on another kind of device (an export's, when
    // the screen shows the page again) or with other fonts is made anew, and
    // one that fits is kept, so an export sized with the placement it draws
    // with places only once. Labels being placed elsewhere are awaited, not
    // made again here, unless something asks for them now (recallLabels).
    if (!state.labelsDetached && !(dirtyFlags & (LabelsStale | PlacementStale))
        && !labelPlacer->placedFor(props, painter ? painter->device() : nullptr))
        dirtyFlags |= PlacementStale;
    if (state.labelsDetached && (dirtyFlags & (LabelsStale | PlacementStale))) {
        // The labels are wanted here and now, with what changed since they
        // were sent away: those on their way are of no use any more.
        state.labelsDetached = false;
        ++state.labelTicket;
        stopLabels(std::exchange(state.labelCancel, nullptr));
        dirtyFlags |= LabelsStale;
    }
    if (dirtyFlags & LabelsStale) {
        dirtyFlags |= PlacementStale;
        collectLabels(*this, labelPlacer, props);
        state.labelSet = labelSetOf(props);
    }
    if (dirtyFlags & PlacementStale)
        labelPlacer->setNeedsPlacement();
    if (dirtyFlags & (LabelsStale | PlacementStale)) {
        state.drawIndex.reset();
        bounds = noteElementBounds(this, elementBounds(*this)).united(labelPlacer->genBoundingRect(props, painter));
    }
    // Pictures belong to the GUI thread; a page prepared elsewhere (for an
    // export on a worker) leaves them alone, and the screen finds it stale.
    if (dirtyFlags && onGuiThread()) {
        state.dropPictures();
        dirtyFlags = 0;
    } else {
        dirtyFlags &= PictureStale;
    }
}

quint64 detachLabels(Net *net)
{
    NetRenderState &state = net->renderState();
    state.labelPlacer->clear();
    state.labelSet = -1;
    state.labelsDetached = true;
    state.drawIndex.reset();
    // Known from the last placement or from the reading, as a rule: the
    // page may be too large to walk here.
    net->bounds = elementExtent(net);
    // The labels are no longer stale here: they are on their way.
    state.dirtyFlags = Net::PictureStale;
    // A placement still under way for the page is of no use any more.
    stopLabels(state.labelCancel);
    state.labelCancel = std::make_shared<std::atomic_bool>(false);
    return ++state.labelTicket;
}

void stopLabels(const std::shared_ptr<std::atomic_bool> &flag)
{
    if (flag)
        flag->store(true);
}

PlacedLabels placeLabels(const Net &net, const DrawProps &props, bool withIndex, const std::atomic_bool *cancel)
{
    PlacedLabels placed;
    auto placer = std::make_unique<LabelPlacer>();
    placer->setCancel(cancel);
    collectLabels(net, placer.get(), props);
    placed.labelSet = labelSetOf(props);
    placed.elementBounds = elementBounds(net);
    placed.bounds = placed.elementBounds.united(placer->genBoundingRect(props, nullptr));
    if (placer->cancelled())
        return {};
    placer->setCancel(nullptr);
    // Only pages too large to place while the user waits come here. Their
    // search index, on a crowded page as large as the page's own model,
    // would be kept for nothing but placing the same labels again in place
    // (an export measuring on its own device), which builds it anew; let go
    // of it before the draw index is made, so that the two never coexist.
    placer->releaseIndex();
    if (withIndex)
        placed.drawIndex = std::make_unique<DrawIndex>(net, *placer, placed.bounds, PaintReach);
    placed.placer = std::move(placer);
    return placed;
}

std::unique_ptr<DrawIndex> indexWithoutLabels(const Net &net, const QRect &bounds)
{
    const LabelPlacer none;
    return std::make_unique<DrawIndex>(net, none, bounds, PaintReach);
}

bool attachIndexWithoutLabels(Net *net, std::unique_ptr<DrawIndex> index, quint64 ticket)
{
    NetRenderState &state = net->renderState();
    if (!state.labelsDetached || ticket != state.labelTicket || state.drawIndex || !index)
        return false;
    state.drawIndex = std::move(index);
    return true;
}

bool indexPending(const Net &net)
{
    const NetRenderState &state = net.renderState();
    return state.labelsDetached && !state.drawIndex;
}

bool attachLabels(Net *net, PlacedLabels placed, quint64 ticket)
{
    NetRenderState &state = net->renderState();
    if (!state.labelsDetached || ticket != state.labelTicket)
        return false;
    state.labelsDetached = false;
    state.labelCancel.reset();
    if (!placed.placer) {
        // Given up while still awaited: placed anew when next needed.
        ++state.labelTicket;
        state.dirtyFlags |= Net::LabelsStale;
        return false;
    }
    state.labelPlacer = std::move(placed.placer);
    state.labelSet = placed.labelSet;
    state.drawIndex = std::move(placed.drawIndex);
    net->bounds = placed.bounds;
    noteElementBounds(net, placed.elementBounds);
    state.dirtyFlags |= Net::PictureStale;
    return true;
}

void recallLabels(Net *net)
{
    NetRenderState &state = net->renderState();
    if (state.labelsDetached)
        state.dirtyFlags |= Net::PlacementStale;
}

bool labelsStale(const Net &net)
{
    return net.renderState().dirtyFlags & (Net::LabelsStale | Net::PlacementStale | Net::LabelOptionsStale);
}

qsizetype labelWork(const Net &net)
{
    return net.nodes.size() + net.arcs.size() + net.comments.size();
}

QSize Net::pageSize(const DrawProps &props, QPainter *painter)
{
    prepare(props, painter);
    const double s = props.scale();
    return QSize(qRound(s * (bounds.right() - bounds.left() + 2 * Margin + 1)),
                 qRound(s * (bounds.bottom() - bounds.top() + 2 * Margin + 1)));
}

QSize Net::minimumPageSize(const DrawProps &props) const
{
    // prepare() unites these rectangles with the labels' into the bounds.
    QRect elements;
    for (const Arc *arc : std::as_const(arcs))
        elements = elements.united(arc->boundingRect());
    for (const Connectable *node : std::as_const(nodes))
        elements = elements.united(node->boundingRect());
    const double s = props.scale();
    return QSize(qRound(s * (elements.right() - elements.left() + 2 * Margin + 1)),
                 qRound(s * (elements.bottom() - elements.top() + 2 * Margin + 1)));
}

QPoint Net::mapFromWidget(const QPoint &point, const DrawProps &props)
{
    prepare(props, nullptr);
    const double s = props.scale();
    return QPoint(qRound(point.x() / s) + bounds.left() - Margin, qRound(point.y() / s) + bounds.top() - Margin);
}

namespace {

// The nodes and arcs that may paint in part of the page, found without its
// draw index (while that is made elsewhere) by one pass over the page, each
// with where it may paint, in list order.
struct ElementsInArea {
    std::vector<std::pair<int, QRect>> nodes;
    std::vector<std::pair<int, QRect>> arcs;
};

// Whether the segment from `a` to `b` meets `area` (in x and in y).
bool segmentMeets(const QPointF &a, const QPointF &b, const QRectF &area)
{
    const QPointF &left = a.x() <= b.x() ? a : b;
    const QPointF &right = a.x() <= b.x() ? b : a;
    const double from = std::max(left.x(), area.left());
    const double to = std::min(right.x(), area.right());
    if (from > to)
        return false;
    const double dx = right.x() - left.x();
    const auto yAt = [&](double x) { return left.y() + (right.y() - left.y()) * (x - left.x()) / dx; };
    const double y0 = dx <= 0 ? left.y() : yAt(from);
    const double y1 = dx <= 0 ? right.y() : yAt(to);
    return std::max(y0, y1) >= area.top() && std::min(y0, y1) <= area.bottom();
}

// Whether an arc with both ends may paint in `box`, by its line from centre
// to centre through its bend points, within the reach, as the draw index
// files an arc along its line: the line drawn is part of it. A hub arc's
// box spans much of a dense page, its line little of it.
bool arcLineNear(const Arc &arc, const QRect &box)
{
    const QRectF grown = QRectF(box).adjusted(-PaintReach - 1, -PaintReach - 1, PaintReach + 1, PaintReach + 1);
    // An arc from a node to itself also leaves and meets it on its border,
    // which lies no farther from its centre along either axis than half its
    // larger side.
    if (arc.source == arc.target) {
        const Connectable &node = *arc.source;
        const int half = std::max(std::abs(node.width), std::abs(node.height)) / 2 + 1;
        if (grown.intersects(QRectF(node.x - half, node.y - half, 2 * half, 2 * half)))
            return true;
    }
    QPointF from(arc.source->x, arc.source->y);
    for (const QPoint &bend : arc.bendPoints()) {
        if (segmentMeets(from, bend, grown))
            return true;
        from = bend;
    }
    return segmentMeets(from, QPointF(arc.target->x, arc.target->y), grown);
}

ElementsInArea elementsMeeting(const Net &net, const QRegion &area)
{
    ElementsInArea found;
    const QRect box = area.boundingRect();
    // Most of a huge page lies outside the box, which is cheaper to test
    // than the region.
    const auto meets = [&](const QRect &paint) {
        return paint.intersects(box) && (area.rectCount() == 1 || area.intersects(paint));
    };
    for (int i = 0; i < net.nodes.size(); ++i) {
        const QRect paint = DrawIndex::paintArea(*net.nodes.at(i), PaintReach);
        if (meets(paint))
            found.nodes.emplace_back(i, paint);
    }
    for (int i = 0; i < net.arcs.size(); ++i) {
        const Arc &arc = *net.arcs.at(i);
        if (arc.source && arc.target && !arcLineNear(arc, box))
            continue;
        const QRect paint = DrawIndex::paintArea(arc, PaintReach);
        // An arc without both ends draws nothing but its diagnostic, which
        // the index asks for in every area too.
        if (paint.isNull() || meets(paint))
            found.arcs.emplace_back(i, paint);
    }
    return found;
}

// The screen path of a page too large for one picture: the tiles meeting
// the region being repainted (the whole device without one), made where
// missing, copied onto the device clipped to the region.
void drawTiles(Net *net, QPaintDevice *device, const DrawProps &props, const Detail &detail)
{
    const DeviceGeometry geometry = deviceGeometry(device);
    const QRect page(QPoint(0, 0), geometry.pixels);
    const QRegion region = props.updateRegion().isEmpty()
        ? QRegion(QRectF(QPointF(0, 0), geometry.logical).toAlignedRect())
        : props.updateRegion();
    // The tiles meeting the region, in device pixels; a region's rectangle
    // may cover part of a pixel at a fractional density.
    QList<QPoint> wanted;
    QSet<QPoint> seen;
    for (const QRect &rect : region) {
        const QRect pixels =
            QRectF(QPointF(rect.topLeft()) * geometry.ratio, QSizeF(rect.size()) * geometry.ratio).toAlignedRect()
                & page;
        if (pixels.isEmpty())
            continue;
        for (int row = pixels.top() / TileSize; row <= pixels.bottom() / TileSize; ++row) {
            for (int column = pixels.left() / TileSize; column <= pixels.right() / TileSize; ++column) {
                const QPoint tile(column, row);
                if (!seen.contains(tile)) {
                    seen.insert(tile);
                    wanted.append(tile);
                }
            }
        }
    }
    if (wanted.isEmpty())
        return;

    QPainter painter;
    if (!painter.begin(device))
        return;
    painter.setClipRegion(region);
    // While the labels are placed elsewhere, the index of the page without
    // them is made there too. Until it arrives, the tiles are drawn from
    // what one pass over the page finds in the repainted region (a second
    // or more on a huge page would show the background otherwise), and
    // not kept, so that tiles from the index replace them.
    const bool pending = indexPending(*net);
    std::optional<ElementsInArea> inRegion;
    if (pending) {
        const QTransform toNet = pageTransform(props, net->bounds, QPointF(0, 0)).inverted();
        QRegion area;
        for (const QRect &rect : region)
            area += toNet.mapRect(QRectF(rect)).toAlignedRect();
        inRegion = elementsMeeting(*net, area);
    }
    TileCache &cache = tileCache();
    // Another thread (a conversion drawing an image through this path) makes
    // its tiles for the one drawing and keeps none.
    const bool keep = onGuiThread();
    const qreal tileLogical = TileSize / geometry.ratio;
    for (const QPoint &tile : std::as_const(wanted)) {
        const TileKey key{net->renderState().cacheKey(), props.scale(), geometry.ratio, tile.x(), tile.y(),
                          !detail.labels || detail.simplified};
        const QPoint origin = tile * TileSize;
        QPixmap pixmap;
        const QPixmap *kept = nullptr;
        if (keep) {
            const QMutexLocker locker(&tileMutex());
            kept = cache.object(key);
            if (kept)
                pixmap = *kept;
        }
        if (!kept) {
            pixmap = QPixmap(TileSize, TileSize);
            pixmap.setDevicePixelRatio(geometry.ratio);
            pixmap.fill(Qt::transparent);
            QPainter tilePainter(&pixmap);
            const QTransform transform = beginPage(&tilePainter, props, net->bounds,
                                                   QRectF(0, 0, tileLogical, tileLogical),
                                                   QPointF(origin) / geometry.ratio);
            const QRect area =
                transform.inverted().mapRect(QRectF(0, 0, tileLogical, tileLogical)).toAlignedRect();
            if (pending) {
                NetRenderState &state = net->renderState();
                for (const auto &[index, paint] : inRegion->nodes) {
                    if (paint.intersects(area)) {
                        drawNode(&tilePainter, net->nodes.at(index), props, detail);
                        ++state.elementsDrawnOnScreen;
                    }
                }
                for (const auto &[index, paint] : inRegion->arcs) {
                    if (paint.isNull() || paint.intersects(area)) {
                        drawArc(&tilePainter, net->arcs.at(index), props, detail);
                        ++state.elementsDrawnOnScreen;
                    }
                }
            } else {
                // Labels are placed (prepare ran), so the index sees them
                // where they are drawn.
                NetRenderState &state = net->renderState();
                if (!state.drawIndex)
                    state.drawIndex = std::make_unique<DrawIndex>(*net, PaintReach);
                const DrawIndex::Hits hits = state.drawIndex->find(QRegion(area));
                state.elementsDrawnOnScreen += quint64(hits.nodes.size() + hits.arcs.size());
                for (int index : hits.nodes)
                    drawNode(&tilePainter, net->nodes.at(index), props, detail);
                for (int index : hits.arcs)
                    drawArc(&tilePainter, net->arcs.at(index), props, detail);
                if (detail.labels)
                    state.labelPlacer->drawLabels(&tilePainter, props, hits.names, hits.roles);
            }
            tilePainter.end();
            if (keep && !pending) {
                const QMutexLocker locker(&tileMutex());
                cache.insert(key, new QPixmap(pixmap), TileSize * TileSize * 4 / 1024);
            }
        }
        painter.drawPixmap(QRectF(QPointF(origin) / geometry.ratio, QSizeF(tileLogical, tileLogical)), pixmap,
                           QRectF(0, 0, TileSize, TileSize));
    }
}

} // namespace

// A frame of the simplified page copied from its sketch: false when the
// page has no sketch for this zoom. It is drawn element by element then,
// also while its sketch is on its way: a page that shows nothing for the
// seconds a sketch takes under load looks broken, and its marks and
// hairlines cost the GUI thread one drawing, kept as the screen picture.
static bool drawFromSketch(Net *net, QPaintDevice *device, const DrawProps &props, const DeviceGeometry &geometry)
{
    const NetRenderState &state = net->renderState();
    const double pixelsPerUnit = props.scale() * geometry.ratio;
    if (!state.sketch || !state.sketch->serves(pixelsPerUnit))
        return false;
    const QRect whole = QRectF(QPointF(0, 0), geometry.logical).toAlignedRect();
    const QRegion region = props.updateRegion().isEmpty() ? QRegion(whole) : props.updateRegion();
    QPainter painter;
    if (!painter.begin(device))
        return true;
    painter.setClipRegion(region);
    beginPage(&painter, props, net->bounds, region.boundingRect(), QPointF(0, 0));
    state.sketch->draw(&painter, pixelsPerUnit);
    return true;
}

bool sketchAwaited(const Net &net, const DrawProps &props)
{
    const NetRenderState &state = net.renderState();
    return state.sketchPending && !state.sketch && PageSketch::simplifies(props);
}

bool attachSketch(Net *net, std::unique_ptr<PageSketch> sketch, quint64 ticket)
{
    NetRenderState &state = net->renderState();
    if (!state.sketchPending || ticket != state.sketchTicket)
        return false;
    state.sketchPending = false;
    if (!sketch)
        return false;
    state.sketch = std::move(sketch);
    state.sketchStale = false;
    return true;
}

// The screen path keeps one picture of the whole page and copies from it.
// A page too large for that picture is kept as tiles instead, made as they
// come into view, so that a repaint costs what is in view, not the page:
// - a missing tile draws only the elements and labels whose area meets it,
//   found through the net's DrawIndex, made once per placement;
// - the tiles go when the picture would (prepare() finds the page stale),
//   and are made for one scale and pixel density;
// - the labels were placed by prepare() without a painter, with the
//   screen's metrics, and stay placed from one scroll step to the next.
// Export and printing, which ask for the direct path, draw the whole page
// with labels placed on the device's own metrics: prepare() keeps the
// placement an export sized its page with (pageSize with a painter on a
// device of the same kind) and places anew for any other device, the
// screen's included when it shows the page again.
void Net::draw(QPaintDevice *device, const DrawProps &props, bool direct)
{
    qCDebug(lcRender, "Net::draw()");
    if (!direct)
        prepare(props, nullptr);

    const Detail detail = screenDetail(device, props, direct);
    const bool bare = !detail.labels || detail.simplified;
    const DeviceGeometry geometry = deviceGeometry(device);
    if (detail.simplified && drawFromSketch(this, device, props, geometry))
        return;
    const qint64 pictureKiB = qint64(geometry.pixels.width()) * geometry.pixels.height() * 4 / 1024;
    if (!direct && pictureKiB > MaxPictureKiB) {
        drawTiles(this, device, props, detail);
        return;
    }
    const QRectF target(QPointF(0, 0), geometry.logical);

    QPixmap picture;
    // A picture made for another size or pixel density (another device
    // drawn through the screen path) is no picture of this one.
    const QString cacheKey = bare ? barePictureKey(renderState().cacheKey()) : renderState().cacheKey();
    const bool cached = !direct && QPixmapCache::find(cacheKey, &picture)
        && picture.size() == geometry.pixels && qFuzzyCompare(picture.devicePixelRatio(), geometry.ratio);

    if (!cached) {
        QPainter painter;
        if (direct) {
            if (!painter.begin(device))
                return;
            prepare(props, &painter);
            // A placement on this painter leaves it with the role labels'
            // font, and SVG records that state in every group: the same font
            // when the export's placement was made beforehand keeps the
            // files the same whichever way the labels were placed.
            painter.setFont(props.font(Resource::Font::Role));
        } else {
            // Nothing to show on a device without pixels (a widget not laid
            // out yet), and no picture worth keeping.
            if (geometry.pixels.isEmpty())
                return;
            picture = QPixmap(geometry.pixels);
            picture.setDevicePixelRatio(geometry.ratio);
            picture.fill(Qt::transparent);
            painter.begin(&picture);
        }
        beginPage(&painter, props, bounds, target, QPointF(0, 0));
        // Standing in for the sketch, drawn as it will be: hard edges, as
        // anti-aliasing makes the hairlines of hub arcs several times dearer.
        if (detail.simplified && sketchAwaited(*this, props))
            painter.setRenderHint(QPainter::Antialiasing, false);
        if (!direct)
            renderState().elementsDrawnOnScreen += quint64(nodes.size() + arcs.size());
        for (const Connectable *node : std::as_const(nodes))
            drawNode(&painter, node, props, detail);
        for (const Arc *arc : std::as_const(arcs))
            drawArc(&painter, arc, props, detail);
        if (detail.labels)
            renderState().labelPlacer->drawLabels(&painter, props);
        painter.end();
        if (!direct) {
            limitPictureCache();
            QPixmapCache::insert(cacheKey, picture);
        }
    }

    if (!direct) {
        QPainter painter;
        if (!painter.begin(device))
            return;
        if (!props.updateRegion().isEmpty())
            painter.setClipRegion(props.updateRegion());
        painter.drawPixmap(QPointF(0, 0), picture);
    }
}

} // namespace marula
