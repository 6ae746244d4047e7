#pragma once

#include "layout/netlayout.h"
#include "model/net.h"

#include <QList>
#include <QPoint>

#include <map>
#include <vector>

namespace marula {

// The positions a page had before the user laid it out again: its nodes'
// places and its arcs' bend points, and whether they were computed.
class PagePositions
{
public:
    explicit PagePositions(const Net &page);
    // Puts them back on `page`, which must hold the nodes and arcs it held
    // when they were taken (false, and nothing changed, when it does not).
    bool restore(Net *page) const;

private:
    std::vector<QPoint> m_nodes;
    std::vector<QList<QPoint>> m_bends;
    bool m_laidOut = false;
};

// Lays pages out again on request and remembers the positions each page had
// before its first new layout, however many follow, so that one Undo
// returns to them: those of the file, or the ones computed on loading.
// Knows pages by address: clear() it when the nets it saw go.
class LayoutHistory
{
public:
    NetLayout::Result layOutAgain(Net *page, NetLayout::Engine engine,
                                  const NetLayout::Options &options = NetLayout::Options());
    bool canUndo(const Net *page) const { return m_original.count(page) > 0; }
    // Back to the positions before the first new layout; false when the
    // page was not laid out again.
    bool undo(Net *page);
    void clear() { m_original.clear(); }

private:
    std::map<const Net *, PagePositions> m_original;
};

} // namespace marula
