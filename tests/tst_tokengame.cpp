/*
 * Tests the token game on small PNML nets written to a temporary file and read back with the PNML
 * reader. The playsTheRules rows fire transitions in order and compare the resulting marking and
 * the set of enabled transitions. They cover arc weights, inhibitor, reset and store-access arcs,
 * AND and XOR transitions, and reference nodes on sub-pages. Other tests check that nets carrying
 * terms, sorts, guards or unknown arc kinds are refused with a one-line reason, that back, forward
 * and reset walk the history without touching the file's marking, and that a played state drives
 * how places and transitions are drawn. findNode and findArc search sub-pages recursively because
 * the net's own lookups do not reach them.
 */
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"
#include "render/resourcenames.h"
#include "simulation/tokengame.h"

#include "testutil.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace marula {

namespace {

// Small PNML fixtures, written as the element forms the game cares about.
QByteArray place(const char *id, int tokens = 0)
{
    // A count of 0 is still written, so every place built here has an explicit initial marking.
    return QByteArray("<place id=\"") + id + "\"><initialMarking><text>" + QByteArray::number(tokens)
        + "</text></initialMarking></place>";
}

QByteArray transition(const char *id, const char *type = "and")
{
    // The transition kind travels in the tool-specific block; the default "and" gives a plain
    // transition, "xor" one that must choose an input and an output.
    return QByteArray("<transition id=\"") + id + "\"><toolspecific tool=\"Marula\" version=\"1\"><type><text>"
        + type + "</text></type></toolspecific></transition>";
}

// An arc with an optional weight and kind ("inhibitor", "reset", "crud").
QByteArray arc(const char *id, const char *source, const char *target, int weight = 0, const char *kind = nullptr)
{
    QByteArray xml = QByteArray("<arc id=\"") + id + "\" source=\"" + source + "\" target=\"" + target + "\">";
    // A weight of 0 or less writes no inscription and leaves the weight to the reader; the
    // unweighted arcs in the rows below take and give one token each.
    if (weight > 0)
        xml += "<inscription><text>" + QByteArray::number(weight) + "</text></inscription>";
    if (kind)
        xml += QByteArray("<toolspecific tool=\"Marula\" version=\"1\"><type><text>") + kind
            + "</text></type></toolspecific>";
    return xml + "</arc>";
}

QByteArray document(const QByteArray &body)
{
    // Every fixture lives in one place/transition net with a single top page; nested pages are
    // added as raw text in the body.
    return "<?xml version=\"1.0\"?><pnml><net id=\"n\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\">"
           "<page id=\"top\">"
        + body + "</page></net></pnml>";
}

Connectable *findNode(const Net &net, const QString &id)
{
    // The net's own nodes are checked first, then each page's sub-net depth first; the first match
    // wins, so ids must be unique across pages for a lookup to be meaningful.
    if (Connectable *node = net.findById(id))
        return node;
    for (const Page *page : net.pages) {
        if (page->subNet) {
            if (Connectable *node = findNode(*page->subNet, id))
                return node;
        }
    }
    return nullptr;
}

const Arc *findArc(const Net &net, const QString &id)
{
    // A linear search over the arcs, followed by the same recursion into sub-pages as findNode.
    for (const Arc *arc : net.arcs) {
        if (arc->id() == id)
            return arc;
    }
    for (const Page *page : net.pages) {
        if (page->subNet) {
            if (const Arc *arc = findArc(*page->subNet, id))
                return arc;
        }
    }
    return nullptr;
}

// "p=1 q=0": the tokens of each named place.
QString markingOf(const Net &net, const TokenGame &game, const QString &places)
{
    // Only the ids are used; the numbers after '=' are ignored and rebuilt from the game's
    // marking. For example, "p=1 q=0" comes back unchanged exactly when p holds 1 and q holds 0.
    // An id that is missing or is not a place prints as "p=?", so the comparison fails and shows
    // which one.
    QStringList shown;
    for (const QString &entry : places.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString id = entry.section(QLatin1Char('='), 0, 0);
        const Connectable *node = findNode(net, id);
        const Place *place = node ? node->asPlace() : nullptr;
        shown << id + QLatin1Char('=') + (place ? QString::number(game.marking().tokens(place)) : QStringLiteral("?"));
    }
    return shown.join(QLatin1Char(' '));
}

} // namespace

class tst_TokenGame : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void playsTheRules_data();
    void playsTheRules();
    void refusesNetsItCannotPlay_data();
    void refusesNetsItCannotPlay();
    void stepsThroughTheHistory();
    void drawsThePlayedMarkingAndEnabledTransitions();

private:
    std::unique_ptr<Net> read(const QByteArray &body);

    // One directory serves the whole test object; every read writes over the same net.pnml in it.
    QTemporaryDir m_dir;
};

void tst_TokenGame::init()
{
    QVERIFY(m_dir.isValid());
}

std::unique_ptr<Net> tst_TokenGame::read(const QByteArray &body)
{
    const QString path = m_dir.filePath(QStringLiteral("net.pnml"));
    // A failed write gives a null net, which the callers' QVERIFY(net) turns into a failure.
    if (!writeFile(path, document(body)))
        return nullptr;
    PnmlReadResult result = readPnmlFile(path);
    // A parse failure is only logged here; the caller still checks whether a net came back.
    if (result.status != PnmlReadResult::Ok)
        qWarning() << result.error;
    return std::move(result.net);
}

void tst_TokenGame::playsTheRules_data()
{
    QTest::addColumn<QByteArray>("body");
    // Firings in order: "t" fires t, "!t" expects t not to fire, "t:a>b"
    // fires the XOR transition t from arc a to arc b.
    QTest::addColumn<QString>("firings");
    QTest::addColumn<QString>("marking");
    QTest::addColumn<QString>("enabledAfter");

    // p starts at 3: the first firing takes 2 (p=1) and gives 3 (q=3). The second needs 2 but
    // finds 1, so it is refused.
    QTest::newRow("weights take and give as many tokens")
        << place("p", 3) + place("q") + transition("t") + arc("a1", "p", "t", 2) + arc("a2", "t", "q", 3)
        << "t !t" << "p=1 q=3" << "";
    // The inhibitor blocks only when i holds at least its weight of 2; here i holds 1, so t fires
    // and i is left as it was.
    QTest::newRow("inhibitor below its weight lets fire")
        << place("p", 1) + place("i", 1) + transition("t") + arc("a1", "p", "t")
            + arc("a2", "i", "t", 2, "inhibitor")
        << "t" << "p=0 i=1" << "";
    QTest::newRow("inhibitor at its weight stops")
        << place("p", 1) + place("i", 2) + transition("t") + arc("a1", "p", "t")
            + arc("a2", "i", "t", 2, "inhibitor")
        << "!t" << "p=1 i=2" << "";
    QTest::newRow("reset arc empties the place")
        << place("p", 1) + place("r", 5) + place("q") + transition("t") + arc("a1", "p", "t")
            + arc("a2", "t", "r", 0, "reset") + arc("a3", "t", "q")
        << "t" << "p=0 r=0 q=1" << "";
    // The reset arc from r and the weight-2 arc into r both touch r: 5 is emptied to 0 and then 2
    // are added, giving r=2. If the reset ran after giving, the result would be 0.
    QTest::newRow("reset before giving keeps what is given")
        << place("p", 1) + place("r", 5) + transition("t") + arc("a1", "p", "t")
            + arc("a2", "r", "t", 0, "reset") + arc("a3", "t", "r", 2)
        << "t" << "p=0 r=2" << "";
    // Taking from p and giving back to p leaves p at 1, so t fires twice and stays enabled.
    QTest::newRow("a loop of arcs merged both ways keeps its token")
        << place("p", 1) + transition("t") + arc("a1", "p", "t") + arc("a2", "t", "p")
        << "t t" << "p=1" << "t";
    QTest::newRow("AND takes and gives on all arcs")
        << place("p1", 1) + place("p2", 2) + place("q1") + place("q2") + transition("t") + arc("a1", "p1", "t")
            + arc("a2", "p2", "t") + arc("a3", "t", "q1") + arc("a4", "t", "q2")
        << "t" << "p1=0 p2=1 q1=1 q2=1" << "";
    QTest::newRow("AND needs every input")
        << place("p1", 1) + place("p2") + place("q") + transition("t") + arc("a1", "p1", "t")
            + arc("a2", "p2", "t") + arc("a3", "t", "q")
        << "!t" << "p1=1 p2=0 q=0" << "";
    // Only p1 holds a token, so input a1 is the only one that can give; the chosen output a4 puts
    // the token in q2.
    QTest::newRow("XOR takes from the one input that can give")
        << place("p1", 1) + place("p2") + place("q1") + place("q2") + transition("t", "xor")
            + arc("a1", "p1", "t") + arc("a2", "p2", "t") + arc("a3", "t", "q1") + arc("a4", "t", "q2")
        << "t:a1>a4" << "p1=0 p2=0 q1=0 q2=1" << "";
    // With both inputs able to give, firing without a choice is refused; choosing a2>a3 then moves
    // p2's token to q.
    QTest::newRow("XOR waits for a choice where there is one")
        << place("p1", 1) + place("p2", 1) + place("q") + transition("t", "xor") + arc("a1", "p1", "t")
            + arc("a2", "p2", "t") + arc("a3", "t", "q")
        << "!t t:a2>a3" << "p1=1 p2=0 q=1" << "t";
    // A chosen input whose place is empty is refused even though another input could give; the
    // marking stays as it started.
    QTest::newRow("XOR refuses an input that cannot give")
        << place("p1", 1) + place("p2") + place("q") + transition("t", "xor") + arc("a1", "p1", "t")
            + arc("a2", "p2", "t") + arc("a3", "t", "q")
        << "!t:a2>a3" << "p1=1 p2=0 q=0" << "t";
    // The store place s gets no token from the "crud" arc: the only token change is p losing its
    // one.
    QTest::newRow("store access takes no part")
        << place("p", 1) + "<place id=\"s\"><toolspecific tool=\"Marula\" version=\"1\"><type><text>store"
               "</text></type></toolspecific></place>"
            + transition("t") + arc("a1", "p", "t") + arc("a2", "t", "s", 0, "crud")
        << "t" << "p=0 s=0" << "";
    // Reading rp and rq gives the tokens of p and q, since a reference place stands for the place
    // it names.
    QTest::newRow("reference places share the tokens across pages")
        << place("p", 1) + place("q") + "<page id=\"sub\">" + "<referencePlace id=\"rp\" ref=\"p\"/>"
            + "<referencePlace id=\"rq\" ref=\"q\"/>" + transition("t") + arc("a1", "rp", "t")
            + arc("a2", "t", "rq") + "</page>"
        << "t" << "p=0 rp=0 q=1 rq=1" << "";
    // rt uses the arcs drawn on the sub-page, so firing it empties p into q. The referenced t has
    // no arcs of its own and is the one transition left enabled.
    QTest::newRow("a reference transition fires with its own arcs")
        << place("p", 1) + transition("t") + "<page id=\"sub\">" + "<referencePlace id=\"rp\" ref=\"p\"/>"
            + "<referenceTransition id=\"rt\" ref=\"t\"/>" + place("q") + arc("a1", "rp", "rt")
            + arc("a2", "rt", "q") + "</page>"
        << "rt !rt" << "p=0 q=1" << "t";
    // The page's node is found by id, but it is not a transition, so the step carries no
    // transition and the game must refuse it with a reason.
    QTest::newRow("a page box is not fired itself")
        << place("p", 1) + "<page id=\"sub\">" + "<referencePlace id=\"rp\" ref=\"p\"/>" + transition("t")
            + arc("a1", "rp", "t") + "</page>"
        << "!sub t" << "p=0" << "";
}

void tst_TokenGame::playsTheRules()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, firings);
    QFETCH(QString, marking);
    QFETCH(QString, enabledAfter);

    const std::unique_ptr<Net> net = read(body);
    QVERIFY(net);
    // An empty reason means the net is playable; anything else would make the firing checks
    // meaningless.
    QCOMPARE(TokenGame::unplayableReason(*net), QString());
    TokenGame game(net.get());
    for (QString firing : firings.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A leading '!' marks a firing that must be refused; it is stripped before the id is
        // looked up.
        const bool expected = !firing.startsWith(QLatin1Char('!'));
        if (!expected)
            firing.remove(0, 1);
        TokenGame::Step step;
        const Connectable *node = findNode(*net, firing.section(QLatin1Char(':'), 0, 0));
        QVERIFY2(node, qPrintable(firing));
        step.transition = node->asTransition();
        const QString choice = firing.section(QLatin1Char(':'), 1);
        if (!choice.isEmpty()) {
            step.input = findArc(*net, choice.section(QLatin1Char('>'), 0, 0));
            step.output = findArc(*net, choice.section(QLatin1Char('>'), 1));
            QVERIFY(step.input && step.output);
        }
        QString reason;
        // On refusal the reason is filled in; it is printed in the failure message to show why the
        // game disagreed.
        QVERIFY2(game.fire(step, &reason) == expected, qPrintable(firing + QLatin1String(": ") + reason));
        if (!expected)
            QVERIFY(!reason.isEmpty());
    }
    QCOMPARE(markingOf(*net, game, marking), marking);

    QStringList enabled;
    for (const QString &id : enabledAfter.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const Connectable *node = findNode(*net, id);
        QVERIFY(node && game.isEnabled(node->asTransition()));
        enabled << id;
    }
    // Every listed id has just been checked as enabled, so equal counts mean no unlisted
    // transition is enabled.
    QCOMPARE(game.state()->enabled.size(), enabled.size());
}

void tst_TokenGame::refusesNetsItCannotPlay_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("named");

    const QByteArray net = place("p", 1) + transition("t");
    // Each row adds one thing the game cannot play to a playable net of p and t; the expected text
    // only has to appear somewhere in the reason.
    QTest::newRow("arc term") << net + "<arc id=\"a1\" source=\"p\" target=\"t\"><hlinscription><text>x</text>"
                                       "</hlinscription></arc>"
                              << "``a1'' carries the term ``x''";
    QTest::newRow("sorted place") << net + "<place id=\"s\"><type><text>INT</text></type></place>"
                                  << "``s'' holds tokens of the sort ``INT''";
    QTest::newRow("marking term") << net + "<place id=\"m\"><hlinitialMarking><text>2'a</text>"
                                           "</hlinitialMarking></place>"
                                  << "``m'' is marked with the term ``2'a''";
    QTest::newRow("guard") << net + "<transition id=\"g\"><condition><text>x &gt; 1</text></condition>"
                                    "</transition>"
                           << "``g'' has the guard ``x > 1''";
    QTest::newRow("unknown arc kind") << net + arc("a2", "p", "t", 0, "teleport")
                                      << "``a2'' is of a kind the game does not know";
    // The term is on an arc inside a sub-page, so the check must look past the top page.
    QTest::newRow("term on a sub-page") << net + "<page id=\"sub\">" + place("q") + transition("u")
            + "<arc id=\"a3\" source=\"q\" target=\"u\"><inscription><text>n+1</text></inscription></arc></page>"
                                        << "``a3'' carries the term ``n+1''";
}

void tst_TokenGame::refusesNetsItCannotPlay()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, named);

    const std::unique_ptr<Net> net = read(body);
    QVERIFY(net);
    const QString reason = TokenGame::unplayableReason(*net);
    QVERIFY2(reason.contains(named), qPrintable(reason));
    // The reason has to fit on one line.
    QVERIFY(!reason.contains(QLatin1Char('\n')));
}

void tst_TokenGame::stepsThroughTheHistory()
{
    // p starts with 2 tokens, t moves one from p to q, and u takes one from q.
    const std::unique_ptr<Net> net = read(place("p", 2) + place("q") + transition("t") + transition("u")
                                          + arc("a1", "p", "t") + arc("a2", "t", "q") + arc("a3", "q", "u"));
    QVERIFY(net);
    TokenGame game(net.get());
    const Transition *t = findNode(*net, QStringLiteral("t"))->asTransition();
    const Transition *u = findNode(*net, QStringLiteral("u"))->asTransition();
    const QString places = QStringLiteral("p q");

    QVERIFY(!game.canGoBack() && !game.canGoForward());
    // A Step built from braces carries only the transition, which is enough for an AND transition.
    QVERIFY(game.fire({ t }) && game.fire({ t }));
    QCOMPARE(markingOf(*net, game, places), QStringLiteral("p=0 q=2"));
    QVERIFY(!game.isEnabled(t) && game.isEnabled(u));

    // Two steps back return to the starting marking.
    game.back();
    game.back();
    QCOMPARE(markingOf(*net, game, places), QStringLiteral("p=2 q=0"));
    QVERIFY(game.isEnabled(t) && !game.isEnabled(u));
    QVERIFY(!game.canGoBack() && game.canGoForward());
    game.forward();
    QCOMPARE(markingOf(*net, game, places), QStringLiteral("p=1 q=1"));

    // Firing from an earlier moment drops the moments after it.
    QVERIFY(game.fire({ u }));
    QCOMPARE(markingOf(*net, game, places), QStringLiteral("p=1 q=0"));
    QVERIFY(!game.canGoForward());
    // Positions count firings from the start: the start is 0, after t it is 1, and after u it is
    // 2.
    QCOMPARE(game.position(), 2);

    game.reset();
    QCOMPARE(markingOf(*net, game, places), QStringLiteral("p=2 q=0"));
    QVERIFY(!game.canGoBack() && !game.canGoForward());
    // The file's own marking is never touched.
    QCOMPARE(findNode(*net, QStringLiteral("q"))->asPlace()->initialMarking, 0);
}

void tst_TokenGame::drawsThePlayedMarkingAndEnabledTransitions()
{
    // The net is built by hand, so the test depends on drawing alone. Coordinates are centres: the
    // place sits at (20,20), and the transition's left edge is 70 - 16 because it is 32 wide.
    Net net;
    auto p = std::make_unique<Place>();
    p->x = 20;
    p->y = 20;
    p->width = 20;
    p->height = 20;
    // Raw pointers are kept before ownership moves into the net, so the played state can name the
    // nodes.
    const Place *placeSeen = p.get();
    auto t = std::make_unique<Transition>();
    t->x = 70;
    t->y = 20;
    t->width = 32;
    t->height = 32;
    const Transition *transitionSeen = t.get();
    net.addNode(std::move(p));
    net.addNode(std::move(t));

    auto paint = [&](const DrawProps &props) {
        QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The half-pixel shift puts one-pixel lines on pixel centres, so with antialiasing off
        // each edge falls on exactly one pixel column.
        painter.translate(0.5, 0.5);
        for (const Connectable *node : net.nodes)
            node->draw(&painter, props);
        return image;
    };
    DrawProps props;
    props.setDefaults();
    // Antialiasing is off so that pixels take the exact pen and brush colours the comparisons
    // expect.
    props.setOption(Resource::Option::AntiAlias, false);
    // No tokens in the file: the centre of the place stays white.
    QCOMPARE(paint(props).pixelColor(20, 20), QColor(Qt::white));

    // The played state is passed to the drawing properties as a shared pointer; its marking and
    // enabled set take the place of the file's initial marking when nodes draw.
    auto state = std::make_shared<PlayedState>();
    state->marking.setTokens(placeSeen, 1);
    state->enabled.insert(transitionSeen);
    props.setPlayedState(state);
    const QImage played = paint(props);
    // One token is a dot on the centre; the enabled transition's left side
    // (x = 70 - 16) wears the bold mark.
    QCOMPARE(played.pixelColor(20, 20), props.brush(Resource::Brush::Token).color());
    QCOMPARE(played.pixelColor(54, 20), props.pen(Resource::Pen::Enabled).color());
}

} // namespace marula

QTEST_MAIN(marula::tst_TokenGame)
#include "tst_tokengame.moc"
