#pragma once

#include "model/net.h"

#include <QString>

namespace marula {

// Writes one page of a net as a Graphviz DOT graph, to go on with in
// Graphviz: places as circles (their marking inside, stores as cylinders,
// reference places dashed), transitions as boxes, pages as double boxes,
// names as outside labels. Every node is pinned at its position on screen in
// points ("pos" with "!"), y upwards as Graphviz counts, so that `neato -n2`
// draws the net where the viewer does. Arcs keep their kind in their heads
// (inhibitor: a circle, reset: a double head, store access: dashed with its
// letters) and their inscriptions as labels. Written through OutputFile, as
// the picture writers are; `error` receives the reason of a failure.
bool writeDot(const Net *net, const QString &path, QString *error = nullptr);

} // namespace marula
