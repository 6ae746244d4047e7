/*
 * Checks what each element hands to a LabelPlacer through addLabels: the obstacle rectangle its
 * body occupies, the lines an arc draws, and the pending name and role labels with their anchors
 * and texts; after place(), it also checks where the placer puts them. Tests set drawing options
 * on a DrawProps taken from dejaVuProps, build places, transitions, pages, arcs and comments
 * directly or through the modelutil helpers, call addLabels once per element and then read the
 * placer's lists. Registration order matters: the label lists keep the order in which elements
 * added them, and a label placed later moves aside for those placed before it.
 */
#include "model/arc.h"
#include "model/comment.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"
#include "render/drawprops.h"
#include "render/labelgrid.h"
#include "render/labelplacer.h"

#include "drawtestutil.h"
#include "modelutil.h"

#include <QLoggingCategory>
#include <QtTest>

#include <memory>

namespace marula {

namespace {

// Pending labels as "x,y:text", easy to compare and to read in a failure.
QStringList describe(const QList<LabelPlacer::PendingLabel> &labels)
{
    // The order of the labels is kept, so comparing the result also checks the order in which they
    // were added.
    QStringList result;
    for (const LabelPlacer::PendingLabel &label : labels)
        result.append(QStringLiteral("%1,%2:%3").arg(label.anchor.x()).arg(label.anchor.y()).arg(label.text));
    return result;
}

} // namespace

class tst_ElementLabels : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void placeLabels_data();
    void placeLabels();
    void transitionLabels_data();
    void transitionLabels();
    void arcLines_data();
    void arcLines();
    void arcLabels_data();
    void arcLabels();
    void arcWithMissingEndAddsNothing();
    void inscriptionLabels_data();
    void inscriptionLabels();
    void inscriptionsPlacedAroundTheirPlace();
    void commentLabel();
    void placedBesideTheirElements();
    void ownLabelsKeepClearOfEachOther_data();
    void ownLabelsKeepClearOfEachOther();
};

void tst_ElementLabels::init()
{
    // Some tests expect the drawing's debug lines, which are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("marula.render.debug=true"));
    // Any warning fails the test, while debug messages, enabled by the rule above, do not.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
}

void tst_ElementLabels::placeLabels_data()
{
    QTest::addColumn<int>("placeType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("marking");
    QTest::addColumn<bool>("showIds");
    QTest::addColumn<QStringList>("labels");

    const int channel = Place::Channel;
    // Every place here is 30 by 21 at (100, 80), and each of its labels is anchored at its centre.
    QTest::newRow("named") << channel << "P" << 0 << false << QStringList{ "100,80:P" };
    QTest::newRow("unnamed") << channel << QString() << 0 << false << QStringList();
    // With ids shown, a place with no name, whether null or empty, is labelled with its id
    // instead.
    QTest::newRow("unnamed, ids shown") << channel << QString() << 0 << true << QStringList{ "100,80:p1" };
    QTest::newRow("empty name, ids shown") << channel << "" << 0 << true << QStringList{ "100,80:p1" };
    QTest::newRow("named, ids shown: the name") << channel << "P" << 0 << true << QStringList{ "100,80:P" };
    // Up to 99 tokens are drawn inside the place and add no label; from 100 on, the count becomes
    // a second label after the name.
    QTest::newRow("99 tokens are drawn inside") << channel << "P" << 99 << false << QStringList{ "100,80:P" };
    QTest::newRow("100 tokens become a label")
        << channel << "P" << 100 << false << QStringList{ "100,80:P", "100,80:100" };
    QTest::newRow("store") << int(Place::Store) << "Stock" << 0 << false << QStringList{ "100,80:Stock" };
    QTest::newRow("reference place") << int(Place::ReferencePlace) << "R" << 1234 << false
                                     << QStringList{ "100,80:R", "100,80:1234" };
}

void tst_ElementLabels::placeLabels()
{
    QFETCH(int, placeType);
    QFETCH(QString, name);
    QFETCH(int, marking);
    QFETCH(bool, showIds);
    QFETCH(QStringList, labels);

    auto place = makePlace(100, 80);
    place->width = 30;
    place->height = 21;
    place->setId(QStringLiteral("p1"));
    place->setName(name);
    place->placeType = Place::Type(placeType);
    place->initialMarking = marking;
    DrawProps props = dejaVuProps(AntiAliasing::On);
    props.setOption(Resource::Option::ShowIdsPlaces, showIds);
    LabelPlacer placer;
    place->addLabels(&placer, props);

    // The body is the only obstacle: (100 - 15, 80 - 10) = (85, 70), with 21 / 2 truncated to 10.
    QCOMPARE(placer.obstacles(), QList<QRect>{ QRect(85, 70, 30, 21) });
    QCOMPARE(describe(placer.pendingNameLabels()), labels);
    QVERIFY(placer.pendingRoleLabels().isEmpty());
    QVERIFY(placer.lines().isEmpty());
}

void tst_ElementLabels::transitionLabels_data()
{
    QTest::addColumn<int>("transitionType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("showIds");
    QTest::addColumn<QString>("hiddenRoles");
    QTest::addColumn<QStringList>("roles");
    QTest::addColumn<QStringList>("nameLabels");
    QTest::addColumn<QStringList>("roleLabels");

    const int andType = Transition::And;
    const QStringList clerkManager{ "Clerk", "Manager" };
    // Roles are joined with ", " into one role label at the transition's centre; the hidden list
    // "all" hides only a role of that name, so both roles show.
    QTest::newRow("name and roles") << andType << "Check" << false << "all" << clerkManager
                                    << QStringList{ "50,60:Check" } << QStringList{ "50,60:Clerk, Manager" };
    // The hidden list is split on commas and matched ignoring case but without trimming, so "
    // manager" with its leading blank matches no role and Manager stays.
    QTest::newRow("hidden names ignore case, keep blanks")
        << andType << "Check" << false << "clerk, manager" << clerkManager << QStringList{ "50,60:Check" }
        << QStringList{ "50,60:Manager" };
    // Empty parts of the list match nothing, while MANAGER hides Manager.
    QTest::newRow("hidden name among empty parts")
        << andType << "Check" << false << ",MANAGER," << clerkManager << QStringList{ "50,60:Check" }
        << QStringList{ "50,60:Clerk" };
    QTest::newRow("every role hidden") << andType << "Check" << false << "Clerk,Manager" << clerkManager
                                       << QStringList{ "50,60:Check" } << QStringList();
    // "all" hides "All" because case is ignored, and a repeated role is listed twice.
    QTest::newRow("role named all is hidden by default")
        << andType << "Check" << false << "all" << QStringList{ "All", "Clerk", "Clerk" }
        << QStringList{ "50,60:Check" } << QStringList{ "50,60:Clerk, Clerk" };
    // With no name and ids hidden, a transition adds no name label but keeps its role label.
    QTest::newRow("no name, ids hidden: role label only")
        << andType << QString() << false << "all" << clerkManager << QStringList()
        << QStringList{ "50,60:Clerk, Manager" };
    QTest::newRow("no name, ids shown") << andType << QString() << true << "all" << QStringList()
                                        << QStringList{ "50,60:t1" } << QStringList();
    QTest::newRow("page") << int(Transition::PageType) << "Sub" << false << "all" << QStringList()
                          << QStringList{ "50,60:Sub" } << QStringList();
    // As the hierarchy names it.
    QTest::newRow("page without a name: its id") << int(Transition::PageType) << QString() << false << "all"
                                                 << QStringList() << QStringList{ "50,60:t1" } << QStringList();
    // An empty name, unlike a null one, gives a page no label at all, not even its id.
    QTest::newRow("page named empty: nothing") << int(Transition::PageType) << "" << false << "all"
                                               << QStringList() << QStringList() << QStringList();
    QTest::newRow("inline page") << int(Transition::InlinePage) << "Inline" << false << "all" << QStringList()
                                 << QStringList{ "50,60:Inline" } << QStringList();
}

void tst_ElementLabels::transitionLabels()
{
    QFETCH(int, transitionType);
    QFETCH(QString, name);
    QFETCH(bool, showIds);
    QFETCH(QString, hiddenRoles);
    QFETCH(QStringList, roles);
    QFETCH(QStringList, nameLabels);
    QFETCH(QStringList, roleLabels);

    // The element is a Page whose transitionType comes from the row; at (50, 60) and 41 by 31, its
    // body rectangle starts at (50 - 20, 60 - 15) = (30, 45).
    Page transition;
    transition.x = 50;
    transition.y = 60;
    transition.width = 41;
    transition.height = 31;
    transition.transitionType = Transition::Type(transitionType);
    transition.setId(QStringLiteral("t1"));
    transition.setName(name);
    for (const QString &role : roles)
        transition.addRole(role);
    DrawProps props = dejaVuProps(AntiAliasing::On);
    props.setOption(Resource::Option::ShowIdsTransitions, showIds);
    props.setString(Resource::String::HiddenRoles, hiddenRoles);
    LabelPlacer placer;
    transition.addLabels(&placer, props);

    // An inline page keeps no room free: what it holds is labelled inside it.
    const QList<QRect> obstacles = transitionType == Transition::InlinePage
        ? QList<QRect>()
        : QList<QRect>{ QRect(30, 45, 41, 31) };
    QCOMPARE(placer.obstacles(), obstacles);
    QCOMPARE(describe(placer.pendingNameLabels()), nameLabels);
    QCOMPARE(describe(placer.pendingRoleLabels()), roleLabels);
}

void tst_ElementLabels::arcLines_data()
{
    QTest::addColumn<QList<QPoint>>("bendPoints");
    QTest::addColumn<QList<QLine>>("lines");

    QTest::newRow("straight") << QList<QPoint>() << QList<QLine>{ QLine(110, 100, 284, 100) };
    // The place's border point towards (150, 50) is (107.07, 92.93).
    QTest::newRow("two bend points, ends rounded")
        << QList<QPoint>{ { 150, 50 }, { 250, 50 } }
        << QList<QLine>{ QLine(107, 93, 150, 50), QLine(150, 50, 250, 50), QLine(250, 50, 284, 84) };
}

void tst_ElementLabels::arcLines()
{
    QFETCH(QList<QPoint>, bendPoints);
    QFETCH(QList<QLine>, lines);

    const auto place = makePlace(100, 100);
    const auto transition = makeTransition(300, 100);
    Arc arc;
    arc.source = place.get();
    arc.target = transition.get();
    // A single forward arc adds no count label, so with no name the placer should receive lines
    // only.
    arc.count = 1;
    arc.setBendPoints(bendPoints);
    LabelPlacer placer;
    arc.addLabels(&placer, dejaVuProps(AntiAliasing::On));
    // Arcs register their lines, which other labels then keep clear of, but no obstacle rectangle.
    QCOMPARE(placer.lines(), lines);
    QVERIFY(placer.obstacles().isEmpty());
    QVERIFY(placer.pendingNameLabels().isEmpty());
}

void tst_ElementLabels::arcLabels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("accessFlags");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("reverseCount");
    QTest::addColumn<QList<QPoint>>("bendPoints");
    QTest::addColumn<QStringList>("labels");

    // Place at (100, 100), transition at (300, 100): a straight arc from
    // (110, 100) to (284, 100), its middle at (197, 100).
    const QList<QPoint> straight;
    QTest::newRow("single arc, no name") << QString() << 0 << 1 << 0 << straight << QStringList();
    QTest::newRow("inscription") << "x+y" << 0 << 1 << 0 << straight << QStringList{ "197,100:x+y" };
    // Access flags become letters in brackets on a second line of the name label.
    QTest::newRow("access letters with a name")
        << "stock" << int(Arc::Read | Arc::Delete) << 1 << 0 << straight << QStringList{ "197,100:stock\n(RD)" };
    // The letters come out in the order C, R, U, D.
    QTest::newRow("access letters in order")
        << QString() << int(Arc::Delete | Arc::Update | Arc::Read | Arc::Create) << 1 << 0 << straight
        << QStringList{ "197,100:(CRUD)" };
    // A single forward arc, or one arc each way, adds no count; when both directions exist the
    // label shows (forward, backward), and when only one direction exists it shows just that
    // count.
    QTest::newRow("two forward") << QString() << 0 << 2 << 0 << straight << QStringList{ "197,100:(2)" };
    QTest::newRow("one each way: no count") << QString() << 0 << 1 << 1 << straight << QStringList();
    QTest::newRow("two forward, one back") << QString() << 0 << 2 << 1 << straight << QStringList{ "197,100:(2, 1)" };
    QTest::newRow("one forward, two back") << QString() << 0 << 1 << 2 << straight << QStringList{ "197,100:(1, 2)" };
    QTest::newRow("only two back") << QString() << 0 << 0 << 2 << straight << QStringList{ "197,100:(2)" };
    // A name and a count make two labels at the same anchor, the name first.
    QTest::newRow("name and counts") << "n" << 0 << 3 << 0 << straight << QStringList{ "197,100:n", "197,100:(3)" };
    // The anchor is the middle of the arc's point list: with four points it is the midpoint of the
    // two middle ones, here (200, 50); with three it is the middle point itself; with two it is
    // ((110 + 284) / 2, 100) = (197, 100).
    QTest::newRow("four points: middle of the bend points")
        << "n" << 0 << 1 << 0 << QList<QPoint>{ { 150, 50 }, { 250, 50 } } << QStringList{ "200,50:n" };
    QTest::newRow("three points: the bend point")
        << "n" << 0 << 1 << 0 << QList<QPoint>{ { 180, 20 } } << QStringList{ "180,20:n" };
}

void tst_ElementLabels::arcLabels()
{
    QFETCH(QString, name);
    QFETCH(int, accessFlags);
    QFETCH(int, count);
    QFETCH(int, reverseCount);
    QFETCH(QList<QPoint>, bendPoints);
    QFETCH(QStringList, labels);

    const auto place = makePlace(100, 100);
    const auto transition = makeTransition(300, 100);
    Arc arc;
    arc.source = place.get();
    arc.target = transition.get();
    arc.setName(name);
    arc.accessFlags = accessFlags;
    arc.count = count;
    arc.reverseCount = reverseCount;
    arc.setBendPoints(bendPoints);
    LabelPlacer placer;
    arc.addLabels(&placer, dejaVuProps(AntiAliasing::On));
    QCOMPARE(describe(placer.pendingNameLabels()), labels);
    QVERIFY(placer.pendingRoleLabels().isEmpty());
}

void tst_ElementLabels::inscriptionLabels_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("marking");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("labels");

    // The arc runs from a place at (100, 100) to a transition at (300, 100),
    // its middle at (197, 100); the place and the transition sit at (50, 60).
    const QString longTerm = QStringLiteral("x").repeated(60);
    // A weight of 1 gets no label, also when surrounded by blanks or when every merged weight is
    // 1.
    QTest::newRow("weight 3") << "arc" << "3" << 0 << true << QStringList{ "197,100:3" };
    QTest::newRow("weight 1 is not drawn") << "arc" << "1" << 0 << true << QStringList();
    QTest::newRow("weight 1 among blanks") << "arc" << " 1\n" << 0 << true << QStringList();
    // Parallel arcs merged into one join their inscriptions with ", ".
    QTest::newRow("merged weights of 1") << "arc" << "1, 1" << 0 << true << QStringList();
    // Merged weights that are all alike show once; as soon as one differs, the joined text is
    // shown as given, a 1 included.
    QTest::newRow("merged weights alike: once") << "arc" << "2, 2, 2" << 0 << true << QStringList{ "197,100:2" };
    QTest::newRow("merged weights that differ") << "arc" << "2, 3" << 0 << true << QStringList{ "197,100:2, 3" };
    QTest::newRow("merged weight 1 beside another") << "arc" << "1, 2" << 0 << true
                                                    << QStringList{ "197,100:1, 2" };
    // This text is shown unchanged despite its comma.
    QTest::newRow("term holding a comma") << "arc" << "1'(x, y)" << 0 << true << QStringList{ "197,100:1'(x, y)" };
    QTest::newRow("blank inscription") << "arc" << " \n " << 0 << true << QStringList();
    QTest::newRow("weight hidden") << "arc" << "3" << 0 << false << QStringList();
    // The line break and the blanks around it collapse into a single space.
    QTest::newRow("term over lines folds into one")
        << "arc" << "1'x\n    ++ 2'y" << 0 << true << QStringList{ "197,100:1'x ++ 2'y" };
    // Text over 40 characters keeps its first 39 followed by an ellipsis, 40 characters in all,
    // while exactly 40 are kept whole.
    QTest::newRow("long term cut with an ellipsis")
        << "arc" << longTerm << 0 << true
        << QStringList{ "197,100:" + QStringLiteral("x").repeated(39) + QChar(0x2026) };
    QTest::newRow("forty characters stay whole")
        << "arc" << longTerm.left(40) << 0 << true << QStringList{ "197,100:" + longTerm.left(40) };
    // Marking, sort and condition labels are anchored at the element at (50, 60).
    QTest::newRow("marking term") << "marking" << "1'a ++ 1'b" << 0 << true << QStringList{ "50,60:1'a ++ 1'b" };
    QTest::newRow("marking term hidden") << "marking" << "1'a" << 0 << false << QStringList();
    // A marking text that only repeats the token count adds no label; with 500 tokens, the count
    // label and the text coincide and the number appears once.
    QTest::newRow("marking text repeating the tokens") << "marking" << "3" << 3 << true << QStringList();
    QTest::newRow("500 tokens: the number, once")
        << "marking" << "500" << 500 << true << QStringList{ "50,60:500" };
    QTest::newRow("sort") << "sort" << "Colour" << 0 << true << QStringList{ "50,60:Colour" };
    // A condition is shown in square brackets.
    QTest::newRow("condition in brackets") << "condition" << "x > 1" << 0 << true << QStringList{ "50,60:[x > 1]" };
    QTest::newRow("condition hidden") << "condition" << "x > 1" << 0 << false << QStringList();
    QTest::newRow("no condition") << "condition" << QString() << 0 << true << QStringList();
}

void tst_ElementLabels::inscriptionLabels()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, marking);
    QFETCH(bool, shown);
    QFETCH(QStringList, labels);

    DrawProps props = dejaVuProps(AntiAliasing::On);
    props.setOption(Resource::Option::ShowInscriptions, shown);
    LabelPlacer placer;
    const auto place = makePlace(100, 100);
    const auto transition = makeTransition(300, 100);
    // The place and transition above serve only the arc branch; the other branches build their own
    // element at (50, 60).
    if (field == QLatin1String("arc")) {
        Arc arc;
        arc.source = place.get();
        arc.target = transition.get();
        arc.count = 1;
        arc.inscription = text;
        arc.addLabels(&placer, props);
    } else if (field == QLatin1String("condition")) {
        auto guarded = makeTransition(50, 60);
        guarded->condition = text;
        guarded->addLabels(&placer, props);
    } else {
        auto coloured = makePlace(50, 60);
        coloured->initialMarking = marking;
        (field == QLatin1String("sort") ? coloured->sortText : coloured->markingText) = text;
        coloured->addLabels(&placer, props);
    }
    QCOMPARE(describe(placer.pendingNameLabels()), labels);
    QVERIFY(placer.pendingRoleLabels().isEmpty());
}

// A place of a high-level net with a name, a marking term and a sort: the
// name goes below the place (top 109 + 5), the marking, finding the name
// there, above it (bottom 90 - 5), the sort, finding both taken, to the left
// (right edge 90 - 5). An arc's name and weight share the arc's middle: the
// name goes below the line, the weight below the name.
void tst_ElementLabels::inscriptionsPlacedAroundTheirPlace()
{
    const DrawProps props = dejaVuProps(AntiAliasing::On);
    LabelPlacer placer;
    auto place = makePlace(100, 100);
    place->setName(QStringLiteral("P"));
    place->sortText = QStringLiteral("Colour");
    place->markingText = QStringLiteral("1'red");
    place->addLabels(&placer, props);
    auto source = makePlace(100, 300);
    auto target = makeTransition(300, 300);
    Arc arc;
    arc.source = source.get();
    arc.target = target.get();
    arc.count = 1;
    arc.setName(QStringLiteral("a"));
    arc.inscription = QStringLiteral("2");
    arc.addLabels(&placer, props);

    placer.place(props, nullptr);
    const QList<LabelPlacer::PlacedLabel> &placed = placer.placedNameLabels();
    QCOMPARE(placed.size(), 5);
    QCOMPARE(placed.at(0).text, QStringLiteral("P"));
    QCOMPARE(placed.at(0).rect.top(), 114);
    QCOMPARE(placed.at(1).text, QStringLiteral("1'red"));
    QCOMPARE(placed.at(1).rect.bottom(), 85);
    QVERIFY(qAbs(placed.at(1).rect.center().x() - 100) <= 1);
    QCOMPARE(placed.at(2).text, QStringLiteral("Colour"));
    QCOMPARE(placed.at(2).rect.right(), 85);
    QVERIFY(qAbs(placed.at(2).rect.center().y() - 100) <= 1);
    QCOMPARE(placed.at(3).text, QStringLiteral("a"));
    // The arc runs along y = 300, so its name's top at 305 keeps the same gap of 5 used around the
    // place.
    QCOMPARE(placed.at(3).rect.top(), 305);
    QCOMPARE(placed.at(4).text, QStringLiteral("2"));
    // The weight goes 5 below the name, which has already taken the spot under the line.
    QCOMPARE(placed.at(4).rect.top(), placed.at(3).rect.bottom() + 5);
}

void tst_ElementLabels::arcWithMissingEndAddsNothing()
{
    const auto transition = makeTransition(300, 100);
    Arc arc;
    arc.setId(QStringLiteral("a3"));
    arc.setName(QStringLiteral("lost"));
    arc.target = transition.get();
    arc.addBendPoint(QPoint(150, 50));
    arc.addBendPoint(QPoint(250, 50));
    LabelPlacer placer;
    // The test fails unless this debug message is emitted, which depends on the debug category
    // being enabled in init.
    QTest::ignoreMessage(QtDebugMsg, "No source or target for arc a3");
    arc.addLabels(&placer, dejaVuProps(AntiAliasing::On));
    // An arc missing either end registers neither lines nor its name, even though it has bend
    // points.
    QVERIFY(placer.lines().isEmpty());
    QVERIFY(placer.pendingNameLabels().isEmpty());
}

void tst_ElementLabels::commentLabel()
{
    Comment comment;
    comment.x = 40;
    comment.y = 70;
    comment.setText(QStringLiteral("Two\nlines"));
    LabelPlacer placer;
    // A comment's label is its text with line breaks kept, anchored at its (x, y); a comment
    // registers no obstacle.
    comment.addLabels(&placer, dejaVuProps(AntiAliasing::On));
    QCOMPARE(describe(placer.pendingNameLabels()), QStringList{ "40,70:Two\nlines" });
    QVERIFY(placer.obstacles().isEmpty());

    Comment empty;
    LabelPlacer emptyPlacer;
    // A comment with no text adds no label.
    empty.addLabels(&emptyPlacer, dejaVuProps(AntiAliasing::On));
    QVERIFY(emptyPlacer.pendingNameLabels().isEmpty());
}

// What the elements register decides where the placer puts their labels.
void tst_ElementLabels::placedBesideTheirElements()
{
    const DrawProps props = dejaVuProps(AntiAliasing::On);
    LabelPlacer placer;

    // A place at (100, 100) covers up to y = 109: its name goes below it.
    auto place = makePlace(100, 100);
    place->setName(QStringLiteral("P"));
    place->addLabels(&placer, props);
    // A transition at (300, 100) covers y 84 to 115: name below, roles above.
    auto transition = makeTransition(300, 100);
    transition->setName(QStringLiteral("Check"));
    transition->addRole(QStringLiteral("Clerk"));
    transition->addLabels(&placer, props);
    // An inline page leaves its inside free: its name stays centred.
    Page inlinePage;
    inlinePage.x = 500;
    inlinePage.y = 100;
    inlinePage.width = 100;
    inlinePage.height = 100;
    inlinePage.transitionType = Transition::InlinePage;
    inlinePage.setName(QStringLiteral("Inline"));
    inlinePage.addLabels(&placer, props);
    // A horizontal arc's inscription goes below the line.
    auto source = makePlace(100, 300);
    auto target = makeTransition(300, 300);
    Arc arc;
    arc.source = source.get();
    arc.target = target.get();
    arc.count = 1;
    arc.setName(QStringLiteral("x"));
    arc.addLabels(&placer, props);

    placer.place(props, nullptr);
    QCOMPARE(placer.placedNameLabels().size(), 4);
    const LabelPlacer::PlacedLabel &placeName = placer.placedNameLabels().at(0);
    QCOMPARE(placeName.text, QStringLiteral("P"));
    // The place body ends at 109, so a top of 114 leaves a gap of 5.
    QCOMPARE(placeName.rect.top(), 114);
    QVERIFY(qAbs(placeName.rect.center().x() - 100) <= 1);
    // The transition's name sits 5 below its bottom edge at 115.
    QCOMPARE(placer.placedNameLabels().at(1).rect.top(), 120);
    const QRect inlineName = placer.placedNameLabels().at(2).rect;
    // The inline page registered no obstacle, so nothing pushes its name off the centre (500,
    // 100).
    QVERIFY(inlineName.contains(QPoint(500, 100)));
    QVERIFY(qAbs(inlineName.center().y() - 100) <= 1);
    const LabelPlacer::PlacedLabel &inscription = placer.placedNameLabels().at(3);
    QCOMPARE(inscription.text, QStringLiteral("x"));
    // The arc lies on y = 300, so the name's top at 305 is again 5 off the line.
    QCOMPARE(inscription.rect.top(), 305);
    QCOMPARE(placer.placedRoleLabels().size(), 1);
    // The role label ends at 79, 5 above the transition's top edge at 84.
    QCOMPARE(placer.placedRoleLabels().at(0).rect.bottom(), 79);
}

void tst_ElementLabels::ownLabelsKeepClearOfEachOther_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("place: name, marking, sort") << "place" << QStringList{ "P", "1'red", "Colour" };
    QTest::newRow("transition: name, guard, roles") << "transition" << QStringList{ "T", "[x > 1]", "Clerk" };
}

// Arcs every three units across the whole neighbourhood leave no spot free:
// each label falls back below what was in its way. The node's own labels
// stack up below it in the order they came, each 5 below the one before,
// instead of all landing on the first spot below the node (top 109 + 5).
void tst_ElementLabels::ownLabelsKeepClearOfEachOther()
{
    QFETCH(QString, element);
    QFETCH(QStringList, texts);

    DrawProps props = dejaVuProps(AntiAliasing::On);
    // An empty hidden list filters no role, so Clerk gets a label.
    props.setString(Resource::String::HiddenRoles, QString());
    LabelPlacer placer;
    // 201 horizontal lines from y = -200 to 400, spaced 3 apart, cover the whole area around the
    // node, so no candidate spot is clear of them.
    for (int y = -200; y <= 400; y += 3)
        placer.addLine(QPoint(-300, y), QPoint(500, y));
    QRect body;
    if (element == QLatin1String("place")) {
        auto place = makePlace(100, 100);
        place->setName(texts.at(0));
        place->markingText = texts.at(1);
        place->sortText = texts.at(2);
        place->addLabels(&placer, props);
        body = place->rect();
    } else {
        auto transition = makeTransition(100, 100);
        transition->setName(texts.at(0));
        // The guard label reads [x > 1], which matches texts.at(1); for a transition that text is
        // not set from the list.
        transition->condition = QStringLiteral("x > 1");
        transition->addRole(texts.at(2));
        transition->addLabels(&placer, props);
        body = transition->rect();
    }

    placer.place(props, nullptr);

    QList<QRect> own;
    // Name labels come before role labels, which matches the order of texts in both rows: for the
    // transition, the name and guard are name labels and Clerk is a role label.
    for (const LabelPlacer::PlacedLabel &label : placer.placedNameLabels())
        own.append(label.rect);
    for (const LabelPlacer::PlacedLabel &label : placer.placedRoleLabels())
        own.append(label.rect);
    QCOMPARE(own.size(), 3);
    // All three labels ended up in fallback positions, and the placer counts them as unplaced even
    // though they appear in the placed lists.
    QCOMPARE(placer.unplacedCount(), 3);
    QCOMPARE(own.at(0).top(), body.bottom() + 5);
    for (int i = 0; i < own.size(); ++i) {
        // No label may meet the body, checked with LabelGeometry::meets; the failure message names
        // the label's text.
        QVERIFY2(!LabelGeometry::meets(own.at(i), body), qPrintable(texts.at(i)));
        if (i > 0)
            QCOMPARE(own.at(i).top(), own.at(i - 1).bottom() + 5);
    }
}

} // namespace marula

QTEST_MAIN(marula::tst_ElementLabels)
#include "tst_elementlabels.moc"
