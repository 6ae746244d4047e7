/*
 * Drives the main window's token game from the outside. It loads an XOR net, switches the game on
 * through its action, fires the transition with a mouse click and an answered output choice, and
 * steps back, forward and reset through the menu actions. A net carrying a term must leave the
 * toggle unchecked and put the refusal reason in the status bar. Raster export must show the
 * file's marking unless the export-current-marking action was triggered first, while the view
 * keeps showing the game. Settings are kept in a temporary directory for the whole run, and file
 * dialogs are answered through the ModalAnswerer member.
 */
#include "app/drawwidget.h"
#include "app/mainwindow.h"
#include "app/tokengamecontroller.h"
#include "model/net.h"
#include "model/place.h"

#include "testutil.h"
#include "viewerload.h"

#include "modalanswerer.h"

#include <QAction>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

namespace marula {

namespace {

QByteArray node(const char *kind, const char *id, int x, int y, const QByteArray &inner = QByteArray())
{
    // The position goes in the graphics element, so the view places each node where the test later
    // clicks.
    return QByteArray("<") + kind + " id=\"" + id + "\"><graphics><position x=\"" + QByteArray::number(x)
        + "\" y=\"" + QByteArray::number(y) + "\"/></graphics>" + inner + "</" + kind + ">";
}

QByteArray arc(const char *id, const char *source, const char *target)
{
    return QByteArray("<arc id=\"") + id + "\" source=\"" + source + "\" target=\"" + target + "\"/>";
}

// p holds a token; the XOR transition t gives it to q1 or q2.
QByteArray xorNet()
{
    return "<?xml version=\"1.0\"?><pnml><net id=\"n\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\">"
           "<page id=\"top\">"
        + node("place", "p", 40, 80, "<initialMarking><text>1</text></initialMarking>")
        + node("transition", "t", 140, 80,
               "<toolspecific tool=\"Marula\" version=\"1\"><type><text>xor</text></type></toolspecific>")
        + node("place", "q1", 240, 40) + node("place", "q2", 240, 120) + arc("a1", "p", "t") + arc("a2", "t", "q1")
        + arc("a3", "t", "q2") + "</page></net></pnml>";
}

QAction *action(const MainWindow &window, const char *name)
{
    // Looks up the action by object name; findChild returns null when none has that name.
    return window.findChild<QAction *>(QLatin1String(name));
}

int tokens(const TokenGameController &controller, const Net &net, const char *id)
{
    const Connectable *node = net.findById(QString::fromLatin1(id));
    // -1 stands for no running game or an unknown id, so it cannot be mistaken for an empty place.
    return controller.game() && node ? controller.game()->marking().tokens(node->asPlace()) : -1;
}

} // namespace

class tst_TokenGameView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clickFiresAndMenuStepsBack();
    void netItCannotPlayKeepsTheToggleOff();
    void exportsShowTheFilesMarkingUnlessAsked_data();
    void exportsShowTheFilesMarkingUnlessAsked();

private:
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_workDir;
    ModalAnswerer m_answerer;
};

void tst_TokenGameView::initTestCase()
{
    QVERIFY(m_settingsDir.isValid() && m_workDir.isValid());
    keepSettingsIn(m_settingsDir.path());
}

void tst_TokenGameView::clickFiresAndMenuStepsBack()
{
    const QString path = m_workDir.filePath(QStringLiteral("xor.pnml"));
    QVERIFY(writeFile(path, xorNet()));
    MainWindow window;
    window.resize(800, 600);
    window.show();
    QVERIFY(loadAndWait(window, path));
    auto *view = window.findChild<DrawWidget *>();
    auto *controller = window.findChild<TokenGameController *>();
    QVERIFY(view && view->net() && controller);
    const Net &net = *view->net();

    QAction *toggle = action(window, "actionTokenGame");
    // After loading, the game can be switched on but is not running.
    QVERIFY(toggle->isEnabled() && !toggle->isChecked());
    toggle->trigger();
    QVERIFY(toggle->isChecked() && controller->isPlaying());
    QVERIFY(!action(window, "actionGameBack")->isEnabled());

    // The XOR transition has two outputs: the user is asked, and picks the
    // second.
    QStringList offered;
    // The chooser stands in for the menu shown to the user; returning index 1 picks the second
    // offer, "Give to q2". Only outputs are offered because p is the one input that can give.
    controller->setChooser([&offered](const QString &, const QStringList &choices, const QPoint &) {
        offered = choices;
        return 1;
    });
    const Connectable *t = net.findById(QStringLiteral("t"));
    // The transition's model position is turned into widget coordinates so the click hits it at
    // the view's current zoom and scroll.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->toWidget(QPointF(t->x, t->y)).toPoint());
    QCOMPARE(offered, QStringList({ QStringLiteral("Give to ``q1''"), QStringLiteral("Give to ``q2''") }));
    QCOMPARE(tokens(*controller, net, "p"), 0);
    QCOMPARE(tokens(*controller, net, "q2"), 1);
    QCOMPARE(tokens(*controller, net, "q1"), 0);
    // The file's marking is left as it was.
    QCOMPARE(net.findById(QStringLiteral("q2"))->asPlace()->initialMarking, 0);

    // No longer enabled: a click says so and changes nothing.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->toWidget(QPointF(t->x, t->y)).toPoint());
    QCOMPARE(tokens(*controller, net, "q2"), 1);
    QVERIFY(window.statusBar()->currentMessage().contains(QLatin1String("not enabled")));

    QVERIFY(action(window, "actionGameBack")->isEnabled());
    action(window, "actionGameBack")->trigger();
    QCOMPARE(tokens(*controller, net, "p"), 1);
    QVERIFY(action(window, "actionGameForward")->isEnabled());
    action(window, "actionGameForward")->trigger();
    QCOMPARE(tokens(*controller, net, "q2"), 1);
    action(window, "actionGameReset")->trigger();
    QCOMPARE(tokens(*controller, net, "p"), 1);

    // Switching off shows the file's marking again.
    toggle->trigger();
    QVERIFY(!controller->isPlaying());
    QVERIFY(!action(window, "actionGameBack")->isEnabled());
}

void tst_TokenGameView::netItCannotPlayKeepsTheToggleOff()
{
    const QString path = m_workDir.filePath(QStringLiteral("terms.pnml"));
    // This net is of the core-model type and its arc has a high-level inscription "x", which the
    // game refuses to play.
    QVERIFY(writeFile(path, "<?xml version=\"1.0\"?><pnml><net id=\"n\" "
                            "type=\"http://www.pnml.org/version-2009/grammar/pnmlcoremodel\"><page id=\"top\">"
                                + node("place", "p", 40, 40) + node("transition", "t", 140, 40)
                                + "<arc id=\"a1\" source=\"p\" target=\"t\"><hlinscription><text>x</text>"
                                  "</hlinscription></arc></page></net></pnml>"));
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, path));
    QAction *toggle = action(window, "actionTokenGame");
    toggle->trigger();
    // The refusal puts the toggle back to unchecked and leaves no game running.
    QVERIFY(!toggle->isChecked());
    QVERIFY(!window.findChild<TokenGameController *>()->isPlaying());
    const QString message = window.statusBar()->currentMessage();
    QVERIFY2(message.contains(QLatin1String("``a1'' carries the term ``x''")), qPrintable(message));
    QVERIFY(!message.contains(QLatin1Char('\n')));
}

void tst_TokenGameView::exportsShowTheFilesMarkingUnlessAsked_data()
{
    QTest::addColumn<bool>("asked");
    QTest::newRow("not asked") << false;
    QTest::newRow("asked") << true;
}

void tst_TokenGameView::exportsShowTheFilesMarkingUnlessAsked()
{
    QFETCH(bool, asked);
    const QString path = m_workDir.filePath(QStringLiteral("export.pnml"));
    QVERIFY(writeFile(path, xorNet()));
    MainWindow window;
    window.show();
    QVERIFY(loadAndWait(window, path));
    auto *view = window.findChild<DrawWidget *>();
    auto *controller = window.findChild<TokenGameController *>();
    const Net &net = *view->net();
    action(window, "actionTokenGame")->trigger();
    // Picking index 1 sends the token to q2, as in the click test above.
    controller->setChooser([](const QString &, const QStringList &, const QPoint &) { return 1; });
    const Connectable *t = net.findById(QStringLiteral("t"));
    QTest::mouseClick(view, Qt::LeftButton, {}, view->toWidget(QPointF(t->x, t->y)).toPoint());
    QCOMPARE(tokens(*controller, net, "q2"), 1);
    if (asked)
        action(window, "actionExportCurrentMarking")->trigger();

    // BMP goes through the screen's picture of the page.
    const QString out = m_workDir.filePath(QStringLiteral("export-%1.bmp").arg(asked));
    // Queues an answer for the next modal: it must be a file dialog, which is switched to the BMP
    // filter, given the output name and accepted.
    m_answerer.expect([out](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        QVERIFY(dialog);
        dialog->selectNameFilter(QStringLiteral("BMP image (*.bmp)"));
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(out);
        static_cast<QDialog *>(dialog)->accept();
    });
    action(window, "actionExportRaster")->trigger();
    const QImage image(out);
    QVERIFY(!image.isNull());
    // One token is a black dot on the place's centre; the image is the page
    // at the view's zoom, as the view shows it.
    auto centre = [&](const char *id) {
        const Connectable *place = net.findById(QString::fromLatin1(id));
        return image.pixelColor(view->toWidget(QPointF(place->x, place->y)).toPoint());
    };
    // Without the extra action the export shows the file's marking, with the token still on p;
    // with it, the token is on q2, where the game left it.
    QCOMPARE(centre("p") == QColor(Qt::black), !asked);
    QCOMPARE(centre("q2") == QColor(Qt::black), asked);
    // The view still shows the game.
    QCOMPARE(view->grab().toImage().pixelColor(view->toWidget(QPointF(
                 net.findById(QStringLiteral("q2"))->x, net.findById(QStringLiteral("q2"))->y)).toPoint()),
             QColor(Qt::black));
}

} // namespace marula

QTEST_MAIN(marula::tst_TokenGameView)
#include "tst_tokengameview.moc"
