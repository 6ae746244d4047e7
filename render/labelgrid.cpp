#include "render/labelgrid.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace marula {

using SpatialGrid::cellOf;
using SpatialGrid::CrowdedCell;
using SpatialGrid::key;

namespace {

// A rectangle over more cells goes to the list tested on every query; a line
// over more cells goes to a coarser level; a query over more cells tests
// every item instead of visiting cells.
constexpr std::int64_t MaxCellsPerRect = 64;
constexpr std::int64_t MaxCellsPerLine = 64;
constexpr std::int64_t MaxCellsPerQuery = 1024;

constexpr int MinCellSize = 32;
constexpr int MaxCellSize = 1 << 16;
// Each level of line cells is this much coarser than the one below; the
// coarsest is large enough for a line across all of the integer plane.
constexpr std::int64_t LevelFactor = 8;
constexpr std::int64_t MaxLineCellSize = std::int64_t(1) << 28;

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

// A line cell with more parts than SpatialGrid::CrowdedCell is cut into
// sorted pieces.
// How far a piece of a cut line may run across the line's direction: about
// a label's height, so that the pieces beside a candidate are few. Thinner
// pieces find a little less beside a candidate but cost as many more to
// make and sort: on a dense page of hub lines a thickness of 4 cut 6 million
// pieces, most of the index's memory and of the first placement's time.
constexpr double PieceThickness = 16;
// A crowded cell is cut only while it gives at most this many pieces per
// part (long diagonals in huge cells would give thousands).
constexpr size_t MaxPiecesPerPart = 32;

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

    m_rects.assign(obstacles.cbegin(), obstacles.cend());
    m_rectStamp.assign(m_rects.size(), 0);
    std::vector<std::pair<std::uint64_t, int>> obstacleEntries;
    obstacleEntries.reserve(m_rects.size() * 2);
    for (int index = 0; index < int(m_rects.size()); ++index) {
        const QRect &rect = m_rects[size_t(index)];
        // A rectangle with negative extent meets nothing, so it need not be
        // found at all.
        if (rect.right() < rect.left() || rect.bottom() < rect.top())
            continue;
        CellRange range;
        if (!fitsCells(rect, &range)) {
            m_wideRects.push_back(index);
            continue;
        }
        for (std::int64_t cx = range.x0; cx <= range.x1; ++cx) {
            for (std::int64_t cy = range.y0; cy <= range.y1; ++cy)
                obstacleEntries.emplace_back(key(cx, cy), index);
        }
    }
    m_obstacleCells.pack(obstacleEntries, [this](int a, int b) {
        const QRect &p = m_rects[size_t(a)];
        const QRect &q = m_rects[size_t(b)];
        return std::make_tuple(p.left(), p.top(), p.right(), p.bottom())
            < std::make_tuple(q.left(), q.top(), q.right(), q.bottom());
    });
    m_labelHeads.assign(m_obstacleCells.ranges.size(), -1);
    m_obstacleCount = m_rects.size();
    m_wideObstacleCount = m_wideRects.size();

    m_lines.assign(lines.cbegin(), lines.cend());
    m_lineStamp.assign(m_lines.size(), 0);
    for (int index = 0; index < int(m_lines.size()); ++index)
        indexLine(index);
    for (LineLevel &level : m_lineLevels) {
        level.cells.pack(level.entries, [this](const LinePart &p, const LinePart &q) {
            const QLine &a = m_lines[size_t(p.line)];
            const QLine &b = m_lines[size_t(q.line)];
            return std::make_tuple(a.x1(), a.y1(), a.x2(), a.y2()) < std::make_tuple(b.x1(), b.y1(), b.x2(), b.y2());
        });
        // Long lines converging on one node (a hub joined to every part of
        // a page) crowd the coarse cells they share: thousands of them pass
        // through one cell, each spanning the cell, and a query would look
        // at every one.
        level.sortedOf.assign(level.cells.ranges.size(), -1);
        for (size_t cell = 0; cell < level.cells.ranges.size(); ++cell) {
            const auto [begin, end] = level.cells.ranges[cell];
            if (size_t(end - begin) <= CrowdedCell)
                continue;
            SortedCell sorted;
            const LinePart *items = level.cells.items.data();
            if (sortCell(items + begin, items + end, &sorted)) {
                level.sortedOf[cell] = int(level.sorted.size());
                level.sorted.push_back(std::move(sorted));
            }
        }
    }
}

bool LabelGrid::sortCell(const LinePart *begin, const LinePart *end, SortedCell *cell) const
{
    const size_t budget = size_t(end - begin) * MaxPiecesPerPart;
    for (const LinePart *part = begin; part != end; ++part) {
        const QLine &line = m_lines[size_t(part->line)];
        const double x1 = line.x1(), y1 = line.y1(), x2 = line.x2(), y2 = line.y2();
        const bool flat = std::abs(x2 - x1) >= std::abs(y2 - y1);
        // u along the line's major axis, v across it; the part's box holds
        // the line's course through the cell.
        const double u1 = flat ? x1 : y1, v1 = flat ? y1 : x1;
        const double slope = flat ? (y2 - y1) / (x2 - x1) : (x2 - x1) / (y2 - y1);
        const int uLow = flat ? part->left : part->top, uHigh = flat ? part->right : part->bottom;
        const int vLow = flat ? part->top : part->left, vHigh = flat ? part->bottom : part->right;
        std::vector<LinePart> &pieces = flat ? cell->flat : cell->steep;
        int &thickness = flat ? cell->flatThickness : cell->steepThickness;
        const auto add = [&](int ua, int va, int ub, int vb) {
            pieces.push_back(flat ? LinePart { part->line, ua, va, ub, vb } : LinePart { part->line, va, ua, vb, ub });
            thickness = qMax(thickness, vb - va);
        };

        // Where along u the line runs within the box's v range, with a unit
        // to spare at either end.
        double a = uLow, b = uHigh;
        if (slope != 0) {
            const double ua = u1 + (vLow - v1) / slope;
            const double ub = u1 + (vHigh - v1) / slope;
            a = qMax(a, std::floor(qMin(ua, ub)) - 1);
            b = qMin(b, std::ceil(qMax(ua, ub)) + 1);
        }
        // Not within the box at all: the line does not pass this cell.
        if (a > b)
            continue;
        const double step = slope == 0 ? b - a + 1 : qMax(1.0, PieceThickness / std::abs(slope));
        for (double u = a;; u += step) {
            const double e = qMin(b, u + step);
            const double va = v1 + (u - u1) * slope;
            const double vb = v1 + (e - u1) * slope;
            const int from = int(qMax(double(vLow), std::floor(qMin(va, vb)) - 1));
            const int to = int(qMin(double(vHigh), std::ceil(qMax(va, vb)) + 1));
            add(int(std::floor(u)), from, int(std::ceil(e)), to);
            if (e >= b)
                break;
        }
        if (cell->flat.size() + cell->steep.size() > budget)
            return false;
    }
    std::sort(cell->flat.begin(), cell->flat.end(), [](const LinePart &p, const LinePart &q) { return p.top < q.top; });
    std::sort(cell->steep.begin(), cell->steep.end(),
              [](const LinePart &p, const LinePart &q) { return p.left < q.left; });
    // The pieces stay as long as the index: without the room they grew by.
    cell->flat.shrink_to_fit();
    cell->steep.shrink_to_fit();
    return true;
}

namespace {

// Whether the line clearly misses the box: across the box's span along the
// line, the line keeps more than a unit away from it. Many nearly parallel
// lines bunched beside a candidate are ruled out so, before the exact test.
bool passesBeside(const QLine &line, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom)
{
    const double x1 = line.x1(), y1 = line.y1(), x2 = line.x2(), y2 = line.y2();
    const bool flat = std::abs(x2 - x1) >= std::abs(y2 - y1);
    const double u1 = flat ? x1 : y1, u2 = flat ? x2 : y2, v1 = flat ? y1 : x1, v2 = flat ? y2 : x2;
    const double from = qMax(double(flat ? left : top), qMin(u1, u2));
    const double to = qMin(double(flat ? right : bottom), qMax(u1, u2));
    if (from > to)
        return true;
    const double slope = (v2 - v1) / (u2 - u1);
    const double va = v1 + (from - u1) * slope;
    const double vb = v1 + (to - u1) * slope;
    return qMax(va, vb) < double(flat ? top : left) - 1 || qMin(va, vb) > double(flat ? bottom : right) + 1;
}

} // namespace

bool LabelGrid::sortedConflict(const SortedCell &cell, const QRect &candidate, std::int64_t left, std::int64_t top,
                               std::int64_t right, std::int64_t bottom)
{
    const auto scan = [&](std::vector<LinePart>::const_iterator from, std::vector<LinePart>::const_iterator to,
                          std::int64_t far, bool byTop) {
        return scanPieces(from, to, far, byTop, candidate, left, top, right, bottom);
    };
    // The pieces starting across the candidate's span first (the likeliest
    // to touch it), then those starting up to their thickness before it.
    const auto search = [&](const std::vector<LinePart> &pieces, std::int64_t near, std::int64_t far,
                            int thickness, bool byTop) {
        const auto start = [&](std::int64_t v) {
            return std::lower_bound(pieces.begin(), pieces.end(), v, [byTop](const LinePart &p, std::int64_t w) {
                return (byTop ? p.top : p.left) < w;
            });
        };
        const auto inside = start(near);
        return scan(inside, pieces.end(), far, byTop) || scan(start(near - thickness), inside, far, byTop);
    };
    return search(cell.flat, top, bottom, cell.flatThickness, true)
        || search(cell.steep, left, right, cell.steepThickness, false);
}

bool LabelGrid::scanPieces(std::vector<LinePart>::const_iterator piece, std::vector<LinePart>::const_iterator end,
                           std::int64_t far, bool byTop, const QRect &candidate, std::int64_t left,
                           std::int64_t top, std::int64_t right, std::int64_t bottom)
{
    for (; piece != end && (byTop ? piece->top : piece->left) <= far; ++piece) {
        if (piece->right < left || piece->left > right || piece->bottom < top || piece->top > bottom)
            continue;
        if (m_lineStamp[size_t(piece->line)] == m_stamp)
            continue;
        m_lineStamp[size_t(piece->line)] = m_stamp;
        const QLine &line = m_lines[size_t(piece->line)];
        if (passesBeside(line, left, top, right, bottom))
            continue;
        if (LabelGeometry::lineTouches(line, candidate))
            return true;
    }
    return false;
}

LabelGrid::CellRange LabelGrid::rangeOf(std::int64_t left, std::int64_t top, std::int64_t right,
                                        std::int64_t bottom, std::int64_t cellWidth, std::int64_t cellHeight)
{
    return { cellOf(left, cellWidth), cellOf(top, cellHeight), cellOf(right, cellWidth), cellOf(bottom, cellHeight) };
}

bool LabelGrid::fitsCells(const QRect &rect, CellRange *range) const
{
    *range = rangeOf(rect.left(), rect.top(), rect.right(), rect.bottom(), m_cellSize, m_cellSize);
    return range->count() <= MaxCellsPerRect;
}

LabelGrid::LineLevel &LabelGrid::lineLevel(std::int64_t cellWidth, std::int64_t cellHeight)
{
    for (LineLevel &level : m_lineLevels) {
        if (level.cellWidth == cellWidth && level.cellHeight == cellHeight)
            return level;
    }
    m_lineLevels.emplace_back();
    m_lineLevels.back().cellWidth = cellWidth;
    m_lineLevels.back().cellHeight = cellHeight;
    return m_lineLevels.back();
}

void LabelGrid::addRect(const QRect &rect)
{
    const int index = int(m_rects.size());
    m_rects.push_back(rect);
    m_rectStamp.push_back(0);
    if (rect.right() < rect.left() || rect.bottom() < rect.top())
        return;
    CellRange range;
    if (!fitsCells(rect, &range)) {
        m_wideRects.push_back(index);
        return;
    }
    // Labels that could not be placed pile up at the same spot; an equal
    // label already there makes this one redundant. A short look suffices.
    const int first = m_obstacleCells.index.value(key(range.x0, range.y0));
    if (first >= 0) {
        int looked = 0;
        for (int entry = m_labelHeads[size_t(first)]; entry >= 0 && looked < 32;
             entry = m_labelEntries[size_t(entry)].next, ++looked) {
            if (m_rects[size_t(m_labelEntries[size_t(entry)].rect)] == rect)
                return;
        }
    }
    for (std::int64_t cx = range.x0; cx <= range.x1; ++cx) {
        for (std::int64_t cy = range.y0; cy <= range.y1; ++cy) {
            int &cell = m_obstacleCells.index.slot(key(cx, cy));
            if (cell < 0) {
                cell = int(m_obstacleCells.ranges.size());
                m_obstacleCells.ranges.emplace_back(0, 0);
                m_labelHeads.push_back(-1);
            }
            int &head = m_labelHeads[size_t(cell)];
            m_labelEntries.push_back({ index, head });
            head = int(m_labelEntries.size()) - 1;
        }
    }
}

void LabelGrid::removeAddedRects()
{
    m_rects.resize(m_obstacleCount);
    m_rectStamp.resize(m_obstacleCount);
    m_wideRects.resize(m_wideObstacleCount);
    // Cells made for labels alone stay, empty: the same labels placed again
    // fill the same cells.
    std::fill(m_labelHeads.begin(), m_labelHeads.end(), -1);
    m_labelEntries.clear();
}

// A line goes into every cell its path crosses: column by column for a flat
// line, row by row for a steep one, covering the span the line has within
// each, in the finest cells in which it spans few columns and few rows.
// Boxes get a unit to spare and queries look one unit beyond the candidate,
// which absorbs rounding at cell borders.
void LabelGrid::indexLine(int index)
{
    const QLine &line = m_lines[size_t(index)];
    const std::int64_t minX = qMin(line.x1(), line.x2()), maxX = qMax(line.x1(), line.x2());
    const std::int64_t minY = qMin(line.y1(), line.y2()), maxY = qMax(line.y1(), line.y2());

    const auto fitting = [this](std::int64_t from, std::int64_t to) {
        std::int64_t size = m_cellSize;
        while (cellOf(to, size) - cellOf(from, size) + 1 > MaxCellsPerLine && size < MaxLineCellSize)
            size *= LevelFactor;
        return size;
    };
    const std::int64_t width = fitting(minX, maxX);
    const std::int64_t height = fitting(minY, maxY);
    LineLevel &level = lineLevel(width, height);
    const CellRange box = rangeOf(minX, minY, maxX, maxY, width, height);

    if (box.count() <= 4) {
        const LinePart part { index, int(minX), int(minY), int(maxX), int(maxY) };
        for (std::int64_t cx = box.x0; cx <= box.x1; ++cx) {
            for (std::int64_t cy = box.y0; cy <= box.y1; ++cy)
                level.entries.emplace_back(key(cx, cy), part);
        }
        return;
    }

    const auto clampInt = [](double v) {
        return int(qBound(double(std::numeric_limits<int>::min()), v, double(std::numeric_limits<int>::max())));
    };
    const double x1 = line.x1(), y1 = line.y1(), x2 = line.x2(), y2 = line.y2();
    const bool flat = std::abs(x2 - x1) >= std::abs(y2 - y1);
    // Walk along the major axis u; v is the other coordinate.
    const double u1 = flat ? x1 : y1, v1 = flat ? y1 : x1;
    const double u2 = flat ? x2 : y2, v2 = flat ? y2 : x2;
    const std::int64_t uSize = flat ? width : height;
    const std::int64_t vSize = flat ? height : width;
    const double uMin = qMin(u1, u2), uMax = qMax(u1, u2);
    const std::int64_t c0 = flat ? box.x0 : box.y0;
    const std::int64_t c1 = flat ? box.x1 : box.y1;
    const double slope = (v2 - v1) / (u2 - u1);
    for (std::int64_t c = c0; c <= c1; ++c) {
        const double from = qMax(uMin, double(c) * uSize);
        const double to = qMin(uMax, double(c + 1) * uSize);
        const double va = v1 + (from - u1) * slope;
        const double vb = v1 + (to - u1) * slope;
        const double vLow = std::floor(qMin(va, vb));
        const double vHigh = std::ceil(qMax(va, vb));
        const std::int64_t d0 = cellOf(std::int64_t(vLow), vSize);
        const std::int64_t d1 = cellOf(std::int64_t(vHigh), vSize);
        const int uFrom = clampInt(std::floor(from) - 1);
        const int uTo = clampInt(std::ceil(to) + 1);
        for (std::int64_t d = d0; d <= d1; ++d) {
            const int vFrom = clampInt(qMax(vLow, double(d) * vSize) - 1);
            const int vTo = clampInt(qMin(vHigh, double(d + 1) * vSize) + 1);
            if (flat)
                level.entries.emplace_back(key(c, d), LinePart { index, uFrom, vFrom, uTo, vTo });
            else
                level.entries.emplace_back(key(d, c), LinePart { index, vFrom, uFrom, vTo, uTo });
        }
    }
}

// Calls test(index) once for every rectangle that may meet the candidate,
// until it returns false.
template<typename Test>
void LabelGrid::visitRects(const QRect &candidate, Test test)
{
    if (candidate.right() < candidate.left() || candidate.bottom() < candidate.top())
        return;
    ++m_stamp;
    const auto once = [&](int index) {
        if (m_rectStamp[size_t(index)] == m_stamp)
            return true;
        m_rectStamp[size_t(index)] = m_stamp;
        return test(index);
    };
    const CellRange range = rangeOf(candidate.left(), candidate.top(), candidate.right(), candidate.bottom(),
                                    m_cellSize, m_cellSize);
    if (range.count() > MaxCellsPerQuery) {
        for (int i = 0; i < int(m_rects.size()); ++i) {
            if (!once(i))
                return;
        }
        return;
    }
    for (int index : m_wideRects) {
        if (!once(index))
            return;
    }
    for (std::int64_t cx = range.x0; cx <= range.x1; ++cx) {
        for (std::int64_t cy = range.y0; cy <= range.y1; ++cy) {
            const int cell = m_obstacleCells.index.value(key(cx, cy));
            if (cell < 0)
                continue;
            const auto [begin, end] = m_obstacleCells.ranges[size_t(cell)];
            for (int i = begin; i < end; ++i) {
                if (!once(m_obstacleCells.items[size_t(i)]))
                    return;
            }
            for (int entry = m_labelHeads[size_t(cell)]; entry >= 0; entry = m_labelEntries[size_t(entry)].next) {
                if (!once(m_labelEntries[size_t(entry)].rect))
                    return;
            }
        }
    }
}

QRect LabelGrid::rectConflict(const QRect &candidate)
{
    QRect conflict;
    visitRects(candidate, [&](int index) {
        const QRect &rect = m_rects[size_t(index)];
        if (LabelGeometry::meets(rect, candidate))
            conflict = conflict.united(rect);
        return true;
    });
    return conflict;
}

bool LabelGrid::rectMeets(const QRect &candidate)
{
    bool met = false;
    visitRects(candidate, [&](int index) {
        met = LabelGeometry::meets(m_rects[size_t(index)], candidate);
        return !met;
    });
    return met;
}

bool LabelGrid::lineConflict(const QRect &candidate)
{
    const std::int64_t left = std::int64_t(qMin(candidate.left(), candidate.right())) - 1;
    const std::int64_t right = std::int64_t(qMax(candidate.left(), candidate.right())) + 1;
    const std::int64_t top = std::int64_t(qMin(candidate.top(), candidate.bottom())) - 1;
    const std::int64_t bottom = std::int64_t(qMax(candidate.top(), candidate.bottom())) + 1;
    if (rangeOf(left, top, right, bottom, m_cellSize, m_cellSize).count() > MaxCellsPerQuery) {
        for (const QLine &line : m_lines) {
            if (LabelGeometry::lineTouches(line, candidate))
                return true;
        }
        return false;
    }
    ++m_stamp;
    for (const LineLevel &level : m_lineLevels) {
        const CellRange range = rangeOf(left, top, right, bottom, level.cellWidth, level.cellHeight);
        for (std::int64_t cx = range.x0; cx <= range.x1; ++cx) {
            for (std::int64_t cy = range.y0; cy <= range.y1; ++cy) {
                const int packed = level.cells.index.value(key(cx, cy));
                if (packed < 0)
                    continue;
                const int sorted = level.sortedOf[size_t(packed)];
                if (sorted >= 0) {
                    if (sortedConflict(level.sorted[size_t(sorted)], candidate, left, top, right, bottom))
                        return true;
                    continue;
                }
                const auto [begin, end] = level.cells.ranges[size_t(packed)];
                for (int i = begin; i < end; ++i) {
                    const LinePart &part = level.cells.items[size_t(i)];
                    if (part.right < left || part.left > right || part.bottom < top || part.top > bottom)
                        continue;
                    if (m_lineStamp[size_t(part.line)] == m_stamp)
                        continue;
                    m_lineStamp[size_t(part.line)] = m_stamp;
                    if (LabelGeometry::lineTouches(m_lines[size_t(part.line)], candidate))
                        return true;
                }
            }
        }
    }
    return false;
}

} // namespace marula
