#include "model/net.h"

#include "model/arc.h"
#include "model/comment.h"
#include "model/connectable.h"
#include "render/drawindex.h"
#include "render/drawprops.h"
#include "render/labelplacer.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QTransform>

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
    if (dirtyFlags)
        QPixmapCache::remove(cacheKey());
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

// The screen path keeps one picture of the whole page and copies from it.
// A page too large to keep is drawn straight onto the widget instead, and
// then a repaint must not cost the whole page:
// - only the elements and labels whose area meets the region being
//   repainted are drawn (the widget clips to that region anyway, so the
//   pixels are the same), found through the net's DrawIndex, made once per
//   placement, so that the cost follows what is in view, not the page;
// - the page is not marked for placement again afterwards. Drawing straight
//   onto a device marks it because export places the labels with the
//   device's own font metrics, and the screen must get its own placement
//   back. Here the labels were placed by prepare() without a painter, with
//   the screen's metrics, and the painter's prepare() below finds nothing
//   stale, so placing them again on the next scroll step would only repeat
//   the same placement over the whole page.
// Export and printing, which ask for the direct path, behave as before.
void Net::draw(QPaintDevice *device, const DrawProps &props, bool direct)
{
    qDebug("Net::draw()");
    const bool exporting = direct;
    if (direct)
        setDirty(PlacementStale, true);
    else
        prepare(props, nullptr);

    const DeviceGeometry geometry = deviceGeometry(device);
    const qint64 pictureKiB = qint64(geometry.pixels.width()) * geometry.pixels.height() * 4 / 1024;
    if (pictureKiB > MaxPictureKiB)
        direct = true;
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
        const bool antiAlias = props.option(QStringLiteral("AntiAlias"));
        painter.setRenderHint(QPainter::Antialiasing, antiAlias);
        painter.setRenderHint(QPainter::TextAntialiasing, antiAlias);
        painter.fillRect(target, props.brush(QStringLiteral("Background")));

        // Half a unit more puts one-unit lines at whole coordinates on
        // pixel centres.
        QTransform transform;
        transform.scale(props.scale(), props.scale());
        transform.translate(Margin - bounds.left() + 0.5, Margin - bounds.top() + 0.5);
        painter.setTransform(transform);

        if (direct && !exporting && !props.updateRegion().isEmpty()) {
            // Labels are placed (prepare ran), so the index sees them where
            // they are drawn.
            if (!drawIndex)
                drawIndex.reset(new DrawIndex(*this, PaintReach));
            const QTransform toNet = transform.inverted();
            QRegion area;
            for (const QRect &rect : props.updateRegion())
                area += toNet.mapRect(QRectF(rect)).toAlignedRect();
            const DrawIndex::Hits hits = drawIndex->find(area);
            for (int index : hits.nodes)
                nodes.at(index)->draw(&painter, props);
            for (int index : hits.arcs)
                arcs.at(index)->draw(&painter, props);
            labelPlacer->drawLabels(&painter, props, hits.names, hits.roles);
        } else {
            for (const Connectable *node : std::as_const(nodes))
                node->draw(&painter, props);
            for (const Arc *arc : std::as_const(arcs))
                arc->draw(&painter, props);
            labelPlacer->drawLabels(&painter, props);
        }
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
