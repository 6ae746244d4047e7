/*
 * Tests the PNML reader by feeding small XML documents through PnmlHandler and comparing the net
 * that netToJson dumps against JSON literals. The helper parse reads a byte array from an
 * in-memory buffer. valueAt walks a dotted path into the dump, and jsonLiteral turns the expected
 * text into a QJsonValue so the two compare exactly. Table-driven slots cover documents that read,
 * with the warnings each must log, and documents that stop with a parse error. Other slots check
 * error positions, input encodings, arcs carried up through reference places, nested nets, and
 * whole files read through readPnmlFile, while init makes any unannounced warning fail the running
 * test.
 */
#include "model/connectable.h"
#include "model/net.h"
#include "model/netjson.h"
#include "pnml/pnmlhandler.h"
#include "pnml/pnmlreader.h"
#include "testutil.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace marula {

namespace {

// Result of one parse. ok and errorMessage come straight from the handler, and json is filled only
// when ok is true, so a failed parse leaves it an empty object.
struct Parsed {
    bool ok = false;
    QString errorMessage;
    QJsonObject json;
};

// Reads document from an in-memory buffer, never from disk. The buffer gets its data before open()
// and is opened read-only. errorMessage is copied even on success, but the net is dumped with its
// name only after a successful parse.
Parsed parse(const QByteArray &document)
{
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    PnmlHandler handler;
    Parsed result;
    result.ok = handler.parse(&buffer);
    result.errorMessage = handler.errorMessage();
    if (result.ok)
        result.json = netToJson(handler.net(), handler.netName());
    return result;
}

// Follows a path such as "net.nodes[0].subNet.arcs[1].id" through the dump.
QJsonValue valueAt(const QJsonObject &root, const QString &path)
{
    // Starts at the whole dump and steps down one key or index per match, and globalMatch skips
    // the dots between steps. For "net.nodes[0].id" the matches are net, nodes, [0] and id. A
    // missing key or an index past the end yields an undefined value, which differs from JSON
    // null, so an expected null only passes when the key is present with a null value.
    QJsonValue value = root;
    // Keys may hold letters only, so a key containing digits, underscores or dashes would be split
    // into wrong steps. Static, so the pattern is compiled once for all calls.
    static const QRegularExpression step(QStringLiteral("([A-Za-z]+)|\\[(\\d+)\\]"));
    auto it = step.globalMatch(path);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Group 1 has a length only for a key step; otherwise group 2 holds the index digits.
        if (match.capturedLength(1))
            value = value.toObject().value(match.captured(1));
        else
            value = value.toArray().at(match.captured(2).toInt());
    }
    return value;
}

// QJsonDocument only parses an array or object at top level, so the text is wrapped in brackets to
// let bare scalars such as 7, "x" or null parse too. Malformed text gives an empty array, and
// at(0) then returns undefined, which only equals an undefined result from valueAt.
QJsonValue jsonLiteral(const QByteArray &text)
{
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

// Wraps content as the only net, with id n, of a minimal PNML document; the net has no name unless
// content supplies one.
QByteArray net(const QByteArray &content)
{
    return "<pnml><net id=\"n\">" + content + "</net></pnml>";
}

// A top-level place q, a transition t2 and a page p whose sub-net holds a
// reference place r for q and a transition t.
QByteArray referenceFixture(const QByteArray &subNetArcs, const QByteArray &topArcs = QByteArray())
{
    // The page is the third top-level node after q and t2, so its sub-net is reached as
    // net.nodes[2].subNet, and r is the first node there. subNetArcs go inside the page after its
    // nodes, and topArcs go after the page in the top-level net.
    return net("<place id=\"q\"/><transition id=\"t2\"/>"
               "<page id=\"p\"><referencePlace id=\"r\" ref=\"q\"/><transition id=\"t\"/><transition id=\"t3\"/>"
               + subNetArcs + "</page>" + topArcs);
}

} // namespace

// QtTest runs the private slots in declaration order, calling each *_data slot to build rows
// before its matching test runs once per row.
class tst_PnmlReader : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, once per data row. The pattern .? matches any message, so
    // every warning the current row has not announced through QTest::ignoreMessage makes it fail.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".?"))); }

    // Each *_data slot declares columns and rows, and the slot of the same name without the suffix
    // fetches one row at a time.
    void reads_data();
    void reads();
    void stops_data();
    void stops();
    void reportsLineAndColumnFromOne();
    void readsEncodings_data();
    void readsEncodings();
    void referencePlacesPropagateArcsUpward();
    void netInsidePageClosesAtItsEndTag();
    void loadsEveryCorpusFile();
    void readsTheExamples();
    void unreadableFile();
};

// Each row holds a document, a path into its JSON dump, the expected value as JSON text, and the
// exact warnings its reading must log. reads() ignores each listed warning once, so a row that
// logs one more, one fewer or a different warning fails.
void tst_PnmlReader::reads_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QStringList>("warnings");

    // Shared empty list for rows that must log no warning at all.
    const QStringList none;

    // Element names match regardless of case, and a net without an id still reads.
    QTest::newRow("upper-case element names")
        << QByteArray("<PNML><NET><PLACE id=\"p\"><NAME><TEXT>x</TEXT></NAME></PLACE></NET></PNML>")
        << "net.nodes[0].name" << QByteArray("\"x\"") << none;
    // A document without a net dumps net as null rather than omitting it; an omitted key would
    // come back from valueAt as undefined and fail this row.
    QTest::newRow("pnml without net") << QByteArray("<pnml/>") << "net" << QByteArray("null") << none;
    QTest::newRow("net name") << net("<name><text>Orders</text></name>") << "name" << QByteArray("\"Orders\"") << none;
    QTest::newRow("net without name") << net("") << "name" << QByteArray("null") << none;
    // Only the last net read is dumped, so the first node comes out as b, not a.
    QTest::newRow("second net replaces the first")
        << QByteArray("<pnml><net><place id=\"a\"/></net><net><place id=\"b\"/></net></pnml>")
        << "net.nodes[0].id" << QByteArray("\"b\"") << none;
    // Trimming removes the outer blanks and the newline but keeps the inner space: "  A b \n"
    // becomes "A b".
    QTest::newRow("name is trimmed")
        << net("<place id=\"p\"><name><text>  A b \n</text></name></place>") << "net.nodes[0].name" << QByteArray("\"A b\"") << none;
    // A missing id dumps as an empty string, whereas a missing name dumps as null.
    QTest::newRow("missing id reads as empty")
        << net("<place/>") << "net.nodes[0].id" << QByteArray("\"\"") << none;
    // The full dump of a bare place pins every default, including the 20 by 20 size and
    // finalMarking -1; any new key or changed default in netToJson breaks this row.
    QTest::newRow("place defaults")
        << net("<place id=\"p\"/>") << "net.nodes[0]"
        << QByteArray("{\"kind\":\"place\",\"id\":\"p\",\"name\":null,\"description\":null,\"x\":0,\"y\":0,"
                      "\"width\":20,\"height\":20,\"placeType\":0,\"reference\":null,\"referenceUse\":0,"
                      "\"initialMarking\":0,\"uncolored\":1,\"pathPoints\":null,\"referredId\":null,"
                      "\"markingText\":null,\"sortText\":null,\"finalMarking\":-1}")
        << none;
    QTest::newRow("position")
        << net("<transition id=\"t\"><graphics><position x=\"12\" y=\"-7\"/></graphics></transition>")
        << "net.nodes[0].y" << QByteArray("-7") << none;
    // 10.5 rounds to 11, the half going away from zero.
    QTest::newRow("fractional position is rounded, halves away from zero")
        << net("<place id=\"p\"><graphics><position x=\"10.5\" y=\"3\"/></graphics></place>")
        << "net.nodes[0].x" << QByteArray("11") << none;
    // A position found inside a name's graphics moves the place itself.
    QTest::newRow("position in a name's graphics moves the element")
        << net("<place id=\"p\"><name><graphics><position x=\"5\" y=\"6\"/></graphics></name></place>")
        << "net.nodes[0].x" << QByteArray("5") << none;
    QTest::newRow("dimension")
        << net("<place id=\"p\"><graphics><dimension x=\"30\" y=\"40\"/></graphics></place>")
        << "net.nodes[0].height" << QByteArray("40") << none;
    // The dimension is dropped as a whole when one value is negative: height stays at the
    // transition default 32 even though y is 40.
    QTest::newRow("negative dimension is ignored")
        << net("<transition id=\"t\"><graphics><dimension x=\"-1\" y=\"40\"/></graphics></transition>")
        << "net.nodes[0].height" << QByteArray("32") << none;
    // Arcs take no dimension; the arc still reads and the reader warns once.
    QTest::newRow("dimension of an arc")
        << net("<arc id=\"a\"><graphics><dimension x=\"1\" y=\"1\"/></graphics></arc>")
        << "net.arcs[0].id" << QByteArray("\"a\"") << QStringList{ "dimension not supported for this objecttype" };
    // Each position inside an arc's graphics appends one bend point, kept in the order written.
    QTest::newRow("bend points in document order")
        << net("<place id=\"p\"/><transition id=\"t\"/><arc id=\"a\" source=\"p\" target=\"t\"><graphics>"
               "<position x=\"1\" y=\"2\"/><position x=\"3\" y=\"4\"/></graphics></arc>")
        << "net.arcs[0].bendPoints" << QByteArray("[[1,2],[3,4]]") << none;
    // The arc names a source p that appears only later. Once p has been read the arc has both
    // ends, and the whole arc dump is compared.
    QTest::newRow("arc before its source gets its end")
        << net("<transition id=\"t\"/><arc id=\"a\" source=\"p\" target=\"t\"/><place id=\"p\"/>")
        << "net.arcs[0]"
        << QByteArray("{\"id\":\"a\",\"name\":null,\"source\":\"p\",\"target\":\"t\",\"count\":1,\"reverseCount\":0,"
                      "\"arcType\":0,\"accessFlags\":0,\"bendPoints\":[],\"inscription\":null}")
        << none;
    // Ends are looked up only in the arc's own net. t lies in page g's sub-net, so the target
    // stays null and a warning names it.
    QTest::newRow("arc into a page finds nothing there")
        << net("<place id=\"p\"/><page id=\"g\"><transition id=\"t\"/></page><arc id=\"a\" source=\"p\" target=\"t\"/>")
        << "net.arcs[0].target" << QByteArray("null") << QStringList{ "Arc ``a'': its target ``t'' lies on another page" };
    QTest::newRow("arc name")
        << net("<place id=\"p\"/><transition id=\"t\"/><arc id=\"a\" source=\"p\" target=\"t\"><name><text>2x</text></name></arc>")
        << "net.arcs[0].name" << QByteArray("\"2x\"") << none;
    // An unknown child of an arc is skipped along with its text, with one warning for its start
    // and one for its end; count keeps its default 1.
    QTest::newRow("unknown element inside an arc")
        << net("<place id=\"p\"/><transition id=\"t\"/><arc id=\"a\" source=\"p\" target=\"t\"><capacity><text>3</text></capacity></arc>")
        << "net.arcs[0].count" << QByteArray("1")
        << QStringList{ "Unhandled start-element: capacity", "Unhandled end-element: capacity" };
    QTest::newRow("unknown element keeps its written case in the diagnostic")
        << net("<place id=\"p\"><tokenGraphics/></place>") << "net.nodes[0].id" << QByteArray("\"p\"")
        << QStringList{ "Unhandled start-element: tokenGraphics", "Unhandled end-element: tokenGraphics" };
    // A page's name and graphics count only before its first child element. Once place p has
    // started, the later name is dropped.
    QTest::newRow("page name after its first element is dropped")
        << net("<page id=\"g\"><place id=\"p\"/><name><text>G</text></name></page>")
        << "net.nodes[0].name" << QByteArray("null") << none;
    // The full page dump shows the name and position taken, the page defaults, and a sub-net
    // holding p with place defaults, an empty role map and laidOut false.
    QTest::newRow("page name and position before its elements")
        << net("<page id=\"g\"><name><text>G</text></name><graphics><position x=\"4\" y=\"5\"/></graphics><place id=\"p\"/></page>")
        << "net.nodes[0]"
        << QByteArray("{\"kind\":\"page\",\"id\":\"g\",\"name\":\"G\",\"description\":null,\"x\":4,\"y\":5,\"width\":32,"
                      "\"height\":32,\"transitionType\":2,\"roles\":[],\"preQuery\":null,\"postQuery\":null,"
                      "\"emitter\":false,\"collector\":false,\"meanTime\":0,\"timeDeviation\":0,\"fixedCost\":0,"
                      "\"variableCost\":0,\"subNet\":{\"roles\":{},\"nodes\":[{\"kind\":\"place\",\"id\":\"p\","
                      "\"name\":null,\"description\":null,\"x\":0,\"y\":0,\"width\":20,\"height\":20,\"placeType\":0,"
                      "\"reference\":null,\"referenceUse\":0,\"initialMarking\":0,\"uncolored\":1,\"pathPoints\":null,"
                      "\"referredId\":null,\"markingText\":null,\"sortText\":null,\"finalMarking\":-1}],"
                      "\"arcs\":[],\"comments\":[],\"laidOut\":false},\"condition\":null,\"reference\":null,"
                      "\"referredId\":null}")
        << none;
    // After a page closes, later elements join the outer net again, so q is the second top-level
    // node.
    QTest::newRow("a page follows what closed before it")
        << net("<page id=\"g\"><place id=\"p\"/></page><place id=\"q\"/>")
        << "net.nodes[1].id" << QByteArray("\"q\"") << none;
    // Blanks around the number are allowed: " 7 " reads as 7.
    QTest::newRow("initial marking")
        << net("<place id=\"p\"><initialMarking><text> 7 </text></initialMarking></place>")
        << "net.nodes[0].initialMarking" << QByteArray("7") << none;
    // A negative count is clamped to 0, and no warning is logged.
    QTest::newRow("negative initial marking becomes 0")
        << net("<place id=\"p\"><initialMarking><text>-3</text></initialMarking></place>")
        << "net.nodes[0].initialMarking" << QByteArray("0") << none;
    // A marking on a transition is ignored with a warning; the transition still reads.
    QTest::newRow("initial marking of a transition")
        << net("<transition id=\"t\"><initialMarking><text>3</text></initialMarking></transition>")
        << "net.nodes[0].id" << QByteArray("\"t\"") << QStringList{ "initialMarking found in non-place object?" };
    // The text 4 read for the marking is not reused as the name of an empty name element, so the
    // name stays null.
    QTest::newRow("a name element without text names nothing")
        << net("<place id=\"p\"><initialMarking><text>4</text></initialMarking><name/></place>")
        << "net.nodes[0].name" << QByteArray("null") << none;
    // The name attribute survives a later name element that has no text, and the condition text g
    // is not taken as the name.
    QTest::newRow("a name element without text keeps the name attribute")
        << net("<transition id=\"t\" name=\"attr\"><condition><text>g</text></condition><name><graphics/></name></transition>")
        << "net.nodes[0].name" << QByteArray("\"attr\"") << none;

    // Tool-specific extensions, inside and outside toolspecific.
    QTest::newRow("xor in any case and with blanks")
        << net("<transition id=\"t\"><toolspecific tool=\"x\"><type><text> XoR </text></type></toolspecific></transition>")
        << "net.nodes[0].transitionType" << QByteArray("1") << none;
    // The type text is lowered before matching and before the warning: Or is reported as or, and
    // transitionType stays 0.
    QTest::newRow("unknown transition type")
        << net("<transition id=\"t\"><type><text>Or</text></type></transition>")
        << "net.nodes[0].transitionType" << QByteArray("0") << QStringList{ "Type ``or'' not implemented for transitions" };
    QTest::newRow("store")
        << net("<place id=\"p\"><type><text>Store</text></type></place>") << "net.nodes[0].placeType" << QByteArray("1") << none;
    // With two type elements on one place, the later channel undoes the earlier store, so the last
    // one read wins.
    QTest::newRow("channel turns a store back")
        << net("<place id=\"p\"><type><text>store</text></type><type><text>channel</text></type></place>")
        << "net.nodes[0].placeType" << QByteArray("0") << none;
    // A type text of its own that names no type of ours is a sort; the
    // latest text of another element is not.
    QTest::newRow("unknown place type")
        << net("<place id=\"p\"><name><text>queue</text></name><type/></place>")
        << "net.nodes[0].placeType" << QByteArray("0") << QStringList{ "Type ``'' not implemented for places" };
    // The name text store is not used for the empty type, so placeType stays 0 and the warning
    // shows an empty type.
    QTest::newRow("a type without text takes no other element's text")
        << net("<place id=\"p\"><name><text>store</text></name><type/></place>")
        << "net.nodes[0].placeType" << QByteArray("0") << QStringList{ "Type ``'' not implemented for places" };
    // As with type, an element without a text child of its own keeps its default instead of taking
    // the name text read just before it; the next two rows check this for queries and processing
    // times.
    QTest::newRow("a marking without text takes no other element's text")
        << net("<place id=\"p\"><name><text>5</text></name><initialMarking><graphics/></initialMarking></place>")
        << "net.nodes[0].initialMarking" << QByteArray("0") << none;
    // The preQuery stays null rather than becoming t1.
    QTest::newRow("a query without text takes no other element's text")
        << net("<transition id=\"t\"><name><text>t1</text></name><toolspecific><prequery/></toolspecific></transition>")
        << "net.nodes[0].preQuery" << QByteArray("null") << none;
    // meanTime stays 0 rather than becoming 9.
    QTest::newRow("a processing time without text takes no other element's text")
        << net("<transition id=\"t\"><name><text>9</text></name><processingTime><mean/></processingTime></transition>")
        << "net.nodes[0].meanTime" << QByteArray("0") << none;
    // A non-empty type text that names no known place type is stored as sortText with its case
    // kept, and logs no warning; only the empty text above warned.
    QTest::newRow("a place's own type text is its sort")
        << net("<place id=\"p\"><type><text>Queue</text></type></place>")
        << "net.nodes[0].sortText" << QByteArray("\"Queue\"") << none;
    QTest::newRow("reset arc")
        << net("<arc id=\"a\"><type><text>reset</text></type></arc>") << "net.arcs[0].arcType" << QByteArray("1") << none;
    QTest::newRow("inhibitor arc")
        << net("<arc id=\"a\"><type><text>Inhibitor</text></type></arc>") << "net.arcs[0].arcType" << QByteArray("2") << none;
    // The replace call turns the empty target in the literal into null, so the row expects the
    // whole arc with source and target both null, arcType 3 and accessFlags 3.
    QTest::newRow("store access create and read")
        << net("<arc id=\"a\"><type><text>cr</text></type></arc>") << "net.arcs[0]"
        << QByteArray("{\"id\":\"a\",\"name\":null,\"source\":null,\"target\":\"\",\"count\":1,\"reverseCount\":0,"
                      "\"arcType\":3,\"accessFlags\":3,\"bendPoints\":[],\"inscription\":null}").replace("\"target\":\"\"", "\"target\":null")
        << none;
    // Only the access letters spell a store access: another word is a kind
    // not known, drawn as an ordinary arc.
    QTest::newRow("a word with an access letter is no access")
        << net("<arc id=\"a\"><type><text>Queue</text></type></arc>") << "net.arcs[0].arcType" << QByteArray("0")
        << QStringList{ "Arc kind ``queue'' is not known; the arc is drawn as an ordinary arc" };
    // An empty type text leaves the arc at type 0 and logs nothing, unlike the unknown word Queue
    // above.
    QTest::newRow("empty arc type")
        << net("<arc id=\"a\"><type><text></text></type></arc>") << "net.arcs[0].arcType" << QByteArray("0") << none;
    // TRUE counts as true regardless of case and sets uncolored to 0.
    QTest::newRow("case-sensitive tokens")
        << net("<place id=\"p\"><tokenCaseSensitive><text>TRUE</text></tokenCaseSensitive></place>")
        << "net.nodes[0].uncolored" << QByteArray("0") << none;
    QTest::newRow("tokenCaseSensitive in a transition")
        << net("<transition id=\"t\"><tokenCaseSensitive><text>true</text></tokenCaseSensitive></transition>")
        << "net.nodes[0].id" << QByteArray("\"t\"") << QStringList{ "tokenCaseSensitive found outside place or store?" };
    // The description text inside toolspecific is trimmed like a name.
    QTest::newRow("description of a place")
        << net("<place id=\"p\"><toolspecific><description><text> Waits. </text></description></toolspecific></place>")
        << "net.nodes[0].description" << QByteArray("\"Waits.\"") << none;
    // A description with no enclosing element adds no node and only warns.
    QTest::newRow("description directly in the net")
        << net("<description><text>x</text></description>") << "net.nodes" << QByteArray("[]")
        << QStringList{ "Description tag without context?" };
    QTest::newRow("description of an arc")
        << net("<arc id=\"a\"><description><text>x</text></description></arc>") << "net.arcs[0].id" << QByteArray("\"a\"")
        << QStringList{ "Description tag not implemented for this object type" };
    // Query texts are trimmed but keep their case, unlike type texts, which are lowered.
    QTest::newRow("queries keep their case")
        << net("<transition id=\"t\"><prequery><text> SELECT A </text></prequery><postquery><text>B</text></postquery></transition>")
        << "net.nodes[0].preQuery" << QByteArray("\"SELECT A\"") << none;
    QTest::newRow("query outside a transition")
        << net("<place id=\"p\"><prequery><text>x</text></prequery></place>") << "net.nodes[0].id" << QByteArray("\"p\"")
        << QStringList{ "prequery found in non-transition object?" };
    // Mean is read only inside processingtime, and only a positive value replaces the default 0,
    // as the next three rows show.
    QTest::newRow("mean under processingtime")
        << net("<transition id=\"t\"><processingtime><mean><text>7</text></mean></processingtime></transition>")
        << "net.nodes[0].meanTime" << QByteArray("7") << none;
    QTest::newRow("mean 0 is ignored")
        << net("<transition id=\"t\"><processingtime><mean><text>0</text></mean></processingtime></transition>")
        << "net.nodes[0].meanTime" << QByteArray("0") << none;
    QTest::newRow("negative mean is ignored")
        << net("<transition id=\"t\"><processingtime><mean><text>-5</text></mean></processingtime></transition>")
        << "net.nodes[0].meanTime" << QByteArray("0") << none;
    QTest::newRow("mean directly under the transition is ignored")
        << net("<transition id=\"t\"><mean><text>7</text></mean></transition>") << "net.nodes[0].meanTime" << QByteArray("0") << none;
    // Costs come from fixed and variable inside cost, and the deviation from processingtime. The
    // full dump shows fixedCost 4, variableCost 9 and timeDeviation 2, while meanTime stays 0.
    QTest::newRow("costs under cost")
        << net("<transition id=\"t\"><cost><fixed><text>4</text></fixed><variable><text>9</text></variable></cost>"
               "<processingtime><deviation><text>2</text></deviation></processingtime></transition>")
        << "net.nodes[0]"
        << QByteArray("{\"kind\":\"transition\",\"id\":\"t\",\"name\":null,\"description\":null,\"x\":0,\"y\":0,"
                      "\"width\":32,\"height\":32,\"transitionType\":0,\"roles\":[],\"preQuery\":null,\"postQuery\":null,"
                      "\"emitter\":false,\"collector\":false,\"meanTime\":0,\"timeDeviation\":2,\"fixedCost\":4,"
                      "\"variableCost\":9,\"condition\":null,\"reference\":null,\"referredId\":null}")
        << none;
    QTest::newRow("emitter")
        << net("<transition id=\"t\"><emitter><text>true</text></emitter></transition>") << "net.nodes[0].emitter" << QByteArray("true") << none;
    // EMITOR in upper case is read as emitter too.
    QTest::newRow("emitor is an emitter too")
        << net("<transition id=\"t\"><EMITOR><text>true</text></EMITOR></transition>") << "net.nodes[0].emitter" << QByteArray("true") << none;
    // Only true sets the flag; yes leaves collector false.
    QTest::newRow("collector with another word is false")
        << net("<transition id=\"t\"><collector><text>yes</text></collector></transition>") << "net.nodes[0].collector" << QByteArray("false") << none;
    // inline true changes a page's transitionType to 3, where a plain page dumps 2.
    QTest::newRow("inline page")
        << net("<page id=\"g\"><inline><text>true</text></inline></page>") << "net.nodes[0].transitionType" << QByteArray("3") << none;
    QTest::newRow("inline outside a page is ignored")
        << net("<transition id=\"t\"><inline><text>true</text></inline></transition>") << "net.nodes[0].transitionType" << QByteArray("0") << none;
    // A comment takes its position, dimension and description text, and is dumped in the net's
    // comments rather than its nodes.
    QTest::newRow("comment")
        << net("<comment id=\"c\"><graphics><position x=\"3\" y=\"4\"/><dimension x=\"50\" y=\"20\"/></graphics>"
               "<description><text>Note</text></description></comment>")
        << "net.comments[0]" << QByteArray("{\"id\":\"c\",\"text\":\"Note\",\"x\":3,\"y\":4,\"width\":50,\"height\":20}") << none;
    // A reference place's pathgraphics positions become its pathPoints in order; the page is the
    // second top-level node, after q.
    QTest::newRow("path graphics")
        << QByteArray("<pnml><net><place id=\"q\"/><page id=\"g\"><referencePlace id=\"r\" ref=\"q\"><toolspecific>"
                      "<pathgraphics><position x=\"1\" y=\"2\"/><position x=\"3\" y=\"4\"/></pathgraphics></toolspecific>"
                      "</referencePlace></page></net></pnml>")
        << "net.nodes[1].subNet.nodes[0].pathPoints" << QByteArray("[[1,2],[3,4]]") << none;
    // Positions under pathgraphics of a transition neither become path points nor move it, so x
    // stays 0.
    QTest::newRow("path graphics in a transition")
        << net("<transition id=\"t\"><pathgraphics><position x=\"1\" y=\"2\"/></pathgraphics></transition>")
        << "net.nodes[0].x" << QByteArray("0") << QStringList{ "pathgraphics not supported for this objecttype" };
    // A store type on a reference place sets placeType 1, as it does on a plain place.
    QTest::newRow("reference place with type store loses its reference role")
        << QByteArray("<pnml><net><place id=\"q\"/><page id=\"g\"><referencePlace id=\"r\" ref=\"q\">"
                      "<type><text>store</text></type></referencePlace></page></net></pnml>")
        << "net.nodes[1].subNet.nodes[0].placeType" << QByteArray("1") << none;

    // Roles.
    const QByteArray roleDefinition("<role id=\"r1\"><name><text>Clerk</text></name></role>");
    // Role definitions go into the net's map from id to name text.
    QTest::newRow("role definition")
        << net(roleDefinition) << "net.roles" << QByteArray("{\"r1\":\"Clerk\"}") << none;
    // A role may be named by ref or by id, and each mention appends the name, so duplicates are
    // kept.
    QTest::newRow("role used twice")
        << net(roleDefinition + "<transition id=\"t\"><role ref=\"r1\"/><role id=\"r1\"/></transition>")
        << "net.nodes[0].roles" << QByteArray("[\"Clerk\",\"Clerk\"]") << none;
    // Same document as the next row. A role referred to before its definition resolves to nothing
    // on the transition, while the next row shows that the net's role map still ends up holding
    // Clerk.
    QTest::newRow("role defined later adds nothing")
        << net("<transition id=\"t\"><role ref=\"r1\"/></transition>" + roleDefinition)
        << "net.nodes[0].roles" << QByteArray("[]") << none;
    QTest::newRow("a later definition overwrites the empty entry")
        << net("<transition id=\"t\"><role ref=\"r1\"/></transition>" + roleDefinition)
        << "net.roles" << QByteArray("{\"r1\":\"Clerk\"}") << none;
    // Roles of the outer net are not visible in a page's sub-net, so t gets no roles.
    QTest::newRow("a sub-page sees only its own roles")
        << net(roleDefinition + "<page id=\"g\"><place id=\"p\"/><transition id=\"t\"><role ref=\"r1\"/></transition></page>")
        << "net.nodes[0].subNet.nodes[1].roles" << QByteArray("[]") << none;
    // A role definition directly after the page start is not added to the sub-net's roles.
    QTest::newRow("role definition right after a page start is dropped")
        << net("<page id=\"g\">" + roleDefinition + "</page>") << "net.nodes[0].subNet.roles" << QByteArray("{}") << none;
    // A net name read after a role definition is not taken.
    QTest::newRow("after a role definition a net name is dropped")
        << net(roleDefinition + "<name><text>N</text></name>") << "name" << QByteArray("null") << none;

    // Entities of the document's own DTD read as their text, in texts and in
    // attribute values alike.
    const QByteArray entities = "<!DOCTYPE pnml [<!ENTITY id \"p1\"><!ENTITY who \"Clerk &amp; co\">]>";
    // &id; expands to p1 inside the id attribute.
    QTest::newRow("entity in an attribute")
        << entities + net("<place id=\"&id;\"/>") << "net.nodes[0].id" << QByteArray("\"p1\"") << none;
    // &amp; inside the entity value becomes a plain &, and the ! after the reference is kept.
    QTest::newRow("entity in a text")
        << entities + net("<place id=\"p\"><name><text>&who;!</text></name></place>") << "net.nodes[0].name"
        << QByteArray("\"Clerk & co!\"") << none;
    // An element with an undeclared prefix is unhandled and warned about, while an attribute with
    // one is passed over quietly, so b is the first node.
    QTest::newRow("undeclared prefix")
        << net("<x:place id=\"a\"/><place id=\"b\" x:id=\"c\"/>") << "net.nodes[0].id" << QByteArray("\"b\"")
        << QStringList{ "Unhandled start-element: x:place", "Unhandled end-element: x:place" };
    // Arcs whose ends are known may join their net at once, but never ahead
    // of an arc before them that waits for a node further down.
    QTest::newRow("arcs join in document order")
        << net("<place id=\"p\"/><transition id=\"t\"/><transition id=\"u\"/><arc id=\"a1\" source=\"p\" target=\"t\"/>"
               "<arc id=\"a2\" source=\"t\" target=\"q\"/><arc id=\"a3\" source=\"p\" target=\"u\"/><place id=\"q\"/>")
        << "net.arcs[2].id" << QByteArray("\"a3\"") << none;
}

// For each row: announce the expected warnings, parse, then compare the value at path with the
// expected JSON. The failure message prints the actual value as compact JSON inside a one-element
// array, since QJsonDocument cannot print a bare scalar.
void tst_PnmlReader::reads()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, path);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, warnings);

    for (const QString &warning : warnings)
        QTest::ignoreMessage(QtWarningMsg, diagnosticPattern(warning));
    const Parsed parsed = parse(document);
    // A failed parse stops the row with the handler's message before any path is looked at.
    QVERIFY2(parsed.ok, qPrintable(parsed.errorMessage));
    const QJsonValue actual = valueAt(parsed.json, path);
    QVERIFY2(actual == jsonLiteral(expected),
             qPrintable(QString::fromUtf8(QJsonDocument(QJsonArray{ actual }).toJson(QJsonDocument::Compact))));
}

// Each row is a document the reader must refuse, paired with the reason that ends its error
// message after the position prefix.
void tst_PnmlReader::stops_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("reason");

    // The root must be exactly pnml in lower case with no prefix; a net root in either case, or a
    // prefixed pnml, is refused.
    QTest::newRow("root is not pnml") << QByteArray("<net/>") << "The file is not a PNML file.";
    QTest::newRow("root in upper case is not pnml either") << QByteArray("<NET/>") << "The file is not a PNML file.";
    QTest::newRow("prefixed pnml") << QByteArray("<p:pnml xmlns:p=\"urn:x\"/>") << "The file is not a PNML file.";
    QTest::newRow("page without net") << QByteArray("<pnml><page/></pnml>") << "page without net";
    QTest::newRow("arc without net") << QByteArray("<pnml><arc/></pnml>") << "arc without net";
    // A reference place with no net gives a differently worded reason from page and arc.
    QTest::newRow("reference place without net") << QByteArray("<pnml><referencePlace/></pnml>") << "No current net?";
    // A reference place must point to a place, and q here is a transition.
    QTest::newRow("reference place to a transition")
        << net("<transition id=\"q\"/><page><referencePlace id=\"r\" ref=\"q\"/></page>")
        << "referencePlace ``r'' refers to ``q'', which is not a place.";
    QTest::newRow("transition outside any net") << QByteArray("<pnml><transition/></pnml>") << "transition outside any net";
    QTest::newRow("place outside any net") << QByteArray("<pnml><place/></pnml>") << "place outside any net";
    QTest::newRow("comment outside any net") << QByteArray("<pnml><comment/></pnml>") << "comment outside any net";
    // Errors from the XML layer itself come through with the same prefix.
    QTest::newRow("malformed XML") << QByteArray("<pnml><net></pnml>") << "Opening and ending tag mismatch.";
    // An empty buffer is refused as a premature end rather than read as an empty net.
    QTest::newRow("empty document") << QByteArray() << "Premature end of document.";
    // a0 is 10 characters, and each of a1 to a7 holds ten references to the level below, so &a7;
    // would expand to 10 × 10^7 = 100,000,000 characters. The reader must refuse it with a reason
    // instead.
    QByteArray bomb = "<!DOCTYPE pnml [<!ENTITY a0 \"aaaaaaaaaa\">";
    for (int level = 1; level <= 7; ++level)
        bomb += "<!ENTITY a" + QByteArray::number(level) + " \"" + QByteArray("&a" + QByteArray::number(level - 1) + ";").repeated(10) + "\">";
    QTest::newRow("entity bomb") << bomb + "]>\n" + net("<place id=\"p\"><name><text>&a7;</text></name></place>")
                                 << "Entities expand to too much text (an entity loop or an entity bomb).";
}

// Each refused document logs one error diagnostic, announced here so init's check passes. The
// message must then start with the position prefix and end with a colon, a newline and the row's
// reason.
void tst_PnmlReader::stops()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, reason);

    QTest::ignoreMessage(QtWarningMsg, diagnosticPattern(QString(), QStringLiteral("error")));
    const Parsed parsed = parse(document);
    QVERIFY(!parsed.ok);
    QVERIFY2(parsed.errorMessage.startsWith(QLatin1String("Parse error at line ")), qPrintable(parsed.errorMessage));
    QVERIFY2(parsed.errorMessage.endsWith(QLatin1String(":\n") + reason), qPrintable(parsed.errorMessage));
}

void tst_PnmlReader::reportsLineAndColumnFromOne()
{
    QTest::ignoreMessage(QtWarningMsg, diagnosticPattern(QString(), QStringLiteral("error")));
    const Parsed parsed = parse("<pnml>\n<net>\n  <arc/>\n  <page>\n</pnml>");
    // The reader stops just after the mismatched 7-character end tag on line 5.
    QCOMPARE(parsed.errorMessage, QStringLiteral("Parse error at line 5, column 8:\nOpening and ending tag mismatch."));

    QTest::ignoreMessage(QtWarningMsg, diagnosticPattern(QString(), QStringLiteral("error")));
    // "<net/>" is 6 characters, so column 7 lies just past the root element, with columns counted
    // from one.
    const Parsed root = parse("<net/>");
    QCOMPARE(root.errorMessage, QStringLiteral("Parse error at line 1, column 7:\nThe file is not a PNML file."));
}

// The same document in the encodings files come in reads alike, with the
// same lines and columns (counted in characters) in its diagnostics.
void tst_PnmlReader::readsEncodings_data()
{
    QTest::addColumn<QByteArray>("document");
    const QString body = QStringLiteral("<pnml><net>\n<place id=\"p\"><name><text>Größe</text></name>"
                                        "<initialMarking><text>x</text></initialMarking></place></net></pnml>\n");
    // Encodes each UTF-16 code unit as two bytes, high byte first for big-endian and low byte
    // first otherwise. In little-endian, ß (U+00DF) gives DF 00 and the BOM U+FEFF gives FF FE.
    const auto utf16 = [](const QString &text, bool bigEndian) {
        QByteArray bytes;
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8);
            const char low = char(c.unicode() & 0xff);
            bytes.append(bigEndian ? high : low);
            bytes.append(bigEndian ? low : high);
        }
        return bytes;
    };
    QTest::newRow("UTF-8") << ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body).toUtf8();
    // The BOM bytes are prepended to the encoded text, and the declaration names no encoding.
    QTest::newRow("UTF-8 with BOM") << "\xef\xbb\xbf" + ("<?xml version=\"1.0\"?>\n" + body).toUtf8();
    QTest::newRow("UTF-16LE with BOM")
        << utf16(QChar(0xfeff) + QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") + body, false);
    QTest::newRow("UTF-16BE with BOM")
        << utf16(QChar(0xfeff) + QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") + body, true);
    // toLatin1 encodes ö and ß as single bytes, so this row reads right only if the declared
    // encoding is honoured.
    QTest::newRow("ISO-8859-1 declared") << ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + body).toLatin1();
}

// Reads through PnmlHandler directly to check diagnostics() as well as the decoded name. The
// column must be 93 in every encoding, so columns count characters, not bytes; in UTF-8 the two
// non-ASCII letters take two bytes each.
void tst_PnmlReader::readsEncodings()
{
    QFETCH(QByteArray, document);
    QTest::ignoreMessage(QtWarningMsg, diagnosticPattern(QStringLiteral("initialMarking \"x\" is not a number; read as 0")));
    // QBuffer works on document in place, and document lives until the end of this function, past
    // the parse.
    QBuffer buffer(&document);
    buffer.open(QIODevice::ReadOnly);
    PnmlHandler handler;
    QVERIFY2(handler.parse(&buffer), qPrintable(handler.errorMessage()));
    QCOMPARE(handler.net()->nodes.first()->name(), QStringLiteral("Größe"));
    // Exactly one diagnostic, so any further warning would also change this count.
    QCOMPARE(handler.diagnostics().size(), 1);
    // Just after the 17-character </initialMarking> that ends at column 92.
    QCOMPARE(handler.diagnostics().first().line, 3);
    QCOMPARE(handler.diagnostics().first().column, 93);
}

void tst_PnmlReader::referencePlacesPropagateArcsUpward()
{
    // An arc r->t in the sub-net also joins q and p one level up; a second
    // arc r->t3 is merged into that one.
    Parsed parsed = parse(referenceFixture("<arc id=\"a\" source=\"r\" target=\"t\"/><arc id=\"b\" source=\"r\" target=\"t3\"/>"));
    QVERIFY(parsed.ok);
    // The merged arc at the top joins q, which r refers to, to the page p. Both sub-net arcs are
    // counted: the id lists a and b, each with a _fake0 suffix, and count is 2.
    QCOMPARE(valueAt(parsed.json, "net.arcs[0]"),
             jsonLiteral("{\"id\":\"a_fake0,b_fake0\",\"name\":null,\"source\":\"q\",\"target\":\"p\",\"count\":2,"
                         "\"reverseCount\":0,\"arcType\":0,\"accessFlags\":0,\"bendPoints\":[],\"inscription\":null}"));
    // The original arc stays in the sub-net, and r records a reference use of 1 and its reference
    // q.
    QCOMPARE(valueAt(parsed.json, "net.nodes[2].subNet.arcs[0].id"), QJsonValue("a"));
    QCOMPARE(valueAt(parsed.json, "net.nodes[2].subNet.nodes[0].referenceUse"), QJsonValue(1));
    QCOMPARE(valueAt(parsed.json, "net.nodes[2].subNet.nodes[0].reference"), QJsonValue("q"));

    // Walked from the target, then as both: the use becomes 3; a reset arc
    // replaces it with 5. Types and path points are copied to the upper arc.
    parsed = parse(referenceFixture("<arc id=\"a\" source=\"t\" target=\"r\"/>"));
    // An arc into r becomes an arc out of the page p at the top, and the use is 2.
    QCOMPARE(valueAt(parsed.json, "net.arcs[0].source"), QJsonValue("p"));
    QCOMPARE(valueAt(parsed.json, "net.nodes[2].subNet.nodes[0].referenceUse"), QJsonValue(2));
    parsed = parse(referenceFixture("<arc id=\"a\" source=\"t\" target=\"r\"/><arc id=\"b\" source=\"r\" target=\"t\"/>"));
    QCOMPARE(valueAt(parsed.json, "net.nodes[2].subNet.nodes[0].referenceUse"), QJsonValue(3));
    // Arcs in both directions merge into one upper arc, and the opposite one is counted in
    // reverseCount.
    QCOMPARE(valueAt(parsed.json, "net.arcs[0].reverseCount"), QJsonValue(1));
    parsed = parse(referenceFixture("<arc id=\"a\" source=\"r\" target=\"t\"><type><text>reset</text></type></arc>"));
    QCOMPARE(valueAt(parsed.json, "net.nodes[2].subNet.nodes[0].referenceUse"), QJsonValue(5));
    // The reset type of the sub-net arc is carried to the upper arc as arcType 1.
    QCOMPARE(valueAt(parsed.json, "net.arcs[0].arcType"), QJsonValue(1));

    // Two levels: q <- r1 (in p1) <- r2 (in p2 inside p1).
    parsed = parse(net("<place id=\"q\"/><page id=\"p1\"><place id=\"x\"/><referencePlace id=\"r1\" ref=\"q\">"
                       "<toolspecific><pathgraphics><position x=\"9\" y=\"8\"/></pathgraphics></toolspecific></referencePlace>"
                       "<page id=\"p2\"><referencePlace id=\"r2\" ref=\"r1\"/><transition id=\"t\"/>"
                       "<arc id=\"a\" source=\"r2\" target=\"t\"><type><text>inhibitor</text></type></arc></page></page>"));
    QVERIFY(parsed.ok);
    QCOMPARE(valueAt(parsed.json, "net.arcs[0]"),
             jsonLiteral("{\"id\":\"a_fake1\",\"name\":null,\"source\":\"q\",\"target\":\"p1\",\"count\":1,"
                         "\"reverseCount\":0,\"arcType\":2,\"accessFlags\":0,\"bendPoints\":[[9,8]],\"inscription\":null}"));
    QCOMPARE(valueAt(parsed.json, "net.nodes[1].subNet.arcs[0].id"), QJsonValue("a_fake0"));
    QCOMPARE(valueAt(parsed.json, "net.nodes[1].subNet.arcs[0].source"), QJsonValue("r1"));
    QCOMPARE(valueAt(parsed.json, "net.nodes[1].subNet.arcs[0].target"), QJsonValue("p2"));
    // r1 is the second node of p1's sub-net, after x, and its use there is 4.
    QCOMPARE(valueAt(parsed.json, "net.nodes[1].subNet.nodes[1].referenceUse"), QJsonValue(4));
}

void tst_PnmlReader::netInsidePageClosesAtItsEndTag()
{
    // A net inside a page is the page's content; what follows the inner net
    // joins the page and the outer net again, and the page's arc finds its
    // ends among the page's nodes.
    QBuffer buffer;
    // Inner net i sits inside page g between places a and b; c follows the page, and z follows the
    // outer net's end tag.
    buffer.setData("<pnml><net id=\"o\"><page id=\"g\"><place id=\"a\"/><net id=\"i\"><place id=\"x\"/></net>"
                   "<place id=\"b\"/><arc id=\"e\" source=\"a\" target=\"b\"/></page><place id=\"c\"/></net>"
                   "<place id=\"z\"/></pnml>");
    buffer.open(QIODevice::ReadOnly);
    PnmlHandler handler;
    QVERIFY2(handler.parse(&buffer), qPrintable(handler.errorMessage()));
    // takeNet hands over ownership of the outer net. The empty takePrecedingNets shows that the
    // inner net was not kept as a separate earlier net.
    const std::unique_ptr<Net> net = handler.takeNet();
    QVERIFY(handler.takePrecedingNets().empty());
    // Dumps the taken net without a name, since only the structure is compared.
    const QJsonObject outer = netToJson(net.get(), QString());
    const auto ids = [](const QJsonValue &nodes) {
        QStringList list;
        for (const QJsonValue &node : nodes.toArray())
            list.append(node.toObject().value(QStringLiteral("id")).toString());
        return list;
    };
    // Content after the outermost net's end tag still joins it.
    QCOMPARE(ids(valueAt(outer, "net.nodes")), (QStringList{ "g", "c", "z" }));
    QCOMPARE(ids(valueAt(outer, "net.nodes[0].subNet.nodes")), (QStringList{ "a", "x", "b" }));
    // Arc e resolves its target b within the page, even though x from the inner net sits between a
    // and b.
    QCOMPARE(valueAt(outer, "net.nodes[0].subNet.arcs[0].target"), QJsonValue("b"));
}

void tst_PnmlReader::loadsEveryCorpusFile()
{
    // Silences the marula.pnml warning and debug categories during the loop, so diagnostics from
    // real files are filtered out before init's check can see them.
    QLoggingCategory::setFilterRules(QStringLiteral("marula.pnml.warning=false\nmarula.pnml.debug=false"));
    // Files may fail to parse, but only with a positioned parse error; a file that cannot be
    // opened fails the test.
    for (const QString &path : realWorldAndCorpusFiles()) {
        const PnmlReadResult read = readPnmlFile(path);
        QVERIFY2(read.status != PnmlReadResult::FileError, qPrintable(path));
        if (read.status == PnmlReadResult::ParseError) {
            QVERIFY2(read.error.startsWith(QLatin1String("Parse error at line ")), qPrintable(path));
            continue;
        }
        // A net that was read must dump to JSON text that parses back without error.
        const QByteArray json = QJsonDocument(netToJson(read.net.get(), read.netName)).toJson();
        QJsonParseError error;
        QJsonDocument::fromJson(json, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(path));
    }
    // Clears the filter rules set above so later tests log as usual.
    QLoggingCategory::setFilterRules(QString());
    SKIP_REST_WITHOUT_CORPUS();
}

void tst_PnmlReader::readsTheExamples()
{
    // Every .pnml in the examples directory must read with status Ok and a net. An empty directory
    // fails too, so the check cannot pass vacuously.
    const QDir examples(QStringLiteral(MARULA_EXAMPLES_DIR));
    const QStringList files = examples.entryList({ QStringLiteral("*.pnml") });
    QVERIFY(!files.isEmpty());
    for (const QString &file : files) {
        const PnmlReadResult read = readPnmlFile(examples.filePath(file));
        // On failure the message shows the file name followed by the reader's error.
        QVERIFY2(read.status == PnmlReadResult::Ok && read.net, qPrintable(file + QLatin1Char(' ') + read.error));
    }
}

void tst_PnmlReader::unreadableFile()
{
    // A fresh temporary directory is empty, so missing.pnml does not exist and opening it must
    // fail.
    QTemporaryDir dir;
    const PnmlReadResult read = readPnmlFile(dir.filePath(QStringLiteral("missing.pnml")));
    // A file that cannot be opened gives FileError, a non-empty message and no net.
    QCOMPARE(read.status, PnmlReadResult::FileError);
    QVERIFY(!read.error.isEmpty());
    QVERIFY(!read.net);
}

} // namespace marula

// Generates main() for the test class. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(marula::tst_PnmlReader)
#include "tst_pnmlreader.moc"
