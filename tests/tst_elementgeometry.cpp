/*
 * Exercises the geometry of net elements: where an arc meets a place or transition (borderPoint),
 * which points hit an element or arc (contains), the bounding rectangles, and the point list an
 * Arc builds from its source, bend points and target. Each data-driven test has a _data function
 * that fills a QTest table, and a body that builds elements centred on given coordinates through
 * the modelutil helpers makePlace and makeTransition, then checks one call against the expected
 * column. Arcs are wired up by pointing source and target at elements declared earlier in the same
 * test.
 */
#include "model/arc.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"

#include "modelutil.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace marula {

namespace {

// Border points come from square roots such as 10 / sqrt(2), so an exact QPointF comparison could
// fail on rounding; both coordinates must agree within an absolute 1e-9.
bool fuzzyEqual(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

} // namespace

class tst_ElementGeometry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void placeBorderPoint_data();
    void placeBorderPoint();
    void transitionBorderPoint_data();
    void transitionBorderPoint();
    void transitionContains_data();
    void transitionContains();
    void placeContainsItsRectangle();
    void boundingRects();
    void arcPoints_data();
    void arcPoints();
    void arcContains_data();
    void arcContains();
    void arcWithMissingEnd();
};

void tst_ElementGeometry::init()
{
    // Runs before every test function; the pattern ".?" matches any text, so any warning emitted
    // during a test, even an empty one, fails that test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
}

void tst_ElementGeometry::placeBorderPoint_data()
{
    // Each row builds an element of placeType and size at (100, 100) and expects
    // borderPoint(target) to return expected.
    QTest::addColumn<int>("placeType");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<QPointF>("expected");

    // Distance along each axis of a point on a radius-10 circle at 45 degrees, about 7.07.
    const qreal diagonal = 10 / std::sqrt(2.0);
    const int channel = Place::Channel;
    const int store = Place::Store;
    // A channel is treated as a circle of radius height / 2: a height of 20 gives radius 10, so
    // the point towards (200, 100) is (110, 100).
    QTest::newRow("channel, target right") << channel << QSize(20, 20) << QPointF(200, 100) << QPointF(110, 100);
    QTest::newRow("channel, target above") << channel << QSize(20, 20) << QPointF(100, 0) << QPointF(100, 90);
    QTest::newRow("channel, diagonal")
        << channel << QSize(20, 20) << QPointF(150, 150) << QPointF(100 + diagonal, 100 + diagonal);
    QTest::newRow("wide channel is a circle of its height")
        << channel << QSize(40, 20) << QPointF(200, 100) << QPointF(110, 100);
    // A height of 30 gives radius 15, so the point towards the left is 100 - 15 = 85, and the
    // width of 20 plays no part.
    QTest::newRow("reference place like a channel")
        << int(Place::ReferencePlace) << QSize(20, 30) << QPointF(0, 100) << QPointF(85, 100);
    // When the target coincides with the centre there is no direction, and a channel answers with
    // its centre.
    QTest::newRow("target on the centre") << channel << QSize(20, 20) << QPointF(100, 100) << QPointF(100, 100);
    // A store answers with the midpoint of one side, not with the point where the line to the
    // target crosses the outline: towards (200, 120) the horizontal distance 100 beats the
    // vertical 20, giving the right midpoint (100 + 40 / 2, 100) = (120, 100).
    QTest::newRow("store, right side") << store << QSize(40, 30) << QPointF(200, 120) << QPointF(120, 100);
    QTest::newRow("store, left side") << store << QSize(40, 30) << QPointF(0, 80) << QPointF(80, 100);
    QTest::newRow("store, top") << store << QSize(40, 30) << QPointF(120, 0) << QPointF(100, 85);
    // With equal horizontal and vertical distances (50 and 50) the top or bottom side wins, chosen
    // by the sign of the vertical distance.
    QTest::newRow("store, exact diagonal goes to the bottom")
        << store << QSize(40, 30) << QPointF(150, 150) << QPointF(100, 115);
    QTest::newRow("store, exact diagonal goes to the top")
        << store << QSize(40, 30) << QPointF(50, 50) << QPointF(100, 85);
    // Half of 41 truncates to 20, so the right midpoint stays at x = 120.
    QTest::newRow("store, odd sizes truncate") << store << QSize(41, 31) << QPointF(200, 100) << QPointF(120, 100);
    // A store with no direction falls back to its bottom midpoint, unlike a channel, which returns
    // its centre.
    QTest::newRow("store, target on the centre") << store << QSize(40, 30) << QPointF(100, 100) << QPointF(100, 115);
}

void tst_ElementGeometry::placeBorderPoint()
{
    QFETCH(int, placeType);
    QFETCH(QSize, size);
    QFETCH(QPointF, target);
    QFETCH(QPointF, expected);
    // makePlace takes the centre first, then width, height and type.
    const auto place = makePlace(100, 100, size.width(), size.height(), placeType);
    const QPointF point = place->borderPoint(target);
    // The failure message prints the actual point, since QVERIFY2 cannot show the two QPointF
    // values by itself.
    QVERIFY2(fuzzyEqual(point, expected),
             qPrintable(QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y())));
}

void tst_ElementGeometry::transitionBorderPoint_data()
{
    QTest::addColumn<int>("transitionType");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<QPointF>("expected");

    const int andType = Transition::And;
    const int xorType = Transition::Xor;
    // Transitions sit at (100, 100) and are 32 square, so half a side is 16; towards (200, 140)
    // the horizontal distance 100 beats the vertical 40, and the right midpoint (116, 100) is
    // returned.
    QTest::newRow("right, steeply below") << andType << QSize(32, 32) << QPointF(200, 140) << QPointF(116, 100);
    QTest::newRow("left") << andType << QSize(32, 32) << QPointF(0, 110) << QPointF(84, 100);
    QTest::newRow("above") << andType << QSize(32, 32) << QPointF(130, 0) << QPointF(100, 84);
    // An And transition keeps an exact diagonal on the diagonal and ends at the corner (116, 116),
    // rather than at a side midpoint as a store does.
    QTest::newRow("exact diagonal: corner") << andType << QSize(32, 32) << QPointF(150, 150) << QPointF(116, 116);
    QTest::newRow("exact diagonal up-left") << andType << QSize(32, 32) << QPointF(60, 60) << QPointF(84, 84);
    QTest::newRow("target on the centre: bottom") << andType << QSize(32, 32) << QPointF(100, 100) << QPointF(100, 116);
    // The target is rounded to (150, 151) before the distances are compared, so the vertical 51
    // beats 50 and the bottom midpoint wins.
    QTest::newRow("target rounded first")
        << andType << QSize(32, 32) << QPointF(150.4, 150.6) << QPointF(100, 116);
    // The half side comes from the width alone: a width of 40 gives 20, so the bottom point is
    // (100, 120) although the height is 20.
    QTest::newRow("height unused: treated as a square")
        << andType << QSize(40, 20) << QPointF(100, 200) << QPointF(100, 120);
    // An Xor transition is a diamond whose corners lie at the square's side midpoints, so a mostly
    // horizontal target still gets (116, 100).
    QTest::newRow("xor, side: corner of the diamond") << xorType << QSize(32, 32) << QPointF(200, 140) << QPointF(116, 100);
    // On the diagonal the diamond's edge is met halfway between two corners: (100 + 16 / 2, 100 +
    // 16 / 2) = (108, 108).
    QTest::newRow("xor, exact diagonal: side midpoint")
        << xorType << QSize(32, 32) << QPointF(150, 150) << QPointF(108, 108);
    QTest::newRow("page like a transition") << int(Transition::PageType) << QSize(32, 32) << QPointF(150, 150)
                                            << QPointF(116, 116);
}

void tst_ElementGeometry::transitionBorderPoint()
{
    QFETCH(int, transitionType);
    QFETCH(QSize, size);
    QFETCH(QPointF, target);
    QFETCH(QPointF, expected);
    const auto transition = makeTransition(100, 100, transitionType, size.width(), size.height());
    const QPointF point = transition->borderPoint(target);
    QVERIFY2(fuzzyEqual(point, expected),
             qPrintable(QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y())));
}

void tst_ElementGeometry::transitionContains_data()
{
    QTest::addColumn<int>("transitionType");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("hit");

    // A 32 by 32 element at (100, 100) spans 84 to 115 (inclusive).
    const int inlinePage = Transition::InlinePage;
    // For an inline page only a band around the outline hits, reaching from two outside the edge
    // to one inside it: x 82 to 85 on the left and 114 to 117 on the right, while the inside from
    // 86 to 113 stays free.
    QTest::newRow("inline: 1 inside the outline") << inlinePage << QPoint(85, 100) << true;
    QTest::newRow("inline: on the outline") << inlinePage << QPoint(84, 100) << true;
    QTest::newRow("inline: centre is free") << inlinePage << QPoint(100, 100) << false;
    QTest::newRow("inline: 2 outside left") << inlinePage << QPoint(82, 100) << true;
    QTest::newRow("inline: 3 outside left") << inlinePage << QPoint(81, 100) << false;
    QTest::newRow("inline: inner edge left") << inlinePage << QPoint(86, 100) << false;
    QTest::newRow("inline: band right") << inlinePage << QPoint(114, 100) << true;
    QTest::newRow("inline: inner edge right") << inlinePage << QPoint(113, 100) << false;
    QTest::newRow("inline: outer corner") << inlinePage << QPoint(117, 117) << true;
    QTest::newRow("inline: beyond outer corner") << inlinePage << QPoint(118, 117) << false;
    QTest::newRow("inline: band top") << inlinePage << QPoint(100, 83) << true;
    QTest::newRow("inline: band bottom") << inlinePage << QPoint(100, 114) << true;
    // An And transition fills its whole square, edge included, so 84 hits and 83 does not.
    QTest::newRow("and: centre") << int(Transition::And) << QPoint(100, 100) << true;
    QTest::newRow("and: top-left corner") << int(Transition::And) << QPoint(84, 84) << true;
    QTest::newRow("and: outside") << int(Transition::And) << QPoint(83, 100) << false;
    QTest::newRow("page: centre") << int(Transition::PageType) << QPoint(100, 100) << true;
}

void tst_ElementGeometry::transitionContains()
{
    QFETCH(int, transitionType);
    QFETCH(QPoint, point);
    QFETCH(bool, hit);
    // The transition's size is left to the helper's default, which gives the 32 by 32 extent
    // described above.
    const auto transition = makeTransition(100, 100, transitionType);
    QCOMPARE(transition->contains(point), hit);
}

void tst_ElementGeometry::placeContainsItsRectangle()
{
    // For every place type, contains tests the 20 by 20 rectangle spanning 90 to 109 rather than
    // the drawn circle.
    for (int type : { int(Place::Channel), int(Place::Store), int(Place::ReferencePlace) }) {
        const auto place = makePlace(100, 100, 20, 20, type);
        QVERIFY(place->contains(QPoint(100, 100)));
        QVERIFY(place->contains(QPoint(90, 90)));   // the circle's corner still answers
        QVERIFY(!place->contains(QPoint(89, 100)));
        QVERIFY(!place->contains(QPoint(100, 89)));
    }
}

void tst_ElementGeometry::boundingRects()
{
    // Each bounding rectangle starts at the centre minus half the size and is 3 wider and taller
    // than the element: the store at (100, 100) of 41 by 31 starts at (100 - 20, 100 - 15) = (80,
    // 85) and measures 44 by 34.
    QCOMPARE(makePlace(100, 100)->boundingRect(), QRect(90, 90, 23, 23));
    QCOMPARE(makePlace(100, 100, 41, 31, Place::Store)->boundingRect(), QRect(80, 85, 44, 34));
    QCOMPARE(makeTransition(100, 100)->boundingRect(), QRect(84, 84, 35, 35));
    QCOMPARE(makeTransition(100, 100, Transition::InlinePage, 200, 100)->boundingRect(),
             QRect(0, 50, 203, 103));
    // A default Page at (10, 20) gives (-6, 4, 35, 35), which is a 32 by 32 body.
    Page page;
    page.x = 10;
    page.y = 20;
    QCOMPARE(page.boundingRect(), QRect(-6, 4, 35, 35));
}

void tst_ElementGeometry::arcPoints_data()
{
    QTest::addColumn<QList<QPoint>>("bendPoints");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<QList<QPointF>>("expected");

    // Place at (100, 100) with radius 10 and transition at (300, 100) with half side 16, as built
    // in arcPoints.
    const qreal d = 10 / std::sqrt(2.0);
    QTest::newRow("straight, place to transition")
        << QList<QPoint>() << false << QList<QPointF>{ { 110, 100 }, { 284, 100 } };
    QTest::newRow("straight, transition to place")
        << QList<QPoint>() << true << QList<QPointF>{ { 284, 100 }, { 110, 100 } };
    // Each end aims at its nearest bend point, not at the other element: the place's end points
    // towards (150, 50), and the transition's end towards (250, 50), an exact diagonal that
    // reaches the corner (284, 84).
    QTest::newRow("two bend points")
        << QList<QPoint>{ { 150, 50 }, { 250, 50 } } << false
        << QList<QPointF>{ { 100 + d, 100 - d }, { 150, 50 }, { 250, 50 }, { 284, 84 } };
    // Towards (300, 300) the place sees a diagonal and the transition sees a target straight
    // below, so the transition's end is its bottom midpoint (300, 116).
    QTest::newRow("bend point steering the ends")
        << QList<QPoint>{ { 300, 300 } } << false
        << QList<QPointF>{ { 100 + d, 100 + d }, { 300, 300 }, { 300, 116 } };
}

void tst_ElementGeometry::arcPoints()
{
    QFETCH(QList<QPoint>, bendPoints);
    QFETCH(bool, reversed);
    QFETCH(QList<QPointF>, expected);

    const auto place = makePlace(100, 100);
    const auto transition = makeTransition(300, 100);
    Arc arc;
    // The casts give both branches of the conditional the common type Connectable *, since a Place
    // * and a Transition * do not convert to each other.
    arc.source = reversed ? static_cast<Connectable *>(transition.get()) : place.get();
    arc.target = reversed ? static_cast<Connectable *>(place.get()) : transition.get();
    arc.setBendPoints(bendPoints);
    const QList<QPointF> points = arc.points();
    // The sizes are compared first so the loop never reads past either list; the failure message
    // names the index that differs.
    QCOMPARE(points.size(), expected.size());
    for (int i = 0; i < points.size(); ++i)
        QVERIFY2(fuzzyEqual(points.at(i), expected.at(i)), qPrintable(QString::number(i)));
}

void tst_ElementGeometry::arcContains_data()
{
    QTest::addColumn<QPoint>("sourceCentre");
    QTest::addColumn<QList<QPoint>>("bendPoints");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("hit");

    // Place at (100, 100) to a transition at (300, 100): the arc runs from
    // (110, 100) to (284, 100).
    const QPoint left(100, 100);
    // Points up to 4 away from a segment hit and points 5 or more away miss; along the line, hits
    // stop exactly at the computed ends.
    QTest::newRow("on the line") << left << QList<QPoint>() << QPoint(200, 100) << true;
    QTest::newRow("4 beside") << left << QList<QPoint>() << QPoint(200, 104) << true;
    QTest::newRow("5 beside") << left << QList<QPoint>() << QPoint(200, 105) << false;
    QTest::newRow("4 above") << left << QList<QPoint>() << QPoint(200, 96) << true;
    QTest::newRow("5 above") << left << QList<QPoint>() << QPoint(200, 95) << false;
    QTest::newRow("at the start") << left << QList<QPoint>() << QPoint(110, 100) << true;
    QTest::newRow("before the start") << left << QList<QPoint>() << QPoint(109, 100) << false;
    QTest::newRow("at the end") << left << QList<QPoint>() << QPoint(284, 100) << true;
    QTest::newRow("past the end") << left << QList<QPoint>() << QPoint(285, 100) << false;
    // From a place right of the transition: the arc runs leftwards.
    const QPoint right(500, 100);
    QTest::newRow("leftwards, beside") << right << QList<QPoint>() << QPoint(400, 104) << true;
    QTest::newRow("leftwards, too far") << right << QList<QPoint>() << QPoint(400, 95) << false;
    QTest::newRow("leftwards, past the end") << right << QList<QPoint>() << QPoint(315, 100) << false;
    // Vertical and diagonal segments through bend points.
    const QList<QPoint> corner{ { 100, 300 }, { 300, 300 } };
    QTest::newRow("downwards, beside") << left << corner << QPoint(104, 200) << true;
    QTest::newRow("downwards, too far") << left << corner << QPoint(95, 200) << false;
    QTest::newRow("second segment") << left << corner << QPoint(200, 296) << true;
    QTest::newRow("second segment, too far") << left << corner << QPoint(200, 306) << false;
    const QList<QPoint> up{ { 100, -100 } };
    QTest::newRow("upwards, beside") << left << up << QPoint(96, 0) << true;
    QTest::newRow("upwards, too far") << left << up << QPoint(105, 0) << false;
    const QList<QPoint> diagonal{ { 200, 200 } };
    // The diagonal segment runs towards (200, 200); (152, 148) lies |152 - 148| / sqrt(2), about
    // 2.8, off the line and hits, while (154, 146) lies about 5.7 off and misses.
    QTest::newRow("diagonal, beside") << left << diagonal << QPoint(152, 148) << true;
    QTest::newRow("diagonal, too far") << left << diagonal << QPoint(154, 146) << false;
}

void tst_ElementGeometry::arcContains()
{
    QFETCH(QPoint, sourceCentre);
    QFETCH(QList<QPoint>, bendPoints);
    QFETCH(QPoint, point);
    QFETCH(bool, hit);

    const auto place = makePlace(sourceCentre.x(), sourceCentre.y());
    const auto transition = makeTransition(300, 100);
    Arc arc;
    arc.source = place.get();
    arc.target = transition.get();
    arc.setBendPoints(bendPoints);
    QCOMPARE(arc.contains(point), hit);
}

void tst_ElementGeometry::arcWithMissingEnd()
{
    // The arc gets a source and a bend point but no target.
    const auto place = makePlace(100, 100);
    Arc arc;
    arc.setId(QStringLiteral("a9"));
    arc.source = place.get();
    arc.addBendPoint(QPoint(150, 150));
    // Without both ends no points are built and nothing hits, but the bounding rectangle still
    // covers the bend point as a 1 by 1 rectangle.
    QVERIFY(arc.points().isEmpty());
    QVERIFY(!arc.contains(QPoint(150, 150)));
    QCOMPARE(arc.boundingRect(), QRect(150, 150, 1, 1));
}

} // namespace marula

// The moc include is needed because the Q_OBJECT class is declared in this source file rather than
// in a header.
QTEST_MAIN(marula::tst_ElementGeometry)
#include "tst_elementgeometry.moc"
