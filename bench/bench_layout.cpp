// Time of the automatic layout of a page without positions, against the
// time of loading the same file, measured in the same run.
//
//   build/bench/bench_layout              # 1,000, 10,000 and 100,000 nodes
//   build/bench/bench_layout 5000 20000   # other sizes
//   build/bench/bench_layout --dense [ROUNDS]
//
// The page is a mesh of places and transitions, each joined to the next
// node and to the one a row further on, as in large generated and
// model-checking nets; the file gives no graphics at all.
//
// --dense lays out the dense pages that `dot` used to take a minute on,
// ROUNDS times each (3 by default), the pages taking turns, and prints the
// CPU time of the layout (ours and Graphviz's) against the CPU time of
// reading the same file, measured alongside, and against the time budget
// of a file.

#include "layout/netlayout.h"
#include "model/net.h"
#include "pnml/pnmlreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <vector>

#include <sys/resource.h>

namespace marula {

namespace {

QByteArray unpositionedNet(int nodes)
{
    const int row = std::max(2, int(std::sqrt(double(nodes))));
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pnml><net id=\"bench\" type=\"ptnet\">\n";
    xml.reserve(qsizetype(nodes) * 120);
    for (int i = 0; i < nodes; ++i) {
        const QByteArray id = QByteArray::number(i);
        xml += i % 2 == 0 ? "<place id=\"n" + id + "\"><name><text>place " + id + "</text></name></place>\n"
                          : "<transition id=\"n" + id + "\"><name><text>transition " + id
                                + "</text></name></transition>\n";
    }
    int arc = 0;
    auto join = [&](int from, int to) {
        xml += "<arc id=\"a" + QByteArray::number(arc++) + "\" source=\"n" + QByteArray::number(from) + "\" target=\"n"
               + QByteArray::number(to) + "\"/>\n";
    };
    // Odd steps join a place and a transition; a row apart is an odd step
    // when the row is odd, else one more.
    const int down = row % 2 == 1 ? row : row + 1;
    for (int i = 0; i < nodes; ++i) {
        if (i + 1 < nodes)
            join(i, i + 1);
        if (i + down < nodes)
            join(i, i + down);
    }
    xml += "</net></pnml>\n";
    return xml;
}

// A small deterministic generator, the same pages in every run.
class Random
{
public:
    explicit Random(std::uint32_t seed) : m_state(seed) { }
    int below(int bound)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return int((m_state >> 8) % std::uint32_t(bound));
    }

private:
    std::uint32_t m_state;
};

// Places and transitions taking turns, joined by `arcs` (source, target)
// pairs; every node at `position` when one is given.
QByteArray netOf(int nodes, const std::vector<std::pair<int, int>> &arcs, const QByteArray &position = QByteArray())
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pnml><net id=\"bench\" type=\"ptnet\">\n";
    const QByteArray graphics = position.isEmpty() ? QByteArray() : "<graphics><position " + position + "/></graphics>";
    for (int i = 0; i < nodes; ++i) {
        const QByteArray id = QByteArray::number(i);
        xml += i % 2 == 0 ? "<place id=\"n" + id + "\"><name><text>p" + id + "</text></name>" + graphics + "</place>\n"
                          : "<transition id=\"n" + id + "\"><name><text>t" + id + "</text></name>" + graphics
                                + "</transition>\n";
    }
    int arc = 0;
    for (const auto &[from, to] : arcs)
        xml += "<arc id=\"a" + QByteArray::number(arc++) + "\" source=\"n" + QByteArray::number(from) + "\" target=\"n"
               + QByteArray::number(to) + "\"/>\n";
    return xml + "</net></pnml>\n";
}

// `count` arcs between random places and transitions, both ways.
std::vector<std::pair<int, int>> randomArcs(int nodes, int count, std::uint32_t seed)
{
    Random random(seed);
    std::vector<std::pair<int, int>> arcs;
    while (int(arcs.size()) < count) {
        const int from = random.below(nodes);
        const int to = random.below(nodes);
        if (from % 2 != to % 2)
            arcs.emplace_back(from, to);
    }
    return arcs;
}

// A ring with chords a few steps and a long way round.
std::vector<std::pair<int, int>> chordedRing(int nodes)
{
    std::vector<std::pair<int, int>> arcs;
    for (int i = 0; i < nodes; ++i) {
        for (int step : { 1, 5, 17 })
            arcs.emplace_back(i, (i + step) % nodes);
    }
    return arcs;
}

// A process tree as process-mining tools export it: a chain of steps
// with a choice or a loop back now and then.
std::vector<std::pair<int, int>> processTree(int nodes)
{
    Random random(7);
    std::vector<std::pair<int, int>> arcs;
    for (int i = 0; i + 1 < nodes; ++i) {
        arcs.emplace_back(i, i + 1);
        if (i % 2 == 0 && i + 3 < nodes && random.below(4) == 0)
            arcs.emplace_back(i, i + 3);
        if (i % 2 == 1 && i > 6 && random.below(6) == 0)
            arcs.emplace_back(i, i - 5);
    }
    return arcs;
}

// CPU seconds of this process and of the children it has waited for
// (Graphviz).
double cpuSeconds()
{
    double total = 0;
    for (int who : { RUSAGE_SELF, RUSAGE_CHILDREN }) {
        rusage usage{};
        getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                 + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int denseBench(int rounds)
{
    struct Case {
        const char *name;
        QByteArray xml;
        std::vector<double> readCpu;
        std::vector<double> layoutCpu;
        std::vector<double> layoutWall;
        QString programs;
        int arcs = 0;
        int nodes = 0;
    };
    std::vector<Case> cases;
    // Every node on one spot in the file: laid out like a page without
    // positions.
    cases.push_back({ "179 nodes on one spot", netOf(179, randomArcs(179, 600, 1), "x=\"10\" y=\"10\""), {}, {}, {}, {} });
    cases.push_back({ "ring of 192 with chords", netOf(192, chordedRing(192)), {}, {}, {}, {} });
    cases.push_back({ "200 nodes, 800 arcs", netOf(200, randomArcs(200, 800, 2)), {}, {}, {}, {} });
    cases.push_back({ "process tree of 150", netOf(150, processTree(150)), {}, {}, {}, {} });
    // The densest page dot is still given: its own limits bound it.
    cases.push_back({ "250 nodes, 750 arcs", netOf(250, randomArcs(250, 750, 3)), {}, {}, {}, {} });

    QTemporaryDir dir;
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            Case &test = cases[i];
            const QString path = dir.filePath(QStringLiteral("dense%1.pnml").arg(i));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(test.xml) < 0)
                return 1;
            file.close();

            double start = cpuSeconds();
            PnmlReadResult read = readPnmlFile(path);
            test.readCpu.push_back(cpuSeconds() - start);
            if (read.status != PnmlReadResult::Ok || !read.net)
                return 1;
            test.nodes = int(read.net->nodes.size());
            test.arcs = int(read.net->arcs.size());

            QElapsedTimer wall;
            wall.start();
            start = cpuSeconds();
            const NetLayout::Result result = NetLayout::layoutDocument(&read);
            test.layoutCpu.push_back(cpuSeconds() - start);
            test.layoutWall.push_back(double(wall.elapsed()) / 1000);
            test.programs = result.programs.join(QLatin1Char(','));
            if (!result.notice.isEmpty())
                std::printf("%s: %s\n", test.name, qPrintable(result.notice));
        }
    }
    const double budget = NetLayout::DefaultBudgetMs / 1000.0;
    std::printf("%-26s %6s %6s %7s %9s %11s %9s %12s %13s\n", "page", "nodes", "arcs", "program", "read CPU",
                "layout CPU", "wall", "layout/read", "layout/budget");
    for (const Case &test : cases) {
        const double read = median(test.readCpu);
        const double layout = median(test.layoutCpu);
        std::printf("%-26s %6d %6d %7s %8.3fs %10.2fs %8.2fs %12.0f %13.3f\n", test.name, test.nodes, test.arcs,
                    qPrintable(test.programs), read, layout, median(test.layoutWall), layout / std::max(read, 1e-4),
                    layout / budget);
    }
    return 0;
}

} // namespace

} // namespace marula

using namespace marula;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    if (argc >= 2 && qstrcmp(argv[1], "--dense") == 0)
        return denseBench(argc >= 3 ? std::max(1, QByteArray(argv[2]).toInt()) : 3);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QByteArray(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = { 1000, 10000, 100000 };

    QTemporaryDir dir;
    std::printf("%8s %8s %8s %10s %10s %8s\n", "nodes", "arcs", "program", "load ms", "layout ms", "ratio");
    for (int nodes : std::as_const(sizes)) {
        const QString path = dir.filePath(QStringLiteral("net%1.pnml").arg(nodes));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(unpositionedNet(nodes)) < 0)
            return 1;
        file.close();

        QElapsedTimer timer;
        timer.start();
        PnmlReadResult read = readPnmlFile(path);
        const qint64 loadMs = timer.elapsed();
        if (read.status != PnmlReadResult::Ok || !read.net)
            return 1;

        timer.restart();
        NetLayout::Options options;
        options.budgetMs = 600000;
        const NetLayout::Result result = NetLayout::layoutDocument(&read, options);
        const qint64 layoutMs = timer.elapsed();
        if (!result.notice.isEmpty())
            std::printf("%s\n", qPrintable(result.notice));
        std::printf("%8d %8lld %8s %10lld %10lld %8.2f\n", nodes, static_cast<long long>(read.net->arcs.size()),
                    qPrintable(result.programs.join(QLatin1Char(','))), static_cast<long long>(loadMs),
                    static_cast<long long>(layoutMs), double(layoutMs) / double(std::max<qint64>(loadMs, 1)));
        std::fflush(stdout);
    }
    return 0;
}
