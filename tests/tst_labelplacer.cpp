#include "render/labelplacer.h"

#include "labelfeed.h"
#include "model/arc.h"
#include "model/comment.h"
#include "model/net.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"
#include "render/labelgrid.h"
#include "testutil.h"

#include "drawtestutil.h"

#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

namespace marula {

namespace {

// Where a label sits with nothing around it: centred on its anchor.
QRect alone(const DrawProps &props, const QPoint &anchor, const QString &text)
{
    LabelPlacer placer;
    placer.addLabel(anchor, text);
    placer.place(props, nullptr);
    return placer.placedNameLabels().value(0).rect;
}

// The part of a placer's input around `window`: the labels anchored in it,
// the obstacles meeting it and every line whose extent meets it, at most
// `limit` of each kind. Placing that keeps a comparison of the two searches
// quick on huge pages, also on those whose nodes all sit at one point.
void crop(const LabelPlacer &from, const QRect &window, LabelPlacer *to, int limit = INT_MAX)
{
    to->clear();
    int taken = 0;
    for (const QRect &rect : from.obstacles()) {
        if (LabelGeometry::meets(rect, window) && taken++ < limit)
            to->addObstacle(rect);
    }
    taken = 0;
    for (const QLine &line : from.lines()) {
        const QRect extent = QRect(line.p1(), line.p2()).normalized();
        if (LabelGeometry::meets(extent, window) && taken++ < limit)
            to->addLine(line.p1(), line.p2());
    }
    taken = 0;
    for (const auto &label : from.pendingNameLabels()) {
        if (window.contains(label.anchor) && taken++ < limit)
            to->addLabel(label.anchor, label.text);
    }
    taken = 0;
    for (const auto &label : from.pendingRoleLabels()) {
        if (window.contains(label.anchor) && taken++ < limit)
            to->addRoleLabel(label.anchor, label.text);
    }
}

void copyInput(const LabelPlacer &from, LabelPlacer *to)
{
    crop(from, QRect(QPoint(INT_MIN / 2, INT_MIN / 2), QPoint(INT_MAX / 2, INT_MAX / 2)), to);
}

QString firstDifference(const QList<LabelPlacer::PlacedLabel> &a, const QList<LabelPlacer::PlacedLabel> &b)
{
    if (a.size() != b.size())
        return QStringLiteral("%1 labels against %2").arg(a.size()).arg(b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).rect != b.at(i).rect || a.at(i).text != b.at(i).text) {
            const auto show = [](const LabelPlacer::PlacedLabel &label) {
                return QStringLiteral("%1 at (%2, %3) %4x%5")
                    .arg(label.text)
                    .arg(label.rect.left())
                    .arg(label.rect.top())
                    .arg(label.rect.width())
                    .arg(label.rect.height());
            };
            return QStringLiteral("label %1: %2 against %3").arg(i).arg(show(a.at(i)), show(b.at(i)));
        }
    }
    return QString();
}

// Places the same input with the grid and with the plain scan; returns what
// differs, or a null string.
QString compareSearches(const LabelPlacer &input, const DrawProps &props)
{
    LabelPlacer indexed;
    LabelPlacer scanned;
    copyInput(input, &indexed);
    copyInput(input, &scanned);
    indexed.setSearch(LabelPlacer::Search::Indexed);
    scanned.setSearch(LabelPlacer::Search::Scan);
    indexed.place(props, nullptr);
    scanned.place(props, nullptr);
    QString difference = firstDifference(indexed.placedNameLabels(), scanned.placedNameLabels());
    if (difference.isNull())
        difference = firstDifference(indexed.placedRoleLabels(), scanned.placedRoleLabels());
    return difference;
}

// Beyond this many tests a plain scan of a whole page takes too long for a
// test run, and the page is compared window by window.
constexpr double ScanBudget = 1e8;
constexpr int WindowLimit = 1500;

} // namespace

class tst_LabelPlacer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bookkeeping();
    void boundingRectOfEmptyPlacer();
    void labelWithNothingAroundStaysCentred();
    void placeBelowItsElement();
    void placeAboveWhenBelowIsTaken();
    void moveBeyondEverythingHit();
    void arcInscription_data();
    void arcInscription();
    void transitionNameAndRole();
    void roleLabelDiagnostics();
    void labelThatFindsNoRoom();
    void scanAndGridUseTheSameEdges();
    void lineTouches_data();
    void lineTouches();
    void placingAgainFollowsTheFont();
    void hiddenLabelsStillCount();
    void drawsTextInItsRectangle();

    void gridAnswersLikeAScan_data();
    void gridAnswersLikeAScan();
    void gridAgreesWithScanOnGeneratedPages_data();
    void gridAgreesWithScanOnGeneratedPages();
    void gridAgreesWithScanOnCorpus();
    void placingAgainAmongTheSameObstacles();

private:
    DrawProps m_props = fixedFontProps(AntiAliasing::On);
};

void tst_LabelPlacer::init()
{
    if (QByteArray(QTest::currentTestFunction()) != "gridAgreesWithScanOnCorpus")
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
    // The drawing's debug lines and the placer's lines about single labels
    // are checked here; both are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("marula.render.debug=true\nmarula.labels.debug=true"));
}

void tst_LabelPlacer::cleanup()
{
    QLoggingCategory::setFilterRules(QString());
}

void tst_LabelPlacer::bookkeeping()
{
    LabelPlacer placer;
    QVERIFY(!placer.needsPlacement());
    placer.addLabel(QPoint(1, 1), QString());
    placer.addLabel(QPoint(1, 1), QStringLiteral(""));
    placer.addRoleLabel(QPoint(1, 1), QString());
    placer.addObstacle(QRect());
    placer.addLine(QPoint(4, 4), QPoint(4, 4));
    QVERIFY(!placer.needsPlacement());
    QVERIFY(placer.pendingNameLabels().isEmpty());
    QVERIFY(placer.pendingRoleLabels().isEmpty());
    QVERIFY(placer.obstacles().isEmpty());
    QVERIFY(placer.lines().isEmpty());

    // A rectangle of no width is still an obstacle; only the null one is not.
    placer.addObstacle(QRect(5, 5, 0, 3));
    QVERIFY(placer.needsPlacement());
    placer.place(m_props, nullptr);
    QVERIFY(!placer.needsPlacement());
    placer.addLine(QPoint(0, 0), QPoint(1, 0));
    QVERIFY(placer.needsPlacement());
    placer.addLabel(QPoint(0, 0), QStringLiteral("a"));
    placer.addRoleLabel(QPoint(100, 100), QStringLiteral("r"));
    QTest::ignoreMessage(QtDebugMsg, "Found no problem for label ``r'' at pos. (100, 100)");
    placer.place(m_props, nullptr);
    QCOMPARE(placer.placedNameLabels().size(), 1);
    QCOMPARE(placer.placedRoleLabels().size(), 1);

    // Placing again without a change does nothing; marking places anew.
    placer.place(m_props, nullptr);
    placer.setNeedsPlacement();
    QTest::ignoreMessage(QtDebugMsg, "Found no problem for label ``r'' at pos. (100, 100)");
    placer.place(m_props, nullptr);
    QCOMPARE(placer.placedNameLabels().size(), 1);

    placer.clear();
    QVERIFY(placer.needsPlacement());
    QVERIFY(placer.pendingNameLabels().isEmpty());
    QVERIFY(placer.pendingRoleLabels().isEmpty());
    QVERIFY(placer.placedNameLabels().isEmpty());
    QVERIFY(placer.placedRoleLabels().isEmpty());
    QVERIFY(placer.obstacles().isEmpty());
    QVERIFY(placer.lines().isEmpty());
}

void tst_LabelPlacer::boundingRectOfEmptyPlacer()
{
    LabelPlacer placer;
    QTest::ignoreMessage(QtDebugMsg, "LabelPlacer::genBoundingRect()");
    QVERIFY(placer.genBoundingRect(m_props, nullptr).isNull());

    placer.addLabel(QPoint(0, 0), QStringLiteral("left"));
    placer.addLabel(QPoint(300, 200), QStringLiteral("right"));
    QTest::ignoreMessage(QtDebugMsg, "LabelPlacer::genBoundingRect()");
    const QRect bounds = placer.genBoundingRect(m_props, nullptr);
    QCOMPARE(bounds, placer.placedNameLabels().at(0).rect.united(placer.placedNameLabels().at(1).rect));
}

// A comment adds no obstacle, so its text stays on its point.
void tst_LabelPlacer::labelWithNothingAroundStaysCentred()
{
    const QRect rect = alone(m_props, QPoint(100, 100), QStringLiteral("A comment"));
    QVERIFY(rect.width() > 20);
    QVERIFY(rect.height() >= 11 && rect.height() <= 16);
    // Centred on the one-unit square at the anchor, give or take rounding.
    QVERIFY(qAbs(rect.left() + rect.right() + 1 - 201) <= 2);
    QVERIFY(qAbs(rect.top() + rect.bottom() + 1 - 201) <= 2);

    const QRect twoLines = alone(m_props, QPoint(100, 100), QStringLiteral("A comment\nA comment"));
    QVERIFY(twoLines.height() > rect.height() * 3 / 2);
    QCOMPARE(twoLines.width(), rect.width());
}

void tst_LabelPlacer::placeBelowItsElement()
{
    LabelPlacer placer;
    placer.addObstacle(QRect(90, 90, 20, 20));
    placer.addLabel(QPoint(100, 100), QStringLiteral("P"));
    placer.place(m_props, nullptr);
    const QRect centred = alone(m_props, QPoint(100, 100), QStringLiteral("P"));
    const QRect placed = placer.placedNameLabels().at(0).rect;
    QCOMPARE(placed.top(), 114);
    QCOMPARE(placed.left(), centred.left());
    QCOMPARE(placed.size(), centred.size());
    QCOMPARE(placer.placedNameLabels().at(0).text, QStringLiteral("P"));
}

void tst_LabelPlacer::placeAboveWhenBelowIsTaken()
{
    LabelPlacer placer;
    placer.addObstacle(QRect(90, 90, 20, 20));
    placer.addObstacle(QRect(90, 120, 20, 20));   // a node just below
    placer.addLabel(QPoint(100, 100), QStringLiteral("P"));
    placer.place(m_props, nullptr);
    const QRect placed = placer.placedNameLabels().at(0).rect;
    QCOMPARE(placed.bottom(), 85);
    QCOMPARE(placed.left(), alone(m_props, QPoint(100, 100), QStringLiteral("P")).left());
}

// The problem is the union of all that the centred label hits: a label
// over its own element and a neighbour moves out beyond both.
void tst_LabelPlacer::moveBeyondEverythingHit()
{
    const QString text = QStringLiteral("A rather long name");
    const QRect centred = alone(m_props, QPoint(100, 100), text);
    QVERIFY(centred.right() > 120);
    LabelPlacer placer;
    placer.addObstacle(QRect(90, 90, 20, 20));
    placer.addObstacle(QRect(115, 96, 10, 30));   // bottom 125
    placer.addObstacle(QRect(100, 300, 5, 5));    // far away, not part of the union
    placer.addLabel(QPoint(100, 100), text);
    placer.place(m_props, nullptr);
    QCOMPARE(placer.placedNameLabels().at(0).rect.top(), 130);
    QCOMPARE(placer.placedNameLabels().at(0).rect.left(), centred.left());
}

void tst_LabelPlacer::arcInscription_data()
{
    QTest::addColumn<QLine>("line");
    QTest::addColumn<QString>("edge");
    QTest::addColumn<int>("value");

    QTest::newRow("horizontal arc: below the line") << QLine(50, 100, 150, 100) << "top" << 105;
    QTest::newRow("vertical arc: left of the line") << QLine(100, 50, 100, 150) << "right" << 95;
    QTest::newRow("upward vertical arc") << QLine(100, 150, 100, 50) << "right" << 95;
}

// An inscription sits on its arc, which crosses it: it moves away from the
// anchor point alone.
void tst_LabelPlacer::arcInscription()
{
    QFETCH(QLine, line);
    QFETCH(QString, edge);
    QFETCH(int, value);

    const QString text = QStringLiteral("x+y");
    LabelPlacer placer;
    placer.addLine(line.p1(), line.p2());
    placer.addLabel(QPoint(100, 100), text);
    placer.place(m_props, nullptr);
    const QRect centred = alone(m_props, QPoint(100, 100), text);
    const QRect placed = placer.placedNameLabels().at(0).rect;
    if (edge == QLatin1String("top")) {
        QCOMPARE(placed.top(), value);
        QCOMPARE(placed.left(), centred.left());
    } else {
        QCOMPARE(placed.right(), value);
        QCOMPARE(placed.top(), centred.top());
    }
}

void tst_LabelPlacer::transitionNameAndRole()
{
    const int x = 200;
    const int y = 300;
    LabelPlacer placer;
    placer.addObstacle(QRect(x - 16, y - 16, 32, 32));
    placer.addLabel(QPoint(x, y), QStringLiteral("approve"));
    placer.addRoleLabel(QPoint(x, y), QStringLiteral("Clerk, Manager"));
    placer.place(m_props, nullptr);
    QCOMPARE(placer.placedNameLabels().at(0).rect.top(), y + 20);
    QCOMPARE(placer.placedRoleLabels().at(0).rect.bottom(), y - 21);
    QCOMPARE(placer.placedRoleLabels().at(0).text, QStringLiteral("Clerk, Manager"));
}

void tst_LabelPlacer::roleLabelDiagnostics()
{
    LabelPlacer free;
    free.addRoleLabel(QPoint(10, 20), QStringLiteral("Clerk"));
    QTest::ignoreMessage(QtDebugMsg, "Found no problem for label ``Clerk'' at pos. (10, 20)");
    free.place(m_props, nullptr);
    const QRect centred = free.placedRoleLabels().at(0).rect;
    QVERIFY(qAbs(centred.left() + centred.right() + 1 - 21) <= 2);
    QVERIFY(qAbs(centred.top() + centred.bottom() + 1 - 41) <= 2);

    LabelPlacer crossed;
    crossed.addLine(QPoint(0, 20), QPoint(40, 20));
    crossed.addRoleLabel(QPoint(20, 20), QStringLiteral("Clerk"));
    QTest::ignoreMessage(QtDebugMsg, "Only found a line problem for label ``Clerk'' at pos. (20, 20)");
    crossed.place(m_props, nullptr);
    QCOMPARE(crossed.placedRoleLabels().at(0).rect.top(), 25);
}

// Lines everywhere: no candidate is free, and the label goes below the
// problem anyway.
void tst_LabelPlacer::labelThatFindsNoRoom()
{
    LabelPlacer placer;
    for (int y = -100; y <= 100; y += 3)
        placer.addLine(QPoint(-200, y), QPoint(200, y));
    placer.addLabel(QPoint(0, 0), QStringLiteral("Z"));
    placer.addLabel(QPoint(0, 300), QStringLiteral("free"));
    QTest::ignoreMessage(QtDebugMsg, "Label ``Z'' could not be placed");
    placer.place(m_props, nullptr);
    const QRect placed = placer.placedNameLabels().at(0).rect;
    QCOMPARE(placed.top(), 5);
    QCOMPARE(placed.left(), alone(m_props, QPoint(0, 0), QStringLiteral("Z")).left());
    QCOMPARE(placer.unplacedCount(), 1);

    // Without rules the line is not written; the count is still kept.
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(!lcLabels().isDebugEnabled());
    placer.setNeedsPlacement();
    placer.place(m_props, nullptr);
    QCOMPARE(placer.unplacedCount(), 1);
    placer.clear();
    QCOMPARE(placer.unplacedCount(), 0);
}

// A line along the right edge column of a label does not count as crossing
// it (the end codes treat that column as outside), but one along the left
// column does. Both searches must see it so.
void tst_LabelPlacer::scanAndGridUseTheSameEdges()
{
    const QRect centred = alone(m_props, QPoint(100, 100), QStringLiteral("edge"));
    for (const auto search : { LabelPlacer::Search::Indexed, LabelPlacer::Search::Scan }) {
        LabelPlacer right;
        right.setSearch(search);
        right.addLine(QPoint(centred.right(), 0), QPoint(centred.right(), 200));
        right.addLabel(QPoint(100, 100), QStringLiteral("edge"));
        right.place(m_props, nullptr);
        QCOMPARE(right.placedNameLabels().at(0).rect, centred);

        LabelPlacer left;
        left.setSearch(search);
        left.addLine(QPoint(centred.left(), 0), QPoint(centred.left(), 200));
        left.addLabel(QPoint(100, 100), QStringLiteral("edge"));
        left.place(m_props, nullptr);
        QVERIFY(left.placedNameLabels().at(0).rect != centred);
    }
}

void tst_LabelPlacer::lineTouches_data()
{
    QTest::addColumn<QLine>("line");
    QTest::addColumn<bool>("touches");

    // The rectangle is (10, 10)-(29, 19).
    QTest::newRow("one end inside") << QLine(15, 15, 100, 100) << true;
    QTest::newRow("both ends inside") << QLine(12, 12, 20, 18) << true;
    QTest::newRow("both left") << QLine(0, 0, 5, 30) << false;
    QTest::newRow("both above") << QLine(0, 5, 50, 2) << false;
    QTest::newRow("straight through") << QLine(0, 15, 40, 15) << true;
    QTest::newRow("down through the middle") << QLine(20, 0, 20, 40) << true;
    QTest::newRow("along the left column") << QLine(10, 0, 10, 30) << true;
    QTest::newRow("along the right column") << QLine(29, 0, 29, 30) << false;
    QTest::newRow("along the top row") << QLine(0, 10, 40, 10) << true;
    QTest::newRow("along the bottom row") << QLine(0, 19, 40, 19) << false;
    QTest::newRow("end on the right edge") << QLine(29, 15, 60, 15) << false;
    QTest::newRow("end on the left edge") << QLine(10, 15, 0, 15) << true;
    QTest::newRow("past the top-left corner") << QLine(5, 12, 12, 5) << false;
    QTest::newRow("across the top-left corner") << QLine(5, 16, 16, 5) << true;
    QTest::newRow("across the bottom-right corner") << QLine(20, 25, 35, 10) << true;
}

void tst_LabelPlacer::lineTouches()
{
    QFETCH(QLine, line);
    QFETCH(bool, touches);
    const QRect rect(QPoint(10, 10), QPoint(29, 19));
    QCOMPARE(LabelGeometry::lineTouches(line, rect), touches);
    QCOMPARE(LabelGeometry::lineTouches(QLine(line.p2(), line.p1()), rect), touches);
}

// Placing the same labels again reuses their sizes only while font and
// device stay the same.
void tst_LabelPlacer::placingAgainFollowsTheFont()
{
    LabelPlacer placer;
    placer.addLabel(QPoint(100, 100), QStringLiteral("Label"));
    placer.place(m_props, nullptr);
    const QRect small = placer.placedNameLabels().at(0).rect;

    DrawProps larger = m_props;
    QFont font = larger.font(Resource::Font::Name);
    font.setPixelSize(30);
    larger.setFont(Resource::Font::Name, font);
    placer.setNeedsPlacement();
    placer.place(larger, nullptr);
    const QRect large = placer.placedNameLabels().at(0).rect;
    QVERIFY(large.height() > 2 * small.height());
    QCOMPARE(large, alone(larger, QPoint(100, 100), QStringLiteral("Label")));

    placer.setNeedsPlacement();
    placer.place(m_props, nullptr);
    QCOMPARE(placer.placedNameLabels().at(0).rect, small);

    // A label added since is measured too.
    placer.addLabel(QPoint(300, 100), QStringLiteral("Another"));
    placer.place(m_props, nullptr);
    QCOMPARE(placer.placedNameLabels().at(1).rect, alone(m_props, QPoint(300, 100), QStringLiteral("Another")));

    // On a device of another resolution a point-sized font measures
    // differently.
    DrawProps points = m_props;
    QFont pointFont(QStringLiteral("DejaVu Sans"));
    pointFont.setPointSize(9);
    points.setFont(Resource::Font::Name, pointFont);
    placer.setNeedsPlacement();
    placer.place(points, nullptr);
    const QRect onScreen = placer.placedNameLabels().at(0).rect;
    QImage printerLike(10, 10, QImage::Format_RGB32);
    printerLike.setDotsPerMeterX(11811);   // 300 dpi
    printerLike.setDotsPerMeterY(11811);
    QPainter painter(&printerLike);
    placer.setNeedsPlacement();
    placer.place(points, &painter);
    QVERIFY(placer.placedNameLabels().at(0).rect.height() > 2 * onScreen.height());
}

void tst_LabelPlacer::hiddenLabelsStillCount()
{
    DrawProps props = m_props;
    props.setOption(Resource::Option::ShowNames, false);
    props.setOption(Resource::Option::ShowRoles, false);
    LabelPlacer placer;
    placer.addObstacle(QRect(90, 90, 20, 20));
    placer.addLabel(QPoint(100, 100), QStringLiteral("P"));
    placer.addRoleLabel(QPoint(100, 100), QStringLiteral("Clerk"));
    QTest::ignoreMessage(QtDebugMsg, "LabelPlacer::genBoundingRect()");
    const QRect bounds = placer.genBoundingRect(props, nullptr);
    QCOMPARE(bounds.top(), placer.placedRoleLabels().at(0).rect.top());
    QCOMPARE(bounds.bottom(), placer.placedNameLabels().at(0).rect.bottom());
    QCOMPARE(placer.placedNameLabels().at(0).rect.top(), 114);

    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    placer.drawLabels(&painter, props);
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
    }
}

void tst_LabelPlacer::drawsTextInItsRectangle()
{
    DrawProps props = m_props;
    props.setOption(Resource::Option::AntiAlias, false);
    props.setPen(Resource::Pen::Text, QPen(QColor(200, 0, 0)));
    LabelPlacer placer;
    placer.addLabel(QPoint(50, 50), QStringLiteral("WWW"));
    placer.addRoleLabel(QPoint(50, 150), QStringLiteral("MMM"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Found no problem")));

    QImage image(120, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    placer.drawLabels(&painter, props);
    painter.end();

    QRect inked;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                inked |= QRect(x, y, 1, 1);
        }
    }
    const QRect names = placer.placedNameLabels().at(0).rect;
    const QRect roles = placer.placedRoleLabels().at(0).rect;
    QVERIFY(names.united(roles).contains(inked));
    QVERIFY(inked.intersects(names));
    QVERIFY(inked.intersects(roles));
    bool penColour = false;
    for (int y = names.top(); y <= names.bottom() && !penColour; ++y) {
        for (int x = names.left(); x <= names.right() && !penColour; ++x)
            penColour = image.pixel(x, y) == qRgb(200, 0, 0);
    }
    QVERIFY(penColour);

    // With only the roles shown, nothing is drawn where the names are.
    props.setOption(Resource::Option::ShowNames, false);
    image.fill(Qt::white);
    painter.begin(&image);
    placer.drawLabels(&painter, props);
    painter.end();
    for (int y = names.top(); y <= names.bottom(); ++y) {
        for (int x = names.left(); x <= names.right(); ++x)
            QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
    }
}

void tst_LabelPlacer::gridAnswersLikeAScan_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("longLines");
    QTest::addColumn<int>("hubLines");

    // Small coordinates put many ends and edges on the same units.
    QTest::newRow("dense, shared edges") << 11u << 60 << 200 << 0 << 0;
    QTest::newRow("page") << 12u << 3000 << 2000 << 20 << 0;
    QTest::newRow("long lines") << 13u << 5000 << 500 << 300 << 0;
    QTest::newRow("country-wide") << 14u << 8000000 << 3000 << 200 << 0;
    QTest::newRow("near the integer limits") << 15u << 1000000000 << 500 << 50 << 0;
    // Every seed joined to one far node, as a page whose parts all meet one
    // hub: thousands of nearly parallel lines share the coarse cells.
    QTest::newRow("hub across a wide page") << 16u << 400000 << 3000 << 0 << 2500;
    QTest::newRow("hub, steep and diagonal") << 17u << 20000 << 2000 << 0 << 1500;
}

// The index against the plain definitions, query by query, with placed
// rectangles added between queries.
void tst_LabelPlacer::gridAnswersLikeAScan()
{
    QFETCH(quint32, seed);
    QFETCH(int, span);
    QFETCH(int, items);
    QFETCH(int, longLines);
    QFETCH(int, hubLines);

    QRandomGenerator random(seed);
    const auto coordinate = [&] { return random.bounded(-span, span); };
    // Most things are small and near each other; a query must find them
    // at every cell border.
    const auto nearby = [&](int around) { return around + random.bounded(-40, 40); };
    QList<QRect> rects;
    QList<QLine> lines;
    QList<QPoint> seeds;
    // A wide page's nodes lie in a low strip, its hub far to the right of
    // it; the other's hub below and beside a square page, so that its lines
    // run every way.
    const bool wide = hubLines > 0 && span > 100000;
    for (int i = 0; i < items / 10 + 1; ++i)
        seeds << QPoint(coordinate(), wide ? random.bounded(0, 450) : coordinate());
    for (int i = 0; i < items; ++i) {
        const QPoint at = seeds.at(random.bounded(int(seeds.size())));
        rects << QRect(nearby(at.x()), nearby(at.y()), random.bounded(-2, 40), random.bounded(-2, 30));
        lines << QLine(nearby(at.x()), nearby(at.y()), nearby(at.x()), nearby(at.y()));
    }
    for (int i = 0; i < longLines; ++i)
        lines << QLine(coordinate(), coordinate(), coordinate(), coordinate());
    const QPoint hub = wide ? QPoint(span + 5000, 0) : QPoint(span / 3, span + 1000);
    for (int i = 0; i < hubLines; ++i) {
        const QPoint at = seeds.at(random.bounded(int(seeds.size())));
        const QPoint from(nearby(at.x()), nearby(at.y()));
        lines << QLine(from, hub + QPoint(random.bounded(-3, 3), random.bounded(-3, 3)));
    }
    rects << rects.first() << rects.last();   // equal copies change nothing
    lines << lines.first();
    lines.removeIf([](const QLine &line) { return line.p1() == line.p2(); });

    LabelGrid grid(rects, lines);
    for (int query = 0; query < 3000; ++query) {
        const QPoint at = seeds.at(random.bounded(int(seeds.size())));
        const QRect candidate(nearby(at.x()), nearby(at.y()), random.bounded(1, 70), random.bounded(1, 25));
        QRect union_;
        for (const QRect &rect : std::as_const(rects)) {
            if (LabelGeometry::meets(rect, candidate))
                union_ |= rect;
        }
        bool touched = false;
        for (const QLine &line : std::as_const(lines))
            touched = touched || LabelGeometry::lineTouches(line, candidate);

        QCOMPARE(grid.rectConflict(candidate), union_);
        QCOMPARE(grid.rectMeets(candidate), !union_.isNull());
        QCOMPARE(grid.lineConflict(candidate), touched);
        if (query % 5 == 0) {
            grid.addRect(candidate);
            rects << candidate;
        }
    }
}

void tst_LabelPlacer::gridAgreesWithScanOnGeneratedPages_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("nodes");

    QTest::newRow("sparse") << 1u << 150;
    QTest::newRow("crowded") << 2u << 900;
    QTest::newRow("packed") << 3u << 2500;
    QTest::newRow("large") << 4u << 8000;
}

void tst_LabelPlacer::gridAgreesWithScanOnGeneratedPages()
{
    QFETCH(quint32, seed);
    QFETCH(int, nodes);

    QLoggingCategory::setFilterRules(QStringLiteral("marula.render.debug=false"));
    LabelPlacer input;
    feedGeneratedScene(&input, seed, nodes);
    const QString difference = compareSearches(input, m_props);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY2(difference.isNull(), qPrintable(difference));
}

// Every page of every corpus file, its labels registered both by the
// elements themselves and by the feed of labelfeed.h; pages too large for a
// plain scan are compared in windows at their start, middle and far end.
void tst_LabelPlacer::gridAgreesWithScanOnCorpus()
{
    // The reader's notes about unknown elements and the placer's debug lines
    // would swamp the log.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    QStringList failures;
    int compared = 0;
    for (const QString &path : realWorldAndCorpusFiles()) {
        const PnmlReadResult result = readPnmlFile(path);
        if (!result.net)
            continue;
        const QString file = QFileInfo(path).fileName();
        for (const Net *net : allNets(result.net.get())) {
            LabelPlacer byElements;
            byElements.clear();
            for (const Arc *arc : net->arcs)
                arc->addLabels(&byElements, m_props);
            for (const Connectable *node : net->nodes)
                node->addLabels(&byElements, m_props);
            for (const Comment *comment : net->comments)
                comment->addLabels(&byElements, m_props);
            LabelPlacer byFeed;
            feedLabels(*net, &byFeed);

            for (const LabelPlacer *input : { &byElements, &byFeed }) {
                const double labels = input->pendingNameLabels().size() + input->pendingRoleLabels().size();
                if (labels == 0)
                    continue;
                const double cost = labels * (labels + input->obstacles().size() + input->lines().size());
                QList<LabelPlacer *> parts;
                LabelPlacer windows[3];
                if (cost <= ScanBudget) {
                    parts << const_cast<LabelPlacer *>(input);
                } else {
                    const auto &pending = input->pendingNameLabels();
                    auto farthest = pending.first().anchor;
                    for (const auto &label : pending) {
                        if (label.anchor.x() > farthest.x())
                            farthest = label.anchor;
                    }
                    const QPoint centres[3] = { pending.first().anchor, pending.at(pending.size() / 2).anchor, farthest };
                    for (int i = 0; i < 3; ++i) {
                        crop(*input, QRect(centres[i] - QPoint(1500, 1500), QSize(3000, 3000)), &windows[i], WindowLimit);
                        parts << &windows[i];
                    }
                }
                for (const LabelPlacer *part : std::as_const(parts)) {
                    ++compared;
                    const QString difference = compareSearches(*part, m_props);
                    if (!difference.isNull())
                        failures << QStringLiteral("%1 (%2 labels): %3").arg(file).arg(labels).arg(difference);
                }
            }
        }
    }
    QLoggingCategory::setFilterRules(QString());
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    QVERIFY(compared > (corpusFiles().isEmpty() ? 0 : 40));
    SKIP_REST_WITHOUT_CORPUS();
}

// The grid index outlives a placement: placing again among the same
// obstacles and lines takes its labels back, and anything changed among them
// builds it anew. Each placement must equal a fresh plain scan of its input.
void tst_LabelPlacer::placingAgainAmongTheSameObstacles()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const auto scanOf = [this](const LabelPlacer &input) {
        LabelPlacer scanned;
        copyInput(input, &scanned);
        scanned.setSearch(LabelPlacer::Search::Scan);
        scanned.place(m_props, nullptr);
        return scanned.placedNameLabels();
    };
    const auto placeAndCompare = [&](LabelPlacer *placer, const char *step) {
        placer->place(m_props, nullptr);
        const QString difference = firstDifference(placer->placedNameLabels(), scanOf(*placer));
        QVERIFY2(difference.isNull(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(step), difference)));
    };

    LabelPlacer placer;
    feedGeneratedScene(&placer, 5, 900);
    placeAndCompare(&placer, "first");
    const QList<LabelPlacer::PlacedLabel> first = placer.placedNameLabels();
    const QList<LabelPlacer::PlacedLabel> firstRoles = placer.placedRoleLabels();

    // Labels left in the index from before would push every label away
    // from its own old place.
    placer.setNeedsPlacement();
    placeAndCompare(&placer, "again");
    QCOMPARE(placer.placedRoleLabels().size(), firstRoles.size());
    QVERIFY(firstDifference(placer.placedRoleLabels(), firstRoles).isNull());

    // Registered anew, as the drawing does: equal lists, other data.
    feedGeneratedScene(&placer, 5, 900);
    placeAndCompare(&placer, "registered anew");
    QVERIFY(firstDifference(placer.placedNameLabels(), first).isNull());

    // An obstacle or a line more under the first labels, and one obstacle
    // moved onto another label: a stale index would miss them.
    const QPoint anchor = placer.pendingNameLabels().at(0).anchor;
    placer.addObstacle(QRect(anchor - QPoint(3, 3), QSize(6, 6)));
    placeAndCompare(&placer, "obstacle added");
    QVERIFY(placer.placedNameLabels().at(0).rect != first.at(0).rect);

    feedGeneratedScene(&placer, 5, 900);
    const QPoint other = placer.pendingNameLabels().at(1).anchor;
    placer.addLine(other - QPoint(30, 0), other + QPoint(30, 0));
    placeAndCompare(&placer, "line added");

    LabelPlacer moved;
    feedGeneratedScene(&moved, 5, 900);
    placer.clear();
    for (QRect rect : moved.obstacles()) {
        if (placer.obstacles().isEmpty())
            rect.moveCenter(moved.pendingNameLabels().at(2).anchor);
        placer.addObstacle(rect);
    }
    for (const QLine &line : moved.lines())
        placer.addLine(line.p1(), line.p2());
    for (const auto &label : moved.pendingNameLabels())
        placer.addLabel(label.anchor, label.text);
    placeAndCompare(&placer, "obstacle moved");
    QLoggingCategory::setFilterRules(QString());
}

} // namespace marula

QTEST_MAIN(marula::tst_LabelPlacer)
#include "tst_labelplacer.moc"
