#include "app/drawwidget.h"
#include "app/mainwindow.h"
#include "model/net.h"
#include "model/page.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"
#include "render/labelplacer.h"
#include "render/netrenderstate.h"
#include "render/resourcenames.h"
#include "placementwatch.h"
#include "testutil.h"
#include "viewerload.h"

#include <QApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marula {

namespace {

// A page of `columns` x `rows` named places and transitions, alternating,
// each joined to its right neighbour: large enough that the viewer places
// its labels on a worker.
QByteArray gridNet(int columns, int rows)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pnml><net id=\"grid\"><page id=\"pg\">\n";
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QByteArray id = QByteArray::number(row * columns + column);
            const QByteArray position = "<graphics><position x=\"" + QByteArray::number(40 + column * 70) + "\" y=\""
                + QByteArray::number(40 + row * 60) + "\"/></graphics>";
            const QByteArray kind = (row + column) % 2 ? "transition" : "place";
            xml += "<" + kind + " id=\"n" + id + "\"><name><text>node " + id + "</text></name>" + position + "</" + kind
                + ">\n";
        }
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column + 1 < columns; ++column) {
            const QByteArray from = QByteArray::number(row * columns + column);
            const QByteArray to = QByteArray::number(row * columns + column + 1);
            xml += "<arc id=\"a" + from + "\" source=\"n" + from + "\" target=\"n" + to + "\"/>\n";
        }
    }
    xml += "</page></net></pnml>\n";
    return xml;
}

DrawWidget *drawWidget(const MainWindow &window)
{
    return window.findChild<DrawWidget *>();
}

// Writes `data` whole to `fd`; false once the other end is gone.
bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Places for a net that never ends, about 64 KiB of them.
QByteArray endlessPlaces()
{
    QByteArray xml;
    for (int i = 0; xml.size() < 64 * 1024; ++i)
        xml += "<place id=\"p" + QByteArray::number(i) + "\"><name><text>p</text></name></place>\n";
    return xml;
}

// Lets every worker finish and their answers arrive.
void settleWorkers()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

class tst_ViewerLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void largePageArrivesWhileWindowResponds();
    void closingWhileBusy_data();
    void closingWhileBusy();
    void nodesDrawnFromWorkerIndex();
    void laterLoadAndCancelWin();
    void readingStops_data();
    void readingStops();
    void placementStops_data();
    void placementStops();
    void stoppedPlacementLeavesNothing();
    void placedElsewhereKeepsNoSearchIndex();
    void inscriptionsSwitchFindsLabelsPlacedAhead_data();
    void inscriptionsSwitchFindsLabelsPlacedAhead();
    void labelsPlacedAheadKeptOnlyWhilePageUnchanged();
    void summaryCountsUnplacedLabels();
    void manyMessagesArriveInOrder();

private:
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_workDir;
    QString m_bigFile;
    QString m_smallFile;
};

void tst_ViewerLoad::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    QVERIFY(m_workDir.isValid());
    keepSettingsIn(m_settingsDir.path());
    // The reading tests feed a pipe whose reader goes away.
    std::signal(SIGPIPE, SIG_IGN);
    m_bigFile = m_workDir.filePath(QStringLiteral("grid.pnml"));
    // 6,000 nodes and 5,900 arcs.
    QVERIFY(writeFile(m_bigFile, gridNet(60, 100)));
    m_smallFile = m_workDir.filePath(QStringLiteral("small.pnml"));
    QVERIFY(writeFile(m_smallFile, gridNet(4, 2)));
}

void tst_ViewerLoad::cleanup()
{
    settleWorkers();
}

void tst_ViewerLoad::largePageArrivesWhileWindowResponds()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // What the window showed when the labels went away to be placed.
    int nodesShown = -1;
    qsizetype labelsShown = -1;
    QString message;
    QList<bool> pendingChanges;
    connect(drawWidget(window), &DrawWidget::labelsPendingChanged, this, [&](bool pending) {
        pendingChanges.append(pending);
        if (!pending)
            return;
        const Net *net = drawWidget(window)->net();
        nodesShown = net->nodes.size();
        labelsShown = net->renderState().labelPlacer->placedNameLabels().size();
        message = window.statusBar()->currentMessage();
    });
    // The labels of 6,000 nodes, placed on the GUI thread, would hold the
    // window for as long as that takes: every placement is made elsewhere.
    std::optional<PlacementWatch> placements(std::in_place);
    window.loadFile(m_bigFile);
    QVERIFY(window.isLoading());
    QVERIFY(!window.rootNet());
    QVERIFY(waitForLoad(window));
    Net *shown = drawWidget(window)->net();
    QVERIFY(shown);
    QVERIFY(QTest::qWaitFor([&] { return pendingChanges.size() == 2; }, 60000));
    QCOMPARE(pendingChanges, (QList<bool>{ true, false }));
    QVERIFY(!drawWidget(window)->labelsPending());
    // Shown with its nodes first, and its labels on their way.
    QCOMPARE(nodesShown, 6000);
    QCOMPARE(labelsShown, 0);
    QCOMPARE(message, QStringLiteral("Placing the labels of this page..."));
    QCOMPARE(placements->onGuiThread(), 0);
    QVERIFY(placements->elsewhere() >= 1);
    // The reference below is placed on this thread, on purpose.
    placements.reset();

    // The labels that arrived are those a placement on the spot makes.
    PnmlReadResult read = readPnmlFile(m_bigFile);
    QVERIFY(read.net);
    Net *reference = read.net->pages.isEmpty() ? read.net.get() : read.net->pages.first()->subNet.get();
    QCOMPARE(reference->nodes.size(), 6000);
    const QSize size = reference->pageSize(window.drawProps());
    QCOMPARE(drawWidget(window)->size(), size);
    QCOMPARE(shown->bounds, reference->bounds);
    const QList<LabelPlacer::PlacedLabel> &placed = shown->renderState().labelPlacer->placedNameLabels();
    const QList<LabelPlacer::PlacedLabel> &expected = reference->renderState().labelPlacer->placedNameLabels();
    QCOMPARE(placed.size(), expected.size());
    QVERIFY(placed.size() >= 6000);
    for (int i = 0; i < placed.size(); ++i) {
        QCOMPARE(placed.at(i).text, expected.at(i).text);
        QCOMPARE(placed.at(i).rect, expected.at(i).rect);
    }
    QVERIFY(window.statusBar()->currentMessage().isEmpty());

    // Those of the other setting of inscriptions follow on a worker, and a
    // switch of it shows them without placing anything.
    QVERIFY(placements->elsewhere() >= 1);
    settleWorkers();
    placements.emplace();
    window.findChild<QAction *>(QStringLiteral("actionShowInscriptions"))->trigger();
    settleWorkers();
    QCOMPARE(pendingChanges.size(), 2);
    QCOMPARE(shown->renderState().labelSet, labelSetOf(window.drawProps()));
    QCOMPARE(shown->renderState().labelPlacer->placedNameLabels().size(), expected.size());
    QCOMPARE(placements->onGuiThread(), 0);
    QCOMPARE(placements->elsewhere(), 0);
    QCOMPARE(shown->renderState().labelPlacer->placedNameLabels().size(), expected.size());
}

void tst_ViewerLoad::closingWhileBusy_data()
{
    QTest::addColumn<bool>("whilePlacing");
    QTest::newRow("reading") << false;
    QTest::newRow("placing labels") << true;
}

void tst_ViewerLoad::closingWhileBusy()
{
    QFETCH(bool, whilePlacing);
    auto *window = new MainWindow;
    window->show();
    window->loadFile(m_bigFile);
    if (whilePlacing)
        QVERIFY(waitForLoad(*window));
    QVERIFY(window->close());
    delete window;
    // The answers find no window; the nets go with the last job holding them.
    settleWorkers();
}

void tst_ViewerLoad::nodesDrawnFromWorkerIndex()
{
    MainWindow window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PlacementWatch placements;
    QVERIFY(loadAndWait(window, m_bigFile));
    DrawWidget *widget = drawWidget(window);
    // Opened fitted to the window; read here at 100%.
    window.findChild<QAction *>(QStringLiteral("actionZoomFull"))->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !widget->labelsPending(); }, 60000));
    Net *shown = widget->net();
    // The transition n1 at (110, 40); the page is far too large for one
    // picture at this zoom, so it is drawn in tiles from the draw index.
    const QColor background = window.drawProps().brush(Resource::Brush::Background).color();
    const QColor transition = window.drawProps().brush(Resource::Brush::Transition).color();
    QVERIFY(background != transition);
    const auto colourAtProbe = [&] {
        const QPoint probe = widget->toWidget(QPointF(110, 45)).toPoint();
        return widget->grab(QRect(probe, QSize(1, 1))).toImage().pixelColor(0, 0);
    };
    QCOMPARE(colourAtProbe(), transition);

    // What the worker makes can only be installed once this thread gets
    // back to its event loop: until then the labels and the index are away
    // (the labels of the other setting, placed ahead meanwhile, go with a
    // change of the page's labels, so that the switch places them anew).
    settleWorkers();
    shown->setDirty(Net::LabelsStale);
    window.findChild<QAction *>(QStringLiteral("actionShowInscriptions"))->trigger();
    QVERIFY(widget->labelsPending());
    QVERIFY(widget->drawingPending());
    // The GUI thread does not make the index: until the worker's arrives,
    // the tiles are drawn from the page itself, never the background alone.
    QCOMPARE(colourAtProbe(), transition);
    QVERIFY(widget->drawingPending());
    QVERIFY(!shown->renderState().drawIndex);

    QVERIFY(QTest::qWaitFor([&] { return !widget->labelsPending(); }, 60000));
    QVERIFY(!widget->drawingPending());
    QCOMPARE(colourAtProbe(), transition);
    // Neither the labels nor the drawing of the page held the GUI thread
    // for a placement of its own.
    QCOMPARE(placements.onGuiThread(), 0);
    QVERIFY(placements.elsewhere() >= 1);
}

void tst_ViewerLoad::laterLoadAndCancelWin()
{
    MainWindow window;
    window.show();
    // A second load supersedes the first, whichever finishes first.
    window.loadFile(m_bigFile);
    QVERIFY(loadAndWait(window, m_smallFile));
    settleWorkers();
    QCOMPARE(window.windowTitle(), QStringLiteral("small.pnml - Marula"));
    QCOMPARE(drawWidget(window)->net()->nodes.size(), 8);

    // A cancelled load leaves the window as it was.
    window.loadFile(m_bigFile);
    auto *cancel = window.findChild<QToolButton *>(QStringLiteral("cancelLoadButton"));
    QVERIFY(cancel && cancel->isVisible());
    cancel->click();
    QVERIFY(!window.isLoading());
    QVERIFY(!cancel->isVisible());
    settleWorkers();
    QCOMPARE(window.windowTitle(), QStringLiteral("small.pnml - Marula"));
    QCOMPARE(drawWidget(window)->net()->nodes.size(), 8);
}

void tst_ViewerLoad::readingStops_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("window closed") << QStringLiteral("close");
    QTest::newRow("Cancel") << QStringLiteral("cancel");
    QTest::newRow("another file opened") << QStringLiteral("open");
}

// The file is a pipe that this thread fills with a net without end: only a
// reader that sees its load is no longer wanted ever stops reading it.
void tst_ViewerLoad::readingStops()
{
    QFETCH(QString, how);
    const QString pipe = m_workDir.filePath(QStringLiteral("endless-%1.pnml").arg(how));
    if (::mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0)
        QSKIP("no named pipe could be made here");
    QPointer<MainWindow> window = new MainWindow;
    auto deleteWindow = qScopeGuard([&] { delete window; });
    window->show();
    QVERIFY(loadAndWait(*window, m_smallFile));

    window->loadFile(pipe);
    // Opens once the reader has opened its end.
    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
    QVERIFY(fd >= 0);
    auto closePipe = qScopeGuard([fd] { ::close(fd); });
    const QByteArray places = endlessPlaces();
    QVERIFY(writeAll(fd, "<?xml version=\"1.0\"?>\n<pnml><net id=\"n\"><page id=\"pg\">\n"));
    for (int i = 0; i < 16; ++i)
        QVERIFY(writeAll(fd, places));

    if (how == QLatin1String("close")) {
        QVERIFY(window->close());
        delete window;
    } else if (how == QLatin1String("cancel")) {
        auto *cancel = window->findChild<QToolButton *>(QStringLiteral("cancelLoadButton"));
        QVERIFY(cancel && cancel->isVisible());
        cancel->click();
    } else {
        window->loadFile(m_smallFile);
    }
    // The reader stops at its next chunk and closes the pipe; without the
    // stop it would read all 256 MiB.
    bool stopped = false;
    for (int i = 0; i < 4096 && !stopped; ++i)
        stopped = !writeAll(fd, places);
    const int error = errno;
    QVERIFY2(stopped, "the reader read on after its load was given up");
    QCOMPARE(error, EPIPE);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    if (!window)
        return;
    QVERIFY(waitForLoad(*window));
    settleWorkers();
    // As it was (Cancel), or showing the later file, with no message box.
    QCOMPARE(window->windowTitle(), QStringLiteral("small.pnml - Marula"));
    QCOMPARE(drawWidget(*window)->net()->nodes.size(), 8);
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_ViewerLoad::placementStops_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("window closed") << QStringLiteral("close");
    QTest::newRow("inscriptions switched off") << QStringLiteral("inscriptions");
    QTest::newRow("another file opened") << QStringLiteral("open");
    QTest::newRow("stopped while shown") << QStringLiteral("stop");
    QTest::newRow("finished before the elements change") << QStringLiteral("finish");
}

void tst_ViewerLoad::placementStops()
{
    QFETCH(QString, how);
    QPointer<MainWindow> window = new MainWindow;
    auto deleteWindow = qScopeGuard([&] { delete window; });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(loadAndWait(*window, m_bigFile));
    DrawWidget *widget = drawWidget(*window);
    QVERIFY(widget->labelsPending());
    const std::shared_ptr<std::atomic_bool> flag = widget->net()->renderState().labelCancel;
    QVERIFY(flag && !*flag);

    if (how == QLatin1String("close")) {
        QVERIFY(window->close());
        delete window;
    } else if (how == QLatin1String("inscriptions")) {
        window->findChild<QAction *>(QStringLiteral("actionShowInscriptions"))->trigger();
    } else if (how == QLatin1String("open")) {
        // Reading the other file takes turns of the event loop, in which a
        // quick placement may come in first: nothing is left to stop then.
        bool arrived = false;
        connect(widget, &DrawWidget::labelsPendingChanged, this, [&](bool pending) { arrived |= !pending; });
        QVERIFY(loadAndWait(*window, m_smallFile));
        QVERIFY(*flag || arrived);
    } else if (how == QLatin1String("finish")) {
        // Every job of the widget has ended when it returns: none reads
        // the elements any more.
        widget->finishPlacing();
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
    } else {
        widget->stopPlacing();
    }
    // What the placer looks at every few hundred labels.
    QVERIFY(*flag || how == QLatin1String("open"));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    if (!window)
        return;
    settleWorkers();
    if (how == QLatin1String("open")) {
        QCOMPARE(widget->net()->nodes.size(), 8);
        return;
    }
    // Placed anew (the stopped page when it is next drawn), whole.
    Net *shown = widget->net();
    QVERIFY(QTest::qWaitFor(
        [&] { return !widget->labelsPending() && shown->renderState().labelPlacer->placedNameLabels().size() == 6000; },
        60000));
    QVERIFY(!shown->renderState().labelPlacer->needsPlacement());
}

void tst_ViewerLoad::stoppedPlacementLeavesNothing()
{
    PnmlReadResult read = readPnmlFile(m_bigFile);
    QVERIFY(read.net);
    Net *page = read.net->pages.isEmpty() ? read.net.get() : read.net->pages.first()->subNet.get();
    const MainWindow window;
    const DrawProps &props = window.drawProps();
    std::atomic_bool stop{ true };
    const PlacedLabels placed = placeLabels(*page, props, true, &stop);
    QVERIFY(!placed.placer);
    QVERIFY(!placed.drawIndex);

    // A placer stopped keeps its labels pending, with nothing placed to be
    // drawn or exported, until it is let go on.
    LabelPlacer placer;
    placer.addLabel(QPoint(0, 0), QStringLiteral("p1"));
    placer.addLabel(QPoint(100, 0), QStringLiteral("p2"));
    placer.setCancel(&stop);
    QVERIFY(placer.genBoundingRect(props, nullptr).isNull());
    QVERIFY(placer.needsPlacement());
    QVERIFY(placer.placedNameLabels().isEmpty());
    QVERIFY(!placer.placedFor(props, nullptr));
    stop = false;
    QVERIFY(!placer.genBoundingRect(props, nullptr).isNull());
    QCOMPARE(placer.placedNameLabels().size(), 2);
    QVERIFY(placer.placedFor(props, nullptr));

    // The reader's flag: a read already given up hands back nothing.
    stop = true;
    const PnmlReadResult stopped = readPnmlFile(m_bigFile, &stop);
    QCOMPARE(stopped.status, PnmlReadResult::Cancelled);
    QVERIFY(!stopped.net);
    QVERIFY(stopped.error.isEmpty());
}

void tst_ViewerLoad::placedElsewhereKeepsNoSearchIndex()
{
    // A page placed on a worker keeps its labels and draw index but lets go
    // of the search index, which on a crowded page is as large as the page;
    // placing again in place builds it anew and places the same.
    PnmlReadResult read = readPnmlFile(m_bigFile);
    QVERIFY(read.net);
    Net *page = read.net->pages.isEmpty() ? read.net.get() : read.net->pages.first()->subNet.get();
    const MainWindow window;
    const DrawProps &props = window.drawProps();
    const PlacedLabels placed = placeLabels(*page, props, true);
    QVERIFY(placed.placer);
    QVERIFY(placed.drawIndex);
    QVERIFY(!placed.placer->holdsIndex());
    QVERIFY(!placed.placer->placedNameLabels().isEmpty());
    const QList<LabelPlacer::PlacedLabel> first = placed.placer->placedNameLabels();
    placed.placer->setNeedsPlacement();
    placed.placer->place(props, nullptr);
    QVERIFY(placed.placer->holdsIndex());
    const QList<LabelPlacer::PlacedLabel> again = placed.placer->placedNameLabels();
    QCOMPARE(again.size(), first.size());
    for (qsizetype i = 0; i < first.size(); ++i) {
        QCOMPARE(again.at(i).text, first.at(i).text);
        QCOMPARE(again.at(i).rect, first.at(i).rect);
    }
}

void tst_ViewerLoad::inscriptionsSwitchFindsLabelsPlacedAhead_data()
{
    QTest::addColumn<bool>("waitForIt");
    QTest::newRow("switched once it is in") << true;
    QTest::newRow("switched while it is on its way") << false;
}

void tst_ViewerLoad::inscriptionsSwitchFindsLabelsPlacedAhead()
{
    // Once a large page's labels are in, those of the other setting of
    // inscriptions are placed on a worker: the switch shows them at once,
    // or awaits that placement instead of starting another.
    QFETCH(bool, waitForIt);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadAndWait(window, m_bigFile));
    DrawWidget *widget = drawWidget(window);
    QVERIFY(QTest::qWaitFor([&] { return !widget->labelsPending(); }, 60000));
    Net *shown = widget->net();
    const NetRenderState &state = shown->renderState();
    const int before = state.labelSet;
    if (waitForIt) {
        settleWorkers();
        QVERIFY(state.keptLabels.placer);
        QVERIFY(state.keptLabels.labelSet != before);
    }
    window.findChild<QAction *>(QStringLiteral("actionShowInscriptions"))->trigger();
    const int after = labelSetOf(window.drawProps());
    QVERIFY(after != before);
    QCOMPARE(widget->labelsPending(), !waitForIt);
    settleWorkers();
    QVERIFY(!widget->labelsPending());
    QCOMPARE(state.labelSet, after);
    QCOMPARE(state.labelPlacer->placedNameLabels().size(), 6000);
    QVERIFY(state.drawIndex);
    // And back, to the placement the switch put aside.
    window.findChild<QAction *>(QStringLiteral("actionShowInscriptions"))->trigger();
    QVERIFY(!widget->labelsPending());
    QCOMPARE(state.labelSet, before);
    QCOMPARE(state.labelPlacer->placedNameLabels().size(), 6000);
}

void tst_ViewerLoad::labelsPlacedAheadKeptOnlyWhilePageUnchanged()
{
    PnmlReadResult read = readPnmlFile(m_bigFile);
    QVERIFY(read.net);
    Net *page = read.net->pages.isEmpty() ? read.net.get() : read.net->pages.first()->subNet.get();
    const MainWindow window;
    DrawProps props = window.drawProps();
    page->prepare(props, nullptr);
    const int shownSet = labelSetOf(props);
    DrawProps other = props;
    other.setOption(Resource::Option::ShowInscriptions, !props.option(Resource::Option::ShowInscriptions));
    const int otherSet = labelSetOf(other);
    QVERIFY(!labelsAheadWanted(*page, shownSet));
    QVERIFY(labelsAheadWanted(*page, otherSet));

    // Made before the labels went stale (a marking shown as a label
    // changed, say): of no use.
    const quint64 generation = page->renderState().labelsGeneration;
    page->setDirty(Net::LabelsStale);
    QVERIFY(!keepLabelsAhead(page, placeLabels(*page, other, true), generation));
    QVERIFY(!page->renderState().keptLabels.placer);

    page->prepare(props, nullptr);
    const QList<LabelPlacer::PlacedLabel> shownNames = page->renderState().labelPlacer->placedNameLabels();
    QVERIFY(keepLabelsAhead(page, placeLabels(*page, other, true), page->renderState().labelsGeneration));
    QVERIFY(!labelsAheadWanted(*page, otherSet));
    // The switch installs it whole, with its draw index; the placement it
    // replaces is kept for switching back.
    page->setDirty(Net::LabelOptionsStale);
    QVERIFY(takeKeptLabels(page, other));
    QCOMPARE(page->renderState().labelSet, otherSet);
    QVERIFY(page->renderState().drawIndex);
    QVERIFY(!labelsStale(*page));
    page->setDirty(Net::LabelOptionsStale);
    QVERIFY(takeKeptLabels(page, props));
    const QList<LabelPlacer::PlacedLabel> back = page->renderState().labelPlacer->placedNameLabels();
    QCOMPARE(back.size(), shownNames.size());
    for (qsizetype i = 0; i < back.size(); ++i)
        QCOMPARE(back.at(i).rect, shownNames.at(i).rect);
}

void tst_ViewerLoad::summaryCountsUnplacedLabels()
{
    // Arcs every three units over the named place: its label finds no room.
    // Their ends are nodes small enough not to overlap, so that the page is
    // drawn as the file gives it, not laid out.
    QByteArray xml = "<pnml><net id=\"n\"><page id=\"pg\">\n"
                     "<place id=\"z\"><name><text>Z</text></name><graphics><position x=\"0\" y=\"0\"/></graphics></place>\n";
    for (int y = -100; y <= 100; y += 3) {
        const QByteArray row = QByteArray::number(y);
        const QByteArray small = "<dimension x=\"2\" y=\"2\"/>";
        xml += "<place id=\"l" + row + "\"><graphics><position x=\"-300\" y=\"" + row + "\"/>" + small
            + "</graphics></place>\n" + "<transition id=\"r" + row + "\"><graphics><position x=\"300\" y=\"" + row
            + "\"/>" + small + "</graphics></transition>\n" + "<arc id=\"a" + row + "\" source=\"l" + row
            + "\" target=\"r" + row + "\"><inscription><text>2</text></inscription></arc>\n";
    }
    xml += "<unknownThing/></page></net></pnml>\n";
    const QString path = m_workDir.filePath(QStringLiteral("crowded.pnml"));
    QVERIFY(writeFile(path, xml));

    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, path));
    auto *summary = window.findChild<QLabel *>(QStringLiteral("diagnosticsLabel"));
    const auto expected = [&](int unplaced) {
        return unplaced == 1 ? QStringLiteral("1 element of this file was not understood; 1 label could not be placed")
                             : QStringLiteral("1 element of this file was not understood; %1 labels could not be placed")
                                   .arg(unplaced);
    };
    const int unplaced = drawWidget(window)->net()->renderState().labelPlacer->unplacedCount();
    QVERIFY(unplaced >= 1);
    QVERIFY(summary->isVisible());
    QCOMPARE(summary->text(), expected(unplaced));

    // Without the arcs' inscriptions, which find no room either, fewer.
    window.findChild<QAction *>(QStringLiteral("actionShowInscriptions"))->trigger();
    const int without = drawWidget(window)->net()->renderState().labelPlacer->unplacedCount();
    QVERIFY(without >= 1 && without < unplaced);
    QCOMPARE(summary->text(), expected(without));
}

void tst_ViewerLoad::manyMessagesArriveInOrder()
{
    // More messages than the view takes at once: an unknown element on
    // each of the lines 2 to 1201.
    const int unknown = 1200;
    QByteArray xml = "<pnml><net id=\"n\"><page id=\"pg\">\n";
    for (int i = 0; i < unknown; ++i)
        xml += "<unknownThing/>\n";
    xml += "</page></net></pnml>\n";
    const QString path = m_workDir.filePath(QStringLiteral("chatty.pnml"));
    QVERIFY(writeFile(path, xml));

    // Each message would also go to the reader's log, which need not fill
    // this one.
    QLoggingCategory::setFilterRules(QStringLiteral("marula.pnml.warning=false"));
    auto rules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, path));
    auto *view = window.findChild<QPlainTextEdit *>(QStringLiteral("messagesView"));
    // Below their heading.
    QVERIFY(QTest::qWaitFor([&] { return view->document()->blockCount() >= unknown + 1; }, 10000));
    QTest::qWait(50);
    const QStringList lines = view->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), unknown + 1);
    QVERIFY2(lines.first().startsWith(QLatin1String("Not understood")), qPrintable(lines.first()));
    for (int i = 0; i < unknown; ++i) {
        QVERIFY2(lines.at(i + 1)
                     == QStringLiteral("chatty.pnml:%1:16: Unhandled start-element: unknownThing").arg(i + 2),
                 qPrintable(lines.at(i + 1)));
    }

    // Another file replaces them, also while they are still arriving.
    QVERIFY(loadAndWait(window, path));
    QVERIFY(loadAndWait(window, m_smallFile));
    QTest::qWait(50);
    QCOMPARE(view->toPlainText(), QStringLiteral("small.pnml: read completely, nothing to report"));
}

} // namespace marula

QTEST_MAIN(marula::tst_ViewerLoad)
#include "tst_viewerload.moc"
