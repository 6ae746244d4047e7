/*
 * Drives the viewer's main window through Qt Test to check how it is navigated: wheel and command
 * zoom, fitting, panning by drag, stepping into and out of pages, shortcuts, recent files, drag
 * and drop, find, the overview dock, the status bar, the message list and remembered window state.
 * Each test builds its own MainWindow, usually 800 x 600, and loads a data fixture or a file
 * written into the work directory. The helpers in the anonymous namespace turn viewport pixels
 * into net coordinates so results can be checked in the page's own units. Settings are kept in a
 * temporary directory and cleared before every test, so anything carried from one window to the
 * next comes only from the same test. Dialogs are answered by a ModalAnswerer that is reset after
 * each test.
 */
#include "app/drawwidget.h"
#include "app/mainwindow.h"
#include "app/messagelist.h"
#include "app/statusbar.h"
#include "app/marulaapplication.h"
#include "app/overviewwidget.h"
#include "app/pagetree.h"
#include "app/batchconvertdialog.h"
#include "model/connectable.h"
#include "model/net.h"
#include "model/page.h"
#include "modalanswerer.h"
#include "viewerload.h"
#include "pnml/pnmlreader.h"
#include "prefs/prefdialog.h"
#include "render/renderlog.h"
#include "testutil.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

namespace marula {

namespace {

// Looks up a command by its object name among the window's descendants; callers use the result
// without a null check, so the name must match an action's objectName exactly.
QAction *action(const MainWindow &window, const QString &name)
{
    return window.findChild<QAction *>(name);
}

// Takes the first DrawWidget among the window's descendants; the tests treat it as the page shown
// inside the scroll area.
DrawWidget *drawWidget(const MainWindow &window)
{
    return window.findChild<DrawWidget *>();
}

// The central widget must be the scroll area; qobject_cast gives null for anything else, and every
// scroll helper below relies on this one.
QScrollArea *scrollArea(const MainWindow &window)
{
    return qobject_cast<QScrollArea *>(window.centralWidget());
}

// The hierarchy tree is found by object name; tests compare the text of its current item with the
// page shown.
QTreeWidget *tree(const MainWindow &window)
{
    return window.findChild<QTreeWidget *>(QStringLiteral("hierarchyTreeWidget"));
}

// Status bar labels are found by object name, such as zoomLabel, pageLabel or diagnosticsLabel.
QLabel *statusLabel(const MainWindow &window, const QString &name)
{
    return window.findChild<QLabel *>(name);
}

// The scroll position as one point: x from the horizontal bar, y from the vertical, both in
// viewport pixels, so a pan can be compared as a difference of two points.
QPoint scroll(const MainWindow &window)
{
    return QPoint(scrollArea(window)->horizontalScrollBar()->value(),
                  scrollArea(window)->verticalScrollBar()->value());
}

// Setting the bars moves the view as user scrolling would; QScrollBar clamps a value outside its
// range to the nearest end.
void setScroll(const MainWindow &window, const QPoint &value)
{
    scrollArea(window)->horizontalScrollBar()->setValue(value.x());
    scrollArea(window)->verticalScrollBar()->setValue(value.y());
}

// The net point shown at a position of the scroll area's viewport.
QPointF netAt(const MainWindow &window, const QPoint &viewportPos)
{
    DrawWidget *widget = drawWidget(window);
    // The viewport position is mapped into the DrawWidget's own coordinates first, because the
    // widget sits offset inside the viewport (scrolled when larger, possibly moved when smaller);
    // toNet then turns widget pixels into net units.
    return widget->toNet(widget->mapFrom(scrollArea(window)->viewport(), viewportPos));
}

QPoint viewportCentre(const MainWindow &window)
{
    const QWidget *viewport = scrollArea(window)->viewport();
    // Integer halves of the viewport's size: an 800-wide viewport gives x 400, a 799-wide one
    // gives 399.
    return QPoint(viewport->width() / 2, viewport->height() / 2);
}

double distance(const QPointF &a, const QPointF &b)
{
    // Euclidean distance, used for the tolerances that the tests give in net units.
    return QLineF(a, b).length();
}

Net *subNetOf(Net *net, const QString &pageId)
{
    // Searches only the pages directly on this net's level; a page nested deeper is not found, and
    // null comes back when no page has the id.
    for (const Page *page : net->pages) {
        if (page->id() == pageId)
            return page->subNet.get();
    }
    return nullptr;
}

} // namespace

// A Qt Test case: each private slot is one test, each _data slot fills the rows its test fetches,
// and init and cleanup run around every test.
class tst_Navigation : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests: it checks both temporary directories, points settings at one and
    // makes the other the current directory.
    void initTestCase();
    void init();
    void cleanup();

    void wheelZoomKeepsPointUnderPointer_data();
    void wheelZoomKeepsPointUnderPointer();
    void commandZoomKeepsCentre();
    void fitCommands_data();
    void fitCommands();
    void dragPansClickSteps();
    void shortcutsTriggerActions_data();
    void shortcutsTriggerActions();
    void statusBarShowsZoomAndPage();
    void recentFilesRoundTrip();
    void missingRecentFileIsRemoved();
    void dropOpensFile();
    void windowAndDocksRemembered();
    void reloadKeepsPlace();
    void reloadOfVanishedPageShowsTop();
    void findStepsToElement();
    void overviewFollowsAndMovesView();
    void messagesListDiagnostics();
    void messagesGroupedByKind_data();
    void messagesGroupedByKind();
    void statusTextsNeverWidenTheWindow();
    void busyMessageOutlastsOthers();
    void layoutNoticeStays();
    void lonePageOpensOnContent();
    void everyNetInTree();
    void terminalQuietUnlessVerbose();
    void everyFieldIsNamed();
    void findEscapeAndShiftEnter();
    void treeFollowsKeys();
    void dropTakesPnmlKindsAsCopy_data();
    void dropTakesPnmlKindsAsCopy();
    void blankAreaPansAndZooms_data();
    void blankAreaPansAndZooms();
    void pageCentredWhenSmaller_data();
    void pageCentredWhenSmaller();
    void firstWheelStepKeepsPoint_data();
    void firstWheelStepKeepsPoint();
    void overviewOpensAtUsefulSize();
    void inlinePageBoxOpens_data();
    void inlinePageBoxOpens();

private:
    // Resolves a fixture under data/ through QFINDTESTDATA.
    QString dataFile(const QString &name) const;
    // Copies a fixture into a fresh folder of the work directory, optionally under another name,
    // so a test may edit, rename or delete it without touching the fixture.
    QString scratchCopy(const QString &name, const QString &as = QString());
    // Shows the window at a size smaller than the wide fixture's page.
    void showWide(MainWindow *window);
    // Shows an 800 x 600 window with `file` (a fixture's name, a path, or the strip
    // written by stripFile()) after the command `actionName`.
    void showAfter(MainWindow *window, const QString &file, const QString &actionName);
    // A page some 3000 units wide and 100 high: at 100% it runs past the
    // view's right edge and leaves the lower part of the view blank; fitted,
    // it leaves a blank band above and below.
    QString stripFile();

    // Holds the settings for the whole run, apart from any settings of the user.
    QTemporaryDir m_settingsDir;
    // Beside the test program: the file dialogs look at the folders above.
    QTemporaryDir m_workDir { QCoreApplication::applicationDirPath() + QStringLiteral("/navigation-XXXXXX") };
    // Answers the modal dialogs a test expects; its expectations and its record of seen dialogs
    // are cleared after each test.
    ModalAnswerer m_answerer;
};

void tst_Navigation::initTestCase()
{
    // Both directories must exist before settings or the current directory are pointed at them.
    QVERIFY(m_settingsDir.isValid());
    QVERIFY(m_workDir.isValid());
    // Done before any window is built, so every window of the run starts from settings kept in
    // this directory.
    keepSettingsIn(m_settingsDir.path());
    // Relative paths now resolve inside the work directory.
    QVERIFY(QDir::setCurrent(m_workDir.path()));
}

void tst_Navigation::init()
{
    // Clearing at the start of each test stops recent files, window geometry or dock visibility
    // stored by an earlier test from changing this one's results.
    QSettings().clear();
    // The pattern matches messages that begin with one of four prefixes followed by "::", so a
    // warning logged from those parts fails the test; failOnWarning holds for one test function
    // only, which is why it is set again in every init.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(DrawProps|Net|LabelPlacer|Export)::")));
}

void tst_Navigation::cleanup()
{
    // Drops answers a test queued but did not use, so they cannot answer a dialog in the next
    // test.
    m_answerer.clear();
}

QString tst_Navigation::dataFile(const QString &name) const
{
    return QFINDTESTDATA(QStringLiteral("data/") + name);
}

QString tst_Navigation::scratchCopy(const QString &name, const QString &as)
{
    // The counter is shared by all tests of the run and only grows, so each copy gets its own
    // folder even when two copies have the same name: the first call writes into scratch1, the
    // next into scratch2.
    static int counter = 0;
    const QString dir = m_workDir.filePath(QStringLiteral("scratch%1").arg(++counter));
    // mkpath also succeeds when the folder already exists.
    QDir().mkpath(dir);
    const QString target = dir + QLatin1Char('/') + (as.isEmpty() ? name : as);
    // QFile::copy does not overwrite an existing target; on any failure an empty path is returned
    // to the caller.
    if (!QFile::copy(dataFile(name), target))
        return QString();
    // The copy keeps the fixture's permissions, which may forbid writing; making it owner
    // read-write lets tests rewrite it in place.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

void tst_Navigation::showWide(MainWindow *window)
{
    // 800 x 600 is far smaller than the fixture's page, so at 100% both scroll bars have range.
    window->resize(800, 600);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(loadAndWait(*window, dataFile(QStringLiteral("viewer-wide.pnml"))));
    QVERIFY(window->rootNet());
    // The page is some 2000 x 1500 units, the view far smaller: it opens
    // fitted, and is read here at 100% from its top-left corner.
    QVERIFY(window->drawProps().scale() < 1.0);
    // Every caller then starts from the same view: scale exactly 1.0 and scroll (0, 0).
    action(*window, QStringLiteral("actionZoomFull"))->trigger();
    setScroll(*window, QPoint(0, 0));
    // Ranges beyond a full window width and height leave room for the scroll positions the tests
    // set, such as (500, 400), (600, 300) or (1200, 150).
    QVERIFY(scrollArea(*window)->horizontalScrollBar()->maximum() > 800);
    QVERIFY(scrollArea(*window)->verticalScrollBar()->maximum() > 600);
}

QString tst_Navigation::stripFile()
{
    // Written once per run and reused by later tests, since the work directory lasts for the whole
    // run.
    const QString path = m_workDir.filePath(QStringLiteral("strip.pnml"));
    if (!QFileInfo::exists(path)) {
        writeFile(path, R"(<pnml><net id="strip">
          <place id="west"><graphics><position x="0" y="0"/></graphics></place>
          <place id="east"><graphics><position x="3000" y="100"/></graphics></place>
        </net></pnml>)");
    }
    return path;
}

void tst_Navigation::showAfter(MainWindow *window, const QString &file, const QString &actionName)
{
    window->resize(800, 600);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The literal "strip" selects the generated file, an absolute path is used as given, and
    // anything else is taken as a fixture name under data/.
    const QString path = file == QLatin1String("strip") ? stripFile()
                         : QFileInfo(file).isAbsolute() ? file : dataFile(file);
    QVERIFY(loadAndWait(*window, path));
    // An empty action name leaves the page as it opened.
    if (!actionName.isEmpty())
        action(*window, actionName)->trigger();
    // Lets layout and scroll-bar updates queued by loading or by the command settle before the
    // caller reads geometry.
    QCoreApplication::processEvents();
}

// Ctrl+wheel by one notch at a position of the viewport, sent where a real
// wheel goes: to the widget under the pointer.
static void wheelAt(const MainWindow &window, const QPoint &viewportPos, int delta = 120)
{
    // The event goes where a real wheel would: to the DrawWidget when the point lies on the page,
    // to the viewport for the blank area around it.
    QWidget *viewport = scrollArea(window)->viewport();
    QWidget *target = drawWidget(window)->geometry().contains(viewportPos) ? drawWidget(window) : viewport;
    // The viewport position is mapped into the chosen target's own coordinates, since the two
    // differ by the page's offset.
    const QPointF at = target->mapFrom(viewport, viewportPos);
    // An angle delta of 120 is one standard notch; the pixel delta is left empty, as from a mouse
    // wheel.
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
    // Accepted means the target took the Ctrl+wheel as a zoom instead of passing it on.
    QVERIFY(wheel.isAccepted());
}

void tst_Navigation::wheelZoomKeepsPointUnderPointer_data()
{
    // Rows give the angle delta, a viewport position and the scale expected from 100%: one notch
    // in gives 1.5, one out 1/1.5, and half a notch the square root of 1.5, so a delta d scales by
    // 1.5 to the power d/120.
    QTest::addColumn<int>("delta");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<double>("scale");

    QTest::newRow("in, left of the middle") << 120 << QPoint(150, 100) << 1.5;
    QTest::newRow("in, lower right") << 120 << QPoint(400, 380) << 1.5;
    QTest::newRow("out") << -120 << QPoint(300, 200) << 1.0 / 1.5;
    QTest::newRow("half a notch") << 60 << QPoint(200, 250) << std::sqrt(1.5);
}

void tst_Navigation::wheelZoomKeepsPointUnderPointer()
{
    QFETCH(int, delta);
    QFETCH(QPoint, pointer);
    QFETCH(double, scale);

    MainWindow window;
    showWide(&window);
    // Scrolled away from the top-left so there is range on both sides; at scroll 0 a zoom out
    // could not move the view left or up to keep the point.
    setScroll(window, QPoint(500, 400));
    // The net point under the pointer before the step; it must stay within one unit after it.
    const QPointF before = netAt(window, pointer);

    DrawWidget *widget = drawWidget(window);
    const QPointF at = widget->mapFrom(scrollArea(window)->viewport(), pointer);
    // Sent straight to the DrawWidget with Ctrl held, as wheelAt does for a point on the page.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);

    // Compared with a tolerance because sqrt(1.5) and 1/1.5 are not exact in floating point.
    QVERIFY(qAbs(window.drawProps().scale() - scale) < 1e-9);
    const QPointF after = netAt(window, pointer);
    QVERIFY2(distance(before, after) <= 1.0,
             qPrintable(QStringLiteral("(%1, %2) moved to (%3, %4)")
                            .arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));

    // Without Ctrl the wheel is left to the scroll area and the zoom stays.
    QWheelEvent plain(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &plain);
    // Not accepted shows the DrawWidget passed the plain wheel on; the check below shows the zoom
    // is unchanged.
    QVERIFY(!plain.isAccepted());
    QVERIFY(qAbs(window.drawProps().scale() - scale) < 1e-9);
}

void tst_Navigation::commandZoomKeepsCentre()
{
    MainWindow window;
    showWide(&window);
    setScroll(window, QPoint(600, 300));
    // The net point at the viewport's middle, which the zoom commands are expected to keep there.
    const QPointF centre = netAt(window, viewportCentre(window));
    action(window, QStringLiteral("actionZoomIn"))->trigger();
    // One Zoom In from 100% gives exactly 1.5, the same factor as one wheel notch.
    QCOMPARE(window.drawProps().scale(), 1.5);
    QVERIFY(distance(netAt(window, viewportCentre(window)), centre) <= 1.0);
    // Two steps out from 1.5 end at 1.5 / 1.5 / 1.5, about 0.667.
    action(window, QStringLiteral("actionZoomOut"))->trigger();
    action(window, QStringLiteral("actionZoomOut"))->trigger();
    // Each step rounds the scroll position to a pixel, half a pixel at
    // most, which is more than half a unit below 100%.
    QVERIFY(distance(netAt(window, viewportCentre(window)), centre) <= 2.0);
    // Zoom Full goes back to exactly 1.0 whatever steps came before, about the same centre.
    action(window, QStringLiteral("actionZoomFull"))->trigger();
    QCOMPARE(window.drawProps().scale(), 1.0);
    QVERIFY(distance(netAt(window, viewportCentre(window)), centre) <= 2.0);
}

void tst_Navigation::fitCommands_data()
{
    // Each row names a fixture and the fit command run after one Zoom In, so the fit always has an
    // enlarged view to change.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("actionName");

    QTest::newRow("large page, fit") << "viewer-wide.pnml" << "actionFitToWindow";
    QTest::newRow("large page, width") << "viewer-wide.pnml" << "actionZoomFitWidth";
    QTest::newRow("one place, fit") << "viewer-noname.pnml" << "actionFitToWindow";
}

void tst_Navigation::fitCommands()
{
    QFETCH(QString, file);
    QFETCH(QString, actionName);

    MainWindow window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadAndWait(window, dataFile(file)));
    // Zooming in first means the fit cannot pass merely because the page opened already fitted.
    action(window, QStringLiteral("actionZoomIn"))->trigger();
    action(window, actionName)->trigger();

    const double scale = window.drawProps().scale();
    // The fitted scale must lie above 0.1 and at most 10; a page tiny enough reaches the cap of
    // 10, handled in its own branch below.
    QVERIFY(scale > 0.1 && scale <= 10.0);
    const QSize page = drawWidget(window)->size();
    // maximumViewportSize is the room the viewport would have without scroll bars, the space a fit
    // can fill.
    const QSize room = scrollArea(window)->maximumViewportSize();
    QScrollBar *horizontal = scrollArea(window)->horizontalScrollBar();
    QScrollBar *vertical = scrollArea(window)->verticalScrollBar();
    // Nothing sticks out sideways, and the page is no smaller than it must.
    QCOMPARE(horizontal->maximum(), 0);
    if (actionName == QLatin1String("actionFitToWindow")) {
        QCOMPARE(vertical->maximum(), 0);
        // Below the cap one side must fill the room within 2 pixels of rounding, e.g. in a room
        // 780 wide a page at least 778 wide passes, or else a page filling the height; at the cap
        // the page stays smaller on both sides.
        if (scale < 10.0)
            QVERIFY2(page.width() >= room.width() - 2 || page.height() >= room.height() - 2,
                     qPrintable(QStringLiteral("%1 x %2 in %3 x %4").arg(page.width()).arg(page.height())
                                    .arg(room.width()).arg(room.height())));
        else
            QVERIFY(page.width() < room.width() && page.height() < room.height());
    } else {
        // Fit Width fills the viewport's width within 2 pixels and may leave vertical scrolling,
        // with the page taller than the vertical scroll range.
        QVERIFY(page.width() >= scrollArea(window)->viewport()->width() - 2);
        QVERIFY(page.height() > vertical->maximum());
    }
    // The zoom label shows the scale as a rounded percentage: 0.4 shows as 40%, 0.6667 as 67%.
    QCOMPARE(statusLabel(window, QStringLiteral("zoomLabel"))->text(),
             QStringLiteral("%1%").arg(qRound(scale * 100)));
}

void tst_Navigation::dragPansClickSteps()
{
    MainWindow window;
    showWide(&window);
    Net *top = window.rootNet();
    DrawWidget *widget = drawWidget(window);
    // The drawing starts on the top net, so any change of net below comes from a click into a
    // page.
    QCOMPARE(widget->net(), top);
    // The page "Deep" sits at (1600, 400); show it in the view's middle.
    setScroll(window, QPoint(1200, 150));
    // Widget coordinates of a point on the page box and of a background point 150 units left of it
    // and 100 up.
    const QPoint onPage = widget->toWidget(QPointF(1600, 400)).toPoint();
    const QPoint background = widget->toWidget(QPointF(1450, 300)).toPoint();
    // The page must be in sight in the viewport, or the presses below would not reach it.
    QVERIFY(scrollArea(window)->viewport()->rect().contains(widget->mapTo(scrollArea(window)->viewport(), onPage)));

    // Left drag on the empty background: the drawing follows the pointer.
    QPoint before = scroll(window);
    // A left press on the background then a move of (-60, -40): the scroll moves by (+60, +40),
    // the drawing following the pointer, and the cursor shows a closed hand while dragging.
    QTest::mousePress(widget, Qt::LeftButton, {}, background);
    QTest::mouseMove(widget, background + QPoint(-60, -40));
    QCOMPARE(widget->cursor().shape(), Qt::ClosedHandCursor);
    QCOMPARE(scroll(window), before + QPoint(60, 40));
    // Released at the pointer's present position as QCursor reports it after QTest's move.
    QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->mapFromGlobal(QCursor::pos()));
    // A drag keeps the same net shown, and the cursor returns to the arrow.
    QCOMPARE(widget->net(), top);
    QCOMPARE(widget->cursor().shape(), Qt::ArrowCursor);

    // Middle drag from the page: a pan, not a step into the page, though
    // the button comes up over the page.
    const QPoint page = widget->toWidget(QPointF(1600, 400)).toPoint();
    before = scroll(window);
    // A middle press on the page then a move of (+30, +30): the scroll moves by (-30, -30).
    QTest::mousePress(widget, Qt::MiddleButton, {}, page);
    QTest::mouseMove(widget, page + QPoint(30, 30));
    QCOMPARE(scroll(window), before - QPoint(30, 30));
    const QPoint release = widget->toWidget(QPointF(1600, 400)).toPoint();
    // The release lands on the page box again, so only the movement between press and release
    // keeps this from being taken as a step into the page.
    QTest::mouseRelease(widget, Qt::MiddleButton, {}, release);
    QCOMPARE(widget->net(), top);

    // A click without moving still steps in.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->toWidget(QPointF(1600, 400)).toPoint());
    // A still click on the box shows the sub-net of the page with id "deep".
    QCOMPARE(widget->net(), subNetOf(top, QStringLiteral("deep")));
}

void tst_Navigation::shortcutsTriggerActions_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QKeySequence>("keys");

    // Takes the first platform binding of a standard key; value(0) gives an empty sequence where
    // the platform has none, which the test rejects.
    const auto standard = [](QKeySequence::StandardKey key) { return QKeySequence::keyBindings(key).value(0); };
    QTest::newRow("open") << "actionOpen" << standard(QKeySequence::Open);
    QTest::newRow("print") << "actionPrint" << standard(QKeySequence::Print);
    QTest::newRow("reload") << "actionReload" << standard(QKeySequence::Refresh);
    QTest::newRow("zoom in") << "actionZoomIn" << standard(QKeySequence::ZoomIn);
    // A second binding of Zoom In besides the platform's standard one.
    QTest::newRow("zoom in, Ctrl+=") << "actionZoomIn" << QKeySequence(Qt::CTRL | Qt::Key_Equal);
    QTest::newRow("zoom out") << "actionZoomOut" << standard(QKeySequence::ZoomOut);
    QTest::newRow("100%") << "actionZoomFull" << QKeySequence(Qt::CTRL | Qt::Key_0);
    QTest::newRow("fit") << "actionFitToWindow" << QKeySequence(Qt::CTRL | Qt::Key_9);
    QTest::newRow("parent, Backspace") << "actionParentPage" << QKeySequence(Qt::Key_Backspace);
    QTest::newRow("parent, Alt+Up") << "actionParentPage" << QKeySequence(Qt::ALT | Qt::Key_Up);
    QTest::newRow("find") << "actionFind" << standard(QKeySequence::Find);
    // Some platforms bind no key to Quit; Ctrl+Q stands in there.
    QTest::newRow("quit") << "actionQuit"
                          << (QKeySequence::keyBindings(QKeySequence::Quit).isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q)
                                                                                      : standard(QKeySequence::Quit));
}

void tst_Navigation::shortcutsTriggerActions()
{
    QFETCH(QString, actionName);
    QFETCH(QKeySequence, keys);
    QVERIFY(!keys.isEmpty());

    MainWindow window;
    window.show();
    // Window shortcuts fire only in the active window, so activation is awaited before keys are
    // sent.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));
    // Focus goes to the drawing so no text field takes the keys first.
    drawWidget(window)->setFocus();

    QAction *command = action(window, actionName);
    // The exact sequence must be one of the action's own shortcuts.
    QVERIFY(command->shortcuts().contains(keys));
    // Shown in a menu, where the menu writes the key beside the text.
    bool inMenu = false;
    // findChildren searches recursively, so an entry in any menu or submenu of the window counts.
    for (const QMenu *menu : window.findChildren<QMenu *>())
        inMenu = inMenu || menu->actions().contains(command);
    QVERIFY(inMenu);

    QSignalSpy triggered(command, &QAction::triggered);
    // Open and Print bring up their dialogs; they are cancelled.
    m_answerer.expect(ModalAnswerer::reject());
    QTest::keySequence(&window, keys);
    // Exactly one trigger, and no modal dialog left open afterwards.
    QCOMPARE(triggered.count(), 1);
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_Navigation::statusBarShowsZoomAndPage()
{
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));
    QLabel *zoom = statusLabel(window, QStringLiteral("zoomLabel"));
    QLabel *page = statusLabel(window, QStringLiteral("pageLabel"));
    // The fixture opens at 100% on its top net, whose name is "Viewer test".
    QCOMPARE(zoom->text(), QStringLiteral("100%"));
    QCOMPARE(page->text(), QStringLiteral("Viewer test"));
    action(window, QStringLiteral("actionZoomOut"))->trigger();
    // One Zoom Out from 1.0 gives 1/1.5, about 0.667, shown rounded as 67%.
    QCOMPARE(zoom->text(), QStringLiteral("67%"));

    // The first page's sub-net and, inside it, the first page's sub-net again: two levels below
    // the top.
    Net *sub = window.rootNet()->pages.at(0)->subNet.get();
    Net *deeper = sub->pages.at(0)->subNet.get();
    drawWidget(window)->setNet(deeper);
    // The page label joins the names from the top down with " / ".
    QCOMPARE(page->text(), QStringLiteral("Viewer test / Sub page / pg3"));
    // The tree follows the page shown, however it was reached.
    QCOMPARE(tree(window)->currentItem()->text(0), QStringLiteral("pg3"));
    // Parent Page climbs one level per trigger.
    action(window, QStringLiteral("actionParentPage"))->trigger();
    QCOMPARE(drawWidget(window)->net(), sub);
    QCOMPARE(page->text(), QStringLiteral("Viewer test / Sub page"));
    QCOMPARE(tree(window)->currentItem()->text(0), QStringLiteral("Sub page"));
    // The first of these reaches the top; the second finds the top already shown and the view
    // stays there.
    action(window, QStringLiteral("actionParentPage"))->trigger();
    action(window, QStringLiteral("actionParentPage"))->trigger();
    QCOMPARE(drawWidget(window)->net(), window.rootNet());
}

void tst_Navigation::recentFilesRoundTrip()
{
    QStringList copies;
    // Twelve distinct copies, more than the list keeps, opened oldest first.
    for (int i = 0; i < 12; ++i)
        copies << scratchCopy(QStringLiteral("viewer-noname.pnml"), QStringLiteral("recent%1.pnml").arg(i));
    {
        MainWindow window;
        window.show();
        for (const QString &copy : copies)
            QVERIFY(loadAndWait(window, copy));
        // Opening one again moves it to the front instead of adding it.
        QVERIFY(loadAndWait(window, copies.at(5)));
        // The first window closes and is destroyed at the end of the block; the second window must
        // read the list back from settings.
        window.close();
    }
    // Newest first, at most ten: recent5 was reopened last, then 11 down to 6, then 4, 3 and 2; 0
    // and 1 fell off when the list passed ten.
    QStringList expected { copies.at(5), copies.at(11), copies.at(10), copies.at(9), copies.at(8),
                           copies.at(7), copies.at(6), copies.at(4), copies.at(3), copies.at(2) };

    MainWindow window;
    window.show();
    QCOMPARE(window.recentFiles(), expected);
    auto *menu = window.findChild<QMenu *>(QStringLiteral("menuRecent"));
    QList<QAction *> entries;
    // File entries are the actions that are not separators and have no object name; named commands
    // such as Clear are left out.
    for (QAction *entry : menu->actions()) {
        if (!entry->isSeparator() && entry->objectName().isEmpty())
            entries << entry;
    }
    QCOMPARE(entries.size(), 10);
    // Entry texts start with an accelerator number, "&1 " for the first.
    QVERIFY(entries.first()->text().startsWith(QLatin1String("&1 ")));
    QVERIFY(entries.first()->text().endsWith(QLatin1String("recent5.pnml")));
    // The fourth entry is recent9 by the expected order above, so the title and the front of the
    // list must then name recent9.
    entries.at(3)->trigger();
    QVERIFY(waitForLoad(window));
    QCOMPARE(window.windowTitle(), QStringLiteral("recent9.pnml - Marula"));
    QCOMPARE(window.recentFiles().first(), copies.at(9));

    // Clearing empties both the window's list and the stored setting.
    action(window, QStringLiteral("actionClearRecent"))->trigger();
    QVERIFY(window.recentFiles().isEmpty());
    QVERIFY(QSettings().value(QStringLiteral("General/RecentFiles")).toStringList().isEmpty());
}

void tst_Navigation::missingRecentFileIsRemoved()
{
    const QString kept = scratchCopy(QStringLiteral("viewer-noname.pnml"), QStringLiteral("kept.pnml"));
    const QString gone = scratchCopy(QStringLiteral("viewer-pages.pnml"), QStringLiteral("gone.pnml"));
    MainWindow window;
    window.show();
    // gone is opened before kept, so kept is at the front and gone second.
    QVERIFY(loadAndWait(window, gone));
    QVERIFY(loadAndWait(window, kept));
    // Deleted only after opening, so the menu still holds an entry for it.
    QVERIFY(QFile::remove(gone));

    auto *menu = window.findChild<QMenu *>(QStringLiteral("menuRecent"));
    QAction *entry = nullptr;
    for (QAction *candidate : menu->actions()) {
        // Entries carry their full path in data(), compared here rather than the display text.
        if (candidate->data().toString() == gone)
            entry = candidate;
    }
    QVERIFY(entry);
    entry->trigger();
    // No dialog is shown for the missing file: the window keeps kept.pnml, both lists drop the
    // entry, and the status bar names the file.
    QCOMPARE(m_answerer.seen().size(), 0);
    QCOMPARE(window.windowTitle(), QStringLiteral("kept.pnml - Marula"));
    QCOMPARE(window.recentFiles(), QStringList { kept });
    QCOMPARE(QSettings().value(QStringLiteral("General/RecentFiles")).toStringList(), QStringList { kept });
    QVERIFY(window.statusBar()->currentMessage().contains(QLatin1String("gone.pnml")));
    QVERIFY(window.statusBar()->currentMessage().contains(QLatin1String("removed from the recent files")));
}

void tst_Navigation::dropOpensFile()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint at = window.rect().center();

    QMimeData text;
    // A .txt url, which need not exist, must be refused at drag enter.
    text.setUrls({ QUrl::fromLocalFile(m_workDir.filePath(QStringLiteral("notes.txt"))) });
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &refused);
    QVERIFY(!refused.isAccepted());

    QMimeData pnml;
    const QString path = dataFile(QStringLiteral("viewer-pages.pnml"));
    pnml.setUrls({ QUrl::fromLocalFile(path) });
    // A PNML url is accepted on enter and then opened on drop.
    QDragEnterEvent enter(at, Qt::CopyAction, &pnml, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &pnml, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(waitForLoad(window));
    QVERIFY(window.rootNet());
    QCOMPARE(window.windowTitle(), QStringLiteral("viewer-pages.pnml - Marula"));
}

void tst_Navigation::windowAndDocksRemembered()
{
    const QRect geometry(60, 70, 720, 540);
    {
        MainWindow window;
        // The overview and the messages start hidden.
        QVERIFY(window.findChild<QDockWidget *>(QStringLiteral("overviewDock"))->isHidden());
        QVERIFY(window.findChild<QDockWidget *>(QStringLiteral("messagesDock"))->isHidden());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Set once the window is exposed, so this is the geometry in effect when it closes.
        window.setGeometry(geometry);
        window.findChild<QDockWidget *>(QStringLiteral("overviewDock"))->show();
        // Lets the dock's show take effect before the window closes.
        QCoreApplication::processEvents();
        window.close();
    }
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The second window starts at the stored size and position, with the overview shown and the
    // messages still hidden.
    QCOMPARE(window.size(), geometry.size());
    QCOMPARE(window.geometry().topLeft(), geometry.topLeft());
    QVERIFY(window.findChild<QDockWidget *>(QStringLiteral("overviewDock"))->isVisible());
    QVERIFY(!window.findChild<QDockWidget *>(QStringLiteral("messagesDock"))->isVisible());
}

void tst_Navigation::reloadKeepsPlace()
{
    const QString path = scratchCopy(QStringLiteral("viewer-wide.pnml"));
    MainWindow window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadAndWait(window, path));
    // The place kept across reload: the "deep" sub-page at 150%, scrolled to (700, 450).
    drawWidget(window)->setNet(subNetOf(window.rootNet(), QStringLiteral("deep")));
    action(window, QStringLiteral("actionZoomFull"))->trigger();
    action(window, QStringLiteral("actionZoomIn"))->trigger();
    setScroll(window, QPoint(700, 450));
    const QPoint place = scroll(window);
    // Confirms this scroll range allows (700, 450), so the match after reload is not a result of
    // clamping.
    QCOMPARE(place, QPoint(700, 450));

    // The file gains a node on the top page; the place stays.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray content = file.readAll();
    // The new place goes in front of the first arc with id "a1"; if the fixture lacked that text
    // nothing would change and the findById check below would fail.
    content.replace("<arc id=\"a1\"", "<place id=\"added\"><graphics><position x=\"500\" y=\"500\"/></graphics></place>\n    <arc id=\"a1\"");
    // Truncating the handle opened ReadWrite before writing leaves the file with only the new
    // content.
    file.resize(0);
    file.write(content);
    file.close();

    Net *before = window.rootNet();
    action(window, QStringLiteral("actionReload"))->trigger();
    QVERIFY(waitForLoad(window));
    // A reload builds a new root net, so the sub-net is looked up again in the new root instead of
    // reusing old pointers.
    QVERIFY(window.rootNet() != before);
    QVERIFY(window.rootNet()->findById(QStringLiteral("added")));
    QCOMPARE(drawWidget(window)->net(), subNetOf(window.rootNet(), QStringLiteral("deep")));
    // Page, zoom, scroll position and the tree's current item all carry over the reload.
    QCOMPARE(window.drawProps().scale(), 1.5);
    QCOMPARE(scroll(window), place);
    QCOMPARE(tree(window)->currentItem()->text(0), QStringLiteral("Deep"));
}

void tst_Navigation::reloadOfVanishedPageShowsTop()
{
    const QString path = scratchCopy(QStringLiteral("viewer-pages.pnml"));
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, path));
    Net *sub = window.rootNet()->pages.at(0)->subNet.get();
    // Shows pg3's net, two levels below the top, inside the first page's sub-net.
    drawWidget(window)->setNet(sub->pages.at(0)->subNet.get());

    // The innermost page is gone: the view stays as deep as pages remain.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray content = file.readAll();
    // Cuts from '<page id="pg3">' through the next '</page>', which removes pg3 whole only while
    // it holds no nested page.
    const int start = content.indexOf("<page id=\"pg3\">");
    const int end = content.indexOf("</page>", start) + int(qstrlen("</page>"));
    // start > 0 also rejects indexOf's -1 for a missing tag, and end > start rejects a missing
    // closing tag, where -1 plus the tag's length lands before start.
    QVERIFY(start > 0 && end > start);
    content.remove(start, end - start);
    file.resize(0);
    file.write(content);
    file.close();

    // reloadFile is called directly here rather than through the Reload action.
    window.reloadFile();
    QVERIFY(waitForLoad(window));
    // The view falls back to the deepest level still present: the first page's sub-net.
    QCOMPARE(drawWidget(window)->net(), window.rootNet()->pages.at(0)->subNet.get());
}

void tst_Navigation::findStepsToElement()
{
    MainWindow window;
    showWide(&window);
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *edit = window.findChild<QLineEdit *>(QStringLiteral("findEdit"));
    QVERIFY(edit);
    // The find bar stays hidden until Find is pressed, and then takes the focus.
    QVERIFY(!edit->isVisible());

    QTest::keySequence(&window, QKeySequence::Find);
    QVERIFY(edit->isVisible());
    QVERIFY(edit->hasFocus());
    // Mixed case, so the match must ignore case.
    QTest::keyClicks(edit, QStringLiteral("neEDle"));
    QTest::keyClick(edit, Qt::Key_Return);

    // On the sub-page, centred and marked.
    Net *deep = subNetOf(window.rootNet(), QStringLiteral("deep"));
    QCOMPARE(drawWidget(window)->net(), deep);
    const Connectable *needle = deep->findById(QStringLiteral("needle"));
    QCOMPARE(drawWidget(window)->highlight(), needle);
    // The match is centred within 2 units and its page is current in the tree.
    QVERIFY(distance(netAt(window, viewportCentre(window)), QPointF(needle->x, needle->y)) <= 2.0);
    QCOMPARE(tree(window)->currentItem()->text(0), QStringLiteral("Deep"));

    // Enter goes on to the next match, across pages and round again; ids
    // match as names do.
    edit->setText(QStringLiteral("north"));
    // "north" matches nw and then ne on the top page, and a third Enter wraps back to nw.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(drawWidget(window)->highlight(), window.rootNet()->findById(QStringLiteral("nw")));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(drawWidget(window)->highlight(), window.rootNet()->findById(QStringLiteral("ne")));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(drawWidget(window)->highlight(), window.rootNet()->findById(QStringLiteral("nw")));
    // findNext can be called directly and returns whether anything matched; "FAR" finds the
    // element "far" on the deep page.
    QVERIFY(window.findNext(QStringLiteral("FAR")));
    QCOMPARE(drawWidget(window)->highlight(), deep->findById(QStringLiteral("far")));

    // With no match the highlight is cleared and the status bar repeats the search text.
    QVERIFY(!window.findNext(QStringLiteral("no such thing")));
    QVERIFY(!drawWidget(window)->highlight());
    QVERIFY(window.statusBar()->currentMessage().contains(QLatin1String("no such thing")));
}

void tst_Navigation::overviewFollowsAndMovesView()
{
    MainWindow window;
    showWide(&window);
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Ctrl+Shift+O shows the overview dock.
    QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    auto *overview = window.findChild<OverviewWidget *>();
    QVERIFY(overview->isVisible());

    // At another zoom too: the frame is in the page's units.
    action(window, QStringLiteral("actionZoomIn"))->trigger();
    setScroll(window, QPoint(300, 200));
    // visibleRect is in net units: its top-left is the net point at the viewport's top-left, and
    // its sides times the zoom of 1.5 equal the viewport's within 1.5 pixels.
    const QRectF visible = overview->visibleRect();
    QVERIFY(distance(visible.topLeft(), netAt(window, QPoint(0, 0))) <= 1.0);
    const QWidget *viewport = scrollArea(window)->viewport();
    QVERIFY(qAbs(visible.width() * 1.5 - viewport->width()) <= 1.5);
    QVERIFY(qAbs(visible.height() * 1.5 - viewport->height()) <= 1.5);

    // Pressing and dragging in the overview centres the view there.
    const QPointF target(1000, 760);
    // The press alone recentres the view on the point, before any move.
    QTest::mousePress(overview, Qt::LeftButton, {}, overview->toWidget(target).toPoint());
    // One pixel of the overview spans some ten units of the page.
    QVERIFY(distance(netAt(window, viewportCentre(window)), target) < 20);
    QVERIFY(distance(overview->visibleRect().center(), target) < 20);
    const QPointF further(1300, 900);
    // Dragging keeps recentring the view as the pointer moves.
    QTest::mouseMove(overview, overview->toWidget(further).toPoint());
    QVERIFY(distance(overview->visibleRect().center(), further) < 20);
    QTest::mouseRelease(overview, Qt::LeftButton, {}, overview->toWidget(further).toPoint());
}

void tst_Navigation::messagesListDiagnostics()
{
    const QString path = dataFile(QStringLiteral("viewer-partial.pnml"));
    // Reading the file directly gives the count the window is expected to show.
    const PnmlReadResult read = readPnmlFile(path);
    // One for each unknown element, not one for each of its tags.
    QCOMPARE(read.diagnosticCount, qint64(2));

    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, path));
    QLabel *summary = statusLabel(window, QStringLiteral("diagnosticsLabel"));
    QVERIFY(summary->isVisible());
    // The summary label carries the reader's count in its text.
    QCOMPARE(summary->text(), QStringLiteral("%1 elements of this file were not understood").arg(read.diagnosticCount));

    auto *dock = window.findChild<QDockWidget *>(QStringLiteral("messagesDock"));
    QAction *toggle = nullptr;
    // The toggle is the View menu entry whose text is "&Messages".
    for (QAction *entry : window.findChild<QMenu *>(QStringLiteral("menuView"))->actions()) {
        if (entry->text() == QLatin1String("&Messages"))
            toggle = entry;
    }
    QVERIFY(toggle);
    QCOMPARE(toggle->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Pressing the toggle's own shortcut opens the dock.
    QTest::keySequence(&window, toggle->shortcut());
    QVERIFY(dock->isVisible());
    const QString log = window.findChild<QPlainTextEdit *>(QStringLiteral("messagesView"))->toPlainText();
    // The unknown <capacity> is on line 8, <priority> on line 12.
    QVERIFY2(log.contains(QLatin1String("viewer-partial.pnml:8:")), qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("capacity")), qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("viewer-partial.pnml:12:")), qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("priority")), qPrintable(log));

    // A file read in full clears both.
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-noname.pnml"))));
    QVERIFY(!summary->isVisible());
    QVERIFY(!window.findChild<QPlainTextEdit *>(QStringLiteral("messagesView"))->toPlainText().contains(QLatin1String("partial")));
}

void tst_Navigation::messagesGroupedByKind_data()
{
    // Diagnostics as "kind:line:column:message", kind L (lost) or R (read
    // past on purpose), in the file's order.
    QTest::addColumn<QStringList>("diagnostics");
    QTest::addColumn<qint64>("lostCount");
    QTest::addColumn<qint64>("readPastCount");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QStringList>("lines");

    // Group headings take the group's count in parentheses.
    const QString lost = QStringLiteral("Not understood, their meaning is lost (%1):");
    const QString readPast = QStringLiteral("Read past on purpose, nothing of the net is lost (%1):");
    // With nothing at all a single line says the file was read completely.
    QTest::newRow("nothing to report") << QStringList() << qint64(0) << qint64(0) << QStringList()
                                       << QStringList{ "f.pnml: read completely, nothing to report" };
    // Lost entries come before read-past ones whatever their order in the file, a blank line
    // separates the groups, and a column of 0 is left out, as in "f.pnml:9: fill".
    QTest::newRow("kinds grouped, each under its count")
        << QStringList{ "R:3:5:offset", "L:8:3:capacity", "R:9:0:fill" } << qint64(1) << qint64(2) << QStringList()
        << QStringList{ lost.arg(1), "f.pnml:8:3: capacity", "", readPast.arg(2), "f.pnml:3:5: offset",
                        "f.pnml:9: fill" };
    QTest::newRow("only read past") << QStringList{ "R:4:2:offset" } << qint64(0) << qint64(1) << QStringList()
                                    << QStringList{ readPast.arg(1), "f.pnml:4:2: offset" };
    // The total 1001 exceeds the one diagnostic kept: the heading shows the total in the locale's
    // format and a last line reports the 1000 not kept.
    QTest::newRow("more than were kept")
        << QStringList{ "L:8:3:capacity" } << qint64(1001) << qint64(0) << QStringList()
        << QStringList{ lost.arg(QLocale().toString(1001)), "f.pnml:8:3: capacity",
                        "f.pnml: 1000 more messages were not kept" };
    // Notices of the file get their own heading ahead of the diagnostics, each prefixed with the
    // file's name.
    QTest::newRow("problems of the file first")
        << QStringList{ "L:8:3:capacity" } << qint64(1) << qint64(0) << QStringList{ "Line 2: arc without end" }
        << QStringList{ "Problems in the file (1):", "f.pnml: Line 2: arc without end", "", lost.arg(1),
                        "f.pnml:8:3: capacity" };
}

void tst_Navigation::messagesGroupedByKind()
{
    QFETCH(QStringList, diagnostics);
    QFETCH(qint64, lostCount);
    QFETCH(qint64, readPastCount);
    QFETCH(QStringList, notices);
    QFETCH(QStringList, lines);

    PnmlReadResult result;
    for (const QString &entry : diagnostics) {
        // Only parts 0 to 3 are used, so message texts in the rows must hold no colon.
        const QStringList parts = entry.split(QLatin1Char(':'));
        PnmlDiagnostic diagnostic;
        // Any kind other than "R" counts as not understood.
        diagnostic.kind = parts.at(0) == QLatin1String("R") ? PnmlDiagnostic::ReadPast : PnmlDiagnostic::NotUnderstood;
        diagnostic.line = parts.at(1).toLongLong();
        diagnostic.column = parts.at(2).toLongLong();
        diagnostic.message = parts.at(3);
        result.diagnostics.append(diagnostic);
    }
    // The counts are set apart from the list, so they may exceed it, as in the 1001 row.
    result.diagnosticCount = lostCount;
    result.readPastCount = readPastCount;
    result.notices = notices;
    // Only the file's name appears in the lines, as "f.pnml", not the folders before it.
    QCOMPARE(messageLines(QStringLiteral("/some/where/f.pnml"), result), lines);
}

// A net name far longer than the window is wide, and a long message: the
// window keeps its size, the texts are cut with an ellipsis where they would
// meet, and their tooltips hold them whole.
void tst_Navigation::statusTextsNeverWidenTheWindow()
{
    // Twenty repeats with the trailing space trimmed, far wider than a 640-pixel window.
    const QByteArray name = QByteArray("A very long net name ").repeated(20).trimmed();
    const QString path = m_workDir.filePath(QStringLiteral("longname.pnml"));
    // The unknown element gives the file a diagnostic, so more permanent labels share the bar's
    // width.
    QVERIFY(writeFile(path, "<pnml><net id=\"n\"><name><text>" + name + "</text></name><page id=\"pg\">"
                            "<place id=\"p\"><graphics><position x=\"50\" y=\"50\"/></graphics></place>"
                            "<unknownThing/></page></net></pnml>"));
    MainWindow window;
    window.resize(640, 480);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadAndWait(window, path));
    QCoreApplication::processEvents();
    QCOMPARE(window.width(), 640);

    auto *page = window.findChild<ElidedLabel *>(QStringLiteral("pageLabel"));
    QVERIFY(page);
    // text() keeps the whole name, while shownText() is the cut version ending in an ellipsis,
    // U+2026.
    QVERIFY(page->text().startsWith(QString::fromUtf8(name)));
    QVERIFY(page->isElided());
    QVERIFY(page->shownText().endsWith(QChar(0x2026)));
    QVERIFY(page->geometry().right() < window.width());

    auto *bar = qobject_cast<StatusBar *>(window.statusBar());
    QVERIFY(bar);
    const QString message = QStringLiteral("for 1 place ").repeated(40);
    bar->showMessage(message);
    QCoreApplication::processEvents();
    QCOMPARE(window.width(), 640);
    QVERIFY(bar->shownMessage().endsWith(QChar(0x2026)));
    // The shown message fits within the message rectangle in the bar's own font.
    QVERIFY(bar->fontMetrics().horizontalAdvance(bar->shownMessage()) <= bar->messageRect().width());
    // The message ends before the first text of the permanent area.
    for (const QLabel *label : bar->findChildren<QLabel *>()) {
        if (label->isVisible())
            QVERIFY2(bar->messageRect().right() < label->geometry().left(), qPrintable(label->objectName()));
    }
}

void tst_Navigation::busyMessageOutlastsOthers()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *bar = qobject_cast<StatusBar *>(window.statusBar());
    QVERIFY(bar);
    const QString busy = QStringLiteral("Placing the labels of this page...");
    // The busy message is what the bar returns to whenever other messages end.
    bar->setBusyMessage(busy);
    QCOMPARE(bar->currentMessage(), busy);

    // A menu's help text while the pointer rests on an item, and after.
    QStatusTipEvent tip(QStringLiteral("Open a PNML file"));
    QApplication::sendEvent(&window, &tip);
    QCOMPARE(bar->currentMessage(), QStringLiteral("Open a PNML file"));
    // An empty tip, as sent when the pointer leaves a menu item, brings the busy message back.
    QStatusTipEvent none{ QString() };
    QApplication::sendEvent(&window, &none);
    QCOMPARE(bar->currentMessage(), busy);
    // A timed message, and after it.
    bar->showMessage(QStringLiteral("File loaded"), 1);
    QCOMPARE(bar->currentMessage(), QStringLiteral("File loaded"));
    QVERIFY(QTest::qWaitFor([bar, &busy] { return bar->currentMessage() == busy; }));
    bar->clearMessage();
    QCOMPARE(bar->currentMessage(), busy);

    // Only clearing the busy message itself leaves the bar empty.
    bar->clearBusyMessage();
    QVERIFY(bar->currentMessage().isEmpty());
}

void tst_Navigation::layoutNoticeStays()
{
    // No node has a position: Graphviz lays the page out.
    const QString path = m_workDir.filePath(QStringLiteral("unplaced.pnml"));
    QVERIFY(writeFile(path, "<pnml><net id=\"n\"><page id=\"pg\"><place id=\"p\"/><transition id=\"t\"/>"
                            "<arc id=\"a\" source=\"p\" target=\"t\"/></page></net></pnml>"));
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, path));
    auto *notice = window.findChild<QLabel *>(QStringLiteral("layoutLabel"));
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QVERIFY2(notice->text().contains(QLatin1String("Graphviz")), qPrintable(notice->text()));
    // Not a message that goes by itself: the next file decides.
    window.statusBar()->clearMessage();
    QVERIFY(notice->isVisible());
    // The next file, whose nodes have positions, hides the notice.
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-noname.pnml"))));
    QVERIFY(!notice->isVisible());
}

void tst_Navigation::lonePageOpensOnContent()
{
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-lonepage.pnml"))));
    Net *top = window.rootNet();
    QVERIFY(top);
    // The document's top level holds the page "page0", and the window opens on that page's net
    // rather than the top.
    Net *content = subNetOf(top, QStringLiteral("page0"));
    QVERIFY(content);
    QCOMPARE(drawWidget(window)->net(), content);
    QCOMPARE(treeItemNet(tree(window)->currentItem()), content);
    // Stepping out shows the net's own level.
    action(window, QStringLiteral("actionParentPage"))->trigger();
    QCOMPARE(drawWidget(window)->net(), top);
    // The tree's first top-level item stands for the net's own level.
    QCOMPARE(tree(window)->currentItem(), tree(window)->topLevelItem(0));

    // A top level with nodes of its own opens on itself.
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));
    QCOMPARE(drawWidget(window)->net(), window.rootNet());
}

void tst_Navigation::everyNetInTree()
{
    const QString path = dataFile(QStringLiteral("viewer-twonets.pnml"));
    // Skipped when the reader returns no preceding nets for this two-net document.
    if (readPnmlFile(path).precedingNets.empty())
        QSKIP("The reader keeps only the last net of a document yet");

    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, path));
    QTreeWidget *nets = tree(window);
    QCOMPARE(nets->topLevelItemCount(), 2);
    // Tree items follow the order of the nets in the document.
    QCOMPARE(nets->topLevelItem(0)->text(0), QStringLiteral("First net"));
    QCOMPARE(nets->topLevelItem(1)->text(0), QStringLiteral("second"));
    const QList<Net *> tops = window.topNets();
    QCOMPARE(tops.size(), 2);
    // rootNet is the document's last net, while the view opens on the first.
    QCOMPARE(tops.last(), window.rootNet());
    // The first net of the document is shown first; each is reachable.
    QCOMPARE(drawWidget(window)->net(), tops.first());
    QVERIFY(tops.first()->findById(QStringLiteral("fp")));
    // The signal is emitted directly, as a click on the second item would emit it.
    emit nets->itemClicked(nets->topLevelItem(1), 0);
    QCOMPARE(drawWidget(window)->net(), tops.last());
    QVERIFY(tops.last()->findById(QStringLiteral("st")));
    QCOMPARE(statusLabel(window, QStringLiteral("pageLabel"))->text(), QStringLiteral("second"));
}

void tst_Navigation::terminalQuietUnlessVerbose()
{
    const QLoggingCategory &reader = lcPnml();
    const QLoggingCategory &render = lcRender();
    // In quiet mode both the reader's warnings and the drawing's debug lines are off.
    setTerminalLogging(false);
    QVERIFY(!reader.isWarningEnabled());
    QVERIFY(!render.isDebugEnabled());
    // Other programs' and Qt's own warnings still come through.
    QVERIFY(QLoggingCategory("qt.core").isWarningEnabled());
    setTerminalLogging(true);
    QVERIFY(reader.isWarningEnabled());
    // The drawing's debug lines stay off unless asked for by name.
    QVERIFY(!render.isDebugEnabled());
    // Clears the filter rules so later tests log with the default rules.
    QLoggingCategory::setFilterRules(QString());
}

void tst_Navigation::everyFieldIsNamed()
{
    MainWindow window;
    window.show();
    DrawProps props;
    // The dialogs are built on a DrawProps with defaults and never shown; only their widget trees
    // are inspected.
    props.setDefaults();
    PrefDialog preferences(&props, &window);
    BatchConvertDialog batch(props, &window);
    QStringList unnamed;
    for (QWidget *top : { static_cast<QWidget *>(&window), static_cast<QWidget *>(&preferences),
                          static_cast<QWidget *>(&batch) }) {
        for (QWidget *widget : top->findChildren<QWidget *>()) {
            // Fields are buttons, line edits, spin boxes, combo boxes, item views and text
            // editors; other widgets are not checked.
            const bool field = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
                || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget)
                || qobject_cast<QAbstractItemView *>(widget) || qobject_cast<QPlainTextEdit *>(widget)
                || qobject_cast<QTextEdit *>(widget);
            // The parts Qt builds inside its own widgets are not ours.
            if (!field || widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")))
                continue;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
            // A field passes with either a tooltip or an accessible name; failures are collected
            // as "top/field" so one run lists them all.
            if (widget->toolTip().isEmpty() && name.isEmpty())
                unnamed << QStringLiteral("%1/%2").arg(top->objectName(), widget->objectName());
        }
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1String(", "))));
}

void tst_Navigation::findEscapeAndShiftEnter()
{
    MainWindow window;
    showWide(&window);
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *edit = window.findChild<QLineEdit *>(QStringLiteral("findEdit"));
    QTest::keySequence(&window, QKeySequence::Find);
    QVERIFY(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("north"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(drawWidget(window)->highlight(), window.rootNet()->findById(QStringLiteral("nw")));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(drawWidget(window)->highlight(), window.rootNet()->findById(QStringLiteral("ne")));
    // Shift+Enter steps back, and round from the first to the last.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(drawWidget(window)->highlight(), window.rootNet()->findById(QStringLiteral("nw")));
    // From nw, the first match, Shift+Enter wraps round to ne, the last.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(drawWidget(window)->highlight(), window.rootNet()->findById(QStringLiteral("ne")));

    // Escape closes the bar; the keys go back to the view.
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(!edit->isVisible());
    // Focus goes back to the scroll area, not to the find bar.
    QVERIFY(scrollArea(window)->hasFocus());
}

void tst_Navigation::treeFollowsKeys()
{
    MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));
    Net *top = window.rootNet();
    QTreeWidget *pages = tree(window);
    pages->setFocus();
    // The tree starts on the top net's item.
    QCOMPARE(pages->currentItem()->text(0), QStringLiteral("Viewer test"));

    // The arrow keys move the current item, and the drawing follows.
    QTest::keyClick(pages, Qt::Key_Down);
    QCOMPARE(pages->currentItem()->text(0), QStringLiteral("Sub page"));
    QCOMPARE(drawWidget(window)->net(), subNetOf(top, QStringLiteral("pg1")));
    // Arrow keys change the page shown but leave the keys with the tree.
    QVERIFY(pages->hasFocus());
    QTest::keyClick(pages, Qt::Key_Up);
    QCOMPARE(drawWidget(window)->net(), top);

    // Enter and Space step in: the page is shown and the view takes the keys.
    QTest::keyClick(pages, Qt::Key_Down);
    QTest::keyClick(pages, Qt::Key_Return);
    QCOMPARE(drawWidget(window)->net(), subNetOf(top, QStringLiteral("pg1")));
    QVERIFY(scrollArea(window)->hasFocus());
    // Back out with the key of Up to Parent Page, then Space from the tree.
    QTest::keyClick(scrollArea(window), Qt::Key_Backspace);
    QCOMPARE(drawWidget(window)->net(), top);
    QCOMPARE(pages->currentItem()->text(0), QStringLiteral("Viewer test"));
    pages->setFocus();
    QTest::keyClick(pages, Qt::Key_Down);
    QTest::keyClick(pages, Qt::Key_Space);
    QCOMPARE(drawWidget(window)->net(), subNetOf(top, QStringLiteral("pg1")));
    // Space steps in just as Enter does and hands the keys to the view.
    QVERIFY(scrollArea(window)->hasFocus());
}

void tst_Navigation::dropTakesPnmlKindsAsCopy_data()
{
    // Rows pair a file name, the drop actions offered and whether the drag is taken: .pnml, .apnml
    // and .xml in any case are taken, and only when Copy is among the actions offered.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("offered");
    QTest::addColumn<bool>("taken");

    QTest::newRow("pnml, move offered too") << "net.pnml" << int(Qt::CopyAction | Qt::MoveAction) << true;
    QTest::newRow("apnml") << "net.apnml" << int(Qt::CopyAction | Qt::MoveAction) << true;
    QTest::newRow("xml, upper case") << "NET.XML" << int(Qt::CopyAction) << true;
    QTest::newRow("text") << "net.txt" << int(Qt::CopyAction) << false;
    QTest::newRow("pnml, move only") << "only.pnml" << int(Qt::MoveAction) << false;
}

void tst_Navigation::dropTakesPnmlKindsAsCopy()
{
    QFETCH(QString, name);
    QFETCH(int, offered);
    QFETCH(bool, taken);

    // Every row copies the same PNML fixture under its own name, so only the name decides.
    const QString path = scratchCopy(QStringLiteral("viewer-pages.pnml"), name);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint at = window.rect().center();
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(path) });
    // The int column is turned back into Qt::DropActions.
    const auto actions = Qt::DropActions(offered);
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QCOMPARE(enter.isAccepted(), taken);
    if (!taken)
        return;
    // Copy is chosen even when Move is offered too.
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QVERIFY(waitForLoad(window));
    QVERIFY(window.rootNet());
    // Copied, not moved: the file is where it was.
    QVERIFY(QFile::exists(path));
}

void tst_Navigation::blankAreaPansAndZooms_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::newRow("100%, blank below") << "actionZoomFull";
    QTest::newRow("fitted, blank above and below") << "actionFitToWindow";
}

// The view's background beside and below the page is as good a place to
// drag and to zoom as the page's own.
void tst_Navigation::blankAreaPansAndZooms()
{
    QFETCH(QString, actionName);
    MainWindow window;
    showAfter(&window, QStringLiteral("strip"), actionName);
    DrawWidget *widget = drawWidget(window);
    QWidget *viewport = scrollArea(window)->viewport();
    // A point a third of the way across and halfway between the page's bottom and the viewport's
    // bottom: below the page, still in the view; a lambda, because the page's geometry changes
    // with the zoom.
    const auto blankBelow = [&] {
        return QPoint(viewport->width() / 3, (widget->geometry().bottom() + viewport->height()) / 2);
    };
    QPoint blank = blankBelow();
    QVERIFY2(!widget->geometry().contains(blank) && viewport->rect().contains(blank),
             qPrintable(QStringLiteral("page at %1,%2 %3 x %4").arg(widget->x()).arg(widget->y())
                            .arg(widget->width()).arg(widget->height())));

    // Ctrl+wheel zooms about the pointer: the page overflows sideways after
    // the step, so the column under the pointer stays.
    const double scale = window.drawProps().scale();
    // Only the column under the pointer is checked, since the point lies below the page.
    const double column = netAt(window, blank).x();
    wheelAt(window, blank);
    // One notch multiplies the scale by 1.5 from any start.
    QCOMPARE(window.drawProps().scale(), scale * 1.5);
    QVERIFY(scrollArea(window)->horizontalScrollBar()->maximum() > 0);
    QVERIFY2(qAbs(netAt(window, blank).x() - column) <= 1.0,
             qPrintable(QStringLiteral("%1 moved to %2").arg(column).arg(netAt(window, blank).x())));

    // A left drag from the blank: the drawing follows the pointer.
    blank = blankBelow();
    QVERIFY(!widget->geometry().contains(blank));
    // Scrolled to x 100 so the pans below stay within the range.
    setScroll(window, QPoint(100, 0));
    const QPoint before = scroll(window);
    // The events go to the viewport, since the point lies outside the DrawWidget.
    QTest::mousePress(viewport, Qt::LeftButton, {}, blank);
    QTest::mouseMove(viewport, blank + QPoint(-70, 0));
    QCOMPARE(viewport->cursor().shape(), Qt::ClosedHandCursor);
    QCOMPARE(scroll(window), before + QPoint(70, 0));
    // Moving back to -20 from the press gives scroll before + (20, 0): the pan follows the total
    // distance from the press, not each step.
    QTest::mouseMove(viewport, blank + QPoint(-20, 0));
    QCOMPARE(scroll(window), before + QPoint(20, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, blank + QPoint(-20, 0));
    QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
    // The drag changed neither the page shown nor the zoom.
    QCOMPARE(widget->net(), window.rootNet());
    QCOMPARE(window.drawProps().scale(), scale * 1.5);
}

void tst_Navigation::pageCentredWhenSmaller_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("actionName");
    // An empty action name means the page as opened; every row leaves the page smaller than the
    // view on at least one side, which the test checks first.
    QTest::newRow("small page as opened") << "viewer-pages.pnml" << "";
    QTest::newRow("small page at 100%") << "viewer-pages.pnml" << "actionZoomFull";
    QTest::newRow("small page fitted") << "viewer-pages.pnml" << "actionFitToWindow";
    QTest::newRow("large page fitted") << "viewer-wide.pnml" << "actionFitToWindow";
    QTest::newRow("strip at 100%") << "strip" << "actionZoomFull";
    QTest::newRow("strip fitted") << "strip" << "actionFitToWindow";
    QTest::newRow("strip zoomed out") << "strip" << "actionZoomOut";
}

// Where the page is smaller than the view it sits in the view's middle,
// not pinned to the top or the left.
void tst_Navigation::pageCentredWhenSmaller()
{
    QFETCH(QString, file);
    QFETCH(QString, actionName);
    MainWindow window;
    showAfter(&window, file, actionName);
    const QRect page = drawWidget(window)->geometry();
    const QRect view = scrollArea(window)->viewport()->rect();
    QVERIFY(page.width() < view.width() || page.height() < view.height());
    const QString where = QStringLiteral("page at %1,%2 %3 x %4 in %5 x %6")
                              .arg(page.x()).arg(page.y()).arg(page.width()).arg(page.height())
                              .arg(view.width()).arg(view.height());
    // Each axis on which the page is smaller must be centred within one pixel; an axis on which it
    // is larger is not checked.
    if (page.width() < view.width())
        QVERIFY2(qAbs(page.center().x() - view.center().x()) <= 1, qPrintable(where));
    if (page.height() < view.height())
        QVERIFY2(qAbs(page.center().y() - view.center().y()) <= 1, qPrintable(where));
}

void tst_Navigation::firstWheelStepKeepsPoint_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("actionName");
    // Where the pointer is, in parts of the view's width and height: on the
    // page, where the zoomed page can still be scrolled to keep it.
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<int>("delta");

    QTest::newRow("large page as opened, in") << "viewer-wide.pnml" << "" << QPointF(0.3, 0.45) << 120;
    QTest::newRow("large page fitted, in, lower right") << "viewer-wide.pnml" << "actionFitToWindow"
                                                       << QPointF(0.75, 0.6) << 120;
    QTest::newRow("strip fitted, in") << "strip" << "actionFitToWindow" << QPointF(0.7, 0.5) << 120;
    QTest::newRow("strip at 100%, out") << "strip" << "actionZoomFull" << QPointF(0.8, 0.1) << -120;
    QTest::newRow("small page, in") << "viewer-pages.pnml" << "" << QPointF(0.5, 0.5) << 120;
}

// The first Ctrl+wheel step from a page as it opens or as it was fitted,
// often centred in the view: the point under the pointer stays wherever
// the zoomed page overflows the view, and the page is centred wherever it
// does not.
void tst_Navigation::firstWheelStepKeepsPoint()
{
    QFETCH(QString, file);
    QFETCH(QString, actionName);
    QFETCH(QPointF, pointer);
    QFETCH(int, delta);
    MainWindow window;
    showAfter(&window, file, actionName);
    const QWidget *viewport = scrollArea(window)->viewport();
    // The fractions become viewport pixels: 0.3 of a viewport 780 wide gives x 234.
    const QPoint at(qRound(pointer.x() * viewport->width()), qRound(pointer.y() * viewport->height()));
    const QPointF before = netAt(window, at);
    wheelAt(window, at, delta);
    // The scroll bars that came with the larger page take their room.
    QCoreApplication::processEvents();
    const QPointF after = netAt(window, at);
    const QRect page = drawWidget(window)->geometry();
    const QRect view = scrollArea(window)->viewport()->rect();
    const QString moved = QStringLiteral("(%1, %2) moved to (%3, %4); page at %5,%6 %7 x %8")
                              .arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())
                              .arg(page.x()).arg(page.y()).arg(page.width()).arg(page.height());
    // Within a pixel of the screen: the scroll position is whole pixels.
    const double pixel = 1.0 / window.drawProps().scale();
    // Per axis: where the page overflows the point must stay within a pixel, where it fits the
    // page must be centred.
    if (page.width() > view.width())
        QVERIFY2(qAbs(after.x() - before.x()) <= pixel, qPrintable(moved));
    else
        QVERIFY2(qAbs(page.center().x() - view.center().x()) <= 1, qPrintable(moved));
    if (page.height() > view.height())
        QVERIFY2(qAbs(after.y() - before.y()) <= pixel, qPrintable(moved));
    else
        QVERIFY2(qAbs(page.center().y() - view.center().y()) <= 1, qPrintable(moved));
}

// Shown for the first time, the Overview gets room for a picture one can
// find one's way in: its preferred size, not its minimum.
void tst_Navigation::overviewOpensAtUsefulSize()
{
    MainWindow window;
    showAfter(&window, QStringLiteral("viewer-wide.pnml"), QString());
    auto *overview = window.findChild<OverviewWidget *>();
    // Shown through the dock's own toggle action, the way the View menu would show it.
    window.findChild<QDockWidget *>(QStringLiteral("overviewDock"))->toggleViewAction()->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(overview));
    // The first size comes once the window has laid the dock out.
    QCoreApplication::processEvents();
    // A second pass lets events posted during the first be handled before sizes are read.
    QCoreApplication::processEvents();
    const QString size = QStringLiteral("%1 x %2").arg(overview->width()).arg(overview->height());
    // Both sides are at least the size hint, not merely the minimum.
    QVERIFY2(overview->width() >= overview->sizeHint().width(), qPrintable(size));
    QVERIFY2(overview->height() >= overview->sizeHint().height(), qPrintable(size));
    // The page keeps most of the window.
    QVERIFY2(scrollArea(window)->width() >= window.width() / 2, qPrintable(size));
}

void tst_Navigation::inlinePageBoxOpens_data()
{
    QTest::addColumn<QPoint>("netPoint");
    QTest::addColumn<bool>("opens");
    // The box spans 240..360 x 100..180; the top page's place "inside"
    // sits in it at (330, 160).
    QTest::newRow("outline") << QPoint(300, 100) << true;
    QTest::newRow("blank inside") << QPoint(270, 130) << true;
    QTest::newRow("element of the page around, inside") << QPoint(330, 160) << false;
    QTest::newRow("beside") << QPoint(300, 200) << false;
}

// An inline page is drawn as a box on the page around it; a click in the
// box opens it, as a click on any page's box does, while the elements of
// the page around that lie in the box still answer for themselves.
void tst_Navigation::inlinePageBoxOpens()
{
    QFETCH(QPoint, netPoint);
    QFETCH(bool, opens);
    const QString path = m_workDir.filePath(QStringLiteral("inline.pnml"));
    // A row of places below keeps the one in the box from counting as a heap
    // that the layout would set out anew.
    QByteArray row;
    // Twenty places along y 300, at x 40 to 800 in steps of 40.
    for (int i = 0; i < 20; ++i)
        row += QStringLiteral(R"(<place id="r%1"><graphics><position x="%2" y="300"/></graphics></place>)")
                   .arg(i).arg(40 + 40 * i).toUtf8();
    // The page's position (300, 140) is the box's centre and its dimension 120 x 80, which gives
    // 300 - 60 = 240 and 140 - 40 = 100, the box checked below.
    QVERIFY(writeFile(path, R"(<pnml><net id="top">
      <place id="inside"><graphics><position x="330" y="160"/></graphics></place>
      <page id="box">
        <name><text>Boxed</text></name>
        <graphics><position x="300" y="140"/><dimension x="120" y="80"/></graphics>
        <toolspecific tool="Marula" version="1.0"><inline><text>true</text></inline></toolspecific>
        <place id="p2"><graphics><position x="40" y="40"/></graphics></place>
      </page>)" + row + "</net></pnml>"));
    MainWindow window;
    showAfter(&window, path, QStringLiteral("actionZoomFull"));
    Net *top = window.rootNet();
    QCOMPARE(top->pages.size(), 1);
    // The inline flag in the toolspecific block gives the page the inline page type.
    QCOMPARE(top->pages.first()->transitionType, int(Transition::InlinePage));
    QCOMPARE(top->pages.first()->rect(), QRect(240, 100, 120, 80));
    DrawWidget *widget = drawWidget(window);
    const QPoint at = widget->toWidget(QPointF(netPoint)).toPoint();
    // Moving to the corner first makes the next move a real change, so the cursor is set for the
    // target point.
    QTest::mouseMove(widget, QPoint(0, 0));
    QTest::mouseMove(widget, at);
    // A pointing hand shows where a click would open the page; elsewhere the cursor stays an
    // arrow.
    QCOMPARE(widget->cursor().shape(), opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QCOMPARE(widget->net(), opens ? top->pages.first()->subNet.get() : top);
    if (opens)
        QCOMPARE(tree(window)->currentItem()->text(0), QStringLiteral("Boxed"));
}

} // namespace marula

// Builds main(), which creates the application and runs each test slot of tst_Navigation.
QTEST_MAIN(marula::tst_Navigation)
#include "tst_navigation.moc"
