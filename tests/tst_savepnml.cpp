// File > Save As PNML in the viewer: the file written holds the positions
// on screen, computed ones included, and opens to the same picture; the file
// that is open is replaced only when the user says so, and a failure names
// the file and the reason and leaves nothing behind.
#include "app/mainwindow.h"
#include "layout/drawablenets.h"
#include "model/connectable.h"
#include "model/net.h"
#include "model/page.h"
#include "pnml/pnmlreader.h"

#include "modalanswerer.h"
#include "testutil.h"
#include "viewerload.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

namespace marula {

namespace {

// Every node of `net` and of the pages below it, by id, with the place it
// has on its page and whether the file gave that place (false: computed).
using Positions = QHash<QString, QPair<QPoint, bool>>;

void collectPositions(const Net &net, Positions *positions)
{
    for (const Connectable *node : net.nodes) {
        positions->insert(node->id(), { QPoint(node->x, node->y), node->hasPosition });
        if (const Page *page = node->asPage(); page && page->subNet)
            collectPositions(*page->subNet, positions);
    }
}

// Of the pages the viewer shows: from the one it opens on (inside the
// standard's page that holds a whole net) down.
Positions positionsOf(Net *top)
{
    Positions positions;
    if (top)
        collectPositions(*openingNet(top), &positions);
    return positions;
}

// The first node whose place differs, with both; empty when none does.
QString firstMoved(const Positions &expected, const Positions &actual)
{
    if (expected.size() != actual.size())
        return QStringLiteral("%1 nodes, then %2").arg(expected.size()).arg(actual.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const auto found = actual.constFind(it.key());
        if (found == actual.cend())
            return it.key() + QStringLiteral(" is gone");
        if (found->first != it->first)
            return QStringLiteral("%1 moved from (%2, %3) to (%4, %5)")
                .arg(it.key())
                .arg(it->first.x())
                .arg(it->first.y())
                .arg(found->first.x())
                .arg(found->first.y());
    }
    return QString();
}

// What the status bar says about positions computed on opening.
QString layoutNotice(const MainWindow &window)
{
    const auto *label = window.findChild<QLabel *>(QStringLiteral("layoutLabel"));
    return label ? label->text() : QStringLiteral("(no layout label)");
}

void saveAsPnml(const MainWindow &window)
{
    QAction *save = window.findChild<QAction *>(QStringLiteral("actionSaveAsPnml"));
    QVERIFY(save && save->isEnabled());
    save->trigger();
}

// An answer to the file dialog: notes the name it proposes, types the whole
// path into the file name field, as a user may, and accepts once this answer
// has returned. The dialog asks its own question about a file that exists
// from inside accept(), and the answerer, a timer, is not run again while
// it is still running an answer.
ModalAnswerer::Answer saveTo(const QString &path, QString *proposed = nullptr)
{
    return [path, proposed](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        QVERIFY(dialog);
        if (proposed && !dialog->selectedFiles().isEmpty())
            *proposed = dialog->selectedFiles().first();
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
    };
}

ModalAnswerer::Answer press(QMessageBox::StandardButton button)
{
    return [button](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        QVERIFY(box && box->button(button));
        box->button(button)->click();
    };
}

// Three places and two transitions over two pages, not one with a position.
const QByteArray Unpositioned =
    "<?xml version=\"1.0\"?>\n"
    "<pnml><net id=\"n\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\"><page id=\"top\">\n"
    "  <place id=\"p1\"><name><text>start</text></name><initialMarking><text>1</text></initialMarking></place>\n"
    "  <transition id=\"t1\"/>\n"
    "  <place id=\"p2\"/>\n"
    "  <arc id=\"a1\" source=\"p1\" target=\"t1\"/><arc id=\"a2\" source=\"t1\" target=\"p2\"/>\n"
    "  <page id=\"sub\">\n"
    "    <referencePlace id=\"r2\" ref=\"p2\"/><transition id=\"t2\"/><place id=\"p3\"/>\n"
    "    <arc id=\"a3\" source=\"r2\" target=\"t2\"/><arc id=\"a4\" source=\"t2\" target=\"p3\"/>\n"
    "  </page>\n"
    "</page></net></pnml>\n";

} // namespace

class tst_SavePnml : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void savesThePositionsShown_data();
    void savesThePositionsShown();
    void replacingTheOpenFileAsksFirst_data();
    void replacingTheOpenFileAsksFirst();
    void failureSaysWhyAndLeavesNothing_data();
    void failureSaysWhyAndLeavesNothing();

private:
    // A copy of `data` (a file under tests/data when `fixture` is empty) in
    // a fresh folder, under `as`.
    QString scratchFile(const QString &as, const QString &data, const QByteArray &fixture = QByteArray());

    QTemporaryDir m_settingsDir;
    // Beside the test program rather than in the shared temporary folder:
    // the file dialogs look at every file in the folders above the one they
    // show, and a pipe or device there would block them.
    QTemporaryDir m_workDir { QCoreApplication::applicationDirPath() + QStringLiteral("/savepnml-XXXXXX") };
    ModalAnswerer m_answerer;
};

void tst_SavePnml::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    QVERIFY(m_workDir.isValid());
    keepSettingsIn(m_settingsDir.path());
    QVERIFY(QDir::setCurrent(m_workDir.path()));
}

void tst_SavePnml::init()
{
    QSettings().clear();
}

void tst_SavePnml::cleanup()
{
    m_answerer.clear();
}

QString tst_SavePnml::scratchFile(const QString &as, const QString &data, const QByteArray &fixture)
{
    static int counter = 0;
    const QString dir = m_workDir.filePath(QStringLiteral("scratch%1").arg(++counter));
    QDir().mkpath(dir);
    const QString target = dir + QLatin1Char('/') + as;
    const bool made = fixture.isEmpty() ? QFile::copy(QFINDTESTDATA(QStringLiteral("data/") + data), target)
                                        : writeFile(target, fixture);
    return made ? target : QString();
}

void tst_SavePnml::savesThePositionsShown_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QByteArray>("fixture");
    QTest::addColumn<bool>("layOutAgain"); // View > Lay Out Again (neato) first
    QTest::newRow("positions read from the file") << QStringLiteral("viewer-pages.pnml") << QByteArray() << false;
    QTest::newRow("positions computed on opening") << QString() << Unpositioned << false;
    QTest::newRow("positions of Lay Out Again") << QStringLiteral("viewer-pages.pnml") << QByteArray() << true;
}

// What is written is what the window shows: every node on every page at its
// place on screen, and the saved file opens with those same places, none
// computed anew.
void tst_SavePnml::savesThePositionsShown()
{
    QFETCH(QString, data);
    QFETCH(QByteArray, fixture);
    QFETCH(bool, layOutAgain);
    // A net without positions is laid out by dot on opening, Lay Out Again
    // runs neato.
    const QString graphviz = layOutAgain ? QStringLiteral("neato") : data.isEmpty() ? QStringLiteral("dot") : QString();
    if (!graphviz.isEmpty() && QStandardPaths::findExecutable(graphviz).isEmpty())
        QSKIP("Graphviz is not installed (scripts/setup.sh installs it).");

    const QString opened = scratchFile(QStringLiteral("orders.pnml"), data, fixture);
    QVERIFY(!opened.isEmpty());
    MainWindow window;
    QVERIFY(loadAndWait(window, opened));
    if (layOutAgain) {
        const Positions fromFile = positionsOf(window.rootNet());
        window.findChild<QAction *>(QStringLiteral("actionLayOutNeato"))->trigger();
        QVERIFY(!firstMoved(fromFile, positionsOf(window.rootNet())).isEmpty());
    }
    const Positions shown = positionsOf(window.rootNet());
    QVERIFY(shown.size() > 3);
    if (data.isEmpty()) {
        // Graphviz placed them, on every page: not all on one spot.
        QCOMPARE(layoutNotice(window), QStringLiteral("Positions computed by Graphviz (dot) for 2 pages"));
        QVERIFY(shown.value(QStringLiteral("p1")).first != shown.value(QStringLiteral("p2")).first);
        QVERIFY(shown.value(QStringLiteral("r2")).first != shown.value(QStringLiteral("p3")).first);
        QVERIFY(!shown.value(QStringLiteral("p1")).second);
    }

    const QString saved = QFileInfo(opened).dir().filePath(QStringLiteral("kept.pnml"));
    QString proposed;
    m_answerer.expect(saveTo(saved, &proposed));
    saveAsPnml(window);
    QCOMPARE(m_answerer.pending(), 0);
    QCOMPARE(m_answerer.seen().size(), 1);
    QCOMPARE(m_answerer.seen().first().title, QStringLiteral("Save As PNML"));
    // Proposed beside the file that is open, under a name of its own.
    QCOMPARE(proposed, QFileInfo(opened).dir().filePath(QStringLiteral("orders-positions.pnml")));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(saved)));

    const PnmlReadResult read = readPnmlFile(saved);
    QCOMPARE(read.status, PnmlReadResult::Ok);
    const Positions written = positionsOf(read.net.get());
    QVERIFY2(firstMoved(shown, written).isEmpty(), qPrintable(firstMoved(shown, written)));
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        QVERIFY2(it->second, qPrintable(it.key() + QStringLiteral(" was written without a position")));

    // Opened again, the picture is the one saved, with no layout of its own.
    MainWindow again;
    QVERIFY(loadAndWait(again, saved));
    const Positions reopened = positionsOf(again.rootNet());
    QVERIFY2(firstMoved(shown, reopened).isEmpty(), qPrintable(firstMoved(shown, reopened)));
    QCOMPARE(layoutNotice(again), QString());
}

void tst_SavePnml::replacingTheOpenFileAsksFirst_data()
{
    QTest::addColumn<bool>("throughLink"); // chosen under the name of a symbolic link to it
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("No keeps the file") << false << QMessageBox::No;
    QTest::newRow("Yes replaces it") << false << QMessageBox::Yes;
    QTest::newRow("through a link, No keeps it") << true << QMessageBox::No;
}

// Saving onto the file that is open asks after the dialog's own question
// about a file that exists; No leaves it byte for byte as it was.
void tst_SavePnml::replacingTheOpenFileAsksFirst()
{
    QFETCH(bool, throughLink);
    QFETCH(QMessageBox::StandardButton, answer);

    const QString opened = scratchFile(QStringLiteral("opened.pnml"), QStringLiteral("viewer-pages.pnml"));
    QVERIFY(!opened.isEmpty());
    const QByteArray before = readAll(opened);
    MainWindow window;
    QVERIFY(loadAndWait(window, opened));
    const Positions shown = positionsOf(window.rootNet());
    window.statusBar()->clearMessage();

    const QString chosen = throughLink ? QFileInfo(opened).dir().filePath(QStringLiteral("link.pnml")) : opened;
    if (throughLink)
        QVERIFY(QFile::link(opened, chosen));
    m_answerer.expect(saveTo(chosen));
    m_answerer.expect(press(QMessageBox::Yes)); // the dialog's: the file exists
    m_answerer.expect(press(answer));
    saveAsPnml(window);
    QCOMPARE(m_answerer.pending(), 0);
    QCOMPARE(m_answerer.seen().size(), 3);
    QVERIFY2(m_answerer.seen().at(1).text.contains(QStringLiteral("already exists")),
             qPrintable(m_answerer.seen().at(1).text));
    QCOMPARE(m_answerer.seen().at(2).title, QStringLiteral("Save As PNML"));
    QCOMPARE(m_answerer.seen().at(2).text,
             QStringLiteral("%1 is the file that is open. Replace it? What Marula does not read from it will be lost.")
                 .arg(QDir::toNativeSeparators(chosen)));

    if (answer == QMessageBox::No) {
        QCOMPARE(readAll(opened), before);
        QCOMPARE(window.statusBar()->currentMessage(), QString());
    } else {
        QVERIFY(readAll(opened) != before);
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(opened)));
        const PnmlReadResult read = readPnmlFile(opened);
        QCOMPARE(read.status, PnmlReadResult::Ok);
        QVERIFY2(firstMoved(shown, positionsOf(read.net.get())).isEmpty(),
                 qPrintable(firstMoved(shown, positionsOf(read.net.get()))));
    }
    // Nothing else was left in the folder (no temporary file).
    QStringList files { QStringLiteral("opened.pnml") };
    if (throughLink)
        files.prepend(QStringLiteral("link.pnml"));
    QCOMPARE(QFileInfo(opened).dir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), files);
}

void tst_SavePnml::failureSaysWhyAndLeavesNothing_data()
{
    QTest::addColumn<QString>("target"); // relative to the work folder, or absolute
    QTest::addColumn<QString>("reason");
    // Nobody can create files in /sys, not even the super-user.
    QTest::newRow("unwritable folder") << QStringLiteral("/sys/marula-saved.pnml") << QStringLiteral(".+");
    QTest::newRow("missing folder") << QStringLiteral("missing/saved.pnml")
                                    << QStringLiteral("No such file or directory");
}

void tst_SavePnml::failureSaysWhyAndLeavesNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);

    const QString opened = scratchFile(QStringLiteral("net.pnml"), QStringLiteral("viewer-pages.pnml"));
    MainWindow window;
    QVERIFY(loadAndWait(window, opened));
    window.statusBar()->clearMessage();
    const QString path = QDir(m_workDir.path()).absoluteFilePath(target);
    const QStringList folderBefore = QFileInfo(path).dir().entryList(QDir::AllEntries | QDir::Hidden);

    m_answerer.expect(saveTo(path));
    m_answerer.expect(ModalAnswerer::accept());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export::writePNML")));
    saveAsPnml(window);
    QCOMPARE(m_answerer.pending(), 0);
    QCOMPARE(m_answerer.seen().size(), 2);
    QCOMPARE(m_answerer.seen().at(1).title, QStringLiteral("Save As PNML"));
    const QString text = m_answerer.seen().at(1).text;
    const QRegularExpression says(QStringLiteral("^%1 could not be written: %2\\.$")
                                      .arg(QRegularExpression::escape(QDir::toNativeSeparators(path)), reason));
    QVERIFY2(says.match(text).hasMatch(), qPrintable(text));
    QVERIFY(!text.endsWith(QStringLiteral(": .")));
    QVERIFY(!window.statusBar()->currentMessage().startsWith(QStringLiteral("Saved")));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(QFileInfo(path).dir().entryList(QDir::AllEntries | QDir::Hidden), folderBefore);
}

} // namespace marula

QTEST_MAIN(marula::tst_SavePnml)
#include "tst_savepnml.moc"
