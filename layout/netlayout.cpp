#include "layout/netlayout.h"

#include "model/arc.h"
#include "model/connectable.h"
#include "model/net.h"
#include "model/page.h"
#include "pnml/pnmlhandler.h"
#include "pnml/pnmlreader.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

namespace marula {

namespace NetLayout {

namespace {

// Graphviz measures in inches of 72 points; a point is one model unit.
constexpr double PointsPerInch = 72.0;
// Free room around each node of the force-directed and radial layouts, for
// the arcs between neighbours and the name labels beside the nodes.
constexpr int NodeSpacing = 28;
// Room between the nodes set out in rows, for their names.
constexpr int RowGapX = 80;
constexpr int RowGapY = 50;
// Nodes whose file gave no size (never the case for the reader's places and
// transitions, which have their defaults) are laid out as transitions.
constexpr int FallbackNodeSize = 32;
// What Graphviz may write. Its plain output takes well under 1 KiB per node
// and arc; a program that writes more has gone wrong, and is stopped before
// its output costs more than the time it takes to read it. Its messages
// are only ever shown by their first line.
constexpr qint64 OutputBaseLimit = 16 * 1024 * 1024;
constexpr qint64 OutputLimitPerElement = 1024;
constexpr qint64 MaxLineLength = 4 * 1024 * 1024;
constexpr qint64 MessagesKept = 4096;
constexpr qint64 MessagesLimit = 1024 * 1024;
// How often a running Graphviz is checked for a cancel or the end of its
// time, in milliseconds.
constexpr int PollMs = 25;
// A spline point nearer than this to the line between its neighbours adds
// nothing an arc drawn as a polyline would show.
constexpr double BendTolerance = 2.0;

struct PageGraph {
    QList<Connectable *> nodes;
    // Source and target by their place in `nodes`, and the arc.
    struct Edge {
        int source;
        int target;
        Arc *arc;
    };
    std::vector<Edge> edges;
};

int nodeWidth(const Connectable *node)
{
    return node->width > 0 ? node->width : FallbackNodeSize;
}

int nodeHeight(const Connectable *node)
{
    return node->height > 0 ? node->height : FallbackNodeSize;
}

// True when the positions the file gives pile most nodes onto a few spots
// (some tools write the same position, or only a label's offset, for
// every node).
bool positionsPileUp(const QList<Connectable *> &nodes)
{
    // Decided once half of the nodes stand on spots of their own.
    QSet<QPair<int, int>> spots;
    for (const Connectable *node : nodes) {
        spots.insert(qMakePair(node->x, node->y));
        if (spots.size() * 2 >= nodes.size())
            return false;
    }
    return spots.size() * 2 < nodes.size();
}

// Two boxes that cover a quarter of the smaller one's width and height
// each: drawn, one node hides much of the other. Boxes that merely touch,
// or overlap by a pen's width as hand-drawn nets sometimes do, are no heap.
bool boxesOverlap(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    if (common.isEmpty())
        return false;
    return common.width() * 4 >= std::min(a.width(), b.width())
           && common.height() * 4 >= std::min(a.height(), b.height());
}

// Nodes of one box that are one element to the file: a kind and a name
// that the file splits into several, as workflow editors write an XOR
// operator as a transition per branch, all on one spot; or one id, as they
// write a sub-process as a transition and a page of the same id. Drawn on
// top of each other they look as meant.
bool drawnAsOne(const Connectable *a, const QRect &aBox, const Connectable *b, const QRect &bBox)
{
    if (aBox != bBox)
        return false;
    if (!a->id().isEmpty() && a->id() == b->id())
        return true;
    return a->kind == b->kind && !a->name().isEmpty() && a->name() == b->name();
}

// Whether the page's nodes overlap: a tenth of them or more (two at
// least) overlap another, where positions that coincide overlap too. A
// hand-drawn page of many nodes with one careless pair is still a drawing
// worth more than any layout. Found through a grid of cells about a node
// large, so that a page of many thousand nodes is checked in about linear
// time: the nodes' (cell, node) entries sorted by cell in one array, where
// a hash of lists cost a tenth of reading a big file. Each node is compared
// with the nodes before it in each of its cells, in the order of the page.
bool nodesOverlap(const QList<Connectable *> &nodes)
{
    const qsizetype enough = std::max<qsizetype>(2, (nodes.size() + 9) / 10);
    int cell = 1;
    for (const Connectable *node : nodes)
        cell = std::max({ cell, nodeWidth(node), nodeHeight(node) });
    // A few huge nodes must not make the cells huge; a node wider than a
    // cell is filed in every cell it covers, up to a limit past which it is
    // left out of the check (such a node is a frame, not a heap).
    cell = std::min(cell, 256);
    constexpr qint64 MaxCellsPerNode = 64;
    auto key = [](qint64 column, qint64 row) { return (quint64(quint32(column)) << 32) | quint32(row); };

    std::vector<QRect> boxes;
    boxes.reserve(size_t(nodes.size()));
    // (cell, entry number): entries are numbered in the order of the page,
    // node by node and cell by cell; a node no larger than a cell has four
    // at most.
    std::vector<std::pair<quint64, quint32>> entries;
    entries.reserve(4 * size_t(nodes.size()));
    std::vector<quint32> nodeOf;
    nodeOf.reserve(4 * size_t(nodes.size()));
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const Connectable *node = nodes.at(i);
        const QRect box(node->x - nodeWidth(node) / 2, node->y - nodeHeight(node) / 2, nodeWidth(node),
                        nodeHeight(node));
        boxes.push_back(box);
        const qint64 left = std::floor(double(box.left()) / cell);
        const qint64 right = std::floor(double(box.right()) / cell);
        const qint64 top = std::floor(double(box.top()) / cell);
        const qint64 bottom = std::floor(double(box.bottom()) / cell);
        if ((right - left + 1) * (bottom - top + 1) > MaxCellsPerNode)
            continue;
        for (qint64 column = left; column <= right; ++column) {
            for (qint64 row = top; row <= bottom; ++row) {
                entries.emplace_back(key(column, row), quint32(nodeOf.size()));
                nodeOf.push_back(quint32(i));
            }
        }
    }
    // Sorted in place: the walk below goes by entry number, which each
    // entry carries.
    std::vector<std::pair<quint64, quint32>> &sorted = entries;
    std::sort(sorted.begin(), sorted.end());
    // For each entry, where it sits in `sorted` and where its cell starts.
    std::vector<quint32> position(entries.size());
    std::vector<quint32> cellStart(entries.size());
    for (size_t k = 0; k < sorted.size(); ++k) {
        position[sorted[k].second] = quint32(k);
        cellStart[sorted[k].second] = k > 0 && sorted[k - 1].first == sorted[k].first
            ? cellStart[sorted[k - 1].second] : quint32(k);
    }

    // Pages of tiny nodes piled in few cells would make this quadratic;
    // past this many comparisons the page is taken as it is.
    qint64 comparisons = 0;
    constexpr qint64 MaxComparisons = 20000000;
    std::vector<bool> overlaps(size_t(nodes.size()), false);
    qsizetype overlapping = 0;
    const auto mark = [&](quint32 node) {
        if (!overlaps[node]) {
            overlaps[node] = true;
            ++overlapping;
        }
    };
    for (size_t entry = 0; entry < entries.size(); ++entry) {
        const quint32 node = nodeOf[entry];
        const QRect &box = boxes[node];
        for (quint32 k = cellStart[entry]; k < position[entry]; ++k) {
            const quint32 other = nodeOf[sorted[k].second];
            const QRect &otherBox = boxes[other];
            if (boxesOverlap(box, otherBox) && !drawnAsOne(nodes.at(node), box, nodes.at(other), otherBox)) {
                mark(node);
                mark(other);
                if (overlapping >= enough)
                    return true;
            }
            if (++comparisons > MaxComparisons)
                return false;
        }
    }
    return false;
}

// A page whose nodes lack positions (all or some of them), or whose
// positions make nodes overlap; a lone node needs no layout.
bool wantsLayout(const Net *net)
{
    if (net->nodes.size() < 2)
        return false;
    for (const Connectable *node : net->nodes) {
        if (!node->hasPosition)
            return true;
    }
    return positionsPileUp(net->nodes) || nodesOverlap(net->nodes);
}

// A page whose file placed most nodes, apart, and left a few without a
// position (a page box a workflow editor writes beside the transition it
// belongs to, say): the drawing is kept, and the others join it.
bool mostlyPositioned(const Net *net)
{
    QList<Connectable *> positioned;
    for (Connectable *node : net->nodes) {
        if (node->hasPosition)
            positioned.append(node);
    }
    return positioned.size() < net->nodes.size() && positioned.size() * 4 >= net->nodes.size() * 3
           && !positionsPileUp(positioned) && !nodesOverlap(positioned);
}

// A page of page boxes and nothing that joins them, as a file of several
// modules has at its top: Graphviz would set them in one line.
bool onlyPageBoxes(const Net *net)
{
    if (!net->arcs.isEmpty())
        return false;
    return std::all_of(net->nodes.cbegin(), net->nodes.cend(),
                       [](const Connectable *node) { return node->kind == Connectable::PageKind; });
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

QList<Net *> documentNets(const PnmlReadResult &read)
{
    QList<Net *> nets;
    for (const std::unique_ptr<Net> &net : read.precedingNets)
        nets.append(net.get());
    nets.append(read.net.get());
    return nets;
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
    for (Arc *arc : std::as_const(net->arcs)) {
        // Arcs whose ends lie elsewhere (broken files) do not pull here.
        const int source = index.value(arc->source, -1);
        const int target = index.value(arc->target, -1);
        if (source >= 0 && target >= 0 && source != target)
            graph.edges.push_back({ source, target, arc });
    }
    return graph;
}

// Dense pages make `dot` route and untangle for minutes: they get straight
// arcs and short searches.
bool denseForDot(const PageGraph &graph)
{
    const qsizetype arcs = qsizetype(graph.edges.size());
    return arcs > DotRoutedMaxArcs || (arcs > 100 && arcs > 2 * graph.nodes.size());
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
    for (const PageGraph::Edge &edge : graph.edges) {
        parent[size_t(find(edge.source))] = find(edge.target);
        hasInput[size_t(edge.target)] = true;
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
QByteArray dotSource(const PageGraph &graph, Engine engine, bool routed)
{
    QByteArray dot;
    dot.reserve(64 + 40 * qsizetype(graph.nodes.size()) + 16 * qsizetype(graph.edges.size()));
    dot += "digraph net {\n";
    switch (engine) {
    case Engine::Dot:
        // `dot`'s own limits bound its passes: nslimit and nslimit1 the
        // network simplex of placing and ranking, mclimit and searchsize
        // the search for fewer crossings; remincross would run that search
        // a second time.
        dot += "graph [rankdir=LR, nodesep=0.5, ranksep=0.9";
        if (routed)
            dot += ", splines=true, nslimit=4, nslimit1=4, mclimit=0.5";
        else
            dot += ", splines=false, nslimit=0.2, nslimit1=0.2, mclimit=0.05, searchsize=5, remincross=false";
        dot += "];\n";
        break;
    case Engine::Sfdp:
        dot += "graph [splines=false, overlap=true];\n";
        break;
    case Engine::Twopi:
        dot += "graph [splines=false, overlap=true, ranksep=1];\n";
        break;
    case Engine::Neato:
        // Nodes kept apart by their boxes, arcs straight.
        dot += "graph [splines=false, overlap=false, sep=\"+8\"];\n";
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
    for (const PageGraph::Edge &edge : graph.edges)
        dot += 'n' + QByteArray::number(edge.source) + " -> n" + QByteArray::number(edge.target) + ";\n";
    dot += "}\n";
    return dot;
}

// A point on the cubic Bézier segment p0..p3.
QPointF bezierPoint(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3, double t)
{
    const double s = 1 - t;
    return s * s * s * p0 + 3 * s * s * t * p1 + 3 * s * t * t * p2 + t * t * t * p3;
}

double distanceToLine(const QPointF &point, const QPointF &from, const QPointF &to)
{
    const QPointF direction = to - from;
    const double length = std::hypot(direction.x(), direction.y());
    if (length < 1e-9)
        return std::hypot(point.x() - from.x(), point.y() - from.y());
    return std::abs(direction.x() * (from.y() - point.y()) - direction.y() * (from.x() - point.x())) / length;
}

// The bend points of a polyline that follows `dot`'s spline: the points
// where its cubic segments meet and the middle of each segment, less those
// that lie on the line between their neighbours. A straight spline gives
// none. The spline's own ends touch the nodes, and the arc starts at their
// borders anyway.
std::vector<QPointF> bendsOfSpline(const std::vector<QPointF> &controls)
{
    std::vector<QPointF> path;
    if (controls.size() < 4)
        return path;
    const size_t segments = (controls.size() - 1) / 3;
    path.push_back(controls.front());
    for (size_t i = 0; i < segments; ++i) {
        const QPointF &p0 = controls[3 * i];
        path.push_back(bezierPoint(p0, controls[3 * i + 1], controls[3 * i + 2], controls[3 * i + 3], 0.5));
        path.push_back(controls[3 * i + 3]);
    }
    // Drops each point that the line between the last kept one and the
    // next one passes close by.
    std::vector<QPointF> kept{ path.front() };
    for (size_t i = 1; i + 1 < path.size(); ++i) {
        if (distanceToLine(path[i], kept.back(), path[i + 1]) > BendTolerance)
            kept.push_back(path[i]);
    }
    kept.erase(kept.begin());
    return kept;
}

// Reads Graphviz's plain output as it comes, a line at a time: the node
// centres (in points, y growing downwards) and, where asked, each edge's
// spline. Only the positions are kept, never the output.
class PlainReader
{
public:
    PlainReader(const PageGraph &graph, bool readEdges)
        : m_nodeCount(int(graph.nodes.size()))
        , m_positions(size_t(m_nodeCount))
        , m_seen(size_t(m_nodeCount), false)
    {
        if (!readEdges)
            return;
        m_bends.resize(graph.edges.size());
        for (size_t i = 0; i < graph.edges.size(); ++i)
            m_edgesByEnds[qMakePair(graph.edges[i].source, graph.edges[i].target)].append(int(i));
    }

    // False, with the reason, once the output is unusable.
    bool feed(const QByteArray &data, QString *error)
    {
        qsizetype start = 0;
        for (;;) {
            const qsizetype end = data.indexOf('\n', start);
            if (end < 0)
                break;
            if (m_partial.isEmpty()) {
                if (!readLine(QByteArrayView(data).sliced(start, end - start), error))
                    return false;
            } else {
                m_partial += QByteArrayView(data).sliced(start, end - start);
                const QByteArray line = std::exchange(m_partial, QByteArray());
                if (!readLine(line, error))
                    return false;
            }
            start = end + 1;
        }
        m_partial += QByteArrayView(data).sliced(start);
        if (m_partial.size() > MaxLineLength) {
            *error = QStringLiteral("a line of its output is longer than %1 MiB").arg(MaxLineLength / (1024 * 1024));
            return false;
        }
        return true;
    }

    // At the end of the output: false unless every node got a position.
    bool finish(QString *error)
    {
        if (!m_partial.isEmpty() && !readLine(std::exchange(m_partial, QByteArray()), error))
            return false;
        if (m_seenCount == m_nodeCount)
            return true;
        *error = QStringLiteral("its output gives positions for %1 of %2 nodes").arg(m_seenCount).arg(m_nodeCount);
        return false;
    }

    std::vector<QPointF> &positions() { return m_positions; }
    // Per edge of the graph, its bend points (none for a straight one or one
    // the output did not route).
    std::vector<std::vector<QPointF>> &bends() { return m_bends; }

private:
    // A coordinate of the output in model units; false when it is no
    // number or lies beyond what the model can hold (values like 1e300
    // would otherwise be rounded to an integer they do not fit).
    static bool coordinate(QByteArrayView field, double *value)
    {
        bool ok = false;
        const double inches = field.toDouble(&ok);
        *value = inches * PointsPerInch;
        return ok && std::isfinite(*value) && std::abs(*value) <= PnmlHandler::MaxCoordinate;
    }

    static int nodeIndex(QByteArrayView name, int count)
    {
        if (name.size() < 2 || name.front() != 'n')
            return -1;
        bool ok = false;
        const int index = name.sliced(1).toInt(&ok);
        return ok && index >= 0 && index < count ? index : -1;
    }

    static QString outOfRange()
    {
        return QStringLiteral("its output puts points beyond the coordinate range of -%1 to %1")
            .arg(PnmlHandler::MaxCoordinate);
    }

    bool readLine(QByteArrayView line, QString *error)
    {
        line = line.trimmed();
        if (line.startsWith("node "))
            return readNode(line, error);
        if (!m_bends.empty() && line.startsWith("edge "))
            return readEdge(line, error);
        return true;
    }

    bool readNode(QByteArrayView line, QString *error)
    {
        QByteArrayView fields[4];
        if (!split(line, fields, 4))
            return true;
        const int index = nodeIndex(fields[1], m_nodeCount);
        double x = 0;
        double y = 0;
        const bool xOk = coordinate(fields[2], &x);
        const bool yOk = coordinate(fields[3], &y);
        if (index < 0)
            return true;
        if (!xOk || !yOk) {
            // A field that is no number is a line we do not understand;
            // a number beyond the range is a layout we cannot use.
            bool xNumber = false;
            bool yNumber = false;
            const double rawX = fields[2].toDouble(&xNumber);
            const double rawY = fields[3].toDouble(&yNumber);
            if (!xNumber || !yNumber || std::isnan(rawX) || std::isnan(rawY))
                return true;
            *error = outOfRange();
            return false;
        }
        if (!m_seen[size_t(index)]) {
            m_seen[size_t(index)] = true;
            ++m_seenCount;
        }
        m_positions[size_t(index)] = QPointF(x, -y);
        return true;
    }

    bool readEdge(QByteArrayView line, QString *error)
    {
        QByteArrayView fields[4];
        if (!split(line, fields, 4))
            return true;
        const int tail = nodeIndex(fields[1], m_nodeCount);
        const int head = nodeIndex(fields[2], m_nodeCount);
        bool countOk = false;
        const int count = fields[3].toInt(&countOk);
        auto edges = m_edgesByEnds.find(qMakePair(tail, head));
        if (tail < 0 || head < 0 || !countOk || count < 4 || edges == m_edgesByEnds.end() || edges->isEmpty())
            return true;
        QByteArrayView rest = line.sliced(fields[3].data() + fields[3].size() - line.data());
        std::vector<QPointF> controls;
        controls.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            QByteArrayView pair[2];
            if (!nextFields(&rest, pair, 2))
                return true;
            double x = 0;
            double y = 0;
            if (!coordinate(pair[0], &x) || !coordinate(pair[1], &y)) {
                *error = outOfRange();
                return false;
            }
            controls.emplace_back(x, -y);
        }
        m_bends[size_t(edges->takeFirst())] = bendsOfSpline(controls);
        return true;
    }

    // The first `count` fields of the line separated by spaces.
    static bool split(QByteArrayView line, QByteArrayView *fields, int count)
    {
        return nextFields(&line, fields, count);
    }

    static bool nextFields(QByteArrayView *rest, QByteArrayView *fields, int count)
    {
        for (int i = 0; i < count; ++i) {
            while (!rest->isEmpty() && rest->front() == ' ')
                *rest = rest->sliced(1);
            qsizetype end = rest->indexOf(' ');
            if (end < 0)
                end = rest->size();
            if (end == 0)
                return false;
            fields[i] = rest->first(end);
            *rest = rest->sliced(end);
        }
        return true;
    }

    int m_nodeCount;
    std::vector<QPointF> m_positions;
    std::vector<bool> m_seen;
    int m_seenCount = 0;
    QHash<QPair<int, int>, QList<int>> m_edgesByEnds;
    std::vector<std::vector<QPointF>> m_bends;
    QByteArray m_partial;
};

enum class RunOutcome { Done, Failed, TimedOut, Cancelled };

bool stopRequested(const Options &options)
{
    return (options.cancel && options.cancel->load()) || (options.abandon && options.abandon->load());
}

// Runs a Graphviz program on `input` until it ends, fails, runs past
// `timeoutMs` or is cancelled, feeding its output to `reader` as it comes.
RunOutcome runProgram(const QString &path, const QByteArray &input, qint64 timeoutMs, const Options &options,
                      qint64 outputLimit, PlainReader *reader, QString *error)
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
    qint64 outputSize = 0;
    qint64 messagesSize = 0;
    QByteArray messages;
    // Takes what has come so far off Qt's buffers: they never hold more
    // than what arrives between two looks.
    auto drain = [&]() {
        const QByteArray output = process.readAllStandardOutput();
        outputSize += output.size();
        if (outputSize > outputLimit) {
            *error = QStringLiteral("it wrote more than %1 MiB").arg(outputLimit / (1024 * 1024));
            return false;
        }
        if (!reader->feed(output, error))
            return false;
        const QByteArray more = process.readAllStandardError();
        messagesSize += more.size();
        if (messages.size() < MessagesKept)
            messages += more.left(MessagesKept - messages.size());
        if (messagesSize > MessagesLimit) {
            *error = QStringLiteral("it wrote more than %1 MiB of messages").arg(MessagesLimit / (1024 * 1024));
            return false;
        }
        return true;
    };
    // Short waits, so that a cancel or the end of the time is seen at once.
    while (process.state() != QProcess::NotRunning) {
        // A program that closed its output returns from the first wait at
        // once; the second keeps this loop from spinning.
        if (!process.waitForReadyRead(PollMs) && process.state() != QProcess::NotRunning)
            process.waitForFinished(PollMs);
        if (!drain()) {
            outcome = RunOutcome::Failed;
            break;
        }
        if (stopRequested(options)) {
            outcome = RunOutcome::Cancelled;
            break;
        }
        if (timer.elapsed() > timeoutMs) {
            outcome = RunOutcome::TimedOut;
            break;
        }
    }
    if (outcome != RunOutcome::Done) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    if (!drain())
        return RunOutcome::Failed;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QString reason;
        for (const QByteArray &line : messages.split('\n')) {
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
    return reader->finish(error) ? RunOutcome::Done : RunOutcome::Failed;
}

// Places the nodes on a grid of cells larger than any node, each node in
// the free cell nearest to where the layout put it: the force-directed and
// radial layouts are told to leave overlaps alone (removing them costs
// more than the layout), and this settles them in about linear time.
void settleOnGrid(const QList<Connectable *> &nodes, std::vector<QPointF> *positions)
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
    for (const QPointF &point : std::as_const(*positions)) {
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
        QPointF &position = (*positions)[size_t(i)];
        const QPointF wanted((position.x() - box.left()) * scale / cell, (position.y() - box.top()) * scale / cell);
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
        position = QPointF(bestColumn * cell, bestRow * cell);
    }
}

// Positions that the model can hold once the picture is moved to the
// origin: its extent within the coordinate range.
bool withinRange(const std::vector<QPointF> &positions, const std::vector<std::vector<QPointF>> &bends)
{
    double left = std::numeric_limits<double>::max();
    double top = left;
    double right = std::numeric_limits<double>::lowest();
    double bottom = right;
    auto take = [&](const QPointF &point) {
        left = std::min(left, point.x());
        top = std::min(top, point.y());
        right = std::max(right, point.x());
        bottom = std::max(bottom, point.y());
    };
    for (const QPointF &point : positions)
        take(point);
    for (const std::vector<QPointF> &points : bends) {
        for (const QPointF &point : points)
            take(point);
    }
    return right - left <= PnmlHandler::MaxCoordinate && bottom - top <= PnmlHandler::MaxCoordinate;
}

// Writes the positions into the nodes, each arc's bend points (none where
// `bends` is empty), moved so that the picture's top-left node touches
// (0, 0), as a drawn file would usually start.
void applyPositions(Net *page, const PageGraph &graph, const std::vector<QPointF> &positions,
                    const std::vector<std::vector<QPointF>> &bends)
{
    double left = std::numeric_limits<double>::max();
    double top = left;
    for (int i = 0; i < graph.nodes.size(); ++i) {
        const Connectable *node = graph.nodes.at(i);
        left = std::min(left, positions[size_t(i)].x() - nodeWidth(node) / 2);
        top = std::min(top, positions[size_t(i)].y() - nodeHeight(node) / 2);
    }
    for (const std::vector<QPointF> &points : bends) {
        for (const QPointF &point : points) {
            left = std::min(left, point.x());
            top = std::min(top, point.y());
        }
    }
    const QPointF offset(left, top);
    for (int i = 0; i < graph.nodes.size(); ++i) {
        const QPointF position = positions[size_t(i)] - offset;
        graph.nodes.at(i)->x = qRound(position.x());
        graph.nodes.at(i)->y = qRound(position.y());
    }
    // Bend points the file gave belong to positions no longer there.
    for (Arc *arc : std::as_const(page->arcs))
        arc->setBendPoints({});
    for (size_t i = 0; i < bends.size() && i < graph.edges.size(); ++i) {
        QList<QPoint> points;
        points.reserve(qsizetype(bends[i].size()));
        for (const QPointF &point : bends[i])
            points.append((point - offset).toPoint());
        graph.edges[i].arc->setBendPoints(points);
    }
}

// Sets the nodes out in rows of about equal count, in the page's order, so
// that the whole reads left to right and top to bottom in a picture a
// little wider than high; no Graphviz needed, in linear time.
void setOutInRows(Net *page)
{
    const QList<Connectable *> &nodes = page->nodes;
    int largestWidth = 1;
    int largestHeight = 1;
    for (const Connectable *node : nodes) {
        largestWidth = std::max(largestWidth, nodeWidth(node));
        largestHeight = std::max(largestHeight, nodeHeight(node));
    }
    const double cellWidth = largestWidth + RowGapX;
    const double cellHeight = largestHeight + RowGapY;
    // Columns for a picture of about 4:3.
    const qsizetype columns = std::max<qsizetype>(
        1, qsizetype(std::ceil(std::sqrt(4.0 / 3.0 * double(nodes.size()) * cellHeight / cellWidth))));
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        Connectable *node = nodes.at(i);
        node->x = int(largestWidth / 2 + cellWidth * double(i % columns));
        node->y = int(largestHeight / 2 + cellHeight * double(i / columns));
    }
    for (Arc *arc : std::as_const(page->arcs))
        arc->setBendPoints({});
}

// Sets the nodes without a position in rows below the file's drawing,
// left-aligned with it, no wider than it unless a row of a few nodes is.
void placeBelowDrawing(Net *page)
{
    QRect drawing;
    QList<Connectable *> missing;
    int largestWidth = 1;
    int largestHeight = 1;
    for (Connectable *node : std::as_const(page->nodes)) {
        if (node->hasPosition) {
            drawing = drawing.united(QRect(node->x - nodeWidth(node) / 2, node->y - nodeHeight(node) / 2,
                                           nodeWidth(node), nodeHeight(node)));
        } else {
            missing.append(node);
            largestWidth = std::max(largestWidth, nodeWidth(node));
            largestHeight = std::max(largestHeight, nodeHeight(node));
        }
    }
    const int cellWidth = largestWidth + RowGapX;
    const int cellHeight = largestHeight + RowGapY;
    const qsizetype columns = std::max<qsizetype>(4, drawing.width() / cellWidth);
    for (qsizetype i = 0; i < missing.size(); ++i) {
        Connectable *node = missing.at(i);
        node->x = drawing.left() + largestWidth / 2 + cellWidth * int(i % columns);
        node->y = drawing.bottom() + RowGapY + largestHeight / 2 + cellHeight * int(i / columns);
    }
}

// The engine that takes over a page its engine could not lay out: a faster
// one, or none.
std::optional<Engine> fallbackFor(Engine engine)
{
    switch (engine) {
    case Engine::Dot:
        return Engine::Sfdp;
    case Engine::Sfdp:
        return Engine::Twopi;
    case Engine::Twopi:
    case Engine::Neato:
        return std::nullopt;
    }
    return std::nullopt;
}

QString missingNotice()
{
    return QStringLiteral("Graphviz is not installed: nodes without positions are set out in rows. "
                          "Install the package graphviz.");
}

// The pages of several nets laid out one after the other, within one
// budget.
class PageLayouter
{
public:
    // With `forced`, every page is laid out by that engine alone, whatever
    // its size, and one it fails on keeps its positions.
    PageLayouter(const Options &options, Result *result, std::optional<Engine> forced = std::nullopt)
        : m_options(options)
        , m_result(result)
        , m_forced(forced)
    {
        m_clock.start();
        const qint64 reserve = options.fallbackReserveMs >= 0 ? options.fallbackReserveMs : options.budgetMs / 4;
        m_dotEndMs = std::max<qint64>(0, options.budgetMs - reserve);
    }

    void layOut(const QList<Net *> &pages)
    {
        int problems = 0;
        for (int done = 0; done < pages.size(); ++done) {
            Net *page = pages.at(done);
            if (!m_result->cancelled && stopRequested(m_options))
                m_result->cancelled = true;
            if (mostlyPositioned(page)) {
                placeBelowDrawing(page);
                page->laidOut = true;
                page->setDirty(Net::AllStale);
                ++m_result->pagesCompleted;
            } else if (m_result->cancelled || onlyPageBoxes(page)) {
                inRows(page);
            } else {
                QString problem;
                layOutPage(page, &problem);
                if (!problem.isEmpty() && problems++ == 0)
                    m_result->notice = problem;
            }
            if (m_options.progress)
                m_options.progress(done + 1, int(pages.size()));
        }
        if (m_result->cancelled) {
            m_result->notice = QStringLiteral("The layout was cancelled: the pages not yet laid out are set out "
                                              "in rows.");
        } else if (m_graphvizMissing) {
            m_result->notice = missingNotice();
        } else if (problems > 1) {
            m_result->notice += QStringLiteral(" %1 more pages could not be laid out as planned either.")
                                    .arg(problems - 1);
        }
    }

    // Lays out `page` again with the forced engine, whatever positions it
    // has; a page the engine fails on keeps them.
    void layOutAgain(Net *page)
    {
        QString problem;
        layOutPage(page, &problem);
        if (m_graphvizMissing) {
            m_result->notice = QStringLiteral("Graphviz (%1) is not installed: the page keeps its positions. "
                                              "Install the package graphviz.")
                                   .arg(engineProgram(*m_forced));
        } else if (m_result->cancelled) {
            m_result->notice = QStringLiteral("The layout was cancelled: the page keeps its positions.");
        } else if (!problem.isEmpty()) {
            m_result->notice = problem + QStringLiteral(" The page keeps its positions.");
        }
    }

private:
    void inRows(Net *page)
    {
        setOutInRows(page);
        page->laidOut = true;
        page->setDirty(Net::AllStale);
        ++m_result->pagesInRows;
    }

    QString programPath(Engine engine)
    {
        std::optional<QString> &path = m_paths[size_t(engine)];
        if (!path) {
            const QString program = engineProgram(engine);
            path = m_options.searchPaths.isEmpty() ? QStandardPaths::findExecutable(program)
                                                   : QStandardPaths::findExecutable(program, m_options.searchPaths);
        }
        return *path;
    }

    // Lays out one page with the engine its size asks for, then with
    // faster ones while one runs out of time or fails, and in rows when
    // none is left. `problem` says what went wrong first, and how it ended.
    void layOutPage(Net *page, QString *problem)
    {
        const PageGraph graph = graphOf(page);
        std::optional<Engine> engine = m_forced ? *m_forced : engineFor(int(graph.nodes.size()), int(graph.edges.size()));
        const QString name = pageName(page);
        const QString where = name.isEmpty() ? QStringLiteral("a page") : QStringLiteral("page ``%1''").arg(name);
        bool anyProgram = false;
        for (; engine; engine = m_forced ? std::nullopt : fallbackFor(*engine)) {
            const QString program = engineProgram(*engine);
            const QString path = programPath(*engine);
            if (path.isEmpty())
                continue;
            anyProgram = true;
            const qint64 endMs = *engine == Engine::Dot && !m_forced ? m_dotEndMs : m_options.budgetMs;
            const qint64 leftMs = endMs - m_clock.elapsed();
            QString error;
            RunOutcome outcome = RunOutcome::TimedOut;
            if (leftMs > 0) {
                const bool routed = *engine == Engine::Dot && !denseForDot(graph);
                PlainReader reader(graph, routed);
                ++m_result->runs;
                outcome = runProgram(path, dotSource(graph, *engine, routed), leftMs, m_options,
                                     OutputBaseLimit + OutputLimitPerElement * (graph.nodes.size() + qsizetype(graph.edges.size())),
                                     &reader, &error);
                if (outcome == RunOutcome::Done) {
                    std::vector<QPointF> &positions = reader.positions();
                    if (*engine != Engine::Dot)
                        settleOnGrid(graph.nodes, &positions);
                    if (withinRange(positions, reader.bends())) {
                        applyPositions(page, graph, positions, reader.bends());
                        page->laidOut = true;
                        page->setDirty(Net::AllStale);
                        ++m_result->pagesLaidOut;
                        if (!m_result->programs.contains(program))
                            m_result->programs.append(program);
                        if (!problem->isEmpty())
                            *problem += QStringLiteral(" Laid out with %1 instead.").arg(program);
                        return;
                    }
                    outcome = RunOutcome::Failed;
                    error = QStringLiteral("its output spreads the nodes beyond the coordinate range of -%1 to %1")
                                .arg(PnmlHandler::MaxCoordinate);
                }
            }
            if (outcome == RunOutcome::Cancelled) {
                m_result->cancelled = true;
                break;
            }
            if (problem->isEmpty()) {
                ++m_result->fallbacks;
                *problem = outcome == RunOutcome::TimedOut
                               ? QStringLiteral("Graphviz (%1) ran out of time on %2 (the layout of a file may take "
                                                "%3 s).")
                                     .arg(program, where)
                                     .arg(m_options.budgetMs / 1000.0)
                               : QStringLiteral("Graphviz (%1) failed on %2: %3.").arg(program, where, error);
            }
        }
        if (!anyProgram)
            m_graphvizMissing = true;
        if (m_forced)
            return;
        inRows(page);
        if (!problem->isEmpty() && !m_result->cancelled)
            *problem += QStringLiteral(" Its nodes are set out in rows.");
    }

    const Options &m_options;
    Result *m_result;
    std::optional<Engine> m_forced;
    QElapsedTimer m_clock;
    qint64 m_dotEndMs = 0;
    // Each program is looked for once.
    std::array<std::optional<QString>, 4> m_paths;
    bool m_graphvizMissing = false;
};

Result layOutNets(const QList<Net *> &nets, const Options &options)
{
    QList<Net *> pages;
    for (Net *net : nets) {
        if (!net)
            continue;
        for (Net *page : allNets(net)) {
            if (wantsLayout(page))
                pages.append(page);
        }
    }
    Result result;
    PageLayouter(options, &result).layOut(pages);
    return result;
}

} // namespace

Engine engineFor(int nodeCount, int arcCount)
{
    // On a page of more than three arcs per node, dot's layers stretch into
    // a tangle thousands of pixels high; sfdp spreads it evenly.
    const bool dense = arcCount > DotDenseArcsPerNode * nodeCount && arcCount > DotRoutedMaxArcs;
    if (nodeCount <= DotMaxNodes && arcCount <= DotMaxArcs && !dense)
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
    case Engine::Neato:
        return QStringLiteral("neato");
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

bool needsLayout(const PnmlReadResult &read)
{
    const QList<Net *> nets = documentNets(read);
    return std::any_of(nets.cbegin(), nets.cend(), [](const Net *net) { return needsLayout(net); });
}

Result layoutNet(Net *net, const Options &options)
{
    return layOutNets({ net }, options);
}

Result layoutPageAgain(Net *page, Engine engine, const Options &options)
{
    Result result;
    // A page of one node or none has nothing to lay out.
    if (page && page->nodes.size() >= 2)
        PageLayouter(options, &result, engine).layOutAgain(page);
    return result;
}

Result layoutDocument(PnmlReadResult *read, const Options &options)
{
    if (!read)
        return Result();
    return layOutNets(documentNets(*read), options);
}

} // namespace NetLayout

} // namespace marula
