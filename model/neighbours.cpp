/*
 * Answers questions about the graph around a node and about a whole net. neighbours() takes each
 * far end of a node's arcs once. neighbourToward() picks among those neighbours by the cosine
 * between their offset and a direction. netFigures() counts nodes, arcs and initial marking down
 * through every page's sub-net.
 */
#include "model/neighbours.h"

#include "model/arc.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"

#include <QSet>

#include <cmath>

namespace marula {

QList<Connectable *> neighbours(const Connectable &node)
{
    QList<Connectable *> result;
    QSet<const Connectable *> seen;
    for (const Arc *arc : node.arcs) {
        // A loop gives the node itself and an unresolved end gives null; the check below drops
        // both.
        Connectable *other = arc->source == &node ? arc->target : arc->source;
        if (!other || other == &node || seen.contains(other))
            continue;
        seen.insert(other);
        result.append(other);
    }
    return result;
}

Connectable *neighbourToward(const Connectable &node, const QPointF &direction)
{
    const double length = std::hypot(direction.x(), direction.y());
    if (length == 0)
        return nullptr;
    // cos 60 degrees: a neighbour further off the direction is not "that way".
    const double widestCosine = 0.5;
    Connectable *best = nullptr;
    double bestCosine = widestCosine;
    double bestDistance = 0;
    for (Connectable *other : neighbours(node)) {
        const QPointF offset(other->x - node.x, other->y - node.y);
        const double distance = std::hypot(offset.x(), offset.y());
        if (distance == 0)
            continue;
        // With direction (1,0), a neighbour at offset (3,4) has distance 5 and cosine 0.6, so it
        // qualifies. One at (0,2) has cosine 0 and is skipped.
        const double cosine = QPointF::dotProduct(offset, direction) / (distance * length);
        // Angles within a hair of each other count as equal, so that the
        // nearer of two nodes in one row wins.
        const bool clearlyBetter = cosine > bestCosine + 1e-9;
        const bool asGood = std::abs(cosine - bestCosine) <= 1e-9;
        if (cosine < widestCosine)
            continue;
        // The first qualifying neighbour is taken even at exactly 0.5. Later ones replace it only
        // when clearly closer in angle, or equal in angle and nearer.
        if (!best || clearlyBetter || (asGood && distance < bestDistance)) {
            best = other;
            bestCosine = cosine;
            bestDistance = distance;
        }
    }
    return best;
}

namespace {

void addFigures(const Net &net, NetFigures *figures)
{
    for (const Connectable *node : net.nodes) {
        switch (node->kind) {
        case Connectable::PlaceKind: {
            const Place *place = node->asPlace();
            // Skipped before counting, so a reference place adds neither a place nor marking.
            if (place->placeType == Place::ReferencePlace)
                break;
            ++figures->places;
            figures->totalMarking += place->initialMarking;
            break;
        }
        case Connectable::TransitionKind:
            if (!node->asTransition()->reference)
                ++figures->transitions;
            break;
        // Counted only as a page, though asTransition() accepts pages.
        case Connectable::PageKind:
            ++figures->pages;
            break;
        }
    }
    // Each arc left after merging counts once, whatever its count field says.
    figures->arcs += int(net.arcs.size());
    for (const Page *page : net.pages) {
        // Recurses one level per nested page.
        if (page->subNet)
            addFigures(*page->subNet, figures);
    }
}

} // namespace

NetFigures netFigures(const Net &net)
{
    NetFigures figures;
    addFigures(net, &figures);
    return figures;
}

} // namespace marula
