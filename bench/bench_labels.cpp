// Places the labels of a PNML page twice, through the placer's grid index
// and with the plain scan over every obstacle, and prints both times, their
// ratio and whether the placements agree. With --reference REF.pnml it also
// places the largest page of REF (a generated page of about the same size)
// in the same run and prints the cost per label of FILE against REF's.
//
//   bench_labels FILE.pnml [--scan | --no-scan] [--reference REF.pnml]
//
// The scan costs labels times obstacles, so by default it runs only for
// pages of up to 20,000 nodes. Make a page with
//   bench/gen_net.py 10000 -o /tmp/net10k

#include "model/arc.h"
#include "model/comment.h"
#include "model/connectable.h"
#include "model/net.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"
#include "render/labelplacer.h"
#include "tests/labelfeed.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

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

double placeOnce(const Net &net, LabelPlacer *placer, const DrawProps &props, LabelPlacer::Search search)
{
    feed(net, placer, props);
    placer->setSearch(search);
    QElapsedTimer timer;
    timer.start();
    placer->place(props, nullptr);
    return timer.nsecsElapsed() / 1e6;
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

struct Timing {
    qsizetype labels = 0;
    double first = 0;   // ms, measuring the text included
    double again = 0;   // ms, the search alone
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

// The best of three placements of each kind: the machine is shared.
Timing timePlacements(const Net &net, const DrawProps &props)
{
    Timing timing;
    timing.first = timing.again = 1e300;
    for (int run = 0; run < 3; ++run) {
        LabelPlacer placer;
        timing.first = qMin(timing.first, placeOnce(net, &placer, props, LabelPlacer::Search::Indexed));
        timing.labels = placer.pendingNameLabels().size() + placer.pendingRoleLabels().size();
        placer.setNeedsPlacement();
        QElapsedTimer timer;
        timer.start();
        placer.place(props, nullptr);
        timing.again = qMin(timing.again, timer.nsecsElapsed() / 1e6);
    }
    return timing;
}

int compareWithReference(const Net &net, const QString &referencePath, const DrawProps &props)
{
    const PnmlReadResult reference = readPnmlFile(referencePath);
    if (!reference.net) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(referencePath), qPrintable(reference.error));
        return 1;
    }
    const Net *referenceNet = largestPage(reference.net.get());
    const Timing page = timePlacements(net, props);
    const Timing generated = timePlacements(*referenceNet, props);
    const auto perLabel = [](double ms, qsizetype labels) { return labels > 0 ? 1000.0 * ms / labels : 0.0; };
    std::printf("per label (best of 3), this page against %s (%lld nodes, %lld labels):\n",
                qPrintable(referencePath), qlonglong(referenceNet->nodes.size()), qlonglong(generated.labels));
    std::printf("  first placement: %.2f us against %.2f us, ratio %.2f\n", perLabel(page.first, page.labels),
                perLabel(generated.first, generated.labels),
                perLabel(page.first, page.labels) / perLabel(generated.first, generated.labels));
    std::printf("  placing again:   %.2f us against %.2f us, ratio %.2f\n", perLabel(page.again, page.labels),
                perLabel(generated.again, generated.labels),
                perLabel(page.again, page.labels) / perLabel(generated.again, generated.labels));
    return 0;
}

} // namespace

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
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--scan"))
            scanWanted = 1;
        else if (arg == QLatin1String("--no-scan"))
            scanWanted = 0;
        else if (arg == QLatin1String("--reference") && i + 1 < args.size())
            referencePath = args.at(++i);
        else
            path = arg;
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: bench_labels FILE.pnml [--scan | --no-scan] [--reference REF.pnml]\n");
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    PnmlReadResult result = readPnmlFile(path);
    if (!result.net) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(result.error));
        return 1;
    }
    const Net *net = largestPage(result.net.get());
    std::printf("read %s in %.0f ms; largest page: %lld nodes, %lld arcs\n", qPrintable(path),
                timer.nsecsElapsed() / 1e6, qlonglong(net->nodes.size()), qlonglong(net->arcs.size()));

    DrawProps props;
    props.setDefaults();
    LabelPlacer indexed;
    const QString source = feed(*net, &indexed, props);
    std::printf("labels from %s: %lld names, %lld roles, %lld obstacles, %lld lines\n", qPrintable(source),
                qlonglong(indexed.pendingNameLabels().size()), qlonglong(indexed.pendingRoleLabels().size()),
                qlonglong(indexed.obstacles().size()), qlonglong(indexed.lines().size()));

    const double indexedMs = placeOnce(*net, &indexed, props, LabelPlacer::Search::Indexed);
    std::printf("grid index: %10.1f ms\n", indexedMs);
    // A placement of the same labels with the same font, as after a switch
    // of options: the labels keep their measured sizes, so this is the
    // search alone.
    indexed.setNeedsPlacement();
    timer.restart();
    indexed.place(props, nullptr);
    std::printf("grid index, placing again: %.1f ms (search without measuring the text)\n",
                timer.nsecsElapsed() / 1e6);

    if (!referencePath.isEmpty() && compareWithReference(*net, referencePath, props) != 0)
        return 1;

    const bool scan = scanWanted == 1 || (scanWanted == -1 && net->nodes.size() <= 20000);
    if (!scan) {
        std::printf("plain scan: skipped (pass --scan to run it)\n");
        return 0;
    }
    LabelPlacer scanned;
    const double scanMs = placeOnce(*net, &scanned, props, LabelPlacer::Search::Scan);
    std::printf("plain scan: %10.1f ms\n", scanMs);
    std::printf("scan / grid: %.1f\n", indexedMs > 0 ? scanMs / indexedMs : 0.0);
    const bool agree = samePlacement(indexed, scanned);
    std::printf("placements %s\n", agree ? "agree" : "DIFFER");
    return agree ? 0 : 1;
}
