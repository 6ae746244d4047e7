#pragma once

#include <QLine>
#include <QList>
#include <QRect>

#include <cstdint>
#include <unordered_map>
#include <vector>

// The two tests a label placement makes against a candidate rectangle. Both
// the plain scan and the grid below use exactly these, so that they agree.
namespace LabelGeometry {

// Edges included; a rectangle with negative extent meets nothing.
inline bool meets(const QRect &a, const QRect &b)
{
    return qMax(a.left(), b.left()) <= qMin(a.right(), b.right())
        && qMax(a.top(), b.top()) <= qMin(a.bottom(), b.bottom());
}

// Whether the segment touches the rectangle. The right and bottom edges
// count as outside for the end codes, and a segment with both ends outside
// touches only when it crosses the top, right or bottom edge.
bool lineTouches(const QLine &line, const QRect &rect);

} // namespace LabelGeometry

// A spatial index over the obstacles, line obstacles and placed labels of
// one placement, so that a candidate is tested only against what lies near
// it. Cells are hashed, so pages with coordinates in the millions cost no
// more than small ones. Answers exactly what a scan over every item gives:
// the union of all rectangles meeting a candidate (order does not matter to
// a union) and whether any line touches it.
class LabelGrid
{
public:
    // The cell size follows the obstacles' typical size.
    LabelGrid(const QList<QRect> &obstacles, const QList<QLine> &lines);

    void addRect(const QRect &rect);
    QRect rectConflict(const QRect &candidate);
    bool lineConflict(const QRect &candidate);

    int cellSize() const { return m_cellSize; }

private:
    struct Cell {
        std::vector<int> rects;
        std::vector<int> lines;
    };
    struct CellRange {
        std::int64_t x0, y0, x1, y1;
        std::int64_t count() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
    };

    std::int64_t cellOf(std::int64_t v) const;
    CellRange rangeOf(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) const;
    static std::uint64_t key(std::int64_t cx, std::int64_t cy);
    Cell &cellAt(std::int64_t cx, std::int64_t cy);
    const Cell *findCell(std::int64_t cx, std::int64_t cy) const;
    void addLine(int index);

    int m_cellSize = 64;
    std::vector<QRect> m_rects;
    std::vector<QLine> m_lines;
    // Items too large for the cells are tested on every query.
    std::vector<int> m_wideRects;
    std::vector<int> m_wideLines;
    std::unordered_map<std::uint64_t, Cell> m_cells;
    // Query stamps, so that an item lying in several cells is tested once.
    std::vector<std::uint32_t> m_rectStamp;
    std::vector<std::uint32_t> m_lineStamp;
    std::uint32_t m_stamp = 0;
};
