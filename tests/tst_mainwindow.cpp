/*
 * Drives the viewer's main window end to end under Qt Test. Each test builds a MainWindow, loads
 * PNML files through loadAndWait, then triggers actions or sends key, mouse and enter events, and
 * checks the page tree, the drawing widget, the status bar, stored settings and the files written.
 * Modal dialogs never block a test: each expected one is answered by a function queued on the
 * shared ModalAnswerer, which also records the title and texts of every dialog it answered for
 * later checks. Settings live in a private temporary folder and are cleared before each test.
 * Files a test changes or writes go into a work folder beside the test program, which is also the
 * current directory the file dialogs start in.
 */
#include "app/drawwidget.h"
#include "app/imagescalefield.h"
#include "app/mainwindow.h"
#include "app/pagetree.h"
#include "export/exportformats.h"
#include "model/net.h"
#include "render/netrenderstate.h"
#include "model/page.h"
#include "modalanswerer.h"
#include "viewerload.h"
#include "testutil.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>

namespace marula {

namespace {

// The commands that need a loaded net. firstStart expects each of them disabled in a fresh window,
// loadFile expects each enabled after a load, and documentWithoutNet triggers each one on a
// document that holds no net.
const QStringList NetActions = {
    QStringLiteral("actionExportPDF"), QStringLiteral("actionExportEPS"),
    QStringLiteral("actionExportSVG"), QStringLiteral("actionExportRaster"),
    QStringLiteral("actionPrint"),     QStringLiteral("actionZoomIn"),
    QStringLiteral("actionZoomOut"),   QStringLiteral("actionZoomFull"),
    QStringLiteral("actionFitToWindow"), QStringLiteral("actionZoomFitWidth"),
    QStringLiteral("actionParentPage"), QStringLiteral("actionFind"),
    QStringLiteral("actionReload"),      QStringLiteral("actionTokenGame"),
    QStringLiteral("actionCopy"),        QStringLiteral("actionPrintPreview"),
    QStringLiteral("actionLayOutDot"),   QStringLiteral("actionLayOutSfdp"),
    QStringLiteral("actionLayOutTwopi"), QStringLiteral("actionLayOutNeato"),
};

// The token game's steps, which need a game being played.
const QStringList GameStepActions = {
    QStringLiteral("actionGameBack"), QStringLiteral("actionGameForward"), QStringLiteral("actionGameReset"),
};

// Searches all descendants of the window by object name and returns null when no action has that
// name; everyActionRuns checks for null before triggering, the other callers use the result
// directly.
QAction *action(const MainWindow &window, const QString &name)
{
    return window.findChild<QAction *>(name);
}

// Found by the object name the form gives the tree, so every test that walks the pages depends on
// that name.
QTreeWidget *tree(const MainWindow &window)
{
    return window.findChild<QTreeWidget *>(QStringLiteral("hierarchyTreeWidget"));
}

// Found by type alone, taking the first DrawWidget under the window; formStructure checks that it
// sits inside the central scroll area.
DrawWidget *drawWidget(const MainWindow &window)
{
    return window.findChild<DrawWidget *>();
}

// The dock's option boxes are looked up by object name, such as namesCheckBox or toolTipsCheckBox.
QCheckBox *checkBox(const MainWindow &window, const QString &name)
{
    return window.findChild<QCheckBox *>(name);
}

// The texts of a menu's or tool bar's entries, separators as "-".
// The texts of a menu's entries, without the export commands made from the
// format table (those are checked against the table itself).
QStringList entryTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *action : actions) {
        // The list is compared whole with QCOMPARE, so order and the places of separators count as
        // much as the texts, ampersands included.
        if (!action->property("formatRow").isValid())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// The event is placed at (5, 5) in the window's own coordinates. The reload tests send it to make
// the window check whether the shown file changed, as it does when the pointer comes in, without a
// real mouse.
void sendEnter(MainWindow *window)
{
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), window->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(window, &event);
}

// An answer to a save dialog: picks `filter` (if given), types the whole
// path `path` into the file name field, as a user may, and accepts. The
// filter goes first because a save dialog rewrites the typed suffix when the
// filter changes. Typing the path, rather than selecting a folder and a file,
// does not race with the dialog's loading of the folder.
ModalAnswerer::Answer saveAs(const QString &path, const QString &filter = QString())
{
    // The answer keeps copies of path and filter, so it can run after the caller's strings are
    // gone. A failing QVERIFY inside returns from this function only, so the dialog is then left
    // unaccepted and the test is marked failed.
    return [path, filter](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        QVERIFY(dialog);
        if (!filter.isEmpty())
            dialog->selectNameFilter(filter);
        // fileNameEdit is the object name of the name field in Qt's widget-based file dialog; with
        // any other dialog the lookup gives null and the QVERIFY below reports it.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        static_cast<QDialog *>(dialog)->accept();
    };
}

// What a file dialog showed at the moment it was answered: its caption, the folder it opened in,
// the preselected files (the proposed name as a full path), the offered filters and the filter
// chosen.
struct FileDialogState {
    QString title;
    QString directory;
    QStringList selected;
    QStringList filters;
    QString selectedFilter;
};

// An answer that records what a file dialog proposes, then cancels it.
ModalAnswerer::Answer recordAndCancel(FileDialogState *state)
{
    // Only the raw pointer is kept, so the struct must outlive the trigger that shows the dialog.
    // Each value is read before reject, so it is what the dialog proposed, not anything a user
    // changed.
    return [state](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        QVERIFY(dialog);
        state->title = dialog->windowTitle();
        state->directory = dialog->directory().absolutePath();
        state->selected = dialog->selectedFiles();
        state->filters = dialog->nameFilters();
        state->selectedFilter = dialog->selectedNameFilter();
        dialog->reject();
    };
}

// Reads at most length bytes. A missing or unreadable file gives an empty array, so a comparison
// with a non-empty magic fails instead of reading garbage; for example fileStart(out, 4) on a
// written PDF gives "%PDF".
QByteArray fileStart(const QString &path, int length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(length);
}

} // namespace

// QTest runs the private slots in declaration order, with init before and cleanup after each test
// slot and initTestCase once before all; a slot ending in _data supplies the rows for the slot of
// the same name. One object serves the whole run, so its members persist across tests.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStart();
    void formStructure();
    void everyCommandHasItsSlot();
    void everyActionRuns_data();
    void everyActionRuns();
    void quitClosesAndSaves();
    void loadFile();
    void rootWithoutName();
    void failedLoadKeepsNet_data();
    void failedLoadKeepsNet();
    void documentWithoutNet();
    void secondLoadReplacesNet();
    void treeShowsPages();
    void zoomSteps_data();
    void zoomSteps();
    void namesAndRoles_data();
    void namesAndRoles();
    void reloadAskedOncePerChange();
    void reloadOfDeletedFile();
    void changeNoticedWithPointerInside();
    void changeAskedOnceExportDialogCloses();
    void reloadPromptFollowsShownFile();
    void everyMenuItemHasAltLetter();
    void exportProposesShownPage();
    void keyboardWalk();
    void settingsRoundTrip();
    void exportVector_data();
    void exportVector();
    void exportProposalUsesBaseName();
    void exportRaster();
    void exportRasterScale_data();
    void exportRasterScale();
    void exportFailure();
    void exportFailureSaysWhy_data();
    void exportFailureSaysWhy();
    void printCancelled();
    void printAccepted();
    void aboutBox_data();
    void aboutBox();
    void corpusFilesOpen();
    void corpusOpensOnSpreadNodes_data();
    void corpusOpensOnSpreadNodes();
    void unpositionedFileIsLaidOut_data();
    void unpositionedFileIsLaidOut();

private:
    QString dataFile(const QString &name) const;
    // A copy of a test file in a fresh folder, for tests that change it.
    QString scratchCopy(const QString &name, const QString &as = QString());

    // Holds the settings of every window in the run; it is created once and emptied before each
    // test by init.
    QTemporaryDir m_settingsDir;
    // Beside the test program rather than in the shared temporary folder:
    // the file dialogs look at every file in the folders above the one they
    // show, and a pipe or device there would block them.
    QTemporaryDir m_workDir { QCoreApplication::applicationDirPath() + QStringLiteral("/mainwindow-XXXXXX") };
    // Shared by all tests: a test queues answers with expect and reads seen afterward, in the
    // order the dialogs appeared.
    ModalAnswerer m_answerer;
};

void tst_MainWindow::initTestCase()
{
    // Both folders must exist before anything else, since the settings and the current directory
    // are moved into them.
    QVERIFY(m_settingsDir.isValid());
    QVERIFY(m_workDir.isValid());
    // keepSettingsIn is handed the temporary folder before any MainWindow is built.
    keepSettingsIn(m_settingsDir.path());
    // The export and open dialogs start in the current directory by default.
    QVERIFY(QDir::setCurrent(m_workDir.path()));
}

void tst_MainWindow::init()
{
    // Clearing per test keeps one test's saved window size, paths, image format, scale or toggles
    // from changing the next test's start; firstStart relies on the defaults (800 x 600, names,
    // roles and inscriptions shown).
    QSettings().clear();
    // Our own diagnostics would reveal a misspelt drawing property name.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(DrawProps|Net|LabelPlacer|Export)::")));
}

void tst_MainWindow::cleanup()
{
    // Drops answers a test queued but never used, along with its record of seen dialogs, so
    // neither can answer or be counted against the next test.
    m_answerer.clear();
}

QString tst_MainWindow::dataFile(const QString &name) const
{
    // QFINDTESTDATA looks for data/name relative to the source and the build; when nothing is
    // found the returned path is empty.
    return QFINDTESTDATA(QStringLiteral("data/") + name);
}

QString tst_MainWindow::scratchCopy(const QString &name, const QString &as)
{
    // A fresh folder per call, scratch1, scratch2 and so on, so two tests copying under the same
    // name never meet an existing target, which QFile::copy would refuse.
    static int counter = 0;
    const QString dir = m_workDir.filePath(QStringLiteral("scratch%1").arg(++counter));
    QDir().mkpath(dir);
    const QString target = dir + QLatin1Char('/') + (as.isEmpty() ? name : as);
    // An empty result tells the caller the copy failed; reloadAskedOncePerChange checks for it.
    if (!QFile::copy(dataFile(name), target))
        return QString();
    return target;
}

void tst_MainWindow::firstStart()
{
    MainWindow window;
    // With the settings cleared by init, the window opens at its default size and plain title.
    QCOMPARE(window.size(), QSize(800, 600));
    QCOMPARE(window.windowTitle(), QStringLiteral("Marula"));
    const QList<QAction *> actions = window.findChildren<QAction *>(QRegularExpression(QStringLiteral("^action")));
    const auto fromFormatTable = [](const QAction *action) { return action->property("formatRow").isValid(); };
    // 37 actions whose names start with action, not counting the format-table exports, whose
    // number follows the table.
    QCOMPARE(actions.size() - std::count_if(actions.cbegin(), actions.cend(), fromFormatTable), 37);
    // For every other action, isEnabled() != contains() is true exactly for an enabled command
    // outside NetActions or a disabled one inside it, so no command needing a net is available
    // before a load.
    for (const QAction *action : actions) {
        // Clearing the recent files needs some, Undo Layout a layout, Save
        // As PNML a net and the PNML writer, the game's steps a game, an
        // export a net.
        if (action->objectName() == QLatin1String("actionClearRecent") || fromFormatTable(action)
            || action->objectName() == QLatin1String("actionUndoLayout")
            || action->objectName() == QLatin1String("actionSaveAsPnml")
            || GameStepActions.contains(action->objectName()))
            QVERIFY(!action->isEnabled());
        else
            QVERIFY2(action->isEnabled() != NetActions.contains(action->objectName()),
                     qPrintable(action->objectName()));
    }
    // Nothing loaded yet: empty tree, no net drawn and no root net.
    QCOMPARE(tree(window)->topLevelItemCount(), 0);
    QVERIFY(!drawWidget(window)->net());
    QVERIFY(!window.rootNet());
    QVERIFY(checkBox(window, QStringLiteral("namesCheckBox"))->isChecked());
    QVERIFY(checkBox(window, QStringLiteral("rolesCheckBox"))->isChecked());
    QVERIFY(checkBox(window, QStringLiteral("inscriptionsCheckBox"))->isChecked());
    // Tooltips start off while names, roles and inscriptions start on, both in the box and in the
    // drawing widget.
    QVERIFY(!checkBox(window, QStringLiteral("toolTipsCheckBox"))->isChecked());
    QVERIFY(!drawWidget(window)->showToolTips());
    QCOMPARE(window.drawProps().scale(), 1.0);

    FileDialogState open;
    // The Open dialog is recorded and cancelled; with no file read yet it starts in the current
    // directory, which initTestCase set to the work folder.
    m_answerer.expect(recordAndCancel(&open));
    action(window, QStringLiteral("actionOpen"))->trigger();
    QCOMPARE(open.title, QStringLiteral("Choose a PNML file"));
    QCOMPARE(open.directory, QDir::currentPath());
    QCOMPARE(open.filters, (QStringList { QStringLiteral("PNML files (*.pnml *.apnml *.xml)"),
                                          QStringLiteral("All files (*)") }));
    // Cancelling the dialog loads nothing.
    QVERIFY(!window.rootNet());
}

void tst_MainWindow::formStructure()
{
    MainWindow window;
    const auto *menuBar = window.findChild<QMenuBar *>(QStringLiteral("menubar"));
    QVERIFY(menuBar);
    // Menu titles in bar order, ampersands included, so a changed Alt letter shows here too.
    QCOMPARE(entryTexts(menuBar->actions()),
             (QStringList { "&File", "E&dit", "&Export", "&View", "&Simulate", "&Help" }));
    QCOMPARE(entryTexts(window.findChild<QMenu *>(QStringLiteral("menuSimulate"))->actions()),
             (QStringList { "&Token Game", "-", "Step &Back", "Step &Forward", "&Reset Marking", "-",
                            "&Export the Current Marking" }));
    QCOMPARE(entryTexts(window.findChild<QMenu *>(QStringLiteral("menuFile"))->actions()),
             (QStringList { "&Open", "Open &Recent", "Re&load", "Pr&eferences", "&Print", "Print Pre&view...",
                            "Save &As PNML...", "-", "&Quit" }));
    QCOMPARE(entryTexts(window.findChild<QMenu *>(QStringLiteral("menuEdit"))->actions()),
             (QStringList { "&Copy" }));
    QCOMPARE(entryTexts(window.findChild<QMenu *>(QStringLiteral("menuExport"))->actions()),
             (QStringList { "&Vector image", "R&aster image", "-", "&Batch convert" }));
    QCOMPARE(entryTexts(window.findChild<QMenu *>(QStringLiteral("menuVector"))->actions()),
             (QStringList { "Export P&DF", "Export &EPS", "Export &SVG" }));
    // Every format the viewer offers has its command, in the Export menu.
    for (const Export::Format &format : Export::vectorFormats()) {
        // A vector format has a command exactly when the table marks it for the viewer; its object
        // name is actionExport followed by the format's name, e.g. actionExportPDF.
        const auto *command = window.findChild<QAction *>(QStringLiteral("actionExport") + format.name);
        QCOMPARE(command != nullptr, format.viewerExport);
    }
    QCOMPARE(entryTexts(window.findChild<QMenu *>(QStringLiteral("menuView"))->actions()),
             (QStringList { "&Zoom In", "Zoom &Out", "Zoom to &100%", "Fit to &Window", "Zoom to Fit Wi&dth", "-",
                            "&Up to Parent Page", "&Find...", "-",
                            "Show &Names", "Show &Roles", "Show &Inscriptions", "Show &Tooltips", "-",
                            "&Lay Out Again", "Undo La&yout", "-",
                            "&Controls", "O&verview", "&Messages", "&Properties", "-", "Main tool&bar", "Find b&ar" }));
    QCOMPARE(entryTexts(window.findChild<QMenu *>(QStringLiteral("menuHelp"))->actions()),
             (QStringList { "&About Marula", "About &Qt" }));
    const auto *toolBar = window.findChild<QToolBar *>(QStringLiteral("toolBar"));
    QCOMPARE(entryTexts(toolBar->actions()),
             (QStringList { "&Open", "Export P&DF", "&Print", "-", "&Zoom In", "Zoom &Out", "Zoom to &100%", "-",
                            "&Token Game" }));
    // toolBarArea takes a non-const pointer, hence the const_cast of the pointer found above.
    QCOMPARE(window.toolBarArea(const_cast<QToolBar *>(toolBar)), Qt::TopToolBarArea);

    auto *dock = window.findChild<QDockWidget *>(QStringLiteral("dockWidget"));
    QCOMPARE(dock->windowTitle(), QStringLiteral("Controls"));
    QCOMPARE(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    QCOMPARE(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    QCOMPARE(tree(window)->headerItem()->text(0), QStringLiteral("Hierarchy"));
    // Tab moves from the names box straight to the roles box.
    QCOMPARE(checkBox(window, QStringLiteral("namesCheckBox"))->nextInFocusChain(),
             checkBox(window, QStringLiteral("rolesCheckBox")));

    // The pictures are bundled with the widgets: a lost resource shows as a
    // null icon.
    QVERIFY(!window.windowIcon().isNull());
    for (const char *name : { "actionOpen", "actionPrint", "actionExportPDF", "actionZoomIn",
                              "actionZoomOut", "actionZoomFull" })
        QVERIFY2(!action(window, QLatin1String(name))->icon().isNull(), name);
    // The logo shown by the About box must load from the bundled resources too.
    QVERIFY(!QPixmap(QStringLiteral(":/images/logo_96.png")).isNull());

    // The scroll area around the drawing shows the drawing's background.
    const auto *scrollArea = qobject_cast<QScrollArea *>(window.centralWidget());
    QVERIFY(scrollArea);
    QCOMPARE(scrollArea->widget(), drawWidget(window));
    // The scroll area's Base brush is compared with the drawing's Background brush, so the area
    // around the drawing has the drawing's own colour.
    QCOMPARE(scrollArea->palette().brush(QPalette::Base).color(),
             window.drawProps().brush(Resource::Brush::Background).color());
}

void tst_MainWindow::everyCommandHasItsSlot()
{
    // Handlers are connected by their names; a misspelt one would never run.
    MainWindow window;
    const QMetaObject *meta = window.metaObject();
    // Every action named action... is checked, except Quit, the checkable toggles and the
    // format-table exports.
    for (const QAction *action : window.findChildren<QAction *>(QRegularExpression(QStringLiteral("^action")))) {
        // The View menu's toggles mirror the dock's check boxes, whose
        // slots do the work.
        // Export commands made from the format table run the export itself.
        if (action->objectName() == QLatin1String("actionQuit") || action->isCheckable()
            || action->property("formatRow").isValid())
            continue;
        // The slot name follows Qt's by-name convention: an action named actionOpen needs a slot
        // on_actionOpen_triggered() on the window.
        const QByteArray slot = "on_" + action->objectName().toLatin1() + "_triggered()";
        QVERIFY2(meta->indexOfSlot(slot) >= 0, slot.constData());
    }
    // The dock's check boxes and the page tree are connected the same way, by the object name and
    // the signal each handles.
    for (const char *slot : { "on_namesCheckBox_toggled(bool)", "on_rolesCheckBox_toggled(bool)",
                              "on_inscriptionsCheckBox_toggled(bool)",
                              "on_toolTipsCheckBox_toggled(bool)",
                              "on_hierarchyTreeWidget_itemClicked(QTreeWidgetItem*,int)" })
        QVERIFY2(meta->indexOfSlot(slot) >= 0, slot);
}

void tst_MainWindow::everyActionRuns_data()
{
    QTest::addColumn<QString>("actionName");
    // The title of the dialog the command opens; empty where none may come.
    QTest::addColumn<QString>("dialogTitle");
    // The zoom expected afterward: 1.0 for every row but the two zoom steps, which move it by a
    // factor of 1.5 from the 1.0 the loaded file is shown at.
    QTest::addColumn<double>("scale");

    QTest::newRow("open") << "actionOpen" << "Choose a PNML file" << 1.0;
    QTest::newRow("preferences") << "actionPreferences" << "Marula Preferences" << 1.0;
    QTest::newRow("print") << "actionPrint" << "Print" << 1.0;
    QTest::newRow("export PDF") << "actionExportPDF" << "Export PDF" << 1.0;
    QTest::newRow("export EPS") << "actionExportEPS" << "Export EPS" << 1.0;
    QTest::newRow("export SVG") << "actionExportSVG" << "Export SVG" << 1.0;
    QTest::newRow("raster image") << "actionExportRaster" << "Export raster image" << 1.0;
    QTest::newRow("batch convert") << "actionBatchConvert" << "Batch convert" << 1.0;
    // 1.0 x 1.5 = 1.5 for a step in; a step out gives 1.0 / 1.5, about 0.667.
    QTest::newRow("zoom in") << "actionZoomIn" << "" << 1.5;
    QTest::newRow("zoom out") << "actionZoomOut" << "" << 1.0 / 1.5;
    QTest::newRow("zoom to 100%") << "actionZoomFull" << "" << 1.0;
    QTest::newRow("parent page") << "actionParentPage" << "" << 1.0;
    QTest::newRow("find") << "actionFind" << "" << 1.0;
    QTest::newRow("reload") << "actionReload" << "" << 1.0;
    QTest::newRow("clear recent") << "actionClearRecent" << "" << 1.0;
    QTest::newRow("about") << "actionAbout" << "About Marula" << 1.0;
    QTest::newRow("about Qt") << "actionAboutQt" << "About Qt" << 1.0;
}

void tst_MainWindow::everyActionRuns()
{
    QFETCH(QString, actionName);
    QFETCH(QString, dialogTitle);
    QFETCH(double, scale);

    MainWindow window;
    window.show();
    // A net is loaded first, so the commands that need one are enabled and have something to work
    // on.
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));
    QVERIFY(window.rootNet());

    // A single answer is queued; when the command opens no modal dialog it stays unused and
    // cleanup discards it.
    m_answerer.expect([](QWidget *widget) {
        // Closes whatever came; the About boxes have no reject button of
        // their own but close on reject as on Escape.
        static_cast<QDialog *>(widget)->reject();
    });
    QAction *command = action(window, actionName);
    QVERIFY(command);
    QVERIFY(command->isEnabled());
    command->trigger();
    // Lets the events posted by the command run before anything is checked.
    QCoreApplication::processEvents();

    // An empty title means no dialog may appear at all, so nothing may have been answered.
    if (dialogTitle.isEmpty()) {
        QCOMPARE(m_answerer.seen().size(), 0);
    } else if (m_answerer.seen().isEmpty()) {
        // Nothing modal came: a window of its own beside this one (the
        // batch run), which leaves the main window usable.
        const QList<QDialog *> dialogs = window.findChildren<QDialog *>();
        // The batch window is looked for among the main window's child dialogs: visible, not modal
        // and bearing the row's title.
        QVERIFY(std::any_of(dialogs.cbegin(), dialogs.cend(), [&](const QDialog *dialog) {
            return dialog->isVisible() && !dialog->isModal() && dialog->windowTitle() == dialogTitle;
        }));
    } else {
        // A modal dialog came: exactly one, with the row's title.
        QCOMPARE(m_answerer.seen().size(), 1);
        QCOMPARE(m_answerer.seen().first().title, dialogTitle);
    }
    // Whatever dialog came has closed again.
    QVERIFY(!QApplication::activeModalWidget());
    // The zoom changes only in the two zoom rows.
    QCOMPARE(window.drawProps().scale(), scale);
    // No command in the table closes the main window.
    QVERIFY(window.isVisible());
}

void tst_MainWindow::quitClosesAndSaves()
{
    MainWindow window;
    window.show();
    // Resized after show, so the stored size must be this one rather than the default 800 x 600.
    window.resize(640, 480);
    // Quit hides the window and stores its size under General/MainWindowSize, both checked below.
    action(window, QStringLiteral("actionQuit"))->trigger();
    QVERIFY(!window.isVisible());
    const QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("General/MainWindowSize")).toSize(), QSize(640, 480));
}

void tst_MainWindow::loadFile()
{
    MainWindow window;
    const QString path = dataFile(QStringLiteral("viewer-pages.pnml"));
    QVERIFY(loadAndWait(window, path));

    Net *root = window.rootNet();
    QVERIFY(root);
    // The title is the file name followed by the application name, and the status bar confirms the
    // load.
    QCOMPARE(window.windowTitle(), QStringLiteral("viewer-pages.pnml - Marula"));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("File loaded"));
    for (const QString &name : NetActions)
        QVERIFY2(action(window, name)->isEnabled(), qPrintable(name));
    QCOMPARE(drawWidget(window)->net(), root);
    // The drawing widget takes the size of the shown page at the current drawing properties.
    QCOMPARE(drawWidget(window)->size(), root->pageSize(window.drawProps()));

    // The tree: the root net, then one item per page with a sub-net, nested
    // as the pages are, each holding its sub-net.
    QTreeWidget *pages = tree(window);
    QCOMPARE(pages->topLevelItemCount(), 1);
    QTreeWidgetItem *top = pages->topLevelItem(0);
    QCOMPARE(top->text(0), QStringLiteral("Viewer test"));
    // The root item is expanded, so its pages are visible as soon as the file is open.
    QVERIFY(top->isExpanded());
    QCOMPARE(treeItemNet(top), root);
    QCOMPARE(top->childCount(), 2);
    QCOMPARE(top->child(0)->text(0), QStringLiteral("Sub page"));
    QCOMPARE(top->child(1)->text(0), QStringLiteral("Inline"));
    // The first child item carries the sub-net of the root's first page; that sub-net has one page
    // of its own, pg3, which is the child's only item.
    Net *sub = root->pages.at(0)->subNet.get();
    QCOMPARE(treeItemNet(top->child(0)), sub);
    QCOMPARE(top->child(0)->childCount(), 1);
    QCOMPARE(top->child(0)->child(0)->text(0), QStringLiteral("pg3"));

    // Opening starts where the file came from from now on.
    FileDialogState open;
    m_answerer.expect(recordAndCancel(&open));
    action(window, QStringLiteral("actionOpen"))->trigger();
    // After a load, Open proposes the loaded file's folder instead of the current directory.
    QCOMPARE(open.directory, QFileInfo(path).absolutePath());
}

void tst_MainWindow::rootWithoutName()
{
    MainWindow window;
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-noname.pnml"))));
    QVERIFY(window.rootNet());
    QCOMPARE(tree(window)->topLevelItemCount(), 1);
    // A root net without a name is listed as (root); here it has no pages, so the item has no
    // children.
    QCOMPARE(tree(window)->topLevelItem(0)->text(0), QStringLiteral("(root)"));
    QCOMPARE(tree(window)->topLevelItem(0)->childCount(), 0);
}

void tst_MainWindow::failedLoadKeepsNet_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("boxTitle");
    QTest::addColumn<QString>("textStart");

    // A path in the work folder that no test creates.
    const QString missing = QDir::currentPath() + QStringLiteral("/no-such-file.pnml");
    QTest::newRow("missing file") << missing << "Marula"
                                  << QStringLiteral("Cannot read file %1:\n").arg(missing);
    // For broken XML the box names the line of the parse error; the text after that is not
    // compared.
    QTest::newRow("broken XML") << dataFile(QStringLiteral("viewer-broken.pnml"))
                                << "PNML parse error"
                                << QStringLiteral("Cannot open %1:\nParse error at line 5")
                                       .arg(dataFile(QStringLiteral("viewer-broken.pnml")));
}

void tst_MainWindow::failedLoadKeepsNet()
{
    QFETCH(QString, path);
    QFETCH(QString, boxTitle);
    QFETCH(QString, textStart);

    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));
    Net *before = window.rootNet();
    QVERIFY(before);

    // One accept is queued for the error box, and exactly one box must come.
    m_answerer.expect(ModalAnswerer::accept());
    // Expected to pass even though the file is rejected; the failure shows only in the box checked
    // below.
    QVERIFY(loadAndWait(window, path));
    QCOMPARE(m_answerer.seen().size(), 1);
    QCOMPARE(m_answerer.seen().first().title, boxTitle);
    const QString text = m_answerer.seen().first().text;
    QVERIFY2(text.startsWith(textStart), qPrintable(text));
    // For a file that cannot be read, the header line must be followed by a reason ending in a
    // full stop: at least two characters after textStart.
    if (boxTitle == QLatin1String("Marula"))
        QVERIFY(text.endsWith(QLatin1Char('.')) && text.size() > textStart.size() + 1);

    // Everything of the previous file stays: root net, drawn net, title and tree.
    QCOMPARE(window.rootNet(), before);
    QCOMPARE(drawWidget(window)->net(), before);
    QCOMPARE(window.windowTitle(), QStringLiteral("viewer-pages.pnml - Marula"));
    QCOMPARE(tree(window)->topLevelItem(0)->text(0), QStringLiteral("Viewer test"));
}

void tst_MainWindow::documentWithoutNet()
{
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));
    // A valid PNML document with no net replaces the previous one instead of being refused.
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-nonet.pnml"))));
    QVERIFY(!window.rootNet());
    QVERIFY(!drawWidget(window)->net());
    QCOMPARE(tree(window)->topLevelItemCount(), 0);
    QCOMPARE(window.windowTitle(), QStringLiteral("viewer-nonet.pnml - Marula"));

    // The commands stay enabled but find no net and ask nothing.
    m_answerer.expect(ModalAnswerer::reject());
    // A reject is queued in case a dialog comes; seen must stay empty, and no export may report
    // success.
    for (const QString &name : NetActions) {
        QVERIFY(action(window, name)->isEnabled());
        action(window, name)->trigger();
    }
    // Gives delayed work from the commands 50 ms to show a dialog before the count is checked.
    QTest::qWait(50);
    QCOMPARE(m_answerer.seen().size(), 0);
    QVERIFY(window.statusBar()->currentMessage() != QLatin1String("Image exported"));
}

void tst_MainWindow::secondLoadReplacesNet()
{
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));
    QTreeWidgetItem *sub = tree(window)->topLevelItem(0)->child(0);
    // The tree's signal is emitted directly, as a click would, to show the sub page before the
    // second load.
    emit tree(window)->itemClicked(sub, 0);
    QCOMPARE(drawWidget(window)->net(), window.rootNet()->pages.at(0)->subNet.get());

    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-noname.pnml"))));
    // The new file is shown from its root, not from a page of the old one.
    QCOMPARE(drawWidget(window)->net(), window.rootNet());
    QCOMPARE(window.rootNet()->nodes.size(), 1);
    QCOMPARE(tree(window)->topLevelItemCount(), 1);
    QCOMPARE(tree(window)->topLevelItem(0)->childCount(), 0);
    // The old net is gone; painting the new one must not touch it.
    drawWidget(window)->repaint();
}

void tst_MainWindow::treeShowsPages()
{
    MainWindow window;
    window.show();
    // Real mouse clicks need an exposed window, so the tree has its geometry.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));
    QTreeWidget *pages = tree(window);
    Net *root = window.rootNet();
    Net *sub = root->pages.at(0)->subNet.get();
    Net *deeper = sub->pages.at(0)->subNet.get();

    // Scrolls the item into view first; visualItemRect gives an empty rect for an item out of view
    // or under a collapsed parent, and a click at its centre would miss.
    auto click = [pages](QTreeWidgetItem *item) {
        pages->scrollToItem(item);
        QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, pages->visualItemRect(item).center());
    };
    QTreeWidgetItem *subItem = pages->topLevelItem(0)->child(0);
    click(subItem);
    QCOMPARE(drawWidget(window)->net(), sub);
    // The sub page's child has a place on screen only once its parent is expanded.
    subItem->setExpanded(true);
    click(subItem->child(0));
    QCOMPARE(drawWidget(window)->net(), deeper);
    click(pages->topLevelItem(0));
    QCOMPARE(drawWidget(window)->net(), root);
    // Showing a page keeps the zoom and resizes to the page.
    QCOMPARE(drawWidget(window)->size(), root->pageSize(window.drawProps()));
}

void tst_MainWindow::zoomSteps_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<double>("limit");

    // Five steps of 1.5 from 1.0 give 1.5^5 = 7.59375, the largest zoom; zooming out stops at its
    // inverse, about 0.1317.
    QTest::newRow("in") << "actionZoomIn" << 7.59375;
    QTest::newRow("out") << "actionZoomOut" << 1.0 / 7.59375;
}

void tst_MainWindow::zoomSteps()
{
    QFETCH(QString, actionName);
    QFETCH(double, limit);

    MainWindow window;
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));
    Net *root = window.rootNet();
    Net *sub = root->pages.at(0)->subNet.get();
    QAction *zoom = action(window, actionName);
    for (int press = 1; press <= 5; ++press) {
        // The flags of a page that is not on screen are cleared before each press, so the check
        // below sees only what that press set.
        sub->renderState().dirtyFlags = 0;
        zoom->trigger();
        // Press n gives 1.5^n or 1.5^-n from the starting 1.0; qFuzzyCompare absorbs the rounding
        // of the repeated products.
        QVERIFY(qFuzzyCompare(window.drawProps().scale(),
                              actionName.endsWith(QLatin1String("In")) ? std::pow(1.5, press)
                                                                        : std::pow(1.5, -press)));
        // Every page must redraw at the new scale, not only the shown one.
        QVERIFY(sub->renderState().dirtyFlags & Net::PictureStale);
        QCOMPARE(drawWidget(window)->size(), root->pageSize(window.drawProps()));
    }
    // After five presses the zoom sits at the limit.
    QVERIFY(qFuzzyCompare(window.drawProps().scale(), limit));
    const QSize sizeAtLimit = drawWidget(window)->size();
    sub->renderState().dirtyFlags = 0;
    // A sixth press at the limit changes nothing: same scale, no page marked stale, same widget
    // size.
    zoom->trigger();
    QCOMPARE(window.drawProps().scale(), limit);
    QCOMPARE(sub->renderState().dirtyFlags, 0);
    QCOMPARE(drawWidget(window)->size(), sizeAtLimit);

    // Zoom to 100% goes back to 1.0 from either limit, and the widget takes the page's size again.
    action(window, QStringLiteral("actionZoomFull"))->trigger();
    QCOMPARE(window.drawProps().scale(), 1.0);
    QCOMPARE(drawWidget(window)->size(), root->pageSize(window.drawProps()));
}

void tst_MainWindow::namesAndRoles_data()
{
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QString>("optionName");
    QTest::addColumn<QString>("viewAction");
    // What every page must redo: hidden names and roles keep their places,
    // inscriptions come and go among the labels.
    QTest::addColumn<int>("stale");

    // Each row pairs a dock check box, the drawing option it sets, the View menu toggle that
    // mirrors it, and the stale flag a switch must raise on every page.
    QTest::newRow("names") << "namesCheckBox" << Resource::Option::ShowNames.name() << "actionShowNames"
                           << int(Net::PictureStale);
    QTest::newRow("roles") << "rolesCheckBox" << Resource::Option::ShowRoles.name() << "actionShowRoles"
                           << int(Net::PictureStale);
    QTest::newRow("inscriptions") << "inscriptionsCheckBox" << Resource::Option::ShowInscriptions.name()
                                  << "actionShowInscriptions" << int(Net::LabelOptionsStale);
}

void tst_MainWindow::namesAndRoles()
{
    QFETCH(QString, boxName);
    QFETCH(QString, optionName);
    QFETCH(QString, viewAction);
    QFETCH(int, stale);
    const Resource::OptionKey option(optionName);

    {
        // The first window lives in its own scope, so it is closed and destroyed before a second
        // one reads the stored switch.
        MainWindow window;
        QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));
        Net *sub = window.rootNet()->pages.at(0)->subNet.get();
        // Clears the flags of a page not on screen, so only the switch below can set them.
        sub->renderState().dirtyFlags = 0;
        QVERIFY(window.drawProps().option(option));
        // The View menu's toggle and the check box are one switch.
        QAction *toggle = action(window, viewAction);
        QVERIFY(toggle->isChecked());
        // Triggering the checked toggle unchecks it and the box follows; setting the box then
        // drives the toggle both ways.
        toggle->trigger();
        QVERIFY(!checkBox(window, boxName)->isChecked());
        checkBox(window, boxName)->setChecked(true);
        QVERIFY(toggle->isChecked());
        checkBox(window, boxName)->setChecked(false);
        QVERIFY(!toggle->isChecked());
        QVERIFY(!window.drawProps().option(option));
        // Every page learns of the switch.
        QVERIFY(sub->renderState().dirtyFlags & stale);
        QCOMPARE(drawWidget(window)->size(), window.rootNet()->pageSize(window.drawProps()));
        // Closing stores the settings, the same way settingsRoundTrip closes its window.
        window.close();
    }
    // The switch is stored with the drawing properties.
    MainWindow again;
    // A fresh window reads the option back as off, in the box and in the drawing properties.
    QVERIFY(!checkBox(again, boxName)->isChecked());
    QVERIFY(!again.drawProps().option(option));
}

void tst_MainWindow::reloadAskedOncePerChange()
{
    // A copy under a new name, since the test changes the file's time stamp.
    const QString path = scratchCopy(QStringLiteral("viewer-pages.pnml"), QStringLiteral("watched.pnml"));
    QVERIFY(!path.isEmpty());
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, path));
    Net *first = window.rootNet();

    // Unchanged: nothing is asked.
    m_answerer.expect(ModalAnswerer::reject());
    // The file is unchanged, so entering the window asks nothing and the queued reject stays
    // unused.
    sendEnter(&window);
    QCOMPARE(m_answerer.seen().size(), 0);
    // Cleared so the unused reject cannot answer the prompt expected next.
    m_answerer.clear();

    // Sets the modification time the given number of seconds ahead; a different number gives a
    // different stamp, so each call counts as a new change. setFileTime works only on an open
    // file, hence the open.
    auto touch = [&path](int seconds) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                                 QFileDevice::FileModificationTime));
    };
    touch(60);
    QString defaultButton;
    QStringList buttons;
    // Records the box's default button and all button texts, then presses Cancel.
    m_answerer.expect([&](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        QVERIFY(box);
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        for (QAbstractButton *button : box->buttons())
            buttons.append(button->text());
        ModalAnswerer::click(QStringLiteral("Cancel"))(widget);
    });
    sendEnter(&window);
    QCOMPARE(m_answerer.seen().size(), 1);
    QCOMPARE(m_answerer.seen().first().title, QStringLiteral("File modified"));
    QCOMPARE(m_answerer.seen().first().text, QStringLiteral("watched.pnml has been modified. Reload?"));
    QCOMPARE(defaultButton, QStringLiteral("Reload"));
    QVERIFY(buttons.contains(QStringLiteral("Reload")) && buttons.contains(QStringLiteral("Cancel")));
    // Cancel keeps the net already loaded.
    QCOMPARE(window.rootNet(), first);

    // Cancelled: not asked again for the same change.
    m_answerer.clear();
    m_answerer.expect(ModalAnswerer::reject());
    // Two more enters and a short wait show that a cancelled change is not asked about again.
    sendEnter(&window);
    sendEnter(&window);
    QTest::qWait(30);
    QCOMPARE(m_answerer.seen().size(), 0);
    m_answerer.clear();

    // A new change asks again; Reload reads the file anew.
    touch(120);
    // A stamp two minutes ahead differs from the cancelled one, so the window asks again and this
    // time Reload is pressed.
    m_answerer.expect(ModalAnswerer::click(QStringLiteral("Reload")));
    sendEnter(&window);
    // Waits for the reload to finish before the new net is checked.
    QVERIFY(waitForLoad(window));
    QCOMPARE(m_answerer.seen().size(), 1);
    QVERIFY(window.rootNet());
    // A reload builds a new root net rather than keeping the old one.
    QVERIFY(window.rootNet() != first);
    QCOMPARE(drawWidget(window)->net(), window.rootNet());
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("File loaded"));

    m_answerer.clear();
    m_answerer.expect(ModalAnswerer::reject());
    // The stamp just reloaded is now the known one, so another enter asks nothing.
    sendEnter(&window);
    QTest::qWait(30);
    QCOMPARE(m_answerer.seen().size(), 0);
}

void tst_MainWindow::reloadOfDeletedFile()
{
    const QString path = scratchCopy(QStringLiteral("viewer-pages.pnml"), QStringLiteral("gone.pnml"));
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, path));
    Net *net = window.rootNet();
    // Deleting the file counts as a change: the prompt comes and Reload is pressed, the read
    // fails, and an error box follows; the two answers are queued in that order.
    QVERIFY(QFile::remove(path));

    m_answerer.expect(ModalAnswerer::click(QStringLiteral("Reload")));
    m_answerer.expect(ModalAnswerer::accept());
    sendEnter(&window);
    QVERIFY(waitForLoad(window));
    QCOMPARE(m_answerer.seen().size(), 2);
    QCOMPARE(m_answerer.seen().at(0).title, QStringLiteral("File modified"));
    QCOMPARE(m_answerer.seen().at(1).title, QStringLiteral("Marula"));
    QVERIFY(m_answerer.seen().at(1).text.startsWith(QStringLiteral("Cannot read file %1:\n").arg(path)));
    // The failed reload keeps the old net on screen.
    QCOMPARE(window.rootNet(), net);

    m_answerer.clear();
    m_answerer.expect(ModalAnswerer::reject());
    // No further prompt comes for the deleted file once its failure was shown.
    sendEnter(&window);
    QTest::qWait(30);
    QCOMPARE(m_answerer.seen().size(), 0);
}

void tst_MainWindow::settingsRoundTrip()
{
    const QString path = dataFile(QStringLiteral("viewer-pages.pnml"));
    {
        MainWindow window;
        window.show();
        QVERIFY(loadAndWait(window, path));
        // The size and the tooltip switch are changed before closing, so both must come back in
        // the next window.
        window.resize(700, 500);
        checkBox(window, QStringLiteral("toolTipsCheckBox"))->setChecked(true);
        QVERIFY(drawWidget(window)->showToolTips());
        // The close button of the title bar takes the same way as Quit.
        window.close();
    }
    {
        const QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("General/MainWindowSize")).toSize(), QSize(700, 500));
        // LastPath is the folder of the opened file, LastExportPath stays the current directory
        // since nothing was exported, and the image format is the default png.
        QCOMPARE(settings.value(QStringLiteral("General/LastPath")).toString(), QFileInfo(path).absolutePath());
        QCOMPARE(settings.value(QStringLiteral("General/LastExportPath")).toString(), QDir::currentPath());
        QCOMPARE(settings.value(QStringLiteral("General/LastImageFormat")).toString(), QStringLiteral("png"));
        QCOMPARE(settings.value(QStringLiteral("General/ShowToolTips")).toBool(), true);
        // The window state is stored as a non-empty byte array.
        QVERIFY(!settings.value(QStringLiteral("General/MainWindowState")).toByteArray().isEmpty());
    }

    MainWindow again;
    QCOMPARE(again.size(), QSize(700, 500));
    QVERIFY(checkBox(again, QStringLiteral("toolTipsCheckBox"))->isChecked());
    QVERIFY(drawWidget(again)->showToolTips());
    FileDialogState open;
    m_answerer.expect(recordAndCancel(&open));
    action(again, QStringLiteral("actionOpen"))->trigger();
    // Open starts in the last opened file's folder, read back from the settings.
    QCOMPARE(open.directory, QFileInfo(path).absolutePath());
}

void tst_MainWindow::exportVector_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("magic");

    // Every format the table offers in the viewer. A file starts as the
    // format's writer starts it; the known ones are named here so that a
    // writer that goes wrong is caught by its first bytes too.
    const QHash<QString, QByteArray> magics{ { QStringLiteral("PDF"), QByteArray("%PDF") },
                                             { QStringLiteral("EPS"), QByteArray("%!PS") },
                                             { QStringLiteral("SVG"), QByteArray("<?xml") },
                                             { QStringLiteral("DOT"), QByteArray("digraph") } };
    // Rows come from the table itself, so a format the viewer gains is tested without a new row.
    for (const Export::Format &format : Export::vectorFormats()) {
        if (!format.viewerExport)
            continue;
        // A format not named in magics gets an empty magic; its first-bytes comparison then
        // compares two empty arrays and passes, and only the non-empty file size is checked.
        QTest::newRow(qPrintable(format.name))
            << QStringLiteral("actionExport") + format.name << QStringLiteral("Export ") + format.name << format.filter
            << QLatin1Char('.') + format.suffix << magics.value(format.name);
    }
}

void tst_MainWindow::exportVector()
{
    QFETCH(QString, actionName);
    QFETCH(QString, caption);
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, magic);

    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));

    FileDialogState proposed;
    m_answerer.expect(recordAndCancel(&proposed));
    action(window, actionName)->trigger();
    QCOMPARE(proposed.title, caption);
    // The vector dialog offers only the format's own filter.
    QCOMPARE(proposed.filters, QStringList { filter });
    // The first proposal is the current directory, the file's base name and the format's suffix,
    // e.g. viewer-pages.pdf.
    QCOMPARE(proposed.selected,
             QStringList { QDir::currentPath() + QStringLiteral("/viewer-pages") + suffix });
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("File loaded"));

    // The page on screen is what is exported, under the name typed.
    emit tree(window)->itemClicked(tree(window)->topLevelItem(0)->child(0), 0);
    // A separate folder per format, named from the suffix without its dot, e.g. out-pdf.
    const QString outDir = m_workDir.filePath(QStringLiteral("out-") + suffix.mid(1));
    QVERIFY(QDir().mkpath(outDir));
    const QString out = outDir + QStringLiteral("/sub-page") + suffix;
    m_answerer.expect(saveAs(out));
    action(window, actionName)->trigger();
    QVERIFY(QFileInfo::exists(out));
    QVERIFY(QFileInfo(out).size() > 0);
    QCOMPARE(fileStart(out, magic.size()), magic);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Image exported"));

    // The next export starts in the folder of the last one, named after
    // the page still shown.
    m_answerer.expect(recordAndCancel(&proposed));
    action(window, actionName)->trigger();
    // Now in outDir, named base name, dash, then the shown page's name with its space turned to an
    // underscore: Sub page gives viewer-pages-Sub_page.pdf for PDF.
    QCOMPARE(proposed.selected, QStringList { outDir + QStringLiteral("/viewer-pages-Sub_page") + suffix });
}

void tst_MainWindow::exportProposalUsesBaseName()
{
    MainWindow window;
    QVERIFY(loadAndWait(window, scratchCopy(QStringLiteral("viewer-pages.pnml"), QStringLiteral("plan.old.pnml"))));
    FileDialogState proposed;
    m_answerer.expect(recordAndCancel(&proposed));
    action(window, QStringLiteral("actionExportPDF"))->trigger();
    // The base name stops at the first dot: plan.old.pnml proposes plan.pdf, not plan.old.pdf.
    QCOMPARE(proposed.selected, QStringList { QDir::currentPath() + QStringLiteral("/plan.pdf") });
}

void tst_MainWindow::exportRaster()
{
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));

    FileDialogState proposed;
    m_answerer.expect(recordAndCancel(&proposed));
    action(window, QStringLiteral("actionExportRaster"))->trigger();
    QCOMPARE(proposed.title, QStringLiteral("Export raster image"));
    QCOMPARE(proposed.selected, QStringList { QDir::currentPath() + QStringLiteral("/viewer-pages.png") });
    // With the settings cleared, PNG is selected and the proposed name ends in .png.
    QCOMPARE(proposed.selectedFilter, QStringLiteral("PNG image (*.png)"));
    QVERIFY(proposed.filters.contains(QStringLiteral("JPG image (*.jpg)")));
    QVERIFY(proposed.filters.contains(QStringLiteral("BMP image (*.bmp)")));
    // Each filter has the form NAME image (*.ext) with an upper-case name and a lower-case suffix,
    // and the jpeg and mng spellings are not offered.
    for (const QString &filter : proposed.filters) {
        QVERIFY2(!filter.endsWith(QLatin1String("(*.jpeg)")) && !filter.endsWith(QLatin1String("(*.mng)")),
                 qPrintable(filter));
        QVERIFY(QRegularExpression(QStringLiteral("^([A-Z0-9]+) image \\(\\*\\.[a-z0-9]+\\)$")).match(filter).hasMatch());
    }

    // The filter decides the format, whatever the suffix typed.
    const QString out = m_workDir.filePath(QStringLiteral("picture.png"));
    // picture.png saved with the BMP filter must give a BMP file, whose first two bytes are BM.
    m_answerer.expect(saveAs(out, QStringLiteral("BMP image (*.bmp)")));
    action(window, QStringLiteral("actionExportRaster"))->trigger();
    QCOMPARE(fileStart(out, 2), QByteArray("BM"));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Image exported"));

    // The chosen format is remembered: next time BMP is selected and the proposed name ends in
    // .bmp.
    m_answerer.expect(recordAndCancel(&proposed));
    action(window, QStringLiteral("actionExportRaster"))->trigger();
    QCOMPARE(proposed.selectedFilter, QStringLiteral("BMP image (*.bmp)"));
    QVERIFY(proposed.selected.value(0).endsWith(QLatin1String("/viewer-pages.bmp")));
    window.close();
    // Closing stores the format under its upper-case name, BMP.
    QCOMPARE(QSettings().value(QStringLiteral("General/LastImageFormat")).toString(), QStringLiteral("BMP"));
}

void tst_MainWindow::exportRasterScale_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("filter");
    // What the dialog says beside the scale, and the failure's reason, when
    // the picture cannot be written; empty where it is written.
    QTest::addColumn<QString>("refusal");

    // Plain rows: the picture is written at percent of the page's size at 100%.
    QTest::newRow("half, PNG") << "viewer-pages.pnml" << 50 << "PNG image (*.png)" << "";
    QTest::newRow("double, BMP") << "viewer-pages.pnml" << 200 << "BMP image (*.bmp)" << "";
    // Next, the far net at 60%: about 30,000 x 0.6 = 18,000 by 20,000 x 0.6 = 12,000 pixels, wider
    // than WEBP's 16,383-pixel side, so the text names a zoom in the fifties that would fit.
    QTest::newRow("ten times, JPG") << "viewer-pages.pnml" << 1000 << "JPG image (*.jpg)" << "";
    // The far fixture is some 30,000 x 20,000 pixels at 100%.
    QTest::newRow("too wide for WEBP")
        << "far" << 60 << "WEBP image (*.webp)"
        << "^The picture would be 18,[0-9]{3} x 12,[0-9]{3} pixels; WEBP takes at most 16,383 pixels a side; "
           "a zoom of 5[0-9]% fits\\.$";
    // At 200% the far net is about 60,000 x 40,000, some 2.4 billion pixels, past the 1 GiB limit
    // the text names.
    QTest::newRow("too large for memory")
        << "far" << 200 << "PNG image (*.png)"
        << "^The picture would be 60,[0-9]{3} x 40,[0-9]{3} pixels; the limit is 1 GiB; a zoom of [0-9]{2}% fits\\.$";
}

// Raster export asks for a scale beside the file's name, shows the size it
// gives, writes the picture at that size and proposes the scale next time;
// a picture the format or the memory cannot hold is refused, saying why.
void tst_MainWindow::exportRasterScale()
{
    QFETCH(QString, file);
    QFETCH(int, percent);
    QFETCH(QString, filter);
    QFETCH(QString, refusal);
    bool offered = false;
    // Skips a row whose format this Qt cannot write, e.g. WEBP without its image plugin.
    for (const Export::Format &format : Export::rasterFormats())
        offered = offered || format.filter == filter;
    if (!offered)
        QSKIP(qPrintable(filter + QStringLiteral(" is not offered by this Qt's image plugins")));
    QString path = dataFile(file);
    // far is no data file: a net with two places 30,000 and 20,000 units apart is written into the
    // work folder.
    if (file == QLatin1String("far")) {
        path = m_workDir.filePath(QStringLiteral("far-scale.pnml"));
        QVERIFY(writeFile(path, R"(<pnml><net id="n">
          <place id="p1"><graphics><position x="0" y="0"/></graphics></place>
          <place id="p2"><graphics><position x="30000" y="20000"/></graphics></place>
        </net></pnml>)"));
    }
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, path));
    Net *shown = drawWidget(window)->net();
    // A copy of the drawing properties at scale 1.0 gives the page size at 100%, whatever zoom the
    // window opened at.
    DrawProps unit = window.drawProps();
    unit.setScale(1.0);
    const QSize pageAt100 = shown->pageSize(unit);
    // Each side is rounded separately: a 400 x 300 page at 50% gives 200 x 150.
    const QSize expected(qRound(percent / 100.0 * pageAt100.width()), qRound(percent / 100.0 * pageAt100.height()));

    // The suffix is cut from the filter: PNG image (*.png) split on dots has png) as its second
    // part, which chopped gives png, so the file is scaled-50.png.
    const QString out = m_workDir.filePath(QStringLiteral("scaled-%1.%2").arg(percent).arg(filter.section(QLatin1Char('.'), 1, 1).chopped(1)));
    int proposed = 0;
    QString shownSize;
    // Reads the proposed percent, selects the filter before setting the scale so the size text
    // knows the format, then saves through saveAs.
    m_answerer.expect([&](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        QVERIFY(dialog);
        auto *field = dialog->findChild<marula::ImageScaleField *>();
        QVERIFY(field);
        auto *spinBox = field->findChild<QSpinBox *>(QStringLiteral("imageScaleSpinBox"));
        QVERIFY(spinBox);
        proposed = spinBox->value();
        dialog->selectNameFilter(filter);
        spinBox->setValue(percent);
        shownSize = field->sizeText();
        saveAs(out, filter)(widget);
    });
    // A refused picture brings a second box, the failure message, and a warning from the image
    // writer that init's failOnWarning would otherwise turn into a failure.
    if (!refusal.isEmpty()) {
        m_answerer.expect(ModalAnswerer::accept());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export::writeImage")));
    }
    action(window, QStringLiteral("actionExportRaster"))->trigger();
    // The scale proposed on first use is 100%.
    QCOMPARE(proposed, 100);
    if (!refusal.isEmpty()) {
        QVERIFY2(QRegularExpression(refusal).match(shownSize).hasMatch(), qPrintable(shownSize));
        QCOMPARE(m_answerer.seen().size(), 2);
        QCOMPARE(m_answerer.seen().at(1).text, QStringLiteral("Exporting to file ``%1'' failed.").arg(out));
        // The failure box repeats the dialog's size text as its informative text, and no file is
        // left behind.
        QCOMPARE(m_answerer.seen().at(1).informativeText, shownSize);
        QVERIFY(!QFileInfo::exists(out));
        return;
    }
    const QLocale locale;
    // Sizes are written with the locale's digit grouping, as in the refusal texts.
    QCOMPARE(shownSize, QStringLiteral("%1 x %2 pixels").arg(locale.toString(expected.width()),
                                                              locale.toString(expected.height())));
    QCOMPARE(QImage(out).size(), expected);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Image exported"));

    // Proposed again, and kept for the next session.
    m_answerer.expect([&](QWidget *widget) {
        auto *field = widget->findChild<marula::ImageScaleField *>();
        QVERIFY(field);
        proposed = field->percent();
        static_cast<QDialog *>(widget)->reject();
    });
    action(window, QStringLiteral("actionExportRaster"))->trigger();
    QCOMPARE(proposed, percent);
    window.close();
    // The scale is stored on close.
    QCOMPARE(QSettings().value(QStringLiteral("General/LastImageScale")).toInt(), percent);
}

void tst_MainWindow::exportFailure()
{
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));
    // Nobody can create files in /sys, not even the super-user.
    const QString out = QStringLiteral("/sys/marula-export.pdf");
    // Two answers in order: the save dialog gets the path in /sys, then the failure box is
    // accepted.
    m_answerer.expect(saveAs(out));
    m_answerer.expect(ModalAnswerer::accept());
    // The PDF writer's warning is expected; init would otherwise fail the test on it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export::writePDF")));
    action(window, QStringLiteral("actionExportPDF"))->trigger();
    QCOMPARE(m_answerer.seen().size(), 2);
    QCOMPARE(m_answerer.seen().at(1).title, QStringLiteral("Marula"));
    QCOMPARE(m_answerer.seen().at(1).text, QStringLiteral("Exporting to file ``%1'' failed.").arg(out));
    // No success message and no file.
    QVERIFY(window.statusBar()->currentMessage() != QLatin1String("Image exported"));
    QVERIFY(!QFileInfo::exists(out));
}

void tst_MainWindow::exportFailureSaysWhy_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");

    // The folder missing does not exist in the work folder, so the SVG file cannot be created; the
    // reason shown is the system's text with a full stop.
    QTest::newRow("missing directory") << QStringLiteral("actionExportSVG") << QStringLiteral("missing/net.svg")
                                       << QStringLiteral("^No such file or directory\\.$");
    // Two places 30,000 units apart: some 2.4 GB of pixels at 100%.
    QTest::newRow("too large raster")
        << QStringLiteral("actionExportRaster") << QStringLiteral("net.png")
        << QStringLiteral("^The picture would be 30,[0-9]{3} x 20,[0-9]{3} pixels; the limit is 1 GiB; "
                          "a zoom of [0-9]{2}% fits\\.$");
}

// The message box of a failed export tells the reason below its first line.
void tst_MainWindow::exportFailureSaysWhy()
{
    QFETCH(QString, actionName);
    QFETCH(QString, file);
    QFETCH(QString, reason);

    const QString net = m_workDir.filePath(QStringLiteral("far.pnml"));
    QVERIFY(writeFile(net, R"(<pnml><net id="n">
      <place id="p1"><graphics><position x="0" y="0"/></graphics></place>
      <place id="p2"><graphics><position x="30000" y="20000"/></graphics></place>
    </net></pnml>)"));
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, net));
    // Opened fitted to the window; exported at 100%.
    action(window, QStringLiteral("actionZoomFull"))->trigger();
    // The raster output sits directly in the work folder; the SVG output's folder does not exist.
    const QString out = m_workDir.filePath(file);
    // Only the raster dialog needs a filter chosen; the SVG dialog offers just its own.
    m_answerer.expect(saveAs(out, actionName == QLatin1String("actionExportRaster") ? QStringLiteral("PNG image (*.png)")
                                                                                : QString()));
    m_answerer.expect(ModalAnswerer::accept());
    // Matches the warning of whichever export writer this row runs.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export::write")));
    action(window, actionName)->trigger();
    QCOMPARE(m_answerer.seen().size(), 2);
    // The first line names the file; the reason is checked in the informative text below it.
    QCOMPARE(m_answerer.seen().at(1).text, QStringLiteral("Exporting to file ``%1'' failed.").arg(out));
    QVERIFY2(QRegularExpression(reason).match(m_answerer.seen().at(1).informativeText).hasMatch(),
             qPrintable(m_answerer.seen().at(1).informativeText));
    QVERIFY(!QFileInfo::exists(out));
}

void tst_MainWindow::printCancelled()
{
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));
    // The load's File loaded is cleared first, so any message after the print dialog would show.
    window.statusBar()->clearMessage();
    m_answerer.expect(ModalAnswerer::reject());
    action(window, QStringLiteral("actionPrint"))->trigger();
    QCOMPARE(m_answerer.seen().size(), 1);
    // A cancelled print leaves the status bar empty.
    QCOMPARE(window.statusBar()->currentMessage(), QString());
}

void tst_MainWindow::printAccepted()
{
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, dataFile(QStringLiteral("viewer-pages.pnml"))));
    // Without a printer the dialog prints to a PDF file; we choose its name.
    const QString out = m_workDir.filePath(QStringLiteral("printed.pdf"));
    m_answerer.expect([out](QWidget *widget) {
        auto *dialog = qobject_cast<QPrintDialog *>(widget);
        QVERIFY(dialog);
        // The file name field is looked up by object name; when it is absent the default name is
        // kept, so the PDF is checked only if it appeared at out.
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("filename")))
            name->setText(out);
        dialog->accept();
    });
    action(window, QStringLiteral("actionPrint"))->trigger();
    // Accepting prints and reports it in the status bar.
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Image printed"));
    if (QFileInfo::exists(out))
        QCOMPARE(fileStart(out, 4), QByteArray("%PDF"));
}

void tst_MainWindow::aboutBox_data()
{
    QTest::addColumn<int>("howClosed");
    // 0 clicks OK, 1 presses Escape, 2 closes the box directly; the answer in aboutBox switches on
    // it.
    QTest::newRow("OK") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close button") << 2;
}

void tst_MainWindow::aboutBox()
{
    QFETCH(int, howClosed);

    MainWindow window;
    window.show();
    QString version;
    QString description;
    bool logo = false;
    bool logoLeftOfVersion = false;
    int descriptionHeight = 0;
    int descriptionNeeds = 0;
    m_answerer.expect([&](QWidget *widget) {
        QCOMPARE(widget->windowTitle(), QStringLiteral("About Marula"));
        // The box is parented to the main window.
        QCOMPARE(widget->parentWidget(), &window);
        const auto *versionLabel = widget->findChild<QLabel *>(QStringLiteral("versionLabel"));
        // label_2 and label are the logo and description labels of the form, found by those object
        // names.
        const auto *logoLabel = widget->findChild<QLabel *>(QStringLiteral("label_2"));
        version = versionLabel->text();
        logo = !logoLabel->pixmap().isNull();
        // The logo's right edge lies left of the version label's left edge.
        logoLeftOfVersion = logoLabel->geometry().right() < versionLabel->geometry().left();
        const auto *descriptionLabel = widget->findChild<QLabel *>(QStringLiteral("label"));
        description = descriptionLabel->text();
        // The whole wrapped text fits: the last paragraph was cut before.
        descriptionHeight = descriptionLabel->height();
        // heightForWidth gives the height the wrapped text needs at the label's width; the label
        // must be at least that tall.
        descriptionNeeds = descriptionLabel->heightForWidth(descriptionLabel->width());
        switch (howClosed) {
        case 0:
            widget->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
            break;
        case 1:
            QTest::keyClick(widget, Qt::Key_Escape);
            break;
        default:
            widget->close();
        }
    });
    action(window, QStringLiteral("actionAbout"))->trigger();
    QCOMPARE(m_answerer.seen().size(), 1);
    // However the box was closed, no modal widget remains.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(version, QStringLiteral("Version 0.3.2"));
    QVERIFY(logo);
    QVERIFY(logoLeftOfVersion);
    QVERIFY(description.contains(QLatin1String("Petri nets stored in PNML files")));
    QVERIFY(description.contains(QLatin1String("Copyright")));
    QVERIFY(description.contains(QLatin1String("GNU General Public License")));
    QVERIFY(description.contains(QLatin1String("WITHOUT ANY WARRANTY")));
    QVERIFY2(descriptionHeight >= descriptionNeeds, qPrintable(QStringLiteral("%1 < %2").arg(descriptionHeight).arg(descriptionNeeds)));
    QVERIFY(description.contains(QLatin1String("<a href=\"https://www.gnu.org/licenses/\">")));
}

void tst_MainWindow::corpusFilesOpen()
{
    MainWindow window;
    window.show();
    // Every real-world and corpus file is loaded into the same window, one after another, each
    // load replacing the last.
    for (const QString &path : realWorldAndCorpusFiles()) {
        // Some files are rejected by the reader; their box is answered.
        m_answerer.clear();
        // One accept is queued per file, after clearing, so an unused one does not carry over to
        // the next file.
        m_answerer.expect(ModalAnswerer::accept());
        QVERIFY(loadAndWait(window, path));
        QCoreApplication::processEvents();
        // Without a root net there is no tree to walk.
        if (!window.rootNet())
            continue;
        // Show every page of the hierarchy, as clicks in the tree do.
        for (QTreeWidgetItemIterator it(tree(window)); *it; ++it) {
            emit tree(window)->itemClicked(*it, 0);
            // Each tree item carries the net it shows.
            QCOMPARE(drawWidget(window)->net(), treeItemNet(*it));
            // A page fitted from far out to less than a few pixels high keeps
            // a few.
            QCOMPARE(drawWidget(window)->size(),
                     drawWidget(window)->net()->pageSize(window.drawProps()).expandedTo(QSize(4, 4)));
            QCoreApplication::processEvents();
        }
    }
    SKIP_REST_WITHOUT_CORPUS();
}

void tst_MainWindow::corpusOpensOnSpreadNodes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("failure");   // part of the reader's message; null: the file opens

    // Files that break the standard in a way no picture can honour.
    const QHash<QString, QString> failures{
        { QStringLiteral("epnk-bad-ref-other-net.pnml"), QStringLiteral("a node of another net") },
    };
    // The copies in tests/data/realworld in every checkout, the shared
    // corpus where it is beside it.
    for (const QString &path : realWorldAndCorpusFiles()) {
        const QString name = QFileInfo(path).fileName();
        // failures.value gives a null string for a file not listed, which the test reads as a file
        // that must open.
        QTest::newRow(qPrintable(name)) << path << failures.value(name);
    }
}

// What a user sees first after opening a real file: not a lone page box,
// not every node piled on one spot, but the net spread out (laid out by
// Graphviz where the file gives no positions) — or a message saying why
// the file cannot be shown.
void tst_MainWindow::corpusOpensOnSpreadNodes()
{
    QFETCH(QString, path);
    QFETCH(QString, failure);
    MainWindow window;
    window.show();
    m_answerer.clear();
    // Only a listed file expects the reader's box.
    if (!failure.isNull())
        m_answerer.expect(ModalAnswerer::accept());
    QVERIFY(loadAndWait(window, path));
    QCoreApplication::processEvents();

    if (!failure.isNull()) {
        QVERIFY(!window.rootNet());
        QCOMPARE(m_answerer.seen().size(), 1);
        QVERIFY2(m_answerer.seen().first().text.contains(failure), qPrintable(m_answerer.seen().first().text));
        return;
    }
    QVERIFY2(window.rootNet(), qPrintable(path));
    const Net *shown = drawWidget(window)->net();
    QVERIFY(shown);
    // Collects the distinct node positions of the shown page.
    QSet<QPair<int, int>> positions;
    for (const Connectable *node : shown->nodes)
        positions.insert(qMakePair(node->x, node->y));
    // A single node cannot be piled; with more there must be at least half as many spots as nodes,
    // so 10 nodes need 5 distinct positions.
    if (shown->nodes.size() > 1) {
        QVERIFY2(positions.size() > 1, qPrintable(QStringLiteral("%1 nodes shown, all at one spot").arg(shown->nodes.size())));
        // Mostly apart, not merely two spots for a whole net.
        QVERIFY2(positions.size() * 2 >= shown->nodes.size(),
                 qPrintable(QStringLiteral("%1 nodes on %2 spots").arg(shown->nodes.size()).arg(positions.size())));
    }
}

void tst_MainWindow::unpositionedFileIsLaidOut_data()
{
    QTest::addColumn<QByteArray>("fakeDot");   // a `dot` alone on the PATH; null: the real PATH
    QTest::addColumn<bool>("cancel");          // press Cancel in the progress box
    QTest::addColumn<QString>("message");

    // A null fakeDot keeps the real PATH; an empty one puts an empty folder on PATH, so no dot is
    // found; otherwise a script named dot sleeps, so only Cancel ends the layout.
    QTest::newRow("Graphviz installed") << QByteArray() << false
                                        << QStringLiteral("Positions computed by Graphviz (dot) for 1 page");
    QTest::newRow("Graphviz missing") << QByteArray("") << false
                                      << QStringLiteral("Graphviz is not installed: nodes without "
                                                        "positions are set out in rows. Install the package "
                                                        "graphviz.");
    QTest::newRow("slow Graphviz cancelled")
        << QByteArray("#!/bin/sh\nexec /bin/sleep 60\n") << true
        << QStringLiteral("The layout was cancelled: the pages not yet laid out are set out in rows.");
}

// The window stays responsive while Graphviz runs, shows the net with its
// computed positions, or set out in rows with the reason in the status bar.
void tst_MainWindow::unpositionedFileIsLaidOut()
{
    QFETCH(QByteArray, fakeDot);
    QFETCH(bool, cancel);
    QFETCH(QString, message);
    // The first row needs a real dot on PATH.
    if (fakeDot.isNull() && QStandardPaths::findExecutable(QStringLiteral("dot")).isEmpty())
        QSKIP("Graphviz is not installed (scripts/setup.sh installs it).");

    const QString path = m_workDir.filePath(QStringLiteral("unpositioned.pnml"));
    // Three nodes and two arcs with no graphics, so positions must be computed.
    QVERIFY(writeFile(path, "<pnml><net id=\"n\"><place id=\"p1\"/><transition id=\"t1\"/><place id=\"p2\"/>"
                            "<arc id=\"a1\" source=\"p1\" target=\"t1\"/><arc id=\"a2\" source=\"t1\" "
                            "target=\"p2\"/></net></pnml>"));
    const QByteArray oldPath = qgetenv("PATH");
    // The folder is named after the data tag, so each row gets its own folder.
    const QString bin = m_workDir.filePath(QStringLiteral("fakebin%1").arg(QTest::currentDataTag()));
    if (!fakeDot.isNull()) {
        QVERIFY(QDir().mkpath(bin));
        if (!fakeDot.isEmpty()) {
            const QString dot = bin + QStringLiteral("/dot");
            QVERIFY(writeFile(dot, fakeDot));
            // The script must be executable by its owner to run as dot.
            QVERIFY(QFile::setPermissions(dot, QFile::permissions(dot) | QFileDevice::ExeOwner));
        }
        // PATH holds only the fake folder while the file loads and is restored right after.
        qputenv("PATH", bin.toLocal8Bit());
    }
    bool progressShown = false;
    QTimer canceller;
    if (cancel) {
        // Every 100 ms, while events are processed during the load, any visible progress dialog
        // has its only button pressed; progressShown records that one was seen.
        connect(&canceller, &QTimer::timeout, this, [&progressShown] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<QProgressDialog *>(widget);
                if (progress && progress->isVisible()) {
                    progressShown = true;
                    const QList<QPushButton *> buttons = progress->findChildren<QPushButton *>();
                    QCOMPARE(buttons.size(), 1);
                    buttons.first()->click();
                }
            }
        });
        canceller.start(100);
    }

    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, path));
    qputenv("PATH", oldPath);

    // A progress dialog is seen exactly in the cancelled row.
    QCOMPARE(progressShown, cancel);
    // Told in the status bar's permanent area, until the next file.
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("File loaded"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("layoutLabel"))->text(), message);
    Net *net = window.rootNet();
    QVERIFY(net);
    QCOMPARE(drawWidget(window)->net(), net);
    // Even when cancelled or without Graphviz the net counts as laid out, its nodes set in rows.
    QVERIFY(net->laidOut);
    QSet<QPoint> positions;
    for (const Connectable *node : std::as_const(net->nodes))
        positions.insert(QPoint(node->x, node->y));
    // All three nodes end on distinct points, whichever way they were placed.
    QCOMPARE(positions.size(), 3);
}

namespace {

// Rewrites the file with a later time stamp, as an editor saving it does.
void rewrite(const QString &path, int seconds)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The content is read and written back unchanged from the start, so the size stays the same
    // while the file still receives a write; the time stamp is set only afterward, since the write
    // itself would set it to now.
    const QByteArray content = file.readAll();
    QVERIFY(file.seek(0));
    QVERIFY(file.write(content) == content.size());
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
}

} // namespace

// A reload would replace the nets an export or a print works on: a change
// seen while their dialog is open is asked about once it has closed.
void tst_MainWindow::changeAskedOnceExportDialogCloses()
{
    const QString path = scratchCopy(QStringLiteral("viewer-pages.pnml"), QStringLiteral("exported.pnml"));
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, path));
    Net *first = window.rootNet();

    qsizetype seenWhileOpen = -1;
    // The first answer is for the raster export dialog: while it is open the file is rewritten,
    // the test waits, then reads how many dialogs were seen so far.
    m_answerer.expect([&](QWidget *dialog) {
        rewrite(path, 60);
        // Long enough for the file system's news and the settling after it.
        QTest::qWait(800);
        seenWhileOpen = m_answerer.seen().size();
        static_cast<QDialog *>(dialog)->reject();
    });
    // The second answer is for the reload prompt, which may come only after the export dialog
    // closed; Cancel keeps the net.
    m_answerer.expect(ModalAnswerer::click(QStringLiteral("Cancel")));
    action(window, QStringLiteral("actionExportRaster"))->trigger();
    // 1 means only the export dialog was seen: no prompt appeared while it was open.
    QCOMPARE(seenWhileOpen, qsizetype(1));
    // QTRY_COMPARE keeps processing events until the prompt arrives after the dialog closed.
    QTRY_COMPARE(m_answerer.seen().size(), 2);
    QCOMPARE(m_answerer.seen().at(1).text, QStringLiteral("exported.pnml has been modified. Reload?"));
    QCOMPARE(window.rootNet(), first);
}

void tst_MainWindow::changeNoticedWithPointerInside()
{
    const QString path = scratchCopy(QStringLiteral("viewer-pages.pnml"), QStringLiteral("inside.pnml"));
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, path));
    Net *first = window.rootNet();

    // No enter event: the window learns of the change from the file system.
    m_answerer.expect(ModalAnswerer::click(QStringLiteral("Reload")));
    // The prompt must come from the file system alone; QTRY_COMPARE keeps processing events until
    // it does.
    rewrite(path, 60);
    QTRY_COMPARE(m_answerer.seen().size(), 1);
    QCOMPARE(m_answerer.seen().first().text, QStringLiteral("inside.pnml has been modified. Reload?"));
    QVERIFY(waitForLoad(window));
    QVERIFY(window.rootNet() != first);

    // The reload watches the file again: the next change asks again.
    m_answerer.clear();
    m_answerer.expect(ModalAnswerer::click(QStringLiteral("Cancel")));
    // Rewritten again after the reload; a second prompt shows the file is watched anew.
    rewrite(path, 120);
    QTRY_COMPARE(m_answerer.seen().size(), 1);
}

void tst_MainWindow::reloadPromptFollowsShownFile()
{
    const QString first = scratchCopy(QStringLiteral("viewer-pages.pnml"), QStringLiteral("first.pnml"));
    const QString second = scratchCopy(QStringLiteral("viewer-twonets.pnml"), QStringLiteral("second.pnml"));
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, first));
    QVERIFY(loadAndWait(window, second));
    // The spy is made after both loads, so it counts only the reload.
    const QSignalSpy loads(&window, &MainWindow::loadFinished);

    // The file no longer shown changes first: only the shown one is asked
    // about, and Reload reads that one.
    m_answerer.expect(ModalAnswerer::click(QStringLiteral("Reload")));
    // Both files change, the one no longer shown first; exactly one prompt must come, naming
    // second.pnml.
    rewrite(first, 60);
    rewrite(second, 60);
    QTRY_COMPARE(m_answerer.seen().size(), 1);
    QCOMPARE(m_answerer.seen().first().text, QStringLiteral("second.pnml has been modified. Reload?"));
    QTRY_COMPARE(loads.size(), 1);
    QCOMPARE(window.windowTitle(), QStringLiteral("second.pnml - Marula"));
    // The reloaded second file still has its two top-level nets.
    QCOMPARE(window.topNets().size(), 2);
}

void tst_MainWindow::everyMenuItemHasAltLetter()
{
    MainWindow window;
    // Each menu, submenus included, is checked on its own: letters need only be unique within one
    // menu.
    for (const QMenu *menu : window.findChildren<QMenu *>()) {
        QSet<QChar> letters;
        for (const QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const QString text = action->text();
            // The first & followed by a character other than &; for Zoom &Out the index is 5 and
            // the letter o.
            const qsizetype amp = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
            QVERIFY2(amp >= 0, qPrintable(menu->objectName() + QLatin1String(": ") + text));
            // Lower-cased, so &Open and an &o elsewhere in the same menu collide.
            const QChar letter = text.at(amp + 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(menu->objectName() + QLatin1String(": ") + text));
            letters.insert(letter);
        }
    }
}

void tst_MainWindow::exportProposesShownPage()
{
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, scratchCopy(QStringLiteral("viewer-pages.pnml"), QStringLiteral("plan.pnml"))));
    // Into "Sub page" by its box, as a user would.
    Net *top = window.rootNet();
    const Page *page = nullptr;
    // pg1 is the page whose box is clicked; it must be among the root's pages.
    for (const Page *candidate : top->pages) {
        if (candidate->id() == QLatin1String("pg1"))
            page = candidate;
    }
    QVERIFY(page);
    DrawWidget *widget = drawWidget(window);
    // The page's position in net coordinates mapped to widget pixels; a click there opens its
    // sub-net.
    const QPoint box = widget->toWidget(QPointF(page->x, page->y)).toPoint();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, box);
    QCOMPARE(widget->net(), page->subNet.get());

    FileDialogState proposed;
    m_answerer.expect(recordAndCancel(&proposed));
    action(window, QStringLiteral("actionExportSVG"))->trigger();
    // The proposal adds the shown page's name: plan-Sub_page.svg.
    QCOMPARE(proposed.selected, QStringList { QDir::currentPath() + QStringLiteral("/plan-Sub_page.svg") });
}

// The walk of the README's list of keys: open, into a page through the tree,
// find, export, preferences, quit, without the mouse.
void tst_MainWindow::keyboardWalk()
{
    const QString path = scratchCopy(QStringLiteral("viewer-pages.pnml"), QStringLiteral("walk.pnml"));
    const QString pdf = m_workDir.filePath(QStringLiteral("walk.pdf"));
    MainWindow window;
    window.show();
    // Keys reach only the active window, so it is activated and waited for first.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // saveAs works for any file dialog: the Open dialog gets the copy's path typed and accepted.
    m_answerer.expect(saveAs(path));
    QTest::keySequence(&window, QKeySequence::Open);
    QTRY_VERIFY(window.rootNet());
    QVERIFY(waitForLoad(window));
    // A closed dialog gives the window back its activation, which the
    // offscreen platform leaves to the test.
    const auto activate = [&window] {
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    };
    QVERIFY(activate());

    // Ctrl+Shift+H moves the focus to the page tree.
    QTest::keyClick(&window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    QTreeWidget *pages = tree(window);
    QVERIFY(pages->hasFocus());
    // Down moves from the root item to its first page; Return shows that page.
    QTest::keyClick(pages, Qt::Key_Down);
    QTest::keyClick(pages, Qt::Key_Return);
    Net *page = drawWidget(window)->net();
    QVERIFY(page && page->parent == window.rootNet());

    QTest::keySequence(&window, QKeySequence::Find);
    auto *edit = window.findChild<QLineEdit *>(QStringLiteral("findEdit"));
    QVERIFY(edit->hasFocus());
    // Typing Inner and Return highlights the node of that name on the shown page.
    QTest::keyClicks(edit, QStringLiteral("Inner"));
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(drawWidget(window)->highlight());
    QCOMPARE(drawWidget(window)->highlight()->name(), QStringLiteral("Inner"));
    // Escape hides the find bar.
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(!edit->isVisible());

    m_answerer.expect(saveAs(pdf));
    // Alt+E opens Export, V its Vector image submenu and D the Export P&DF entry; the save dialog
    // then gets walk.pdf.
    QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QTest::keyClick(menu, Qt::Key_V);
    auto *vector = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(vector && vector != menu);
    QTest::keyClick(vector, Qt::Key_D);
    // QTRY_COMPARE waits until the file exists and starts with the PDF header.
    QTRY_COMPARE(fileStart(pdf, 4), QByteArray("%PDF"));
    QVERIFY(activate());

    m_answerer.expect(ModalAnswerer::reject());
    // Alt+F opens File and E picks Pr&eferences; its dialog is the third one seen, after Open and
    // the PDF save.
    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QTest::keyClick(menu, Qt::Key_E);
    QTRY_COMPARE(m_answerer.seen().size(), 3);
    QCOMPARE(m_answerer.seen().last().title, QStringLiteral("Marula Preferences"));
    QVERIFY(activate());

    // Ctrl+Q quits, and the window must hide.
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!window.isVisible());
}

} // namespace marula

// QTEST_MAIN creates the application object and runs every private slot of the test object.
QTEST_MAIN(marula::tst_MainWindow)
#include "tst_mainwindow.moc"
