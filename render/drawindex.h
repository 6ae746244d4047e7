#pragma once

#include "render/spatialgrid.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <vector>

namespace marula {

class Arc;
class Connectable;
class LabelPlacer;
class Net;

// Where each node, arc and placed label of a prepared page may paint, in
// cells, so that a repaint of part of a page too large to keep as a picture
// visits only what meets the repainted area instead of the whole page. A
// net keeps one while its elements and labels stay where they are.
class DrawIndex
{
public:
    // `reach` is how far, in net units, an element's paint may go beyond
    // its extent (pens, arrow heads, shadows, anti-aliasing).
    DrawIndex(const Net &net, int reach);
    // The same for labels and bounds that are not the net's own yet: those
    // a worker placed, indexed there too.
    DrawIndex(const Net &net, const LabelPlacer &labels, const QRect &bounds, int reach);

    // The positions in the net's lists (nodes, arcs, placed name labels,
    // placed role labels) of what may paint inside `area` (net
    // coordinates), each in list order.
    struct Hits {
        QList<int> nodes;
        QList<int> arcs;
        QList<int> names;
        QList<int> roles;
    };
    Hits find(const QRegion &area) const;

    // Where a node or an arc may paint, in net coordinates: its extent
    // grown by `reach`, which the index files it under and finds it by. An
    // arc without both ends paints nothing and has no such area (null),
    // though every query finds it.
    static QRect paintArea(const Connectable &node, int reach);
    static QRect paintArea(const Arc &arc, int reach);

private:
    enum Kind { NodeItem, ArcItem, NameItem, RoleItem };
    static constexpr int KindShift = 29;

    // Files an item under the cells of where it may paint (its extent
    // grown by the reach).
    void add(Kind kind, int index, const QRect &grown);
    // An arc along its line: a long slanting arc, such as one of the
    // thousands that join a hub across a page, goes into the cells its
    // segments pass near, not into every cell of its box.
    void addArc(int index, const QList<QPointF> &points);
    // Adds the cells within the reach of the segment from `a` to `b`.
    void addSegmentCells(const QPointF &a, const QPointF &b, int position);
    std::int64_t cellOf(std::int64_t v) const { return SpatialGrid::cellOf(v, m_cellSize); }

    int m_reach;
    int m_cellSize = 256;
    // Each item's extent, grown by the reach; an item is kind << KindShift
    // plus its position in its list.
    std::vector<QRect> m_extents;
    std::vector<int> m_itemOfExtent;
    std::vector<std::pair<std::uint64_t, int>> m_entries;
    SpatialGrid::PackedCells<int> m_cells;
    // Extents over too many cells, and arcs without both ends (which paint
    // nothing but are asked anyway, for their diagnostic): every query
    // looks at them. Entries are positions in m_extents.
    std::vector<int> m_always;
    // Query stamps, so that an extent over several cells is looked at once.
    mutable std::vector<std::uint32_t> m_stamps;
    mutable std::uint32_t m_stamp = 0;
};

} // namespace marula
