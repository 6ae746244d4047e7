#pragma once

#include "render/spatialgrid.h"

#include <QLine>
#include <QList>
#include <QRect>

#include <cstdint>
#include <utility>
#include <vector>

namespace marula {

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

    // Adds a placed label.
    void addRect(const QRect &rect);
    // Takes back every label added, leaving the obstacles and lines as
    // built: a new placement with the same ones reuses the index.
    void removeAddedRects();
    QRect rectConflict(const QRect &candidate);
    // Whether any rectangle meets the candidate: rectConflict() is not null.
    bool rectMeets(const QRect &candidate);
    bool lineConflict(const QRect &candidate);

    int cellSize() const { return m_cellSize; }

private:
    struct CellRange {
        std::int64_t x0, y0, x1, y1;
        std::int64_t count() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
    };
    // A line's passage through one cell, with the box around that part of
    // it, which rules most lines of a crowded cell out at a glance.
    struct LinePart {
        int line;
        int left, top, right, bottom;
    };
    // Lines are kept in cells of growing width and height, each line where
    // it spans few columns and few rows: a long flat line across a page as
    // wide as a country lies in a few wide but low cells, instead of in
    // millions of small ones or in one huge square cell with every other
    // long line.
    // A crowded cell of a line level, its parts cut into thin pieces (each
    // spans few units across the line's direction) and sorted across that
    // direction: flat pieces by their top, steep ones by their left. A
    // query then looks only at the pieces beside it, not at every long line
    // through the cell.
    struct SortedCell {
        std::vector<LinePart> flat;
        std::vector<LinePart> steep;
        int flatThickness = 0;
        int steepThickness = 0;
    };
    struct LineLevel {
        std::int64_t cellWidth = 0;
        std::int64_t cellHeight = 0;
        std::vector<std::pair<std::uint64_t, LinePart>> entries;
        SpatialGrid::PackedCells<LinePart> cells;
        // For each packed cell, its SortedCell in `sorted` or -1.
        std::vector<int> sortedOf;
        std::vector<SortedCell> sorted;
    };
    struct RectEntry {
        int rect;
        int next;
    };

    static CellRange rangeOf(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                             std::int64_t cellWidth, std::int64_t cellHeight);
    LineLevel &lineLevel(std::int64_t cellWidth, std::int64_t cellHeight);
    void indexLine(int index);
    // Cuts the parts of a crowded cell into pieces; false when that would
    // make too many of them (the cell is then searched part by part).
    bool sortCell(const LinePart *begin, const LinePart *end, SortedCell *cell) const;
    // Whether a line of these pieces touches the candidate, whose box grown
    // by one unit is (left, top, right, bottom).
    bool sortedConflict(const SortedCell &cell, const QRect &candidate, std::int64_t left, std::int64_t top,
                        std::int64_t right, std::int64_t bottom);
    // Tests the pieces from `piece` on, up to `end` or the first starting
    // beyond `far` (by top or by left).
    bool scanPieces(std::vector<LinePart>::const_iterator piece, std::vector<LinePart>::const_iterator end,
                    std::int64_t far, bool byTop, const QRect &candidate, std::int64_t left, std::int64_t top,
                    std::int64_t right, std::int64_t bottom);
    // Whether the rectangle goes into the cells (not the wide list).
    bool fitsCells(const QRect &rect, CellRange *range) const;
    template<typename Test>
    void visitRects(const QRect &candidate, Test test);

    int m_cellSize = 64;
    std::vector<QRect> m_rects;
    std::vector<QLine> m_lines;
    // Obstacles are packed cell by cell; placed labels, added one at a
    // time, form a list through m_labelEntries in each cell. The packed
    // cells' ranges are the first two fields of m_rectCellData.
    SpatialGrid::PackedCells<int> m_obstacleCells;
    std::vector<int> m_labelHeads;
    std::vector<RectEntry> m_labelEntries;
    // Rectangles too large for the cells are tested on every query.
    std::vector<int> m_wideRects;
    // How many of m_rects and m_wideRects are obstacles; labels follow.
    size_t m_obstacleCount = 0;
    size_t m_wideObstacleCount = 0;
    std::vector<LineLevel> m_lineLevels;
    // Query stamps, so that an item lying in several cells is tested once.
    std::vector<std::uint32_t> m_rectStamp;
    std::vector<std::uint32_t> m_lineStamp;
    std::uint32_t m_stamp = 0;
};

} // namespace marula
