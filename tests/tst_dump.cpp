#include "model/arc.h"
#include "model/comment.h"
#include "model/net.h"
#include "model/netjson.h"
#include "model/page.h"
#include "model/place.h"
#include "modelutil.h"
#include "pnml/pnmlreader.h"
#include "processutil.h"
#include "testutil.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace marula {

namespace {

QString example(const char *name)
{
    return QStringLiteral(MARULA_EXAMPLES_DIR "/") + QLatin1String(name);
}

// The dump as it was built before it streamed: a document in memory, made
// by recursion. The streamed dump must hold every value it holds.
namespace reference {

QJsonValue stringValue(const QString &text)
{
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonArray pointsValue(const QList<QPoint> &points)
{
    QJsonArray result;
    for (const QPoint &point : points)
        result.append(QJsonArray{ point.x(), point.y() });
    return result;
}

QJsonObject netValue(const Net &net);
QJsonObject transitionValue(const Connectable &node, QJsonObject result);

// The keys of places on top of a node's common ones in `result`.
QJsonObject placeValue(const Place &place, QJsonObject result)
{
    result.insert(QStringLiteral("kind"), QStringLiteral("place"));
    result.insert(QStringLiteral("placeType"), place.placeType);
    result.insert(QStringLiteral("reference"),
                  place.reference ? stringValue(place.reference->id()) : QJsonValue(QJsonValue::Null));
    result.insert(QStringLiteral("referenceUse"), place.referenceUse);
    result.insert(QStringLiteral("initialMarking"), place.initialMarking);
    result.insert(QStringLiteral("uncolored"), place.uncolored);
    result.insert(QStringLiteral("pathPoints"),
                  place.pathPoints ? QJsonValue(pointsValue(*place.pathPoints)) : QJsonValue(QJsonValue::Null));
    return result;
}

QJsonObject nodeValue(const Connectable &node)
{
    QJsonObject result{
        { QStringLiteral("id"), stringValue(node.id()) },
        { QStringLiteral("name"), stringValue(node.name()) },
        { QStringLiteral("description"), stringValue(node.description()) },
        { QStringLiteral("x"), node.x },
        { QStringLiteral("y"), node.y },
        { QStringLiteral("width"), node.width },
        { QStringLiteral("height"), node.height },
    };
    // A switch without a default, so that a new kind of node warns here
    // (-Wswitch) until the reference dump shows it.
    switch (node.kind) {
    case Connectable::PlaceKind:
        return placeValue(*node.asPlace(), result);
    case Connectable::TransitionKind:
    case Connectable::PageKind:
        return transitionValue(node, result);
    }
    return result;
}

// The keys of transitions and of pages (which are transitions too) on top
// of a node's common ones in `result`.
QJsonObject transitionValue(const Connectable &node, QJsonObject result)
{
    const auto &transition = *node.asTransition();
    const auto *page = node.asPage();
    result.insert(QStringLiteral("kind"), page ? QStringLiteral("page") : QStringLiteral("transition"));
    result.insert(QStringLiteral("transitionType"), transition.transitionType);
    result.insert(QStringLiteral("roles"), QJsonArray::fromStringList(transition.roles()));
    result.insert(QStringLiteral("preQuery"), stringValue(transition.preQuery));
    result.insert(QStringLiteral("postQuery"), stringValue(transition.postQuery));
    result.insert(QStringLiteral("emitter"), transition.emitter);
    result.insert(QStringLiteral("collector"), transition.collector);
    result.insert(QStringLiteral("meanTime"), transition.meanTime);
    result.insert(QStringLiteral("timeDeviation"), transition.timeDeviation);
    result.insert(QStringLiteral("fixedCost"), transition.fixedCost);
    result.insert(QStringLiteral("variableCost"), transition.variableCost);
    if (page) {
        result.insert(QStringLiteral("subNet"),
                      page->subNet ? QJsonValue(netValue(*page->subNet)) : QJsonValue(QJsonValue::Null));
    }
    return result;
}

QJsonObject arcValue(const Arc &arc)
{
    return QJsonObject{
        { QStringLiteral("id"), stringValue(arc.id()) },
        { QStringLiteral("name"), stringValue(arc.name()) },
        { QStringLiteral("source"), arc.source ? stringValue(arc.source->id()) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("target"), arc.target ? stringValue(arc.target->id()) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("count"), arc.count },
        { QStringLiteral("reverseCount"), arc.reverseCount },
        { QStringLiteral("arcType"), arc.arcType },
        { QStringLiteral("accessFlags"), arc.accessFlags },
        { QStringLiteral("bendPoints"), pointsValue(arc.bendPoints()) },
    };
}

QJsonObject commentValue(const Comment &comment)
{
    return QJsonObject{
        { QStringLiteral("id"), stringValue(comment.id()) },
        { QStringLiteral("text"), stringValue(comment.text()) },
        { QStringLiteral("x"), comment.x },
        { QStringLiteral("y"), comment.y },
        { QStringLiteral("width"), comment.width },
        { QStringLiteral("height"), comment.height },
    };
}

QJsonObject netValue(const Net &net)
{
    QJsonObject roles;
    for (auto it = net.roles.cbegin(); it != net.roles.cend(); ++it)
        roles.insert(it.key(), stringValue(it.value()));
    QJsonArray nodes;
    for (const Connectable *node : net.nodes)
        nodes.append(nodeValue(*node));
    QJsonArray arcs;
    for (const Arc *arc : net.arcs)
        arcs.append(arcValue(*arc));
    QJsonArray comments;
    for (const Comment *comment : net.comments)
        comments.append(commentValue(*comment));
    return QJsonObject{
        { QStringLiteral("roles"), roles },
        { QStringLiteral("nodes"), nodes },
        { QStringLiteral("arcs"), arcs },
        { QStringLiteral("comments"), comments },
    };
}

QJsonObject netToJson(const Net *net, const QString &netName)
{
    return QJsonObject{
        { QStringLiteral("name"), stringValue(netName) },
        { QStringLiteral("net"), net ? QJsonValue(netValue(*net)) : QJsonValue(QJsonValue::Null) },
    };
}

} // namespace reference

// Empty when every value of `expected` is in `actual` (which may hold more
// keys), else the path of the first difference.
QString missingFrom(const QJsonValue &expected, const QJsonValue &actual)
{
    if (expected.isObject() && actual.isObject()) {
        const QJsonObject want = expected.toObject();
        const QJsonObject have = actual.toObject();
        for (auto it = want.constBegin(); it != want.constEnd(); ++it) {
            const auto found = have.constFind(it.key());
            if (found == have.constEnd())
                return QLatin1Char('.') + it.key() + QLatin1String(" is missing");
            const QString difference = missingFrom(it.value(), found.value());
            if (!difference.isEmpty())
                return QLatin1Char('.') + it.key() + difference;
        }
        return QString();
    }
    if (expected.isArray() && actual.isArray()) {
        const QJsonArray want = expected.toArray();
        const QJsonArray have = actual.toArray();
        if (want.size() != have.size())
            return QStringLiteral(" has %1 items, not %2").arg(have.size()).arg(want.size());
        for (auto w = want.constBegin(), h = have.constBegin(); w != want.constEnd(); ++w, ++h) {
            const QString difference = missingFrom(*w, *h);
            if (!difference.isEmpty())
                return QStringLiteral("[%1]").arg(w - want.constBegin()) + difference;
        }
        return QString();
    }
    return expected == actual ? QString() : QStringLiteral(" differs");
}

QByteArray streamed(const Net *net, const QString &netName, JsonLayout layout)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    if (!writeNetJson(&buffer, net, netName, layout, &error))
        qWarning("dump failed: %s", qPrintable(error));
    return buffer.data();
}

// Checks that the streamed dump holds every value of the dump as it was
// built before and, unless `valuesOnly`, that it is in both layouts
// QJsonDocument's text of the same document (so keys come sorted and strings
// are escaped alike).
void compareWithReference(const Net *net, const QString &netName, const QString &what, bool valuesOnly = false)
{
    const QByteArray compact = streamed(net, netName, JsonLayout::Compact);
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(compact, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(what + error.errorString()));
    const QString difference = missingFrom(reference::netToJson(net, netName), parsed.object());
    QVERIFY2(difference.isEmpty(), qPrintable(what + QLatin1String(": $") + difference));
    if (valuesOnly)
        return;
    QVERIFY2(compact == parsed.toJson(QJsonDocument::Compact) + '\n', qPrintable(what));
    QVERIFY2(streamed(net, netName, JsonLayout::Indented) == parsed.toJson(QJsonDocument::Indented), qPrintable(what));
}

// Pages nested `depth` levels below the top-level net, each holding a place
// and the next page.
std::unique_ptr<Net> nestedNet(int depth)
{
    auto top = std::make_unique<Net>();
    Net *net = top.get();
    for (int level = 0; level < depth; ++level) {
        net->addNode(makePlace(10, 10));
        auto page = std::make_unique<Page>();
        page->setId(QStringLiteral("page%1").arg(level));
        net = net->addPage(std::move(page))->subNet.get();
    }
    return top;
}

} // namespace

class tst_Dump : public QObject
{
    Q_OBJECT

private slots:
    void dumpsTheModel();
    void failures_data();
    void failures();
    void everyCorpusFileDumpsOrFailsCleanly();
    void streamedDumpHoldsWhatTheDocumentHeld();
    void stringsAreEscapedAsJsonWants();
    void textsLongerThanTheBufferStayWhole();
    void deepPagesDumpOnASmallStack();
    void aFullDiskFailsTheDump();
    void corpusDumpsChangeOnlyByTheTextsTheReaderAdds();
};

void tst_Dump::dumpsTheModel()
{
    const ConvertRun run = runConvert({ QStringLiteral("--dump"), example("order-handling.pnml") });
    QCOMPARE(run.exitCode, 0);
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(root.value("name").toString(), QStringLiteral("Order handling"));
    const QJsonObject net = root.value("net").toObject();
    QCOMPARE(net.value("roles").toObject().value("clerk").toString(), QStringLiteral("Clerk"));
    const QJsonObject first = net.value("nodes").toArray().first().toObject();
    QCOMPARE(first.value("kind").toString(), QStringLiteral("transition"));
    QVERIFY(first.value("description").isNull());
    QCOMPARE(first.value("emitter").toBool(), true);

    // The standard's layout, a net whose top level is one page: the page is
    // the net's node and holds the content, also when it holds nothing.
    QTemporaryDir dir;
    const QString emptyPage = dir.filePath(QStringLiteral("empty-page.pnml"));
    QVERIFY(writeFile(emptyPage, "<?xml version=\"1.0\"?>\n<pnml xmlns=\"http://www.pnml.org/version-2009/grammar/pnml\">"
                                 "<net id=\"n\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\">"
                                 "<page id=\"page0\">\n</page></net></pnml>\n"));
    for (const QString &path : { emptyPage, realWorldFile(QStringLiteral("pm4py-running-example.pnml")) }) {
        const ConvertRun standard = runConvert({ QStringLiteral("--dump"), path });
        QVERIFY2(standard.exitCode == 0, qPrintable(path + standard.err));
        const QJsonArray nodes = QJsonDocument::fromJson(standard.out).object().value("net").toObject().value("nodes").toArray();
        const QJsonObject page = nodes.first().toObject();
        QCOMPARE(page.value("kind").toString(), QStringLiteral("page"));
        QVERIFY(page.value("subNet").isObject());
        QCOMPARE(page.value("subNet").toObject().value("nodes").toArray().isEmpty(), path == emptyPage);
    }
}

void tst_Dump::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("document");   // written to FILE; MISSING names no file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("not PNML") << QStringList{ "--dump", "FILE" } << QByteArray("<net/>") << 1
                              << "Parse error at line 1, column 7:\nThe file is not a PNML file.\n";
    QTest::newRow("missing file") << QStringList{ "--dump", "MISSING" } << QByteArray() << 1
                                  << "Cannot read file MISSING:\n";
    QTest::newRow("unknown option") << QStringList{ "--frobnicate" } << QByteArray() << 2 << "frobnicate";
    QTest::newRow("dump without a file") << QStringList{ "--dump" } << QByteArray() << 2 << "dump";
    QTest::newRow("dump with two files") << QStringList{ "--dump", "FILE", "FILE" } << QByteArray("<pnml/>") << 2 << "one file";
}

void tst_Dump::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, document);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("net.pnml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(document);
    file.close();
    const QString missing = dir.filePath(QStringLiteral("missing.pnml"));
    for (QString &argument : arguments)
        argument.replace(QLatin1String("FILE"), path).replace(QLatin1String("MISSING"), missing);
    message.replace(QLatin1String("MISSING"), missing);

    const ConvertRun run = runConvert(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void tst_Dump::everyCorpusFileDumpsOrFailsCleanly()
{
    for (const QString &path : realWorldAndCorpusFiles()) {
        const ConvertRun run = runConvert({ QStringLiteral("--dump"), path });
        if (run.exitCode == 1) {
            QVERIFY2(run.err.contains(QLatin1String("Parse error at line ")), qPrintable(path + run.err));
            continue;
        }
        QVERIFY2(run.exitCode == 0, qPrintable(path));
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(run.out, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(path + error.errorString()));
        QVERIFY2(json.object().contains(QLatin1String("net")), qPrintable(path));
    }
    SKIP_REST_WITHOUT_CORPUS();
}

void tst_Dump::streamedDumpHoldsWhatTheDocumentHeld()
{
    QLoggingCategory::setFilterRules(QStringLiteral("marula.pnml.warning=false\nmarula.pnml.debug=false"));
    QStringList files = realWorldAndCorpusFiles();
    const QDir examples(QStringLiteral(MARULA_EXAMPLES_DIR));
    const QDir data(QStringLiteral(MARULA_EXAMPLES_DIR "/../tests/data"));
    for (const QDir &dir : { examples, data }) {
        for (const QString &name : dir.entryList({ QStringLiteral("*.pnml") }))
            files.append(dir.filePath(name));
    }
    int compared = 0;
    for (const QString &path : files) {
        const PnmlReadResult read = readPnmlFile(path);
        if (read.status != PnmlReadResult::Ok)
            continue;
        // The layout is the same code for every size: compared byte for
        // byte on the files that take no time.
        compareWithReference(read.net.get(), read.netName, path, QFileInfo(path).size() > 1000000);
        if (QTest::currentTestFailed())
            return;
        ++compared;
    }
    QVERIFY(compared >= 2);
    compareWithReference(nullptr, QString(), QStringLiteral("no net"));
    QLoggingCategory::setFilterRules(QString());
    SKIP_REST_WITHOUT_CORPUS();
}

void tst_Dump::stringsAreEscapedAsJsonWants()
{
    Net net;
    net.roles.insert(QStringLiteral("r\"1"), QString());
    auto place = makePlace(-5, 7);
    // Every escape JSON has, a control character without one, text beyond
    // ASCII in two, three and four bytes, and a lone surrogate.
    place->setName(QStringLiteral("q\" b\\ \b\f\n\r\t \x01 \u00e9 \u4e2d ") + QString::fromUcs4(U"\U0001F600")
                   + QChar(0xd800) + QLatin1String("end"));
    place->setId(QString(""));
    net.addNode(std::move(place));
    compareWithReference(&net, QStringLiteral("n\u00e4me"), QStringLiteral("escapes"));
    const QJsonObject parsed = QJsonDocument::fromJson(streamed(&net, QString(), JsonLayout::Compact)).object();
    const QString name = parsed.value("net").toObject().value("nodes").toArray().at(0).toObject().value("name").toString();
    QVERIFY2(name.startsWith(QStringLiteral("q\" b\\ \b\f\n\r\t \x01 \u00e9 \u4e2d ") + QString::fromUcs4(U"\U0001F600")),
             qPrintable(name));
}

void tst_Dump::textsLongerThanTheBufferStayWhole()
{
    // The writer hands the device a megabyte at a time: texts of a few
    // megabytes, with escapes and characters of two to four bytes all along,
    // are cut by the buffer's end inside those too.
    Net net;
    auto place = makePlace(1, 2);
    const QString piece = QStringLiteral("ab\"c\\\n\u00e9\u4e2d") + QString::fromUcs4(U"\U0001F600");
    place->setName(piece.repeated(300000));
    place->setId(QStringLiteral("x").repeated(1500000));
    net.addNode(std::move(place));
    compareWithReference(&net, QStringLiteral("long"), QStringLiteral("long texts"));
}

void tst_Dump::deepPagesDumpOnASmallStack()
{
    // Far deeper than QJsonDocument can read back, on a thread whose stack
    // would not hold a recursion as deep.
    const int depth = 20000;
    std::unique_ptr<Net> net = nestedNet(depth);
    QByteArray json;
    bool ok = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        QBuffer buffer(&json);
        buffer.open(QIODevice::WriteOnly);
        ok = writeNetJson(&buffer, net.get(), QStringLiteral("deep"), JsonLayout::Compact);
    }));
    thread->setStackSize(512 * 1024);
    thread->start();
    QVERIFY(thread->wait(60000));
    QVERIFY(ok);
    // Every level's page is there once, and the document closes every level.
    QCOMPARE(json.count("\"kind\":\"page\""), qsizetype(depth));
    QVERIFY(json.contains("\"id\":\"page19999\""));
    QVERIFY(json.endsWith("}\n"));
    QCOMPARE(json.count('{'), json.count('}'));
    QCOMPARE(json.count('['), json.count(']'));
}

void tst_Dump::aFullDiskFailsTheDump()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("No /dev/full on this system.");
    QProcess process;
    process.setProgram(QStringLiteral(MARULA_CONVERT_EXE));
    process.setArguments({ QStringLiteral("--dump"), example("order-handling.pnml") });
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.startsWith(QLatin1String("Writing the dump of ")), qPrintable(err));
}

namespace corpusreference {

// The reader's model of every file of other tools, before the reader
// printed high-level terms, read arc kinds in every form and took numeric
// arc names as weights arc by arc, kept as digests in
// tests/data/reader-references (file contents of other licences stay out
// of the project): a digest of the dump without the values that may
// change, and a digest of each value that may change. A run with
// MARULA_WRITE_READER_REFERENCES set to a folder writes them anew.

// The keys whose values the reader may now fill where it left them
// empty; every other key of today's dump must keep its value.
const QStringList ChangingKeys{ "inscription", "markingText", "sortText", "condition", "arcType", "accessFlags" };
// Keys of today's dump (later keys are not compared).
const QStringList KeptKeys{ "id",         "name",          "description", "x",          "y",
                            "width",      "height",        "kind",        "placeType",  "reference",
                            "referenceUse", "initialMarking", "uncolored",   "pathPoints", "referredId",
                            "finalMarking", "transitionType", "roles",       "preQuery",   "postQuery",
                            "emitter",    "collector",     "meanTime",    "timeDeviation", "fixedCost",
                            "variableCost", "subNet",        "source",      "target",     "count",
                            "reverseCount", "bendPoints",    "text",        "net",        "nets",
                            "nodes",      "arcs",          "comments",    "laidOut" };
// Beyond this many changing values a file keeps one digest of them all.
constexpr int MaxListedValues = 3000;

QByteArray digest(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(24);
}

QByteArray valueText(const QJsonValue &value)
{
    return QJsonDocument(QJsonArray{ value }).toJson(QJsonDocument::Compact);
}

// The dump without the changing values (and without keys added later);
// the changing values by their path, in document order.
QJsonValue split(const QJsonValue &value, const QString &path, QList<QPair<QString, QJsonValue>> *changing)
{
    if (value.isArray()) {
        QJsonArray result;
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            result.append(split(array.at(i), path + QStringLiteral("[%1]").arg(i), changing));
        return result;
    }
    if (!value.isObject())
        return value;
    QJsonObject result;
    const QJsonObject object = value.toObject();
    const bool isArc = object.contains(QLatin1String("source")) && object.contains(QLatin1String("target"));
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        const QString at = path.isEmpty() ? key : path + QLatin1Char('.') + key;
        // An arc's name may become its weight.
        if (ChangingKeys.contains(key) || (isArc && key == QLatin1String("name")))
            changing->append({ at, it.value() });
        else if (KeptKeys.contains(key))
            result.insert(key, split(it.value(), at, changing));
    }
    return result;
}

QJsonObject dumpOf(const QString &path, bool *ok)
{
    PnmlReadResult read = readPnmlFile(path);
    *ok = read.status == PnmlReadResult::Ok;
    return *ok ? netToJson(read.net.get(), read.netName, read.precedingNets) : QJsonObject();
}

QByteArray referenceText(const QJsonObject &dump)
{
    QList<QPair<QString, QJsonValue>> changing;
    const QJsonValue rest = split(dump, QString(), &changing);
    QByteArray text = "rest " + digest(valueText(rest)) + '\n';
    if (changing.size() > MaxListedValues) {
        QByteArray all;
        for (const auto &entry : changing)
            all += entry.first.toUtf8() + ' ' + valueText(entry.second) + '\n';
        return text + "all " + digest(all) + '\n';
    }
    for (const auto &entry : changing) {
        // Kinds are numbers, shown as they are; texts by their digest.
        const QByteArray shown = entry.second.isDouble() || entry.second.isNull() ? valueText(entry.second)
                                                                                   : digest(valueText(entry.second));
        text += entry.first.toUtf8() + ' ' + shown + '\n';
    }
    return text;
}

} // namespace corpusreference

void tst_Dump::corpusDumpsChangeOnlyByTheTextsTheReaderAdds()
{
    using namespace corpusreference;
    QLoggingCategory::setFilterRules(QStringLiteral("marula.pnml.warning=false\nmarula.pnml.debug=false"));
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    const QString writeTo = qEnvironmentVariable("MARULA_WRITE_READER_REFERENCES");
    const QDir references(QStringLiteral(MARULA_EXAMPLES_DIR "/../tests/data/reader-references"));
    // Files whose arcs carry several inscriptions, now all kept.
    const QStringList severalInscriptions{ QStringLiteral("npn-workflow-sn.pnml") };
    for (const QString &path : realWorldAndCorpusFiles()) {
        const QString file = QFileInfo(path).fileName();
        bool ok = false;
        const QJsonObject dump = dumpOf(path, &ok);
        if (!ok)
            continue;
        if (!writeTo.isEmpty()) {
            QVERIFY(writeFile(writeTo + QLatin1Char('/') + file + QLatin1String(".txt"), referenceText(dump)));
            continue;
        }
        // Its sub-processes move from nets of their own into their pages;
        // tst_PnmlStandard checks the new form.
        if (file == QLatin1String("woped-subprocesses.pnml"))
            continue;
        QFile referenceFile(references.filePath(file + QLatin1String(".txt")));
        QVERIFY2(referenceFile.open(QIODevice::ReadOnly), qPrintable(file));
        const QList<QByteArray> expected = referenceFile.readAll().split('\n');
        const QList<QByteArray> actual = referenceText(dump).split('\n');
        // Nothing but the changing values differs.
        QVERIFY2(!expected.isEmpty() && expected.first() == actual.first(), qPrintable(file));
        QVERIFY2(expected.size() == actual.size(), qPrintable(file));
        for (qsizetype i = 1; i < expected.size(); ++i) {
            if (expected.at(i) == actual.at(i))
                continue;
            const QByteArray key = expected.at(i).left(expected.at(i).indexOf(' '));
            const QByteArray was = expected.at(i).mid(key.size() + 1);
            const QByteArray now = actual.at(i).mid(key.size() + 1);
            const QByteArray field = key.mid(key.lastIndexOf('.') + 1);
            // A text the file gave only as a term, or an arc name that is a
            // weight, or an arc kind read from another form.
            bool allowed = false;
            if (field == "arcType")
                allowed = (was == "[3]" && now == "[0]") || (was == "[0]" && (now == "[1]" || now == "[2]"));
            else if (field == "accessFlags")
                allowed = now == "[0]";
            else if (field == "name")
                allowed = now == "[null]";
            else
                allowed = was == "[null]" || (field == "inscription" && severalInscriptions.contains(file));
            QVERIFY2(allowed, qPrintable(file + QLatin1String(": ") + QString::fromUtf8(key) + QLatin1String(" was ")
                                         + QString::fromUtf8(was) + QLatin1String(", now ") + QString::fromUtf8(now)));
        }
    }
    if (!writeTo.isEmpty())
        QSKIP("References written.");
    SKIP_REST_WITHOUT_CORPUS();
}

} // namespace marula

QTEST_MAIN(marula::tst_Dump)
#include "tst_dump.moc"
