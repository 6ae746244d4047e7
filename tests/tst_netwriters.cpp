// The writers that keep a net for other tools: PNML read back into the
// same model, DOT read back by Graphviz at the same positions, and the
// converter's -f pnml, which never writes over its input.
#include "export/dotwriter.h"
#include "export/pnmlwriter.h"
#include "layout/drawablenets.h"
#include "model/arc.h"
#include "model/connectable.h"
#include "model/net.h"
#include "model/netjson.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"
#include "pnml/pnmlreader.h"

#include "testutil.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace marula {

namespace {

QString dataPath(const QString &name)
{
    return QStringLiteral(MARULA_EXAMPLES_DIR "/../tests/data/") + name;
}

// A small net in the workflow dialect without positions: three nodes on one
// page, which the loader lays out.
const QByteArray Unplaced =
    "<?xml version=\"1.0\"?>\n"
    "<pnml><net id=\"n\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\"><page id=\"pg\">\n"
    "  <place id=\"p1\"><initialMarking><text>2</text></initialMarking></place>\n"
    "  <transition id=\"t1\"><name><text>Go</text></name></transition>\n"
    "  <place id=\"p2\"/>\n"
    "  <arc id=\"a1\" source=\"p1\" target=\"t1\"><inscription><text>2</text></inscription></arc>\n"
    "  <arc id=\"a2\" source=\"t1\" target=\"p2\"/>\n"
    "</page></net></pnml>\n";

// Parallel arcs the reader merges (both directions, with and without
// inscriptions), the kinds the standard cannot express, and a high-level
// label.
const QByteArray Merged =
    "<?xml version=\"1.0\"?>\n"
    "<pnml><net id=\"n\" type=\"http://www.pnml.org/version-2009/grammar/symmetricnet\"><page id=\"pg\">\n"
    "  <place id=\"p\"><graphics><position x=\"40\" y=\"40\"/></graphics>\n"
    "    <hlinitialMarking><text>3 of x</text></hlinitialMarking><type><text>Colour</text></type></place>\n"
    "  <place id=\"q\"><graphics><position x=\"40\" y=\"140\"/></graphics></place>\n"
    "  <transition id=\"t\"><graphics><position x=\"140\" y=\"40\"/></graphics><condition><text>x &lt;&gt; y</text></condition></transition>\n"
    "  <arc id=\"a1\" source=\"p\" target=\"t\"><hlinscription><text>x</text></hlinscription></arc>\n"
    "  <arc id=\"a2\" source=\"p\" target=\"t\"/>\n"
    "  <arc id=\"a3\" source=\"t\" target=\"p\"><hlinscription><text>y</text></hlinscription></arc>\n"
    "  <arc id=\"a4\" source=\"q\" target=\"t\" type=\"inhibitor\"/>\n"
    "  <arc id=\"a5\" source=\"t\" target=\"q\" type=\"reset\"/>\n"
    "</page></net></pnml>\n";

// A symmetric net whose labels are terms: declarations of a sort and a
// variable, a place's sort and marking term, an arc term and a guard, each
// label also with its text. The labels' subtrees are what must come back
// unchanged.
const char HlDeclarations[] =
    "<declaration>\n"
    "      <structure><declarations>\n"
    "        <namedsort id=\"Colour\" name=\"Colour\"><cyclicenumeration>\n"
    "          <feconstant id=\"red\" name=\"red\"/><feconstant id=\"blue\" name=\"blue\"/>\n"
    "        </cyclicenumeration></namedsort>\n"
    "        <variabledecl id=\"vx\" name=\"x\"><usersort declaration=\"Colour\"/></variabledecl>\n"
    "      </declarations></structure>\n"
    "    </declaration>";
const char HlSort[] =
    "<type><text>Colour</text><structure><usersort declaration=\"Colour\"/></structure></type>";
const char HlMarking[] =
    "<hlinitialMarking>\n"
    "        <text>1'red</text>\n"
    "        <structure><numberof><subterm><numberconstant value=\"1\"><positive/></numberconstant></subterm>"
    "<subterm><useroperator declaration=\"red\"/></subterm></numberof></structure>\n"
    "      </hlinitialMarking>";
const char HlInscription[] =
    "<hlinscription><text>x</text><structure><variable refvariable=\"vx\"/></structure></hlinscription>";
const char HlGuard[] =
    "<condition><structure><inequality><subterm><variable refvariable=\"vx\"/></subterm>"
    "<subterm><useroperator declaration=\"blue\"/></subterm></inequality></structure></condition>";

QByteArray highLevelNet()
{
    return QByteArray("<?xml version=\"1.0\"?>\n"
                      "<pnml xmlns=\"http://www.pnml.org/version-2009/grammar/pnml\">\n"
                      "<net id=\"n\" type=\"http://www.pnml.org/version-2009/grammar/symmetricnet\">\n"
                      "  <page id=\"pg\">\n    ")
        + HlDeclarations
        + "\n    <place id=\"p\"><graphics><position x=\"40\" y=\"40\"/></graphics>\n      " + HlSort
        + "\n      " + HlMarking
        + "\n    </place>\n"
          "    <transition id=\"t\"><graphics><position x=\"140\" y=\"40\"/></graphics>"
        + HlGuard
        + "</transition>\n"
          "    <arc id=\"a\" source=\"p\" target=\"t\">"
        + HlInscription
        + "</arc>\n"
          "  </page>\n</net>\n</pnml>\n";
}

// The model as --dump gives it, for the nets the reader kept.
QJsonObject dump(const PnmlReadResult &read)
{
    return netToJson(read.net.get(), read.netName, read.precedingNets);
}

QList<const Net *> topNets(const PnmlReadResult &read)
{
    QList<const Net *> nets;
    for (const std::unique_ptr<Net> &net : read.precedingNets)
        nets.append(net.get());
    nets.append(read.net.get());
    return nets;
}

// What the standard (or our writing of it) cannot carry, taken out of a
// dump before it is compared with the dump of the written file:
// - arcs whose ends the reader could not find: the model has no end to
//   name, so they are not written;
// - line ends inside texts: XML reads a written carriage return and line
//   feed as a line feed alone;
// - arcs the reader derives one level up from arcs at reference places
//   (ids ending in "_fake" and a number): not written, derived anew, which
//   may merge them with a real arc in another order.
QJsonValue withoutUnwritable(const QJsonValue &value)
{
    if (value.isArray()) {
        QJsonArray result;
        for (const QJsonValue &item : value.toArray()) {
            const QJsonObject object = item.toObject();
            if (object.contains(QStringLiteral("arcType"))) {
                const bool loose = object.value(QStringLiteral("source")).isNull()
                                   || object.value(QStringLiteral("target")).isNull();
                const bool derived = object.value(QStringLiteral("id")).toString().contains(QStringLiteral("_fake"));
                if (loose || derived)
                    continue;
            }
            result.append(withoutUnwritable(item));
        }
        return result;
    }
    if (value.isString())
        return value.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (value.isObject()) {
        QJsonObject result = value.toObject();
        for (auto it = result.begin(); it != result.end(); ++it)
            it.value() = withoutUnwritable(it.value());
        return result;
    }
    return value;
}

// The first place where two dumps differ, as a path of keys, with both
// values; empty when they are the same.
QString firstDifference(const QJsonValue &a, const QJsonValue &b, const QString &path = QStringLiteral("$"))
{
    if (a == b)
        return QString();
    if (a.isObject() && b.isObject()) {
        const QJsonObject x = a.toObject();
        const QJsonObject y = b.toObject();
        for (const QString &key : x.keys()) {
            const QString found = firstDifference(x.value(key), y.value(key), path + QLatin1Char('.') + key);
            if (!found.isEmpty())
                return found;
        }
    } else if (a.isArray() && b.isArray()) {
        const QJsonArray x = a.toArray();
        const QJsonArray y = b.toArray();
        for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
            const QString found = firstDifference(x.at(i), y.at(i), path + QStringLiteral("[%1]").arg(i));
            if (!found.isEmpty())
                return found;
        }
        if (x.size() != y.size())
            return path + QStringLiteral(": %1 items, then %2").arg(x.size()).arg(y.size());
    }
    const auto text = [](const QJsonValue &value) {
        return QString::fromUtf8(QJsonDocument(QJsonArray{ value }).toJson(QJsonDocument::Compact)).left(300);
    };
    return path + QStringLiteral(": ") + text(a) + QStringLiteral(" became ") + text(b);
}

// The dump streamed compactly, for nets too deep or too big for
// QJsonDocument to compare cheaply.
QByteArray streamedDump(const PnmlReadResult &read)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeNetJson(&buffer, read.net.get(), read.netName, JsonLayout::Compact, nullptr, &read.precedingNets);
    return buffer.data();
}

// The ids of the transitions read as silent steps, on every page of the
// nets kept; the dump does not show them, the picture does.
QStringList silentTransitions(const PnmlReadResult &read)
{
    QStringList ids;
    const std::function<void(const Net &)> walk = [&](const Net &net) {
        for (const Connectable *node : net.nodes) {
            if (const Transition *transition = node->asTransition(); transition && transition->silent)
                ids.append(transition->id());
            if (const Page *page = node->asPage(); page && page->subNet)
                walk(*page->subNet);
        }
    };
    for (const Net *net : topNets(read))
        walk(*net);
    return ids;
}

// Writes what the reader kept of `path` as PNML into `dir`, reads it back
// and compares the dumps and the silent steps; an empty text when they
// agree, else why not.
QString roundTripProblem(const QString &path, const QString &dir)
{
    const PnmlReadResult read = readPnmlFile(path);
    if (read.status != PnmlReadResult::Ok || !read.net)
        return QString(); // nothing kept, nothing to write
    const QString written = QDir(dir).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".out.pnml"));
    QString error;
    if (!writePnmlDocument(topNets(read), written, &error))
        return QStringLiteral("not written: ") + error;
    const PnmlReadResult again = readPnmlFile(written);
    if (again.status != PnmlReadResult::Ok)
        return QStringLiteral("not read back: ") + again.error;
    if (silentTransitions(read) != silentTransitions(again))
        return QStringLiteral("silent steps %1 became %2")
            .arg(silentTransitions(read).join(u' '), silentTransitions(again).join(u' '));
    if (streamedDump(read) == streamedDump(again))
        return QString();
    return firstDifference(withoutUnwritable(dump(read)), withoutUnwritable(dump(again)));
}

// The place of that id on any page of `net`; null when there is none.
const Place *findPlace(const Net &net, const QString &id)
{
    for (const Connectable *node : net.nodes) {
        if (const Place *place = node->asPlace(); place && place->id() == id)
            return place;
        if (const Page *page = node->asPage(); page && page->subNet) {
            if (const Place *found = findPlace(*page->subNet, id))
                return found;
        }
    }
    return nullptr;
}

QList<QPair<QString, QPoint>> positions(const Net &net)
{
    QList<QPair<QString, QPoint>> result;
    for (const Connectable *node : net.nodes)
        result.append({ node->id(), QPoint(node->x, node->y) });
    return result;
}

} // namespace

class tst_NetWriters : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void pnmlRoundTrip_data();
    void pnmlRoundTrip();
    void corpusRoundTrip();
    void highLevelLabelsKeptAsRead();
    void computedPositionsKept();
    void dotReadBackByGraphviz();
    void converterWritesPnmlOncePerNet();
    void converterNeverReplacesItsInput();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_NetWriters::init()
{
    // What the reader passes over in other tools' files is not the subject.
    QLoggingCategory::setFilterRules(QStringLiteral("marula.pnml=false"));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_NetWriters::pnmlRoundTrip_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("fixture");
    QTest::newRow("merged arcs, arc kinds, high-level labels") << QString() << Merged;
    QTest::newRow("high-level terms and declarations") << QString() << highLevelNet();
    // Silent by its writer's mark alone: named, in a place/transition net.
    QTest::newRow("silent step with a name")
        << QString()
        << QByteArray("<pnml><net id=\"n\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\"><page id=\"pg\">"
                      "<transition id=\"t\"><name><text>skip_1</text></name><toolspecific tool=\"ProM\" "
                      "version=\"6.4\" activity=\"$invisible$\"/></transition></page></net></pnml>");
    QTest::newRow("example: workflow extensions, pages, references")
        << QStringLiteral(MARULA_EXAMPLES_DIR "/order-handling.pnml") << QByteArray();
    const QDir data(QStringLiteral(MARULA_EXAMPLES_DIR "/../tests/data"));
    for (const QString &name : data.entryList({ QStringLiteral("*.pnml") }, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(name)) << data.filePath(name) << QByteArray();
    for (const QString &path : realWorldFiles())
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path << QByteArray();
}

void tst_NetWriters::pnmlRoundTrip()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, fixture);
    if (path.isEmpty()) {
        path = m_dir->filePath(QStringLiteral("fixture.pnml"));
        QVERIFY(writeFile(path, fixture));
    }
    const QString problem = roundTripProblem(path, m_dir->path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void tst_NetWriters::corpusRoundTrip()
{
    SKIP_WITHOUT_CORPUS();
    QStringList problems;
    for (const QString &path : corpusFiles()) {
        const QString problem = roundTripProblem(path, m_dir->path());
        if (!problem.isEmpty())
            problems.append(QFileInfo(path).fileName() + QStringLiteral(": ") + problem);
        QFile::remove(QDir(m_dir->path()).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".out.pnml")));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void tst_NetWriters::highLevelLabelsKeptAsRead()
{
    const QString original = m_dir->filePath(QStringLiteral("symmetric.pnml"));
    QVERIFY(writeFile(original, highLevelNet()));
    const PnmlReadResult read = readPnmlFile(original);
    QCOMPARE(read.status, PnmlReadResult::Ok);
    const QString written = m_dir->filePath(QStringLiteral("written.pnml"));
    QString error;
    QVERIFY2(writePnmlDocument(topNets(read), written, &error), qPrintable(error));

    // Each label's subtree stands in the written file as the fixture wrote
    // it, its white space and the structure of its term included.
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char *subtree : { HlDeclarations, HlSort, HlMarking, HlInscription, HlGuard })
        QVERIFY2(text.contains(subtree), subtree);
    QCOMPARE(text.count("<declaration>"), 1);

    // Read again, the terms print as before, and writing once more changes
    // nothing.
    const PnmlReadResult again = readPnmlFile(written);
    QCOMPARE(again.status, PnmlReadResult::Ok);
    const Place *place = findPlace(*again.net, QStringLiteral("p"));
    const Place *before = findPlace(*read.net, QStringLiteral("p"));
    QVERIFY(place && before);
    QVERIFY(!before->markingText.isEmpty());
    QCOMPARE(place->markingText.get(), before->markingText.get());
    QCOMPARE(place->sortText.get(), before->sortText.get());
    QCOMPARE(place->rawLabels.get(), QString::fromUtf8(HlSort) + QString::fromUtf8(HlMarking));
    const QString rewritten = m_dir->filePath(QStringLiteral("rewritten.pnml"));
    QVERIFY2(writePnmlDocument(topNets(again), rewritten, &error), qPrintable(error));
    QFile second(rewritten);
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(second.readAll(), text);

    // A place/transition net keeps no labels as written.
    const QString pt = m_dir->filePath(QStringLiteral("pt.pnml"));
    QVERIFY(writeFile(pt, Unplaced));
    const PnmlReadResult plain = readPnmlFile(pt);
    QCOMPARE(plain.status, PnmlReadResult::Ok);
    const std::function<void(const Net &)> noneKept = [&](const Net &level) {
        QVERIFY(level.rawDeclarations.isNull());
        for (const Connectable *node : level.nodes) {
            if (const Place *p = node->asPlace())
                QVERIFY(p->rawLabels.isNull());
            if (const Page *page = node->asPage(); page && page->subNet)
                noneKept(*page->subNet);
        }
        for (const Arc *arc : level.arcs)
            QVERIFY(arc->rawLabels.isNull());
    };
    noneKept(*plain.net);
}

void tst_NetWriters::computedPositionsKept()
{
    const QString path = m_dir->filePath(QStringLiteral("unplaced.pnml"));
    QVERIFY(writeFile(path, Unplaced));
    const DrawableNets loaded = loadDrawableNets(path);
    QVERIFY(loaded.read.net);
    const Net *page = openingNet(loaded.read.net.get());
    QVERIFY(page->laidOut);
    const auto laidOut = positions(*page);
    // Not all on one spot: the layout placed them.
    QVERIFY(laidOut.at(0).second != laidOut.at(1).second);

    const QString written = m_dir->filePath(QStringLiteral("kept.pnml"));
    QString error;
    QVERIFY2(writePnmlNet(page, written, &error), qPrintable(error));
    const PnmlReadResult again = readPnmlFile(written);
    QCOMPARE(again.status, PnmlReadResult::Ok);
    const Net *reread = openingNet(again.net.get());
    QCOMPARE(positions(*reread), laidOut);
    for (const Connectable *node : reread->nodes)
        QVERIFY2(node->hasPosition, qPrintable(node->id()));
    // The weight and the marking come along.
    QCOMPARE(reread->nodes.at(0)->asPlace()->initialMarking, 2);
    QCOMPARE(reread->arcs.at(0)->inscription.get(), QStringLiteral("2"));
}

void tst_NetWriters::dotReadBackByGraphviz()
{
    const QString neato = QStandardPaths::findExecutable(QStringLiteral("neato"));
    const QString dot = QStandardPaths::findExecutable(QStringLiteral("dot"));
    if (neato.isEmpty() || dot.isEmpty())
        QSKIP("Graphviz (neato, dot) is not installed.");
    const PnmlReadResult read = readPnmlFile(QStringLiteral(MARULA_EXAMPLES_DIR "/order-handling.pnml"));
    QVERIFY(read.net);
    const Net *net = read.net.get();
    const QString out = m_dir->filePath(QStringLiteral("orders.dot"));
    QString error;
    QVERIFY2(writeDot(net, out, &error), qPrintable(error));
    const QByteArray text = readAll(out);
    // The kinds the picture shows, as Graphviz draws them.
    QVERIFY(text.contains("arrowhead=odot"));
    QVERIFY(text.contains("arrowhead=normalnormal"));
    QVERIFY(text.contains("shape=cylinder"));

    const auto run = [&out](const QString &program, const QStringList &options) {
        QProcess process;
        process.start(program, options + QStringList{ QStringLiteral("-Tplain"), out });
        process.waitForFinished(60000);
        return std::make_pair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()));
    };
    QCOMPARE(run(dot, {}).first, 0);
    const auto [status, plain] = run(neato, { QStringLiteral("-n2") });
    QCOMPARE(status, 0);

    // "node <name> <x> <y> ..." in inches, y upwards; the drawing may be
    // moved as a whole, so distances from the first node are compared.
    QHash<QString, QPointF> placed;
    for (const QString &line : plain.split(QLatin1Char('\n'))) {
        const QStringList fields = QProcess::splitCommand(line);
        if (fields.size() > 3 && fields.at(0) == QLatin1String("node"))
            placed.insert(fields.at(1), QPointF(fields.at(2).toDouble() * 72, fields.at(3).toDouble() * 72));
    }
    QCOMPARE(placed.size(), net->nodes.size());
    const Connectable *first = net->nodes.first();
    for (const Connectable *node : net->nodes) {
        QVERIFY2(placed.contains(node->id()), qPrintable(node->id()));
        const QPointF moved = placed.value(node->id()) - placed.value(first->id());
        QVERIFY2(std::abs(moved.x() - (node->x - first->x)) < 0.5, qPrintable(node->id()));
        QVERIFY2(std::abs(moved.y() + (node->y - first->y)) < 0.5, qPrintable(node->id()));
    }
}

namespace {

struct Converted {
    int exitCode = -1;
    QString err;
};

Converted convert(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(MARULA_CONVERT_EXE), arguments);
    process.waitForFinished(120000);
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardError()) };
}

} // namespace

void tst_NetWriters::converterWritesPnmlOncePerNet()
{
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const Converted run = convert({ QStringLiteral("-f"), QStringLiteral("pnml,dot"), QStringLiteral("-o"), out,
                                    dataPath(QStringLiteral("conversion-pages.pnml")) });
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QStringList pnml = QDir(out).entryList({ QStringLiteral("*.pnml") }, QDir::Files);
    const QStringList dot = QDir(out).entryList({ QStringLiteral("*.dot") }, QDir::Files);
    // The whole net once, a graph for every page with something on it.
    QCOMPARE(pnml, QStringList{ QStringLiteral("conversion-pages.pnml") });
    QVERIFY2(dot.size() > 1, qPrintable(dot.join(u' ')));
    QVERIFY(dot.contains(QStringLiteral("conversion-pages.dot")));
    const PnmlReadResult original = readPnmlFile(dataPath(QStringLiteral("conversion-pages.pnml")));
    const PnmlReadResult written = readPnmlFile(QDir(out).filePath(pnml.first()));
    QCOMPARE(dump(written), dump(original));
}

void tst_NetWriters::converterNeverReplacesItsInput()
{
    const QString input = m_dir->filePath(QStringLiteral("net.pnml"));
    QVERIFY(QFile::copy(QStringLiteral(MARULA_EXAMPLES_DIR "/order-handling.pnml"), input));
    const QByteArray before = readAll(input);
    for (const QString &overwrite : { QStringLiteral("always"), QStringLiteral("never") }) {
        const Converted run = convert({ QStringLiteral("-f"), QStringLiteral("pnml,svg"), QStringLiteral("--overwrite"),
                                        overwrite, QStringLiteral("-o"), m_dir->path(), input });
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("it is the input file")), qPrintable(run.err));
        QCOMPARE(readAll(input), before);
        // The other formats are written all the same.
        QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("net.svg"))));
        QFile::remove(m_dir->filePath(QStringLiteral("net.svg")));
    }
}

} // namespace marula

QTEST_MAIN(marula::tst_NetWriters)
#include "tst_netwriters.moc"
