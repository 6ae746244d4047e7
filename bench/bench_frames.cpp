// What the viewer costs with a huge page once it is open: the CPU time the
// GUI thread spends on one frame fitted to the window, zoomed a step and
// panned by a third of the window (the command and the repaint of the view),
// the time a change of options takes to show its labels and what it costs
// the GUI thread, what the first frame after the hand-over of the nets
// costs and when it comes, the time to the page's sketch, a frame at 100 %
// while the page's draw index is still made elsewhere, and the process's
// peak memory. Each file is opened in a process of its own (peak memory is
// the process's), the files taken in turns (A B A B ...), and the medians
// printed with their spread and their ratio to the first file, the
// reference measured in the same run. Each process also measures the same
// frames on a page of 100 nodes, the floor a frame cannot go below.
//
//   bench_frames REFERENCE.pnml OTHER.pnml... [--window WxH] [--runs N]
//
// Make the pages with
//   gen_net.py 100000 -o /tmp/g200k --no-dot    (200,000 nodes)

#include "app/drawwidget.h"
#include "app/mainwindow.h"
#include "model/net.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace marula {

namespace {

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The CPU time of every thread of the process so far (user and system).
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The process's peak resident memory, in MiB.
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression hwm(QStringLiteral("^VmHWM:\\s+(\\d+) kB"));
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QRegularExpressionMatch m = hwm.match(QString::fromLatin1(line));
        if (m.hasMatch())
            return m.captured(1).toDouble() / 1024;
    }
    return 0;
}

void runUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Lets the queued work of the last step (a sketch, labels) come in.
void settle(DrawWidget *widget)
{
    runUntil([widget] { return !widget->labelsPending() && !widget->drawingPending(); });
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Frames {
    double fitted = 0, zoomed = 0, panned = 0;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The GUI thread's CPU time for `step` and the repaint of the view it
// leads to.
double frameCpu(QScrollArea *area, const std::function<void()> &step)
{
    const double start = threadCpuMs();
    step();
    area->viewport()->repaint();
    return threadCpuMs() - start;
}

Frames measureFrames(MainWindow &main, DrawWidget *widget, int repeats)
{
    auto *area = qobject_cast<QScrollArea *>(main.centralWidget());
    QAction *fit = main.findChild<QAction *>(QStringLiteral("actionFitToWindow"));
    QAction *zoomIn = main.findChild<QAction *>(QStringLiteral("actionZoomIn"));
    std::vector<double> fitted, zoomed, panned;
    for (int i = 0; i < repeats; ++i) {
        fitted.push_back(frameCpu(area, [fit] { fit->trigger(); }));
        settle(widget);
        zoomed.push_back(frameCpu(area, [zoomIn] { zoomIn->trigger(); }));
        settle(widget);
        zoomed.push_back(frameCpu(area, [zoomIn] { zoomIn->trigger(); }));
        settle(widget);
        QScrollBar *h = area->horizontalScrollBar();
        QScrollBar *v = area->verticalScrollBar();
        for (int step = 0; step < 3; ++step) {
            panned.push_back(frameCpu(area, [&] {
                h->setValue(h->value() + area->viewport()->width() / 3);
                v->setValue(v->value() + area->viewport()->height() / 3);
            }));
        }
        settle(widget);
    }
    return { median(fitted), median(zoomed), median(panned) };
}

// A page of 100 nodes in a grid, with names: the floor of a frame.
bool writeSmallPage(const QString &path)
{
    QByteArray xml = "<pnml><net id=\"n\"><page id=\"pg\">\n";
    for (int i = 0; i < 100; ++i) {
        const QByteArray id = (i % 2 ? "t" : "p") + QByteArray::number(i);
        xml += "<" + QByteArray(i % 2 ? "transition" : "place") + " id=\"" + id + "\"><name><text>node " + id
            + "</text></name><graphics><position x=\"" + QByteArray::number(60 + (i % 10) * 90) + "\" y=\""
            + QByteArray::number(60 + (i / 10) * 90) + "\"/></graphics></" + QByteArray(i % 2 ? "transition" : "place")
            + ">\n";
    }
    xml += "</page></net></pnml>\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size();
}

// One file in this process: prints "key value" lines for the parent.
int measureOne(const QString &path, const QSize &window)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.pnml"));
    if (!writeSmallPage(small))
        return 1;
    MainWindow main;
    main.resize(window);
    main.show();
    auto *widget = main.findChild<DrawWidget *>();
    bool loaded = false;
    QObject::connect(&main, &MainWindow::loadFinished, &main, [&loaded] { loaded = true; });

    main.loadFile(small);
    runUntil([&] { return loaded; });
    settle(widget);
    const Frames floor = measureFrames(main, widget, 3);

    loaded = false;
    const double openCpuStart = processCpuMs();
    main.loadFile(path);
    runUntil([&] { return loaded; });
    QElapsedTimer clock;
    clock.start();
    // The first frame after the hand-over, painted now: what it costs the
    // GUI thread while the sketch (if the page opens far out) is still
    // being made, and whether it shows nodes or a blank page.
    auto *area = qobject_cast<QScrollArea *>(main.centralWidget());
    const double firstFrameStart = threadCpuMs();
    area->viewport()->repaint();
    const double firstFrameCpu = threadCpuMs() - firstFrameStart;
    const double firstFrameMs = clock.nsecsElapsed() / 1e6;
    const bool firstFrameWaited = widget->drawingPending();
    runUntil([widget] { return !widget->drawingPending(); });
    const double nodesMs = clock.nsecsElapsed() / 1e6;
    runUntil([widget] { return !widget->labelsPending(); });
    const double labelsMs = clock.nsecsElapsed() / 1e6;
    // What opening the page cost, on every thread: reading, sketching,
    // indexing and placing.
    const double openCpu = processCpuMs() - openCpuStart;
    // The labels of the other setting of inscriptions follow on a worker;
    // a user who switches once they are in finds them kept.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    const double aheadMs = clock.nsecsElapsed() / 1e6;
    settle(widget);
    // The peak up to here is that of opening the page (reading, placing,
    // indexing); what follows adds the switches of options.
    const double openPeak = peakMiB();
    const Frames frames = measureFrames(main, widget, 3);

    // At 100%: names off and on (hidden names keep their places), then
    // inscriptions off and on (each switch takes a placement kept: the
    // first the one made ahead, the second the one it put aside). For each,
    // the GUI thread's CPU time for the switch and its repaint, and the
    // time until the labels are shown.
    main.findChild<QAction *>(QStringLiteral("actionZoomFull"))->trigger();
    settle(widget);
    std::vector<double> toggles, toggleCpu;
    double inscriptionsOffMs = 0, inscriptionsOnMs = 0, inscriptionsCpu = 0;
    // Frames at 100 % while the page's draw index is still made on the
    // worker (after a change that places the labels anew): the whole view
    // repainted, and panned by a third of the window; their tiles are drawn
    // from one pass over the page and not kept. Only frames that began and
    // ended before the index arrived count.
    std::vector<double> pendingFrames, pendingPanned;
    const auto measurePending = [&] {
        for (int i = 0; i < 3 && widget->drawingPending(); ++i) {
            const double cpu = frameCpu(area, [widget] { widget->update(widget->visibleRegion()); });
            if (widget->drawingPending())
                pendingFrames.push_back(cpu);
        }
        QScrollBar *h = area->horizontalScrollBar();
        QScrollBar *v = area->verticalScrollBar();
        for (int i = 0; i < 3 && widget->drawingPending(); ++i) {
            const double cpu = frameCpu(area, [&] {
                h->setValue(h->value() + area->viewport()->width() / 3);
                v->setValue(v->value() + area->viewport()->height() / 3);
            });
            if (widget->drawingPending())
                pendingPanned.push_back(cpu);
        }
    };
    const auto toggle = [&](const QString &name, double *wall, double *cpu) {
        clock.restart();
        const double start = threadCpuMs();
        main.findChild<QAction *>(name)->trigger();
        area->viewport()->repaint();
        *cpu = threadCpuMs() - start;
        runUntil([widget] { return !widget->labelsPending() && !widget->drawingPending(); });
        *wall = clock.nsecsElapsed() / 1e6;
    };
    for (int i = 0; i < 2; ++i) {
        double wall = 0, cpu = 0;
        toggle(QStringLiteral("actionShowNames"), &wall, &cpu);
        toggles.push_back(wall);
        toggleCpu.push_back(cpu);
    }
    double switchCpu = 0;
    toggle(QStringLiteral("actionShowInscriptions"), &inscriptionsOffMs, &switchCpu);
    inscriptionsCpu = std::max(inscriptionsCpu, switchCpu);
    toggle(QStringLiteral("actionShowInscriptions"), &inscriptionsOnMs, &switchCpu);
    inscriptionsCpu = std::max(inscriptionsCpu, switchCpu);
    // A change of the page's labels (a layout, a marking shown as a label)
    // drops both placements kept and sends the labels away again.
    widget->net()->setDirty(Net::LabelsStale);
    widget->updateSize();
    area->viewport()->repaint();
    measurePending();
    runUntil([widget] { return !widget->labelsPending() && !widget->drawingPending(); });
    main.close();
    QThreadPool::globalInstance()->waitForDone();

    std::printf("nodes %lld\n", static_cast<long long>(widget->net() ? widget->net()->nodes.size() : 0));
    std::printf("first-frame-ms %.1f\nfirst-frame-cpu-ms %.1f\nfirst-frame-waited %d\n", firstFrameMs,
                firstFrameCpu, firstFrameWaited ? 1 : 0);
    std::printf("first-nodes-ms %.1f\nlabels-ms %.1f\nahead-ms %.1f\n", nodesMs, labelsMs, aheadMs);
    std::printf("fitted-ms %.2f\nzoomed-ms %.2f\npanned-ms %.2f\n", frames.fitted, frames.zoomed, frames.panned);
    std::printf("small-fitted-ms %.2f\nsmall-zoomed-ms %.2f\nsmall-panned-ms %.2f\n", floor.fitted, floor.zoomed,
                floor.panned);
    std::printf("toggle-ms %.1f\ntoggle-cpu-ms %.1f\n", median(toggles), median(toggleCpu));
    std::printf("inscriptions-off-ms %.1f\ninscriptions-on-ms %.1f\ninscriptions-cpu-ms %.1f\n", inscriptionsOffMs,
                inscriptionsOnMs, inscriptionsCpu);
    if (!pendingFrames.empty())
        std::printf("pending-frame-ms %.2f\n", median(pendingFrames));
    if (!pendingPanned.empty())
        std::printf("pending-panned-ms %.2f\n", median(pendingPanned));
    std::printf("open-cpu-ms %.1f\nopen-peak-mib %.1f\npeak-mib %.1f\n", openCpu, openPeak, peakMiB());
    return 0;
}

} // namespace

} // namespace marula

using namespace marula;

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    QTemporaryDir settings;
    QCoreApplication::setOrganizationName(QStringLiteral("marula-bench"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    QSize window(1000, 700);
    int runs = 2;
    QString one;
    QStringList files;
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--window") && i + 1 < arguments.size()) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(arguments.at(++i));
            if (m.hasMatch())
                window = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        } else if (argument == QLatin1String("--runs") && i + 1 < arguments.size()) {
            runs = std::max(1, arguments.at(++i).toInt());
        } else if (argument == QLatin1String("--one") && i + 1 < arguments.size()) {
            one = arguments.at(++i);
        } else {
            files.append(argument);
        }
    }
    if (!one.isEmpty())
        return measureOne(one, window);
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: bench_frames REFERENCE.pnml OTHER.pnml... [--window WxH] [--runs N]\n");
        return 2;
    }

    // file -> key -> values over the runs
    QMap<QString, QMap<QString, std::vector<double>>> results;
    for (int run = 0; run < runs; ++run) {
        for (const QString &file : std::as_const(files)) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        { QStringLiteral("--one"), file, QStringLiteral("--window"),
                          QStringLiteral("%1x%2").arg(window.width()).arg(window.height()) });
            if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                std::fprintf(stderr, "%s: the measuring process failed\n", qPrintable(file));
                return 1;
            }
            for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> parts = line.split(' ');
                if (parts.size() == 2)
                    results[file][QString::fromLatin1(parts.at(0))].push_back(parts.at(1).toDouble());
            }
        }
    }

    const QStringList keys = { QStringLiteral("first-frame-ms"), QStringLiteral("first-frame-cpu-ms"),
                               QStringLiteral("first-frame-waited"), QStringLiteral("first-nodes-ms"),
                               QStringLiteral("labels-ms"),      QStringLiteral("ahead-ms"),
                               QStringLiteral("fitted-ms"),      QStringLiteral("zoomed-ms"),
                               QStringLiteral("panned-ms"),      QStringLiteral("small-fitted-ms"),
                               QStringLiteral("small-zoomed-ms"), QStringLiteral("small-panned-ms"),
                               QStringLiteral("toggle-ms"),      QStringLiteral("toggle-cpu-ms"),
                               QStringLiteral("inscriptions-off-ms"), QStringLiteral("inscriptions-on-ms"),
                               QStringLiteral("inscriptions-cpu-ms"), QStringLiteral("pending-frame-ms"),
                               QStringLiteral("pending-panned-ms"), QStringLiteral("open-cpu-ms"),
                               QStringLiteral("open-peak-mib"),
                               QStringLiteral("peak-mib") };
    std::printf("%d runs, window %dx%d; median (min to max) and the ratio to %s\n", runs, window.width(),
                window.height(), qPrintable(QFileInfo(files.first()).fileName()));
    for (const QString &file : std::as_const(files)) {
        const auto &values = results[file];
        std::printf("%s (%.0f nodes)\n", qPrintable(QFileInfo(file).fileName()), median(values.value(QStringLiteral("nodes"))));
        for (const QString &key : keys) {
            std::vector<double> v = values.value(key);
            if (v.empty())
                continue;
            const double m = median(v);
            const double ref = median(results[files.first()].value(key));
            std::printf("  %-18s %9.1f  (%.1f to %.1f)  x%.2f\n", qPrintable(key), m,
                        *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()),
                        ref > 0 ? m / ref : 0.0);
        }
    }
    return 0;
}
