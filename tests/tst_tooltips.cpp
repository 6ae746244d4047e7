/*
 * Checks the HTML tool tips of net elements, first `formatSection` alone and then the `toolTip()`
 * of places, reference places, transitions, pages, arcs and comments. The expected strings show
 * how these are built: a header of the bold, escaped name with the id in brackets, or the escaped
 * id alone when the name is empty, followed by sections from `formatSection`. Each section is a
 * line break, an italic title, the text and a closing break. Each data-driven slot gets its rows
 * from the `_data` slot of the same name, builds a fresh element through setters and public
 * fields, and compares the whole string.
 */
#include "model/arc.h"
#include "model/comment.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"
#include "render/tooltips.h"

#include <QtTest>

namespace marula {

// QtTest runs the private slots in declaration order, calling `init` before each test function; a
// slot ending in `_data` fills the rows for the slot of the same name.
class tst_ToolTips : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void formatSection_data();
    void formatSection();
    void placeToolTip_data();
    void placeToolTip();
    void referencePlaceToolTip_data();
    void referencePlaceToolTip();
    void transitionToolTip_data();
    void transitionToolTip();
    void pageToolTip();
    void finalMarkingAndReferenceTransition();
    void arcToolTip_data();
    void arcToolTip();
    void commentHasNoToolTip();
};

void tst_ToolTips::init()
{
    // The pattern ".?" matches any message, even an empty one, so any warning fails the test; it
    // sits in `init` because `failOnWarning` patterns are cleared after each test function.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
}

void tst_ToolTips::formatSection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("preformatted");
    QTest::addColumn<QString>("expected");

    // Without a title the section is only the text and one closing break, with no leading break.
    QTest::newRow("plain text, no title") << "Stock" << QString() << false << "Stock<br />";
    QTest::newRow("titled") << "3 tokens" << "Initial marking:" << false
                            << "<br /><i>Initial marking:</i><br />3 tokens<br />";
    // Whitespace at both ends goes, including the spaces of "  first" and "second ", and each
    // remaining newline becomes a `<br />`.
    QTest::newRow("blank lines around two lines are dropped")
        << "\n\n  first\nsecond \n\n" << QString() << false << "first<br />second<br />";
    // Preformatted text is wrapped in `<pre>`, yet its newlines still become `<br />` inside it,
    // and the closing break follows `</pre>`.
    QTest::newRow("preformatted query")
        << "SELECT a\nFROM b" << "Pre-query:" << true
        << "<br /><i>Pre-query:</i><br /><pre>SELECT a<br />FROM b</pre><br />";
    // Empty or whitespace-only text gives an empty result, so the title is dropped as well.
    QTest::newRow("empty text hides the title") << QString() << "Pre-query:" << true << QString();
    QTest::newRow("blank text hides the title") << " \n\t" << "Performed by roles:" << false << QString();
    // `&`, `<` and `>` are escaped as in HTML, each `&` separately.
    QTest::newRow("markup characters are escaped")
        << "a < b && c > d" << QString() << false << "a &lt; b &amp;&amp; c &gt; d<br />";
}

void tst_ToolTips::formatSection()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(bool, preformatted);
    QFETCH(QString, expected);
    const QString result = marula::formatSection(text, title, preformatted);
    QCOMPARE(result, expected);
    QCOMPARE(result.isEmpty(), expected.isEmpty());
}

void tst_ToolTips::placeToolTip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("marking");
    QTest::addColumn<QString>("expected");

    // A positive marking adds an "Initial marking:" section, e.g. 3 gives "3 tokens".
    QTest::newRow("named, three tokens")
        << "Stock" << "p1" << QString() << 3
        << "<b>Stock</b> (p1)<br /><br /><i>Initial marking:</i><br />3 tokens<br />";
    // The count 1 takes the singular "token".
    QTest::newRow("one token") << "Stock" << "p1" << QString() << 1
                               << "<b>Stock</b> (p1)<br /><br /><i>Initial marking:</i><br />1 token<br />";
    // A marking of 0 adds no section at all.
    QTest::newRow("no tokens") << "Stock" << "p1" << QString() << 0 << "<b>Stock</b> (p1)<br />";
    // With no name, the header is the id alone, neither bold nor bracketed; an empty string counts
    // the same as a null one.
    QTest::newRow("unnamed, no description") << QString() << "p7" << QString() << 0 << "p7<br />";
    QTest::newRow("empty name counts as none") << "" << "p7" << QString() << 0 << "p7<br />";
    // The description follows the header directly, with no title or leading break, and its blank
    // lines are dropped as in `formatSection`.
    QTest::newRow("description with blank lines")
        << "Stock" << "p1" << "\n\nline one\nline two\n\n" << 0
        << "<b>Stock</b> (p1)<br />line one<br />line two<br />";
    // The name is escaped inside the bold tags.
    QTest::newRow("less-than in the name") << "a<b" << "p1" << QString() << 0 << "<b>a&lt;b</b> (p1)<br />";
    // An id is as much plain text as a name; inserted raw it would open a
    // tag or an entity.
    QTest::newRow("markup in the id") << "P" << "p<1&2>" << QString() << 0 << "<b>P</b> (p&lt;1&amp;2&gt;)<br />";
    // The id is escaped too when it stands alone.
    QTest::newRow("markup in an id shown alone") << QString() << "<p&>" << QString() << 0 << "&lt;p&amp;&gt;<br />";
}

void tst_ToolTips::placeToolTip()
{
    QFETCH(QString, name);
    QFETCH(QString, id);
    QFETCH(QString, description);
    QFETCH(int, marking);
    QFETCH(QString, expected);

    Place place;
    place.setName(name);
    place.setId(id);
    place.setDescription(description);
    place.initialMarking = marking;
    QCOMPARE(place.toolTip(), expected);
}

void tst_ToolTips::referencePlaceToolTip_data()
{
    // The type goes through the table as an int and is turned back with `Place::Type` before use.
    QTest::addColumn<int>("placeType");
    QTest::addColumn<QString>("referredName");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("expected");

    // "Reference to:" comes before the marking; the referred place shows as "name (id)", or its id
    // alone when unnamed.
    QTest::newRow("named referred place")
        << int(Place::ReferencePlace) << "Orders" << true
        << "<b>In</b> (r1)<br /><br /><i>Reference to:</i><br />Orders (p9)<br />"
           "<br /><i>Initial marking:</i><br />2 tokens<br />";
    QTest::newRow("unnamed referred place")
        << int(Place::ReferencePlace) << QString() << true
        << "<b>In</b> (r1)<br /><br /><i>Reference to:</i><br />p9<br />"
           "<br /><i>Initial marking:</i><br />2 tokens<br />";
    QTest::newRow("referred name with markup")
        << int(Place::ReferencePlace) << "a&b" << true
        << "<b>In</b> (r1)<br /><br /><i>Reference to:</i><br />a&amp;b (p9)<br />"
           "<br /><i>Initial marking:</i><br />2 tokens<br />";
    // With no reference set, a reference place shows no reference section.
    QTest::newRow("missing reference")
        << int(Place::ReferencePlace) << "Orders" << false
        << "<b>In</b> (r1)<br /><br /><i>Initial marking:</i><br />2 tokens<br />";
    // A channel with a reference set still shows none; only the `ReferencePlace` type does.
    QTest::newRow("a channel never shows a reference")
        << int(Place::Channel) << "Orders" << true
        << "<b>In</b> (r1)<br /><br /><i>Initial marking:</i><br />2 tokens<br />";
}

void tst_ToolTips::referencePlaceToolTip()
{
    QFETCH(int, placeType);
    QFETCH(QString, referredName);
    QFETCH(bool, linked);
    QFETCH(QString, expected);

    // `referred` outlives every use of `place.reference`, since both are locals and `toolTip` is
    // called before either goes.
    Place referred;
    referred.setId(QStringLiteral("p9"));
    referred.setName(referredName);
    Place place;
    place.setId(QStringLiteral("r1"));
    place.setName(QStringLiteral("In"));
    place.placeType = Place::Type(placeType);
    place.initialMarking = 2;
    if (linked)
        place.reference = &referred;
    QCOMPARE(place.toolTip(), expected);
}

void tst_ToolTips::transitionToolTip_data()
{
    QTest::addColumn<QString>("preQuery");
    QTest::addColumn<QString>("postQuery");
    QTest::addColumn<QStringList>("roles");
    QTest::addColumn<QList<int>>("timeAndCost");
    QTest::addColumn<QString>("sections");

    // Mean time, deviation, fixed cost and variable cost, in the order they are assigned below;
    // all zero means no time or cost section.
    const QList<int> none{ 0, 0, 0, 0 };
    QTest::newRow("node part only") << QString() << QString() << QStringList() << none << QString();
    QTest::newRow("pre-query of two lines")
        << "SELECT a\nFROM b" << QString() << QStringList() << none
        << "<br /><i>Pre-query:</i><br /><pre>SELECT a<br />FROM b</pre><br />";
    QTest::newRow("post-query with markup")
        << QString() << "x < 3" << QStringList() << none
        << "<br /><i>Post-query:</i><br /><pre>x &lt; 3</pre><br />";
    // Roles are listed one per line in the order added, keeping duplicates and "all".
    QTest::newRow("every role, one per line, none hidden")
        << QString() << QString() << QStringList{ "Clerk", "all", "Clerk" } << none
        << "<br /><i>Performed by roles:</i><br />Clerk<br />all<br />Clerk<br />";
    // Either time value being non-zero shows the section, which then prints both values, zero
    // included.
    QTest::newRow("mean time without deviation")
        << QString() << QString() << QStringList() << QList<int>{ 5, 0, 0, 0 }
        << "<br /><i>Processing time:</i><br />Mean: 5<br />Deviation: 0<br />";
    QTest::newRow("deviation alone")
        << QString() << QString() << QStringList() << QList<int>{ 0, 2, 0, 0 }
        << "<br /><i>Processing time:</i><br />Mean: 0<br />Deviation: 2<br />";
    // A negative cost is printed as it is.
    QTest::newRow("cost")
        << QString() << QString() << QStringList() << QList<int>{ 0, 0, 10, -3 }
        << "<br /><i>Processing cost:</i><br />Fixed: 10<br />Per time unit: -3<br />";
    // The section order is pre-query, post-query, roles, time, cost.
    QTest::newRow("all sections in order")
        << "pre" << "post" << QStringList{ "Manager" } << QList<int>{ 1, 2, 3, 4 }
        << "<br /><i>Pre-query:</i><br /><pre>pre</pre><br />"
           "<br /><i>Post-query:</i><br /><pre>post</pre><br />"
           "<br /><i>Performed by roles:</i><br />Manager<br />"
           "<br /><i>Processing time:</i><br />Mean: 1<br />Deviation: 2<br />"
           "<br /><i>Processing cost:</i><br />Fixed: 3<br />Per time unit: 4<br />";
}

void tst_ToolTips::transitionToolTip()
{
    QFETCH(QString, preQuery);
    QFETCH(QString, postQuery);
    QFETCH(QStringList, roles);
    QFETCH(QList<int>, timeAndCost);
    QFETCH(QString, sections);

    Transition transition;
    transition.setId(QStringLiteral("t1"));
    transition.setName(QStringLiteral("Check"));
    transition.setDescription(QStringLiteral("Checks the order."));
    transition.preQuery = preQuery;
    transition.postQuery = postQuery;
    for (const QString &role : roles)
        transition.addRole(role);
    transition.meanTime = timeAndCost.at(0);
    transition.timeDeviation = timeAndCost.at(1);
    transition.fixedCost = timeAndCost.at(2);
    transition.variableCost = timeAndCost.at(3);
    // The name, id and description are the same in every row, so only the appended sections
    // differ.
    QCOMPARE(transition.toolTip(), "<b>Check</b> (t1)<br />Checks the order.<br />" + sections);
}

void tst_ToolTips::pageToolTip()
{
    // A page without a name is headed by its id, and its pre-query is shown as a transition's is.
    Page page;
    page.setId(QStringLiteral("pg1"));
    page.preQuery = QStringLiteral("q");
    QCOMPARE(page.toolTip(), QStringLiteral("pg1<br /><br /><i>Pre-query:</i><br /><pre>q</pre><br />"));
}

void tst_ToolTips::finalMarkingAndReferenceTransition()
{
    Place place;
    place.setId(QStringLiteral("p1"));
    place.initialMarking = 2;
    // The final marking follows the initial one, with the singular for 1.
    place.finalMarking = 1;
    QCOMPARE(place.toolTip(), QStringLiteral("p1<br /><br /><i>Initial marking:</i><br />2 tokens<br />"
                                             "<br /><i>Final marking:</i><br />1 token<br />"));
    // An empty final marking is a marking too.
    place.initialMarking = 0;
    place.finalMarking = 0;
    // The initial marking of 0 now drops its section, while the final one stays and reads "0
    // tokens".
    QCOMPARE(place.toolTip(), QStringLiteral("p1<br /><br /><i>Final marking:</i><br />0 tokens<br />"));

    // The referring transition has no name, so its header is "rt1", and the referred one shows as
    // "Pay (t1)" before the pre-query.
    Transition referred;
    referred.setId(QStringLiteral("t1"));
    referred.setName(QStringLiteral("Pay"));
    Transition reference;
    reference.setId(QStringLiteral("rt1"));
    reference.reference = &referred;
    reference.preQuery = QStringLiteral("q");
    QCOMPARE(reference.toolTip(), QStringLiteral("rt1<br /><br /><i>Reference to:</i><br />Pay (t1)<br />"
                                                 "<br /><i>Pre-query:</i><br /><pre>q</pre><br />"));
}

void tst_ToolTips::arcToolTip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");

    // An arc's tool tip has no trailing break and no sections; unnamed, it is the escaped id
    // alone.
    QTest::newRow("unnamed: the id, no markup") << QString() << "a1" << "a1";
    QTest::newRow("name with greater-than") << "a>b" << "a1" << "<b>a&gt;b</b> (a1)";
    // Commas in the name and the id are passed through untouched.
    QTest::newRow("merged arcs") << "x, y" << "a1,a2" << "<b>x, y</b> (a1,a2)";
    QTest::newRow("markup in the id") << QString() << "a<1>&" << "a&lt;1&gt;&amp;";
}

void tst_ToolTips::arcToolTip()
{
    QFETCH(QString, name);
    QFETCH(QString, id);
    QFETCH(QString, expected);

    Arc arc;
    arc.setName(name);
    arc.setId(id);
    QCOMPARE(arc.toolTip(), expected);
}

void tst_ToolTips::commentHasNoToolTip()
{
    Comment comment;
    comment.setText(QStringLiteral("note"));
    // `isNull` rather than `isEmpty`: a comment yields a null string, not an empty one.
    QVERIFY(comment.toolTip().isNull());
}

} // namespace marula

// The moc output is included here because the `Q_OBJECT` class is defined in this source file.
QTEST_MAIN(marula::tst_ToolTips)
#include "tst_tooltips.moc"
