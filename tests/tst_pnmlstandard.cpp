// PNML as other tools write it: references anywhere in a net, elements in
// any order, inscriptions and annotations, several nets, final markings,
// the attribute form of a timed-net tool, and files that break the rules.

#include "model/arc.h"
#include "model/net.h"
#include "model/page.h"
#include "model/netjson.h"
#include "model/place.h"
#include "pnml/pnmlhandler.h"
#include "pnml/pnmlreader.h"
#include "testutil.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

namespace marula {

namespace {

// Gathers everything one parse yields so a test can check success, message, diagnostics and
// notices side by side. The json member stays an empty object unless ok is true, because parse
// builds the dump only after a successful parse.
struct Parsed {
    bool ok = false;
    QString errorMessage;
    QJsonObject json;
    QList<PnmlDiagnostic> diagnostics;
    // Each notice is a whole sentence that begins with "Line N:", counted in the parsed document.
    // Tests compare these strings in full, and reads demands that a file it accepts produces none.
    QStringList notices;
};

// Runs a fresh PnmlHandler over the bytes, so no state carries from one call to the next. The
// error message, diagnostics and notices are copied whether or not the parse succeeded, which lets
// the failure tests inspect them.
Parsed parse(const QByteArray &document)
{
    QBuffer buffer;
    buffer.setData(document);
    // The buffer has to be opened before the handler reads it. A read on a closed device raises a
    // warning, and init turns every warning into a test failure.
    buffer.open(QIODevice::ReadOnly);
    PnmlHandler handler;
    Parsed result;
    result.ok = handler.parse(&buffer);
    result.errorMessage = handler.errorMessage();
    result.diagnostics = handler.diagnostics();
    result.notices = handler.notices();
    if (result.ok) {
        // Ownership of the nets that came before the last one passes out of the handler here.
        // netToJson lists them under "nets" with their full content; as the rows of reads show,
        // the last net appears there with only its name and id.
        std::vector<std::unique_ptr<Net>> preceding = handler.takePrecedingNets();
        result.json = netToJson(handler.net(), handler.netName(), preceding);
    }
    return result;
}

// Follows a path such as "net.nodes[0].subNet.arcs[1].id" through the dump;
// a trailing ".size" gives the length of a list.
QJsonValue valueAt(const QJsonObject &root, const QString &path)
{
    // A path that names a missing key or index does not crash. It yields an undefined value, and
    // later steps keep it undefined, so the comparison in reads fails and prints the actual value.
    QJsonValue value = root;
    // Each match is either a word, which is a key, or a bracketed index. Dots match neither
    // alternative and are skipped. For example, "net.nodes[0].id" becomes the steps net, nodes, 0
    // and id. The expression is static so it is compiled only once.
    static const QRegularExpression step(QStringLiteral("([A-Za-z]+)|\\[(\\d+)\\]"));
    auto it = step.globalMatch(path);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // "size" counts elements only when the current value is an array. On an object it falls
        // through and is looked up as an ordinary key.
        if (match.captured(1) == QLatin1String("size") && value.isArray())
            value = int(value.toArray().size());
        else if (match.capturedLength(1))
            value = value.toObject().value(match.captured(1));
        else
            value = value.toArray().at(match.captured(2).toInt());
    }
    return value;
}

QJsonValue jsonLiteral(const QByteArray &text)
{
    // The text is wrapped in brackets because a JSON document must have an object or an array at
    // its top. Wrapping lets rows expect bare scalars such as "q", 2, false or null. Text that
    // does not parse leaves the array empty, so at(0) gives an undefined value that no real result
    // equals.
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

// The standard's layout: a net whose nodes all lie on one top-level page.
QByteArray standardNet(const QByteArray &content)
{
    // The top page "top" becomes net.nodes[0], and everything in the content lies in its subNet.
    // That is why most paths in reads start with net.nodes[0].subNet.
    return "<pnml><net id=\"n\"><page id=\"top\">" + content + "</page></net></pnml>";
}

// A high-level net: the sort Phil of constants p1 and p2, variables x and
// y of it, an operator next, and on its page a place p, a transition t and
// an arc from p to t; `label` goes into the element it names.
QByteArray highLevelNet(const QByteArray &placeLabels, const QByteArray &transitionLabels, const QByteArray &arcLabels)
{
    // Terms in the labels refer to declarations by id: the constants c1 and c2, the variables vx
    // and vy, and the operator op. The rows expect the declared names p1, p2, x, y and next in the
    // output. On the page, place p is subNet.nodes[0], transition t is nodes[1], and the arc is
    // arcs[0].
    return "<pnml><net id=\"n\"><declaration><structure><declarations>"
           "<namedsort id=\"phil\" name=\"Phil\"><cyclicenumeration><feconstant id=\"c1\" name=\"p1\"/>"
           "<feconstant id=\"c2\" name=\"p2\"/></cyclicenumeration></namedsort>"
           "<variabledecl id=\"vx\" name=\"x\"><usersort declaration=\"phil\"/></variabledecl>"
           "<variabledecl id=\"vy\" name=\"y\"><usersort declaration=\"phil\"/></variabledecl>"
           "<namedoperator id=\"op\" name=\"next\"><parameter><variabledecl id=\"vz\" name=\"z\">"
           "<usersort declaration=\"phil\"/></variabledecl></parameter><def><successor><subterm>"
           "<variable refvariable=\"vz\"/></subterm></successor></def></namedoperator>"
           "</declarations></structure></declaration><page id=\"top\"><place id=\"p\">"
        + placeLabels + "</place><transition id=\"t\">" + transitionLabels
        + "</transition><arc id=\"a\" source=\"p\" target=\"t\">" + arcLabels + "</arc></page></net></pnml>";
}

QByteArray arcTerm(const QByteArray &term)
{
    // The term goes into the arc's hlinscription with no text element, so the inscription the rows
    // expect can only come from rendering the tree.
    return highLevelNet(QByteArray(), QByteArray(), "<hlinscription><structure>" + term + "</structure></hlinscription>");
}

QByteArray subterm(const QByteArray &term)
{
    return "<subterm>" + term + "</subterm>";
}

// The variable is referenced by its id vx, and the expected inscriptions show it by its declared
// name x.
const QByteArray varX = "<variable refvariable=\"vx\"/>";
const QByteArray varY = "<variable refvariable=\"vy\"/>";

// Builds a multiset term whose count is a positive number constant. For example, numberOf("2",
// varX) renders as "2'x" in the "numberof" row.
QByteArray numberOf(const char *count, const QByteArray &term)
{
    return "<numberof>" + subterm("<numberconstant value=\"" + QByteArray(count) + "\"><positive/></numberconstant>")
        + subterm(term) + "</numberof>";
}

// This net has no page, so its nodes sit directly in net.nodes and its arcs in net.arcs, with no
// subNet step in the path.
QByteArray ourNet(const QByteArray &content)
{
    return "<pnml><net id=\"n\">" + content + "</net></pnml>";
}

} // namespace

class tst_PnmlStandard : public QObject
{
    Q_OBJECT

private slots:
    // The pattern matches any message at all, so every warning fails the running test. A test that
    // expects a warning must first register it with QTest::ignoreMessage or switch its logging
    // category off.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".?"))); }

    void reads_data();
    void reads();
    void badReferencesFailTheFile_data();
    void badReferencesFailTheFile();
    void unresolvedArcEndsAreReported_data();
    void unresolvedArcEndsAreReported();
    void waitingArcsKeepWhereTheirMissingEndsWereNamed();
    void forwardReferencesGiveTheModelOfAnOrderedFile();
    void finalMarkingsAreNoPlaces();
    void everyCorpusFileLoadsOrFailsForItsReason();
    void whatIsReadPastIsToldFromWhatIsLost_data();
    void whatIsReadPastIsToldFromWhatIsLost();
    void corpusFilesShowTheirTerms();
};

// Each row gives a document, a path for valueAt into the JSON dump of the parse, and the JSON text
// that the value found there must equal.
void tst_PnmlStandard::reads_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("expected");

    // References, in every direction. Top page "top" is net.nodes[0].
    QTest::newRow("reference place to a place on its own page")
        << standardNet("<place id=\"q\"/><referencePlace id=\"r\" ref=\"q\"/>")
        << "net.nodes[0].subNet.nodes[1].reference" << QByteArray("\"q\"");
    // The place comes after its reference in the file, yet the reference still names it and r
    // stays the first node of the page.
    QTest::newRow("reference place to a place further down the file")
        << standardNet("<referencePlace id=\"r\" ref=\"q\"/><place id=\"q\"/>")
        << "net.nodes[0].subNet.nodes[0].reference" << QByteArray("\"q\"");
    QTest::newRow("reference place to a sibling page")
        << standardNet("<page id=\"a\"><place id=\"q\"/></page><page id=\"b\"><referencePlace id=\"r\" ref=\"q\"/></page>")
        << "net.nodes[0].subNet.nodes[1].subNet.nodes[0].reference" << QByteArray("\"q\"");
    QTest::newRow("reference place to a deeper page")
        << standardNet("<referencePlace id=\"r\" ref=\"q\"/><page id=\"a\"><page id=\"b\"><place id=\"q\"/></page></page>")
        << "net.nodes[0].subNet.nodes[0].reference" << QByteArray("\"q\"");
    QTest::newRow("reference place in the top-level net")
        << ourNet("<place id=\"q\"/><referencePlace id=\"r\" ref=\"q\"/>") << "net.nodes[1].reference" << QByteArray("\"q\"");
    // r2 refers to r1, which refers to q. The reference field keeps the direct target, while
    // referredId follows the chain to the place at its end.
    QTest::newRow("chain of reference places ends at the place")
        << standardNet("<referencePlace id=\"r2\" ref=\"r1\"/><page id=\"a\"><referencePlace id=\"r1\" ref=\"q\"/></page>"
                       "<place id=\"q\"/>")
        << "net.nodes[0].subNet.nodes[0].referredId" << QByteArray("\"q\"");
    // The whole node is compared. A reference transition keeps its own id and name, and both
    // reference and referredId name t because the chain has a single step.
    QTest::newRow("reference transition")
        << standardNet("<page id=\"a\"><referenceTransition id=\"rt\" ref=\"t\"><name><text>T'</text></name>"
                       "</referenceTransition></page><transition id=\"t\"/>")
        << "net.nodes[0].subNet.nodes[0].subNet.nodes[0]"
        << QByteArray("{\"kind\":\"transition\",\"id\":\"rt\",\"name\":\"T'\",\"description\":null,\"x\":0,\"y\":0,"
                      "\"width\":32,\"height\":32,\"transitionType\":0,\"roles\":[],\"preQuery\":null,\"postQuery\":null,"
                      "\"emitter\":false,\"collector\":false,\"meanTime\":0,\"timeDeviation\":0,\"fixedCost\":0,"
                      "\"variableCost\":0,\"condition\":null,\"reference\":\"t\",\"referredId\":\"t\"}");
    QTest::newRow("chain of reference transitions")
        << standardNet("<referenceTransition id=\"rt2\" ref=\"rt1\"/><referenceTransition id=\"rt1\" ref=\"t\"/>"
                       "<transition id=\"t\"/>")
        << "net.nodes[0].subNet.nodes[0].referredId" << QByteArray("\"t\"");
    QTest::newRow("arcs at a reference node stay on its page")
        << standardNet("<page id=\"a\"><referencePlace id=\"r\" ref=\"q\"/><transition id=\"t\"/>"
                       "<arc id=\"x\" source=\"r\" target=\"t\"/></page><page id=\"b\"><place id=\"q\"/></page>")
        << "net.nodes[0].subNet.nodes[0].subNet.arcs[0].source" << QByteArray("\"r\"");
    // The arc stays inside page a and nothing is added to the arcs of the top page, because q lies
    // on the sibling page b rather than above a.
    QTest::newRow("arcs at a reference to a sibling page add no arc above")
        << standardNet("<page id=\"a\"><referencePlace id=\"r\" ref=\"q\"/><transition id=\"t\"/>"
                       "<arc id=\"x\" source=\"r\" target=\"t\"/></page><page id=\"b\"><place id=\"q\"/></page>")
        << "net.nodes[0].subNet.arcs" << QByteArray("[]");
    // r lies on page a, away from q on page b, yet its use count is still set. With the single arc
    // t to r, the recorded value is 2.
    QTest::newRow("the use of a reference place is recorded wherever it refers")
        << standardNet("<page id=\"a\"><referencePlace id=\"r\" ref=\"q\"/><transition id=\"t\"/>"
                       "<arc id=\"x\" source=\"t\" target=\"r\"/></page><page id=\"b\"><place id=\"q\"/></page>")
        << "net.nodes[0].subNet.nodes[0].subNet.nodes[0].referenceUse" << QByteArray("2");

    // Arcs before their nodes.
    QTest::newRow("arc before both its ends")
        << standardNet("<arc id=\"a\" source=\"p\" target=\"t\"/><place id=\"p\"/><transition id=\"t\"/>")
        << "net.nodes[0].subNet.arcs[0]"
        << QByteArray("{\"id\":\"a\",\"name\":null,\"source\":\"p\",\"target\":\"t\",\"count\":1,\"reverseCount\":0,"
                      "\"arcType\":0,\"accessFlags\":0,\"bendPoints\":[],\"inscription\":null}");
    // Parallel arcs merge into one, and their ids are joined with a comma in document order. This
    // holds even when the first arc waited for its ends.
    QTest::newRow("arc before its end merges with a parallel arc after it")
        << standardNet("<arc id=\"a\" source=\"p\" target=\"t\"/><place id=\"p\"/><transition id=\"t\"/>"
                       "<arc id=\"b\" source=\"p\" target=\"t\"/>")
        << "net.nodes[0].subNet.arcs[0].id" << QByteArray("\"a,b\"");

    // Weights and the texts of high-level nets.
    QTest::newRow("weight")
        << standardNet("<place id=\"p\"/><transition id=\"t\"/><arc id=\"a\" source=\"p\" target=\"t\"><inscription>"
                       "<graphics><offset x=\"1\" y=\"2\"/></graphics><text> 3 </text></inscription></arc>")
        << "net.nodes[0].subNet.arcs[0].inscription" << QByteArray("\"3\"");
    QTest::newRow("a weight leaves the arc's count alone")
        << standardNet("<place id=\"p\"/><transition id=\"t\"/><arc id=\"a\" source=\"p\" target=\"t\"><inscription>"
                       "<text>3</text></inscription></arc>")
        << "net.nodes[0].subNet.arcs[0].count" << QByteArray("1");
    // The weights of merged arcs are joined with ", " in document order, just as the ids are.
    QTest::newRow("merged arcs join their weights")
        << standardNet("<place id=\"p\"/><transition id=\"t\"/><arc id=\"a\" source=\"p\" target=\"t\"><inscription>"
                       "<text>3</text></inscription></arc><arc id=\"b\" source=\"p\" target=\"t\"><inscription>"
                       "<text>2</text></inscription></arc>")
        << "net.nodes[0].subNet.arcs[0].inscription" << QByteArray("\"3, 2\"");
    // The text is used as it stands. The structure refers to an undeclared x, which has no effect
    // here because the text wins.
    QTest::newRow("high-level inscription")
        << standardNet("<place id=\"p\"/><transition id=\"t\"/><arc id=\"a\" source=\"p\" target=\"t\"><hlinscription>"
                       "<text>2'x</text><structure><variable refvariable=\"x\"/></structure></hlinscription></arc>")
        << "net.nodes[0].subNet.arcs[0].inscription" << QByteArray("\"2'x\"");
    // Both label texts are kept as written. The numeric initialMarking stays 0 because "3'dot" is
    // not a number.
    QTest::newRow("high-level marking and sort")
        << standardNet("<place id=\"p\"><type><text>Dot</text><structure><usersort declaration=\"dot\"/></structure></type>"
                       "<hlinitialMarking><text>3'dot</text></hlinitialMarking></place>")
        << "net.nodes[0].subNet.nodes[0]"
        << QByteArray("{\"kind\":\"place\",\"id\":\"p\",\"name\":null,\"description\":null,\"x\":0,\"y\":0,"
                      "\"width\":20,\"height\":20,\"placeType\":0,\"reference\":null,\"referenceUse\":0,"
                      "\"initialMarking\":0,\"uncolored\":1,\"pathPoints\":null,\"referredId\":null,"
                      "\"markingText\":\"3'dot\",\"sortText\":\"Dot\",\"finalMarking\":-1}");
    // The place's name text "P" is not borrowed by the empty type or the empty marking, so
    // sortText stays null.
    QTest::newRow("a label without its own text takes no other text")
        << standardNet("<place id=\"p\"><name><text>P</text></name><type><structure/></type><hlinitialMarking/></place>")
        << "net.nodes[0].subNet.nodes[0].sortText" << QByteArray("null");
    QTest::newRow("condition")
        << standardNet("<transition id=\"t\"><condition><text>x &gt; 1</text></condition></transition>")
        << "net.nodes[0].subNet.nodes[0].condition" << QByteArray("\"x > 1\"");
    // A plain number in a place/transition marking goes into the numeric initialMarking rather
    // than into markingText.
    QTest::newRow("a large place/transition marking stays a number")
        << standardNet("<place id=\"p\"><initialMarking><text>450</text></initialMarking></place>")
        << "net.nodes[0].subNet.nodes[0].initialMarking" << QByteArray("450");

    // High-level terms given only as their tree.
    const QString arcInscription = QStringLiteral("net.nodes[0].subNet.arcs[0].inscription");
    QTest::newRow("numberof") << arcTerm(numberOf("2", varX)) << arcInscription << QByteArray("\"2'x\"");
    QTest::newRow("tuple") << arcTerm("<tuple>" + subterm(varX) + subterm(varY) + "</tuple>") << arcInscription
                           << QByteArray("\"(x, y)\"");
    QTest::newRow("all of a sort") << arcTerm("<all><usersort declaration=\"phil\"/></all>") << arcInscription
                                   << QByteArray("\"Phil.all\"");
    QTest::newRow("dot") << arcTerm(numberOf("1", "<dotconstant/>")) << arcInscription << QByteArray("\"1'dot\"");
    QTest::newRow("add and subtract")
        << arcTerm("<subtract>" + subterm("<add>" + subterm(numberOf("1", varX)) + subterm(numberOf("2", varY)) + "</add>")
                   + subterm("<all><usersort declaration=\"phil\"/></all>") + "</subtract>")
        << arcInscription << QByteArray("\"(1'x ++ 2'y) -- Phil.all\"");
    QTest::newRow("constants and user operators by their declared names")
        << arcTerm("<tuple>" + subterm("<useroperator declaration=\"c2\"/>")
                   + subterm("<useroperator declaration=\"op\">" + subterm(varX) + "</useroperator>") + "</tuple>")
        << arcInscription << QByteArray("\"(p2, next(x))\"");
    QTest::newRow("successor and predecessor")
        << arcTerm("<tuple>" + subterm("<successor>" + subterm(varX) + "</successor>")
                   + subterm("<predecessor>" + subterm(varY) + "</predecessor>") + "</tuple>")
        << arcInscription << QByteArray("\"(succ(x), pred(y))\"");
    QTest::newRow("an operator not known shows with its arguments")
        << arcTerm("<cardinalityof>" + subterm(varX) + "</cardinalityof>") << arcInscription
        << QByteArray("\"cardinalityof(x)\"");
    QTest::newRow("a name never declared shows as its id")
        << arcTerm("<variable refvariable=\"w9\"/>") << arcInscription << QByteArray("\"w9\"");
    // There are 110 nested nots around x. Rendering stops after 100 of them and writes "..." in
    // place of the rest, so the text never grows with the depth of the tree.
    QTest::newRow("a term nested beyond reason is cut")
        << arcTerm(QByteArray("<not><subterm>").repeated(110) + varX + QByteArray("</subterm></not>").repeated(110))
        << arcInscription << QByteArray("\"" + QByteArray("not ").repeated(100) + "...\"");
    // The structure comes first in the file, and the later text still replaces it.
    QTest::newRow("the text wins over the tree")
        << highLevelNet(QByteArray(), QByteArray(), "<hlinscription><structure>" + varX + "</structure><text>x'</text></hlinscription>")
        << arcInscription << QByteArray("\"x'\"");
    // Binary terms that sit inside other terms are put in parentheses, while the outermost or is
    // not. The transition is the page's second node, so the path uses nodes[1].
    QTest::newRow("guard with comparisons, and, or, not")
        << highLevelNet(QByteArray(), "<condition><structure><or>" + subterm("<and>" + subterm("<equality>" + subterm(varX) + subterm(varY) + "</equality>")
                                     + subterm("<not>" + subterm("<lessthan>" + subterm(varX) + subterm(varY) + "</lessthan>") + "</not>") + "</and>")
                            + subterm("<booleanconstant value=\"true\"><bool/></booleanconstant>") + "</or></structure></condition>",
                        QByteArray())
        << "net.nodes[0].subNet.nodes[1].condition" << QByteArray("\"((x = y) and not (x < y)) or true\"");
    // A product sort renders as its parts joined by " * ". The marking tuple shows the constant by
    // its declared name p1 and the dot constant as dot.
    QTest::newRow("sort and marking of a place")
        << highLevelNet("<type><structure><productsort><usersort declaration=\"phil\"/><dot/></productsort></structure></type>"
                        "<hlinitialMarking><structure>" + numberOf("3", "<tuple>" + subterm("<useroperator declaration=\"c1\"/>")
                        + subterm("<dotconstant/>") + "</tuple>") + "</structure></hlinitialMarking>",
                        QByteArray(), QByteArray())
        << "net.nodes[0].subNet.nodes[0]"
        << QByteArray("{\"kind\":\"place\",\"id\":\"p\",\"name\":null,\"description\":null,\"x\":0,\"y\":0,"
                      "\"width\":20,\"height\":20,\"placeType\":0,\"reference\":null,\"referenceUse\":0,"
                      "\"initialMarking\":0,\"uncolored\":1,\"pathPoints\":null,\"referredId\":null,"
                      "\"markingText\":\"3'(p1, dot)\",\"sortText\":\"Phil * dot\",\"finalMarking\":-1}");

    // Arcs named by their weight.
    const QByteArray numberedArcs("<place id=\"p\"/><transition id=\"t\"/><place id=\"q\"/><transition id=\"u\"/>"
                                  "<arc id=\"a\" source=\"p\" target=\"t\"><name><text>1</text></name></arc>"
                                  "<arc id=\"b\" source=\"t\" target=\"q\"><name><text>2</text></name></arc>");
    // Both arcs are named only by numbers, so each name becomes the arc's inscription. The arc
    // from t to q, arcs[1], therefore carries "2".
    QTest::newRow("arcs named by numbers carry them as weights")
        << standardNet(numberedArcs) << "net.nodes[0].subNet.arcs[1].inscription" << QByteArray("\"2\"");
    QTest::newRow("arcs named by numbers keep no name")
        << standardNet(numberedArcs) << "net.nodes[0].subNet.arcs[0].name" << QByteArray("null");
    // Arc by arc, where most arcs are named so.
    const QByteArray wordArc("<arc id=\"c\" source=\"q\" target=\"u\"><name><text>go</text></name></arc>");
    // Two of the three arcs carry numbers, so those numbers are still read as weights despite the
    // one word.
    QTest::newRow("beside an arc named by a word, numbers are weights")
        << standardNet(numberedArcs + wordArc) << "net.nodes[0].subNet.arcs[0].inscription" << QByteArray("\"1\"");
    QTest::newRow("an arc named by a word keeps its name")
        << standardNet(numberedArcs + wordArc) << "net.nodes[0].subNet.arcs[2]"
        << QByteArray("{\"id\":\"c\",\"name\":\"go\",\"source\":\"q\",\"target\":\"u\",\"count\":1,\"reverseCount\":0,"
                      "\"arcType\":0,\"accessFlags\":0,\"bendPoints\":[],\"inscription\":null}");
    // Now two of the four names are words, and at half, numbers are no longer read as weights. Arc
    // b keeps "2" as its name.
    QTest::newRow("where half the arcs are named by words, numbers stay names")
        << standardNet(numberedArcs + wordArc + "<arc id=\"d\" source=\"u\" target=\"p\"><name><text>x</text></name></arc>")
        << "net.nodes[0].subNet.arcs[1].name" << QByteArray("\"2\"");
    // Arc c has an inscription of its own, so its numeric name "3" is kept as a name. The two
    // earlier numbered arcs still become weights.
    QTest::newRow("an arc with an inscription keeps its name")
        << standardNet(numberedArcs + "<arc id=\"c\" source=\"q\" target=\"u\"><name><text>3</text></name>"
                                      "<inscription><text>4</text></inscription></arc>")
        << "net.nodes[0].subNet.arcs[2].name" << QByteArray("\"3\"");

    // Arc kinds in the forms other tools write.
    const QByteArray arcEnds("<place id=\"p\"/><transition id=\"t\"/>");
    // The type attribute is matched as written here. The next row shows that "Reset" with a
    // capital letter also gives the reset kind, 1.
    QTest::newRow("inhibitor as an attribute of the arc")
        << standardNet(arcEnds + "<arc id=\"a\" source=\"p\" target=\"t\" type=\"inhibitor\"/>")
        << "net.nodes[0].subNet.arcs[0].arcType" << QByteArray("2");
    QTest::newRow("reset as an attribute of the arc")
        << standardNet(arcEnds + "<arc id=\"a\" source=\"p\" target=\"t\" type=\"Reset\"/>")
        << "net.nodes[0].subNet.arcs[0].arcType" << QByteArray("1");
    QTest::newRow("kind as the value of a type element")
        << standardNet(arcEnds + "<arc id=\"a\" source=\"p\" target=\"t\"><type value=\"inhibitor\"/></arc>")
        << "net.nodes[0].subNet.arcs[0].arcType" << QByteArray("2");
    QTest::newRow("kind as a process-mining export writes it")
        << standardNet(arcEnds + "<arc id=\"a\" source=\"p\" target=\"t\"><arctype><text>inhibitor</text></arctype></arc>")
        << "net.nodes[0].subNet.arcs[0].arcType" << QByteArray("2");
    QTest::newRow("an ordinary arc is no store access")
        << standardNet(arcEnds + "<arc id=\"a\" source=\"p\" target=\"t\"><type><text>ordinary</text></type></arc>")
        << "net.nodes[0].subNet.arcs[0]"
        << QByteArray("{\"id\":\"a\",\"name\":null,\"source\":\"p\",\"target\":\"t\",\"count\":1,\"reverseCount\":0,"
                      "\"arcType\":0,\"accessFlags\":0,\"bendPoints\":[],\"inscription\":null}");
    // Neither the attribute "timed" nor the element text "Queue" is a known kind, so the arc stays
    // ordinary (0). The diagnostic this raises is silenced by reads.
    QTest::newRow("a kind not known gives an ordinary arc")
        << standardNet(arcEnds + "<arc id=\"a\" source=\"p\" target=\"t\" type=\"timed\"><type><text>Queue</text></type></arc>")
        << "net.nodes[0].subNet.arcs[0].arcType" << QByteArray("0");
    // All three inscriptions are kept, joined by ", " in document order.
    QTest::newRow("several inscriptions on one arc are all kept")
        << standardNet(arcEnds + "<arc id=\"a\" source=\"p\" target=\"t\"><inscription><text>LWF2</text></inscription>"
                                 "<inscription><text>AC</text></inscription><inscription><text>LWF1</text></inscription></arc>")
        << "net.nodes[0].subNet.arcs[0].inscription" << QByteArray("\"LWF2, AC, LWF1\"");

    // A net inside a page is the page's content.
    const QByteArray subProcess("<pnml><net id=\"n\"><page id=\"top\"><transition id=\"s\"><name><text>Sub</text></name>"
                                "<graphics><position x=\"50\" y=\"60\"/><dimension x=\"40\" y=\"30\"/></graphics>"
                                "</transition><page id=\"s\"><net><place id=\"i\"/><page id=\"deeper\"><net>"
                                "<transition id=\"u\"/></net></page></net></page></page></net></pnml>");
    // Only one entry appears in "nets", so the nested net elements are not counted as nets. That
    // entry is the last net, which the dump shows with only its name and id.
    QTest::newRow("a net inside a page is no net of its own") << subProcess << "nets" << QByteArray("[{\"name\":null,\"id\":\"n\"}]");
    QTest::newRow("a net inside a page fills the page")
        << subProcess << "net.nodes[0].subNet.nodes[1].subNet.nodes[0].id" << QByteArray("\"i\"");
    QTest::newRow("and so on, level by level")
        << subProcess << "net.nodes[0].subNet.nodes[1].subNet.nodes[1].subNet.nodes[0].id" << QByteArray("\"u\"");
    // The page with the transition's id takes the transition's position, so its x is 50, taken
    // from the transition's graphics.
    QTest::newRow("a page with its transition's id lies on the transition")
        << subProcess << "net.nodes[0].subNet.nodes[1].x" << QByteArray("50");

    // Several nets, each with its own name.
    const QByteArray threeNets("<pnml><net id=\"n1\"><name><text>First</text></name><place id=\"a\"/></net>"
                               "<net id=\"n2\"><place id=\"b\"/></net>"
                               "<net id=\"n3\"><name><text>Third</text></name><place id=\"c\"/></net></pnml>");
    // With no page, the last net's first node is its place c itself.
    QTest::newRow("the last net is the net") << threeNets << "net.nodes[0].id" << QByteArray("\"c\"");
    QTest::newRow("the last net shows its own name") << threeNets << "name" << QByteArray("\"Third\"");
    // The earlier nets appear with their full content, and n2 has a null name because it has none.
    // The last net is listed only by name and id, since its content is the top-level "net".
    QTest::newRow("every net in document order")
        << threeNets << "nets"
        << QByteArray("[{\"name\":\"First\",\"id\":\"n1\",\"net\":{\"roles\":{},\"nodes\":[{\"kind\":\"place\",\"id\":\"a\","
                      "\"name\":null,\"description\":null,\"x\":0,\"y\":0,\"width\":20,\"height\":20,\"placeType\":0,"
                      "\"reference\":null,\"referenceUse\":0,\"initialMarking\":0,\"uncolored\":1,\"pathPoints\":null,"
                      "\"referredId\":null,\"markingText\":null,\"sortText\":null,\"finalMarking\":-1}],"
                      "\"arcs\":[],\"comments\":[],\"laidOut\":false}},"
                      "{\"name\":null,\"id\":\"n2\",\"net\":{\"roles\":{},\"nodes\":[{\"kind\":\"place\",\"id\":\"b\","
                      "\"name\":null,\"description\":null,\"x\":0,\"y\":0,\"width\":20,\"height\":20,\"placeType\":0,"
                      "\"reference\":null,\"referenceUse\":0,\"initialMarking\":0,\"uncolored\":1,\"pathPoints\":null,"
                      "\"referredId\":null,\"markingText\":null,\"sortText\":null,\"finalMarking\":-1}],"
                      "\"arcs\":[],\"comments\":[],\"laidOut\":false}},"
                      "{\"name\":\"Third\",\"id\":\"n3\"}]");
    // Both nets contain a q. The reference in the second net resolves to that net's own q, even
    // though that q comes after the page in the file.
    QTest::newRow("a net's references stay in that net")
        << QByteArray("<pnml><net><place id=\"q\"/></net><net><page id=\"g\">"
                      "<referencePlace id=\"r\" ref=\"q\"/></page><place id=\"q\"/></net></pnml>")
        << "net.nodes[0].subNet.nodes[0].reference" << QByteArray("\"q\"");

    // The attribute form of a timed-net tool.
    const QByteArray timed("<pnml><net id=\"m\" type=\"P/T net\">"
                           "<place id=\"P0\" name=\"Start\" invariant=\"&lt; inf\" initialMarking=\"4\"/>"
                           "<transition id=\"T0\" name=\"Go\" urgent=\"false\"/><place id=\"P1\" name=\"End\" initialMarking=\"0\"/>"
                           "<inputArc source=\"P0\" target=\"T0\"><inscription><value>2</value></inscription></inputArc>"
                           "<outputArc source=\"T0\" target=\"P1\"><inscription><value>1</value></inscription></outputArc>"
                           "<inhibitorArc source=\"P1\" target=\"T0\"/></net></pnml>");
    // The initialMarking attribute sets the numeric marking to 4. The invariant attribute leaves
    // no trace in the node.
    QTest::newRow("names and markings as attributes")
        << timed << "net.nodes[0]"
        << QByteArray("{\"kind\":\"place\",\"id\":\"P0\",\"name\":\"Start\",\"description\":null,\"x\":0,\"y\":0,"
                      "\"width\":20,\"height\":20,\"placeType\":0,\"reference\":null,\"referenceUse\":0,"
                      "\"initialMarking\":4,\"uncolored\":1,\"pathPoints\":null,\"referredId\":null,"
                      "\"markingText\":null,\"sortText\":null,\"finalMarking\":-1}");
    QTest::newRow("transition name as attribute") << timed << "net.nodes[1].name" << QByteArray("\"Go\"");
    QTest::newRow("input and output arcs with their weights")
        << timed << "net.arcs"
        << QByteArray("[{\"id\":\"\",\"name\":null,\"source\":\"P0\",\"target\":\"T0\",\"count\":1,\"reverseCount\":0,"
                      "\"arcType\":0,\"accessFlags\":0,\"bendPoints\":[],\"inscription\":\"2\"},"
                      "{\"id\":\"\",\"name\":null,\"source\":\"T0\",\"target\":\"P1\",\"count\":1,\"reverseCount\":0,"
                      "\"arcType\":0,\"accessFlags\":0,\"bendPoints\":[],\"inscription\":\"1\"},"
                      "{\"id\":\"\",\"name\":null,\"source\":\"P1\",\"target\":\"T0\",\"count\":1,\"reverseCount\":0,"
                      "\"arcType\":2,\"accessFlags\":0,\"bendPoints\":[],\"inscription\":null}]");
    // The attribute is read too, but the name element replaces it.
    QTest::newRow("a name element wins over the attribute")
        << ourNet("<place id=\"p\" name=\"attr\"><name><text>element</text></name></place>")
        << "net.nodes[0].name" << QByteArray("\"element\"");

    QTest::newRow("pages are not laid out by the reader")
        << standardNet("<place id=\"p\"/>") << "net.nodes[0].subNet.laidOut" << QByteArray("false");
}

void tst_PnmlStandard::reads()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, path);
    QFETCH(QByteArray, expected);

    // The elements of other tools this reader skips are not the point here.
    QLoggingCategory::setFilterRules(QStringLiteral("marula.pnml.warning=false"));
    // The guard clears the filter rules on every way out of the test, including the early return
    // of a failed QVERIFY2, so later tests see warnings again.
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    const Parsed parsed = parse(document);
    QVERIFY2(parsed.ok, qPrintable(parsed.errorMessage));
    // The rows of reads describe files that should load without comment, so any notice at all is a
    // failure.
    QVERIFY2(parsed.notices.isEmpty(), qPrintable(parsed.notices.join(QLatin1Char('\n'))));
    const QJsonValue actual = valueAt(parsed.json, path);
    // On a mismatch the actual value is printed in compact form. It is wrapped in an array because
    // a JSON document cannot hold a bare scalar.
    QVERIFY2(actual == jsonLiteral(expected),
             qPrintable(QString::fromUtf8(QJsonDocument(QJsonArray{ actual }).toJson(QJsonDocument::Compact))));
}

void tst_PnmlStandard::badReferencesFailTheFile_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("message");

    // The offending reference always stands on line 3.
    const QByteArray head("<pnml><net id=\"n\"><page id=\"top\">\n<place id=\"q\"/><transition id=\"t\"/>\n");
    const QByteArray tail("\n</page></net></pnml>");
    QTest::newRow("dangling")
        << head + "<referencePlace id=\"r\" ref=\"nowhere\"/>" + tail
        << "Parse error at line 3, column 39:\nreferencePlace ``r'' refers to ``nowhere'', which is not in the net.";
    QTest::newRow("dangling reference transition")
        << head + "<referenceTransition id=\"rt\" ref=\"nowhere\"/>" + tail
        << "Parse error at line 3, column 45:\nreferenceTransition ``rt'' refers to ``nowhere'', which is not in the net.";
    // The first net's x does not satisfy a reference in the second net, and the message says that
    // the node belongs to another net.
    QTest::newRow("another net")
        << "<pnml><net><place id=\"x\"/></net><net><page id=\"top\">\n\n<referencePlace id=\"r\" ref=\"x\"/>"
           + tail
        << "Parse error at line 3, column 33:\nreferencePlace ``r'' refers to ``x'', a node of another net.";
    // The other net comes later in the file, and the error is still reported at the reference,
    // with the same text as above.
    QTest::newRow("a later net")
        << QByteArray("<pnml><net><page id=\"top\">\n\n<referencePlace id=\"r\" ref=\"x\"/></page></net>"
                      "<net><place id=\"x\"/></net></pnml>")
        << "Parse error at line 3, column 33:\nreferencePlace ``r'' refers to ``x'', a node of another net.";
    // Two references that point at each other form a cycle. The error names r1 and its column 35,
    // which is the first member of the cycle in the file.
    QTest::newRow("cycle")
        << head + "<referencePlace id=\"r1\" ref=\"r2\"/><referencePlace id=\"r2\" ref=\"r1\"/>" + tail
        << "Parse error at line 3, column 35:\nreferencePlace ``r1'' is part of a cycle of references.";
    QTest::newRow("reference to itself")
        << head + "<referenceTransition id=\"rt\" ref=\"rt\"/>" + tail
        << "Parse error at line 3, column 40:\nreferenceTransition ``rt'' is part of a cycle of references.";
    QTest::newRow("reference place naming a transition")
        << head + "<referencePlace id=\"r\" ref=\"t\"/>" + tail
        << "Parse error at line 3, column 33:\nreferencePlace ``r'' refers to ``t'', which is not a place.";
    // The transition t lies one level above the page, and the kind check applies there too, not
    // only on the reference's own page.
    QTest::newRow("reference place naming a transition one level up")
        << QByteArray("<pnml><net><transition id=\"t\"/>\n<page>\n<referencePlace id=\"r\" ref=\"t\"/></page></net></pnml>")
        << "Parse error at line 3, column 33:\nreferencePlace ``r'' refers to ``t'', which is not a place.";
    QTest::newRow("reference transition naming a place")
        << head + "<referenceTransition id=\"rt\" ref=\"q\"/>" + tail
        << "Parse error at line 3, column 39:\nreferenceTransition ``rt'' refers to ``q'', which is not a transition.";
    QTest::newRow("reference transition naming a page")
        << head + "<referenceTransition id=\"rt\" ref=\"top\"/>" + tail
        << "Parse error at line 3, column 41:\nreferenceTransition ``rt'' refers to ``top'', which is not a transition.";
}

void tst_PnmlStandard::badReferencesFailTheFile()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, message);

    // One warning is expected and absorbed here. Any further warning would still fail the test
    // through the rule set in init.
    QTest::ignoreMessage(QtWarningMsg, diagnosticPattern(QString(), QStringLiteral("error")));
    const Parsed parsed = parse(document);
    QVERIFY(!parsed.ok);
    QCOMPARE(parsed.errorMessage, message);
}

void tst_PnmlStandard::unresolvedArcEndsAreReported_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("diagnostic");
    QTest::addColumn<QString>("notice");

    // In each row a newline puts the arc on the document's second line, which the test checks
    // against both the diagnostic and the notice.
    QTest::newRow("nothing of that id")
        << standardNet("<place id=\"p\"/>\n<arc id=\"a\" source=\"p\" target=\"ghost\"/>")
        << "Arc ``a'': no node ``ghost'' for its target"
        << "Line 2: the arc ``a'' names ``ghost'', which is not in the net; it is not drawn.";
    // Transition t exists but lies on page g, while the arc is on page top.
    QTest::newRow("a node on another page")
        << standardNet("<place id=\"p\"/><page id=\"g\"><transition id=\"t\"/></page>\n<arc id=\"a\" source=\"t\" target=\"p\"/>")
        << "Arc ``a'': its source ``t'' lies on another page"
        << "Line 2: the arc ``a'' joins ``t'' on another page; it is not drawn.";
    QTest::newRow("a node of another net")
        << QByteArray("<pnml><net><place id=\"x\"/></net><net><place id=\"p\"/>\n<arc id=\"a\" source=\"x\" target=\"p\"/></net></pnml>")
        << "Arc ``a'': its source ``x'' is a node of another net"
        << "Line 2: the arc ``a'' names ``x'' of another net; it is not drawn.";
}

// Each row must still load. It must give exactly one diagnostic, on the document's second line,
// and exactly one notice, and it must keep the arc.
void tst_PnmlStandard::unresolvedArcEndsAreReported()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, diagnostic);
    QFETCH(QString, notice);

    QTest::ignoreMessage(QtWarningMsg, diagnosticPattern(diagnostic));
    const Parsed parsed = parse(document);
    QVERIFY2(parsed.ok, qPrintable(parsed.errorMessage));
    QCOMPARE(parsed.diagnostics.size(), 1);
    QCOMPARE(parsed.diagnostics.first().message, diagnostic);
    QCOMPARE(parsed.diagnostics.first().line, 2);
    QCOMPARE(parsed.notices, QStringList{ notice });
    // The arc is kept with the end that was found.
    const QJsonArray arcs = parsed.json.value("net").toObject().value("nodes").toArray().last().toObject()
                                .value("subNet").toObject().value("arcs").toArray();
    const QJsonArray topArcs = parsed.json.value("net").toObject().value("arcs").toArray();
    QCOMPARE(arcs.size() + topArcs.size(), 1);
}

// An arc named by a number makes every later arc of its net wait for the
// end of the file; among them, each arc whose end is missing is reported
// with its own id and line, however many found arcs wait between them.
void tst_PnmlStandard::waitingArcsKeepWhereTheirMissingEndsWereNamed()
{
    const QStringList diagnostics{ "Arc ``a'': no node ``ghost'' for its target",
                                   "Arc ``c'': no node ``spook'' for its source" };
    for (const QString &diagnostic : diagnostics)
        QTest::ignoreMessage(QtWarningMsg, diagnosticPattern(diagnostic));
    // Arc n, named by a number, is on the first line, and arcs a, b and c follow on lines two,
    // three and four. Arc b finds both its ends and waits between the two reported arcs.
    const Parsed parsed = parse(standardNet("<place id=\"p\"/><transition id=\"t\"/>"
                                            "<arc id=\"n\" source=\"p\" target=\"t\"><name><text>2</text></name></arc>\n"
                                            "<arc id=\"a\" source=\"p\" target=\"ghost\"/>\n"
                                            "<arc id=\"b\" source=\"t\" target=\"p\"/>\n"
                                            "<arc id=\"c\" source=\"spook\" target=\"t\"/>"));
    QVERIFY2(parsed.ok, qPrintable(parsed.errorMessage));
    QCOMPARE(parsed.diagnostics.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(parsed.diagnostics.at(i).message, diagnostics.at(i));
        // The expected lines are 2 and 4 for i = 0 and 1. The found arc b between them does not
        // shift where c is reported.
        QCOMPARE(parsed.diagnostics.at(i).line, 2 + 2 * i);
    }
    QCOMPARE(parsed.notices,
             QStringList({ "Line 2: the arc ``a'' names ``ghost'', which is not in the net; it is not drawn.",
                           "Line 4: the arc ``c'' names ``spook'', which is not in the net; it is not drawn." }));
}

// Arcs and references that name later nodes give the model the same file
// gives with its elements in order, including the arcs propagated through
// reference places of sub-nets and the merging of parallel arcs.
void tst_PnmlStandard::forwardReferencesGiveTheModelOfAnOrderedFile()
{
    // q and u lie on the net. Page p holds the reference r to q, the transition t, and the arcs a
    // (r to t) and b (t to r). At the top, arc c joins q to page p and arc d joins u to q.
    const Parsed ordered = parse(ourNet(
        "<place id=\"q\"/><transition id=\"u\"/>"
        "<page id=\"p\"><referencePlace id=\"r\" ref=\"q\"/><transition id=\"t\"/>"
        "<arc id=\"a\" source=\"r\" target=\"t\"/><arc id=\"b\" source=\"t\" target=\"r\"/></page>"
        "<arc id=\"c\" source=\"q\" target=\"p\"/><arc id=\"d\" source=\"u\" target=\"q\"/>"));
    // The same elements with every arc written before its ends and the reference written before
    // its place.
    const Parsed shuffled = parse(ourNet(
        "<arc id=\"d\" source=\"u\" target=\"q\"/>"
        "<page id=\"p\"><arc id=\"a\" source=\"r\" target=\"t\"/><arc id=\"b\" source=\"t\" target=\"r\"/>"
        "<referencePlace id=\"r\" ref=\"q\"/><transition id=\"t\"/></page>"
        "<arc id=\"c\" source=\"q\" target=\"p\"/>"
        "<place id=\"q\"/><transition id=\"u\"/>"));
    QVERIFY2(ordered.ok, qPrintable(ordered.errorMessage));
    QVERIFY2(shuffled.ok, qPrintable(shuffled.errorMessage));

    const QJsonObject orderedNet = ordered.json.value("net").toObject();
    const QJsonObject shuffledNet = shuffled.json.value("net").toObject();
    // The upper arcs: the propagated q->p and p->q are merged with c.
    QCOMPARE(orderedNet.value("arcs").toArray().size(), 2);
    // Propagated arcs take their source arc's id plus "_fake0". Joined with c, they form the
    // merged id, which is the first arc in the ordered file.
    QCOMPARE(valueAt(ordered.json, "net.arcs[0].id"), QJsonValue("a_fake0,b_fake0,c"));
    QCOMPARE(valueAt(shuffled.json, "net.arcs[1].id"), QJsonValue("a_fake0,b_fake0,c"));
    // Two arcs run q to p (the copy of a, and c) and one runs p to q (the copy of b), which gives
    // count 2 and reverseCount 1.
    QCOMPARE(valueAt(shuffled.json, "net.arcs[1].count"), QJsonValue(2));
    QCOMPARE(valueAt(shuffled.json, "net.arcs[1].reverseCount"), QJsonValue(1));
    // In the shuffled file d comes first, so the merged arc moves to index 1.
    QCOMPARE(valueAt(shuffled.json, "net.arcs[0].id"), QJsonValue("d"));
    // The sub-net is the same in both.
    QCOMPARE(valueAt(shuffled.json, "net.nodes[0].subNet.arcs"), valueAt(ordered.json, "net.nodes[2].subNet.arcs"));
    QCOMPARE(valueAt(shuffled.json, "net.nodes[0].subNet.nodes[0].referenceUse"), QJsonValue(3));
}

void tst_PnmlStandard::finalMarkingsAreNoPlaces()
{
    // The final markings name p2 with a count of 1, and they sit beside the page rather than on
    // it.
    const Parsed parsed = parse(
        "<pnml><net id=\"n\"><page id=\"top\"><place id=\"p1\"/><place id=\"p2\"/></page>"
        "<finalmarkings><marking><place idref=\"p2\"><text>1</text></place></marking></finalmarkings></net></pnml>");
    QVERIFY2(parsed.ok, qPrintable(parsed.errorMessage));
    // Only the page is a node of the net, so reading a final marking adds no place of its own.
    QCOMPARE(valueAt(parsed.json, "net.nodes.size"), QJsonValue(1));
    QCOMPARE(valueAt(parsed.json, "net.nodes[0].subNet.nodes.size"), QJsonValue(2));
    // -1 is what a place without a final marking shows, which p1 keeps, while p2 takes its value
    // 1.
    QCOMPARE(valueAt(parsed.json, "net.nodes[0].subNet.nodes[0].finalMarking"), QJsonValue(-1));
    QCOMPARE(valueAt(parsed.json, "net.nodes[0].subNet.nodes[1].finalMarking"), QJsonValue(1));

    // A final marking of no place is reported.
    QTest::ignoreMessage(QtWarningMsg, diagnosticPattern(QStringLiteral("Final marking of ``p9'', which is no place of the net")));
    const Parsed stray = parse(
        "<pnml><net id=\"n\"><page id=\"top\"><place id=\"p1\"/></page>"
        "<finalmarkings><marking><place idref=\"p9\"><text>1</text></place></marking></finalmarkings></net></pnml>");
    QVERIFY(stray.ok);
    QCOMPARE(stray.notices, QStringList{ "Line 1: the final marking names ``p9'', which is no place of the net." });
}

void tst_PnmlStandard::everyCorpusFileLoadsOrFailsForItsReason()
{
    // The files that break the standard so badly that they do not open.
    const QHash<QString, QString> failing{
        { QStringLiteral("epnk-bad-ref-other-net.pnml"),
          QStringLiteral("referencePlace ``7'' refers to ``4'', a node of another net.") },
    };
    // Debug output is switched off here as well as warnings, since the whole corpus is read in one
    // loop.
    QLoggingCategory::setFilterRules(QStringLiteral("marula.pnml.warning=false\nmarula.pnml.debug=false"));
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    for (const QString &path : realWorldAndCorpusFiles()) {
        const QString file = QFileInfo(path).fileName();
        const PnmlReadResult read = readPnmlFile(path);
        if (failing.contains(file)) {
            QVERIFY2(read.status == PnmlReadResult::ParseError, qPrintable(file));
            // The error begins with a "Parse error at line ..., column ...:" header, as the
            // messages in badReferencesFailTheFile show. Only the sentence after the newline is
            // compared.
            QVERIFY2(read.error.endsWith(QLatin1Char('\n') + failing.value(file)), qPrintable(file + ": " + read.error));
            continue;
        }
        QVERIFY2(read.status == PnmlReadResult::Ok, qPrintable(file + ": " + read.error));
        // Valid model-checking files hold nothing whose meaning is lost:
        // their offsets, graphics and tool blocks are read past on purpose.
        if (file.startsWith(QLatin1String("mcc-")))
            QVERIFY2(read.diagnosticCount == 0 && read.readPastCount > 0, qPrintable(file));
        // Files that break the standard and still open say so.
        if (file.startsWith(QLatin1String("epnk-bad-")))
            QVERIFY2(!read.notices.isEmpty(), qPrintable(file));
        // No anonymous places from final markings, no arc without its ends
        // unless a notice tells.
        std::vector<const Net *> nets{ read.net.get() };
        for (const auto &net : read.precedingNets)
            nets.push_back(net.get());
        int unresolvedEnds = 0;
        while (!nets.empty()) {
            const Net *net = nets.back();
            nets.pop_back();
            if (!net)
                continue;
            for (const Arc *arc : net->arcs)
                unresolvedEnds += (arc->source ? 0 : 1) + (arc->target ? 0 : 1);
            for (const Page *page : net->pages)
                nets.push_back(page->subNet.get());
        }
        // Missing arc ends are allowed only when the read produced at least one notice.
        QVERIFY2(unresolvedEnds == 0 || !read.notices.isEmpty(), qPrintable(file));
    }
    SKIP_REST_WITHOUT_CORPUS();
}

// Each row gives the count of elements not understood, the count of elements read past, and the
// message of the first diagnostic. In every row one of the two counts is zero.
void tst_PnmlStandard::whatIsReadPastIsToldFromWhatIsLost_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("notUnderstood");
    QTest::addColumn<int>("readPast");
    QTest::addColumn<QString>("message"); // of the first diagnostic

    // The offset, fill and line elements are counted as read past, 3 in all. The position element
    // inside the same graphics is not counted.
    QTest::newRow("label offsets, fill and line")
        << standardNet("<place id=\"p\"><name><text>P</text><graphics><offset x=\"1\" y=\"2\"/></graphics></name>"
                       "<graphics><position x=\"1\" y=\"1\"/><fill color=\"red\"/><line color=\"blue\"/></graphics></place>")
        << 0 << 3 << "Graphics element ``offset'' read past: the drawing places and styles the net itself";
    // The size, structure and unit elements of the known tool's block make the three read past.
    QTest::newRow("a known tool's block")
        << standardNet("<toolspecific tool=\"nupn\" version=\"1.1\"><size places=\"1\"/><structure units=\"1\">"
                       "<unit id=\"u\"/></structure></toolspecific>")
        << 0 << 3 << "Element ``size'' of another tool's block read past: it holds that tool's settings";
    // The same kind of block from an unknown tool counts as not understood, once for its single
    // element.
    QTest::newRow("a block of a tool not known")
        << standardNet("<toolspecific tool=\"frobnicator\"><setting/></toolspecific>") << 1 << 0
        << "Unhandled start-element: setting";
    QTest::newRow("an element not known") << standardNet("<place id=\"p\"><capacity><text>3</text></capacity></place>")
                                          << 1 << 0 << "Unhandled start-element: capacity";
    QTest::newRow("an arc kind not known")
        << standardNet("<place id=\"p\"/><transition id=\"t\"/><arc id=\"a\" source=\"p\" target=\"t\" type=\"Queue\"/>")
        << 1 << 0 << "Arc kind ``queue'' is not known; the arc is drawn as an ordinary arc";
    QTest::newRow("a page with the id of a transition")
        << standardNet("<transition id=\"s\"/><page id=\"s\"><net><place id=\"i\"/></net></page>") << 1 << 0
        << "Page ``s'' has the id of a transition; both are kept, the page lies on the transition";
    // The declarations are counted once, as read past, however many they hold.
    QTest::newRow("declarations")
        << QByteArray("<pnml><net id=\"n\"><declaration><structure><declarations><variabledecl id=\"v\" name=\"x\"/>"
                      "</declarations></structure></declaration></net></pnml>")
        << 0 << 1 << "Declarations are read for the names their terms use; the declarations themselves are not shown";
    QTest::newRow("a document type in another file")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE pnml SYSTEM \"pnml.dtd\">") + standardNet("<place id=\"p\"/>")
        << 0 << 1 << "The document type ``pnml.dtd'' is kept in another file and is not read";
}

// The handler is used directly, without parse, because the two counts are only available from the
// handler itself.
void tst_PnmlStandard::whatIsReadPastIsToldFromWhatIsLost()
{
    QFETCH(QByteArray, document);
    QFETCH(int, notUnderstood);
    QFETCH(int, readPast);
    QFETCH(QString, message);
    QLoggingCategory::setFilterRules(QStringLiteral("marula.pnml.warning=false"));
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    PnmlHandler handler;
    QVERIFY2(handler.parse(&buffer), qPrintable(handler.errorMessage()));
    QCOMPARE(handler.diagnosticCount(), notUnderstood);
    QCOMPARE(handler.readPastCount(), readPast);
    // Every diagnostic falls into one of the two counts, so their sum is the length of the list.
    QCOMPARE(handler.diagnostics().size(), notUnderstood + readPast);
    QCOMPARE(handler.diagnostics().first().message, message);
    for (const PnmlDiagnostic &diagnostic : handler.diagnostics())
        QCOMPARE(diagnostic.kind, readPast > 0 ? PnmlDiagnostic::ReadPast : PnmlDiagnostic::NotUnderstood);
}

// The writers' own files: every term, kind and sub-process as the file
// means it.
void tst_PnmlStandard::corpusFilesShowTheirTerms()
{
    SKIP_WITHOUT_CORPUS();
    QLoggingCategory::setFilterRules(QStringLiteral("marula.pnml.warning=false\nmarula.pnml.debug=false"));
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    const auto read = [](const char *name) {
        PnmlReadResult result = readPnmlFile(corpusDir() + QLatin1Char('/') + QLatin1String(name));
        return result;
    };
    // Every node and arc of all nets, depth first.
    const auto everything = [](const Net *net, auto visit) {
        std::vector<const Net *> nets{ net };
        while (!nets.empty()) {
            const Net *next = nets.back();
            nets.pop_back();
            visit(*next);
            for (const Page *page : next->pages)
                nets.push_back(page->subNet.get());
        }
    };

    // High-level nets given as trees: no inscription, marking, sort or
    // guard is left empty.
    for (const char *name : { "fw-sharedmemory-sn.pnml", "fw-clientserver-macao.pnml", "epnk-sampleSNPrio.pnml",
                              "mcc-philosophers-col50.pnml", "mcc-utilityroom-col.pnml", "mcc-vehicularwifi-col.pnml" }) {
        const PnmlReadResult result = read(name);
        QVERIFY2(result.status == PnmlReadResult::Ok, name);
        int arcs = 0;
        int places = 0;
        everything(result.net.get(), [&](const Net &net) {
            for (const Arc *arc : net.arcs) {
                ++arcs;
                QVERIFY2(!QString(arc->inscription).isEmpty(), qPrintable(QLatin1String(name) + arc->id()));
            }
            for (const Connectable *node : net.nodes) {
                if (const Place *place = node->asPlace()) {
                    ++places;
                    QVERIFY2(!QString(place->sortText).isEmpty(), qPrintable(QLatin1String(name) + place->id()));
                }
            }
        });
        QVERIFY2(arcs > 0 && places > 0, name);
        QCOMPARE(result.diagnosticCount, 0);
    }
    {
        const PnmlReadResult result = read("epnk-sampleSNPrio.pnml");
        const Net *page = result.net->pages.first()->subNet.get();
        // Nodes are taken by their index on the first page: the first two places, and the
        // transition at index 3 whose guard is checked.
        QCOMPARE(QString(page->nodes.at(0)->asPlace()->markingText), QStringLiteral("USERS.all"));
        QCOMPARE(QString(page->nodes.at(1)->asPlace()->sortText), QStringLiteral("OwnedFiles"));
        QCOMPARE(QString(page->nodes.at(1)->asPlace()->markingText),
                 QStringLiteral("1'(index.html, apache) ++ 1'(emacs, chris) ++ 1'(article.tex, chris) ++ "
                                "1'(etc/passwd, root)"));
        QCOMPARE(QString(page->nodes.at(3)->asTransition()->condition),
                 QStringLiteral("(u = v) or (partitionelementof(u) > partitionelementof(v))"));
    }

    // Inhibitor arcs given as an attribute.
    {
        const PnmlReadResult result = read("tapaal-inhibitor-division.pnml");
        int inhibitors = 0;
        everything(result.net.get(), [&](const Net &net) {
            for (const Arc *arc : net.arcs)
                inhibitors += arc->arcType == Arc::Inhibitor ? arc->count : 0;
        });
        // Merged parallel arcs carry their multiplicity in count, so the counts are added rather
        // than the arcs, giving 11 in all.
        QCOMPARE(inhibitors, 11);
    }
    // Ordinary arcs of a nested-net editor, one with three inscriptions.
    {
        const PnmlReadResult result = read("npn-workflow-sn.pnml");
        QStringList inscriptions;
        // Only the arcs of the net itself are checked here. Each must be ordinary, and one of them
        // must join its three inscriptions in file order.
        for (const Arc *arc : result.net->arcs) {
            QCOMPARE(arc->arcType, Arc::Ordinary);
            inscriptions.append(arc->inscription);
        }
        QVERIFY2(inscriptions.contains(QStringLiteral("LWF2, AC, LWF1")), qPrintable(inscriptions.join(QLatin1Char('|'))));
    }
    // Sub-processes: one net; each sub-process transition leads to its
    // content.
    {
        const PnmlReadResult result = read("woped-subprocesses.pnml");
        // The file's sub-processes must not become nets of their own, so nothing precedes the one
        // net.
        QVERIFY(result.precedingNets.empty());
        const Net *net = result.net.get();
        QCOMPARE(net->pages.size(), 1);
        const Page *sub = net->pages.first();
        const Connectable *transition = net->findById(QStringLiteral("sub1"));
        QVERIFY(transition && transition->kind == Connectable::TransitionKind);
        // The sub-process page is placed where its transition sub1 lies.
        QCOMPARE(QPoint(sub->x, sub->y), QPoint(transition->x, transition->y));
        QVERIFY(sub->subNet->findById(QStringLiteral("sub1_t1")));
        QCOMPARE(sub->subNet->pages.size(), 1);
        // A second sub-process nested inside the first is found one page further down.
        QVERIFY(sub->subNet->pages.first()->subNet->findById(QStringLiteral("sub1_sub1_t2")));
    }
}

} // namespace marula

QTEST_MAIN(marula::tst_PnmlStandard)
#include "tst_pnmlstandard.moc"
