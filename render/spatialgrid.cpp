/*
 * Implements CellMap, whose key holds a signed column in its high 32 bits and a row in its low 32
 * bits. A lookup first tries the dense array, when useArrayFor built one and the cell lies inside
 * it. Otherwise it falls back to a linear-probing hash. That hash has a power-of-two slot count,
 * is kept at most half full, and marks a free slot with -1.
 */
#include "render/spatialgrid.h"

#include <limits>

namespace marula {

namespace SpatialGrid {

size_t CellMap::home(std::uint64_t key) const
{
    // The top bits of the product pick the slot: with 64 slots, m_shift is 58, which leaves 6
    // bits.
    return size_t((key * 0x9E3779B97F4A7C15ull) >> m_shift);
}

void CellMap::useArrayFor(const std::vector<std::uint64_t> &keys)
{
    if (keys.empty())
        return;
    std::int64_t left = std::numeric_limits<std::int64_t>::max(), right = std::numeric_limits<std::int64_t>::min();
    std::int64_t top = left, bottom = right;
    for (const std::uint64_t key : keys) {
        const std::int64_t cx = std::int32_t(key >> 32), cy = std::int32_t(std::uint32_t(key));
        left = qMin(left, cx);
        right = qMax(right, cx);
        top = qMin(top, cy);
        bottom = qMax(bottom, cy);
    }
    // Room for items added later around the outermost cells (labels placed
    // beside the outermost obstacles).
    constexpr std::int64_t Border = 2;
    const std::uint64_t width = std::uint64_t(right - left + 1 + 2 * Border);
    const std::uint64_t height = std::uint64_t(bottom - top + 1 + 2 * Border);
    // The array is refused above 16 cells a key (with at least 65536 allowed) or above 2^24 cells
    // in all. For example, 100 keys spanning 10x10 cells need a 14x14 array of 196 cells, which is
    // kept.
    if (width * height > qMax<std::uint64_t>(16 * keys.size(), 1 << 16) || width * height > (1u << 24))
        return;
    m_arrayLeft = left - Border;
    m_arrayTop = top - Border;
    m_arrayWidth = width;
    m_arrayHeight = height;
    m_array.assign(width * height, -1);
}

int CellMap::value(std::uint64_t key) const
{
    if (!m_array.empty()) {
        // A cell left of or above the array gives a negative difference, which wraps to a huge
        // unsigned value and fails the bounds test.
        const std::uint64_t column = std::uint64_t(std::int64_t(std::int32_t(key >> 32)) - m_arrayLeft);
        const std::uint64_t row = std::uint64_t(std::int64_t(std::int32_t(std::uint32_t(key))) - m_arrayTop);
        if (column < m_arrayWidth && row < m_arrayHeight)
            return m_array[row * m_arrayWidth + column];
    }
    // A table that was never written to has no slots yet, so it must not be probed.
    if (m_count == 0)
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = home(key);; slot = (slot + 1) & mask) {
        const Slot &entry = m_slots[slot];
        if (entry.value < 0 || entry.key == key)
            return entry.value;
    }
}

int &CellMap::slot(std::uint64_t key)
{
    if (!m_array.empty()) {
        const std::uint64_t column = std::uint64_t(std::int64_t(std::int32_t(key >> 32)) - m_arrayLeft);
        const std::uint64_t row = std::uint64_t(std::int64_t(std::int32_t(std::uint32_t(key))) - m_arrayTop);
        if (column < m_arrayWidth && row < m_arrayHeight)
            return m_array[row * m_arrayWidth + column];
    }
    // Growing before the insert keeps the table at most half full, so the probe loop always
    // reaches a free slot.
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    size_t slot = home(key);
    while (m_slots[slot].value >= 0 && m_slots[slot].key != key)
        slot = (slot + 1) & mask;
    if (m_slots[slot].value < 0) {
        m_slots[slot].key = key;
        ++m_count;
    }
    return m_slots[slot].value;
}

void CellMap::grow()
{
    const std::vector<Slot> old = std::move(m_slots);
    const size_t capacity = qMax<size_t>(64, old.size() * 2);
    m_shift = 64;
    // m_shift becomes 64 minus log2 of the capacity.
    for (size_t c = capacity; c > 1; c /= 2)
        --m_shift;
    m_slots.assign(capacity, Slot { 0, -1 });
    m_count = 0;
    // Reinsertion cannot trigger another grow, because the new table is twice the old one.
    for (const Slot &entry : old) {
        if (entry.value >= 0)
            slot(entry.key) = entry.value;
    }
}

} // namespace SpatialGrid

} // namespace marula
