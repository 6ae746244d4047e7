#include "model/arc.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"
#include "render/drawprops.h"

#include "drawtestutil.h"
#include "modelutil.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QLoggingCategory>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace marula {

namespace {

// Not a colour any element uses, so that anything drawn shows against it.
const QColor Canvas(200, 220, 255);

// Draws without anti-aliasing, net point (x, y) on the centre of pixel
// (x, y), as the page drawing does with its margin.
QImage render(const std::function<void(QPainter *, const DrawProps &)> &paint, QSize size = QSize(400, 300))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Canvas);
    QPainter painter(&image);
    painter.translate(0.5, 0.5);
    paint(&painter, dejaVuProps(AntiAliasing::Off));
    painter.end();
    return image;
}

QImage render(const Drawable &element, QSize size = QSize(400, 300))
{
    return render([&element](QPainter *painter, const DrawProps &props) { element.draw(painter, props); }, size);
}

// The translucent black shadow over the canvas.
QColor shadowOver(const QColor &below)
{
    const double keep = 1.0 - 60.0 / 255.0;
    return QColor(qRound(below.red() * keep), qRound(below.green() * keep), qRound(below.blue() * keep));
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
        && std::abs(a.blue() - b.blue()) <= 1;
}

QString describe(const QImage &image, const QPoint &pixel)
{
    return QStringLiteral("pixel (%1, %2) is %3")
        .arg(pixel.x())
        .arg(pixel.y())
        .arg(image.pixelColor(pixel).name());
}

#define COMPARE_PIXEL(image, pixel, colour)                                                          \
    QVERIFY2(near((image).pixelColor(pixel), (colour)), qPrintable(describe((image), (pixel))))

const QColor Black(0, 0, 0);

// An arc of one token from a place at (100, 100) to a transition at
// (200, 100): its line runs from (110, 100) on the place's outline to
// (184, 100) on the transition's.
struct StraightArc {
    StraightArc()
    {
        arc.source = place.get();
        arc.target = transition.get();
        arc.count = 1;
    }

    const std::unique_ptr<Place> place = makePlace(100, 100);
    const std::unique_ptr<Transition> transition = makeTransition(200, 100);
    Arc arc;
};

} // namespace

class tst_ElementDrawing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void arcHeads_data();
    void arcHeads();
    void resetArcIsDashedWithoutHead();
    void inhibitorDiscAtSource();
    void arcWithMissingEndDrawsNothing();
    void headOnSegmentOfNoLength();
    void tokenDots_data();
    void tokenDots();
    void placeBody_data();
    void placeBody();
    void storeCylinder_data();
    void storeCylinder();
    void referenceLetter_data();
    void referenceLetter();
    void transitionFill_data();
    void transitionFill();
    void xorDiamond();
    void processingTimeRing();
    void pageMagnifier();
    void inlinePageOutline();
    void longInlinePageHasSquareCorners();
};

void tst_ElementDrawing::init()
{
    // Some tests expect the drawing's debug lines, which are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("marula.render.debug=true"));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
}

void tst_ElementDrawing::arcHeads_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("reverseCount");
    QTest::addColumn<int>("arcType");
    QTest::addColumn<bool>("headAtTarget");
    QTest::addColumn<bool>("headAtSource");

    QTest::newRow("ordinary") << 1 << 0 << int(Arc::Ordinary) << true << false;
    QTest::newRow("merged both ways") << 1 << 1 << int(Arc::Ordinary) << true << true;
    QTest::newRow("only backwards") << 0 << 2 << int(Arc::Ordinary) << false << true;
    QTest::newRow("store access") << 1 << 0 << int(Arc::StoreAccess) << false << false;
}

void tst_ElementDrawing::arcHeads()
{
    QFETCH(int, count);
    QFETCH(int, reverseCount);
    QFETCH(int, arcType);
    QFETCH(bool, headAtTarget);
    QFETCH(bool, headAtSource);

    // The arc runs from (110, 100) on the place to (184, 100) on the
    // transition; a head is 9 long and 6 wide at its base.
    StraightArc straight;
    straight.arc.count = count;
    straight.arc.reverseCount = reverseCount;
    straight.arc.arcType = Arc::Type(arcType);
    const QImage image = render(straight.arc);

    COMPARE_PIXEL(image, QPoint(150, 100), Black);   // the line
    COMPARE_PIXEL(image, QPoint(150, 101), Canvas);
    // Near the base a head is more than 4 wide; the line alone is 1 wide.
    const QColor target = headAtTarget ? Black : Canvas;
    COMPARE_PIXEL(image, QPoint(177, 102), target);
    COMPARE_PIXEL(image, QPoint(177, 98), target);
    COMPARE_PIXEL(image, QPoint(176, 102), target);
    COMPARE_PIXEL(image, QPoint(177, 104), Canvas);   // beyond the head's side
    COMPARE_PIXEL(image, QPoint(181, 102), Canvas);   // the head narrows towards its tip
    COMPARE_PIXEL(image, QPoint(186, 100), Canvas);   // nothing past the tip
    const QColor source = headAtSource ? Black : Canvas;
    COMPARE_PIXEL(image, QPoint(117, 102), source);
    COMPARE_PIXEL(image, QPoint(117, 98), source);
    COMPARE_PIXEL(image, QPoint(108, 100), Canvas);
}

void tst_ElementDrawing::resetArcIsDashedWithoutHead()
{
    StraightArc straight;
    straight.arc.arcType = Arc::Reset;
    const QImage image = render(straight.arc);

    // Five on, five off, from the place's outline at x = 110.
    for (int x : { 112, 122, 132, 162 })
        COMPARE_PIXEL(image, QPoint(x, 100), Black);
    for (int x : { 117, 127, 137, 167 })
        COMPARE_PIXEL(image, QPoint(x, 100), Canvas);
    COMPARE_PIXEL(image, QPoint(177, 102), Canvas);
    COMPARE_PIXEL(image, QPoint(177, 98), Canvas);
}

void tst_ElementDrawing::inhibitorDiscAtSource()
{
    // A disc of diameter 8 touching the place's outline at (110, 100): its
    // centre is (114, 100).
    StraightArc straight;
    straight.arc.arcType = Arc::Inhibitor;
    const QImage image = render(straight.arc);

    for (const QPoint &pixel : { QPoint(114, 100), QPoint(114, 103), QPoint(114, 97), QPoint(111, 102),
                                 QPoint(117, 98) })
        COMPARE_PIXEL(image, pixel, Black);
    COMPARE_PIXEL(image, QPoint(114, 105), Canvas);
    COMPARE_PIXEL(image, QPoint(114, 95), Canvas);
    COMPARE_PIXEL(image, QPoint(108, 100), Canvas);
    COMPARE_PIXEL(image, QPoint(150, 100), Black);
    COMPARE_PIXEL(image, QPoint(150, 102), Canvas);
    // No head at the transition.
    COMPARE_PIXEL(image, QPoint(177, 102), Canvas);
    COMPARE_PIXEL(image, QPoint(177, 98), Canvas);
}

void tst_ElementDrawing::arcWithMissingEndDrawsNothing()
{
    const auto place = makePlace(100, 100);
    Arc arc;
    arc.setId(QStringLiteral("a7"));
    arc.source = place.get();
    arc.count = 1;
    arc.addBendPoint(QPoint(150, 100));
    QTest::ignoreMessage(QtDebugMsg, "No source or target for arc a7");
    const QImage image = render(arc);
    QImage blank(image.size(), image.format());
    blank.fill(Canvas);
    QCOMPARE(image, blank);
}

// A bend point right on the place's outline leaves the first segment without
// length, hence without a direction to shorten it in: the line keeps its
// end there instead of a point made of NaNs, which vector output would
// write into the file.
void tst_ElementDrawing::headOnSegmentOfNoLength()
{
    StraightArc straight;
    Arc &arc = straight.arc;
    arc.reverseCount = 1;
    arc.addBendPoint(QPoint(110, 100));
    const QImage image = render(arc);
    COMPARE_PIXEL(image, QPoint(150, 100), Black);
    COMPARE_PIXEL(image, QPoint(177, 102), Black);
    COMPARE_PIXEL(image, QPoint(177, 98), Black);

    QBuffer svg;
    QSvgGenerator generator;
    generator.setOutputDevice(&svg);
    generator.setSize(QSize(300, 200));
    QPainter painter(&generator);
    arc.draw(&painter, dejaVuProps(AntiAliasing::Off));
    painter.end();
    QVERIFY(!svg.data().isEmpty());
    QVERIFY2(!svg.data().contains("nan"), svg.data().constData());
}

void tst_ElementDrawing::tokenDots_data()
{
    QTest::addColumn<int>("marking");
    QTest::addColumn<QList<QPointF>>("dots");

    // A place 20 wide: the ring has radius 20 / 3 = 6; the y axis points down.
    const qreal s = 6 * std::sqrt(3.0) / 2;
    QTest::newRow("0") << 0 << QList<QPointF>();
    QTest::newRow("1: centre") << 1 << QList<QPointF>{ { 0, 0 } };
    QTest::newRow("2: right, left") << 2 << QList<QPointF>{ { 6, 0 }, { -6, 0 } };
    QTest::newRow("3: triangle pointing right") << 3 << QList<QPointF>{ { 6, 0 }, { -3, s }, { -3, -s } };
    QTest::newRow("4: right, below, left, above") << 4 << QList<QPointF>{ { 6, 0 }, { 0, 6 }, { -6, 0 }, { 0, -6 } };
    QTest::newRow("5: centre and four") << 5
                                        << QList<QPointF>{ { 0, 0 }, { 6, 0 }, { 0, 6 }, { -6, 0 }, { 0, -6 } };
    QTest::newRow("6: centre and five") << 6 << QList<QPointF>{ { 0, 0 },
                                                                { 6, 0 },
                                                                { 6 * std::cos(0.4 * M_PI), 6 * std::sin(0.4 * M_PI) },
                                                                { 6 * std::cos(0.8 * M_PI), 6 * std::sin(0.8 * M_PI) },
                                                                { 6 * std::cos(1.2 * M_PI), 6 * std::sin(1.2 * M_PI) },
                                                                { 6 * std::cos(1.6 * M_PI), 6 * std::sin(1.6 * M_PI) } };
    QList<QPointF> seven{ { 0, 0 } };
    QList<QPointF> eight{ { 0, 0 } };
    for (int i = 0; i < 6; ++i)
        seven.append(QPointF(6 * std::cos(i * M_PI / 3), 6 * std::sin(i * M_PI / 3)));
    for (int i = 0; i < 7; ++i)
        eight.append(QPointF(6 * std::cos(i * 2 * M_PI / 7), 6 * std::sin(i * 2 * M_PI / 7)));
    QTest::newRow("7: centre and hexagon") << 7 << seven;
    QTest::newRow("8: centre and seven") << 8 << eight;
    QTest::newRow("9: a number, no dots") << 9 << QList<QPointF>();
    QTest::newRow("100: a label, no dots") << 100 << QList<QPointF>();
    QTest::newRow("500: a label, no dots") << 500 << QList<QPointF>();
}

void tst_ElementDrawing::tokenDots()
{
    QFETCH(int, marking);
    QFETCH(QList<QPointF>, dots);

    const auto place = makePlace(100, 100);
    place->initialMarking = marking;
    const QImage image = render(*place);
    const QPointF centre(100, 100);

    for (const QPointF &dot : dots)
        COMPARE_PIXEL(image, (centre + dot).toPoint(), Black);

    // Where a dot could be but is not: the centre and 16 spots on the ring.
    QList<QPointF> spots{ { 0, 0 } };
    for (int i = 0; i < 16; ++i)
        spots.append(QPointF(6 * std::cos(i * M_PI / 8), 6 * std::sin(i * M_PI / 8)));
    for (const QPointF &spot : spots) {
        const QPoint pixel = (centre + spot).toPoint();
        bool nearDot = false;
        for (const QPointF &dot : dots) {
            const QPointF apart = QPointF(pixel) - (centre + dot);
            nearDot = nearDot || std::hypot(apart.x(), apart.y()) < 3.5;
        }
        // A number is written over the centre instead.
        if (!nearDot && !(marking >= 9 && marking <= 99 && spot.isNull()))
            COMPARE_PIXEL(image, pixel, QColor(Qt::white));
    }

    if (marking >= 9 && marking <= 99) {
        int dark = 0;
        for (int y = 94; y <= 106; ++y) {
            for (int x = 95; x <= 105; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        }
        QVERIFY2(dark > 3, "the marking is written in the place");
    }
}

void tst_ElementDrawing::placeBody_data()
{
    QTest::addColumn<int>("placeType");
    QTest::addColumn<int>("uncolored");
    QTest::addColumn<QColor>("fill");

    QTest::newRow("channel") << int(Place::Channel) << 1 << QColor(255, 255, 255);
    QTest::newRow("coloured channel") << int(Place::Channel) << 0 << QColor(255, 255, 0);
    QTest::newRow("reference place") << int(Place::ReferencePlace) << 1 << QColor(255, 255, 255);
    QTest::newRow("coloured reference place") << int(Place::ReferencePlace) << 0 << QColor(255, 255, 0);
}

void tst_ElementDrawing::placeBody()
{
    QFETCH(int, placeType);
    QFETCH(int, uncolored);
    QFETCH(QColor, fill);

    const auto place = makePlace(100, 100, 40, 40);
    place->placeType = Place::Type(placeType);
    place->uncolored = uncolored;
    const QImage image = render(*place);

    COMPARE_PIXEL(image, QPoint(100, 100), fill);
    COMPARE_PIXEL(image, QPoint(100, 80), Black);   // the outline
    COMPARE_PIXEL(image, QPoint(120, 100), Black);
    COMPARE_PIXEL(image, QPoint(83, 83), Canvas);   // a circle, not a box
    // The shadow, 3 right and 3 down, shows below and right of the body.
    COMPARE_PIXEL(image, QPoint(103, 122), shadowOver(Canvas));
    COMPARE_PIXEL(image, QPoint(122, 103), shadowOver(Canvas));
    COMPARE_PIXEL(image, QPoint(103, 124), Canvas);
    COMPARE_PIXEL(image, QPoint(100, 78), Canvas);
}

void tst_ElementDrawing::storeCylinder_data()
{
    QTest::addColumn<int>("uncolored");
    QTest::addColumn<QColor>("fill");

    QTest::newRow("uncoloured") << 1 << QColor(237, 232, 203);
    QTest::newRow("coloured") << 0 << QColor(255, 255, 0);
}

void tst_ElementDrawing::storeCylinder()
{
    QFETCH(int, uncolored);
    QFETCH(QColor, fill);

    // A store 40 by 30 at (100, 100): the lid spans y 85 to 95, the band
    // 90 to 110, the base 105 to 115; the sides are at x 80 and 120.
    const auto store = makePlace(100, 100, 40, 30);
    store->placeType = Place::Store;
    store->uncolored = uncolored;
    const QImage image = render(*store);

    COMPARE_PIXEL(image, QPoint(100, 100), fill);
    COMPARE_PIXEL(image, QPoint(100, 85), Black);    // top of the lid
    COMPARE_PIXEL(image, QPoint(100, 95), Black);    // front rim of the lid
    COMPARE_PIXEL(image, QPoint(100, 92), fill);     // inside the lid
    COMPARE_PIXEL(image, QPoint(100, 105), fill);    // the band hides the back of the base
    COMPARE_PIXEL(image, QPoint(100, 115), Black);   // bottom of the base
    COMPARE_PIXEL(image, QPoint(80, 100), Black);    // the sides
    COMPARE_PIXEL(image, QPoint(120, 100), Black);
    COMPARE_PIXEL(image, QPoint(81, 86), Canvas);    // the lid is round
    COMPARE_PIXEL(image, QPoint(81, 114), Canvas);   // so is the base
    // The shadow: lid, band and base moved by (3, 3), one even tone.
    const QColor shadow = shadowOver(Canvas);
    COMPARE_PIXEL(image, QPoint(121, 92), shadow);
    COMPARE_PIXEL(image, QPoint(122, 100), shadow);
    COMPARE_PIXEL(image, QPoint(121, 114), shadow);
    COMPARE_PIXEL(image, QPoint(103, 117), shadow);
    COMPARE_PIXEL(image, QPoint(103, 119), Canvas);
    COMPARE_PIXEL(image, QPoint(124, 100), Canvas);
}

void tst_ElementDrawing::referenceLetter_data()
{
    QTest::addColumn<int>("referenceUse");
    QTest::addColumn<bool>("lettered");

    QTest::newRow("unused: no letter") << 0 << false;
    QTest::newRow("input") << 1 << true;
    QTest::newRow("output") << 2 << true;
    QTest::newRow("store access") << 6 << true;
}

void tst_ElementDrawing::referenceLetter()
{
    QFETCH(int, referenceUse);
    QFETCH(bool, lettered);

    const auto place = makePlace(100, 100, 40, 40);
    place->placeType = Place::ReferencePlace;
    place->referenceUse = Place::ReferenceUse(referenceUse);
    const QImage image = render(*place);
    int dark = 0;
    for (int y = 90; y <= 110; ++y) {
        for (int x = 90; x <= 110; ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    }
    // A bold letter of pixel size 20 darkens far more than a few pixels.
    QCOMPARE(dark > 20, lettered);
}

void tst_ElementDrawing::transitionFill_data()
{
    QTest::addColumn<int>("transitionType");
    QTest::addColumn<bool>("emitter");
    QTest::addColumn<bool>("collector");
    QTest::addColumn<QColor>("fill");

    const int andType = Transition::And;
    QTest::newRow("and") << andType << false << false << QColor(153, 204, 0);
    QTest::newRow("page") << int(Transition::PageType) << false << false << QColor(103, 170, 203);
    QTest::newRow("emitter") << andType << true << false << QColor(255, 255, 0);
    QTest::newRow("collector page") << int(Transition::PageType) << false << true << QColor(255, 255, 0);
}

void tst_ElementDrawing::transitionFill()
{
    QFETCH(int, transitionType);
    QFETCH(bool, emitter);
    QFETCH(bool, collector);
    QFETCH(QColor, fill);

    const auto transition = makeTransition(100, 100, transitionType);
    transition->emitter = emitter;
    transition->collector = collector;
    const QImage image = render(*transition);
    // A 32 by 32 box: 84 to 116 with its outline.
    COMPARE_PIXEL(image, QPoint(88, 112), fill);
    COMPARE_PIXEL(image, QPoint(86, 86), fill);
    COMPARE_PIXEL(image, QPoint(84, 100), Black);
    COMPARE_PIXEL(image, QPoint(116, 100), Black);
    COMPARE_PIXEL(image, QPoint(118, 110), shadowOver(Canvas));
    COMPARE_PIXEL(image, QPoint(110, 118), shadowOver(Canvas));
    COMPARE_PIXEL(image, QPoint(85, 118), Canvas);
    COMPARE_PIXEL(image, QPoint(120, 110), Canvas);
}

void tst_ElementDrawing::xorDiamond()
{
    // Corners at (116, 100), (100, 116), (84, 100) and (100, 84).
    const auto transition = makeTransition(100, 100, Transition::Xor);
    const QImage image = render(*transition);
    const QColor xorFill(246, 125, 0);
    for (const QPoint &pixel : { QPoint(100, 100), QPoint(110, 100), QPoint(100, 90), QPoint(92, 100),
                                 QPoint(100, 110), QPoint(105, 105) })
        COMPARE_PIXEL(image, pixel, xorFill);
    // Where the square's corners would be there is nothing, not even shadow.
    for (const QPoint &pixel : { QPoint(87, 87), QPoint(112, 87), QPoint(87, 112) })
        COMPARE_PIXEL(image, pixel, Canvas);
    // The shadow is the same diamond moved by (3, 3).
    COMPARE_PIXEL(image, QPoint(117, 103), shadowOver(Canvas));
    COMPARE_PIXEL(image, QPoint(103, 117), shadowOver(Canvas));
    COMPARE_PIXEL(image, QPoint(113, 113), Canvas);
}

void tst_ElementDrawing::processingTimeRing()
{
    const auto plain = makeTransition(100, 100);
    const auto timed = makeTransition(100, 100);
    timed->meanTime = 5;
    const QColor fill(153, 204, 0);
    // Inset by the pen width 1: a circle of radius 15 through (100, 85).
    const QImage ring = render(*timed);
    COMPARE_PIXEL(ring, QPoint(100, 85), Black);
    COMPARE_PIXEL(ring, QPoint(115, 100), Black);
    COMPARE_PIXEL(ring, QPoint(100, 87), fill);
    COMPARE_PIXEL(ring, QPoint(100, 100), fill);
    COMPARE_PIXEL(render(*plain), QPoint(100, 85), fill);

    // Inside a diamond the ring is inset by about 5.69: radius 10.3.
    timed->transitionType = Transition::Xor;
    const QImage xorRing = render(*timed);
    COMPARE_PIXEL(xorRing, QPoint(100, 90), Black);
    COMPARE_PIXEL(xorRing, QPoint(100, 92), QColor(246, 125, 0));
    COMPARE_PIXEL(xorRing, QPoint(100, 88), QColor(246, 125, 0));
}

void tst_ElementDrawing::pageMagnifier()
{
    // Page at (100, 100), 32 by 32: the lens is the circle in
    // (92, 92, 10.67, 10.67), the handle runs 2 wide from about
    // (101.1, 101.1) to (108, 108).
    Page page;
    page.x = 100;
    page.y = 100;
    const QImage image = render(page);
    const QColor fill(103, 170, 203);

    COMPARE_PIXEL(image, QPoint(97, 97), fill);   // inside the lens
    COMPARE_PIXEL(image, QPoint(97, 92), Black);  // top of the rim
    COMPARE_PIXEL(image, QPoint(92, 97), Black);  // left of the rim
    COMPARE_PIXEL(image, QPoint(90, 97), fill);
    COMPARE_PIXEL(image, QPoint(105, 105), Black);  // the handle
    COMPARE_PIXEL(image, QPoint(104, 105), Black);  // 2 wide
    COMPARE_PIXEL(image, QPoint(105, 104), Black);
    COMPARE_PIXEL(image, QPoint(103, 107), fill);
    COMPARE_PIXEL(image, QPoint(110, 110), fill);   // the handle ends at (108, 108)
    COMPARE_PIXEL(image, QPoint(110, 90), fill);

    // The same box as a transition has no magnifier.
    const auto transition = makeTransition(100, 100);
    const QImage plain = render(*transition);
    COMPARE_PIXEL(plain, QPoint(105, 105), QColor(153, 204, 0));
    COMPARE_PIXEL(plain, QPoint(97, 92), QColor(153, 204, 0));
}

void tst_ElementDrawing::inlinePageOutline()
{
    // A 32 by 32 inline page at (100, 100): a 3 wide outline on x = 84 and
    // 116 and y = 84 and 116, corners rounded by about 7.36, no fill and no
    // shadow.
    Page page;
    page.x = 100;
    page.y = 100;
    page.transitionType = Transition::InlinePage;
    const QImage image = render(page);
    const QColor outline(47, 79, 79);

    for (const QPoint &pixel : { QPoint(83, 100), QPoint(84, 100), QPoint(85, 100), QPoint(116, 100),
                                 QPoint(100, 84), QPoint(100, 116), QPoint(86, 86), QPoint(114, 114) })
        COMPARE_PIXEL(image, pixel, outline);
    for (const QPoint &pixel : { QPoint(100, 100), QPoint(87, 100), QPoint(82, 100), QPoint(84, 84),
                                 QPoint(116, 116), QPoint(119, 103), QPoint(103, 119) })
        COMPARE_PIXEL(image, pixel, Canvas);
}

void tst_ElementDrawing::longInlinePageHasSquareCorners()
{
    // Wider than 1500: the roundness percentage drops to 0.
    Page page;
    page.x = 900;
    page.y = 100;
    page.width = 1600;
    page.height = 40;
    page.transitionType = Transition::InlinePage;
    const QImage image = render(page, QSize(1800, 200));
    const QColor outline(47, 79, 79);
    COMPARE_PIXEL(image, QPoint(100, 80), outline);
    COMPARE_PIXEL(image, QPoint(1700, 120), outline);
    COMPARE_PIXEL(image, QPoint(900, 100), Canvas);
}

} // namespace marula

QTEST_MAIN(marula::tst_ElementDrawing)
#include "tst_elementdrawing.moc"
