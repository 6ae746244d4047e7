/*
 * Loads a PNML file into nets ready to draw. It reads the file, lays out pages only when some need
 * it, and drops every net on a cancel. It also finds the net to open on by stepping down through
 * page boxes that wrap a single sub-net.
 */
#include "layout/drawablenets.h"

#include "model/net.h"
#include "model/page.h"

namespace marula {

DrawableNets loadDrawableNets(const QString &path, const LoadOptions &options)
{
    DrawableNets result;
    result.read = readPnmlFile(path, options.cancel);
    // A failed or cancelled read, or one whose pages all have usable positions, returns without a
    // layout and without calling layoutStarting.
    if (result.read.status != PnmlReadResult::Ok || !NetLayout::needsLayout(result.read))
        return result;
    if (options.layoutStarting)
        options.layoutStarting();
    NetLayout::Options layout = options.layout;
    // The load's cancel becomes the layout's abandon, so cancelling the load also stops a running
    // Graphviz.
    layout.abandon = options.cancel;
    result.layout = NetLayout::layoutDocument(&result.read, layout);
    if (options.cancel && options.cancel->load()) {
        // Nobody waits: the nets are dropped as a cancelled read drops them.
        result = DrawableNets();
        result.read.status = PnmlReadResult::Cancelled;
    }
    return result;
}

bool isLonePageWrapper(const Net *net)
{
    return net && net->nodes.size() == 1 && net->pages.size() == 1 && net->arcs.isEmpty()
           && net->comments.isEmpty() && net->pages.first()->subNet;
}

Net *openingNet(Net *top)
{
    Net *net = top;
    while (isLonePageWrapper(net))
        net = net->pages.first()->subNet.get();
    return net;
}

} // namespace marula
