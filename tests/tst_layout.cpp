// Automatic layout of pages whose file gives no positions, with Graphviz
// as a separate program: which pages are laid out, what the positions look
// like, and what the user is told when Graphviz is missing, fails or hangs.

#include "layout/netlayout.h"
#include "model/arc.h"
#include "model/net.h"
#include "model/page.h"
#include "pnml/pnmlreader.h"
#include "modelutil.h"
#include "testutil.h"

#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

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

const QString MissingNotice = QStringLiteral("Graphviz is not installed: nodes without positions are drawn at the "
                                             "origin. Install the package graphviz.");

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
    void graphvizUnusable_data();
    void graphvizUnusable();
    void cancel();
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
    // The corpus files hold much the reader reports and skips.
    if (qstrcmp(QTest::currentTestFunction(), "corpusWithoutPositions") != 0)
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
    QTest::newRow("one position leaves the page alone")
        << pnml(place("p0", "x=\"300\" y=\"40\"") + chain()) << QStringList();
    QTest::newRow("lone node") << pnml(place("p1")) << QStringList();
    QTest::newRow("every node on the same spot")
        << pnml(place("p1", "x=\"100\" y=\"100\"") + place("p2", "x=\"100\" y=\"100\"")
                + place("p3", "x=\"100\" y=\"100\"") + arc("a1", "p1", "p2"))
        << QStringList{ QStringLiteral("top") };
    QTest::newRow("two of four nodes on one spot left alone")
        << pnml(place("p1", "x=\"100\" y=\"100\"") + place("p2", "x=\"100\" y=\"100\"")
                + place("p3", "x=\"200\" y=\"100\"") + place("p4", "x=\"300\" y=\"100\""))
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
    document.net = read(pnml(place("q", "x=\"5\" y=\"5\"") + chain()));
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
    QTest::newRow("largest for dot") << NetLayout::DotMaxNodes << NetLayout::DotMaxArcs << QStringLiteral("dot");
    QTest::newRow("one node too many for dot") << NetLayout::DotMaxNodes + 1 << 10 << QStringLiteral("sfdp");
    QTest::newRow("too densely joined for dot") << 100 << NetLayout::DotMaxArcs + 1 << QStringLiteral("sfdp");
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

void tst_Layout::graphvizUnusable_data()
{
    QTest::addColumn<QByteArray>("script");   // the `dot` found; null: none
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("notice");

    QTest::newRow("not installed") << QByteArray() << 5000 << MissingNotice;
    QTest::newRow("fails with a message")
        << QByteArray("cat >/dev/null\necho 'Error: <stdin>: syntax error in line 3' >&2\nexit 1\n") << 5000
        << QStringLiteral("Graphviz (dot) failed on page ``pg'': Error: <stdin>: syntax error in line 3. Its nodes "
                          "are drawn at the origin.");
    QTest::newRow("crashes silently") << QByteArray("kill -SEGV $$\n") << 5000
                                      << QStringLiteral("Graphviz (dot) failed on page ``pg'': it crashed. Its nodes "
                                                        "are drawn at the origin.");
    QTest::newRow("writes something else")
        << QByteArray("cat >/dev/null\necho 'graph 1 2 3'\necho 'node n0 1 2 0.3 0.3'\necho 'node x 1'\necho stop\n")
        << 5000
        << QStringLiteral("Graphviz (dot) failed on page ``pg'': its output gives positions for 1 of 5 nodes. Its "
                          "nodes are drawn at the origin.");
    QTest::newRow("hangs") << QByteArray("exec sleep 60\n") << 300
                           << QStringLiteral("Graphviz (dot) took longer than 0.3 s on page ``pg'': its nodes are "
                                             "drawn at the origin.");
}

// The file still opens, with the nodes where the file left them and one
// line that says why.
void tst_Layout::graphvizUnusable()
{
    QFETCH(QByteArray, script);
    QFETCH(int, timeoutMs);
    QFETCH(QString, notice);

    QTemporaryDir programs;
    QVERIFY(programs.isValid());
    if (!script.isNull())
        QVERIFY(writeScript(programs.filePath(QStringLiteral("dot")), script));

    std::unique_ptr<Net> net = read(pnml("<page id=\"pg\">" + chain() + "</page>"));
    QVERIFY(net);
    Net *page = net->pages.value(0)->subNet.get();
    QVERIFY(page);
    NetLayout::Options options;
    options.searchPaths = { programs.path() };
    options.timeoutMs = timeoutMs;
    const NetLayout::Result result = NetLayout::layoutNet(net.get(), options);
    QCOMPARE(result.notice, notice);
    QCOMPARE(result.summary(), notice);
    QCOMPARE(result.pagesLaidOut, 0);
    QVERIFY(!page->laidOut);
    for (const Connectable *node : std::as_const(page->nodes))
        QCOMPARE(QPoint(node->x, node->y), QPoint(0, 0));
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
    QCOMPARE(progressCalls, 0);
    QCOMPARE(result.notice,
             QStringLiteral("The layout was cancelled: nodes without positions are drawn at the origin."));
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

QTEST_MAIN(tst_Layout)
#include "tst_layout.moc"
