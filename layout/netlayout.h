#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace marula {

class Net;
struct PnmlReadResult;

// Positions for pages whose file gave none, or gave positions that heap the
// nodes onto each other, computed by Graphviz run as a separate program
// (its licence does not mix with ours in one binary).
namespace NetLayout {

// The Graphviz programs, by the size of the page: `dot` draws the layered,
// left-to-right picture that workflow nets read best in, with arcs routed
// around the nodes, but grows steeply with size and density; `sfdp`
// (force-directed, multilevel) copes with thousands of nodes; `twopi`
// (radial, linear time once it is given a centre) with hundreds of
// thousands.
// `neato` (a spring model) is never chosen by size; only the user asks for it.
enum class Engine { Dot, Sfdp, Twopi, Neato };

// The largest page `dot` is given, and the largest `sfdp` is given.
constexpr int DotMaxNodes = 250;
constexpr int DotMaxArcs = 800;
constexpr int SfdpMaxNodes = 5000;
// Pages with more arcs than this, or more than twice as many arcs as nodes,
// are drawn by `dot` with straight arcs and its searches cut short: routing
// and untangling a dense page costs many times the layout itself.
constexpr int DotRoutedMaxArcs = 400;
// Pages with more arcs than that and more than this many per node go to
// `sfdp` whatever their size.
constexpr int DotDenseArcsPerNode = 3;

// How long the layout of one file may take in all, in milliseconds.
constexpr int DefaultBudgetMs = 30000;

Engine engineFor(int nodeCount, int arcCount);
QString engineProgram(Engine engine);

struct Options {
    // Folders searched for the Graphviz programs; empty: the PATH.
    QStringList searchPaths;
    // The time the whole layout may take, for every page of every net it is
    // given. `dot` may use the time up to `fallbackReserveMs` before its
    // end; the rest is kept for the faster engines that take over a page
    // when `dot` runs out of time or fails. Once all of it is spent, the
    // pages left are set out in rows without Graphviz.
    int budgetMs = DefaultBudgetMs;
    // Negative: a quarter of the budget.
    int fallbackReserveMs = -1;
    // Set from another thread to stop; the pages not yet laid out are set
    // out in rows. `abandon` is a second such flag, for a caller whose
    // own caller may give up on the whole work.
    const std::atomic_bool *cancel = nullptr;
    const std::atomic_bool *abandon = nullptr;
    // Called after each page with the pages done and the pages to do, on
    // the thread that runs the layout.
    std::function<void(int done, int total)> progress;
};

struct Result {
    // Pages that got positions from Graphviz, and the programs that
    // computed them (each once, in the order first used).
    int pagesLaidOut = 0;
    QStringList programs;
    // Pages set out in rows without Graphviz: pages made only of page
    // boxes, and pages Graphviz could not lay out.
    int pagesInRows = 0;
    // Pages whose file placed most nodes, apart, where the few without a
    // position were set below the drawing.
    int pagesCompleted = 0;
    bool cancelled = false;
    // Pages where the engine first chosen ran out of time or failed.
    int fallbacks = 0;
    // Graphviz programs started, counting every attempt.
    int runs = 0;
    // One line for the user when some page could not be laid out as
    // planned (Graphviz missing, failing or too slow); null when all went
    // well.
    QString notice;

    // "Positions computed by Graphviz (dot) for 3 pages"; null when no page
    // was laid out by Graphviz.
    QString computed() const;
    // That line, the notice, or both; null when nothing was laid out and
    // nothing went wrong.
    QString summary() const;
};

// True when some page of the net (sub-nets included) needs a layout: it has
// two nodes or more, and they lack positions (all or some of them), or the
// positions given make nodes overlap. A page whose file placed three
// quarters of its nodes or more, apart, keeps that drawing, and the others
// are set in rows below it.
bool needsLayout(const Net *net);
// The same for every net a file held.
bool needsLayout(const PnmlReadResult &read);

// Lays out every such page of `net` and its sub-nets: sets the nodes' x
// and y (in the model's pixel units, y growing downwards), the arcs' bend
// points and the page's `laidOut`. Other pages are left alone. Never fails:
// what could not be done as planned is said in the result's notice.
Result layoutNet(Net *net, const Options &options = Options());

// Lays out the one page `page` (not the pages below it) with `engine`
// alone, whatever positions its file gave, as for a user who asks for
// another layout. A page the engine fails on keeps its positions, and the
// result's notice says why.
Result layoutPageAgain(Net *page, Engine engine, const Options &options = Options());
// The same for every net a file held, within one budget.
Result layoutDocument(PnmlReadResult *read, const Options &options = Options());

} // namespace NetLayout

} // namespace marula
