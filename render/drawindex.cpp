#include "render/drawindex.h"

#include "model/arc.h"
#include "model/connectable.h"
#include "model/net.h"
#include "render/labelplacer.h"
#include "render/netrenderstate.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace marula {

namespace {

// An extent over more cells goes to the list every query looks at; a query
// over more cells than the page has items looks at everything instead.
constexpr std::int64_t MaxCellsPerExtent = 1024;

QRect grownBy(const QRect &extent, int reach)
{
    // A degenerate extent (a straight arc has no height) still paints.
    const QRect normal = extent.normalized();
    return QRect(QPoint(normal.left() - reach, normal.top() - reach),
                 QPoint(qMax(normal.right(), normal.left()) + reach, qMax(normal.bottom(), normal.top()) + reach));
}

} // namespace

QRect DrawIndex::paintArea(const Connectable &node, int reach)
{
    return grownBy(node.boundingRect(), reach);
}

QRect DrawIndex::paintArea(const Arc &arc, int reach)
{
    if (!arc.source || !arc.target)
        return QRect();
    return grownBy(arc.lineBox().toAlignedRect(), reach);
}

DrawIndex::DrawIndex(const Net &net, int reach)
    : DrawIndex(net, *net.renderState().labelPlacer, net.bounds, reach)
{
}

DrawIndex::DrawIndex(const Net &net, const LabelPlacer &labels, const QRect &bounds, int reach)
    : m_reach(reach)
{
    const auto &names = labels.placedNameLabels();
    const auto &roles = labels.placedRoleLabels();
    const qint64 items = net.nodes.size() + net.arcs.size() + names.size() + roles.size();
    // Cells of about four items' share of the page each.
    if (items > 0 && bounds.isValid()) {
        const double share = double(bounds.width()) * double(bounds.height()) / double(items);
        const double wanted = 2 * std::sqrt(share);
        while (m_cellSize < wanted && m_cellSize < (1 << 20))
            m_cellSize *= 2;
        while (m_cellSize > 64 && m_cellSize / 2 >= wanted)
            m_cellSize /= 2;
    }

    for (int i = 0; i < net.nodes.size(); ++i)
        add(NodeItem, i, paintArea(*net.nodes.at(i), reach));
    for (int i = 0; i < net.arcs.size(); ++i) {
        const QList<QPointF> points = net.arcs.at(i)->points();
        if (points.isEmpty()) {
            m_always.push_back(int(m_extents.size()));
            m_extents.push_back(QRect());
            m_itemOfExtent.push_back((ArcItem << KindShift) | i);
            continue;
        }
        addArc(i, points);
    }
    for (int i = 0; i < names.size(); ++i)
        add(NameItem, i, grownBy(names.at(i).rect, reach));
    for (int i = 0; i < roles.size(); ++i)
        add(RoleItem, i, grownBy(roles.at(i).rect, reach));
    m_cells.pack(m_entries);
    m_stamps.assign(m_extents.size(), 0);
}

void DrawIndex::add(Kind kind, int index, const QRect &grown)
{
    const int position = int(m_extents.size());
    m_extents.push_back(grown);
    m_itemOfExtent.push_back((kind << KindShift) | index);
    const std::int64_t x0 = cellOf(grown.left()), x1 = cellOf(grown.right());
    const std::int64_t y0 = cellOf(grown.top()), y1 = cellOf(grown.bottom());
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > MaxCellsPerExtent) {
        m_always.push_back(position);
        return;
    }
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
        for (std::int64_t cy = y0; cy <= y1; ++cy)
            m_entries.emplace_back(SpatialGrid::key(cx, cy), position);
    }
}

void DrawIndex::addArc(int index, const QList<QPointF> &points)
{
    const QRect box = QPolygonF(points).boundingRect().toAlignedRect();
    const std::int64_t columns = cellOf(box.right() + m_reach) - cellOf(box.left() - m_reach) + 1;
    const std::int64_t rows = cellOf(box.bottom() + m_reach) - cellOf(box.top() - m_reach) + 1;
    // A short or straight arc covers few cells of its box either way; one
    // whose box has too many goes to the list every query looks at, as it
    // would along its line too (a walk of its line would hold as many
    // entries as a thousand short arcs).
    if (columns <= 2 || rows <= 2 || columns * rows > MaxCellsPerExtent) {
        add(ArcItem, index, grownBy(box, m_reach));
        return;
    }
    // The extent (for the final test of a query) stays the box.
    const int position = int(m_extents.size());
    m_extents.push_back(grownBy(box, m_reach));
    m_itemOfExtent.push_back((ArcItem << KindShift) | index);
    const size_t first = m_entries.size();
    for (qsizetype i = 1; i < points.size(); ++i)
        addSegmentCells(points.at(i - 1), points.at(i), position);
    // Segments meet at their shared cells: each cell once.
    std::sort(m_entries.begin() + qptrdiff(first), m_entries.end());
    m_entries.erase(std::unique(m_entries.begin() + qptrdiff(first), m_entries.end()), m_entries.end());
    if (m_entries.size() - first > size_t(MaxCellsPerExtent)) {
        m_entries.resize(first);
        m_always.push_back(position);
    }
}

void DrawIndex::addSegmentCells(const QPointF &a, const QPointF &b, int position)
{
    // Column by column of cells: the part of the segment whose x lies
    // within the reach of the column, and the rows its y spans there, grown
    // by the reach. A point within the reach of the segment (in x and in y)
    // lies in one of these cells. One unit more each way covers rounding.
    const double reach = m_reach + 1;
    const QPointF &left = a.x() <= b.x() ? a : b;
    const QPointF &right = a.x() <= b.x() ? b : a;
    const double dx = right.x() - left.x();
    const auto yAt = [&](double x) {
        return dx <= 0 ? left.y() : left.y() + (right.y() - left.y()) * (x - left.x()) / dx;
    };
    const std::int64_t c0 = cellOf(std::int64_t(std::floor(left.x() - reach)));
    const std::int64_t c1 = cellOf(std::int64_t(std::ceil(right.x() + reach)));
    for (std::int64_t cx = c0; cx <= c1; ++cx) {
        const double from = std::max(left.x(), double(cx * m_cellSize) - reach);
        const double to = std::min(right.x(), double((cx + 1) * m_cellSize) + reach);
        double yLow, yHigh;
        if (dx <= 0) {
            yLow = std::min(left.y(), right.y());
            yHigh = std::max(left.y(), right.y());
        } else {
            const double y0 = yAt(std::min(from, to)), y1 = yAt(std::max(from, to));
            yLow = std::min(y0, y1);
            yHigh = std::max(y0, y1);
        }
        const std::int64_t r0 = cellOf(std::int64_t(std::floor(yLow - reach)));
        const std::int64_t r1 = cellOf(std::int64_t(std::ceil(yHigh + reach)));
        for (std::int64_t cy = r0; cy <= r1; ++cy)
            m_entries.emplace_back(SpatialGrid::key(cx, cy), position);
    }
}

DrawIndex::Hits DrawIndex::find(const QRegion &area) const
{
    Hits hits;
    ++m_stamp;
    const auto take = [&](int position) {
        if (m_stamps[size_t(position)] == m_stamp)
            return;
        m_stamps[size_t(position)] = m_stamp;
        const QRect &extent = m_extents[size_t(position)];
        // Arcs without both ends have no extent and are always asked.
        if (!extent.isNull() && !area.intersects(extent))
            return;
        const int item = m_itemOfExtent[size_t(position)];
        const int index = item & ((1 << KindShift) - 1);
        switch (item >> KindShift) {
        case NodeItem:
            hits.nodes.append(index);
            break;
        case ArcItem:
            hits.arcs.append(index);
            break;
        case NameItem:
            hits.names.append(index);
            break;
        default:
            hits.roles.append(index);
            break;
        }
    };

    for (int position : m_always)
        take(position);
    std::int64_t cells = 0;
    for (const QRect &rect : area)
        cells += (cellOf(rect.right()) - cellOf(rect.left()) + 1) * (cellOf(rect.bottom()) - cellOf(rect.top()) + 1);
    if (cells > qint64(m_extents.size())) {
        for (int position = 0; position < int(m_extents.size()); ++position)
            take(position);
    } else {
        for (const QRect &rect : area) {
            for (std::int64_t cx = cellOf(rect.left()); cx <= cellOf(rect.right()); ++cx) {
                for (std::int64_t cy = cellOf(rect.top()); cy <= cellOf(rect.bottom()); ++cy) {
                    const auto [begin, end] = m_cells.rangeOf(SpatialGrid::key(cx, cy));
                    for (int i = begin; i < end; ++i)
                        take(m_cells.items[size_t(i)]);
                }
            }
        }
    }
    std::sort(hits.nodes.begin(), hits.nodes.end());
    std::sort(hits.arcs.begin(), hits.arcs.end());
    std::sort(hits.names.begin(), hits.names.end());
    std::sort(hits.roles.begin(), hits.roles.end());
    return hits;
}

} // namespace marula
