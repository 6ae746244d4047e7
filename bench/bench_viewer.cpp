// What a user of the viewer waits for with a big file: the time from
// asking for the file to a window that shows the page's nodes and answers,
// to the page's labels, and the longest stall of the GUI thread meanwhile
// (a 10 ms timer records the largest gap between its ticks). Then the same
// for zooming out and in and for stepping out of the page and back into it.
// The reference, measured in the same run, is reading the file alone on
// the calling thread (readPnmlFile), which the window used to wait for.
//
//   bench_viewer FILE.pnml... [--window WxH]
//
// Make a big page with
//   bench/gen_net.py 100000 -o /tmp/n200k   (200,000 nodes)

#include "app/drawwidget.h"
#include "app/mainwindow.h"
#include "model/net.h"
#include "pnml/pnmlreader.h"
#include "tests/stallprobe.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace marula {

namespace {

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Notes when the widget is painted with the page's nodes (not the
// background that stands in for them until their index arrives).
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !static_cast<DrawWidget *>(watched)->drawingPending())
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Runs the event loop until `done`; the milliseconds since `clock` started.
double runUntil(const QElapsedTimer &clock, const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return clock.nsecsElapsed() / 1e6;
}

// Runs the event loop a little longer, so that a stall just ended reaches
// the probe's next tick.
void settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 40)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// An action, then the event loop until the drawing was painted and its
// labels are in place: milliseconds, and the longest stall.
QPair<double, qint64> timeStep(DrawWidget *widget, PaintWatch *watch, StallProbe *probe,
                               const std::function<void()> &step)
{
    probe->reset();
    watch->painted = false;
    QElapsedTimer clock;
    clock.start();
    step();
    const double ms = runUntil(clock, [&] { return watch->painted && !widget->labelsPending(); });
    settle();
    return { ms, probe->longest() };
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
    QStringList files;
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--window") && i + 1 < arguments.size()) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(arguments.at(++i));
            if (m.hasMatch())
                window = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        } else {
            files.append(arguments.at(i));
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: bench_viewer FILE.pnml... [--window WxH]\n");
        return 2;
    }

    for (const QString &file : std::as_const(files)) {
        QElapsedTimer readClock;
        readClock.start();
        {
            const PnmlReadResult read = readPnmlFile(file);
            if (read.status != PnmlReadResult::Ok) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(read.error));
                return 1;
            }
        }
        const double readMs = readClock.nsecsElapsed() / 1e6;

        MainWindow main;
        main.resize(window);
        main.show();
        auto *widget = main.findChild<DrawWidget *>();
        PaintWatch watch;
        widget->installEventFilter(&watch);
        StallProbe probe;
        bool loaded = false;
        QObject::connect(&main, &MainWindow::loadFinished, &main, [&loaded] { loaded = true; });

        QElapsedTimer clock;
        clock.start();
        probe.reset();
        main.loadFile(file);
        const double handedMs = runUntil(clock, [&] { return loaded; });
        watch.painted = false;
        const double nodesMs = runUntil(clock, [&] { return watch.painted; });
        settle();
        const qint64 stallToNodes = probe.longest();
        const double labelsMs = runUntil(clock, [&] { return !widget->labelsPending(); });
        settle();
        const qint64 stallToLabels = probe.longest();
        Net *page = widget->net();

        std::printf("%s: %lld nodes, %lld arcs on the page shown\n", qPrintable(QFileInfo(file).fileName()),
                    static_cast<long long>(page ? page->nodes.size() : 0),
                    static_cast<long long>(page ? page->arcs.size() : 0));
        std::printf("  reference: readPnmlFile on the calling thread  %8.0f ms\n", readMs);
        std::printf("  loaded (nets handed to the window)             %8.0f ms  (%.2f x reference)\n", handedMs,
                    handedMs / readMs);
        std::printf("  page shown with its nodes                      %8.0f ms  (%.2f x reference)\n", nodesMs,
                    nodesMs / readMs);
        std::printf("  labels placed and shown                        %8.0f ms  (%.2f x reference)\n", labelsMs,
                    labelsMs / readMs);
        std::printf("  longest GUI stall: %lld ms up to the nodes, %lld ms up to the labels\n",
                    static_cast<long long>(stallToNodes), static_cast<long long>(stallToLabels));

        const auto report = [](const char *what, const QPair<double, qint64> &step) {
            std::printf("  %-46s %8.0f ms  (longest stall %lld ms)\n", what, step.first,
                        static_cast<long long>(step.second));
        };
        QAction *zoomOut = main.findChild<QAction *>(QStringLiteral("actionZoomOut"));
        QAction *zoomIn = main.findChild<QAction *>(QStringLiteral("actionZoomIn"));
        report("zoom out to 67 %", timeStep(widget, &watch, &probe, [&] { zoomOut->trigger(); }));
        report("zoom out to 44 %", timeStep(widget, &watch, &probe, [&] { zoomOut->trigger(); }));
        report("zoom in to 67 %", timeStep(widget, &watch, &probe, [&] { zoomIn->trigger(); }));
        report("zoom in to 100 %", timeStep(widget, &watch, &probe, [&] { zoomIn->trigger(); }));
        if (page && page->parent) {
            report("to the parent page", timeStep(widget, &watch, &probe, [&] { widget->setNet(page->parent); }));
            report("into the page again (labels kept)", timeStep(widget, &watch, &probe, [&] { widget->setNet(page); }));
        }
        // Names off and on: hidden names keep their places, only the picture
        // changes. Inscriptions off places the labels without them; on and
        // off again take back the placements kept for each setting.
        QAction *names = main.findChild<QAction *>(QStringLiteral("actionShowNames"));
        report("names off (redrawn)", timeStep(widget, &watch, &probe, [&] { names->trigger(); }));
        report("names on (redrawn)", timeStep(widget, &watch, &probe, [&] { names->trigger(); }));
        QAction *inscriptions = main.findChild<QAction *>(QStringLiteral("actionShowInscriptions"));
        const auto switchInscriptions = [&] { inscriptions->trigger(); };
        report("inscriptions off (labels placed anew)", timeStep(widget, &watch, &probe, switchInscriptions));
        report("inscriptions on (placement kept)", timeStep(widget, &watch, &probe, switchInscriptions));
        report("inscriptions off (placement kept)", timeStep(widget, &watch, &probe, switchInscriptions));
        main.close();
    }
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
