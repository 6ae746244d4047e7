#include "app/drawwidget.h"
#include "app/mainwindow.h"
#include "model/net.h"
#include "model/page.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"
#include "render/labelplacer.h"
#include "render/netrenderstate.h"
#include "testutil.h"
#include "viewerload.h"

#include <QElapsedTimer>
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
#include <memory>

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

// The longest time the GUI thread went without running a 10 ms timer.
class StallProbe : public QObject
{
public:
    StallProbe()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

DrawWidget *drawWidget(const MainWindow &window)
{
    return window.findChild<DrawWidget *>();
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
    StallProbe probe;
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
    // A generous bound: a stall of seconds is what this guards against.
    QVERIFY2(probe.longest() < 500, qPrintable(QString::number(probe.longest())));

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

    // A change of options sends them away again, and they come back.
    window.findChild<QAction *>(QStringLiteral("actionShowNames"))->trigger();
    QVERIFY(QTest::qWaitFor([&] { return pendingChanges.size() == 4; }, 60000));
    QCOMPARE(pendingChanges.mid(2), (QList<bool>{ true, false }));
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
    QVERIFY(loadAndWait(window, m_bigFile));
    DrawWidget *widget = drawWidget(window);
    QVERIFY(QTest::qWaitFor([&] { return !widget->labelsPending(); }, 60000));
    Net *shown = widget->net();
    // The transition n1 at (110, 40); the page is far too large for one
    // picture at this zoom, so it is drawn in tiles from the draw index.
    const QColor background = window.drawProps().brush(QStringLiteral("Background")).color();
    const QColor transition = window.drawProps().brush(QStringLiteral("Transition")).color();
    QVERIFY(background != transition);
    const auto colourAtProbe = [&] {
        const QPoint probe = widget->toWidget(QPointF(110, 45)).toPoint();
        return widget->grab(QRect(probe, QSize(1, 1))).toImage().pixelColor(0, 0);
    };
    QCOMPARE(colourAtProbe(), transition);

    // What the worker makes can only be installed once this thread gets
    // back to its event loop: until then the labels and the index are away.
    StallProbe stalls;
    window.findChild<QAction *>(QStringLiteral("actionShowNames"))->trigger();
    QVERIFY(widget->labelsPending());
    QVERIFY(widget->drawingPending());
    // The GUI thread neither makes the index nor draws the page without it:
    // it shows the background until the worker's index arrives.
    QCOMPARE(colourAtProbe(), background);
    QVERIFY(!shown->renderState().drawIndex);

    QVERIFY(QTest::qWaitFor([&] { return !widget->labelsPending(); }, 60000));
    QVERIFY(!widget->drawingPending());
    QCOMPARE(colourAtProbe(), transition);
    QVERIFY2(stalls.longest() < 500, qPrintable(QString::number(stalls.longest())));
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

void tst_ViewerLoad::summaryCountsUnplacedLabels()
{
    // Arcs every three units over the named place: its label finds no room.
    QByteArray xml = "<pnml><net id=\"n\"><page id=\"pg\">\n"
                     "<place id=\"z\"><name><text>Z</text></name><graphics><position x=\"0\" y=\"0\"/></graphics></place>\n";
    for (int y = -100; y <= 100; y += 3) {
        const QByteArray row = QByteArray::number(y);
        xml += "<place id=\"l" + row + "\"><graphics><position x=\"-300\" y=\"" + row + "\"/></graphics></place>\n"
            + "<transition id=\"r" + row + "\"><graphics><position x=\"300\" y=\"" + row + "\"/></graphics></transition>\n"
            + "<arc id=\"a" + row + "\" source=\"l" + row + "\" target=\"r" + row + "\"/>\n";
    }
    xml += "<unknownThing/></page></net></pnml>\n";
    const QString path = m_workDir.filePath(QStringLiteral("crowded.pnml"));
    QVERIFY(writeFile(path, xml));

    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, path));
    const int unplaced = drawWidget(window)->net()->renderState().labelPlacer->unplacedCount();
    QVERIFY(unplaced >= 1);
    auto *summary = window.findChild<QLabel *>(QStringLiteral("diagnosticsLabel"));
    QVERIFY(summary->isVisible());
    QCOMPARE(summary->text(),
             unplaced == 1 ? QStringLiteral("1 element of this file was not understood; 1 label could not be placed")
                           : QStringLiteral("1 element of this file was not understood; %1 labels could not be placed")
                                 .arg(unplaced));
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
    QVERIFY(QTest::qWaitFor([&] { return view->document()->blockCount() >= unknown; }, 10000));
    QTest::qWait(50);
    const QStringList lines = view->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), unknown);
    for (int i = 0; i < unknown; ++i) {
        QVERIFY2(lines.at(i) == QStringLiteral("chatty.pnml:%1:16: Unhandled start-element: unknownThing").arg(i + 2),
                 qPrintable(lines.at(i)));
    }

    // Another file replaces them, also while they are still arriving.
    QVERIFY(loadAndWait(window, path));
    QVERIFY(loadAndWait(window, m_smallFile));
    QTest::qWait(50);
    QCOMPARE(view->toPlainText(), QStringLiteral("small.pnml: read completely, nothing to report"));
}

QTEST_MAIN(tst_ViewerLoad)
#include "tst_viewerload.moc"
