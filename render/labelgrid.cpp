#include "render/labelgrid.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace {

// Beyond these an item goes to the list tested on every query, and a query
// larger than this many cells tests every item instead of visiting cells.
constexpr std::int64_t MaxCellsPerRect = 64;
constexpr std::int64_t MaxCellsPerLine = 4096;
constexpr std::int64_t MaxCellsPerQuery = 1024;

constexpr int MinCellSize = 32;
constexpr int MaxCellSize = 1 << 16;

int outCode(const QPoint &p, const QRect &rect)
{
    int code = 0;
    if (p.y() < rect.top())
        code |= 8;
    if (p.y() >= rect.bottom())
        code |= 4;
    if (p.x() < rect.left())
        code |= 1;
    if (p.x() >= rect.right())
        code |= 2;
    return code;
}

bool crosses(const QLineF &line, const QPointF &from, const QPointF &to)
{
    return line.intersects(QLineF(from, to), nullptr) == QLineF::BoundedIntersection;
}

} // namespace

bool LabelGeometry::lineTouches(const QLine &line, const QRect &rect)
{
    const int code1 = outCode(line.p1(), rect);
    const int code2 = outCode(line.p2(), rect);
    if (code1 & code2)
        return false;
    if (code1 == 0 || code2 == 0)
        return true;
    const QLineF segment(line);
    const QPointF topLeft(rect.left(), rect.top());
    const QPointF topRight(rect.right(), rect.top());
    const QPointF bottomRight(rect.right(), rect.bottom());
    const QPointF bottomLeft(rect.left(), rect.bottom());
    return crosses(segment, topLeft, topRight)
        || crosses(segment, topRight, bottomRight)
        || crosses(segment, bottomRight, bottomLeft);
}

LabelGrid::LabelGrid(const QList<QRect> &obstacles, const QList<QLine> &lines)
{
    // Cells about twice the size of a typical node keep both the number of
    // cells an item lies in and the number of items in a cell small. The
    // median ignores the odd huge or tiny obstacle.
    std::vector<int> sizes;
    sizes.reserve(obstacles.size());
    for (const QRect &rect : obstacles)
        sizes.push_back(qMax(qAbs(rect.width()), qAbs(rect.height())));
    if (!sizes.empty()) {
        std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
        const int wanted = 2 * sizes[sizes.size() / 2];
        m_cellSize = MinCellSize;
        while (m_cellSize < wanted && m_cellSize < MaxCellSize)
            m_cellSize *= 2;
    }

    m_rects.reserve(obstacles.size() * 2);
    m_cells.reserve(obstacles.size() * 2 + lines.size());
    for (const QRect &rect : obstacles)
        addRect(rect);
    m_lines.assign(lines.cbegin(), lines.cend());
    m_lineStamp.assign(m_lines.size(), 0);
    for (int i = 0; i < int(m_lines.size()); ++i)
        addLine(i);
}

std::int64_t LabelGrid::cellOf(std::int64_t v) const
{
    // Floor division, so that cells left of and above the origin are as
    // wide as the others.
    return v >= 0 ? v / m_cellSize : -((-v + m_cellSize - 1) / m_cellSize);
}

LabelGrid::CellRange LabelGrid::rangeOf(std::int64_t left, std::int64_t top, std::int64_t right,
                                        std::int64_t bottom) const
{
    return { cellOf(left), cellOf(top), cellOf(right), cellOf(bottom) };
}

std::uint64_t LabelGrid::key(std::int64_t cx, std::int64_t cy)
{
    return (std::uint64_t(std::uint32_t(cx)) << 32) | std::uint32_t(cy);
}

LabelGrid::Cell &LabelGrid::cellAt(std::int64_t cx, std::int64_t cy)
{
    return m_cells[key(cx, cy)];
}

const LabelGrid::Cell *LabelGrid::findCell(std::int64_t cx, std::int64_t cy) const
{
    const auto it = m_cells.find(key(cx, cy));
    return it == m_cells.end() ? nullptr : &it->second;
}

void LabelGrid::addRect(const QRect &rect)
{
    const int index = int(m_rects.size());
    m_rects.push_back(rect);
    m_rectStamp.push_back(0);
    // A rectangle with negative extent meets nothing, so it need not be
    // found at all.
    if (rect.right() < rect.left() || rect.bottom() < rect.top())
        return;
    const CellRange range = rangeOf(rect.left(), rect.top(), rect.right(), rect.bottom());
    if (range.count() > MaxCellsPerRect) {
        m_wideRects.push_back(index);
        return;
    }
    for (std::int64_t cx = range.x0; cx <= range.x1; ++cx) {
        for (std::int64_t cy = range.y0; cy <= range.y1; ++cy)
            cellAt(cx, cy).rects.push_back(index);
    }
}

// A line goes into every cell its path crosses: column by column for a flat
// line, row by row for a steep one, covering the span the line has within
// each. Queries look one unit beyond the candidate, which absorbs rounding
// at cell borders.
void LabelGrid::addLine(int index)
{
    const QLine &line = m_lines[size_t(index)];
    const double x1 = line.x1(), y1 = line.y1(), x2 = line.x2(), y2 = line.y2();
    const CellRange box = rangeOf(qMin(line.x1(), line.x2()), qMin(line.y1(), line.y2()),
                                  qMax(line.x1(), line.x2()), qMax(line.y1(), line.y2()));
    if (box.count() <= 4) {
        for (std::int64_t cx = box.x0; cx <= box.x1; ++cx) {
            for (std::int64_t cy = box.y0; cy <= box.y1; ++cy)
                cellAt(cx, cy).lines.push_back(index);
        }
        return;
    }
    const bool flat = std::abs(x2 - x1) >= std::abs(y2 - y1);
    // Walk along the major axis u; v is the other coordinate.
    const double u1 = flat ? x1 : y1, v1 = flat ? y1 : x1;
    const double u2 = flat ? x2 : y2, v2 = flat ? y2 : x2;
    const double uMin = qMin(u1, u2), uMax = qMax(u1, u2);
    const std::int64_t c0 = flat ? box.x0 : box.y0;
    const std::int64_t c1 = flat ? box.x1 : box.y1;
    const double slope = (v2 - v1) / (u2 - u1);
    std::int64_t cells = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> covered;
    for (std::int64_t c = c0; c <= c1; ++c) {
        const double from = qMax(uMin, double(c) * m_cellSize);
        const double to = qMin(uMax, double(c + 1) * m_cellSize);
        const double va = v1 + (from - u1) * slope;
        const double vb = v1 + (to - u1) * slope;
        const std::int64_t d0 = cellOf(std::int64_t(std::floor(qMin(va, vb))));
        const std::int64_t d1 = cellOf(std::int64_t(std::floor(qMax(va, vb))));
        cells += d1 - d0 + 1;
        if (cells > MaxCellsPerLine) {
            m_wideLines.push_back(index);
            return;
        }
        for (std::int64_t d = d0; d <= d1; ++d)
            covered.emplace_back(c, d);
    }
    for (const auto &[c, d] : covered) {
        if (flat)
            cellAt(c, d).lines.push_back(index);
        else
            cellAt(d, c).lines.push_back(index);
    }
}

QRect LabelGrid::rectConflict(const QRect &candidate)
{
    QRect conflict;
    if (candidate.right() < candidate.left() || candidate.bottom() < candidate.top())
        return conflict;
    ++m_stamp;
    const auto test = [&](int index) {
        if (m_rectStamp[size_t(index)] == m_stamp)
            return;
        m_rectStamp[size_t(index)] = m_stamp;
        const QRect &rect = m_rects[size_t(index)];
        if (LabelGeometry::meets(rect, candidate))
            conflict = conflict.united(rect);
    };
    const CellRange range = rangeOf(candidate.left(), candidate.top(), candidate.right(), candidate.bottom());
    if (range.count() > MaxCellsPerQuery) {
        for (int i = 0; i < int(m_rects.size()); ++i)
            test(i);
        return conflict;
    }
    for (int index : m_wideRects)
        test(index);
    for (std::int64_t cx = range.x0; cx <= range.x1; ++cx) {
        for (std::int64_t cy = range.y0; cy <= range.y1; ++cy) {
            if (const Cell *cell = findCell(cx, cy)) {
                for (int index : cell->rects)
                    test(index);
            }
        }
    }
    return conflict;
}

bool LabelGrid::lineConflict(const QRect &candidate)
{
    ++m_stamp;
    bool touched = false;
    const auto test = [&](int index) {
        if (m_lineStamp[size_t(index)] == m_stamp)
            return;
        m_lineStamp[size_t(index)] = m_stamp;
        if (LabelGeometry::lineTouches(m_lines[size_t(index)], candidate))
            touched = true;
    };
    const std::int64_t left = qMin(candidate.left(), candidate.right());
    const std::int64_t right = qMax(candidate.left(), candidate.right());
    const std::int64_t top = qMin(candidate.top(), candidate.bottom());
    const std::int64_t bottom = qMax(candidate.top(), candidate.bottom());
    const CellRange range = rangeOf(left - 1, top - 1, right + 1, bottom + 1);
    if (range.count() > MaxCellsPerQuery) {
        for (int i = 0; i < int(m_lines.size()) && !touched; ++i)
            test(i);
        return touched;
    }
    for (int index : m_wideLines) {
        test(index);
        if (touched)
            return true;
    }
    for (std::int64_t cx = range.x0; cx <= range.x1; ++cx) {
        for (std::int64_t cy = range.y0; cy <= range.y1; ++cy) {
            if (const Cell *cell = findCell(cx, cy)) {
                for (int index : cell->lines) {
                    test(index);
                    if (touched)
                        return true;
                }
            }
        }
    }
    return false;
}
