#include "model/net.h"

#include "model/arc.h"
#include "model/comment.h"
#include "model/connectable.h"
#include "render/drawindex.h"
#include "render/drawprops.h"
#include "render/labelplacer.h"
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

Q_LOGGING_CATEGORY(lcRender, "marula.render", QtInfoMsg)

namespace {

// Net units kept free around the drawing on every side.
constexpr int Margin = 20;
// A screen picture larger than this is never cached (the whole cache holds
// no more).
constexpr qint64 MaxPictureKiB = 5120;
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

    bool operator==(const TileKey &other) const
    {
        return net == other.net && scale == other.scale && ratio == other.ratio && column == other.column
            && row == other.row;
    }
};

size_t qHash(const TileKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.net, key.column, key.row);
}

using TileCache = QCache<TileKey, QPixmap>;

void clearTiles();

// The tiles are the screen's: only the GUI thread makes and reads them, but
// a net prepared on another thread drops its own, hence the lock.
QMutex &tileMutex()
{
    static QMutex mutex;
    return mutex;
}

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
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

// The painter set up for a drawing of the page whose device origin lies at
// `origin` device pixels of the whole page: the background filled over
// `fill` (logical units) and the net's transformation.
QTransform beginPage(QPainter *painter, const DrawProps &props, const QRect &bounds, const QRectF &fill,
                     const QPointF &origin)
{
    const bool antiAlias = props.option(Resource::Option::AntiAlias);
    painter->setRenderHint(QPainter::Antialiasing, antiAlias);
    painter->setRenderHint(QPainter::TextAntialiasing, antiAlias);
    painter->setBrushOrigin(-origin);
    painter->fillRect(fill, props.brush(Resource::Brush::Background));

    // Half a unit more puts one-unit lines at whole coordinates on pixel
    // centres. A tile's origin moves the page by whole device pixels, so
    // the tile's pixels are those of the whole drawing.
    QTransform transform;
    transform.translate(-origin.x(), -origin.y());
    transform.scale(props.scale(), props.scale());
    transform.translate(Margin - bounds.left() + 0.5, Margin - bounds.top() + 0.5);
    painter->setTransform(transform);
    return transform;
}

} // namespace

void Net::prepare(const DrawProps &props, QPainter *painter)
{
    if (dirtyFlags & LabelsStale) {
        dirtyFlags |= PlacementStale;
        labelPlacer->clear();
        for (const Arc *arc : std::as_const(arcs))
            arc->addLabels(labelPlacer.get(), props);
        for (const Connectable *node : std::as_const(nodes))
            node->addLabels(labelPlacer.get(), props);
        for (const Comment *comment : std::as_const(comments))
            comment->addLabels(labelPlacer.get(), props);
    }
    if (dirtyFlags & PlacementStale)
        labelPlacer->setNeedsPlacement();
    if (dirtyFlags & (LabelsStale | PlacementStale)) {
        drawIndex.reset();
        bounds = QRect();
        for (const Arc *arc : std::as_const(arcs))
            bounds = bounds.united(arc->boundingRect());
        for (const Connectable *node : std::as_const(nodes))
            bounds = bounds.united(node->boundingRect());
        bounds = bounds.united(labelPlacer->genBoundingRect(props, painter));
    }
    if (dirtyFlags) {
        QPixmapCache::remove(cacheKey());
        dropTiles(cacheKey());
    }
    dirtyFlags = 0;
}

QSize Net::pageSize(const DrawProps &props)
{
    prepare(props, nullptr);
    const double s = props.scale();
    return QSize(qRound(s * (bounds.right() - bounds.left() + 2 * Margin + 1)),
                 qRound(s * (bounds.bottom() - bounds.top() + 2 * Margin + 1)));
}

QPoint Net::mapFromWidget(const QPoint &point, const DrawProps &props)
{
    prepare(props, nullptr);
    const double s = props.scale();
    return QPoint(qRound(point.x() / s) + bounds.left() - Margin, qRound(point.y() / s) + bounds.top() - Margin);
}

namespace {

// The screen path of a page too large for one picture: the tiles meeting
// the region being repainted (the whole device without one), made where
// missing, copied onto the device clipped to the region.
void drawTiles(Net *net, QPaintDevice *device, const DrawProps &props)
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
    TileCache &cache = tileCache();
    // Another thread (a conversion drawing an image through this path) makes
    // its tiles for the one drawing and keeps none.
    const bool keep = onGuiThread();
    const qreal tileLogical = TileSize / geometry.ratio;
    for (const QPoint &tile : std::as_const(wanted)) {
        const TileKey key{net->cacheKey(), props.scale(), geometry.ratio, tile.x(), tile.y()};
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
            // Labels are placed (prepare ran), so the index sees them where
            // they are drawn.
            if (!net->drawIndex)
                net->drawIndex.reset(new DrawIndex(*net, PaintReach));
            const QRect area = transform.inverted().mapRect(QRectF(0, 0, tileLogical, tileLogical)).toAlignedRect();
            const DrawIndex::Hits hits = net->drawIndex->find(QRegion(area));
            for (int index : hits.nodes)
                net->nodes.at(index)->draw(&tilePainter, props);
            for (int index : hits.arcs)
                net->arcs.at(index)->draw(&tilePainter, props);
            net->labelPlacer->drawLabels(&tilePainter, props, hits.names, hits.roles);
            tilePainter.end();
            if (keep) {
                const QMutexLocker locker(&tileMutex());
                cache.insert(key, new QPixmap(pixmap), TileSize * TileSize * 4 / 1024);
            }
        }
        painter.drawPixmap(QRectF(QPointF(origin) / geometry.ratio, QSizeF(tileLogical, tileLogical)), pixmap,
                           QRectF(0, 0, TileSize, TileSize));
    }
}

} // namespace

// The screen path keeps one picture of the whole page and copies from it.
// A page too large for that picture is kept as tiles instead, made as they
// come into view, so that a repaint costs what is in view, not the page:
// - a missing tile draws only the elements and labels whose area meets it,
//   found through the net's DrawIndex, made once per placement;
// - the tiles go when the picture would (prepare() finds the page stale),
//   and are made for one scale and pixel density;
// - the page is not marked for placement again afterwards. Drawing straight
//   onto a device marks it because export places the labels with the
//   device's own font metrics, and the screen must get its own placement
//   back. Here the labels were placed by prepare() without a painter, with
//   the screen's metrics, so placing them again on the next scroll step
//   would only repeat the same placement over the whole page and throw the
//   tiles away.
// Export and printing, which ask for the direct path, draw the whole page.
void Net::draw(QPaintDevice *device, const DrawProps &props, bool direct)
{
    qCDebug(lcRender, "Net::draw()");
    const bool exporting = direct;
    if (direct)
        setDirty(PlacementStale, true);
    else
        prepare(props, nullptr);

    const DeviceGeometry geometry = deviceGeometry(device);
    const qint64 pictureKiB = qint64(geometry.pixels.width()) * geometry.pixels.height() * 4 / 1024;
    if (!direct && pictureKiB > MaxPictureKiB) {
        drawTiles(this, device, props);
        return;
    }
    const QRectF target(QPointF(0, 0), geometry.logical);

    QPixmap picture;
    // A picture made for another size or pixel density (another device
    // drawn through the screen path) is no picture of this one.
    const bool cached = !direct && QPixmapCache::find(cacheKey(), &picture)
        && picture.size() == geometry.pixels && qFuzzyCompare(picture.devicePixelRatio(), geometry.ratio);

    if (!cached) {
        QPainter painter;
        if (direct) {
            if (!painter.begin(device))
                return;
            prepare(props, &painter);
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
        for (const Connectable *node : std::as_const(nodes))
            node->draw(&painter, props);
        for (const Arc *arc : std::as_const(arcs))
            arc->draw(&painter, props);
        labelPlacer->drawLabels(&painter, props);
        painter.end();
        if (!direct)
            QPixmapCache::insert(cacheKey(), picture);
    }

    if (!direct) {
        QPainter painter;
        if (!painter.begin(device))
            return;
        if (!props.updateRegion().isEmpty())
            painter.setClipRegion(props.updateRegion());
        painter.drawPixmap(QPointF(0, 0), picture);
    }

    if (exporting)
        setDirty(PlacementStale, true);
}

