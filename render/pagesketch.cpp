#include "render/pagesketch.h"

#include "render/resourcenames.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace marula {

namespace {

// The finest picture holds at most this many pixels (32 MiB) and this many
// along either side; the coarser ones together add a third of it.
constexpr qint64 MaxPixels = 8 * 1024 * 1024;
constexpr int MaxSide = 8192;
// Pictures stop halving once their longer side is this short.
constexpr int CoarsestSide = 256;
// How far, in net units, an element's paint reaches beyond its rectangle.
constexpr int PaintReach = 10;
// The hairlines' grey: lighter than the marks.
const QColor HairlineGrey(153, 153, 153);
// The drawing looks at the stop flag this often.
constexpr int CancelStride = 4096;

// A picture of half the size in which each pixel keeps the darkest of the
// four it stands for, channel by channel: marks and hairlines of one pixel
// survive every halving, where an average would fade them away.
QImage darkestHalf(const QImage &image)
{
    const int width = (image.width() + 1) / 2;
    const int height = (image.height() + 1) / 2;
    QImage half(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const auto *above = reinterpret_cast<const QRgb *>(image.constScanLine(2 * y));
        const auto *below =
            reinterpret_cast<const QRgb *>(image.constScanLine(std::min(2 * y + 1, image.height() - 1)));
        auto *out = reinterpret_cast<QRgb *>(half.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int right = std::min(2 * x + 1, image.width() - 1);
            const QRgb a = above[2 * x], b = above[right], c = below[2 * x], d = below[right];
            out[x] = qRgb(std::min({ qRed(a), qRed(b), qRed(c), qRed(d) }),
                          std::min({ qGreen(a), qGreen(b), qGreen(c), qGreen(d) }),
                          std::min({ qBlue(a), qBlue(b), qBlue(c), qBlue(d) }));
        }
    }
    return half;
}

} // namespace

bool PageSketch::simplifies(const DrawProps &props)
{
    return TypicalNodeSize * props.scale() < MinNodePixels;
}

void PageSketch::drawNode(QPainter *painter, const Connectable &node, const DrawProps &props)
{
    if (std::max(node.width, node.height) * props.scale() >= MinNodePixels) {
        node.draw(painter, props);
        return;
    }
    const qreal mark = MinNodePixels / props.scale();
    painter->fillRect(QRectF(node.x - mark / 2, node.y - mark / 2, mark, mark),
                      props.pen(Resource::Pen::Default).color());
}

void PageSketch::drawMark(QPainter *painter, const Connectable &node, const DrawProps &props)
{
    // Every node a solid mark, a large one as large as itself: the sketch
    // is seen only where shapes cannot be made out.
    const qreal mark = MinNodePixels / props.scale();
    const qreal width = std::max<qreal>(mark, node.width), height = std::max<qreal>(mark, node.height);
    painter->fillRect(QRectF(node.x - width / 2, node.y - height / 2, width, height),
                      props.pen(Resource::Pen::Default).color());
}

void PageSketch::drawArc(QPainter *painter, const Arc &arc)
{
    const QList<QPointF> line = arc.points();
    if (line.size() < 2)
        return;
    QPen hairline(HairlineGrey, 1);
    hairline.setCosmetic(true);
    painter->setPen(hairline);
    painter->drawPolyline(QPolygonF(line));
}

QByteArray PageSketch::lookOf(const DrawProps &props)
{
    QByteArray look = props.pen(Resource::Pen::Default).color().name(QColor::HexArgb).toLatin1();
    const QStringList brushes = props.brushNames();
    for (const QString &name : brushes)
        look += props.brush(Resource::BrushKey(name)).color().name(QColor::HexArgb).toLatin1();
    look += props.option(Resource::Option::AntiAlias) ? '1' : '0';
    return look;
}

std::unique_ptr<PageSketch> PageSketch::make(const Net &net, const QRect &extent, const DrawProps &props,
                                             double finestScale, const std::atomic_bool *cancel)
{
    if (!extent.isValid() || finestScale <= 0)
        return nullptr;
    const QRect area = extent.adjusted(-PaintReach, -PaintReach, PaintReach, PaintReach);
    const double width = area.width(), height = area.height();
    double scale = std::min({ finestScale, MaxSide / width, MaxSide / height,
                              std::sqrt(double(MaxPixels) / (width * height)) });
    const QSize size(std::max(1, int(std::ceil(width * scale))), std::max(1, int(std::ceil(height * scale))));

    std::unique_ptr<PageSketch> sketch(new PageSketch);
    sketch->m_extent = area;
    sketch->m_look = lookOf(props);
    QImage finest(size, QImage::Format_RGB32);
    finest.fill(props.brush(Resource::Brush::Background).color());
    {
        DrawProps drawn = props;
        drawn.setScale(scale);
        drawn.setUpdateRegion(QRegion());
        QPainter painter(&finest);
        // Hard edges: a hairline of a hub's arc crosses thousands of pixels,
        // which anti-aliasing makes several times dearer, for a picture
        // whose marks are a few pixels anyway.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.scale(scale, scale);
        painter.translate(-area.left(), -area.top());
        // Arcs first, so that the marks of their ends stay on top.
        for (qsizetype i = 0; i < net.arcs.size(); ++i) {
            if (cancel && i % CancelStride == 0 && *cancel)
                return nullptr;
            drawArc(&painter, *net.arcs.at(i));
        }
        for (qsizetype i = 0; i < net.nodes.size(); ++i) {
            if (cancel && i % CancelStride == 0 && *cancel)
                return nullptr;
            drawMark(&painter, *net.nodes.at(i), drawn);
        }
    }
    sketch->m_levels.push_back({ scale, std::move(finest) });
    while (std::max(sketch->m_levels.back().image.width(), sketch->m_levels.back().image.height()) > CoarsestSide) {
        if (cancel && *cancel)
            return nullptr;
        const Level &finer = sketch->m_levels.back();
        QImage half = darkestHalf(finer.image);
        const double halfScale = finer.scale * half.width() / finer.image.width();
        sketch->m_levels.push_back({ halfScale, std::move(half) });
    }
    return sketch;
}

bool PageSketch::serves(double pixelsPerUnit) const
{
    return !m_levels.empty() && pixelsPerUnit <= 2 * m_levels.front().scale;
}

bool PageSketch::madeWith(const DrawProps &props) const
{
    return m_look == lookOf(props);
}

const PageSketch::Level &PageSketch::levelFor(double pixelsPerUnit) const
{
    // The coarsest picture at least as fine as the drawing: it is shrunk by
    // less than half, which smooth scaling does without losing marks.
    for (auto level = m_levels.rbegin(); level != m_levels.rend(); ++level) {
        if (level->scale >= pixelsPerUnit)
            return *level;
    }
    return m_levels.front();
}

void PageSketch::draw(QPainter *painter, double pixelsPerUnit) const
{
    if (m_levels.empty())
        return;
    const Level &level = levelFor(pixelsPerUnit);
    const QRectF target(QPointF(m_extent.topLeft()),
                        QSizeF(level.image.width() / level.scale, level.image.height() / level.scale));
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(target, level.image);
    painter->restore();
}

std::vector<double> PageSketch::scales() const
{
    std::vector<double> scales;
    for (const Level &level : m_levels)
        scales.push_back(level.scale);
    return scales;
}

qint64 PageSketch::bytes() const
{
    qint64 bytes = 0;
    for (const Level &level : m_levels)
        bytes += level.image.sizeInBytes();
    return bytes;
}

} // namespace marula
