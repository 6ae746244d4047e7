// The core of selecting and inspecting: neighbours and the arrow keys'
// directions, the figures of a net, the Properties texts, silent steps of
// process-mining files, and laying a page out again with its Undo.
#include "layout/layouthistory.h"
#include "model/arc.h"
#include "model/neighbours.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"
#include "render/propertiestext.h"
#include "render/resourcenames.h"

#include "drawtestutil.h"
#include "modelutil.h"

#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace marula {

namespace {

// Builds an arc of weight 1 and the given type, hands ownership to the net, and returns the
// pointer the net gives back. The contains checks mean each end lists the arc only once, even if
// adding it to the net already linked the ends.
Arc *join(Net *net, Connectable *source, Connectable *target, Arc::Type type = Arc::Ordinary)
{
    auto arc = std::make_unique<Arc>();
    arc->source = source;
    arc->target = target;
    arc->count = 1;
    arc->arcType = type;
    Arc *added = net->addArc(std::move(arc));
    if (!source->arcs.contains(added))
        source->arcs.append(added);
    if (!target->arcs.contains(added))
        target->arcs.append(added);
    return added;
}

// The raw pointer is taken before the move, because the unique_ptr is empty afterwards. Callers
// keep it as a non-owning handle to a node that the net now owns.
template <typename Node>
Node *add(Net *net, std::unique_ptr<Node> node, const QString &id)
{
    node->setId(id);
    Node *raw = node.get();
    net->addNode(std::move(node));
    return raw;
}

// A transition "t" at (200, 200) with places around it: "east" at
// (300, 200), "east-far" at (400, 210), "north" at (200, 100), "south-west"
// at (100, 300), and "west-loop" at (100, 200) joined both ways.
struct Star {
    // The six joins run in a fixed order, so t's arc list starts with the arc to east. The
    // nodeText test relies on this when it sets an inscription on star.t->arcs.first(). West-loop
    // gets two arcs, one each way, and south-west's single arc is an inhibitor.
    Star()
    {
        t = add(&net, makeTransition(200, 200), QStringLiteral("t"));
        east = add(&net, makePlace(300, 200), QStringLiteral("east"));
        eastFar = add(&net, makePlace(400, 210), QStringLiteral("east-far"));
        north = add(&net, makePlace(200, 100), QStringLiteral("north"));
        southWest = add(&net, makePlace(100, 300), QStringLiteral("south-west"));
        westLoop = add(&net, makePlace(100, 200), QStringLiteral("west-loop"));
        join(&net, t, east);
        join(&net, t, eastFar);
        join(&net, north, t);
        join(&net, southWest, t, Arc::Inhibitor);
        join(&net, westLoop, t);
        join(&net, t, westLoop);
    }
    // Owns every node and arc; the pointers below all point into it.
    Net net;
    Transition *t;
    Place *east;
    Place *eastFar;
    Place *north;
    Place *southWest;
    Place *westLoop;
};

// QTextDocument turns entities such as &lt; back into characters, so the plain text shows names as
// a user reads them.
QString plain(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    // The table's cells and rows as one line of words.
    return document.toPlainText().simplified();
}

// Gives an empty path when the file cannot be opened or fewer bytes are written than given.
QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &text)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

} // namespace

class tst_Selection : public QObject
{
    Q_OBJECT

private slots:
    void neighboursOnceEach();
    void neighbourToward_data();
    void neighbourToward();
    void figuresCountEveryPageOnce();
    void nodeText();
    void netText();
    void silentSteps_data();
    void silentSteps();
    void silentBarDrawing();
    void layOutAgainAndUndo();
    void layOutAgainWithoutGraphviz();
};

// The expected order follows the order in which the Star joins t's arcs; west-loop shows up once,
// at its first arc.
void tst_Selection::neighboursOnceEach()
{
    Star star;
    const QList<Connectable *> around = neighbours(*star.t);
    // The loop place has two arcs but is one neighbour.
    QCOMPARE(around, (QList<Connectable *> { star.east, star.eastFar, star.north, star.southWest, star.westLoop }));
    QCOMPARE(neighbours(*star.east), QList<Connectable *> { star.t });
}

// Each row names the id expected from t at (200, 200), or an empty string when no node is found.
void tst_Selection::neighbourToward_data()
{
    QTest::addColumn<QPointF>("direction");
    QTest::addColumn<QString>("expected");
    // Of two to the right, the nearer; the far one lies a little off the
    // line but within the cone.
    QTest::newRow("right: nearer") << QPointF(1, 0) << "east";
    // North is the only neighbour above t, at offset (0, -100).
    QTest::newRow("up") << QPointF(0, -1) << "north";
    // West-loop is at offset (-100, 0), straight left and 100 away. South-west is at offset (-100,
    // 100), 45 degrees off and about 141 away.
    QTest::newRow("left: straight beats diagonal") << QPointF(-1, 0) << "west-loop";
    // South-west lies at 45 degrees from straight down: within 60.
    QTest::newRow("down: within the cone") << QPointF(0, 1) << "south-west";
    // A zero vector has no direction, so no neighbour is chosen.
    QTest::newRow("no direction") << QPointF(0, 0) << "";
}

// Runs the row's direction from t, then checks two fixed cases from north.
void tst_Selection::neighbourToward()
{
    QFETCH(QPointF, direction);
    QFETCH(QString, expected);
    Star star;
    const Connectable *found = marula::neighbourToward(*star.t, direction);
    // A null result becomes an empty string so that it can match the "no direction" row.
    QCOMPARE(found ? found->id() : QString(), expected);
    // From the north place, nothing lies up or sideways.
    QVERIFY(!marula::neighbourToward(*star.north, QPointF(0, -1)));
    // North's only neighbour is t, straight below at offset (0, 100), so neither up nor right
    // finds anything.
    QVERIFY(!marula::neighbourToward(*star.north, QPointF(1, 0)));
}

// Builds a top net with p holding 3 tokens and transition t, plus a page whose sub-net holds a
// reference to p, place q holding 2 tokens, and transition u.
void tst_Selection::figuresCountEveryPageOnce()
{
    Net top;
    Place *outer = add(&top, makePlace(0, 0), QStringLiteral("p"));
    outer->initialMarking = 3;
    add(&top, makeTransition(50, 0), QStringLiteral("t"));
    auto box = std::make_unique<Page>();
    box->setId(QStringLiteral("pg"));
    box->subNet = std::make_unique<Net>();
    Net *sub = box->subNet.get();
    top.addPage(std::move(box));
    Place *reference = add(sub, makePlace(0, 0, 20, 20, Place::ReferencePlace), QStringLiteral("ref"));
    // Links the reference place to p; its own marking of 3 repeats p's.
    reference->reference = outer;
    reference->initialMarking = 3;
    Place *inner = add(sub, makePlace(0, 50), QStringLiteral("q"));
    inner->initialMarking = 2;
    Transition *innerT = add(sub, makeTransition(50, 50), QStringLiteral("u"));
    join(sub, reference, innerT);
    join(sub, innerT, inner);
    // nodes.at(1) is t, the second node added to the top net.
    join(&top, outer, top.nodes.at(1));

    const NetFigures figures = netFigures(top);
    // Counts p and q but not the reference place.
    QCOMPARE(figures.places, 2);
    // Counts t and u.
    QCOMPARE(figures.transitions, 2);
    // The single page pg.
    QCOMPARE(figures.pages, 1);
    // ref to u, u to q, and p to t.
    QCOMPARE(figures.arcs, 3);
    // The reference place's tokens are the outer place's.
    QCOMPARE(figures.totalMarking, qint64(5));
}

// The name contains angle brackets so the check can tell escaped text from markup.
void tst_Selection::nodeText()
{
    Star star;
    star.t->setName(QStringLiteral("Check <order>"));
    star.t->transitionType = Transition::Xor;
    star.t->meanTime = 12;
    star.t->timeDeviation = 3;
    star.t->fixedCost = 40;
    star.t->addRole(QStringLiteral("Clerk"));
    star.t->condition = QStringLiteral("x > 1");
    // The first arc of t is the one to east, which gives the "inscription 2" text.
    star.t->arcs.first()->inscription = QStringLiteral("2");
    const QString html = nodePropertiesHtml(*star.t);
    const QString text = plain(html);
    for (const QString &expected :
         { QStringLiteral("Check <order>"), QStringLiteral("XOR transition"), QStringLiteral("mean 12, deviation 3"),
           QStringLiteral("fixed 40"), QStringLiteral("Clerk"), QStringLiteral("x > 1"), QStringLiteral("inhibitor"),
           QStringLiteral("inscription 2") })
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing in:\n") + text));
    // The name is escaped, not taken for markup.
    QVERIFY(!html.contains(QStringLiteral("<order>")));
    // Inputs and outputs, the loop place in both; each neighbour a link to
    // its index among the neighbours.
    QVERIFY2(text.contains(QStringLiteral("Inputs north, west-loop")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Outputs east, east-far, west-loop")));
    // South-west joins t only through its inhibitor arc, so it is listed apart from the inputs and
    // outputs.
    QVERIFY(text.contains(QStringLiteral("Also joined to south-west")));
    // South-west is index 3 among t's neighbours: east 0, east-far 1, north 2, south-west 3.
    QVERIFY(html.contains(QStringLiteral("href=\"neighbour:3\">south-west</a>")));
    // A link built for an index decodes back to that index.
    QCOMPARE(neighbourIndex(neighbourLink(3)), 3);
    // Any link that is not a neighbour link gives -1.
    QCOMPARE(neighbourIndex(QStringLiteral("https://example.org")), -1);

    star.east->initialMarking = 4;
    star.east->finalMarking = 1;
    const QString placeText = plain(nodePropertiesHtml(*star.east));
    QVERIFY(placeText.contains(QStringLiteral("Initial marking 4")));
    QVERIFY(placeText.contains(QStringLiteral("Final marking 1")));
    // East's only input is t, shown by its name rather than its id.
    QVERIFY(placeText.contains(QStringLiteral("from Check <order>")));
}

// The name, the net type and the net-level toolspecific element's tool each show up in the net's
// Properties text.
void tst_Selection::netText()
{
    QTemporaryDir folder;
    const QString path = writeFile(folder, QStringLiteral("typed.pnml"), R"(<?xml version="1.0"?>
<pnml><net id="n" type="http://www.pnml.org/version-2009/grammar/ptnet"><name><text>Orders</text></name>
<toolspecific tool="SomeEditor" version="2"/>
<page id="pg"><place id="a"><initialMarking><text>2</text></initialMarking></place><place id="b"/>
<transition id="t"/><arc id="x" source="a" target="t"/><arc id="y" source="t" target="b"/></page></net></pnml>)");
    // On failure read.net is null, and read.error carries the message printed below.
    PnmlReadResult read = readPnmlFile(path);
    QVERIFY2(read.net, qPrintable(read.error));
    QCOMPARE(read.net->type, QStringLiteral("http://www.pnml.org/version-2009/grammar/ptnet"));
    QCOMPARE(read.net->writingTool, QStringLiteral("SomeEditor"));
    const QString text = plain(netPropertiesHtml(*read.net, read.net.get()));
    // Total marking 2 comes from place a alone; place b has no initialMarking.
    for (const QString &expected :
         { QStringLiteral("Net Orders"), QStringLiteral("Places 2"), QStringLiteral("Transitions 1"),
           QStringLiteral("Arcs 2"), QStringLiteral("Total marking 2"), QStringLiteral("grammar/ptnet"),
           QStringLiteral("Written by SomeEditor") })
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing in:\n") + text));
}

// Each row gives the net's type attribute, an optional tool for a net-level toolspecific element,
// and the ids expected to read as silent, comma-joined in file order.
void tst_Selection::silentSteps_data()
{
    QTest::addColumn<QByteArray>("netAttributes");
    QTest::addColumn<QByteArray>("tool");
    QTest::addColumn<QString>("silentIds");
    const QByteArray core = R"(type="http://www.pnml.org/version-2009/grammar/pnmlcoremodel")";
    const QByteArray pt = R"(type="http://www.pnml.org/version-2009/grammar/ptnet")";
    // With the core-model grammar and no tool named, transitions without a name and the one named
    // tau are silent as well.
    QTest::newRow("core model grammar") << core << QByteArray() << "marked,nameless,tau";
    // The ptnet grammar plus a net-level ProM tool gives the same three silent transitions as the
    // core grammar.
    QTest::newRow("process-mining tool") << pt << QByteArray("ProM") << "marked,nameless,tau";
    // An editor's nameless transitions are ordinary ones; a transition its
    // writer marked invisible is silent whoever wrote it.
    QTest::newRow("editor") << pt << QByteArray("SomeEditor") << "marked";
}

void tst_Selection::silentSteps()
{
    QFETCH(QByteArray, netAttributes);
    QFETCH(QByteArray, tool);
    QFETCH(QString, silentIds);
    // With no tool, the net element gets no toolspecific child at all.
    const QByteArray block = tool.isEmpty() ? QByteArray() : "<toolspecific tool=\"" + tool + "\" version=\"1\"/>";
    QTemporaryDir folder;
    const QString path = writeFile(folder, QStringLiteral("mined.pnml"), "<pnml><net id=\"n\" " + netAttributes + ">"
        + block + R"(<page id="pg">
<transition id="marked"><name><text>skip_1</text></name><toolspecific tool="ProM" version="6.4" activity="$invisible$"/></transition>
<transition id="nameless"/>
<transition id="tau"><name><text>tau</text></name></transition>
<transition id="visible"><name><text>register request</text></name></transition>
</page></net></pnml>)");
    const PnmlReadResult read = readPnmlFile(path);
    QVERIFY2(read.net, qPrintable(read.error));
    // The standard's page is a page of the net.
    QCOMPARE(read.net->pages.size(), 1);
    QStringList silent;
    // Walks the page's nodes in file order so the collected ids line up with the row's string;
    // "visible" is never expected.
    for (const Connectable *node : read.net->pages.first()->subNet->nodes) {
        if (node->asTransition() && node->asTransition()->silent)
            silent << node->id();
    }
    QCOMPARE(silent.join(QLatin1Char(',')), silentIds);
}

void tst_Selection::silentBarDrawing()
{
    // A silent transition of 40 x 40 at (50, 50) is a bar 10 wide: x 45 to
    // 55. Without anti-aliasing, (50, 50) is inside it, (60, 50) and
    // (40, 50) in the box but beside the bar.
    std::unique_ptr<Transition> transition = makeTransition(50, 50, Transition::And, 40, 40);
    // Only a transition flagged silent is drawn as a bar.
    transition->silent = true;
    const QColor canvas(200, 220, 255);
    const auto render = [&](bool bars) {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(canvas);
        DrawProps props = dejaVuProps(AntiAliasing::Off);
        props.setOption(Resource::Option::SilentTransitionBars, bars);
        QPainter painter(&image);
        painter.translate(0.5, 0.5);
        transition->draw(&painter, props);
        painter.end();
        return image;
    };
    const QImage bars = render(true);
    // The transition is 40 high around y 50, spanning y 30 to 70, so (50, 30) is still on the bar.
    QCOMPARE(bars.pixelColor(50, 50), QColor(Qt::black));
    QCOMPARE(bars.pixelColor(50, 30), QColor(Qt::black));
    QCOMPARE(bars.pixelColor(40, 50), canvas);
    // Off: the same bar in a transition's colour.
    const QImage coloured = render(false);
    // With the option off, the bar is filled with the transition brush instead of black.
    QCOMPARE(coloured.pixelColor(50, 50), dejaVuProps(AntiAliasing::Off).brush(Resource::Brush::Transition).color());
    QCOMPARE(coloured.pixelColor(40, 50), canvas);
    // Arcs meet the bar's sides, not the box's.
    QCOMPARE(transition->borderPoint(QPointF(150, 50)), QPointF(55, 50));
    // Coming from below, the border is the box's bottom at y 70, half of the height 40 from the
    // centre.
    QCOMPARE(transition->borderPoint(QPointF(50, 150)), QPointF(50, 70));
}

// Lays out with neato, lays out again with dot, and expects one Undo to bring back both the
// drawing the net started with and its bend point.
void tst_Selection::layOutAgainAndUndo()
{
    if (QStandardPaths::findExecutable(QStringLiteral("neato")).isEmpty())
        QSKIP("Graphviz's neato is not installed");
    Star star;
    // The file's drawing: everything on one spot but the transition, and a
    // bend point.
    for (Connectable *node : star.net.nodes) {
        // Every node is flagged as placed and all but t are put on one spot, so any layout that
        // separates them is visible.
        node->hasPosition = true;
        if (node != star.t) {
            node->x = 10;
            node->y = 10;
        }
    }
    // Puts a bend point on t's first arc, the one to east, to check that Undo restores bends as
    // well as node places.
    star.net.arcs.first()->setBendPoints({ QPoint(7, 8) });
    QList<QPoint> before;
    for (const Connectable *node : star.net.nodes)
        before << QPoint(node->x, node->y);

    LayoutHistory history;
    // A history that has laid nothing out has nothing to undo for this net.
    QVERIFY(!history.canUndo(&star.net));
    NetLayout::Result result = history.layOutAgain(&star.net, NetLayout::Engine::Neato);
    QVERIFY2(result.notice.isEmpty(), qPrintable(result.notice));
    QCOMPARE(result.programs, QStringList { QStringLiteral("neato") });
    QVERIFY(history.canUndo(&star.net));
    // The places no longer share one spot.
    QSet<QPair<int, int>> spots;
    for (const Connectable *node : star.net.nodes)
        spots.insert({ node->x, node->y });
    // Six nodes on six different points means no two share a spot.
    QCOMPARE(spots.size(), star.net.nodes.size());

    // A second layout, then one Undo: back to the file's drawing.
    history.layOutAgain(&star.net, NetLayout::Engine::Dot);
    // The test expects this one Undo to skip past neato's result to the original drawing, leaving
    // nothing more to undo.
    QVERIFY(history.undo(&star.net));
    QList<QPoint> after;
    for (const Connectable *node : star.net.nodes)
        after << QPoint(node->x, node->y);
    QCOMPARE(after, before);
    QCOMPARE(star.net.arcs.first()->bendPoints(), QList<QPoint> { QPoint(7, 8) });
    QVERIFY(!history.canUndo(&star.net));
    QVERIFY(!history.undo(&star.net));
}

// Dot is searched for only in an empty temporary folder, so it cannot be found there.
void tst_Selection::layOutAgainWithoutGraphviz()
{
    Star star;
    QList<QPoint> before;
    for (const Connectable *node : star.net.nodes)
        before << QPoint(node->x, node->y);
    QTemporaryDir empty;
    NetLayout::Options options;
    options.searchPaths = { empty.path() };
    LayoutHistory history;
    const NetLayout::Result result = history.layOutAgain(&star.net, NetLayout::Engine::Dot, options);
    // The notice says that the positions stay and names the missing program.
    QVERIFY(result.notice.contains(QStringLiteral("keeps its positions")));
    QVERIFY(result.notice.contains(QStringLiteral("dot")));
    QCOMPARE(result.pagesLaidOut, 0);
    QList<QPoint> after;
    for (const Connectable *node : star.net.nodes)
        after << QPoint(node->x, node->y);
    QCOMPARE(after, before);
    // A layout that did not run leaves no step to undo.
    QVERIFY(!history.canUndo(&star.net));
}

} // namespace marula

QTEST_MAIN(marula::tst_Selection)
#include "tst_selection.moc"
