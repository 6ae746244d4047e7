#include "layout/netlayout.h"

#include "model/arc.h"
#include "model/connectable.h"
#include "model/net.h"
#include "model/page.h"
#include "pnml/pnmlreader.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace NetLayout {

namespace {

// Graphviz measures in inches of 72 points; a point is one model unit.
constexpr double PointsPerInch = 72.0;
// Free room around each node of the force-directed and radial layouts, for
// the arcs between neighbours and the name labels beside the nodes.
constexpr int NodeSpacing = 28;
// Nodes whose file gave no size (never the case for the reader's places and
// transitions, which have their defaults) are laid out as transitions.
constexpr int FallbackNodeSize = 32;

struct PageGraph {
    QList<Connectable *> nodes;
    std::vector<std::pair<int, int>> edges;
};

bool carriesPosition(const Net *net)
{
    return std::any_of(net->nodes.cbegin(), net->nodes.cend(),
                       [](const Connectable *node) { return node->hasPosition; });
}

// True when the positions the file gives pile most nodes onto a few spots
// (some tools write the same position, or only a label's offset, for
// every node): drawn as given, such a page is one unreadable heap.
bool positionsPileUp(const Net *net)
{
    QSet<QPair<int, int>> spots;
    qsizetype positioned = 0;
    for (const Connectable *node : net->nodes) {
        if (!node->hasPosition)
            continue;
        ++positioned;
        spots.insert(qMakePair(node->x, node->y));
    }
    return positioned >= 2 && spots.size() * 2 < positioned;
}

// A page whose nodes all lack a position, or whose positions heap them up;
// a lone node needs no layout.
bool wantsLayout(const Net *net)
{
    return net->nodes.size() >= 2 && (!carriesPosition(net) || positionsPileUp(net));
}

// Every net of the hierarchy below and including `root`, parents first;
// a loop rather than recursion, so deep hierarchies cannot exhaust the stack.
QList<Net *> allNets(Net *root)
{
    QList<Net *> result;
    QList<Net *> stack{ root };
    while (!stack.isEmpty()) {
        Net *net = stack.takeLast();
        if (!net)
            continue;
        result.append(net);
        for (auto it = net->pages.crbegin(); it != net->pages.crend(); ++it) {
            if ((*it)->subNet)
                stack.append((*it)->subNet.get());
        }
    }
    return result;
}

QString pageName(const Net *net)
{
    if (!net->parent)
        return net->name.isEmpty() ? net->id : net->name;
    for (const Page *page : net->parent->pages) {
        if (page->subNet.get() == net)
            return page->displayName();
    }
    return QString();
}

PageGraph graphOf(Net *net)
{
    PageGraph graph;
    graph.nodes = net->nodes;
    QHash<const Connectable *, int> index;
    index.reserve(graph.nodes.size());
    for (int i = 0; i < graph.nodes.size(); ++i)
        index.insert(graph.nodes.at(i), i);
    graph.edges.reserve(size_t(net->arcs.size()));
    for (const Arc *arc : std::as_const(net->arcs)) {
        // Arcs whose ends lie elsewhere (broken files) do not pull here.
        const int source = index.value(arc->source, -1);
        const int target = index.value(arc->target, -1);
        if (source >= 0 && target >= 0 && source != target)
            graph.edges.emplace_back(source, target);
    }
    return graph;
}

int nodeWidth(const Connectable *node)
{
    return node->width > 0 ? node->width : FallbackNodeSize;
}

int nodeHeight(const Connectable *node)
{
    return node->height > 0 ? node->height : FallbackNodeSize;
}

// One node of every connected component, a source where it has one: the
// radial layout's centres. Without them twopi searches for the centre of
// each component, which costs a breadth-first search from every node.
std::vector<bool> componentRoots(const PageGraph &graph)
{
    const int count = int(graph.nodes.size());
    std::vector<int> parent(static_cast<size_t>(count));
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&parent](int node) {
        while (parent[size_t(node)] != node) {
            parent[size_t(node)] = parent[size_t(parent[size_t(node)])];
            node = parent[size_t(node)];
        }
        return node;
    };
    std::vector<bool> hasInput(static_cast<size_t>(count), false);
    for (const auto &[source, target] : graph.edges) {
        parent[size_t(find(source))] = find(target);
        hasInput[size_t(target)] = true;
    }
    std::vector<int> rootOf(size_t(count), -1);
    for (int node = 0; node < count; ++node) {
        int &root = rootOf[size_t(find(node))];
        if (root < 0 || (hasInput[size_t(root)] && !hasInput[size_t(node)]))
            root = node;
    }
    std::vector<bool> roots(size_t(count), false);
    for (int root : rootOf) {
        if (root >= 0)
            roots[size_t(root)] = true;
    }
    return roots;
}

// The page as a DOT graph. The nodes are named n0, n1, ... by their place
// in the page's node list; nothing of the file (ids, names) reaches
// Graphviz, so no text of the file can break the graph's syntax.
QByteArray dotSource(const PageGraph &graph, Engine engine)
{
    QByteArray dot;
    dot.reserve(64 + 40 * qsizetype(graph.nodes.size()) + 16 * qsizetype(graph.edges.size()));
    dot += "digraph net {\n";
    switch (engine) {
    case Engine::Dot:
        dot += "graph [rankdir=LR, splines=false, nodesep=0.5, ranksep=0.9];\n";
        break;
    case Engine::Sfdp:
        dot += "graph [splines=false, overlap=true];\n";
        break;
    case Engine::Twopi:
        dot += "graph [splines=false, overlap=true, ranksep=1];\n";
        break;
    }
    dot += "node [shape=box, fixedsize=true, label=\"\"];\nedge [arrowhead=none];\n";
    const std::vector<bool> roots = engine == Engine::Twopi ? componentRoots(graph) : std::vector<bool>();
    for (int i = 0; i < graph.nodes.size(); ++i) {
        const Connectable *node = graph.nodes.at(i);
        dot += 'n' + QByteArray::number(i) + " [width=" + QByteArray::number(nodeWidth(node) / PointsPerInch, 'f', 4)
               + ", height=" + QByteArray::number(nodeHeight(node) / PointsPerInch, 'f', 4);
        if (!roots.empty() && roots[size_t(i)])
            dot += ", root=true";
        dot += "];\n";
    }
    for (const auto &[source, target] : graph.edges)
        dot += 'n' + QByteArray::number(source) + " -> n" + QByteArray::number(target) + ";\n";
    dot += "}\n";
    return dot;
}

// Reads the node centres from Graphviz's plain output, in points with y
// growing downwards. False when the output does not give every node a
// position.
bool parsePlain(const QByteArray &output, int nodeCount, std::vector<QPointF> *positions, QString *error)
{
    positions->assign(size_t(nodeCount), QPointF());
    std::vector<bool> seen(size_t(nodeCount), false);
    int seenCount = 0;
    for (const QByteArray &rawLine : output.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith("node "))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 4 || !fields.at(1).startsWith('n'))
            continue;
        bool indexOk = false;
        bool xOk = false;
        bool yOk = false;
        const int index = fields.at(1).mid(1).toInt(&indexOk);
        const double x = fields.at(2).toDouble(&xOk);
        const double y = fields.at(3).toDouble(&yOk);
        if (!indexOk || !xOk || !yOk || index < 0 || index >= nodeCount || !std::isfinite(x) || !std::isfinite(y))
            continue;
        if (!seen[size_t(index)]) {
            seen[size_t(index)] = true;
            ++seenCount;
        }
        (*positions)[size_t(index)] = QPointF(x * PointsPerInch, -y * PointsPerInch);
    }
    if (seenCount == nodeCount)
        return true;
    *error = QStringLiteral("its output gives positions for %1 of %2 nodes").arg(seenCount).arg(nodeCount);
    return false;
}

enum class RunOutcome { Done, Failed, TimedOut, Cancelled };

RunOutcome runProgram(const QString &path, const QByteArray &input, const Options &options, QByteArray *output,
                      QString *error)
{
    QProcess process;
    process.setProgram(path);
    process.setArguments({ QStringLiteral("-Tplain") });
    process.start();
    if (!process.waitForStarted()) {
        *error = process.errorString();
        return RunOutcome::Failed;
    }
    process.write(input);
    process.closeWriteChannel();

    QElapsedTimer timer;
    timer.start();
    RunOutcome outcome = RunOutcome::Done;
    // Short waits, so that a cancel or the time limit is seen at once.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(50)) {
        if (options.cancel && options.cancel->load()) {
            outcome = RunOutcome::Cancelled;
            break;
        }
        if (timer.elapsed() > options.timeoutMs) {
            outcome = RunOutcome::TimedOut;
            break;
        }
    }
    if (outcome != RunOutcome::Done) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QString reason;
        for (const QByteArray &line : process.readAllStandardError().split('\n')) {
            reason = QString::fromLocal8Bit(line.trimmed());
            if (!reason.isEmpty())
                break;
        }
        if (reason.isEmpty()) {
            reason = process.exitStatus() == QProcess::NormalExit
                         ? QStringLiteral("exit status %1").arg(process.exitCode())
                         : QStringLiteral("it crashed");
        }
        *error = reason;
        return RunOutcome::Failed;
    }
    *output = process.readAllStandardOutput();
    return RunOutcome::Done;
}

// Places the nodes on a grid of cells larger than any node, each node in
// the free cell nearest to where the layout put it: the force-directed and
// radial layouts are told to leave overlaps alone (removing them costs
// more than the layout), and this settles them in about linear time.
void settleOnGrid(const QList<Connectable *> &nodes, std::vector<QPointF> positions)
{
    int largest = 0;
    for (const Connectable *node : nodes)
        largest = std::max({ largest, nodeWidth(node), nodeHeight(node) });
    const double cell = largest + NodeSpacing;

    // Stretch the picture to about one node in every second or third cell,
    // so that few nodes have to move far.
    double left = std::numeric_limits<double>::max();
    double top = left;
    double right = std::numeric_limits<double>::lowest();
    double bottom = right;
    for (const QPointF &point : positions) {
        left = std::min(left, point.x());
        top = std::min(top, point.y());
        right = std::max(right, point.x());
        bottom = std::max(bottom, point.y());
    }
    const QRectF box(QPointF(left, top), QPointF(right, bottom));
    const double area = std::max(box.width(), cell) * std::max(box.height(), cell);
    const double scale = std::sqrt(2.5 * cell * cell * double(nodes.size()) / area);

    QHash<quint64, bool> taken;
    taken.reserve(nodes.size());
    auto key = [](qint64 column, qint64 row) { return (quint64(quint32(column)) << 32) | quint32(row); };
    for (int i = 0; i < nodes.size(); ++i) {
        const QPointF wanted((positions[size_t(i)].x() - box.left()) * scale / cell,
                             (positions[size_t(i)].y() - box.top()) * scale / cell);
        const qint64 column = qRound64(wanted.x());
        const qint64 row = qRound64(wanted.y());
        qint64 bestColumn = column;
        qint64 bestRow = row;
        // Rings of cells around the wanted one, until a ring has a free
        // cell; the nearest free cell of that ring wins.
        for (qint64 ring = 0;; ++ring) {
            double bestDistance = std::numeric_limits<double>::max();
            for (qint64 c = column - ring; c <= column + ring; ++c) {
                for (qint64 r = row - ring; r <= row + ring; ++r) {
                    if (std::max(std::abs(c - column), std::abs(r - row)) != ring || taken.contains(key(c, r)))
                        continue;
                    const double distance = std::hypot(c - wanted.x(), r - wanted.y());
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        bestColumn = c;
                        bestRow = r;
                    }
                }
            }
            if (bestDistance < std::numeric_limits<double>::max())
                break;
        }
        taken.insert(key(bestColumn, bestRow), true);
        positions[size_t(i)] = QPointF(bestColumn * cell, bestRow * cell);
    }
    for (int i = 0; i < nodes.size(); ++i) {
        nodes.at(i)->x = qRound(positions[size_t(i)].x());
        nodes.at(i)->y = qRound(positions[size_t(i)].y());
    }
}

// Moves the picture so that its top-left node touches (0, 0), as a drawn
// file would usually start.
void moveToOrigin(const QList<Connectable *> &nodes)
{
    int left = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::max();
    for (const Connectable *node : nodes) {
        left = std::min(left, node->x - nodeWidth(node) / 2);
        top = std::min(top, node->y - nodeHeight(node) / 2);
    }
    for (Connectable *node : nodes) {
        node->x -= left;
        node->y -= top;
    }
}

QString missingNotice()
{
    return QStringLiteral("Graphviz is not installed: nodes without positions are drawn at the origin. "
                          "Install the package graphviz.");
}

} // namespace

Engine engineFor(int nodeCount, int arcCount)
{
    if (nodeCount <= DotMaxNodes && arcCount <= DotMaxArcs)
        return Engine::Dot;
    return nodeCount <= SfdpMaxNodes ? Engine::Sfdp : Engine::Twopi;
}

QString engineProgram(Engine engine)
{
    switch (engine) {
    case Engine::Dot:
        return QStringLiteral("dot");
    case Engine::Sfdp:
        return QStringLiteral("sfdp");
    case Engine::Twopi:
        return QStringLiteral("twopi");
    }
    return QString();
}

QString Result::computed() const
{
    if (pagesLaidOut <= 0)
        return QString();
    return QStringLiteral("Positions computed by Graphviz (%1) for %2 %3")
        .arg(programs.join(QStringLiteral(", ")))
        .arg(pagesLaidOut)
        .arg(pagesLaidOut == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
}

QString Result::summary() const
{
    QStringList parts;
    if (pagesLaidOut > 0)
        parts.append(computed());
    if (!notice.isEmpty())
        parts.append(notice);
    return parts.isEmpty() ? QString() : parts.join(QStringLiteral(". "));
}

bool needsLayout(const Net *net)
{
    if (!net)
        return false;
    const QList<Net *> nets = allNets(const_cast<Net *>(net));
    return std::any_of(nets.cbegin(), nets.cend(), wantsLayout);
}

Result layoutNet(Net *net, const Options &options)
{
    Result result;
    if (!net)
        return result;
    QList<Net *> pages = allNets(net);
    pages.erase(std::remove_if(pages.begin(), pages.end(), [](const Net *page) { return !wantsLayout(page); }),
                pages.end());

    int failures = 0;
    for (int done = 0; done < pages.size(); ++done) {
        if (options.cancel && options.cancel->load()) {
            result.cancelled = true;
            break;
        }
        Net *page = pages.at(done);
        const PageGraph graph = graphOf(page);
        const Engine engine = engineFor(int(graph.nodes.size()), int(graph.edges.size()));
        const QString program = engineProgram(engine);
        const QString path = options.searchPaths.isEmpty()
                                 ? QStandardPaths::findExecutable(program)
                                 : QStandardPaths::findExecutable(program, options.searchPaths);
        if (path.isEmpty()) {
            // Without Graphviz no later page fares better.
            result.notice = missingNotice();
            break;
        }

        QByteArray output;
        QString error;
        const RunOutcome outcome = runProgram(path, dotSource(graph, engine), options, &output, &error);
        if (outcome == RunOutcome::Cancelled) {
            result.cancelled = true;
            break;
        }
        std::vector<QPointF> positions;
        if (outcome == RunOutcome::Done && parsePlain(output, int(graph.nodes.size()), &positions, &error)) {
            if (engine == Engine::Dot) {
                for (int i = 0; i < graph.nodes.size(); ++i) {
                    graph.nodes.at(i)->x = qRound(positions[size_t(i)].x());
                    graph.nodes.at(i)->y = qRound(positions[size_t(i)].y());
                }
            } else {
                settleOnGrid(graph.nodes, std::move(positions));
            }
            moveToOrigin(graph.nodes);
            page->laidOut = true;
            page->setDirty(Net::AllStale);
            ++result.pagesLaidOut;
            if (!result.programs.contains(program))
                result.programs.append(program);
        } else if (failures++ == 0) {
            const QString name = pageName(page);
            const QString where = name.isEmpty() ? QStringLiteral("a page") : QStringLiteral("page ``%1''").arg(name);
            result.notice = outcome == RunOutcome::TimedOut
                                ? QStringLiteral("Graphviz (%1) took longer than %2 s on %3: its nodes are drawn at "
                                                 "the origin.")
                                      .arg(program)
                                      .arg(options.timeoutMs / 1000.0)
                                      .arg(where)
                                : QStringLiteral("Graphviz (%1) failed on %2: %3. Its nodes are drawn at the origin.")
                                      .arg(program, where, error);
        }
        if (options.progress)
            options.progress(done + 1, int(pages.size()));
    }
    if (failures > 1)
        result.notice += QStringLiteral(" %1 more pages failed as well.").arg(failures - 1);
    if (result.cancelled && result.notice.isEmpty())
        result.notice = QStringLiteral("The layout was cancelled: nodes without positions are drawn at the origin.");
    return result;
}

Result layoutDocument(PnmlReadResult *read, const Options &options)
{
    Result total;
    if (!read)
        return total;
    QList<Net *> nets;
    for (const std::unique_ptr<Net> &net : read->precedingNets)
        nets.append(net.get());
    nets.append(read->net.get());
    for (Net *net : std::as_const(nets)) {
        if (total.cancelled)
            break;
        const Result result = layoutNet(net, options);
        total.pagesLaidOut += result.pagesLaidOut;
        for (const QString &program : result.programs) {
            if (!total.programs.contains(program))
                total.programs.append(program);
        }
        total.cancelled = result.cancelled;
        if (total.notice.isEmpty())
            total.notice = result.notice;
        // A missing Graphviz is said once and not looked for again.
        if (result.notice.startsWith(missingNotice()))
            break;
    }
    return total;
}

} // namespace NetLayout
