#include "app/drawwidget.h"
#include "app/mainwindow.h"
#include "app/statusbar.h"
#include "model/connectable.h"
#include "model/net.h"
#include "model/page.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"
#include "render/labelplacer.h"
#include "render/netrenderstate.h"
#include "drawtestutil.h"
#include "testutil.h"
#include "viewerload.h"

#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace marula {

namespace {

// The colours a probe tells apart: the page's background and the fill of a
// transition.
const QColor Background(255, 255, 255);
const QColor TransitionGreen(153, 204, 0);

QByteArray transition(const QByteArray &id, qint64 x, qint64 y)
{
    return "<transition id=\"" + id + "\"><graphics><position x=\"" + QByteArray::number(x) + "\" y=\""
        + QByteArray::number(y) + "\"/></graphics></transition>\n";
}

// A net of unnamed transitions (32 x 32 units, shadow 3 more) at `points`,
// so that the page's extent is known by hand: from the first node's
// top-left corner to the last one's shadow, and 20 units of margin around.
QByteArray transitionsNet(const QList<QPoint> &points)
{
    QByteArray xml = "<pnml><net id=\"n\"><page id=\"pg\">\n";
    for (int i = 0; i < points.size(); ++i)
        xml += transition("t" + QByteArray::number(i), points.at(i).x(), points.at(i).y());
    return xml + "</page></net></pnml>\n";
}

DrawWidget *drawWidget(const MainWindow &window)
{
    return window.findChild<DrawWidget *>();
}

QScrollArea *scrollArea(const MainWindow &window)
{
    return qobject_cast<QScrollArea *>(window.centralWidget());
}

QAction *action(const MainWindow &window, const QString &name)
{
    return window.findChild<QAction *>(name);
}

QPoint scroll(const MainWindow &window)
{
    return QPoint(scrollArea(window)->horizontalScrollBar()->value(),
                  scrollArea(window)->verticalScrollBar()->value());
}

bool scrollsAtAll(const MainWindow &window)
{
    return scrollArea(window)->horizontalScrollBar()->maximum() > 0
        || scrollArea(window)->verticalScrollBar()->maximum() > 0;
}

// The viewport as the user sees it.
QImage viewportImage(const MainWindow &window)
{
    return scrollArea(window)->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool near(const QColor &a, const QColor &b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &colour)
{
    return QStringLiteral("(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// Waits until the shown page's labels and drawing are there.
bool settled(const MainWindow &window)
{
    return QTest::qWaitFor([&window] { return !drawWidget(window)->labelsPending()
                                              && !drawWidget(window)->drawingPending(); },
                           600000);
}

} // namespace

class tst_FirstView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void openingZoom_data();
    void openingZoom();
    void smallPageCentred_data();
    void smallPageCentred();
    void fitGoesBelowTheStepLimit();
    void steppingOutShowsWhereYouCameFrom();
    void labelsArrivingKeepTheFittedView();
    void labelsArrivingMoveNothing_data();
    void labelsArrivingMoveNothing();
    void placingNoticeGoesWithItsPage();
    void blankAroundThePageZoomsAndPans();
    void farOutTheScreenLeavesLabelsOut_data();
    void farOutTheScreenLeavesLabelsOut();
    void awaitedSketchLeavesNoBlankPage_data();
    void awaitedSketchLeavesNoBlankPage();
    void corpusFirstViews_data();
    void corpusFirstViews();

private:
    QString fixture(const QString &name) const { return m_dir.filePath(name + QStringLiteral(".pnml")); }
    void showWindow(MainWindow *window);

    QTemporaryDir m_settingsDir;
    QTemporaryDir m_dir;
};

void tst_FirstView::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    QVERIFY(m_dir.isValid());
    keepSettingsIn(m_settingsDir.path());
    // The corpus holds files with a hundred thousand skipped elements.
    QLoggingCategory::setFilterRules(QStringLiteral("marula.pnml.warning=false"));

    // A single node: 75 x 75 at 100%.
    QVERIFY(writeFile(fixture(QStringLiteral("small")), transitionsNet({ { 200, 150 } })));
    // 3075 x 75 at 100%: fits by its width.
    QVERIFY(writeFile(fixture(QStringLiteral("wide")), transitionsNet({ { 100, 100 }, { 3100, 100 } })));
    // Two million units across: fits only far below the steps' 10%.
    QVERIFY(writeFile(fixture(QStringLiteral("huge")), transitionsNet({ { 0, 0 }, { 2000000, 1000000 } })));
    // Three million units across and 1500 high: fitted whole, a line.
    QVERIFY(writeFile(fixture(QStringLiteral("strip")), transitionsNet({ { 0, 0 }, { 3000000, 1500 } })));
    // A top page larger than the window with a page box in its middle,
    // whose sub-page is small.
    QByteArray pages = "<pnml><net id=\"n\"><page id=\"top\">\n";
    pages += transition("left", 100, 100) + transition("right", 3100, 1100);
    pages += "<page id=\"box\"><graphics><position x=\"1600\" y=\"600\"/></graphics>\n"
        + transition("inner", 100, 100) + "</page>\n";
    pages += "</page></net></pnml>\n";
    QVERIFY(writeFile(fixture(QStringLiteral("pages")), pages));
    // Enough nodes for their labels to be placed on a worker, each with a
    // name, in a grid a little larger than the window.
    const auto namedGrid = [](int dx, int dy) -> QByteArray {
        QByteArray grid = "<pnml><net id=\"n\"><page id=\"pg\">\n";
        for (int row = 0; row < 50; ++row) {
            for (int column = 0; column < 50; ++column) {
                const QByteArray id = "p" + QByteArray::number(row) + "_" + QByteArray::number(column);
                grid += "<place id=\"" + id + "\"><name><text>Place " + id + "</text></name><graphics><position x=\""
                    + QByteArray::number(column * dx) + "\" y=\"" + QByteArray::number(row * dy)
                    + "\"/></graphics></place>\n";
            }
        }
        return grid + "</page></net></pnml>\n";
    };
    QVERIFY(writeFile(fixture(QStringLiteral("named")), namedGrid(40, 30)));
    // The same grid with room between the nodes for their names, as on a
    // large generated page: six thousand units across.
    QVERIFY(writeFile(fixture(QStringLiteral("spread")), namedGrid(120, 120)));
}

void tst_FirstView::init()
{
    QSettings().clear();
}

void tst_FirstView::showWindow(MainWindow *window)
{
    window->resize(800, 600);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void tst_FirstView::openingZoom_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("fitLarge");
    QTest::addColumn<QSize>("pageAtFull");
    // Whether the page opens fitted to the window (else at 100%, or for a
    // strip too long to be seen whole, with its height fitted).
    QTest::addColumn<bool>("fitted");

    QTest::newRow("small page: 100%") << "small" << true << QSize(75, 75) << false;
    QTest::newRow("wide page: fitted by its width") << "wide" << true << QSize(3075, 75) << true;
    QTest::newRow("huge page: fitted far below 10%") << "huge" << true << QSize(2000075, 1000075) << true;
    QTest::newRow("strip that fitted whole would be a line") << "strip" << true << QSize(3000075, 1575) << false;
    QTest::newRow("wide page, preference off: 100%") << "wide" << false << QSize(3075, 75) << false;
    QTest::newRow("small page, preference off: 100%") << "small" << false << QSize(75, 75) << false;
}

void tst_FirstView::openingZoom()
{
    QFETCH(QString, file);
    QFETCH(bool, fitLarge);
    QFETCH(QSize, pageAtFull);
    QFETCH(bool, fitted);

    QSettings().setValue(QStringLiteral("Option/FitLargePages"), fitLarge);
    MainWindow window;
    showWindow(&window);
    // Another zoom before: the page's own rule decides, not what was.
    action(window, QStringLiteral("actionZoomIn"))->trigger();
    QVERIFY(loadAndWait(window, fixture(file)));

    const QSize room = scrollArea(window)->maximumViewportSize();
    const double scale = window.drawProps().scale();
    if (fitted) {
        const double expected = std::min(double(room.width()) / pageAtFull.width(),
                                         double(room.height()) / pageAtFull.height());
        QVERIFY2(qAbs(scale - expected) < 1e-9, qPrintable(QStringLiteral("%1, not %2").arg(scale).arg(expected)));
        QVERIFY(!scrollsAtAll(window));
    } else if (pageAtFull.width() > 1000 * pageAtFull.height()) {
        // Its start is seen, at the zoom that fills the room's height.
        const double expected = double(room.height()) / pageAtFull.height();
        QVERIFY2(qAbs(scale - expected) < 1e-9, qPrintable(QStringLiteral("%1, not %2").arg(scale).arg(expected)));
        QCOMPARE(scroll(window), QPoint(0, 0));
    } else {
        QCOMPARE(scale, 1.0);
        QCOMPARE(drawWidget(window)->size(), pageAtFull);
        QCOMPARE(scroll(window), QPoint(0, 0));
    }
    const double percent = scale * 100;
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("zoomLabel"))->text(),
             percent >= 1 ? QStringLiteral("%1%").arg(qRound(percent))
                          : QStringLiteral("%1%").arg(percent, 0, 'g', 2));
}

void tst_FirstView::smallPageCentred_data()
{
    QTest::addColumn<QString>("command");

    QTest::newRow("as opened") << QString();
    QTest::newRow("after Fit to Window") << "actionFitToWindow";
    QTest::newRow("after Zoom Out") << "actionZoomOut";
}

// The one transition of the small page lies in the page's middle (its
// shadow aside), and the page in the view's: the view's centre shows the
// transition's fill, and beside it, beyond the transition's 16 units and
// its shadow's 3 more, the background.
void tst_FirstView::smallPageCentred()
{
    QFETCH(QString, command);

    MainWindow window;
    showWindow(&window);
    QVERIFY(loadAndWait(window, fixture(QStringLiteral("small"))));
    if (!command.isEmpty())
        action(window, command)->trigger();
    QVERIFY(settled(window));

    const QImage image = viewportImage(window);
    const QPoint centre(image.width() / 2, image.height() / 2);
    const int reach = int((16 + ShadowOffset + 2) * window.drawProps().scale()) + 4;
    QVERIFY2(near(image.pixelColor(centre), TransitionGreen), qPrintable(describe(image.pixelColor(centre))));
    for (const QPoint &beside : { QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1) }) {
        const QPoint probe = centre + beside * reach;
        QVERIFY2(near(image.pixelColor(probe), Background),
                 qPrintable(QStringLiteral("at (%1, %2): %3").arg(probe.x()).arg(probe.y())
                                .arg(describe(image.pixelColor(probe)))));
    }
}

void tst_FirstView::fitGoesBelowTheStepLimit()
{
    MainWindow window;
    showWindow(&window);
    QVERIFY(loadAndWait(window, fixture(QStringLiteral("huge"))));
    const double fitted = window.drawProps().scale();
    QVERIFY(fitted < 0.001);
    QVERIFY(!scrollsAtAll(window));

    // The steps keep their limit: no further out; in by one step.
    action(window, QStringLiteral("actionZoomOut"))->trigger();
    QCOMPARE(window.drawProps().scale(), fitted);
    DrawWidget *widget = drawWidget(window);
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent out(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                    Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &out);
    QCOMPARE(window.drawProps().scale(), fitted);
    action(window, QStringLiteral("actionZoomIn"))->trigger();
    QVERIFY(qAbs(window.drawProps().scale() - fitted * 1.5) < 1e-12);

    // The fit commands come back below the limit.
    action(window, QStringLiteral("actionZoomFull"))->trigger();
    action(window, QStringLiteral("actionFitToWindow"))->trigger();
    QCOMPARE(window.drawProps().scale(), fitted);
    action(window, QStringLiteral("actionZoomFitWidth"))->trigger();
    QVERIFY(window.drawProps().scale() < 0.001);
    QCOMPARE(scrollArea(window)->horizontalScrollBar()->maximum(), 0);

    // Seen whole, both far corners are there as marks.
    QVERIFY(settled(window));
    action(window, QStringLiteral("actionFitToWindow"))->trigger();
    const QImage image = viewportImage(window);
    for (const QPointF &node : { QPointF(0, 0), QPointF(2000000, 1000000) }) {
        const QPoint pos = widget->mapTo(scrollArea(window)->viewport(), widget->toWidget(node).toPoint());
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (image.rect().contains(pos + QPoint(dx, dy)))
                    darkest = std::min(darkest, image.pixelColor(pos + QPoint(dx, dy)).lightness());
            }
        }
        QVERIFY2(darkest < 128, qPrintable(QStringLiteral("near (%1, %2): %3").arg(pos.x()).arg(pos.y()).arg(darkest)));
    }
}

void tst_FirstView::steppingOutShowsWhereYouCameFrom()
{
    MainWindow window;
    showWindow(&window);
    QVERIFY(loadAndWait(window, fixture(QStringLiteral("pages"))));
    Net *top = drawWidget(window)->net();
    QCOMPARE(top->nodes.size(), qsizetype(3));
    Net *sub = top->pages.first()->subNet.get();
    const Page *box = top->pages.first();

    // Read up close at 100%, scrolled to the box: a click steps in, the
    // small sub-page opens at 100%.
    action(window, QStringLiteral("actionZoomFull"))->trigger();
    DrawWidget *widget = drawWidget(window);
    const QPointF boxAt = widget->toWidget(QPointF(box->x, box->y));
    const QWidget *viewport = scrollArea(window)->viewport();
    scrollArea(window)->horizontalScrollBar()->setValue(int(boxAt.x()) - viewport->width() / 2 + 100);
    scrollArea(window)->verticalScrollBar()->setValue(int(boxAt.y()) - viewport->height() / 2 + 50);
    const QPoint before = scroll(window);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->toWidget(QPointF(box->x, box->y)).toPoint());
    QCOMPARE(widget->net(), sub);
    QCOMPARE(window.drawProps().scale(), 1.0);

    // Out again: the same zoom and place.
    action(window, QStringLiteral("actionParentPage"))->trigger();
    QCOMPARE(widget->net(), top);
    QCOMPARE(window.drawProps().scale(), 1.0);
    QCOMPARE(scroll(window), before);

    // Scrolled away from the box, into the page through the tree, and out:
    // the box is brought into the middle.
    scrollArea(window)->horizontalScrollBar()->setValue(0);
    scrollArea(window)->verticalScrollBar()->setValue(0);
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("hierarchyTreeWidget"));
    const auto itemNamed = [tree](const QString &name) {
        const QList<QTreeWidgetItem *> items = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return items.size() == 1 ? items.first() : nullptr;
    };
    QTreeWidgetItem *item = itemNamed(QStringLiteral("box"));
    QVERIFY(item);
    emit tree->itemClicked(item, 0);
    QCOMPARE(widget->net(), sub);
    action(window, QStringLiteral("actionParentPage"))->trigger();
    QCOMPARE(widget->net(), top);
    QCOMPARE(window.drawProps().scale(), 1.0);
    const QPointF shown = widget->mapTo(viewport, widget->toWidget(QPointF(box->x, box->y)).toPoint());
    QVERIFY2(QLineF(shown, QPointF(viewport->width() / 2.0, viewport->height() / 2.0)).length() <= 2,
             qPrintable(QStringLiteral("box at (%1, %2)").arg(shown.x()).arg(shown.y())));

    // Opened from the tree, the top page gets its first view: fitted.
    emit tree->itemClicked(item, 0);
    QVERIFY(itemNamed(QStringLiteral("top")));
    emit tree->itemClicked(itemNamed(QStringLiteral("top")), 0);
    QCOMPARE(widget->net(), top);
    QVERIFY(window.drawProps().scale() < 1.0);
    QVERIFY(!scrollsAtAll(window));
}

// A page whose labels are placed on a worker opens with its nodes, fitted
// with room for its labels: when they arrive, the view stays as it was
// (the zoom, and the point in the view's middle) and shows them all.
void tst_FirstView::labelsArrivingKeepTheFittedView()
{
    MainWindow window;
    showWindow(&window);
    QVERIFY(loadAndWait(window, fixture(QStringLiteral("spread"))));
    DrawWidget *widget = drawWidget(window);
    QVERIFY(widget->labelsPending());
    const double scale = window.drawProps().scale();
    QVERIFY(scale < 1.0);
    QVERIFY(!scrollsAtAll(window));
    QWidget *viewport = scrollArea(window)->viewport();
    const QPointF middle(viewport->width() / 2.0, viewport->height() / 2.0);
    const QPointF underMiddle = widget->toNet(widget->mapFrom(viewport, middle));

    QVERIFY(settled(window));
    Net *shown = widget->net();
    QCOMPARE(shown->renderState().labelPlacer->placedNameLabels().size(), qsizetype(2500));
    QCOMPARE(window.drawProps().scale(), scale);
    const QPointF now = widget->mapTo(viewport, widget->toWidget(underMiddle));
    QVERIFY2(QLineF(now, middle).length() < 2,
             qPrintable(QStringLiteral("(%1, %2) moved to (%3, %4)")
                            .arg(middle.x()).arg(middle.y()).arg(now.x()).arg(now.y())));
    // Every name in view, the outermost ones included.
    QVERIFY(!scrollsAtAll(window));
    for (const auto &label : shown->renderState().labelPlacer->placedNameLabels()) {
        const QRectF onScreen(widget->mapTo(viewport, widget->toWidget(label.rect.topLeft())),
                              widget->mapTo(viewport, widget->toWidget(label.rect.bottomRight() + QPoint(1, 1))));
        QVERIFY2(QRectF(viewport->rect()).contains(onScreen),
                 qPrintable(QStringLiteral("a name at (%1, %2) to (%3, %4)")
                                .arg(onScreen.left()).arg(onScreen.top()).arg(onScreen.right())
                                .arg(onScreen.bottom())));
    }
}

void tst_FirstView::labelsArrivingMoveNothing_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("scrolled");

    QTest::newRow("100%, at the start") << 1.0 << QPoint(0, 0);
    QTest::newRow("100%, scrolled") << 1.0 << QPoint(300, 200);
    QTest::newRow("67%, scrolled") << 1.0 / 1.5 << QPoint(150, 100);
}

// The labels of a page larger than the window arrive from their worker
// and widen the page to the left and above (names stick out of the first
// column and row): the nodes stay where the user sees them.
void tst_FirstView::labelsArrivingMoveNothing()
{
    QFETCH(double, scale);
    QFETCH(QPoint, scrolled);

    QSettings().setValue(QStringLiteral("Option/FitLargePages"), false);
    MainWindow window;
    showWindow(&window);
    QVERIFY(loadAndWait(window, fixture(QStringLiteral("named"))));
    DrawWidget *widget = drawWidget(window);
    if (scale != 1.0)
        action(window, QStringLiteral("actionZoomOut"))->trigger();
    QCOMPARE(window.drawProps().scale(), scale);
    scrollArea(window)->horizontalScrollBar()->setValue(scrolled.x());
    scrollArea(window)->verticalScrollBar()->setValue(scrolled.y());
    QVERIFY(widget->labelsPending());
    QWidget *viewport = scrollArea(window)->viewport();
    const QPointF node(400, 300);
    const QPointF before = widget->mapTo(viewport, widget->toWidget(node));
    const QRect boundsBefore = widget->net()->bounds;
    QVERIFY(settled(window));
    QVERIFY(widget->net()->bounds.left() < boundsBefore.left());
    const QPointF after = widget->mapTo(viewport, widget->toWidget(node));
    QVERIFY2(std::abs(after.x() - before.x()) < 1 && std::abs(after.y() - before.y()) < 1,
             qPrintable(QStringLiteral("(%1, %2) to (%3, %4)").arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
}

// The notice of a placement goes with its page: another file whose page is
// placed at once shows none, though the placement it replaced was stopped
// and never came back.
void tst_FirstView::placingNoticeGoesWithItsPage()
{
    MainWindow window;
    showWindow(&window);
    auto *bar = qobject_cast<StatusBar *>(window.statusBar());
    QVERIFY(bar);
    QVERIFY(loadAndWait(window, fixture(QStringLiteral("named"))));
    QVERIFY(settled(window));
    // Inscriptions off: the labels go to a worker again (hidden names would
    // keep their places), and the notice comes up with the first events
    // handled, long before 2,500 labels are placed.
    window.findChild<QAction *>(QStringLiteral("actionShowInscriptions"))->trigger();
    QVERIFY(drawWidget(window)->labelsPending());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCOMPARE(bar->busyMessage(), QStringLiteral("Placing the labels of this page..."));
    QVERIFY(loadAndWait(window, fixture(QStringLiteral("small"))));
    QVERIFY(bar->busyMessage().isEmpty());
    QVERIFY(window.statusBar()->currentMessage() != QLatin1String("Placing the labels of this page..."));
}

// A page shorter than the view leaves blank bands above and below it: there
// too Ctrl+wheel zooms about the pointer and a drag moves the view.
void tst_FirstView::blankAroundThePageZoomsAndPans()
{
    MainWindow window;
    showWindow(&window);
    QVERIFY(loadAndWait(window, fixture(QStringLiteral("wide"))));
    action(window, QStringLiteral("actionZoomFull"))->trigger();
    QWidget *viewport = scrollArea(window)->viewport();
    QVERIFY(drawWidget(window)->height() < viewport->height() / 2);
    const QPoint blank(viewport->width() / 2, 10);
    QVERIFY(!drawWidget(window)->geometry().contains(blank));

    const int before = scrollArea(window)->horizontalScrollBar()->value();
    QTest::mousePress(viewport, Qt::LeftButton, {}, blank);
    QTest::mouseMove(viewport, blank + QPoint(-100, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, blank + QPoint(-100, 0));
    QCOMPARE(scrollArea(window)->horizontalScrollBar()->value(), before + 100);

    QWheelEvent wheel(blank, viewport->mapToGlobal(blank), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QCOMPARE(window.drawProps().scale(), 1.5);
}

void tst_FirstView::farOutTheScreenLeavesLabelsOut_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("onScreen");

    // Names 11 pixels high at 100%: below 4 pixels nobody reads them.
    QTest::newRow("100%: drawn") << 1.0 << true;
    QTest::newRow("40%, 4.4 pixels: drawn") << 0.4 << true;
    QTest::newRow("30%, 3.3 pixels: left out") << 0.3 << false;
}

// The name of a place, placed below it (top 114, the place reaching 109
// and its shadow 112): on screen it is drawn only where it can be read; an
// image drawn through the screen's path keeps it at any zoom.
void tst_FirstView::farOutTheScreenLeavesLabelsOut()
{
    QFETCH(double, scale);
    QFETCH(bool, onScreen);

    const QString path = m_dir.filePath(QStringLiteral("labelled.pnml"));
    QVERIFY(writeFile(path, "<pnml><net id=\"n\"><page id=\"pg\"><place id=\"p\"><name><text>Wide label text "
                            "here</text></name><graphics><position x=\"100\" y=\"100\"/></graphics></place>"
                            "</page></net></pnml>"));
    PnmlReadResult read = readPnmlFile(path);
    QVERIFY(read.net);
    Net *net = read.net->pages.first()->subNet.get();
    DrawProps props = fixedFontProps(AntiAliasing::Off);
    props.setScale(scale);
    DrawWidget widget(&props);
    widget.setNet(net);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const QRect label = net->renderState().labelPlacer->placedNameLabels().at(0).rect;
    QCOMPARE(label.top(), 114);
    const QRect shown = QRectF(widget.toWidget(label.topLeft()), widget.toWidget(label.bottomRight() + QPoint(1, 1)))
                            .toAlignedRect();

    const auto inked = [&shown](const QImage &image) {
        int count = 0;
        for (int y = shown.top(); y <= shown.bottom(); ++y) {
            for (int x = shown.left(); x <= shown.right(); ++x)
                count += image.rect().contains(x, y) && !near(image.pixelColor(x, y), Background, 24);
        }
        return count;
    };
    const int onWidget = inked(widget.grab().toImage());
    QVERIFY2((onWidget > 0) == onScreen, qPrintable(QString::number(onWidget)));
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    net->draw(&image, props, false);
    QVERIFY(inked(image) > 0);
}

void tst_FirstView::awaitedSketchLeavesNoBlankPage_data()
{
    QTest::addColumn<double>("scale");

    // Far out, both simplified: a transition of 32 units still 3.2 pixels
    // (drawn as itself), or a speck (drawn as a mark).
    QTest::newRow("10%: nodes as shapes") << 0.1;
    QTest::newRow("2%: nodes as marks") << 0.02;
}

// While the sketch of a page seen from far out is made elsewhere (held back
// here: marked as on its way, it never comes), the first frame draws the
// nodes and arcs itself instead of a blank page: a place at (0, 0) and a
// transition 3000 units to its right, joined by an arc, and a place 2000
// units below the first, so that the page is high enough to probe.
void tst_FirstView::awaitedSketchLeavesNoBlankPage()
{
    QFETCH(double, scale);

    const QString path = m_dir.filePath(QStringLiteral("farapart.pnml"));
    QVERIFY(writeFile(path, "<pnml><net id=\"n\"><page id=\"pg\">"
                            "<place id=\"p\"><graphics><position x=\"0\" y=\"0\"/></graphics></place>"
                            "<transition id=\"t\"><graphics><position x=\"3000\" y=\"0\"/></graphics></transition>"
                            "<place id=\"q\"><graphics><position x=\"0\" y=\"2000\"/></graphics></place>"
                            "<arc id=\"a\" source=\"p\" target=\"t\"/></page></net></pnml>"));
    PnmlReadResult read = readPnmlFile(path);
    QVERIFY(read.net);
    Net *net = read.net->pages.first()->subNet.get();
    DrawProps props = fixedFontProps(AntiAliasing::On);
    props.setScale(scale);
    net->renderState().sketchPending = true;
    DrawWidget widget(&props);
    widget.setNet(net);
    QVERIFY(widget.drawingPending());
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(widget.drawingPending());

    // The darkest pixel within a pixel of a point: a mark or shape is at
    // least 3 pixels across, a hairline one pixel wide.
    const auto darkest = [&image](const QPointF &at) {
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint probe = at.toPoint() + QPoint(dx, dy);
                if (image.rect().contains(probe))
                    darkest = std::min(darkest, image.pixelColor(probe).lightness());
            }
        }
        return darkest;
    };
    for (const QPointF &node : { QPointF(0, 0), QPointF(3000, 0), QPointF(0, 2000) }) {
        const QPointF at = widget.toWidget(node);
        QVERIFY2(darkest(at) < 128, qPrintable(QStringLiteral("node at (%1, %2): %3")
                                                   .arg(at.x()).arg(at.y()).arg(darkest(at))));
    }
    const QPointF arcMiddle = widget.toWidget(QPointF(1500, 0));
    QVERIFY2(darkest(arcMiddle) < 230, qPrintable(QString::number(darkest(arcMiddle))));
    // Amid them, off the arc: the background.
    const QPointF off = widget.toWidget(QPointF(1500, 1000));
    QVERIFY2(darkest(off) > 240, qPrintable(QString::number(darkest(off))));
}

void tst_FirstView::corpusFirstViews_data()
{
    QTest::addColumn<QString>("path");
    // The copies in tests/data/realworld in every checkout, the shared
    // corpus where it is beside it.
    for (const QString &path : realWorldAndCorpusFiles())
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
}

// Every file of the corpus that holds a net of at least two nodes opens on
// a picture of it: in the first view's pixels, more than one node is seen
// (something other than the background within its box), and the nodes seen
// lie apart (most of them clear of every other node's box on screen).
void tst_FirstView::corpusFirstViews()
{
    QFETCH(QString, path);
    const PnmlReadResult read = readPnmlFile(path);
    if (read.status != PnmlReadResult::Ok)
        QSKIP("Not a legal PNML file: it does not open");
    qsizetype nodes = 0;
    QList<Net *> tops;
    for (const std::unique_ptr<Net> &net : read.precedingNets)
        tops.append(net.get());
    tops.append(read.net.get());
    for (Net *top : tops) {
        QList<Net *> below{ top };
        while (!below.isEmpty()) {
            Net *net = below.takeLast();
            if (!net)
                continue;
            nodes += net->nodes.size() - net->pages.size();
            for (const Page *page : std::as_const(net->pages))
                below.append(page->subNet.get());
        }
    }
    if (nodes < 2)
        QSKIP("No net of two nodes or more in the file");

    MainWindow window;
    showWindow(&window);
    QVERIFY(loadAndWait(window, path, 600000));
    QVERIFY(settled(window));
    DrawWidget *widget = drawWidget(window);
    const Net *shown = widget->net();
    QVERIFY(shown);
    const QImage image = viewportImage(window);
    const QWidget *viewport = scrollArea(window)->viewport();
    const double scale = window.drawProps().scale();

    // Each node's box on screen (at least 3 pixels across, for the marks
    // of nodes seen from afar), kept when something is drawn in it.
    QList<QRectF> boxes;
    for (const Connectable *node : shown->nodes) {
        const QPointF centre = widget->mapTo(viewport, widget->toWidget(QPointF(node->x, node->y)).toPoint());
        const QSizeF size(std::max(node->width * scale, 3.0), std::max(node->height * scale, 3.0));
        const QRectF box(centre - QPointF(size.width(), size.height()) / 2, size);
        const QRect probed = box.toAlignedRect() & image.rect();
        bool drawn = false;
        for (int y = probed.top(); y <= probed.bottom() && !drawn; ++y) {
            for (int x = probed.left(); x <= probed.right() && !drawn; ++x)
                drawn = !near(image.pixelColor(x, y), Background, 24);
        }
        if (drawn)
            boxes.append(box);
        if (boxes.size() >= 2000)
            break;
    }

    QVERIFY2(boxes.size() > 1, qPrintable(QStringLiteral("%1 of %2 nodes seen at %3%")
                                              .arg(boxes.size()).arg(shown->nodes.size()).arg(scale * 100)));
    // Nodes on top of each other: a box that holds another node's centre.
    int crowded = 0;
    for (int i = 0; i < boxes.size(); ++i) {
        for (int j = 0; j < boxes.size(); ++j) {
            if (i != j && boxes.at(i).contains(boxes.at(j).center())) {
                ++crowded;
                break;
            }
        }
    }
    QVERIFY2(crowded * 2 <= boxes.size(), qPrintable(QStringLiteral("%1 of %2 nodes seen lie on another")
                                                         .arg(crowded).arg(boxes.size())));
}

} // namespace marula

QTEST_MAIN(marula::tst_FirstView)
#include "tst_firstview.moc"
