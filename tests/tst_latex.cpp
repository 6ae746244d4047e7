/*
 * Tests how the batch converter writes a LaTeX document for Petri nets. The unit cases call
 * latexEscape, nodeListLine and LatexWriter directly. LatexWriter's output goes through a
 * QTextStream into a QString, so it can be compared whole against the expected text. The
 * end-to-end cases write a PNML full of LaTeX special characters into a temporary directory and
 * run marula-convert on it. One compares that output byte for byte with an in-process
 * BatchConverter run; the other compiles the result with pdflatex and, if pdftotext exists, reads
 * the typeset text back. init makes every logged warning fail the running test.
 */
#include "batch/batchconverter.h"
#include "batch/batchobserver.h"
#include "batch/latexwriter.h"
#include "model/arc.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"

#include "processutil.h"
#include "testutil.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <memory>

namespace marula {

namespace {

// A net whose transitions show every piece of the per-transition text:
// "Check" has a description, a pre-query, all five sets (In twice, by two
// arcs that differ in their bend points) and two roles; "Idle" has nothing;
// "t3" has a description of blanks only; the page "Sub" has a role.
struct DetailNet {
    // Builds the net through two helper lambdas and keeps raw pointers to the nodes so that arcs
    // can be wired after ownership has passed to the net.
    DetailNet()
    {
        // Gives each place an id that is its name in lower case, so "Customers" gets "customers".
        // The type defaults to Channel. The raw pointer is taken before the move, because the
        // unique_ptr is empty afterwards.
        auto place = [this](const char *name, int type = Place::Channel) {
            auto node = std::make_unique<Place>();
            node->setName(QString::fromUtf8(name));
            node->setId(QString::fromUtf8(name).toLower());
            node->placeType = Place::Type(type);
            Place *raw = node.get();
            net.addNode(std::move(node));
            return raw;
        };
        // Every arc carries a count of 1, and the bend points default to none; only the bends tell
        // the two In arcs apart.
        auto arc = [this](Connectable *source, Connectable *target, int type, const QList<QPoint> &bends = {}) {
            auto edge = std::make_unique<Arc>();
            edge->source = source;
            edge->target = target;
            edge->arcType = Arc::Type(type);
            edge->count = 1;
            edge->setBendPoints(bends);
            net.addArc(std::move(edge));
        };

        Place *in = place("In");
        auto check = std::make_unique<Transition>();
        check->setName(QStringLiteral("Check"));
        check->setDescription(QStringLiteral("  Checks the order\n[urgent] first  "));
        // Holds what the listing must survive: a backtick, which is the listing's escape
        // character, a non-ASCII "ü", a literal backslash-n, and a comment that spells out the end
        // of the listing (see query in netBlock_data).
        check->preQuery = QStringLiteral("SELECT {a} FROM `t` WHERE x = 'Zürich\\n'\n-- \\end{lstlisting}\\bf{x}");
        check->addRole(QStringLiteral("Clerk"));
        check->addRole(QStringLiteral("Manager"));
        // Kept for the arc lambda, since check is moved into the net on the next line.
        Transition *t1 = check.get();
        net.addNode(std::move(check));
        Place *out = place("Out");
        Place *clear = place("Clear");
        Place *customers = place("Customers", Place::Store);
        Place *hold = place("Hold");
        arc(in, t1, Arc::Ordinary);
        arc(t1, out, Arc::Ordinary);
        arc(t1, clear, Arc::Reset);
        arc(customers, t1, Arc::StoreAccess);
        arc(hold, t1, Arc::Inhibitor);
        // This second In arc is why the expected Pre-set line reads "In, In" rather than a single
        // In.
        arc(in, t1, Arc::Ordinary, { QPoint(5, 5) });

        auto idle = std::make_unique<Transition>();
        idle->setName(QStringLiteral("Idle"));
        // Idle has no detail, so no row expects a subsection for it.
        net.addNode(std::move(idle));

        auto blank = std::make_unique<Transition>();
        // t3 has an id and no name. Its description is blank, so with descriptions on it still
        // gets no subsection; only Check does.
        blank->setId(QStringLiteral("t3"));
        blank->setDescription(QStringLiteral(" \n\t "));
        net.addNode(std::move(blank));

        auto page = std::make_unique<Page>();
        page->setName(QStringLiteral("Sub"));
        page->addRole(QStringLiteral("Packer"));
        // The page role shows up as a "Sub" subsection after Check's, and only in the rows that
        // print roles.
        net.addPage(std::move(page));
    }

    Net net;
};

// Returns what writeLatexNetBlock writes for one net. The flush is needed because QTextStream
// buffers, and without it the string could be returned incomplete.
QString blockText(const BatchJob::Latex &options, const QString &outputDir, const Net &net, const QString &name)
{
    QString text;
    QTextStream out(&text);
    LatexWriter(options, outputDir).writeLatexNetBlock(out, &net, name);
    out.flush();
    return text;
}

// Neither asks nor tells: for runs whose log does not matter here.
class SilentObserver : public BatchObserver
{
public:
    // createOutputDirectory and replaceFile answer true, so the converter goes ahead with every
    // directory and file it asks about; the other callbacks ignore their input.
    void log(LogStyle, const QString &) override { }
    bool createOutputDirectory(const QString &) override { return true; }
    bool replaceFile(const QString &, FileKind) override { return true; }
    void outputDirectoryNotCreated(const QString &) override { }
    void inputUnreadable(const QString &, const QString &) override { }
};

// Names, descriptions and queries that LaTeX would trip over unescaped.
const char AwkwardPnml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<pnml><net id="n">
  <place id="p1"><name><text>100% ready &amp; {set} #1 ~x^2 $5 a_b \path</text></name>
    <graphics><position x="40" y="40"/></graphics></place>
  <transition id="t1"><name><text>Größe &lt;prüfen&gt; | 50%</text></name>
    <graphics><position x="140" y="40"/></graphics>
    <toolspecific tool="Marula" version="1.0">
      <description><text>First line
[note] second line
*starred
</text></description>
      <prequery><text>SELECT name FROM "Kunden" WHERE ort = 'Zürich' -- 100%
\end{lstlisting}\textbf{injected}</text></prequery>
      <postquery><text>UPDATE `t` SET {x} = '\n'</text></postquery>
    </toolspecific>
  </transition>
  <transition id="t2"><name><text>Blank</text></name>
    <graphics><position x="240" y="40"/></graphics>
    <toolspecific tool="Marula" version="1.0"><description><text>   </text></description></toolspecific>
  </transition>
  <arc id="a1" source="p1" target="t1"/>
  <page id="pg"><name><text>In/Out v1.2</text></name><graphics><position x="140" y="140"/></graphics>
    <place id="p9"><graphics><position x="40" y="40"/></graphics></place>
  </page>
  <page id="pg2"><name><text>50% #1 {a} ~b ^^c $d &amp; e\f "q"	tab</text></name>
    <graphics><position x="240" y="140"/></graphics>
    <place id="p8"><graphics><position x="40" y="40"/></graphics></place>
  </page>
</net></pnml>
)";

// Returns full paths of the *.pnml files in the examples directory, sorted by name. The list is
// empty when the directory holds none.
QStringList exampleFiles()
{
    const QDir dir(QStringLiteral(MARULA_EXAMPLES_DIR));
    QStringList files;
    for (const QString &name : dir.entryList({ QStringLiteral("*.pnml") }, QDir::Files, QDir::Name))
        files.append(dir.filePath(name));
    return files;
}

// These are the CLI flags for the five fields that allDetails switches on; the same-document test
// depends on the two matching one for one.
const QStringList AllDetailOptions{ QStringLiteral("--latex-textwidth"), QStringLiteral("--latex-descriptions"),
                                    QStringLiteral("--latex-queries"), QStringLiteral("--latex-roles"),
                                    QStringLiteral("--latex-sets") };

// Returns LaTeX options with output enabled for file and every detail switched on, as the CLI does
// with AllDetailOptions.
BatchJob::Latex allDetails(const QString &file)
{
    BatchJob::Latex latex;
    latex.enabled = true;
    latex.file = file;
    latex.textWidth = true;
    latex.printDescriptions = true;
    latex.printQueries = true;
    latex.printRoles = true;
    latex.printPrePostsets = true;
    return latex;
}

// Runs marula-convert in `dir`; false with the reason when it did not end
// with status 0.
bool convert(const QString &dir, const QStringList &arguments, QString *failure)
{
    // Gives the process 300000 ms, that is five minutes. On a timeout the reason is a fixed
    // message; otherwise it is the process's standard error.
    const ConvertRun run = runConvert(arguments, dir, QProcessEnvironment::systemEnvironment(), 300000);
    *failure = run.timedOut ? QStringLiteral("marula-convert did not finish") : run.err;
    return run.exitCode == 0;
}

} // namespace

class tst_Latex : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void escape_data();
    void escape();
    void nodeListLine_data();
    void nodeListLine();
    void preamble_data();
    void preamble();
    void netBlock_data();
    void netBlock();
    void imageReference_data();
    void imageReference();
    void converterWritesTheSameDocument();
    void documentCompiles();
};

void tst_Latex::init()
{
    // ".?" matches any message, the empty one too, so any warning logged during a test fails it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
}

void tst_Latex::escape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("singleLine");
    QTest::addColumn<QString>("escaped");

    // Leading and trailing blanks go, including the final line feed: "  a b \n" becomes "a b".
    QTest::newRow("trimmed") << QStringLiteral("  a b \n") << true << QStringLiteral("a b");
    // Text made only of blanks escapes to an empty string, even in multi-line mode.
    QTest::newRow("blanks only") << QStringLiteral(" \n\t ") << false << QString();
    QTest::newRow("backslash") << QStringLiteral("a\\b") << true << QStringLiteral("a\\textbackslash b");
    // The braces are escaped as input characters, but the backslash replacement itself is not
    // escaped again: "\{}" gives "\textbackslash \{\}". The space ends the command name.
    QTest::newRow("inserted backslashes stay") << QStringLiteral("\\{}") << true
                                               << QStringLiteral("\\textbackslash \\{\\}");
    QTest::newRow("underscore, dollar, hash, ampersand")
        << QStringLiteral("order_2 $5 #1 A&B") << true << QStringLiteral("order\\_2 \\$5 \\#1 A\\&B");
    QTest::newRow("percent") << QStringLiteral("100% sure") << true << QStringLiteral("100\\% sure");
    QTest::newRow("less than, greater than, bar")
        << QStringLiteral("a<b>c|d") << false << QStringLiteral("a\\textless b\\textgreater c\\textbar d");
    QTest::newRow("tilde, circumflex") << QStringLiteral("~x^2") << true
                                       << QStringLiteral("\\textasciitilde x\\textasciicircum 2");
    QTest::newRow("others stay") << QStringLiteral("äé.-:/'\"[]*@") << true << QStringLiteral("äé.-:/'\"[]*@");
    // In single-line mode a line feed becomes a space; in multi-line mode it becomes a LaTeX line
    // break "\\" followed by a line feed.
    QTest::newRow("line feed, single line") << QStringLiteral("two\nlines") << true << QStringLiteral("two lines");
    QTest::newRow("line feed, multi-line") << QStringLiteral("two\nlines") << false
                                           << QStringLiteral("two\\\\\nlines");
    // An empty line becomes its own "\\" line, so "a\n\nb" yields two breaks.
    QTest::newRow("empty line, multi-line") << QStringLiteral("a\n\nb") << false
                                            << QStringLiteral("a\\\\\n\\\\\nb");
    // "\\[" would be a line break with an optional length, "\\*" a starred one.
    QTest::newRow("bracket after a break") << QStringLiteral("a\n  [1] b [2]") << false
                                           << QStringLiteral("a\\\\\n  {}[1] b [2]");
    QTest::newRow("star after a break") << QStringLiteral("a\n*b") << false << QStringLiteral("a\\\\\n{}*b");
    // No "{}" is inserted here, because single-line mode produces no break for the bracket to
    // follow.
    QTest::newRow("bracket, single line") << QStringLiteral("a\n[1]") << true << QStringLiteral("a [1]");
}

void tst_Latex::escape()
{
    QFETCH(QString, text);
    QFETCH(bool, singleLine);
    QFETCH(QString, escaped);
    // Compares latexEscape's result for each row with the expected text exactly.
    QCOMPARE(latexEscape(text, singleLine), escaped);
}

void tst_Latex::nodeListLine_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("line");

    // An empty node list gives an empty string, with no bold label at all.
    QTest::newRow("no nodes") << QStringList() << QStringList() << QString();
    // Names are escaped in multi-line mode, so the line feed inside "a_b\nc" turns into a break.
    // Each line ends with "\\" and a line feed.
    QTest::newRow("names, escaped") << QStringList{ QStringLiteral("In"), QStringLiteral("a_b\nc") }
                                    << QStringList{ QStringLiteral("p1"), QStringLiteral("p2") }
                                    << QStringLiteral("{\\bf Pre-set} In, a\\_b\\\\\nc\\\\\n");
    // A null name and an empty name both fall back to the id, which is escaped too: "p_1" becomes
    // "p\_1".
    QTest::newRow("id for an empty name") << QStringList{ QString(), QStringLiteral("") }
                                          << QStringList{ QStringLiteral("p_1"), QStringLiteral("p2") }
                                          << QStringLiteral("{\\bf Pre-set} p\\_1, p2\\\\\n");
}

void tst_Latex::nodeListLine()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, ids);
    QFETCH(QString, line);

    // The vector owns the places for the length of the call; nodes holds only pointers into them.
    std::vector<std::unique_ptr<Place>> places;
    QList<Connectable *> nodes;
    for (int i = 0; i < names.size(); ++i) {
        places.push_back(std::make_unique<Place>());
        places.back()->setName(names.at(i));
        places.back()->setId(ids.at(i));
        nodes.append(places.back().get());
    }
    // The call is qualified because, inside this slot, an unqualified nodeListLine would resolve
    // to the member itself.
    QCOMPARE(marula::nodeListLine(QStringLiteral("Pre-set"), nodes, QStringLiteral(", ")), line);
}

void tst_Latex::preamble_data()
{
    QTest::addColumn<bool>("queries");
    QTest::addColumn<QString>("preamble");

    QTest::newRow("without queries") << false
                                     << QStringLiteral("\\documentclass[10pt]{article}\n\\usepackage{a4wide}\n"
                                                       "\\usepackage{graphicx}\n\n\\begin{document}\n");
    // With queries on, the listings package and an SQL lstset are added; its escapechar is the
    // backtick the query text relies on.
    QTest::newRow("with queries")
        << true
        << QStringLiteral("\\documentclass[10pt]{article}\n\\usepackage{a4wide}\n\\usepackage{graphicx}\n"
                          "\\usepackage{listings}\n\n"
                          "\\lstset{language=SQL,morekeywords={TRUNCATE},sensitive=true,escapechar=`}\n\n"
                          "\\begin{document}\n");
}

void tst_Latex::preamble()
{
    QFETCH(bool, queries);
    QFETCH(QString, preamble);

    // Every other detail stays on, so only printQueries tells the two rows apart.
    BatchJob::Latex options = allDetails(QStringLiteral("preview.tex"));
    options.printQueries = queries;
    QString text;
    QTextStream out(&text);
    LatexWriter writer(options, QString());
    writer.writeLatexPreamble(out);
    writer.writeLatexEnd(out);
    out.flush();
    // writeLatexEnd is expected to add just "\end{document}\n" after the preamble.
    QCOMPARE(text, preamble + QStringLiteral("\\end{document}\n"));
}

void tst_Latex::netBlock_data()
{
    QTest::addColumn<bool>("textWidth");
    QTest::addColumn<bool>("descriptions");
    QTest::addColumn<bool>("queries");
    QTest::addColumn<bool>("roles");
    QTest::addColumn<bool>("sets");
    QTest::addColumn<QString>("details");

    // Each transition or page that has something to print gets a subsection named after it.
    const QString check = QStringLiteral("\\subsection{Check}\n");
    const QString sub = QStringLiteral("\\subsection{Sub}\n");
    // The surrounding blanks are trimmed, the line feed becomes a break, and "[urgent]" gets "{}"
    // because it follows a break.
    const QString description = QStringLiteral("Checks the order\\\\\n{}[urgent] first\\\\\n");
    // As stored, but for what LaTeX typesets through the escape character:
    // the backtick itself, "ü", and the backslash of the words that would
    // end the listing.
    const QString query = QStringLiteral(
        "{\\bf Prequery}\n"
        "\\begin{lstlisting}[breaklines=true,breakatwhitespace=true,columns=flexible]\n"
        "SELECT {a} FROM `\\textasciigrave`t`\\textasciigrave` WHERE x = 'Z`ü`rich\\n'\n"
        "-- `\\textbackslash`end{lstlisting}\\bf{x}\n"
        "\\end{lstlisting}\n");
    // Sets print in a fixed order: Pre-set, Post-set, Stores, Inhibited by, Resets. The
    // store-access arc from Customers lands under Stores, the inhibitor arc from Hold under
    // Inhibited by, and the reset arc from Check to Clear under Resets.
    const QString sets = QStringLiteral("{\\bf Pre-set} In, In\\\\\n"
                                        "{\\bf Post-set} Out\\\\\n"
                                        "{\\bf Stores} Customers\\\\\n"
                                        "{\\bf Inhibited by} Hold\\\\\n"
                                        "{\\bf Resets} Clear\\\\\n");
    const QString roles = QStringLiteral("{\\bf Roles} Clerk, Manager\\\\\n");
    const QString subRoles = QStringLiteral("{\\bf Roles} Packer\\\\\n");

    // With no detail on, the block is just the figure and the page break, without a section
    // heading.
    QTest::newRow("figure only") << false << false << false << false << false << QString();
    // Text width changes only the includegraphics option and adds no text.
    QTest::newRow("text width") << true << false << false << false << false << QString();
    QTest::newRow("descriptions: none of blanks") << false << true << false << false << false
                                                  << check + description;
    QTest::newRow("queries") << false << false << true << false << false << check + query;
    QTest::newRow("roles") << false << false << false << true << false << check + roles + sub + subRoles;
    QTest::newRow("sets") << false << false << false << false << true << check + sets;
    // With everything on, Check's parts come in the order description, query, sets, roles, and
    // then the Sub page follows.
    QTest::newRow("everything") << true << true << true << true << true
                                << check + description + query + sets + roles + sub + subRoles;
}

void tst_Latex::netBlock()
{
    QFETCH(bool, textWidth);
    QFETCH(bool, descriptions);
    QFETCH(bool, queries);
    QFETCH(bool, roles);
    QFETCH(bool, sets);
    QFETCH(QString, details);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    BatchJob::Latex options;
    options.enabled = true;
    options.file = dir.filePath(QStringLiteral("preview.tex"));
    options.textWidth = textWidth;
    options.printDescriptions = descriptions;
    options.printQueries = queries;
    options.printRoles = roles;
    options.printPrePostsets = sets;
    DetailNet fixture;

    // The section heading appears only when at least one detail is printed.
    const bool section = descriptions || queries || roles || sets;
    // For the name "orders_2 v1", the heading and caption escape it to "orders\_2 v1". The image
    // name is file-safe instead, "orders_2_v1": the space is replaced and the underscore is kept
    // unescaped.
    const QString expected =
        (section ? QStringLiteral("\\section{orders\\_2 v1}\n") : QString())
        + QStringLiteral("\\begin{figure}[h]\n"
                         "  \\begin{center}\n"
                         "    \\includegraphics%1{orders_2_v1}\n"
                         "    \\caption{orders\\_2 v1}\n"
                         "  \\end{center}\n"
                         "\\end{figure}\n")
              .arg(textWidth ? QStringLiteral("[width=\\textwidth]") : QString())
        + details + QStringLiteral("\\clearpage\n\n");
    // The output directory with its trailing slash is the .tex file's own directory, so the image
    // is referenced by its bare name.
    QCOMPARE(blockText(options, dir.path() + QLatin1Char('/'), fixture.net, QStringLiteral("orders_2 v1")), expected);
}

void tst_Latex::imageReference_data()
{
    QTest::addColumn<QString>("latexFile");
    QTest::addColumn<QString>("outputDir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reference");

    // The expected reference is the path from the .tex file's directory to the image in the output
    // directory.
    QTest::newRow("document beside the images") << QStringLiteral("out/preview.tex") << QStringLiteral("out/")
                                                << QStringLiteral("orders") << QStringLiteral("orders");
    QTest::newRow("document one level up") << QStringLiteral("preview.tex") << QStringLiteral("out/img/")
                                           << QStringLiteral("orders") << QStringLiteral("out/img/orders");
    QTest::newRow("images one level up") << QStringLiteral("doc/preview.tex") << QStringLiteral("out/")
                                         << QStringLiteral("orders") << QStringLiteral("../out/orders");
    // The space and slash in the name become underscores. The empty output directory stands for
    // the current directory, beside the .tex file.
    QTest::newRow("file-safe name") << QStringLiteral("preview.tex") << QStringLiteral("")
                                    << QStringLiteral("orders_Check stock_In/Out")
                                    << QStringLiteral("orders_Check_stock_In_Out");
}

void tst_Latex::imageReference()
{
    QFETCH(QString, latexFile);
    QFETCH(QString, outputDir);
    QFETCH(QString, name);
    QFETCH(QString, reference);

    // Relative paths, the empty directory included, are taken from the
    // current directory, as the run writes them.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The previous directory is saved, then restored before the comparisons, because a failing
    // QCOMPARE returns at once and would otherwise leave later tests in the temporary directory.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    BatchJob::Latex options;
    options.enabled = true;
    options.file = latexFile;
    // The same case is computed twice, once with relative paths and once with absolute ones under
    // the temporary directory; both must give the same reference.
    const QString relative = LatexWriter(options, outputDir).imageReference(name);
    options.file = dir.filePath(latexFile);
    const QString absolute =
        LatexWriter(options, outputDir.isEmpty() ? QString() : dir.filePath(outputDir)).imageReference(name);
    QDir::setCurrent(previous);
    QCOMPARE(relative, reference);
    QCOMPARE(absolute, reference);
}

void tst_Latex::converterWritesTheSameDocument()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString awkward = dir.filePath(QStringLiteral("awkward.pnml"));
    QVERIFY(writeFile(awkward, AwkwardPnml));
    // Both runs get the same files in the same order; the documents are compared byte for byte.
    const QStringList files = exampleFiles() << awkward;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cli")));

    QString failure;
    // The CLI runs inside cli with images in "img" and the document "doc.tex", both relative to
    // that directory.
    QVERIFY2(convert(dir.filePath(QStringLiteral("cli")),
                     QStringList{ QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("img"),
                                  QStringLiteral("--latex"), QStringLiteral("doc.tex") }
                         << AllDetailOptions << files,
                     &failure),
             qPrintable(failure));

    BatchJob job;
    job.files = files;
    // This mirrors the CLI layout under engine, so that image references come out as "img/…" in
    // both documents.
    job.outputDir = dir.filePath(QStringLiteral("engine/img"));
    job.formats = QStringList{ QStringLiteral("PDF") };
    job.props.setDefaults();
    job.latex = allDetails(dir.filePath(QStringLiteral("engine/doc.tex")));
    SilentObserver observer;
    BatchConverter converter(job, &observer);
    // run() must report success. The observer keeps quiet and agrees to every directory and file.
    QVERIFY(converter.run().succeeded());

    const QByteArray document = readAll(dir.filePath(QStringLiteral("cli/doc.tex")));
    // The awkward file's page "In/Out v1.2" is referenced as awkward_In_Out_v1.2: slash and space
    // become underscores and the dot stays.
    QVERIFY(document.contains("\\includegraphics[width=\\textwidth]{img/awkward_In_Out_v1.2}"));
    QCOMPARE(document, readAll(job.latex.file));
}

void tst_Latex::documentCompiles()
{
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (pdflatex.isEmpty())
        QSKIP("pdflatex is not installed (scripts/setup.sh installs it); the document is not compiled.");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The net is named after the file: its name, and the page names below
    // it, hold every character LaTeX reads as a command.
    const QString awkward = dir.filePath(QStringLiteral("awk%#{}~^^$&_\\ \"ward\".pnml"));
    QVERIFY(writeFile(awkward, AwkwardPnml));
    // Files that do not parse are reported and left out; the status says so.
    const QStringList files = QStringList{ awkward } << exampleFiles() << realWorldAndCorpusFiles();
    QString failure;
    const bool converted = convert(dir.path(),
                                   QStringList{ QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("img"),
                                                QStringLiteral("--latex"), QStringLiteral("doc.tex") }
                                       << AllDetailOptions << files,
                                   &failure);
    // Without corpus files the conversion must end with status 0. With them, a non-zero status is
    // accepted, since files that fail to parse are reported but left out.
    QVERIFY2(converted || !corpusFiles().isEmpty(), qPrintable(failure));
    const QByteArray document = readAll(dir.filePath(QStringLiteral("doc.tex")));
    // The document must be complete even when some inputs were skipped.
    QVERIFY(document.endsWith("\\end{document}\n"));

    QProcess latex;
    latex.setWorkingDirectory(dir.path());
    // nonstopmode keeps pdflatex from waiting for input, and halt-on-error makes it stop with a
    // non-zero status at the first error.
    latex.start(pdflatex, { QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
                            QStringLiteral("doc.tex") });
    // pdflatex gets 600000 ms, that is ten minutes.
    QVERIFY(latex.waitForFinished(600000));
    const QString log = QString::fromLocal8Bit(latex.readAllStandardOutput());
    // On failure the message shows only the last 3000 characters of the log, where the error is.
    QVERIFY2(latex.exitStatus() == QProcess::NormalExit && latex.exitCode() == 0, qPrintable(log.right(3000)));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("doc.pdf"))).size() > 0);

    // The query that tried to end its listing is still one listing, and the
    // command after it was not run.
    QVERIFY(document.contains("`\\textbackslash`end{lstlisting}\\textbf{injected}\n\\end{lstlisting}\n"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (!pdftotext.isEmpty()) {
        QProcess text;
        // The awkward net comes first; its block fits on the first pages.
        text.start(pdftotext, { QStringLiteral("-l"), QStringLiteral("3"), dir.filePath(QStringLiteral("doc.pdf")),
                                QStringLiteral("-") });
        QVERIFY(text.waitForFinished(60000));
        // Accents come out as combining characters.
        const QString content =
            QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_C);
        // The command text appears literally in the PDF, which shows it was printed rather than
        // executed.
        QVERIFY2(content.contains(QStringLiteral("\\textbf{injected}")), "the query is shown as it is");
        QVERIFY(content.contains(QStringLiteral("Zürich")));
        QVERIFY(content.contains(QStringLiteral("100% ready")));
    }
}

} // namespace marula

QTEST_MAIN(marula::tst_Latex)
#include "tst_latex.moc"
