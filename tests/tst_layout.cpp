// Automatic layout of pages whose file gives no positions, with Graphviz
// as a separate program: which pages are laid out, what the positions look
// like, and what the user is told when Graphviz is missing, fails or hangs.

#include "layout/drawablenets.h"
#include "layout/netlayout.h"
#include "model/arc.h"
#include "model/net.h"
#include "model/page.h"
#include "pnml/pnmlreader.h"
#include "modelutil.h"
#include "processutil.h"
#include "testutil.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

namespace marula {

namespace {

// Every net of the hierarchy with a name for messages: "top" for the
// top-level net, a sub-net by the id of its page.
QList<QPair<QString, Net *>> namedNets(Net *root)
{
    QList<QPair<QString, Net *>> result;
    QList<QPair<QString, Net *>> stack{ { QStringLiteral("top"), root } };
    while (!stack.isEmpty()) {
        const auto entry = stack.takeLast();
        result.append(entry);
        for (Page *page : std::as_const(entry.second->pages)) {
            if (page->subNet)
                stack.append({ page->id(), page->subNet.get() });
        }
    }
    return result;
}

// Fails the test unless the nodes' drawings (shadow included) are pairwise
// apart, which also makes their positions distinct.
bool nodesApart(const Net *net, QString *why)
{
    const QList<Connectable *> &nodes = net->nodes;
    for (int i = 0; i < nodes.size(); ++i) {
        const QRect a = nodes.at(i)->boundingRect();
        for (int j = i + 1; j < nodes.size(); ++j) {
            if (a.intersects(nodes.at(j)->boundingRect())) {
                *why = QStringLiteral("nodes %1 and %2 overlap at (%3, %4) and (%5, %6)")
                           .arg(nodes.at(i)->id(), nodes.at(j)->id())
                           .arg(nodes.at(i)->x)
                           .arg(nodes.at(i)->y)
                           .arg(nodes.at(j)->x)
                           .arg(nodes.at(j)->y);
                return false;
            }
        }
    }
    return true;
}

QByteArray pnml(const QByteArray &netContent)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pnml><net id=\"top\" type=\"ptnet\">" + netContent
           + "</net></pnml>\n";
}

QByteArray place(const QByteArray &id, const QByteArray &position = QByteArray())
{
    const QByteArray graphics = position.isEmpty() ? QByteArray()
                                                   : "<graphics><position " + position + "/></graphics>";
    return "<place id=\"" + id + "\">" + graphics + "</place>";
}

QByteArray transition(const QByteArray &id)
{
    return "<transition id=\"" + id + "\"/>";
}

QByteArray arc(const QByteArray &id, const QByteArray &source, const QByteArray &target)
{
    return "<arc id=\"" + id + "\" source=\"" + source + "\" target=\"" + target + "\"/>";
}

// p1 -> t1 -> p2 -> t2 -> p3, nodes before arcs as the reader wants them.
QByteArray chain(const QByteArray &suffix = QByteArray())
{
    return place("p1" + suffix) + transition("t1" + suffix) + place("p2" + suffix) + transition("t2" + suffix)
           + place("p3" + suffix) + arc("a1" + suffix, "p1" + suffix, "t1" + suffix)
           + arc("a2" + suffix, "t1" + suffix, "p2" + suffix) + arc("a3" + suffix, "p2" + suffix, "t2" + suffix)
           + arc("a4" + suffix, "t2" + suffix, "p3" + suffix);
}

// A page of `count` nodes, alternately places and transitions, each joined
// to the next and to the one `width` further on: a mesh like that of large
// generated and model-checking nets.
std::unique_ptr<Net> meshNet(int count, int width)
{
    auto net = std::make_unique<Net>();
    QList<Connectable *> nodes;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<Connectable> node;
        if (i % 2 == 0)
            node = makePlace(0, 0);
        else
            node = makeTransition(0, 0);
        node->setId(QStringLiteral("n%1").arg(i));
        nodes.append(node.get());
        net->addNode(std::move(node));
    }
    auto join = [&](int from, int to) {
        auto arc = std::make_unique<Arc>();
        arc->source = nodes.at(from);
        arc->target = nodes.at(to);
        net->addArc(std::move(arc));
    };
    for (int i = 0; i + 1 < count; ++i) {
        join(i, i + 1);
        if (i + width < count)
            join(i, i + width);
    }
    return net;
}

bool writeScript(const QString &path, const QByteArray &body)
{
    return writeFile(path, "#!/bin/sh\n" + body)
           && QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

const QString MissingNotice = QStringLiteral("Graphviz is not installed: nodes without positions are set out in "
                                             "rows. Install the package graphviz.");

} // namespace

class tst_Layout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pages_data();
    void pages();
    void everyNetOfADocument();
    void engineChoice_data();
    void engineChoice();
    void largePage_data();
    void largePage();
    void graphvizMisbehaves_data();
    void graphvizMisbehaves();
    void cancel();
    void budgetCoversTheWholeFile();
    void splineBendPoints_data();
    void splineBendPoints();
    void pageBoxRows_data();
    void pageBoxRows();
    void fewNodesWithoutPosition();
    void openingNet_data();
    void openingNet();
    void converterStopsEndlessOutput();
    void corpusWithoutPositions_data();
    void corpusWithoutPositions();

private:
    std::unique_ptr<Net> read(const QByteArray &document);

    QTemporaryDir m_dir;
};

void tst_Layout::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("dot")).isEmpty())
        QSKIP("Graphviz is not installed (scripts/setup.sh installs it).");
}

void tst_Layout::init()
{
    // The corpus files hold much the reader reports and skips, and so does
    // a sub-process that shares its transition's id.
    if (qstrcmp(QTest::currentTestFunction(), "corpusWithoutPositions") != 0
        && !QByteArray(QTest::currentDataTag()).contains("sub-process"))
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
}

std::unique_ptr<Net> tst_Layout::read(const QByteArray &document)
{
    const QString path = m_dir.filePath(QStringLiteral("fixture.pnml"));
    if (!writeFile(path, document))
        return nullptr;
    PnmlReadResult result = readPnmlFile(path);
    return result.status == PnmlReadResult::Ok ? std::move(result.net) : nullptr;
}

void tst_Layout::pages_data()
{
    QTest::addColumn<QByteArray>("document");
    // The nets (by the id of the top-level net or of the page) expected to
    // be laid out; all others keep the file's positions.
    QTest::addColumn<QStringList>("laidOut");

    QTest::newRow("no positions") << pnml(chain()) << QStringList{ QStringLiteral("top") };
    QTest::newRow("one node positioned among nodes without")
        << pnml(place("p0", "x=\"300\" y=\"40\"") + chain()) << QStringList{ QStringLiteral("top") };
    QTest::newRow("lone node") << pnml(place("p1")) << QStringList();
    QTest::newRow("every node on the same spot")
        << pnml(place("p1", "x=\"100\" y=\"100\"") + place("p2", "x=\"100\" y=\"100\"")
                + place("p3", "x=\"100\" y=\"100\"") + arc("a1", "p1", "p2"))
        << QStringList{ QStringLiteral("top") };
    QTest::newRow("two of four nodes on one spot")
        << pnml(place("p1", "x=\"100\" y=\"100\"") + place("p2", "x=\"100\" y=\"100\"")
                + place("p3", "x=\"200\" y=\"100\"") + place("p4", "x=\"300\" y=\"100\""))
        << QStringList{ QStringLiteral("top") };
    // As a symmetric net of the standard's examples places them: a
    // transition (32 wide) 11 units from a place (20 wide), the places 22
    // apart.
    QTest::newRow("overlapping boxes")
        << pnml(place("p1", "x=\"23\" y=\"23\"") + place("p2", "x=\"45\" y=\"23\"")
                + "<transition id=\"t1\"><graphics><position x=\"34\" y=\"33\"/></graphics></transition>"
                + arc("a1", "p1", "t1") + arc("a2", "t1", "p2"))
        << QStringList{ QStringLiteral("top") };
    // Places 20 wide, 22 and 24 apart: close, but none hides another, and
    // boxes that overlap by a pen's width are how hand-drawn nets look.
    QTest::newRow("nodes close but apart left alone")
        << pnml(place("p1", "x=\"23\" y=\"23\"") + place("p2", "x=\"45\" y=\"23\"")
                + place("p3", "x=\"34\" y=\"47\"") + place("p4", "x=\"63\" y=\"25\""))
        << QStringList();
    // A drawn page of `apart` places 100 units apart and one pair 10 apart.
    auto drawnWithOnePair = [](int apart) {
        QByteArray content;
        for (int i = 0; i < apart; ++i)
            content += place("p" + QByteArray::number(i), "x=\"" + QByteArray::number(100 * (i % 6)) + "\" y=\""
                                                               + QByteArray::number(100 * (i / 6)) + "\"");
        return pnml(content + place("q1", "x=\"50\" y=\"1000\"") + place("q2", "x=\"60\" y=\"1000\""));
    };
    QTest::newRow("one overlapping pair among 20 nodes") << drawnWithOnePair(18) << QStringList{ QStringLiteral("top") };
    QTest::newRow("one careless pair among 26 nodes left alone") << drawnWithOnePair(24) << QStringList();
    // A workflow editor's XOR split: one transition per branch, of one
    // name, on one spot, drawn as one.
    QTest::newRow("an operator written as transitions on one spot left alone")
        << pnml(place("p1", "x=\"40\" y=\"40\"") + place("p2", "x=\"200\" y=\"10\"")
                + place("p3", "x=\"200\" y=\"70\"")
                + "<transition id=\"t_op_1\"><name><text>split</text></name><graphics><position x=\"120\" "
                  "y=\"40\"/></graphics></transition><transition id=\"t_op_2\"><name><text>split</text></name>"
                  "<graphics><position x=\"120\" y=\"40\"/></graphics></transition>"
                + arc("a1", "p1", "t_op_1") + arc("a2", "p1", "t_op_2") + arc("a3", "t_op_1", "p2")
                + arc("a4", "t_op_2", "p3"))
        << QStringList();
    // A workflow editor's sub-process: a transition and a page of one id,
    // the page taking the transition's place, drawn as one.
    QTest::newRow("a sub-process written as a transition and a page of its id left alone")
        << pnml(place("p1", "x=\"40\" y=\"40\"") + place("p2", "x=\"200\" y=\"40\"")
                + "<transition id=\"sub1\"><graphics><position x=\"120\" y=\"40\"/></graphics></transition>"
                + "<page id=\"sub1\"><net id=\"inner\">" + place("q1", "x=\"10\" y=\"10\"")
                + place("q2", "x=\"90\" y=\"10\"") + "</net></page>" + arc("a1", "p1", "sub1")
                + arc("a2", "sub1", "p2"))
        << QStringList();
    QTest::newRow("sub-net without positions under a drawn page")
        << pnml(place("q1", "x=\"10\" y=\"10\"") + "<page id=\"pg\"><graphics><position x=\"90\" y=\"10\"/></graphics>"
                + chain() + "</page>" + place("q2", "x=\"170\" y=\"10\""))
        << QStringList{ QStringLiteral("pg") };
    QTest::newRow("standard page holding the whole net")
        << pnml("<page id=\"pg\">" + chain() + "</page>") << QStringList{ QStringLiteral("pg") };
    QTest::newRow("nested pages without positions")
        << pnml(place("q1") + transition("u1") + arc("b1", "q1", "u1") + "<page id=\"outer\">" + chain("a")
                + "<page id=\"inner\">" + chain("b") + "</page></page>")
        << QStringList{ QStringLiteral("top"), QStringLiteral("outer"), QStringLiteral("inner") };
    // Ids that would end a quoted DOT name, start a statement or a new line,
    // or name the DOT nodes the layout itself generates.
    QTest::newRow("hostile ids")
        << pnml(place("&quot;; rm -rf / #") + transition("t&#10;1 -&gt; n0 [pos=&quot;1,1&quot;]") + place("n0")
                + transition("}{") + place("n1;graph[rankdir=TB]")
                + arc("a1", "&quot;; rm -rf / #", "t&#10;1 -&gt; n0 [pos=&quot;1,1&quot;]")
                + arc("a2", "t&#10;1 -&gt; n0 [pos=&quot;1,1&quot;]", "n0") + arc("a3", "n0", "}{")
                + arc("a4", "}{", "n1;graph[rankdir=TB]"))
        << QStringList{ QStringLiteral("top") };
}

void tst_Layout::pages()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, laidOut);

    std::unique_ptr<Net> net = read(document);
    QVERIFY(net);
    const std::unique_ptr<Net> untouched = read(document);
    QCOMPARE(NetLayout::needsLayout(net.get()), !laidOut.isEmpty());

    const NetLayout::Result result = NetLayout::layoutNet(net.get());
    QCOMPARE(result.notice, QString());
    QCOMPARE(result.pagesLaidOut, laidOut.size());
    QCOMPARE(result.summary().isEmpty(), laidOut.isEmpty());

    const auto nets = namedNets(net.get());
    const auto originals = namedNets(untouched.get());
    QCOMPARE(nets.size(), originals.size());
    for (int n = 0; n < nets.size(); ++n) {
        const auto &[name, page] = nets.at(n);
        QCOMPARE(page->laidOut, laidOut.contains(name));
        if (!page->laidOut) {
            for (int i = 0; i < page->nodes.size(); ++i) {
                QCOMPARE(page->nodes.at(i)->x, originals.at(n).second->nodes.at(i)->x);
                QCOMPARE(page->nodes.at(i)->y, originals.at(n).second->nodes.at(i)->y);
            }
            continue;
        }
        QString why;
        QVERIFY2(nodesApart(page, &why), qPrintable(name + QLatin1String(": ") + why));
        // Layered from left to right: every arc of a chain points right.
        for (const Arc *arc : std::as_const(page->arcs)) {
            if (arc->source && arc->target)
                QVERIFY2(arc->source->x < arc->target->x, qPrintable(arc->id()));
        }
        // The picture starts at the origin, as drawn files do.
        int left = INT_MAX;
        int top = INT_MAX;
        for (const Connectable *node : std::as_const(page->nodes)) {
            left = std::min(left, node->rect().left());
            top = std::min(top, node->rect().top());
        }
        QCOMPARE(QPoint(left, top), QPoint(0, 0));
    }
}

void tst_Layout::everyNetOfADocument()
{
    PnmlReadResult document;
    document.precedingNets.push_back(read(pnml(chain())));
    document.net = read(pnml(place("q", "x=\"5\" y=\"5\"") + place("r", "x=\"105\" y=\"5\"")));
    document.precedingNets.push_back(read(pnml(chain())));
    QVERIFY(document.net && document.precedingNets[0] && document.precedingNets[1]);

    const NetLayout::Result result = NetLayout::layoutDocument(&document);
    QCOMPARE(result.pagesLaidOut, 2);
    QCOMPARE(result.programs, QStringList{ QStringLiteral("dot") });
    QCOMPARE(result.summary(), QStringLiteral("Positions computed by Graphviz (dot) for 2 pages"));
    QVERIFY(document.precedingNets[0]->laidOut);
    QVERIFY(document.precedingNets[1]->laidOut);
    QVERIFY(!document.net->laidOut);
}

void tst_Layout::engineChoice_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("arcs");
    QTest::addColumn<QString>("program");

    QTest::newRow("small") << 60 << 90 << QStringLiteral("dot");
    QTest::newRow("largest for dot") << NetLayout::DotMaxNodes << NetLayout::DotDenseArcsPerNode * NetLayout::DotMaxNodes
                                     << QStringLiteral("dot");
    QTest::newRow("one node too many for dot") << NetLayout::DotMaxNodes + 1 << 10 << QStringLiteral("sfdp");
    QTest::newRow("too densely joined for dot") << 100 << NetLayout::DotMaxArcs + 1 << QStringLiteral("sfdp");
    // dot's layers would stretch a page of four arcs a node into a tangle.
    QTest::newRow("dense page") << 200 << 800 << QStringLiteral("sfdp");
    QTest::newRow("three arcs a node") << 200 << 600 << QStringLiteral("dot");
    QTest::newRow("dense but small") << 20 << 100 << QStringLiteral("dot");
    QTest::newRow("largest for sfdp") << NetLayout::SfdpMaxNodes << 0 << QStringLiteral("sfdp");
    QTest::newRow("huge") << 100000 << 300000 << QStringLiteral("twopi");
}

void tst_Layout::engineChoice()
{
    QFETCH(int, nodes);
    QFETCH(int, arcs);
    QFETCH(QString, program);
    QCOMPARE(NetLayout::engineProgram(NetLayout::engineFor(nodes, arcs)), program);
}

void tst_Layout::largePage_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("program");

    QTest::newRow("force-directed") << NetLayout::DotMaxNodes + 150 << QStringLiteral("sfdp");
    QTest::newRow("radial") << NetLayout::SfdpMaxNodes + 1000 << QStringLiteral("twopi");
}

// The engines for large pages leave overlaps to the layout, which settles
// every node apart from the others.
void tst_Layout::largePage()
{
    QFETCH(int, count);
    QFETCH(QString, program);

    const std::unique_ptr<Net> net = meshNet(count, 40);
    const NetLayout::Result result = NetLayout::layoutNet(net.get());
    QCOMPARE(result.notice, QString());
    QCOMPARE(result.programs, QStringList{ program });
    QVERIFY(net->laidOut);
    // A sweep along x keeps the pairwise test short for thousands of nodes.
    QList<Connectable *> nodes = net->nodes;
    std::sort(nodes.begin(), nodes.end(), [](const Connectable *a, const Connectable *b) { return a->x < b->x; });
    for (int i = 0; i < nodes.size(); ++i) {
        const QRect a = nodes.at(i)->boundingRect();
        for (int j = i + 1; j < nodes.size() && nodes.at(j)->boundingRect().left() <= a.right(); ++j)
            QVERIFY2(!a.intersects(nodes.at(j)->boundingRect()),
                     qPrintable(nodes.at(i)->id() + QLatin1String(" overlaps ") + nodes.at(j)->id()));
    }
    // Neighbours stay near each other: the mean arc is a few node widths
    // long, not a random spread over the whole picture.
    double total = 0;
    for (const Arc *arc : std::as_const(net->arcs))
        total += QLineF(QPointF(arc->source->x, arc->source->y), QPointF(arc->target->x, arc->target->y)).length();
    const double mean = total / net->arcs.size();
    const QRect extent = [&] {
        QRect box;
        for (const Connectable *node : std::as_const(net->nodes))
            box = box.united(node->rect());
        return box;
    }();
    QVERIFY2(mean < 0.2 * std::max(extent.width(), extent.height()), qPrintable(QString::number(mean)));
    // And the picture is compact: a few free cells per node, not a page
    // too large to draw.
    const double cell = 32 + 28;
    QVERIFY2(double(extent.width()) * extent.height() < 6 * cell * cell * count,
             qPrintable(QStringLiteral("%1 x %2").arg(extent.width()).arg(extent.height())));
}

void tst_Layout::graphvizMisbehaves_data()
{
    QTest::addColumn<QByteArray>("script");   // the `dot` found; null: none
    QTest::addColumn<bool>("sfdp");           // the real sfdp beside it
    QTest::addColumn<int>("budgetMs");
    QTest::addColumn<int>("reserveMs");
    QTest::addColumn<QString>("notice");

    const QString rows = QStringLiteral(" Its nodes are set out in rows.");
    const QString bySfdp = QStringLiteral(" Laid out with sfdp instead.");
    const QByteArray failing("cat >/dev/null\necho 'Error: <stdin>: syntax error in line 3' >&2\nexit 1\n");
    const QString failed = QStringLiteral("Graphviz (dot) failed on page ``pg'': Error: <stdin>: syntax error in "
                                          "line 3.");
    // Plain output with every node of the chain, at `x` inches apart.
    auto nodesAt = [](const QByteArray &first, const QByteArray &others) {
        QByteArray script = "cat >/dev/null\necho 'graph 1 9 9'\necho 'node n0 " + first + " 0.3 0.3'\n";
        for (int i = 1; i < 5; ++i)
            script += "echo 'node n" + QByteArray::number(i) + ' ' + others + ' ' + QByteArray::number(i)
                      + " 0.3 0.3'\n";
        return script + "echo stop\n";
    };

    QTest::newRow("not installed") << QByteArray() << false << 5000 << -1 << MissingNotice;
    QTest::newRow("fails with a message") << failing << false << 5000 << -1 << failed + rows;
    QTest::newRow("fails, sfdp takes over") << failing << true << 5000 << -1 << failed + bySfdp;
    QTest::newRow("crashes silently")
        << QByteArray("kill -SEGV $$\n") << true << 5000 << -1
        << QStringLiteral("Graphviz (dot) failed on page ``pg'': it crashed.") + bySfdp;
    QTest::newRow("writes something else")
        << QByteArray("cat >/dev/null\necho 'graph 1 2 3'\necho 'node n0 1 2 0.3 0.3'\necho 'node x 1'\necho stop\n")
        << false << 5000 << -1
        << QStringLiteral("Graphviz (dot) failed on page ``pg'': its output gives positions for 1 of 5 nodes.")
               + rows;
    // A `dot` that sleeps stands for one that takes too long: it is given
    // the budget less the reserve, and sfdp the rest.
    QTest::newRow("runs out of time, sfdp takes over")
        << QByteArray("exec sleep 60\n") << true << 60000 << 59700
        << QStringLiteral("Graphviz (dot) ran out of time on page ``pg'' (the layout of a file may take 60 s).")
               + bySfdp;
    QTest::newRow("runs out of time")
        << QByteArray("exec sleep 60\n") << false << 300 << 0
        << QStringLiteral("Graphviz (dot) ran out of time on page ``pg'' (the layout of a file may take 0.3 s).")
               + rows;
    // Numbers the model cannot hold: rounded to int they would be undefined
    // behaviour, and every node would lie on one spot.
    QTest::newRow("numbers beyond the coordinate range")
        << nodesAt("1e300 1", "2") << true << 5000 << -1
        << QStringLiteral("Graphviz (dot) failed on page ``pg'': its output puts points beyond the coordinate "
                          "range of -10000000 to 10000000.")
               + bySfdp;
    // 100,000 inches either way are 7,200,000 units each: a picture of
    // 14,400,000.
    QTest::newRow("a picture wider than the coordinate range")
        << nodesAt("-100000 1", "100000") << true << 5000 << -1
        << QStringLiteral("Graphviz (dot) failed on page ``pg'': its output spreads the nodes beyond the "
                          "coordinate range of -10000000 to 10000000.")
               + bySfdp;
    QTest::newRow("output without end")
        << QByteArray("cat >/dev/null\nexec yes 'node n0 1 1 0.3 0.3'\n") << true << 60000 << -1
        << QStringLiteral("Graphviz (dot) failed on page ``pg'': it wrote more than 16 MiB.") + bySfdp;
    QTest::newRow("messages without end")
        << QByteArray("cat >/dev/null\nexec yes 'Warning: no end' >&2\n") << true << 60000 << -1
        << QStringLiteral("Graphviz (dot) failed on page ``pg'': it wrote more than 1 MiB of messages.") + bySfdp;
}

// The file still opens with its nodes apart, laid out by a faster engine or
// set out in rows without Graphviz, never heaped at the origin, and one
// line says why.
void tst_Layout::graphvizMisbehaves()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, sfdp);
    QFETCH(int, budgetMs);
    QFETCH(int, reserveMs);
    QFETCH(QString, notice);

    QTemporaryDir programs;
    QVERIFY(programs.isValid());
    if (!script.isNull())
        QVERIFY(writeScript(programs.filePath(QStringLiteral("dot")), script));
    if (sfdp) {
        const QString real = QStandardPaths::findExecutable(QStringLiteral("sfdp"));
        QVERIFY(!real.isEmpty());
        QVERIFY(writeScript(programs.filePath(QStringLiteral("sfdp")), "exec '" + real.toLocal8Bit() + "' \"$@\"\n"));
    }

    std::unique_ptr<Net> net = read(pnml("<page id=\"pg\">" + chain() + "</page>"));
    QVERIFY(net);
    Net *page = net->pages.value(0)->subNet.get();
    QVERIFY(page);
    NetLayout::Options options;
    options.searchPaths = { programs.path() };
    options.budgetMs = budgetMs;
    options.fallbackReserveMs = reserveMs;
    const NetLayout::Result result = NetLayout::layoutNet(net.get(), options);
    QCOMPARE(result.notice, notice);
    QCOMPARE(result.programs, sfdp ? QStringList{ QStringLiteral("sfdp") } : QStringList());
    QCOMPARE(result.pagesLaidOut, sfdp ? 1 : 0);
    QCOMPARE(result.pagesInRows, sfdp ? 0 : 1);
    QCOMPARE(result.summary(), sfdp ? QStringLiteral("Positions computed by Graphviz (sfdp) for 1 page. ") + notice
                                    : notice);
    QVERIFY(page->laidOut);
    QString why;
    QVERIFY2(nodesApart(page, &why), qPrintable(why));
}

void tst_Layout::cancel()
{
    QTemporaryDir programs;
    QVERIFY(programs.isValid());
    QVERIFY(writeScript(programs.filePath(QStringLiteral("dot")), "exec sleep 60\n"));
    std::unique_ptr<Net> net = read(pnml(chain() + "<page id=\"pg\">" + chain("b") + "</page>"));
    QVERIFY(net);

    std::atomic_bool cancel{ false };
    NetLayout::Options options;
    options.searchPaths = { programs.path() };
    options.cancel = &cancel;
    int progressCalls = 0;
    options.progress = [&progressCalls](int, int) { ++progressCalls; };
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const NetLayout::Result result = NetLayout::layoutNet(net.get(), options);
    canceller.join();
    QVERIFY(result.cancelled);
    QCOMPARE(result.pagesLaidOut, 0);
    // Both pages are done, in rows, and no Graphviz is started after the
    // cancel.
    QCOMPARE(result.pagesInRows, 2);
    QCOMPARE(result.runs, 1);
    QCOMPARE(progressCalls, 2);
    QCOMPARE(result.notice,
             QStringLiteral("The layout was cancelled: the pages not yet laid out are set out in rows."));
    QString why;
    QVERIFY2(nodesApart(net.get(), &why), qPrintable(why));
}

// One budget for the whole file, whatever the number of its pages and
// nets: once it is spent, no Graphviz is started, and the pages left are
// set out in rows at once. Every program here would sleep for a minute;
// each start is counted in a log.
void tst_Layout::budgetCoversTheWholeFile()
{
    QTemporaryDir programs;
    QVERIFY(programs.isValid());
    const QString log = programs.filePath(QStringLiteral("started"));
    for (const char *program : { "dot", "sfdp", "twopi" }) {
        QVERIFY(writeScript(programs.filePath(QString::fromLatin1(program)),
                            "echo " + QByteArray(program) + " >>'" + log.toLocal8Bit() + "'\nexec sleep 60\n"));
    }
    PnmlReadResult document;
    document.precedingNets.push_back(read(pnml("<page id=\"pg1\">" + chain("1") + "</page><page id=\"pg2\">"
                                               + chain("2") + "</page>")));
    document.net = read(pnml("<page id=\"pg3\">" + chain("3") + "</page><page id=\"pg4\">" + chain("4")
                             + "</page>"));
    QVERIFY(document.net && document.precedingNets[0]);

    NetLayout::Options options;
    options.searchPaths = { programs.path() };
    // `dot` is stopped after 300 ms; the faster engines may go on to 3 s.
    options.budgetMs = 3000;
    options.fallbackReserveMs = 2700;
    int progressCalls = 0;
    options.progress = [&progressCalls](int done, int total) {
        QCOMPARE(total, 6);
        QCOMPARE(done, ++progressCalls);
    };
    const NetLayout::Result result = NetLayout::layoutDocument(&document, options);
    // Two tops of two page boxes each, in rows, and four pages that ran out.
    QCOMPARE(result.pagesLaidOut, 0);
    QCOMPARE(result.pagesInRows, 6);
    QCOMPARE(progressCalls, 6);
    QCOMPARE(result.fallbacks, 4);
    QCOMPARE(result.notice, QStringLiteral("Graphviz (dot) ran out of time on page ``pg1'' (the layout of a file "
                                           "may take 3 s). Its nodes are set out in rows. 3 more pages could "
                                           "not be laid out as planned either."));
    QFile started(log);
    QVERIFY(started.open(QIODevice::ReadOnly));
    const QList<QByteArray> runs = started.readAll().split('\n');
    // `dot` once, sfdp at most once (it has until the end of the budget),
    // twopi never: no time was left for it.
    QCOMPARE(runs.count("dot"), 1);
    QVERIFY(runs.count("sfdp") <= 1);
    QCOMPARE(runs.count("twopi"), 0);
    QCOMPARE(result.runs, int(runs.count("dot") + runs.count("sfdp")));
    for (Net *top : { document.precedingNets[0].get(), document.net.get() }) {
        for (const auto &[name, page] : namedNets(top)) {
            QString why;
            QVERIFY2(page->laidOut, qPrintable(name));
            QVERIFY2(nodesApart(page, &why), qPrintable(name + QLatin1String(": ") + why));
        }
    }
}

void tst_Layout::splineBendPoints_data()
{
    QTest::addColumn<QByteArray>("script"); // the `dot` found; null: the real one

    // A spline of three segments from n0 at (1, 1) to n1 at (3, 1) inches
    // that goes up to y = 2 and along: each segment is straight (its inner
    // control points lie on its ends), so the polyline keeps the two
    // corners (1.5, 2) and (2.5, 2), 36 and 108 units right of n0 and 72
    // above it, and drops the middles and the point on the straight run.
    QTest::newRow("the spline's corners")
        << QByteArray("cat >/dev/null\necho 'graph 1 4 3'\necho 'node n0 1 1 0.5 0.5 \"\" solid box black "
                      "lightgrey'\necho 'node n1 3 1 0.5 0.5 \"\" solid box black lightgrey'\necho 'edge n0 n1 10 "
                      "1.5 1 1.5 1 1.5 2 1.5 2 1.5 2 2.5 2 2.5 2 2.5 2 2.5 1 2.5 1 solid black'\necho stop\n");
    QTest::newRow("dot's own route") << QByteArray();
}

// Arcs follow `dot`'s routes, which go around the nodes in their way.
void tst_Layout::splineBendPoints()
{
    QFETCH(QByteArray, script);

    QTemporaryDir programs;
    QVERIFY(programs.isValid());
    NetLayout::Options options;
    if (!script.isNull()) {
        QVERIFY(writeScript(programs.filePath(QStringLiteral("dot")), script));
        options.searchPaths = { programs.path() };
        std::unique_ptr<Net> net = read(pnml(place("p1") + place("p2") + arc("a1", "p1", "p2")));
        QVERIFY(net);
        const NetLayout::Result result = NetLayout::layoutNet(net.get(), options);
        QCOMPARE(result.notice, QString());
        const Connectable *from = net->nodes.at(0);
        QCOMPARE(net->arcs.at(0)->bendPoints(),
                 (QList<QPoint>{ QPoint(from->x + 36, from->y - 72), QPoint(from->x + 108, from->y - 72) }));
        return;
    }
    // A chain with a second way from its first place to its middle, and an
    // arc from its first place to its last transition that `dot` leads
    // around the nodes between.
    std::unique_ptr<Net> net = read(pnml(chain() + transition("t0") + arc("long", "p1", "t2")
                                         + arc("c", "t0", "p2") + arc("d", "p1", "t0")));
    QVERIFY(net);
    const NetLayout::Result result = NetLayout::layoutNet(net.get(), options);
    QCOMPARE(result.notice, QString());
    QCOMPARE(result.programs, QStringList{ QStringLiteral("dot") });
    const Arc *longArc = nullptr;
    for (const Arc *arc : std::as_const(net->arcs)) {
        if (arc->id() == QLatin1String("long"))
            longArc = arc;
    }
    QVERIFY(longArc);
    QVERIFY(!longArc->bendPoints().isEmpty());
    const QList<QPointF> line = longArc->points();
    for (const Connectable *node : std::as_const(net->nodes)) {
        if (node == longArc->source || node == longArc->target)
            continue;
        const QRectF box = QRectF(node->rect());
        for (int i = 0; i + 1 < line.size(); ++i) {
            // Samples along each piece of the polyline, a unit apart.
            const QLineF piece(line.at(i), line.at(i + 1));
            for (double t = 0; t <= 1; t += 1 / std::max(1.0, piece.length()))
                QVERIFY2(!box.contains(piece.pointAt(t)), qPrintable(node->id()));
        }
    }
}

// A level made of page boxes alone, as a file of several modules has at its
// top, is set out in rows of about equal count in the file's order, with
// no Graphviz at all.
void tst_Layout::pageBoxRows_data()
{
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QList<int>>("rowSizes");

    QTest::newRow("two") << 2 << QList<int>{ 2 };
    QTest::newRow("nine") << 9 << QList<int>{ 3, 3, 3 };
    QTest::newRow("ten") << 10 << QList<int>{ 4, 4, 2 };
}

void tst_Layout::pageBoxRows()
{
    QFETCH(int, boxes);
    QFETCH(QList<int>, rowSizes);

    QByteArray content;
    for (int i = 0; i < boxes; ++i) {
        const QByteArray suffix = QByteArray::number(i);
        content += "<page id=\"pg" + suffix + "\">" + chain(suffix) + "</page>";
    }
    std::unique_ptr<Net> net = read(pnml(content));
    QVERIFY(net);
    QTemporaryDir noPrograms;
    NetLayout::Options options;
    options.searchPaths = { noPrograms.path() };
    const NetLayout::Result result = NetLayout::layoutNet(net.get(), options);
    QCOMPARE(result.pagesInRows, 1 + boxes);
    QVERIFY(net->laidOut);

    QList<int> sizes;
    int rowY = INT_MIN;
    const Connectable *previous = nullptr;
    for (const Connectable *node : std::as_const(net->nodes)) {
        if (node->y != rowY) {
            QVERIFY(node->y > rowY);
            rowY = node->y;
            sizes.append(0);
        } else {
            QVERIFY(node->x > previous->x);
        }
        ++sizes.last();
        previous = node;
    }
    QCOMPARE(sizes, rowSizes);
    QString why;
    QVERIFY2(nodesApart(net.get(), &why), qPrintable(why));
}

// A drawn page where a node or two have no position, as workflow editors
// write a sub-process's page box beside its transition: the drawing stays,
// the others go below it, and Graphviz is not needed.
void tst_Layout::fewNodesWithoutPosition()
{
    const QByteArray drawn = place("p1", "x=\"40\" y=\"40\"") + place("p2", "x=\"200\" y=\"40\"")
                             + place("p3", "x=\"40\" y=\"160\"") + place("p4", "x=\"200\" y=\"160\"")
                             + place("p5", "x=\"120\" y=\"100\"") + place("p6", "x=\"300\" y=\"100\"");
    std::unique_ptr<Net> net = read(pnml(drawn + "<page id=\"sub\">" + chain() + "</page>"));
    QVERIFY(net);
    QTemporaryDir noPrograms;
    NetLayout::Options options;
    options.searchPaths = { noPrograms.path() };
    const NetLayout::Result result = NetLayout::layoutNet(net.get(), options);
    // The page's own net has no positions at all: set out in rows, as
    // there is no Graphviz here.
    QCOMPARE(result.pagesCompleted, 1);
    QCOMPARE(result.pagesInRows, 1);
    QCOMPARE(result.runs, 0);
    const QList<QPoint> given{ { 40, 40 }, { 200, 40 }, { 40, 160 }, { 200, 160 }, { 120, 100 }, { 300, 100 } };
    for (int i = 0; i < given.size(); ++i)
        QCOMPARE(QPoint(net->nodes.at(i)->x, net->nodes.at(i)->y), given.at(i));
    const Connectable *box = net->nodes.last();
    QCOMPARE(box->kind, Connectable::PageKind);
    QVERIFY2(box->rect().top() > 160 + 10, qPrintable(QString::number(box->y)));
    QCOMPARE(box->rect().left(), 40 - 10);
    QString why;
    QVERIFY2(nodesApart(net.get(), &why), qPrintable(why));
}

void tst_Layout::openingNet_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("opensOn"); // the id of the page; "top" for the top level

    QTest::newRow("a net of its own") << pnml(chain()) << QStringLiteral("top");
    QTest::newRow("one page around the net") << pnml("<page id=\"pg\">" + chain() + "</page>")
                                             << QStringLiteral("pg");
    QTest::newRow("a page in a page around the net")
        << pnml("<page id=\"outer\"><page id=\"inner\">" + chain() + "</page></page>") << QStringLiteral("inner");
    QTest::newRow("three levels")
        << pnml("<page id=\"a\"><page id=\"b\"><page id=\"c\">" + chain() + "</page></page></page>")
        << QStringLiteral("c");
    QTest::newRow("a page beside a place")
        << pnml("<page id=\"outer\">" + place("q") + "<page id=\"inner\">" + chain() + "</page></page>")
        << QStringLiteral("outer");
    QTest::newRow("two pages") << pnml("<page id=\"a\">" + chain("a") + "</page><page id=\"b\">" + chain("b")
                                       + "</page>")
                               << QStringLiteral("top");
    QTest::newRow("a wrapped empty page") << pnml("<page id=\"pg\"/>") << QStringLiteral("pg");
}

void tst_Layout::openingNet()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, opensOn);
    std::unique_ptr<Net> net = read(document);
    QVERIFY(net);
    Net *opened = marula::openingNet(net.get());
    QString name;
    for (const auto &[pageName, page] : namedNets(net.get())) {
        if (page == opened)
            name = pageName;
    }
    QCOMPARE(name, opensOn);
    QCOMPARE(isLonePageWrapper(net.get()), opensOn != QLatin1String("top"));
}

// The converter runs the same layout: a `dot` that writes without end is
// stopped, the page is laid out by sfdp, the picture is written, and the
// user is told.
void tst_Layout::converterStopsEndlessOutput()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    // Alone on the PATH: the script names its programs in full.
    QVERIFY(writeScript(bin + QStringLiteral("/dot"), "/bin/cat >/dev/null\nexec /usr/bin/yes 'node n0 1 1 0.3 0.3'\n"));
    const QString sfdp = QStandardPaths::findExecutable(QStringLiteral("sfdp"));
    QVERIFY(!sfdp.isEmpty());
    QVERIFY(writeScript(bin + QStringLiteral("/sfdp"), "exec '" + sfdp.toLocal8Bit() + "' \"$@\"\n"));
    const QString path = dir.filePath(QStringLiteral("bare.pnml"));
    QVERIFY(writeFile(path, pnml(chain())));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), bin);
    const ConvertRun run = runConvert({ QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("png"), path },
                                      dir.path(), environment);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, path + QStringLiteral(": Graphviz (dot) failed on page ``top'': it wrote more than 16 MiB. "
                                            "Laid out with sfdp instead.\n"));
    QVERIFY(!QImage(dir.filePath(QStringLiteral("bare.png"))).isNull());
}

void tst_Layout::corpusWithoutPositions_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("process-mining export") << QStringLiteral("pm4py-roadtraffic.pnml");
    QTest::newRow("ids with spaces") << QStringLiteral("pm4py-stochastic.pnml");
    QTest::newRow("coloured net") << QStringLiteral("mcc-philosophers-col50.pnml");
}

void tst_Layout::corpusWithoutPositions()
{
    QFETCH(QString, file);
    const QString path = realWorldFile(file);
    if (!QFileInfo::exists(path))
        QSKIP("Neither tests/data/realworld nor the shared PNML corpus (../shared/corpus) holds this file.");
    PnmlReadResult read = readPnmlFile(path);
    QCOMPARE(read.status, PnmlReadResult::Ok);
    QVERIFY(NetLayout::needsLayout(read.net.get()));

    const NetLayout::Result result = NetLayout::layoutDocument(&read);
    QCOMPARE(result.notice, QString());
    QVERIFY(result.pagesLaidOut >= 1);
    int nodesLaidOut = 0;
    for (const auto &[name, net] : namedNets(read.net.get())) {
        if (!net->laidOut)
            continue;
        QSet<QPoint> positions;
        for (const Connectable *node : std::as_const(net->nodes))
            positions.insert(QPoint(node->x, node->y));
        QCOMPARE(positions.size(), net->nodes.size());
        QString why;
        QVERIFY2(nodesApart(net, &why), qPrintable(why));
        nodesLaidOut += int(net->nodes.size());
    }
    QVERIFY(nodesLaidOut > 1);
}

} // namespace marula

QTEST_MAIN(marula::tst_Layout)
#include "tst_layout.moc"
