#pragma once

#include <QtAlgorithms>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace marula {

// The cells of a plane of integer coordinates, shared by the label grid
// (what a label candidate may collide with) and the draw index (what a
// repaint must draw). A cell is a column and a row of a given cell size;
// cells are found in a plain array where the occupied area is compact and
// hashed elsewhere, so pages with coordinates in the millions cost no more
// than small ones.
namespace SpatialGrid {

// The column (or row) of a coordinate: floor division, so that cells left
// of and above the origin are as wide as the others. Cell sizes are powers
// of two, where an arithmetic shift is that division at a fraction of its
// cost (a query asks for several cells of several grids).
inline std::int64_t cellOf(std::int64_t v, std::int64_t cellSize)
{
    if ((cellSize & (cellSize - 1)) == 0)
        return v >> qCountTrailingZeroBits(quint64(cellSize));
    return v >= 0 ? v / cellSize : -((-v + cellSize - 1) / cellSize);
}

inline std::uint64_t key(std::int64_t cx, std::int64_t cy)
{
    return (std::uint64_t(std::uint32_t(cx)) << 32) | std::uint32_t(cy);
}

// Open addressing from a cell to a non-negative int (an index), one slot
// per cache line's quarter; no allocation per cell.
class CellMap
{
public:
    // The cell's value, -1 when the cell is not there.
    int value(std::uint64_t key) const;
    // The cell's value, made (holding -1) when missing; the caller stores a
    // non-negative value in a new one.
    int &slot(std::uint64_t key);
    // Keeps the cells of these keys' area in a plain array, where
    // neighbouring cells are neighbours in memory, provided the array takes
    // no more memory than the hash would (up to 16 cells a key); the rest
    // stay hashed.
    void useArrayFor(const std::vector<std::uint64_t> &keys);

private:
    struct Slot {
        std::uint64_t key;
        int value;   // -1: free
    };
    size_t home(std::uint64_t key) const;
    void grow();
    std::vector<Slot> m_slots;
    size_t m_count = 0;
    int m_shift = 64;
    std::vector<int> m_array;
    std::int64_t m_arrayLeft = 0;
    std::int64_t m_arrayTop = 0;
    std::uint64_t m_arrayWidth = 0;
    std::uint64_t m_arrayHeight = 0;
};

// Items that do not change once the grid is built, stored cell by cell in
// one array, so that going through a crowded cell reads memory in order.
template<typename Item>
struct PackedCells {
    CellMap index;
    // For each cell (the value in `index`), its items' range in `items`.
    std::vector<std::pair<int, int>> ranges;
    std::vector<Item> items;

    // The items of a cell, or an empty range.
    std::pair<int, int> rangeOf(std::uint64_t key) const
    {
        const int cell = index.value(key);
        return cell < 0 ? std::pair<int, int>(0, 0) : ranges[size_t(cell)];
    }

    // Sorts the (cell, item) entries by cell and empties them.
    void pack(std::vector<std::pair<std::uint64_t, Item>> &entries)
    {
        pack(entries, [](const Item &, const Item &) { return true; }, false);
    }
    // The same, and in a crowded cell keeps items that `less` does not tell
    // apart once: where an item equal to another changes no answer, pages
    // whose nodes all sit at one point (files without graphics) would
    // otherwise pile thousands of copies into one cell.
    template<typename Less>
    void pack(std::vector<std::pair<std::uint64_t, Item>> &entries, Less less, bool dropEqual = true);
};

// A cell with more items than this is looked through for equal ones.
constexpr size_t CrowdedCell = 32;

template<typename Item>
template<typename Less>
void PackedCells<Item>::pack(std::vector<std::pair<std::uint64_t, Item>> &entries, Less less, bool dropEqual)
{
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::uint64_t> keys;
    keys.reserve(entries.size());
    for (const auto &entry : entries) {
        if (keys.empty() || keys.back() != entry.first)
            keys.push_back(entry.first);
    }
    index.useArrayFor(keys);
    items.reserve(entries.size());
    for (size_t i = 0; i < entries.size();) {
        size_t end = i;
        while (end < entries.size() && entries[end].first == entries[i].first)
            ++end;
        const int begin = int(items.size());
        if (dropEqual && end - i > CrowdedCell) {
            const auto byItem = [&](const auto &a, const auto &b) { return less(a.second, b.second); };
            std::sort(entries.begin() + qptrdiff(i), entries.begin() + qptrdiff(end), byItem);
            for (size_t k = i; k < end; ++k) {
                if (k == i || less(entries[k - 1].second, entries[k].second))
                    items.push_back(entries[k].second);
            }
        } else {
            for (size_t k = i; k < end; ++k)
                items.push_back(entries[k].second);
        }
        index.slot(entries[i].first) = int(ranges.size());
        ranges.emplace_back(begin, int(items.size()));
        i = end;
    }
    entries.clear();
    entries.shrink_to_fit();
}

} // namespace SpatialGrid

} // namespace marula
