#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class Net;
struct PnmlReadResult;

// Positions for pages whose file gave none, computed by Graphviz run as a
// separate program (its licence does not mix with ours in one binary).
namespace NetLayout {

// The Graphviz programs, by the size of the page: `dot` draws the layered,
// left-to-right picture that workflow nets read best in, but grows steeply
// with size; `sfdp` (force-directed, multilevel) copes with thousands of
// nodes; `twopi` (radial, linear time once it is given a centre) with
// hundreds of thousands.
enum class Engine { Dot, Sfdp, Twopi };

// The largest page `dot` is given, and the largest `sfdp` is given.
constexpr int DotMaxNodes = 250;
constexpr int DotMaxArcs = 600;
constexpr int SfdpMaxNodes = 5000;

Engine engineFor(int nodeCount, int arcCount);
QString engineProgram(Engine engine);

struct Options {
    // Folders searched for the Graphviz programs; empty: the PATH.
    QStringList searchPaths;
    // Longest wait for one page, in milliseconds.
    int timeoutMs = 120000;
    // Set from another thread to stop; the pages not yet laid out keep
    // their nodes at the origin.
    const std::atomic_bool *cancel = nullptr;
    // Called after each page with the pages done and the pages to do, on
    // the thread that runs the layout.
    std::function<void(int done, int total)> progress;
};

struct Result {
    // Pages that got positions, and the programs that computed them (each
    // once, in the order first used).
    int pagesLaidOut = 0;
    QStringList programs;
    bool cancelled = false;
    // One line for the user when some page could not be laid out (Graphviz
    // missing, failing or too slow); null when all went well.
    QString notice;

    // "Positions computed by Graphviz (dot) for 3 pages"; null when no page
    // was laid out.
    QString computed() const;
    // That line, the notice, or both; null when nothing was laid out and
    // nothing went wrong.
    QString summary() const;
};

// True when some page of the net (sub-nets included) has nodes and none of
// them carries a position, or the positions given put most nodes on a few
// spots (fewer distinct positions than half the nodes that have one).
bool needsLayout(const Net *net);

// Lays out every such page of `net` and its sub-nets: sets the nodes' x
// and y (in the model's pixel units, y growing downwards) and the page's
// `laidOut`. Pages with a position on any node are left alone. Never fails:
// what could not be done is said in the result's notice.
Result layoutNet(Net *net, const Options &options = Options());

// The same for every net a file held.
Result layoutDocument(PnmlReadResult *read, const Options &options = Options());

} // namespace NetLayout
