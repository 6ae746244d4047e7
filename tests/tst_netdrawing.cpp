#include "model/arc.h"
#include "model/comment.h"
#include "model/connectable.h"
#include "model/net.h"
#include "render/netrenderstate.h"
#include "model/place.h"
#include "model/transition.h"
#include "render/drawindex.h"
#include "render/drawprops.h"
#include "render/labelgrid.h"
#include "render/labelplacer.h"
#include "render/resourcenames.h"

#include "drawtestutil.h"
#include "modelutil.h"

#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

namespace marula {

namespace {

// A node that draws a filled rectangle, counts its calls and remembers how
// the painter was set up, so that the pipeline is tested apart from how
// places and transitions look. It is a place underneath, so that its kind
// matches its class.
class ProbeNode : public Place
{
public:
    ProbeNode(int cx, int cy, int w, int h, const QColor &fill, const QString &label = QString())
        : fill(fill), label(label)
    {
        x = cx;
        y = cy;
        width = w;
        height = h;
    }

    void draw(QPainter *painter, const DrawProps &) const override
    {
        ++draws;
        transform = painter->transform();
        hints = painter->renderHints();
        painter->fillRect(QRectF(x - width / 2, y - height / 2, width, height), fill);
    }
    void addLabels(LabelPlacer *placer, const DrawProps &) const override
    {
        ++labelCalls;
        placer->addLabel(QPoint(x, y), label);
    }
    QPointF borderPoint(const QPointF &) const override { return QPointF(x, y); }
    QRect boundingRect() const override { return rect(); }

    QColor fill;
    QString label;
    mutable int draws = 0;
    mutable int labelCalls = 0;
    mutable QTransform transform;
    mutable QPainter::RenderHints hints;
};

// Counts the placements that do work and notes what they measured on.
class CountingPlacer : public LabelPlacer
{
public:
    void place(const DrawProps &props, QPainter *painter) override
    {
        if (needsPlacement()) {
            ++placements;
            measuredOn = painter ? painter->device()->devType() : -1;
        }
        LabelPlacer::place(props, painter);
    }
    int placements = 0;
    int measuredOn = 0;   // device type, -1 for the placer's own image
};

const QColor Red(220, 0, 0);
const QColor Blue(0, 0, 200);
const QColor White(255, 255, 255);

ProbeNode *addProbe(Net *net, int x, int y, int w, int h, const QColor &fill, const QString &label = QString())
{
    auto node = std::make_unique<ProbeNode>(x, y, w, h, fill, label);
    ProbeNode *probe = node.get();
    net->addNode(std::move(node));
    return probe;
}

CountingPlacer *countPlacements(Net *net)
{
    auto placer = std::make_unique<CountingPlacer>();
    CountingPlacer *counting = placer.get();
    net->renderState().labelPlacer = std::move(placer);
    return counting;
}

QImage blankImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// An image that measures text as a printer of 300 dpi would, unlike the
// screen.
QImage printImage(int w, int h)
{
    QImage image = blankImage(w, h);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    return image;
}

bool cached(const Net &net, QPixmap *picture = nullptr)
{
    QPixmap found;
    const bool hit = QPixmapCache::find(net.renderState().cacheKey(), &found);
    if (picture)
        *picture = found;
    return hit;
}

} // namespace

class tst_NetDrawing : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void pageSizeAndMapping_data();
    void pageSizeAndMapping();
    void emptyPage();
    void prepareCollectsInOrderAndBounds();
    void switchingInscriptionsBackPlacesNothing();
    void flagsDecideWhatIsRedone();
    void transformationAndOrder_data();
    void transformationAndOrder();
    void antiAliasOption();
    void screenPaintsCopyTheCachedPicture();
    void clippedToTheUpdateRegion();
    void largeDeviceIsKeptAsTiles();
    void drawIndexFollowsSlantingArcs();
    void exportThenScreenPlacesAgain();
    void exportSizedAndDrawnWithOnePlacement();
    void largePageScrollsWithoutPlacingAgain();
    void partialRepaintMatchesFullDrawing_data();
    void partialRepaintMatchesFullDrawing();
    void highDensityScreen();
    void highDensitySizeLimitCountsDevicePixels();
    void painterThatCannotBegin();
    void pictureOfAnotherSizeIsNotReused();
    void markingAndWeightAsLabels_data();
    void markingAndWeightAsLabels();

private:
    DrawProps m_props = fixedFontProps(AntiAliasing::Off);
};

void tst_NetDrawing::init()
{
    // Some tests expect the drawing's debug lines, which are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("marula.render.debug=true"));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
    QPixmapCache::clear();
}

void tst_NetDrawing::pageSizeAndMapping_data()
{
    QTest::addColumn<QRect>("extent");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("widgetPoint");
    QTest::addColumn<QPoint>("netPoint");

    const QRect extent(QPoint(0, 0), QPoint(99, 49));
    QTest::newRow("scale 1") << extent << 1.0 << QSize(140, 90) << QPoint(20, 20) << QPoint(0, 0);
    QTest::newRow("scale 1.5") << extent << 1.5 << QSize(210, 135) << QPoint(30, 30) << QPoint(0, 0);
    QTest::newRow("scale 2") << extent << 2.0 << QSize(280, 180) << QPoint(40, 40) << QPoint(0, 0);
    QTest::newRow("rounded to nearest") << extent << 0.3 << QSize(42, 27) << QPoint(10, 5) << QPoint(13, -3);
    QTest::newRow("offset page") << QRect(QPoint(-30, 10), QPoint(69, 59)) << 1.0 << QSize(140, 90)
                                 << QPoint(21, 25) << QPoint(-29, 15);
}

void tst_NetDrawing::pageSizeAndMapping()
{
    QFETCH(QRect, extent);
    QFETCH(double, scale);
    QFETCH(QSize, size);
    QFETCH(QPoint, widgetPoint);
    QFETCH(QPoint, netPoint);

    Net net;
    // A node whose rectangle is the wanted extent.
    addProbe(&net, extent.left() + extent.width() / 2, extent.top() + extent.height() / 2, extent.width(),
             extent.height(), Red);
    DrawProps props = m_props;
    props.setScale(scale);
    QCOMPARE(net.pageSize(props), size);
    QCOMPARE(net.bounds, extent);
    QCOMPARE(net.mapFromWidget(widgetPoint, props), netPoint);
}

void tst_NetDrawing::emptyPage()
{
    Net net;
    QCOMPARE(net.pageSize(m_props), QSize(40, 40));
    QVERIFY(net.bounds.isNull());
    QCOMPARE(net.bounds, QRect(QPoint(0, 0), QPoint(-1, -1)));
    QCOMPARE(net.mapFromWidget(QPoint(20, 20), m_props), QPoint(0, 0));

    for (const bool direct : { true, false }) {
        QImage image = blankImage(40, 40);
        QTest::ignoreMessage(QtDebugMsg, "Net::draw()");
        net.draw(&image, m_props, direct);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x)
                QCOMPARE(image.pixelColor(x, y), White);
        }
    }
}

// Labels come from the arcs, then the nodes, then the comments; the extent
// covers the nodes, the arcs' bend points and every placed label.
void tst_NetDrawing::prepareCollectsInOrderAndBounds()
{
    Net net;
    ProbeNode *a = addProbe(&net, 100, 100, 20, 20, Red, QStringLiteral("node a"));
    ProbeNode *b = addProbe(&net, 300, 100, 20, 20, Red);
    auto arc = std::make_unique<Arc>();
    arc->source = a;
    arc->target = b;
    arc->count = 1;
    arc->setName(QStringLiteral("inscription"));
    arc->addBendPoint(QPoint(200, 40));
    net.addArc(std::move(arc));
    auto comment = std::make_unique<Comment>();
    comment->x = 600;
    comment->y = 500;
    comment->setText(QStringLiteral("far comment"));
    net.addComment(std::move(comment));

    net.prepare(m_props, nullptr);
    QCOMPARE(net.renderState().dirtyFlags, 0);
    const auto &placed = net.renderState().labelPlacer->placedNameLabels();
    QCOMPARE(placed.size(), 3);
    QCOMPARE(placed.at(0).text, QStringLiteral("inscription"));
    QCOMPARE(placed.at(1).text, QStringLiteral("node a"));
    QCOMPARE(placed.at(2).text, QStringLiteral("far comment"));
    QRect expected = a->rect() | b->rect() | QRect(200, 40, 1, 1);
    for (const auto &label : placed)
        expected |= label.rect;
    QCOMPARE(net.bounds, expected);
    QCOMPARE(net.bounds.bottomRight(), placed.at(2).rect.bottomRight());
}

// A switch of the inscriptions keeps the placement of the other setting:
// switching back installs it as it was, without collecting or placing the
// labels again, until the elements change.
void tst_NetDrawing::switchingInscriptionsBackPlacesNothing()
{
    Net net;
    ProbeNode *a = addProbe(&net, 100, 100, 20, 20, Red, QStringLiteral("node a"));
    ProbeNode *b = addProbe(&net, 300, 100, 20, 20, Red, QStringLiteral("node b"));
    auto arc = std::make_unique<Arc>();
    arc->source = a;
    arc->target = b;
    arc->count = 1;
    arc->inscription = QStringLiteral("inscription");
    net.addArc(std::move(arc));
    const auto texts = [&net] {
        QStringList result;
        for (const auto &label : net.renderState().labelPlacer->placedNameLabels())
            result << label.text;
        return result;
    };
    const auto switchTo = [&](bool shown) {
        m_props.setOption(Resource::Option::ShowInscriptions, shown);
        net.setDirty(Net::LabelOptionsStale);
        net.prepare(m_props, nullptr);
        QCOMPARE(net.renderState().dirtyFlags, 0);
    };

    net.prepare(m_props, nullptr);
    const LabelPlacer *with = net.renderState().labelPlacer.get();
    const QList<LabelPlacer::PlacedLabel> placedWith = with->placedNameLabels();
    const QRect boundsWith = net.bounds;
    QCOMPARE(texts(), QStringList({ "inscription", "node a", "node b" }));
    QCOMPARE(a->labelCalls, 1);

    switchTo(false);
    const LabelPlacer *without = net.renderState().labelPlacer.get();
    QVERIFY(without != with);
    QCOMPARE(texts(), QStringList({ "node a", "node b" }));
    QCOMPARE(a->labelCalls, 2);

    switchTo(true);
    QCOMPARE(net.renderState().labelPlacer.get(), with);
    QCOMPARE(a->labelCalls, 2);
    QCOMPARE(net.bounds, boundsWith);
    const auto &again = with->placedNameLabels();
    QCOMPARE(again.size(), placedWith.size());
    for (qsizetype i = 0; i < again.size(); ++i)
        QCOMPARE(again.at(i).rect, placedWith.at(i).rect);

    switchTo(false);
    QCOMPARE(net.renderState().labelPlacer.get(), without);
    QCOMPARE(a->labelCalls, 2);

    // A node moved: what was kept for the inscriptions no longer fits.
    a->y = 400;
    net.setDirty(Net::AllStale);
    switchTo(true);
    QCOMPARE(a->labelCalls, 3);
    QCOMPARE(texts(), QStringList({ "inscription", "node a", "node b" }));
    QVERIFY(net.renderState().labelPlacer->placedNameLabels().at(1).rect.center().y() > 300);
}

void tst_NetDrawing::flagsDecideWhatIsRedone()
{
    Net net;
    ProbeNode *node = addProbe(&net, 50, 50, 20, 20, Red, QStringLiteral("n"));
    CountingPlacer *placer = countPlacements(&net);
    QCOMPARE(net.renderState().dirtyFlags, int(Net::AllStale));
    net.prepare(m_props, nullptr);
    QCOMPARE(node->labelCalls, 1);
    QCOMPARE(placer->placements, 1);
    QCOMPARE(placer->measuredOn, -1);

    net.prepare(m_props, nullptr);
    QCOMPARE(node->labelCalls, 1);
    QCOMPARE(placer->placements, 1);

    net.setDirty(Net::PictureStale);
    net.prepare(m_props, nullptr);
    QCOMPARE(node->labelCalls, 1);
    QCOMPARE(placer->placements, 1);
    QCOMPARE(net.renderState().dirtyFlags, 0);

    net.setDirty(Net::PlacementStale);
    net.prepare(m_props, nullptr);
    QCOMPARE(node->labelCalls, 1);
    QCOMPARE(placer->placements, 2);

    net.setDirty(Net::LabelsStale);
    net.prepare(m_props, nullptr);
    QCOMPARE(node->labelCalls, 2);
    QCOMPARE(placer->placements, 3);
}

void tst_NetDrawing::transformationAndOrder_data()
{
    QTest::addColumn<bool>("direct");
    QTest::addColumn<double>("scale");

    QTest::newRow("screen, scale 1") << false << 1.0;
    QTest::newRow("screen, scale 2") << false << 2.0;
    QTest::newRow("direct, scale 1") << true << 1.0;
    QTest::newRow("direct, scale 1.5") << true << 1.5;
}

// Net point (x, y) lands on s * (x - left + 20.5, y - top + 20.5); the page
// is filled with the background first, nodes follow in list order, labels
// come last.
void tst_NetDrawing::transformationAndOrder()
{
    QFETCH(bool, direct);
    QFETCH(double, scale);

    DrawProps props = m_props;
    props.setScale(scale);
    const QColor background(10, 200, 30);
    props.setBrush(Resource::Brush::Background, background);
    props.setPen(Resource::Pen::Text, QPen(Blue));

    Net net;
    ProbeNode *first = addProbe(&net, 100, 100, 40, 40, Red);
    const QColor green(0, 120, 0);
    addProbe(&net, 130, 100, 40, 40, green);   // overlaps the first from x = 110
    // The label has no obstacle, so it stays centred over the first node.
    first->label = QStringLiteral("MM");
    net.setDirty(Net::LabelsStale);

    const QSize size = net.pageSize(props);
    QCOMPARE(net.bounds, QRect(QPoint(80, 80), QPoint(149, 119)));
    QImage image = blankImage(size.width(), size.height());
    net.draw(&image, props, direct);

    const QTransform expected(scale, 0, 0, scale, scale * (20 - 80 + 0.5), scale * (20 - 80 + 0.5));
    QCOMPARE(first->transform, expected);

    const auto device = [&](double x, double y) {
        return QPoint(int(scale * (x - 80 + 20.5)), int(scale * (y - 80 + 20.5)));
    };
    QCOMPARE(image.pixelColor(1, 1), background);
    QCOMPARE(image.pixelColor(size.width() - 2, size.height() - 2), background);
    QCOMPARE(image.pixelColor(device(84, 84)), Red);
    QCOMPARE(image.pixelColor(device(145, 115)), green);
    QCOMPARE(image.pixelColor(device(115, 84)), green);   // the later node lies above
    QCOMPARE(image.pixelColor(device(78, 100)), background);

    const QRect label = net.renderState().labelPlacer->placedNameLabels().at(0).rect;
    bool text = false;
    for (int y = label.top(); y <= label.bottom(); ++y) {
        for (int x = label.left(); x <= label.right(); ++x)
            text = text || image.pixelColor(device(x, y)) == Blue;
    }
    QVERIFY(text);
}

void tst_NetDrawing::antiAliasOption()
{
    Net net;
    ProbeNode *node = addProbe(&net, 10, 10, 10, 10, Red);
    for (const bool on : { true, false }) {
        DrawProps props = m_props;
        props.setOption(Resource::Option::AntiAlias, on);
        QImage image = blankImage(80, 80);
        net.draw(&image, props, true);
        QCOMPARE(node->hints.testFlag(QPainter::Antialiasing), on);
        QCOMPARE(node->hints.testFlag(QPainter::TextAntialiasing), on);
    }
}

// While nothing is stale, a screen paint copies the cached picture and draws
// no element; a zoom redraws it once.
void tst_NetDrawing::screenPaintsCopyTheCachedPicture()
{
    Net net;
    ProbeNode *node = addProbe(&net, 50, 50, 20, 20, Red, QStringLiteral("n"));
    CountingPlacer *placer = countPlacements(&net);
    const QSize size = net.pageSize(m_props);

    QImage screen = blankImage(size.width(), size.height());
    QTest::ignoreMessage(QtDebugMsg, "Net::draw()");
    net.draw(&screen, m_props, false);
    QCOMPARE(node->draws, 1);
    QVERIFY(cached(net));

    QImage again = blankImage(size.width(), size.height());
    net.draw(&again, m_props, false);
    QCOMPARE(node->draws, 1);
    QCOMPARE(again, screen);
    QCOMPARE(again.pixelColor(25, 25), Red);

    DrawProps zoomed = m_props;
    zoomed.setScale(1.5);
    net.setDirty(Net::PictureStale, true);
    const QSize larger = net.pageSize(zoomed);
    QVERIFY(!cached(net));
    QImage zoomedScreen = blankImage(larger.width(), larger.height());
    net.draw(&zoomedScreen, zoomed, false);
    net.draw(&zoomedScreen, zoomed, false);
    QCOMPARE(node->draws, 2);
    QCOMPARE(placer->placements, 1);   // a zoom does not move labels
}

void tst_NetDrawing::clippedToTheUpdateRegion()
{
    Net net;
    addProbe(&net, 50, 50, 20, 20, Red);
    const QSize size = net.pageSize(m_props);
    QImage screen = blankImage(size.width(), size.height());
    DrawProps props = m_props;
    props.setUpdateRegion(QRegion(0, 0, 30, 30));
    net.draw(&screen, props, false);
    QCOMPARE(screen.pixelColor(25, 25), Red);
    QCOMPARE(screen.pixelColor(5, 5), White);
    QCOMPARE(screen.pixelColor(35, 35), QColor(Qt::transparent));   // outside: untouched
    QVERIFY(cached(net));   // the picture is whole
}

// A device too large for the picture cache gets the page from tiles, which
// stay for the next paint.
void tst_NetDrawing::largeDeviceIsKeptAsTiles()
{
    Net net;
    ProbeNode *node = addProbe(&net, 50, 50, 20, 20, Red);
    QImage large = blankImage(1500, 1000);   // 5859 KiB
    net.draw(&large, m_props, false);
    QVERIFY(!cached(net));
    QCOMPARE(node->draws, 1);
    QCOMPARE(large.pixelColor(25, 25), Red);
    QCOMPARE(large.pixelColor(1400, 900), White);
    QCOMPARE(large.pixelColor(1499, 999), White);   // the last, partly used tile
    QImage again = blankImage(1500, 1000);
    net.draw(&again, m_props, false);
    QCOMPARE(node->draws, 1);
    QCOMPARE(again, large);

    // Just below the limit the picture is kept.
    QImage fits = blankImage(1280, 1024);   // 5120 KiB
    net.draw(&fits, m_props, false);
    QVERIFY(cached(net));
}

// Export places the labels with the device's metrics; the next screen paint
// places them again for the screen.
void tst_NetDrawing::exportThenScreenPlacesAgain()
{
    Net net;
    addProbe(&net, 50, 50, 20, 20, Red, QStringLiteral("n"));
    CountingPlacer *placer = countPlacements(&net);
    const QSize size = net.pageSize(m_props);
    QCOMPARE(placer->placements, 1);

    QImage screen = blankImage(size.width(), size.height());
    net.draw(&screen, m_props, false);
    QCOMPARE(placer->placements, 1);

    // Text measures differently at another resolution: the export places
    // for its device, and the screen gets its own placement back.
    QImage exported = printImage(size.width(), size.height());
    net.draw(&exported, m_props, true);
    QCOMPARE(placer->placements, 2);
    QCOMPARE(placer->measuredOn, int(QInternal::Image));

    net.draw(&screen, m_props, false);
    QCOMPARE(placer->placements, 3);
    QCOMPARE(placer->measuredOn, -1);
    net.draw(&screen, m_props, false);
    QCOMPARE(placer->placements, 3);

    // A device that measures as the screen does keeps the placement.
    QImage alike = blankImage(size.width(), size.height());
    net.draw(&alike, m_props, true);
    QCOMPARE(placer->placements, 3);
}

// An export sizes its page with a painter on its kind of device and draws
// with that one placement; other fonts are another placement.
void tst_NetDrawing::exportSizedAndDrawnWithOnePlacement()
{
    Net net;
    addProbe(&net, 50, 50, 20, 20, Red, QStringLiteral("n"));
    CountingPlacer *placer = countPlacements(&net);
    QImage kind = printImage(1, 1);
    QSize size;
    {
        QPainter measuring(&kind);
        size = net.pageSize(m_props, &measuring);
    }
    QCOMPARE(placer->placements, 1);
    QCOMPARE(placer->measuredOn, int(QInternal::Image));
    net.pageSize(m_props);
    QCOMPARE(placer->placements, 2);
    QCOMPARE(placer->measuredOn, -1);

    QImage exported = printImage(size.width(), size.height());
    {
        QPainter measuring(&kind);
        QCOMPARE(net.pageSize(m_props, &measuring), size);
    }
    QCOMPARE(placer->placements, 3);
    net.draw(&exported, m_props, true);
    QCOMPARE(placer->placements, 3);

    DrawProps larger = m_props;
    QFont font = larger.font(Resource::Font::Name);
    font.setPixelSize(font.pixelSize() * 2);
    larger.setFont(Resource::Font::Name, font);
    net.draw(&exported, larger, true);
    QCOMPARE(placer->placements, 4);
}

// A page too large to keep as a picture keeps its labels' places, and its
// tiles, from one scroll step to the next.
void tst_NetDrawing::largePageScrollsWithoutPlacingAgain()
{
    Net net;
    ProbeNode *node = addProbe(&net, 50, 50, 20, 20, Red, QStringLiteral("n"));
    CountingPlacer *placer = countPlacements(&net);
    QImage large = blankImage(1500, 1000);
    for (int paint = 0; paint < 3; ++paint)
        net.draw(&large, m_props, false);
    QCOMPARE(node->draws, 1);
    QCOMPARE(placer->placements, 1);
    QCOMPARE(net.renderState().dirtyFlags, 0);

    // An export in between still gets the screen placement back afterwards,
    // and tiles drawn with it.
    QImage exported = printImage(200, 200);
    net.draw(&exported, m_props, true);
    QCOMPARE(node->draws, 2);
    net.draw(&large, m_props, false);
    QCOMPARE(placer->placements, 3);
    QCOMPARE(placer->measuredOn, -1);
    QCOMPARE(node->draws, 3);
}

void tst_NetDrawing::partialRepaintMatchesFullDrawing_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("antiAlias");
    QTest::addColumn<int>("tolerance");

    // Qt draws lines one device pixel wide and anti-aliased through a path
    // of its own that cuts them at the device's edges and then steps along
    // them in fixed point, so such a line crossing a tile's edge may cover
    // a pixel a few steps of 255 more or less than on the whole page (whose
    // own steps drift along a long line). Every other drawing is the same
    // to the bit; a misplaced or missing element differs by far more.
    QTest::newRow("scale 1") << 1.0 << 1.0 << true << 4;
    QTest::newRow("scale 1, aliased") << 1.0 << 1.0 << false << 0;
    QTest::newRow("scale 1.5") << 1.5 << 1.0 << true << 0;
    QTest::newRow("scale 1.5, aliased") << 1.5 << 1.0 << false << 0;
    QTest::newRow("scale 1, two pixels per unit") << 1.0 << 2.0 << true << 0;
}

// On the large page's screen path the repainted pixels are those of a whole
// drawing, across tile borders; a tile draws only what meets it, a repaint
// of tiles already made draws nothing, and the tiles go when the page is
// marked stale or zoomed.
void tst_NetDrawing::partialRepaintMatchesFullDrawing()
{
    QFETCH(double, scale);
    QFETCH(double, ratio);
    QFETCH(bool, antiAlias);
    QFETCH(int, tolerance);

    Net net;
    QList<ProbeNode *> probes;
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 15; ++column) {
            const QColor fill((row * 25) % 256, (column * 17) % 256, 90);
            probes << addProbe(&net, column * 100, row * 100, 30, 30, fill, QStringLiteral("n%1.%2").arg(row).arg(column));
        }
    }
    for (int i = 0; i + 16 < probes.size(); i += 7) {
        auto arc = std::make_unique<Arc>();
        arc->source = probes.at(i);
        arc->target = probes.at(i + 16);
        arc->count = 2;
        arc->setName(QStringLiteral("a%1").arg(i));
        if (i % 2)
            arc->addBendPoint(QPoint(probes.at(i)->x + 40, probes.at(i + 16)->y - 30));
        net.addArc(std::move(arc));
    }
    DrawProps props = m_props;
    props.setOption(Resource::Option::AntiAlias, antiAlias);
    props.setScale(scale);
    QSize size = net.pageSize(props);
    QVERIFY(qint64(size.width()) * size.height() * 4 / 1024 > 5120);

    // An arc whose line runs two pixels below the first repainted rectangle
    // while its arrow head reaches into it (at scale 1).
    const QRect before = net.bounds;
    const int lineY = 371 - 20 + before.top();
    ProbeNode *from = addProbe(&net, 200, lineY, 1, 1, Blue);
    ProbeNode *to = addProbe(&net, 400, lineY, 1, 1, Blue);
    auto nearArc = std::make_unique<Arc>();
    nearArc->source = from;
    nearArc->target = to;
    nearArc->count = 1;
    net.addArc(std::move(nearArc));
    QCOMPARE(net.pageSize(props), size);
    QCOMPARE(net.bounds, before);

    // Rectangles over tile borders (every 256 device pixels) and a corner
    // where four tiles meet.
    const QRegion region = QRegion(200, 200, 320, 170) + QRegion(700, 600, 120, 300);
    const auto image = [&](const QSize &size) {
        QImage image = blankImage(qRound(size.width() * ratio), qRound(size.height() * ratio));
        image.setDevicePixelRatio(ratio);
        return image;
    };
    const auto drawn = [&] {
        int drawn = 0;
        for (ProbeNode *probe : std::as_const(probes)) {
            drawn += probe->draws;
            probe->draws = 0;
        }
        return drawn;
    };
    const auto repaint = [&](const DrawProps &drawing) {
        QImage partial = image(net.pageSize(drawing));
        DrawProps scrolled = drawing;
        scrolled.setUpdateRegion(region);
        net.draw(&partial, scrolled, false);
        return partial;
    };
    const auto compare = [&](const QImage &partial, const QImage &full) {
        const QRect pixels = QRect(QPoint(0, 0), full.size());
        for (const QRect &rect : region) {
            const QRect inside = QRect(rect.topLeft() * ratio, rect.size() * ratio) & pixels;
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                for (int x = inside.left(); x <= inside.right(); ++x) {
                    const QRgb a = partial.pixel(x, y);
                    const QRgb b = full.pixel(x, y);
                    if (qAbs(qRed(a) - qRed(b)) > tolerance || qAbs(qGreen(a) - qGreen(b)) > tolerance
                        || qAbs(qBlue(a) - qBlue(b)) > tolerance || qAlpha(a) != qAlpha(b))
                        QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs: %3 against %4").arg(x).arg(y).arg(a, 8, 16).arg(b, 8, 16)));
                }
            }
        }
        // Outside the region the device keeps what it had.
        QCOMPARE(partial.pixelColor(QPoint(150, 150) * ratio), QColor(Qt::transparent));
    };
    // A whole drawing straight onto an image, then the screen path: the
    // export marks the placement stale, so the screen starts without tiles.
    const auto check = [&](const DrawProps &drawing) {
        QImage full = image(net.pageSize(drawing));
        net.draw(&full, drawing, true);
        drawn();
        const QImage partial = repaint(drawing);
        const int first = drawn();
        // Ten tiles of a page of some twenty-five at scale 1.
        QVERIFY2(first > 0 && first < probes.size(), qPrintable(QString::number(first)));
        compare(partial, full);
        QCOMPARE(repaint(drawing), partial);
        QCOMPARE(drawn(), 0);
    };
    check(props);
    if (QTest::currentTestFailed())
        return;

    // A node changed and the page marked stale: the repaint shows it.
    // Inside the node at (200, 200), clear of its label.
    ProbeNode *inView = probes.at(2 * 15 + 2);
    const QPointF inside = (QPointF(187, 187) - before.topLeft() + QPointF(20.5, 20.5)) * scale;
    QVERIFY(region.contains(inside.toPoint()));
    const QPoint pixel = (inside * ratio).toPoint();
    QCOMPARE(repaint(props).pixelColor(pixel), inView->fill);
    inView->fill = Red;
    net.setDirty(Net::PictureStale);
    QCOMPARE(repaint(props).pixelColor(pixel), Red);
    QCOMPARE(drawn() > 0, true);

    // Zoomed: the tiles of the other scale are not shown.
    DrawProps zoomed = props;
    zoomed.setScale(scale * 1.25);
    QImage zoomedFull = image(net.pageSize(zoomed));
    net.draw(&zoomedFull, zoomed, true);
    compare(repaint(zoomed), zoomedFull);

    // New preferences move the labels: the next partial repaint draws them
    // where they are now.
    DrawProps bigger = props;
    QFont font = bigger.font(Resource::Font::Name);
    font.setPixelSize(24);
    bigger.setFont(Resource::Font::Name, font);
    net.setDirty(Net::AllStale, true);
    check(bigger);
}

// A screen of two device pixels per unit gets a picture of device pixels,
// so that one-unit lines stay one device pixel sharp.
void tst_NetDrawing::highDensityScreen()
{
    Net net;
    addProbe(&net, 50, 50, 20, 20, Red);
    const QSize size = net.pageSize(m_props);
    QCOMPARE(size, QSize(60, 60));
    QImage screen = blankImage(2 * size.width(), 2 * size.height());
    screen.setDevicePixelRatio(2);
    net.draw(&screen, m_props, false);

    QPixmap picture;
    QVERIFY(cached(net, &picture));
    QCOMPARE(picture.size(), QSize(120, 120));
    QCOMPARE(picture.devicePixelRatio(), 2.0);
    // The node's left edge, net x = 40, is at 20.5 units: device pixel 41.
    QCOMPARE(screen.pixelColor(40, 60), White);
    QCOMPARE(screen.pixelColor(41, 60), Red);
    QCOMPARE(screen.pixelColor(80, 60), Red);
    QCOMPARE(screen.pixelColor(81, 60), White);
}

void tst_NetDrawing::highDensitySizeLimitCountsDevicePixels()
{
    Net net;
    ProbeNode *node = addProbe(&net, 50, 50, 20, 20, Red);
    QImage screen = blankImage(2000, 1400);   // 1000 by 700 units: 2734 KiB, but 10937 KiB of pixels
    screen.setDevicePixelRatio(2);
    net.draw(&screen, m_props, false);
    QVERIFY(!cached(net));
    QCOMPARE(node->draws, 1);
    QCOMPARE(screen.pixelColor(60, 60), Red);
}

void tst_NetDrawing::painterThatCannotBegin()
{
    Net net;
    ProbeNode *node = addProbe(&net, 50, 50, 20, 20, Red);
    QImage null;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^QPainter::begin")));
    net.draw(&null, m_props, true);
    QCOMPARE(node->draws, 0);
}

// A picture cached for one device is not copied onto a device of another
// size or pixel density.
void tst_NetDrawing::pictureOfAnotherSizeIsNotReused()
{
    Net net;
    ProbeNode *node = addProbe(&net, 50, 50, 20, 20, Red);
    QImage small = blankImage(60, 60);
    net.draw(&small, m_props, false);
    QImage wide = blankImage(200, 60);
    net.draw(&wide, m_props, false);
    QCOMPARE(node->draws, 2);
    QCOMPARE(wide.pixelColor(190, 30), White);
    QImage dense = blankImage(200, 60);
    dense.setDevicePixelRatio(2);
    net.draw(&dense, m_props, false);
    QCOMPARE(node->draws, 3);
    net.draw(&dense, m_props, false);
    QCOMPARE(node->draws, 3);
}

void tst_NetDrawing::markingAndWeightAsLabels_data()
{
    QTest::addColumn<bool>("inscriptions");
    QTest::newRow("inscriptions shown") << true;
    QTest::newRow("inscriptions hidden") << false;
}

// A place at (100, 100) holding 500 tokens and an arc of weight 3 to a
// transition at (300, 100). No dot is drawn in the place; the number sits
// below it (the place covers y 90 to 109, so the label's top is at 114) and
// the weight below the middle of the line, (197, 100), its top at 105.
void tst_NetDrawing::markingAndWeightAsLabels()
{
    QFETCH(bool, inscriptions);
    DrawProps props = m_props;
    props.setPen(Resource::Pen::Text, QPen(Blue));
    props.setOption(Resource::Option::ShowInscriptions, inscriptions);

    Net net;
    auto place = makePlace(100, 100);
    place->initialMarking = 500;
    Place *placeSeen = place.get();
    net.addNode(std::move(place));
    auto transition = makeTransition(300, 100);
    Transition *transitionSeen = transition.get();
    net.addNode(std::move(transition));
    auto arc = std::make_unique<Arc>();
    arc->source = placeSeen;
    arc->target = transitionSeen;
    arc->count = 1;
    arc->inscription = QStringLiteral("3");
    net.addArc(std::move(arc));

    const QSize size = net.pageSize(props);
    QImage image = blankImage(size.width(), size.height());
    net.draw(&image, props, true);
    const auto device = [&](int x, int y) { return QPoint(x - net.bounds.left() + 20, y - net.bounds.top() + 20); };
    // Text is smoothed even without anti-aliasing: its pixels are shades
    // of the text's blue over the white background.
    const auto bluePixels = [&](const QRect &area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = image.pixelColor(device(x, y));
                count += pixel.blue() - pixel.red() > 60 && pixel.red() == pixel.green();
            }
        }
        return count;
    };
    const auto darkPixels = [&](const QRect &area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                count += qGray(image.pixel(device(x, y))) < 128;
        }
        return count;
    };

    // Inside the outline the place is its plain fill: no dots, no number.
    QCOMPARE(darkPixels(QRect(94, 94, 13, 13)), 0);
    QCOMPARE(bluePixels(QRect(94, 94, 13, 13)), 0);
    QVERIFY2(bluePixels(QRect(88, 114, 25, 13)) > 10, "500 is written below the place");
    const int weight = bluePixels(QRect(190, 105, 15, 13));
    if (inscriptions)
        QVERIFY2(weight > 5, "the weight is written below the arc");
    else
        QCOMPARE(weight, 0);
}

// Arcs from a hub slanting across many cells of the draw index, some bent:
// a region within the reach of an arc's line finds it, and a region inside
// the arc's box but far from its line does not (the arc lies in the cells
// along its line, not in every cell of its box).
void tst_NetDrawing::drawIndexFollowsSlantingArcs()
{
    Net net;
    // Filler nodes keep the index's cells small against the arcs.
    for (int x = 0; x < 14000; x += 250) {
        for (int y = 0; y < 12000; y += 250)
            addProbe(&net, x, y, 10, 10, Blue);
    }
    ProbeNode *hub = addProbe(&net, 0, 0, 30, 30, Red);
    for (int i = 0; i < 24; ++i) {
        ProbeNode *end = addProbe(&net, 1000 + (i % 6) * 2600, 900 + (i / 6) * 3000 + (i % 3) * 37, 30, 30, Red);
        auto arc = std::make_unique<Arc>();
        arc->source = i % 2 ? end : hub;
        arc->target = i % 2 ? hub : end;
        arc->count = 1;
        if (i % 4 == 1)
            arc->addBendPoint(QPoint(end->x / 2 + 1500, end->y / 3));
        net.addArc(std::move(arc));
    }
    net.pageSize(m_props);
    const int reach = 10;
    const DrawIndex index(net, reach);

    for (int x = -100; x < 14200; x += 173) {
        for (int y = -100; y < 12200; y += 191) {
            const QRect area(x, y, 40, 30);
            const DrawIndex::Hits hits = index.find(QRegion(area));
            const QRect near = area.adjusted(-(reach - 1), -(reach - 1), reach - 1, reach - 1);
            for (int a = 0; a < net.arcs.size(); ++a) {
                const QList<QPointF> points = net.arcs.at(a)->points();
                bool touches = false;
                for (qsizetype i = 1; i < points.size() && !touches; ++i)
                    touches = LabelGeometry::lineTouches(QLine(points.at(i - 1).toPoint(), points.at(i).toPoint()), near);
                if (touches && !hits.arcs.contains(a))
                    QFAIL(qPrintable(QStringLiteral("arc %1 missed near (%2, %3)").arg(a).arg(x).arg(y)));
            }
        }
    }
    // Tiny regions just within reach beside each line, on both sides and
    // all along it: some lie in a cell the line itself does not cross.
    for (int a = 0; a < net.arcs.size(); ++a) {
        const QList<QPointF> points = net.arcs.at(a)->points();
        for (qsizetype i = 1; i < points.size(); ++i) {
            const QPointF along = points.at(i) - points.at(i - 1);
            const double length = std::hypot(along.x(), along.y());
            const QPointF normal(-along.y() / length * (reach - 2), along.x() / length * (reach - 2));
            for (int step = 0; step <= 200; ++step) {
                const QPointF on = points.at(i - 1) + along * (step / 200.0);
                for (const QPointF &beside : { on + normal, on - normal }) {
                    const QRect area(beside.toPoint(), QSize(1, 1));
                    if (!index.find(QRegion(area)).arcs.contains(a))
                        QFAIL(qPrintable(QStringLiteral("arc %1 missed beside (%2, %3)").arg(a).arg(area.x()).arg(area.y())));
                }
            }
        }
    }
    // The straight arc from the hub to the far corner, and a region in its
    // box, thousands of units off its line.
    const int far = 22;
    const QList<QPointF> farLine = net.arcs.at(far)->points();
    QCOMPARE(farLine.size(), 2);
    QVERIFY(farLine.last().x() > 11000 && farLine.last().y() > 9000);
    QVERIFY(index.find(QRegion(10000, 8700, 40, 30)).arcs.contains(far));
    QVERIFY(!index.find(QRegion(10000, 1500, 40, 30)).arcs.contains(far));
}

} // namespace marula

QTEST_MAIN(marula::tst_NetDrawing)
#include "tst_netdrawing.moc"
