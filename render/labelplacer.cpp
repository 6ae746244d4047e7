#include "render/labelplacer.h"

#include "render/drawprops.h"
#include "render/labelgrid.h"
#include "render/renderlog.h"
#include "render/resourcenames.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <memory>

namespace marula {

// One line per label would swamp a terminal on a page of thousands of
// labels: they are off unless asked for ("marula.labels.debug=true").
Q_LOGGING_CATEGORY(lcLabels, "marula.labels", QtInfoMsg)

namespace {

// Distance between a moved label and what it moved away from.
constexpr int Gap = 5;
// How many labels are measured or placed between two looks at the cancel
// flag: a few milliseconds of work on the densest pages.
constexpr qsizetype CancelCheckInterval = 256;

// Text whose lines are fewer pixels high than this reads as grey specks.
constexpr qreal MinLegibleTextPixels = 4.0;

// What text measurement depends on besides the font: the device's kind,
// resolution and pixel ratio.
QList<qreal> deviceMetrics(const QPaintDevice *device)
{
    return { qreal(device->devType()), qreal(device->logicalDpiX()), qreal(device->logicalDpiY()),
             qreal(device->physicalDpiX()), qreal(device->physicalDpiY()), device->devicePixelRatio() };
}

// The metrics of `device`, or of the one-pixel image text is measured on
// without a painter.
QList<qreal> measuringMetrics(const QPaintDevice *device)
{
    if (device)
        return deviceMetrics(device);
    const QImage image(1, 1, QImage::Format_RGB32);
    return deviceMetrics(&image);
}

QTextOption centredOption()
{
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::NoWrap);
    return option;
}

} // namespace

QString inscriptionLabel(const QString &text)
{
    const QString folded = text.simplified();
    if (folded.size() <= InscriptionLabelLength)
        return folded;
    return folded.left(InscriptionLabelLength - 1).trimmed() + QChar(0x2026);
}

bool showsInscriptions(const DrawProps &props)
{
    return props.option(Resource::Option::ShowInscriptions);
}

bool labelsLegible(const DrawProps &props)
{
    const QFont font = props.font(Resource::Font::Name);
    // Points at the 96 dots per inch the screen's picture is drawn with.
    const qreal pixels = font.pixelSize() > 0 ? qreal(font.pixelSize()) : font.pointSizeF() * 96.0 / 72.0;
    return pixels * props.scale() >= MinLegibleTextPixels;
}

// Answers the two questions a candidate rectangle raises: the union of all
// rectangles (obstacles and labels placed so far) it meets, and whether a
// line obstacle touches it. Placed labels are announced as they are placed.
class LabelPlacer::ConflictFinder
{
public:
    virtual ~ConflictFinder() = default;
    virtual QRect rectConflict(const QRect &candidate) = 0;
    // Whether the rectangle conflict of the candidate is not null.
    virtual bool rectMeets(const QRect &candidate) = 0;
    virtual bool lineConflict(const QRect &candidate) = 0;
    virtual void labelPlaced(const QRect &rect) = 0;
};

// Every obstacle, line and placed label, for every candidate.
class LabelPlacer::ScanFinder : public ConflictFinder
{
public:
    explicit ScanFinder(const LabelPlacer &placer) : m_placer(placer) { }

    QRect rectConflict(const QRect &candidate) override
    {
        QRect conflict;
        for (const QRect &rect : m_placer.m_obstacles) {
            if (LabelGeometry::meets(rect, candidate))
                conflict = conflict.united(rect);
        }
        for (const PlacedLabel &label : m_placer.m_placedNames) {
            if (LabelGeometry::meets(label.rect, candidate))
                conflict = conflict.united(label.rect);
        }
        for (const PlacedLabel &label : m_placer.m_placedRoles) {
            if (LabelGeometry::meets(label.rect, candidate))
                conflict = conflict.united(label.rect);
        }
        return conflict;
    }

    bool rectMeets(const QRect &candidate) override { return !rectConflict(candidate).isNull(); }

    bool lineConflict(const QRect &candidate) override
    {
        for (const QLine &line : m_placer.m_lines) {
            if (LabelGeometry::lineTouches(line, candidate))
                return true;
        }
        return false;
    }

    void labelPlaced(const QRect &) override { }

private:
    const LabelPlacer &m_placer;
};

class LabelPlacer::GridFinder : public ConflictFinder
{
public:
    explicit GridFinder(LabelGrid &grid) : m_grid(grid) { }

    QRect rectConflict(const QRect &candidate) override { return m_grid.rectConflict(candidate); }
    bool rectMeets(const QRect &candidate) override { return m_grid.rectMeets(candidate); }
    bool lineConflict(const QRect &candidate) override { return m_grid.lineConflict(candidate); }
    void labelPlaced(const QRect &rect) override { m_grid.addRect(rect); }

private:
    LabelGrid &m_grid;
};

LabelPlacer::LabelPlacer() = default;
LabelPlacer::~LabelPlacer() = default;

void LabelPlacer::clear()
{
    m_unplaced = 0;
    m_measuredNames.valid = false;
    m_measuredRoles.valid = false;
    m_pendingNames.clear();
    m_pendingRoles.clear();
    m_placedNames.clear();
    m_placedRoles.clear();
    m_lines.clear();
    m_obstacles.clear();
    m_nodeBodies.clear();
    m_needsPlacement = true;
}

int LabelPlacer::addNode(const QRect &body)
{
    addObstacle(body);
    m_nodeBodies.push_back(body);
    m_needsPlacement = true;
    return int(m_nodeBodies.size()) - 1;
}

void LabelPlacer::addLabel(const QPoint &anchor, const QString &text, int node)
{
    if (text.isEmpty())
        return;
    m_pendingNames.append({ anchor, text, node });
    m_measuredNames.valid = false;
    m_needsPlacement = true;
}

void LabelPlacer::addRoleLabel(const QPoint &anchor, const QString &text, int node)
{
    if (text.isEmpty())
        return;
    m_pendingRoles.append({ anchor, text, node });
    m_measuredRoles.valid = false;
    m_needsPlacement = true;
}

void LabelPlacer::addObstacle(const QRect &rect)
{
    if (rect.isNull())
        return;
    m_obstacles.append(rect);
    m_needsPlacement = true;
}

void LabelPlacer::addLine(const QPoint &from, const QPoint &to)
{
    if (from == to)
        return;
    m_lines.append(QLine(from, to));
    m_needsPlacement = true;
}

void LabelPlacer::place(const DrawProps &props, QPainter *painter)
{
    if (!m_needsPlacement || cancelled())
        return;
    m_placedNames.clear();
    m_placedRoles.clear();
    m_unplaced = 0;

    // Without a device the text is measured on a one-pixel image; its
    // metrics are those the screen picture is drawn with.
    std::unique_ptr<QImage> image;
    std::unique_ptr<QPainter> measuring;
    if (!painter) {
        image = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
        measuring = std::make_unique<QPainter>(image.get());
        painter = measuring.get();
    }

    std::unique_ptr<ConflictFinder> finder;
    if (m_search == Search::Scan) {
        finder = std::make_unique<ScanFinder>(*this);
    } else {
        // Lists that share their data compare at once; lists registered
        // anew compare item by item, a small part of building the index.
        if (m_grid && m_gridObstacles == m_obstacles && m_gridLines == m_lines) {
            m_grid->removeAddedRects();
        } else {
            m_grid.reset();
            m_grid = std::make_unique<LabelGrid>(m_obstacles, m_lines);
            m_gridObstacles = m_obstacles;
            m_gridLines = m_lines;
        }
        finder = std::make_unique<GridFinder>(*m_grid);
    }

    std::vector<QRect> nodeExtents = m_nodeBodies;
    painter->setFont(props.font(Resource::Font::Name));
    bool complete = placeList(m_pendingNames, &m_placedNames, false, painter, finder.get(), &m_measuredNames,
                              &nodeExtents);
    painter->setFont(props.font(Resource::Font::Role));
    complete = complete
        && placeList(m_pendingRoles, &m_placedRoles, true, painter, finder.get(), &m_measuredRoles, &nodeExtents);
    if (!complete) {
        // Nothing of a placement cut short may be shown or measured by.
        m_placedNames.clear();
        m_placedRoles.clear();
        m_unplaced = 0;
        return;
    }

    m_placedDevice = deviceMetrics(painter->device());
    m_placedNameFont = props.font(Resource::Font::Name);
    m_placedRoleFont = props.font(Resource::Font::Role);
    m_needsPlacement = false;
}

void LabelPlacer::releaseIndex()
{
    m_grid.reset();
    m_gridObstacles.clear();
    m_gridLines.clear();
}

bool LabelPlacer::placedFor(const DrawProps &props, const QPaintDevice *device) const
{
    return !m_needsPlacement && m_placedNameFont == props.font(Resource::Font::Name)
           && m_placedRoleFont == props.font(Resource::Font::Role) && m_placedDevice == measuringMetrics(device);
}

namespace {

// The eight spots around `problem` a label of this size may take, in the
// order they are tried.
std::array<QRect, 8> candidatesAround(const QRect &problem, const QRect &centred)
{
    const int w = centred.width();
    const int h = centred.height();
    const int below = problem.bottom() + Gap;
    const int above = problem.top() - Gap - h + 1;
    const int leftOf = problem.left() - Gap - w + 1;
    const int rightOf = problem.right() + Gap;
    return {
        QRect(centred.left(), below, w, h),
        QRect(centred.left(), above, w, h),
        QRect(leftOf, centred.top(), w, h),
        QRect(rightOf, centred.top(), w, h),
        QRect(leftOf, below, w, h),
        QRect(rightOf, below, w, h),
        QRect(rightOf, above, w, h),
        QRect(leftOf, above, w, h),
    };
}

} // namespace

bool LabelPlacer::placeList(const QList<PendingLabel> &pending, QList<PlacedLabel> *placed, bool roles,
                            QPainter *painter, ConflictFinder *finder, Measured *measured,
                            std::vector<QRect> *nodeExtents)
{
    const QList<qreal> device = deviceMetrics(painter->device());
    if (!measured->valid || measured->font != painter->font() || measured->device != device
        || measured->rects.size() != pending.size()) {
        const QTextOption option = centredOption();
        measured->valid = false;
        measured->rects.clear();
        measured->rects.reserve(pending.size());
        for (const PendingLabel &label : pending) {
            if (measured->rects.size() % CancelCheckInterval == 0 && cancelled())
                return false;
            const QRectF bounds = painter->boundingRect(QRectF(label.anchor.x(), label.anchor.y(), 1, 1),
                                                        label.text, option);
            measured->rects.append(QRect(qRound(bounds.left()), qRound(bounds.top()), qRound(bounds.width()),
                                         qRound(bounds.height())));
        }
        measured->font = painter->font();
        measured->device = device;
        measured->valid = true;
    }

    placed->reserve(pending.size());
    for (qsizetype i = 0; i < pending.size(); ++i) {
        if (i % CancelCheckInterval == 0 && cancelled())
            return false;
        const PendingLabel &label = pending.at(i);
        const int ax = label.anchor.x();
        const int ay = label.anchor.y();
        const QRect centred = measured->rects.at(i);

        QRect problem = finder->rectConflict(centred);
        if (problem.isNull() && finder->lineConflict(centred)) {
            // Crossed only by a line, such as the arc an inscription sits
            // on: move away from the anchor point itself.
            problem = QRect(ax, ay, 1, 1);
            if (roles)
                qCDebug(lcLabels, "Only found a line problem for label ``%s'' at pos. (%d, %d)",
                        label.text.toLatin1().constData(), ax, ay);
        }

        QRect chosen = centred;
        if (problem.isNull()) {
            if (roles)
                qCDebug(lcLabels, "Found no problem for label ``%s'' at pos. (%d, %d)",
                        label.text.toLatin1().constData(), ax, ay);
        } else {
            const auto isFree = [finder](const QRect &candidate) {
                return !finder->rectMeets(candidate) && !finder->lineConflict(candidate);
            };
            std::array<QRect, 8> candidates = candidatesAround(problem, centred);
            const auto free = std::find_if(candidates.cbegin(), candidates.cend(), isFree);
            bool found = free != candidates.cend();
            if (found) {
                chosen = *free;
            } else if (label.node != NoNode && !nodeExtents->at(label.node).isNull()) {
                // Nothing around is free, but the label may at least keep
                // clear of its own node and of the node's other labels:
                // around all of them it lies only over others' elements.
                candidates = candidatesAround(problem.united(nodeExtents->at(label.node)), centred);
                const auto clear = std::find_if(candidates.cbegin(), candidates.cend(), isFree);
                found = clear != candidates.cend();
                if (found)
                    chosen = *clear;
            }
            if (!found) {
                ++m_unplaced;
                qCDebug(lcLabels, "Label ``%s'' could not be placed", label.text.toLatin1().constData());
                chosen = candidates[0];
            }
        }
        if (label.node != NoNode) {
            QRect &extent = (*nodeExtents)[label.node];
            extent = extent.united(chosen);
        }
        placed->append({ chosen, label.text });
        finder->labelPlaced(chosen);
    }
    return true;
}

QRect LabelPlacer::genBoundingRect(const DrawProps &props, QPainter *painter)
{
    qCDebug(lcRender, "LabelPlacer::genBoundingRect()");
    place(props, painter);
    QRect bounds;
    for (const PlacedLabel &label : std::as_const(m_placedNames))
        bounds = bounds.united(label.rect);
    for (const PlacedLabel &label : std::as_const(m_placedRoles))
        bounds = bounds.united(label.rect);
    return bounds;
}

void LabelPlacer::drawLabels(QPainter *painter, const DrawProps &props)
{
    drawAll(painter, props, nullptr, nullptr);
}

void LabelPlacer::drawLabels(QPainter *painter, const DrawProps &props, const QList<int> &names,
                             const QList<int> &roles)
{
    drawAll(painter, props, &names, &roles);
}

// The options decide only what is drawn: hidden labels keep their places,
// so switching them never moves the others.
void LabelPlacer::drawAll(QPainter *painter, const DrawProps &props, const QList<int> *names,
                          const QList<int> *roles)
{
    place(props, painter);
    painter->setPen(props.pen(Resource::Pen::Text));
    painter->setFont(props.font(Resource::Font::Name));
    if (props.option(Resource::Option::ShowNames))
        drawList(painter, m_placedNames, names);
    if (props.option(Resource::Option::ShowRoles)) {
        painter->setFont(props.font(Resource::Font::Role));
        drawList(painter, m_placedRoles, roles);
    }
}

void LabelPlacer::drawList(QPainter *painter, const QList<PlacedLabel> &labels, const QList<int> *only) const
{
    const QTextOption option = centredOption();
    if (!only) {
        for (const PlacedLabel &label : labels)
            painter->drawText(QRectF(label.rect), label.text, option);
        return;
    }
    for (int index : *only) {
        if (index >= 0 && index < labels.size())
            painter->drawText(QRectF(labels.at(index).rect), labels.at(index).text, option);
    }
}

} // namespace marula
