// Places the labels of a PNML page twice, through the placer's grid index
// and with the plain scan over every obstacle, and prints both times, their
// ratio and whether the placements agree. With --reference REF.pnml it also
// places the largest page of REF (a generated page of about the same size)
// in the same run and prints the cost per label of FILE against REF's.
//
//   bench_labels FILE.pnml [--scan | --no-scan] [--reference REF.pnml] [--rounds N]
//
// Times are the CPU time of the placing thread, so that other work on a
// shared machine does not count; against a reference the two pages are
// placed in turns (A B A B ...) and the medians are compared, with the
// lowest and highest of each as its spread. The memory figure is what the
// placer holds once placed (its labels and its search index), as malloc
// counts it. The scan costs labels times obstacles, so by default it runs
// only for pages of up to 20,000 nodes. Make a page with
//   bench/gen_net.py 10000 -o /tmp/net10k

#include "bench/benchstats.h"
#include "model/arc.h"
#include "model/comment.h"
#include "model/connectable.h"
#include "model/net.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"
#include "render/labelplacer.h"
#include "tests/labelfeed.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <vector>

namespace marula {

namespace {

// The placer's and the reader's diagnostics would swamp the figures.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The elements' own labels when their drawing code registers any, else the
// same rules applied from outside.
QString feed(const Net &net, LabelPlacer *placer, const DrawProps &props)
{
    placer->clear();
    for (const Arc *arc : net.arcs)
        arc->addLabels(placer, props);
    for (const Connectable *node : net.nodes)
        node->addLabels(placer, props);
    for (const Comment *comment : net.comments)
        comment->addLabels(placer, props);
    if (!placer->obstacles().isEmpty() || !placer->pendingNameLabels().isEmpty())
        return QStringLiteral("the elements' addLabels()");
    feedLabels(net, placer);
    return QStringLiteral("the bench's own feed (element code registers nothing)");
}

// Milliseconds of CPU time this thread has used.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double placeOnce(const Net &net, LabelPlacer *placer, const DrawProps &props, LabelPlacer::Search search)
{
    feed(net, placer, props);
    placer->setSearch(search);
    const double start = threadCpuMs();
    placer->place(props, nullptr);
    return threadCpuMs() - start;
}

double placeAgain(LabelPlacer *placer, const DrawProps &props)
{
    placer->setNeedsPlacement();
    const double start = threadCpuMs();
    placer->place(props, nullptr);
    return threadCpuMs() - start;
}

bool samePlacement(const LabelPlacer &a, const LabelPlacer &b)
{
    const auto same = [](const QList<LabelPlacer::PlacedLabel> &x, const QList<LabelPlacer::PlacedLabel> &y) {
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (x.at(i).rect != y.at(i).rect || x.at(i).text != y.at(i).text)
                return false;
        }
        return true;
    };
    return same(a.placedNameLabels(), b.placedNameLabels()) && same(a.placedRoleLabels(), b.placedRoleLabels());
}

// The figures of one page over the rounds.
struct Timing {
    qsizetype labels = 0;
    std::vector<double> first;   // ms, measuring the text included
    std::vector<double> again;   // ms, the search alone
    std::vector<double> heldMB;  // what the placer holds once placed
};

const Net *largestPage(const Net *top)
{
    const Net *net = top;
    for (const Net *candidate : allNets(top)) {
        if (candidate->nodes.size() > net->nodes.size())
            net = candidate;
    }
    return net;
}

// One round for one page: a fresh placer's first placement, then the same
// labels once more.
void timeRound(const Net &net, const DrawProps &props, Timing *timing)
{
    const size_t before = mallinfo2().uordblks;
    LabelPlacer placer;
    timing->first.push_back(placeOnce(net, &placer, props, LabelPlacer::Search::Indexed));
    timing->heldMB.push_back(double(mallinfo2().uordblks - qMin(before, mallinfo2().uordblks)) / 1e6);
    timing->labels = placer.pendingNameLabels().size() + placer.pendingRoleLabels().size();
    timing->again.push_back(placeAgain(&placer, props));
}

int compareWithReference(const Net &net, const QString &referencePath, const DrawProps &props, int rounds)
{
    const PnmlReadResult reference = readPnmlFile(referencePath);
    if (!reference.net) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(referencePath), qPrintable(reference.error));
        return 1;
    }
    const Net *referenceNet = largestPage(reference.net.get());
    Timing page;
    Timing generated;
    for (int round = 0; round < rounds; ++round) {
        timeRound(net, props, &page);
        timeRound(*referenceNet, props, &generated);
    }
    const auto perLabel = [](const std::vector<double> &ms, qsizetype labels) {
        std::vector<double> us;
        for (double value : ms)
            us.push_back(labels > 0 ? 1000.0 * value / double(labels) : 0.0);
        return spreadOf(us);
    };
    std::printf("CPU time per label, median (lowest-highest) of %d rounds in turns, this page against %s "
                "(%lld nodes, %lld labels):\n",
                rounds, qPrintable(referencePath), qlonglong(referenceNet->nodes.size()),
                qlonglong(generated.labels));
    const auto row = [](const char *what, const Spread &a, const Spread &b, const char *unit) {
        std::printf("  %-18s %8.2f (%.2f-%.2f) %s against %8.2f (%.2f-%.2f) %s, ratio %.2f\n", what, a.median,
                    a.low, a.high, unit, b.median, b.low, b.high, unit, b.median > 0 ? a.median / b.median : 0.0);
    };
    row("first placement:", perLabel(page.first, page.labels), perLabel(generated.first, generated.labels), "us");
    row("placing again:", perLabel(page.again, page.labels), perLabel(generated.again, generated.labels), "us");
    row("held once placed:", spreadOf(page.heldMB), spreadOf(generated.heldMB), "MB");
    return 0;
}

} // namespace

} // namespace marula

using namespace marula;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);

    const QStringList args = app.arguments().mid(1);
    QString path;
    QString referencePath;
    int scanWanted = -1;
    int rounds = 5;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--scan"))
            scanWanted = 1;
        else if (arg == QLatin1String("--no-scan"))
            scanWanted = 0;
        else if (arg == QLatin1String("--reference") && i + 1 < args.size())
            referencePath = args.at(++i);
        else if (arg == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = qMax(1, args.at(++i).toInt());
        else
            path = arg;
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: bench_labels FILE.pnml [--scan | --no-scan] [--reference REF.pnml] [--rounds N]\n");
        return 2;
    }

    const double readStart = threadCpuMs();
    PnmlReadResult result = readPnmlFile(path);
    if (!result.net) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(result.error));
        return 1;
    }
    const Net *net = largestPage(result.net.get());
    std::printf("read %s in %.0f ms CPU; largest page: %lld nodes, %lld arcs\n", qPrintable(path),
                threadCpuMs() - readStart, qlonglong(net->nodes.size()), qlonglong(net->arcs.size()));

    DrawProps props;
    props.setDefaults();
    LabelPlacer indexed;
    const QString source = feed(*net, &indexed, props);
    std::printf("labels from %s: %lld names, %lld roles, %lld obstacles, %lld lines\n", qPrintable(source),
                qlonglong(indexed.pendingNameLabels().size()), qlonglong(indexed.pendingRoleLabels().size()),
                qlonglong(indexed.obstacles().size()), qlonglong(indexed.lines().size()));

    const double indexedMs = placeOnce(*net, &indexed, props, LabelPlacer::Search::Indexed);
    std::printf("grid index: %10.1f ms CPU\n", indexedMs);
    // A placement of the same labels with the same font, as after a switch
    // of options: the labels keep their measured sizes, so this is the
    // search alone.
    std::printf("grid index, placing again: %.1f ms CPU (search without measuring the text)\n",
                placeAgain(&indexed, props));

    if (!referencePath.isEmpty() && compareWithReference(*net, referencePath, props, rounds) != 0)
        return 1;

    const bool scan = scanWanted == 1 || (scanWanted == -1 && net->nodes.size() <= 20000);
    if (!scan) {
        std::printf("plain scan: skipped (pass --scan to run it)\n");
        return 0;
    }
    LabelPlacer scanned;
    const double scanMs = placeOnce(*net, &scanned, props, LabelPlacer::Search::Scan);
    std::printf("plain scan: %10.1f ms CPU\n", scanMs);
    std::printf("scan / grid: %.1f\n", indexedMs > 0 ? scanMs / indexedMs : 0.0);
    const bool agree = samePlacement(indexed, scanned);
    std::printf("placements %s\n", agree ? "agree" : "DIFFER");
    return agree ? 0 : 1;
}
