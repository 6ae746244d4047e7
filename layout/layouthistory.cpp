/*
 * Saves and restores page positions so a layout can be undone. PagePositions copies node centres,
 * arc bend points and the laidOut flag in list order. LayoutHistory keeps one such copy per page,
 * taken before the page's first new layout. The copy is dropped by undo, or at once when that
 * first layout changed nothing.
 */
#include "layout/layouthistory.h"

#include "model/arc.h"
#include "model/connectable.h"

namespace marula {

PagePositions::PagePositions(const Net &page)
    : m_laidOut(page.laidOut)
{
    m_nodes.reserve(size_t(page.nodes.size()));
    for (const Connectable *node : page.nodes)
        m_nodes.emplace_back(node->x, node->y);
    m_bends.reserve(size_t(page.arcs.size()));
    for (const Arc *arc : page.arcs)
        m_bends.push_back(arc->bendPoints());
}

bool PagePositions::restore(Net *page) const
{
    // Positions go back by index, so node and arc counts must match; a page with other counts is
    // refused before anything changes.
    if (!page || size_t(page->nodes.size()) != m_nodes.size() || size_t(page->arcs.size()) != m_bends.size())
        return false;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        page->nodes.at(qsizetype(i))->x = m_nodes[i].x();
        page->nodes.at(qsizetype(i))->y = m_nodes[i].y();
    }
    for (size_t i = 0; i < m_bends.size(); ++i)
        page->arcs.at(qsizetype(i))->setBendPoints(m_bends[i]);
    page->laidOut = m_laidOut;
    page->setDirty(Net::AllStale);
    return true;
}

NetLayout::Result LayoutHistory::layOutAgain(Net *page, NetLayout::Engine engine, const NetLayout::Options &options)
{
    if (!page)
        return NetLayout::Result();
    // Only the first new layout saves a copy; later ones keep it, so undo returns to the positions
    // from before any of them.
    const bool first = !canUndo(page);
    if (first)
        m_original.emplace(page, PagePositions(*page));
    NetLayout::Result result = NetLayout::layoutPageAgain(page, engine, options);
    // A first layout that failed changed nothing: there is nothing to undo.
    if (first && result.pagesLaidOut == 0)
        m_original.erase(page);
    return result;
}

bool LayoutHistory::undo(Net *page)
{
    const auto found = m_original.find(page);
    if (found == m_original.end())
        return false;
    const bool restored = found->second.restore(page);
    // The copy is dropped even when restore fails, so canUndo turns false either way.
    m_original.erase(found);
    return restored;
}

} // namespace marula
