// Selecting on the page shown and the Properties view, copying the page to
// the clipboard, and printing it fitted to the sheet or to its width.
#include "app/drawwidget.h"
#include "app/mainwindow.h"
#include "app/picturecopy.h"
#include "app/printpreview.h"
#include "app/propertiesdock.h"
#include "app/selectioncontroller.h"
#include "layout/drawablenets.h"
#include "model/net.h"
#include "model/neighbours.h"
#include "model/page.h"
#include "model/place.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"
#include "render/propertiestext.h"

#include "drawtestutil.h"
#include "testutil.h"
#include "viewerload.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QScrollArea>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

namespace marula {

namespace {

bool bluish(const QColor &colour)
{
    return colour.blue() > 140 && colour.red() < 90;
}

} // namespace

class tst_ViewerTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void clickKeysAndLinksSelect();
    void pageBoxStillStepsIn();
    void clipboardFormats();
    void copyCommand();
    void layOutAgainAndUndoInTheViewer();
    void printFits_data();
    void printFits();

private:
    Net *loadText(const QByteArray &text);
    QPoint toWidget(Net *net, const QPoint &netPoint);
    QString dockText() const { return m_dock->plainText().simplified(); }

    QTemporaryDir m_settingsDir;
    QTemporaryDir m_files;
    DrawProps m_props;
    std::unique_ptr<Net> m_net;
    std::unique_ptr<DrawWidget> m_widget;
    std::unique_ptr<PropertiesDock> m_dock;
    std::unique_ptr<SelectionController> m_selection;
};

namespace {

// Kept below the class: moc reads no further than it needs.
// p1 (40, 40) -> t1 (160, 40) -> p2 (280, 40), and p3 (160, 160) -> t1.
const QByteArray Chain = R"(<?xml version="1.0"?>
<pnml><net id="n" type="http://www.pnml.org/version-2009/grammar/ptnet"><page id="pg">
<place id="p1"><name><text>Start</text></name><graphics><position x="40" y="40"/></graphics>
  <initialMarking><text>1</text></initialMarking></place>
<transition id="t1"><name><text>Go</text></name><graphics><position x="160" y="40"/></graphics></transition>
<place id="p2"><graphics><position x="280" y="40"/></graphics></place>
<place id="p3"><graphics><position x="160" y="160"/></graphics></place>
<arc id="a1" source="p1" target="t1"/><arc id="a2" source="t1" target="p2"/><arc id="a3" source="p3" target="t1"/>
</page></net></pnml>)";

} // namespace

void tst_ViewerTools::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    keepSettingsIn(m_settingsDir.path());
}

void tst_ViewerTools::init()
{
    m_props = dejaVuProps(AntiAliasing::Off);
    m_widget = std::make_unique<DrawWidget>(&m_props);
    m_dock = std::make_unique<PropertiesDock>();
    m_selection = std::make_unique<SelectionController>(m_widget.get(), m_dock.get());
}

void tst_ViewerTools::cleanup()
{
    m_selection.reset();
    m_dock.reset();
    m_widget.reset();
    m_net.reset();
}

Net *tst_ViewerTools::loadText(const QByteArray &text)
{
    const QString path = m_files.filePath(QStringLiteral("net.pnml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return nullptr;
    file.close();
    PnmlReadResult read = readPnmlFile(path);
    m_net = std::move(read.net);
    // The standard's one page is what the viewer opens on.
    return m_net ? openingNet(m_net.get()) : nullptr;
}

QPoint tst_ViewerTools::toWidget(Net *net, const QPoint &netPoint)
{
    net->pageSize(m_props);
    return m_widget->toWidget(netPoint).toPoint();
}

void tst_ViewerTools::clickKeysAndLinksSelect()
{
    Net *net = loadText(Chain);
    QVERIFY(net);
    m_widget->setNet(net);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    QSignalSpy changes(m_selection.get(), &SelectionController::selectionChanged);

    // Nothing selected: the net's figures.
    QVERIFY(dockText().contains(QStringLiteral("Places 3")));
    QVERIFY(dockText().contains(QStringLiteral("Total marking 1")));

    Connectable *p1 = net->findById(QStringLiteral("p1"));
    Connectable *t1 = net->findById(QStringLiteral("t1"));
    Connectable *p3 = net->findById(QStringLiteral("p3"));
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, {}, toWidget(net, QPoint(p1->x, p1->y)));
    QCOMPARE(m_selection->selected(), p1);
    QCOMPARE(m_widget->selection(), p1);
    QVERIFY(dockText().contains(QStringLiteral("Id p1")));
    QVERIFY(dockText().contains(QStringLiteral("Outputs Go")));

    // The node is framed 4 units outside its box, its neighbour 3, its
    // arc traced: probes on the frames' tops and on the arc's middle.
    const QImage picture = m_widget->grab().toImage();
    const QRect box = p1->rect();
    const QPoint frameTop = toWidget(net, QPoint(p1->x, box.top() - 4));
    QVERIFY2(bluish(picture.pixelColor(frameTop)), qPrintable(picture.pixelColor(frameTop).name()));
    const QPoint arcMiddle = toWidget(net, QPoint(100, 40));
    QVERIFY2(bluish(picture.pixelColor(arcMiddle)), qPrintable(picture.pixelColor(arcMiddle).name()));
    const QPoint neighbourTop = toWidget(net, QPoint(t1->x, t1->rect().top() - 3));
    const QColor orange = picture.pixelColor(neighbourTop);
    QVERIFY2(orange.red() > 180 && orange.blue() < 100, qPrintable(orange.name()));
    // p2 is no neighbour of p1: nothing framed above it.
    Connectable *p2 = net->findById(QStringLiteral("p2"));
    QCOMPARE(picture.pixelColor(toWidget(net, QPoint(p2->x, p2->rect().top() - 4))), QColor(Qt::white));

    // Arrow keys move along the arcs, Escape lets go.
    QTest::keyClick(m_widget.get(), Qt::Key_Right);
    QCOMPARE(m_selection->selected(), t1);
    QTest::keyClick(m_widget.get(), Qt::Key_Down);
    QCOMPARE(m_selection->selected(), p3);
    // Nothing lies below p3: the selection stays.
    QTest::keyClick(m_widget.get(), Qt::Key_Down);
    QCOMPARE(m_selection->selected(), p3);
    QTest::keyClick(m_widget.get(), Qt::Key_Escape);
    QVERIFY(!m_selection->selected());
    QVERIFY(dockText().contains(QStringLiteral("Places 3")));

    // A neighbour's link in the Properties view selects it.
    m_selection->select(t1);
    const int index = int(neighbours(*t1).indexOf(p3));
    QVERIFY(index >= 0);
    emit m_dock->browser()->anchorClicked(QUrl(neighbourLink(index)));
    QCOMPARE(m_selection->selected(), p3);

    // A click on the background clears it.
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, {}, toWidget(net, QPoint(280, 160)));
    QVERIFY(!m_selection->selected());
    QCOMPARE(changes.count(), 7);
}

void tst_ViewerTools::pageBoxStillStepsIn()
{
    PnmlReadResult read = readPnmlFile(QFINDTESTDATA("data/viewer-pages.pnml"));
    m_net = std::move(read.net);
    Net *net = m_net.get();
    QVERIFY(net);
    m_widget->setNet(net);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    Connectable *start = net->findById(QStringLiteral("p1"));
    m_selection->select(start);
    Connectable *box = net->findById(QStringLiteral("pg1"));
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, {}, toWidget(net, QPoint(box->x, box->y)));
    QCOMPARE(m_widget->net(), box->asPage()->subNet.get());
    // The selection went with the page it was on.
    QVERIFY(!m_selection->selected());
    QVERIFY(!m_widget->selection());
    QVERIFY(dockText().contains(QStringLiteral("This page")));
    // A node of another page is not selected.
    m_selection->select(start);
    QVERIFY(!m_selection->selected());
}

void tst_ViewerTools::clipboardFormats()
{
    Net *net = loadText(Chain);
    QVERIFY(net);
    m_props.setScale(1.5);
    const QSize size = net->pageSize(m_props);
    QString reason;
    const std::unique_ptr<QMimeData> data = pictureMimeData(net, m_props, &reason);
    QVERIFY2(data, qPrintable(reason));
    QVERIFY(data->hasFormat(SvgMimeType));
    QVERIFY(data->hasFormat(QStringLiteral("image/png")));
    QVERIFY(data->hasImage());
    QVERIFY(data->data(SvgMimeType).contains("<svg"));
    QImage png;
    QVERIFY(png.loadFromData(data->data(QStringLiteral("image/png")), "PNG"));
    // At the zoom on screen, one pixel per pixel of the page.
    QCOMPARE(png.size(), size);
    QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), size);

    // Both show the page: the token in p1 at its centre, empty paper where
    // no node is (below p2, right of p3), in the SVG drawn on white too.
    QSvgRenderer svg(data->data(SvgMimeType));
    QVERIFY(svg.isValid());
    QImage drawn(size, QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    const QPoint origin = net->mapFromWidget(QPoint(0, 0), m_props);
    const auto pixel = [&](const QPoint &netPoint) { return ((netPoint - origin) * 1.5); };
    for (const QImage &picture : { png, drawn }) {
        const QColor token = picture.pixelColor(pixel(QPoint(40, 40)));
        QVERIFY2(qGray(token.rgb()) < 80 && token.alpha() == 255, qPrintable(token.name(QColor::HexArgb)));
        const QColor paper = picture.pixelColor(pixel(QPoint(280, 160)));
        QVERIFY2(qGray(paper.rgb()) > 240 || paper.alpha() == 0, qPrintable(paper.name(QColor::HexArgb)));
    }

    QVERIFY(!pictureMimeData(nullptr, m_props, &reason));
    QVERIFY(!reason.isEmpty());
}

void tst_ViewerTools::copyCommand()
{
    MainWindow window;
    QAction *copy = window.findChild<QAction *>(QStringLiteral("actionCopy"));
    QVERIFY(copy);
    QCOMPARE(copy->shortcut(), QKeySequence(QKeySequence::Copy));
    QVERIFY(loadAndWait(window, QFINDTESTDATA("data/viewer-pages.pnml")));
    QGuiApplication::clipboard()->clear();
    copy->trigger();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QVERIFY(data->hasFormat(SvgMimeType));
    QVERIFY(data->hasImage());
}

namespace {

QList<QPoint> placesOf(const Net &net)
{
    QList<QPoint> places;
    for (const Connectable *node : net.nodes)
        places.append(QPoint(node->x, node->y));
    return places;
}

} // namespace

// View > Lay Out Again moves the page shown and no other, Undo Layout puts
// it back, and opening the file again forgets the layout: Undo has nothing
// left to return to.
void tst_ViewerTools::layOutAgainAndUndoInTheViewer()
{
    if (QStandardPaths::findExecutable(QStringLiteral("neato")).isEmpty())
        QSKIP("Graphviz's neato is not installed (scripts/setup.sh installs it).");
    MainWindow window;
    QVERIFY(loadAndWait(window, QFINDTESTDATA("data/viewer-pages.pnml")));
    const auto command = [&window](const char *name) { return window.findChild<QAction *>(QLatin1String(name)); };
    QAction *undo = command("actionUndoLayout");
    QVERIFY(undo && command("actionLayOutNeato"));
    Net *shown = window.findChild<DrawWidget *>()->net();
    QVERIFY(shown);
    const Net *below = shown->findById(QStringLiteral("pg1"))->asPage()->subNet.get();
    const QList<QPoint> fromFile = placesOf(*shown);
    const QList<QPoint> belowFromFile = placesOf(*below);
    QVERIFY(!undo->isEnabled());

    command("actionLayOutNeato")->trigger();
    QVERIFY(placesOf(*shown) != fromFile);
    QCOMPARE(placesOf(*below), belowFromFile);
    QVERIFY(undo->isEnabled());
    QVERIFY2(window.statusBar()->currentMessage().contains(QStringLiteral("neato")),
             qPrintable(window.statusBar()->currentMessage()));

    command("actionLayOutDot")->trigger();
    undo->trigger();
    QCOMPARE(placesOf(*shown), fromFile);
    QVERIFY(!undo->isEnabled());
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Positions restored"));

    // Reloaded, the nets are new ones and the layout is forgotten.
    command("actionLayOutNeato")->trigger();
    QVERIFY(undo->isEnabled());
    command("actionReload")->trigger();
    QVERIFY(waitForLoad(window));
    QVERIFY(!undo->isEnabled());
    Net *reloaded = window.findChild<DrawWidget *>()->net();
    QCOMPARE(placesOf(*reloaded), fromFile);
}

void tst_ViewerTools::printFits_data()
{
    QTest::addColumn<int>("fit");
    QTest::addColumn<int>("nodes");
    QTest::addColumn<bool>("severalSheets");
    // Places 120 units apart in a zigzag two columns wide: 2 are less high
    // than wide for a sheet; 60 spanning the sheet's width are many sheets
    // high.
    QTest::newRow("short, to width") << int(PrintFit::Width) << 2 << false;
    QTest::newRow("tall, to sheet") << int(PrintFit::Page) << 60 << false;
    QTest::newRow("tall, to width") << int(PrintFit::Width) << 60 << true;
}

void tst_ViewerTools::printFits()
{
    QFETCH(int, fit);
    QFETCH(int, nodes);
    QFETCH(bool, severalSheets);
    QByteArray text = "<pnml><net id=\"n\"><page id=\"pg\">";
    for (int i = 0; i < nodes; ++i) {
        text += "<place id=\"p" + QByteArray::number(i) + "\"><graphics><position x=\""
            + QByteArray::number(40 + (i % 2) * 80) + "\" y=\"" + QByteArray::number(40 + 120 * i)
            + "\"/></graphics></place>";
    }
    text += "</page></net></pnml>";
    Net *net = loadText(text);
    QVERIFY(net);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_files.filePath(QStringLiteral("print.pdf")));
    // Spanning the width, the drawing is as many sheets high as its height
    // at that scale takes.
    const QSize size = net->pageSize(m_props);
    const double drawnHeight = size.height() * double(printer.width()) / size.width();
    const int bands = int(std::ceil(drawnHeight / printer.height()));
    const int sheets = printNet(&printer, net, m_props, PrintFit(fit));
    QCOMPARE(sheets, severalSheets ? bands : 1);
    QCOMPARE(sheets > 1, severalSheets);
    QVERIFY(QFileInfo(printer.outputFileName()).size() > 0);

    // The last sheet holds the end of the column: dark pixels of places.
    const QString renderer = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (renderer.isEmpty())
        return;
    const QString prefix = m_files.filePath(QStringLiteral("sheet"));
    QProcess process;
    process.start(renderer, { QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"), QStringLiteral("-f"),
                              QString::number(sheets), QStringLiteral("-singlefile"), printer.outputFileName(), prefix });
    QVERIFY(process.waitForFinished(60000));
    QImage last(prefix + QStringLiteral(".png"));
    QVERIFY(!last.isNull());
    int dark = 0;
    for (int y = 0; y < last.height(); ++y) {
        for (int x = 0; x < last.width(); ++x)
            dark += qGray(last.pixel(x, y)) < 128;
    }
    QVERIFY2(dark > 0, "the last sheet is blank");
}

} // namespace marula

QTEST_MAIN(marula::tst_ViewerTools)
#include "tst_viewertools.moc"
