#pragma once

#include "layout/netlayout.h"
#include "pnml/pnmlreader.h"

#include <QString>

#include <atomic>
#include <functional>

namespace marula {

class Net;

// The one way from a PNML file to nets ready to draw, taken by the viewer,
// the batch run and the converter alike: read the file, tell whether some
// page needs a layout, and lay those out within one time budget for the
// whole file, falling back to faster engines, so that every front end
// shows the same picture of the same file.

struct LoadOptions {
    // Set from another thread when nobody waits for the load any more: the
    // read or the layout stops, and the result is Cancelled and holds no
    // nets.
    const std::atomic_bool *cancel = nullptr;
    // How pages are laid out: Graphviz's folders, the budget, a cancel of
    // the layout alone (the file still opens), progress.
    NetLayout::Options layout;
    // Called on the loading thread when the file has been read and some
    // page needs a layout, before it starts.
    std::function<void()> layoutStarting;
};

struct DrawableNets {
    // What the reader made of the file: its status, nets and diagnostics.
    // After a read that succeeded, every page has positions.
    PnmlReadResult read;
    // What the layout did; empty when no page needed one.
    NetLayout::Result layout;
};

DrawableNets loadDrawableNets(const QString &path, const LoadOptions &options = LoadOptions());

// True when the net holds nothing but one page box, with its sub-net: the
// wrapper that files of the standard put around the whole net. A picture
// of it is one box that says nothing.
bool isLonePageWrapper(const Net *net);

// The net a view or a conversion opens on: `top`, or, through every level
// of lone page wrapping, the first net that holds more than one page box.
// Null for null.
Net *openingNet(Net *top);

} // namespace marula
