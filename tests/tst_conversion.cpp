/*
 * Tests the batch converter end to end. Each test builds a job over PNML inputs copied or written
 * into a fresh temporary folder, then runs a BatchConverter with a scripted observer and sometimes
 * a recording LaTeX document. It then checks the summary counts, the observer's log lines, the
 * questions asked and the progress values, and the files left in the output folder. The static
 * naming helpers (fileSafeName, netNameOfFile, subNetName, outputPath, netNamesOfFile) are checked
 * through data-driven rows. init must run before each test, because job(), input() and
 * outputFiles() all read the temporary folder it creates.
 */
#include "batch/batchconverter.h"
#include "batch/batchdocument.h"
#include "batch/batchobserver.h"
#include "batch/filesafename.h"
#include "model/net.h"
#include "model/page.h"
#include "pnml/pnmlreader.h"

#include "observerutil.h"
#include "testutil.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <memory>

namespace marula {

namespace {

// Also records outputs, parse failures, the directories it is asked to
// create (answered from the same script) and warnings.
class ScriptedObserver : public ScriptedObserverBase
{
public:
    // Keeps only the file name, so tests compare against bare names whatever the output folder.
    // The outcome goes into a parallel list at the same index.
    void outputFinished(const QString &path, Outcome outcome, const QString &) override
    {
        outputs.append(QFileInfo(path).fileName());
        outcomes.append(outcome);
    }
    void parseFailed(const QString &path, const QString &) override { parseFailures.append(path); }
    // Logs the question before answering it from the base's script, so a test sees what was asked
    // even when the answer is no. Answers are used up in the order the questions come.
    bool createOutputDirectory(const QString &dir) override
    {
        questions.append(QStringLiteral("create ") + dir);
        return nextAnswer();
    }
    // The prefix alone is stored with the directory. outputDirectory appends the directory to its
    // expected rows to build the same text.
    void outputDirectoryNotCreated(const QString &dir) override { warnings.append(QStringLiteral("not created ") + dir); }
    // Stored as "unreadable <path>: <error>". failedInputsDoNotStopTheRun checks only the part up
    // to the colon, so the error wording is free.
    void inputUnreadable(const QString &path, const QString &error) override
    {
        warnings.append(QStringLiteral("unreadable ") + path + QStringLiteral(": ") + error);
    }

    // Filled in the order outputs finish, which the walk tests compare against.
    QStringList outputs;
    // Parallel to outputs: index i is the outcome of outputs[i].
    QList<Outcome> outcomes;
    QStringList parseFailures;
    QStringList warnings;
};

// Records the calls of a run into its document, one line each.
class RecordingDocument : public BatchDocument
{
public:
    void writePreamble(QTextStream &out) override { out << "preamble\n"; }
    void writeNetBlock(QTextStream &out, const Net *net, const QString &name, const QString &fileName) override
    {
        out << "block " << name << ' ' << net->nodes.size();
        if (fileName != fileSafeName(name))
            out << " as " << fileName;
        out << '\n';
    }
    void writeEnd(QTextStream &out) override { out << "end\n"; }
};

} // namespace

class tst_Conversion : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function, so each one starts with empty in and out
    // folders.
    void init();
    void fileSafeName_data();
    void fileSafeName();
    void longNamesAreShortened();
    void deepPagesConvert();
    void outputNames_data();
    void outputNames();
    void netNamesOfFile_data();
    void netNamesOfFile();
    void everyNetOfAFile();
    void walkIsDepthFirst();
    void withoutPages();
    void zoomScalesImages();
    void overwritePolicy_data();
    void overwritePolicy();
    void failedInputsDoNotStopTheRun();
    void outputDirectory_data();
    void outputDirectory();
    void emptyOutputDirectoryIsTheCurrentOne();
    void unwritableFormatIsReported();
    void tooLargeImageIsReported();
    void documentFollowsTheWalk();
    void documentNotReplaced_data();
    void documentNotReplaced();

private:
    // Defaults to the out folder, PDF only and default drawing properties. A test then changes the
    // fields it needs.
    BatchJob job(const QStringList &files, const QStringList &formats = { QStringLiteral("PDF") }) const;
    // A document of tests/data copied into the input folder as `name`.
    QString input(const QString &name, const char *fixture) const;
    // Regular and hidden files of the out folder, sorted by name, so they compare directly with
    // sorted expected lists.
    QStringList outputFiles() const;

    // Held by pointer so init can replace it for each test, which removes the previous test's
    // folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_Conversion::init()
{
    // The pattern matches any message, so any unexpected warning fails the test. Tests that expect
    // one must register it with ignoreMessage before the run.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The "in/" prefix used by input() and the "out" folder used by job() both rely on these two
    // subfolders.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("in")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out")));
}

BatchJob tst_Conversion::job(const QStringList &files, const QStringList &formats) const
{
    BatchJob job;
    job.files = files;
    // The output folder exists already, so the converter asks no creation question unless a test
    // changes this.
    job.outputDir = m_dir->filePath(QStringLiteral("out"));
    job.formats = formats;
    job.props.setDefaults();
    return job;
}

QString tst_Conversion::input(const QString &name, const char *fixture) const
{
    const QString path = m_dir->filePath(QStringLiteral("in/") + name);
    // Returns an empty path if the copy fails. The test then fails later, when that input cannot
    // be read.
    return QFile::copy(QFINDTESTDATA(QStringLiteral("data/") + QLatin1String(fixture)), path) ? path : QString();
}

QStringList tst_Conversion::outputFiles() const
{
    return QDir(m_dir->filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void tst_Conversion::fileSafeName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    // A blank becomes an underscore.
    QTest::newRow("blank") << QStringLiteral("Check stock") << QStringLiteral("Check_stock");
    QTest::newRow("slashes and colon") << QStringLiteral("a/b\\c:d") << QStringLiteral("a_b_c_d");
    QTest::newRow("line feed") << QStringLiteral("two\nlines") << QStringLiteral("two_lines");
    // Characters such as ? * < > | stay as they are, along with dots, dashes and non-ASCII
    // letters.
    QTest::newRow("others stay") << QStringLiteral("ä?*<>|.-_") << QStringLiteral("ä?*<>|.-_");
    // A tab or a LaTeX command character would break the LaTeX document's
    // image paths.
    QTest::newRow("tab and carriage return") << QStringLiteral("a\tb\rc") << QStringLiteral("a_b_c");
    // Traced: % # { } ^ and the quotes each become _, as does every blank, while ~ $ & stay. For
    // example "50% #1" gives "50___1".
    QTest::newRow("LaTeX specials") << QStringLiteral("50% #1 {a} ~b ^c $d & \"e\"")
                                    << QStringLiteral("50___1__a__~b__c_$d_&__e_");
    // Only the blank changes; the dot, dash, underscore and parentheses stay.
    QTest::newRow("ordinary name unchanged") << QStringLiteral("orders_Check-stock.v2 (old)")
                                             << QStringLiteral("orders_Check-stock.v2_(old)");
}

void tst_Conversion::fileSafeName()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(marula::fileSafeName(name), safe);
}

// Names too long for a file system are cut at a character boundary and keep
// apart by a hash of the whole name, the same one every time.
void tst_Conversion::longNamesAreShortened()
{
    // The stem is 4 + 300 × 2 = 604 bytes, so a and b both need shortening, and after the cut only
    // the hash can tell them apart.
    const QString stem = QStringLiteral("net_") + QString(300, QChar(0x00e4)); // 2 bytes each in UTF-8
    const QString a = stem + QStringLiteral("_a");
    const QString b = stem + QStringLiteral("_b");
    const QString shortA = marula::fileSafeName(a);
    // The same input must give the same output on a second call.
    QCOMPARE(marula::fileSafeName(a), shortA);
    QVERIFY(shortA != marula::fileSafeName(b));
    // The 250-byte ASCII name is also expected to end with a hash, so the limit must lie below 250
    // bytes.
    for (const QString &name : { a, b, stem + QStringLiteral("x"), QString(250, QLatin1Char('a')) }) {
        const QString safe = marula::fileSafeName(name);
        QVERIFY2(safe.toUtf8().size() <= MaxFileSafeNameBytes, qPrintable(safe));
        // The suffix is a dash and 16 lowercase hex digits.
        QVERIFY(QRegularExpression(QStringLiteral("-[0-9a-f]{16}$")).match(safe).hasMatch());
        QCOMPARE(QString::fromUtf8(safe.toUtf8()), safe); // no character cut in half
        // The first 50 characters of these names need no replacing, so they must survive the cut
        // verbatim.
        QVERIFY(safe.startsWith(name.left(50)));
    }
    // Characters that are replaced still count for the hash.
    QVERIFY(marula::fileSafeName(stem + QStringLiteral("/x")) != marula::fileSafeName(stem + QStringLiteral("_x")));
    // At the limit a name stays as it is.
    const QString limit(MaxFileSafeNameBytes, QLatin1Char('a'));
    // A name of exactly MaxFileSafeNameBytes bytes gets no hash.
    QCOMPARE(marula::fileSafeName(limit), limit);
}

// Pages nested a hundred deep give file names far beyond what a file system
// takes; each still gets its own file, and the document includes them by
// the names they were written under.
void tst_Conversion::deepPagesConvert()
{
    // Each page nests the next, and each page's name is joined onto its parent's. The deepest name
    // therefore grows by about 20 characters per level, far past any file-name limit.
    constexpr int Depth = 100;
    QByteArray pnml = "<?xml version=\"1.0\"?>\n<pnml><net id=\"n\">\n";
    // Each level writes a place, then opens a page that holds the next level. So every net and
    // page has one node, and every one produces an image.
    for (int level = 1; level <= Depth; ++level) {
        pnml += QStringLiteral("<place id=\"p%1\"><graphics><position x=\"40\" y=\"40\"/></graphics></place>\n"
                               "<page id=\"g%1\"><name><text>level %1 of the nesting</text></name>"
                               "<graphics><position x=\"140\" y=\"40\"/></graphics>\n")
                    .arg(level)
                    .toUtf8();
    }
    pnml += "<place id=\"deepest\"><graphics><position x=\"40\" y=\"40\"/></graphics></place>\n";
    // Closes the hundred pages opened above, after the innermost place.
    for (int level = 1; level <= Depth; ++level)
        pnml += "</page>\n";
    pnml += "</net></pnml>\n";
    const QString path = m_dir->filePath(QStringLiteral("in/deep.pnml"));
    QVERIFY(writeFile(path, pnml));

    ScriptedObserver observer;
    // SVG only, so there is exactly one image per net or page.
    BatchJob deep = job({ path }, { QStringLiteral("SVG") });
    deep.latex.enabled = true;
    // The document goes into the out folder, so it is taken out of the image list below.
    deep.latex.file = m_dir->filePath(QStringLiteral("out/deep.tex"));
    BatchConverter converter(deep, &observer);
    const BatchSummary summary = converter.run();
    // On failure the observer's whole log is printed.
    QVERIFY2(summary.succeeded(), qPrintable(observer.lines.join(QLatin1Char('\n'))));
    // 101 outputs: the top net plus the 100 pages.
    QCOMPARE(summary.written, Depth + 1); // the top net and every page

    QStringList images = outputFiles();
    images.removeOne(QStringLiteral("deep.tex"));
    QCOMPARE(images.size(), Depth + 1);
    for (const QString &image : std::as_const(images))
        QVERIFY2(image.toUtf8().size() <= 255, qPrintable(image));

    // Every image the document includes is one of them, and each once.
    const QString document = QString::fromUtf8(readAll(deep.latex.file));
    // Captures the argument of each \includegraphics. The document names images without extension,
    // so ".svg" is added before comparing with the files.
    const QRegularExpression include(QStringLiteral("\\\\includegraphics\\{([^}]*)\\}"));
    QStringList included;
    for (const QRegularExpressionMatch &match : include.globalMatch(document))
        included.append(match.captured(1) + QStringLiteral(".svg"));
    QCOMPARE(included.size(), Depth + 1);
    // Sorted because outputFiles() is sorted by name.
    included.sort();
    QCOMPARE(included, images);
}

void tst_Conversion::outputNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QStringList>("pageNames");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    // A page name of "#id" stands for a page whose name is empty.
    QTest::newRow("top net, name up to the first dot")
        << QStringLiteral("/data/orders.old.pnml") << QStringLiteral("_") << QStringList() << QStringLiteral("PDF")
        << QStringLiteral("out/orders.pdf");
    QTest::newRow("page with a blank")
        << QStringLiteral("orders.pnml") << QStringLiteral("_") << QStringList{ QStringLiteral("Check stock") }
        << QStringLiteral("PDF") << QStringLiteral("out/orders_Check_stock.pdf");
    // The delimiter's blanks are made safe along with the rest of the name: " - " becomes "_-_".
    QTest::newRow("delimiter with blanks")
        << QStringLiteral("orders.pnml") << QStringLiteral(" - ") << QStringList{ QStringLiteral("Check stock") }
        << QStringLiteral("PDF") << QStringLiteral("out/orders_-_Check_stock.pdf");
    // The first page is named and the second is not, so the second contributes its id "p3".
    QTest::newRow("unnamed page by its id")
        << QStringLiteral("n.pnml") << QStringLiteral("_") << QStringList{ QStringLiteral("Sub"), QStringLiteral("#p3") }
        << QStringLiteral("PNG") << QStringLiteral("out/n_Sub_p3.png");
    // An empty delimiter joins the names directly.
    QTest::newRow("empty delimiter")
        << QStringLiteral("orders.pnml") << QString() << QStringList{ QStringLiteral("Check") } << QStringLiteral("PDF")
        << QStringLiteral("out/ordersCheck.pdf");
    // The slash is replaced, so no subfolder is created.
    QTest::newRow("slash in a page name")
        << QStringLiteral("orders.pnml") << QStringLiteral("_") << QStringList{ QStringLiteral("In/Out") }
        << QStringLiteral("SVG") << QStringLiteral("out/orders_In_Out.svg");
}

void tst_Conversion::outputNames()
{
    QFETCH(QString, file);
    QFETCH(QString, delimiter);
    QFETCH(QStringList, pageNames);
    QFETCH(QString, format);
    QFETCH(QString, expected);

    // Applies subNetName once per nesting level, starting from the file's net name, as the
    // converter does while walking pages.
    QString name = BatchConverter::netNameOfFile(file);
    for (const QString &pageName : pageNames) {
        Page page;
        if (pageName.startsWith(QLatin1Char('#'))) {
            // An empty name makes the converter fall back to the id. A named page gets the id
            // "unused", which must never show in the result.
            page.setName(QStringLiteral(""));
            page.setId(pageName.mid(1));
        } else {
            page.setName(pageName);
            page.setId(QStringLiteral("unused"));
        }
        name = BatchConverter::subNetName(name, delimiter, &page);
    }
    // outputPath makes the whole name file-safe and appends the lowercase format as the extension.
    QCOMPARE(BatchConverter::outputPath(QStringLiteral("out/"), name, format), expected);
}

void tst_Conversion::netNamesOfFile_data()
{
    QTest::addColumn<QStringList>("nets");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QStringList>("names");

    // Each net as "name#id"; an empty part is a net without it.
    QTest::newRow("one net keeps the file's name") << QStringList{ "Client#n1" } << "_" << QStringList{ "models" };
    QTest::newRow("names") << QStringList{ "Client#n1", "Server#n2" } << "_"
                           << QStringList{ "models_Client", "models_Server" };
    // A net without a name falls back to its id after the delimiter.
    QTest::newRow("ids of unnamed nets") << QStringList{ "#n1", "Server#n2" } << "-"
                                         << QStringList{ "models-n1", "models-Server" };
    // Client appears at positions 1 and 3 of the file and gets that 1-based position appended.
    // Server is unique and stays plain.
    QTest::newRow("a shared name adds the place in the file")
        << QStringList{ "Client#n1", "Server#n2", "Client#n3" } << "_"
        << QStringList{ "models_Client_1", "models_Server", "models_Client_3" };
    // With neither name nor id, only the position follows the file name.
    QTest::newRow("neither name nor id") << QStringList{ "#", "#" } << "_" << QStringList{ "models_1", "models_2" };
}

void tst_Conversion::netNamesOfFile()
{
    QFETCH(QStringList, nets);
    QFETCH(QString, delimiter);
    QFETCH(QStringList, names);

    // owned keeps the nets alive while views passes them as raw pointers. owned is declared first,
    // so it is destroyed after views.
    std::vector<std::unique_ptr<Net>> owned;
    QList<const Net *> views;
    for (const QString &spec : nets) {
        auto net = std::make_unique<Net>();
        // The text before the first '#' is the name and the text after it is the id; a bare "#"
        // leaves both empty.
        net->name = spec.section(QLatin1Char('#'), 0, 0);
        net->id = spec.section(QLatin1Char('#'), 1);
        views.append(net.get());
        owned.push_back(std::move(net));
    }
    QCOMPARE(BatchConverter::netNamesOfFile(QStringLiteral("models"), delimiter, views), names);
}

// A file of two nets gives the pictures and document blocks of both, in the
// order of the file, each under its own name, the pages below each net.
void tst_Conversion::everyNetOfAFile()
{
    const QString path = m_dir->filePath(QStringLiteral("in/models.pnml"));
    QVERIFY(writeFile(path,
                      "<pnml>\n"
                      "<net id=\"n1\"><name><text>Client</text></name>\n"
                      "  <place id=\"p1\"><graphics><position x=\"40\" y=\"40\"/></graphics></place>\n"
                      "  <page id=\"g1\"><name><text>Login</text></name>\n"
                      "    <place id=\"p2\"><graphics><position x=\"40\" y=\"40\"/></graphics></place>\n"
                      "  </page>\n"
                      "</net>\n"
                      "<net id=\"n2\">\n"
                      "  <transition id=\"t1\"><graphics><position x=\"40\" y=\"40\"/></graphics></transition>\n"
                      "  <transition id=\"t2\"><graphics><position x=\"140\" y=\"40\"/></graphics></transition>\n"
                      "</net>\n"
                      "</pnml>\n"));
    // The test needs the reader to keep earlier nets in precedingNets. Without them only one net
    // could be checked.
    if (readPnmlFile(path).precedingNets.empty())
        QSKIP("this reader keeps only the last net of a document");

    ScriptedObserver observer;
    RecordingDocument document;
    BatchJob documented = job({ path });
    documented.latex.enabled = true;
    documented.latex.file = m_dir->filePath(QStringLiteral("preview.tex"));
    // The recording document is passed third, so its lines appear in the .tex file.
    BatchConverter converter(documented, &observer, &document);
    QVERIFY(converter.run().succeeded());

    // Outputs follow the file's order: Client, then its page Login, then the unnamed n2 under its
    // id, and the LaTeX document last.
    QCOMPARE(observer.outputs, (QStringList{ "models_Client.pdf", "models_Client_Login.pdf", "models_n2.pdf",
                                             "preview.tex" }));
    // Traced counts: Client holds its place and its page, giving 2. Login holds one place, and n2
    // holds two transitions.
    QCOMPARE(QString::fromUtf8(readAll(documented.latex.file)),
             QStringLiteral("preamble\nblock models_Client 2\nblock models_Client_Login 1\nblock models_n2 2\n"
                            "end\n"));
    QVERIFY(observer.lines.contains(QStringLiteral("Exporting net ``Client'':")));
    QVERIFY(observer.lines.contains(QStringLiteral("Exporting net ``n2'':")));
}

void tst_Conversion::walkIsDepthFirst()
{
    // The input is named with two dots to show that the output name stops at the first one.
    const QString path = input(QStringLiteral("orders.old.pnml"), "conversion-pages.pnml");
    ScriptedObserver observer;
    BatchConverter converter(job({ path }, { QStringLiteral("PDF"), QStringLiteral("EPS"), QStringLiteral("SVG"),
                                             QStringLiteral("PNG") }),
                             &observer);
    const BatchSummary summary = converter.run();
    QVERIFY(summary.succeeded());
    // 16 = 4 formats × 4 nets with content (the top net and three pages). The "Empty" page writes
    // nothing.
    QCOMPARE(summary.written, 16);

    const QStringList saved{ QStringLiteral("Saved as PDF"), QStringLiteral("Saved as EPS"),
                             QStringLiteral("Saved as SVG"), QStringLiteral("Saved as PNG") };
    // Each input starts with an "H <path>" header line. The top net's images come before any page,
    // and each page's header is followed by its own images.
    QStringList expected{ QStringLiteral("H ") + path, QStringLiteral("Parse ok") };
    // Depth-first: p3 and In/Out are subpages of Check stock (their names extend
    // orders_Check_stock), so they come straight after it. Empty gets a header but no saves.
    expected << saved << QStringLiteral("Exporting page ``Check stock'':") << saved
             << QStringLiteral("Exporting page ``p3'':") << saved << QStringLiteral("Exporting page ``In/Out'':")
             << saved << QStringLiteral("Exporting page ``Empty'':") << QStringLiteral("H Done!");
    QCOMPARE(observer.lines, expected);

    QStringList names;
    for (const char *base : { "orders", "orders_Check_stock", "orders_Check_stock_p3", "orders_Check_stock_In_Out" })
        for (const char *suffix : { ".pdf", ".eps", ".svg", ".png" })
            names.append(QLatin1String(base) + QLatin1String(suffix));
    QCOMPARE(observer.outputs, names);
    names.sort();
    QCOMPARE(outputFiles(), names);
    // One input: the bar starts at 0, reaches 100 after the file, and is set to 100 again at the
    // end.
    QCOMPARE(observer.progressValues, (QList<int>{ 0, 100, 100 }));
    // The output folder exists and no target exists, so nothing is asked.
    QVERIFY(observer.questions.isEmpty());
}

void tst_Conversion::withoutPages()
{
    const QString path = input(QStringLiteral("orders.pnml"), "conversion-pages.pnml");
    ScriptedObserver observer;
    BatchJob noPages = job({ path });
    // With pages off, only the top net is written and no page header is logged.
    noPages.exportPages = false;
    BatchConverter converter(noPages, &observer);
    QVERIFY(converter.run().succeeded());
    QCOMPARE(outputFiles(), QStringList{ QStringLiteral("orders.pdf") });
    QVERIFY(!observer.lines.join(u'\n').contains(QStringLiteral("Exporting page")));
}

void tst_Conversion::zoomScalesImages()
{
    const QString path = input(QStringLiteral("small.pnml"), "conversion-small.pnml");
    ScriptedObserver observer;
    BatchJob zoomed = job({ path }, { QStringLiteral("PNG") });
    // 150 percent must give the same image as a drawing scale of 1.5.
    zoomed.zoomPercent = 150;
    BatchConverter converter(zoomed, &observer);
    QVERIFY(converter.run().succeeded());

    PnmlReadResult read = readPnmlFile(path);
    QVERIFY(read.net);
    DrawProps props;
    props.setDefaults();
    props.setScale(1.5);
    // The PNG size must equal the net's page size computed with default properties at scale 1.5.
    QCOMPARE(QImage(m_dir->filePath(QStringLiteral("out/small.png"))).size(), read.net->pageSize(props));
}

void tst_Conversion::overwritePolicy_data()
{
    QTest::addColumn<BatchJob::Overwrite>("policy");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("kept");

    // Always replaces both existing files without asking.
    QTest::newRow("always") << BatchJob::Overwrite::Always << QList<bool>() << QStringList() << QStringList();
    // Never keeps both existing files and asks nothing.
    QTest::newRow("never") << BatchJob::Overwrite::Never << QList<bool>() << QStringList()
                           << QStringList{ QStringLiteral("small.pdf"), QStringLiteral("small.svg") };
    // Ask is put once for each existing file, in format order. Yes replaces the PDF and no keeps
    // the SVG.
    QTest::newRow("ask, yes then no")
        << BatchJob::Overwrite::Ask << QList<bool>{ true, false }
        << QStringList{ QStringLiteral("replace small.pdf"), QStringLiteral("replace small.svg") }
        << QStringList{ QStringLiteral("small.svg") };
}

void tst_Conversion::overwritePolicy()
{
    QFETCH(BatchJob::Overwrite, policy);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, kept);

    // The SVG is made from the same input as the PDF; only the PNG target does not exist
    // beforehand.
    const QString path = input(QStringLiteral("small.pnml"), "conversion-small.pnml");
    // Two existing files; the PNG is new and never asked about.
    for (const QString &name : { QStringLiteral("small.pdf"), QStringLiteral("small.svg") })
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("out/") + name), "older"));

    ScriptedObserver observer;
    // Only the Ask row uses answers; the other rows script none.
    observer.answers = answers;
    BatchJob overwriting = job({ path }, { QStringLiteral("PDF"), QStringLiteral("SVG"), QStringLiteral("PNG") });
    overwriting.overwrite = policy;
    BatchConverter converter(overwriting, &observer);
    const BatchSummary summary = converter.run();
    QVERIFY(summary.succeeded());
    QCOMPARE(observer.questions, questions);
    QCOMPARE(summary.kept, int(kept.size()));
    // Three formats, so whatever is not kept is written.
    QCOMPARE(summary.written, 3 - int(kept.size()));
    for (const QString &name : { QStringLiteral("small.pdf"), QStringLiteral("small.svg") }) {
        const QString file = m_dir->filePath(QStringLiteral("out/") + name);
        // A kept file still holds the "older" text; a replaced one does not.
        QCOMPARE(readAll(file) == "older", kept.contains(name));
        const QString notSaving = QStringLiteral("Not saving to ``%1'', file already exists.").arg(file);
        // Each kept file gets its own "Not saving" log line with the full path.
        QCOMPARE(observer.lines.contains(notSaving), kept.contains(name));
    }
    // The PNG is written under every policy.
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("out/small.png"))));
}

void tst_Conversion::failedInputsDoNotStopTheRun()
{
    const QString good = input(QStringLiteral("good.pnml"), "conversion-small.pnml");
    // This path is never created, so reading it fails.
    const QString missing = m_dir->filePath(QStringLiteral("in/missing.pnml"));
    const QString broken = m_dir->filePath(QStringLiteral("in/broken.pnml"));
    // Truncated XML, so parsing fails.
    QVERIFY(writeFile(broken, "<pnml><net id=\"x\"><place id=\"a\">"));
    const QString noNet = m_dir->filePath(QStringLiteral("in/nonet.pnml"));
    // Valid PNML without a net: parsing succeeds but there is nothing to convert.
    QVERIFY(writeFile(noNet, "<pnml></pnml>"));
    ScriptedObserver observer;
    BatchConverter converter(job({ good, missing, broken, noNet }), &observer);
    // Registers the one expected warning from the broken file, since init fails the test on any
    // unregistered warning.
    QTest::ignoreMessage(QtWarningMsg, diagnosticPattern(QString(), QStringLiteral("error")));
    const BatchSummary summary = converter.run();

    QVERIFY(!summary.succeeded());
    // Only the missing and the broken file count as failed inputs; the net-less file does not.
    QCOMPARE(summary.inputsFailed, 2);
    QCOMPARE(summary.written, 1);
    QCOMPARE(outputFiles(), QStringList{ QStringLiteral("good.pdf") });
    // Four inputs, each worth 25 on the bar. good reports 25, the missing file reports nothing,
    // broken 75, the net-less file 100, and the end 100 again.
    QCOMPARE(observer.warnings.size(), 1);
    QVERIFY(observer.warnings.first().startsWith(QStringLiteral("unreadable ") + missing + QStringLiteral(": ")));
    QCOMPARE(observer.parseFailures, QStringList{ broken });
    // The unreadable file moves the bar by nothing; its share is skipped.
    QCOMPARE(observer.progressValues, (QList<int>{ 0, 25, 75, 100, 100 }));

    const int brokenAt = int(observer.lines.indexOf(QStringLiteral("H ") + broken));
    QVERIFY(brokenAt >= 0);
    // The log line right after the broken file's header is the parse error, and it ends with a
    // period.
    QVERIFY(observer.lines.value(brokenAt + 1).startsWith(QStringLiteral("E Parsing of input file failed: Parse error at line ")));
    QVERIFY(observer.lines.value(brokenAt + 1).endsWith(QLatin1Char('.')));
    const int noNetAt = int(observer.lines.indexOf(QStringLiteral("H ") + noNet));
    // For the net-less file, the log ends with its parse result, the missing-net notice and the
    // run's final header.
    QCOMPARE(observer.lines.mid(noNetAt + 1),
             (QStringList{ QStringLiteral("Parse ok"), QStringLiteral("No net found in input file"),
                           QStringLiteral("H Done!") }));
}

void tst_Conversion::outputDirectory_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QStringList>("warnings");

    // The nested folder "new/deeper" is missing. A yes answer creates it and the run writes into
    // it.
    QTest::newRow("missing, created") << QStringLiteral("new/deeper") << QList<bool>{ true } << true << QStringList();
    // Declining stops the run before any input is read.
    QTest::newRow("missing, declined") << QStringLiteral("new/deeper") << QList<bool>{ false } << false
                                       << QStringList();
    // plain.txt is a file, so a folder below it cannot be made even after a yes. The warning names
    // the folder, which is appended below.
    QTest::newRow("cannot be created") << QStringLiteral("plain.txt/sub") << QList<bool>{ true } << false
                                       << QStringList{ QStringLiteral("not created ") };
}

void tst_Conversion::outputDirectory()
{
    QFETCH(QString, dir);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, written);
    QFETCH(QStringList, warnings);

    // Written in every row so the third row's parent path is a file.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("plain.txt")), "not a directory"));
    const QString path = input(QStringLiteral("small.pnml"), "conversion-small.pnml");
    ScriptedObserver observer;
    observer.answers = answers;
    BatchJob directed = job({ path });
    directed.outputDir = m_dir->filePath(dir);
    BatchConverter converter(directed, &observer);
    const BatchSummary summary = converter.run();

    // Exactly one creation question, for the chosen folder.
    QCOMPARE(observer.questions, QStringList{ QStringLiteral("create ") + directed.outputDir });
    QCOMPARE(summary.succeeded(), written);
    // A run that cannot use its output folder is marked stopped.
    QCOMPARE(summary.stopped, !written);
    QCOMPARE(QFile::exists(directed.outputDir + QStringLiteral("/small.pdf")), written);
    for (QString &warning : warnings)
        warning += directed.outputDir;
    QCOMPARE(observer.warnings, warnings);
    if (written) {
        // After a successful run, outputDirectory() holds the folder with a trailing slash.
        QCOMPARE(converter.outputDirectory(), directed.outputDir + QLatin1Char('/'));
    } else {
        // Stopped before anything: no log, the bar at 0.
        QVERIFY(observer.lines.isEmpty());
        QCOMPARE(observer.progressValues, QList<int>{ 0 });
    }
}

void tst_Conversion::emptyOutputDirectoryIsTheCurrentOne()
{
    const QString path = input(QStringLiteral("small.pnml"), "conversion-small.pnml");
    const QString previous = QDir::currentPath();
    // Switches into the temporary folder so that a file written to the current folder lands there.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    ScriptedObserver observer;
    BatchJob here = job({ path });
    here.outputDir.clear();
    BatchConverter converter(here, &observer);
    const bool succeeded = converter.run().succeeded();
    // The previous folder is restored before any check, since a failing QVERIFY returns at once
    // and would leave it changed.
    QDir::setCurrent(previous);
    QVERIFY(succeeded);
    // An empty output folder stays empty, with no slash added, so outputs are relative to the
    // current folder.
    QCOMPARE(converter.outputDirectory(), QString());
    QCOMPARE(observer.outputs, QStringList{ QStringLiteral("small.pdf") });
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("small.pdf"))));
    QVERIFY(observer.questions.isEmpty());
}

void tst_Conversion::unwritableFormatIsReported()
{
    const QString path = input(QStringLiteral("small.pnml"), "conversion-small.pnml");
    ScriptedObserver observer;
    BatchConverter converter(job({ path }, { QStringLiteral("NOSUCHFORMAT"), QStringLiteral("PDF") }), &observer);
    // The expected warning names the format in lowercase.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export::writeImage.*nosuchformat")));
    const BatchSummary summary = converter.run();
    // The unknown format fails while PDF is still written, and one failure makes the run
    // unsuccessful.
    QCOMPARE(summary.failed, 1);
    QCOMPARE(summary.written, 1);
    QVERIFY(!summary.succeeded());
    // The target's extension is the lowercase format name, and no file may be created under it.
    const QString target = m_dir->filePath(QStringLiteral("out/small.nosuchformat"));
    QVERIFY(observer.lines.contains(
        QStringLiteral("E File ``%1'' could not be written: cannot write the format ``nosuchformat''.").arg(target)));
    // Outcomes come in format order: the unknown format first, then PDF.
    QCOMPARE(observer.outcomes, (QList<BatchObserver::Outcome>{ BatchObserver::Outcome::Failed,
                                                                BatchObserver::Outcome::Written }));
    QVERIFY(!QFile::exists(target));
}

// The batch dialog's log: the reason and the zoom that fits, worded for the
// dialog; the other formats of the net are still written.
void tst_Conversion::tooLargeImageIsReported()
{
    const QString path = m_dir->filePath(QStringLiteral("in/far.pnml"));
    // Two places 30000 by 20000 apart make the PNG too large, while SVG has no such limit.
    QVERIFY(writeFile(path, R"(<pnml><net id="n">
      <place id="p1"><graphics><position x="0" y="0"/></graphics></place>
      <place id="p2"><graphics><position x="30000" y="20000"/></graphics></place>
    </net></pnml>)"));
    ScriptedObserver observer;
    BatchConverter converter(job({ path }, { QStringLiteral("PNG"), QStringLiteral("SVG") }), &observer);
    const BatchSummary summary = converter.run();
    QCOMPARE(summary.failed, 1);
    QCOMPARE(summary.written, 1);
    const QString target = m_dir->filePath(QStringLiteral("out/far.png"));
    const QString line = observer.lines.filter(QStringLiteral("far.png")).value(0);
    // The message gives the size with thousands separators, the 1 GiB limit and a two-digit zoom
    // that would still fit.
    QVERIFY2(QRegularExpression(QStringLiteral("^E File ``%1'' could not be written: the picture would be at least "
                                               "30,[0-9]{3} x 20,[0-9]{3} pixels; the limit is 1 GiB; nothing above "
                                               "a zoom of [0-9]{2}% fits\\.$")
                                    .arg(QRegularExpression::escape(target)))
                 .match(line)
                 .hasMatch(),
             qPrintable(line));
    QVERIFY(!QFile::exists(target));
}

void tst_Conversion::documentFollowsTheWalk()
{
    const QString orders = input(QStringLiteral("orders.pnml"), "conversion-pages.pnml");
    const QString broken = m_dir->filePath(QStringLiteral("in/broken.pnml"));
    // A net without id or end, which fails to parse and warns once.
    QVERIFY(writeFile(broken, "<pnml><net>"));
    const QString small = input(QStringLiteral("small.pnml"), "conversion-small.pnml");
    ScriptedObserver observer;
    RecordingDocument document;
    BatchJob documented = job({ orders, broken, small });
    documented.latex.enabled = true;
    documented.latex.file = m_dir->filePath(QStringLiteral("preview.tex"));
    // The old file is longer than the new text, so the exact comparison below also shows that
    // nothing of it remains.
    QVERIFY(writeFile(documented.latex.file, "an older document that is longer than the new one\n"));
    BatchConverter converter(documented, &observer, &document);
    QTest::ignoreMessage(QtWarningMsg, diagnosticPattern(QString(), QStringLiteral("error")));
    converter.run();

    // A failed file has no block; empty nets have none either.
    QCOMPARE(QString::fromUtf8(readAll(documented.latex.file)),
             QStringLiteral("preamble\nblock orders 3\nblock orders_Check stock 3\nblock orders_Check stock_p3 1\n"
                            "block orders_Check stock_In/Out 1\nblock small 2\nend\n"));
}

void tst_Conversion::documentNotReplaced_data()
{
    QTest::addColumn<BatchJob::Overwrite>("policy");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("message");

    // %1 is filled with the document's path in the test.
    const QString notSaving = QStringLiteral("E Not saving LaTeX preview to ``%1'', file already exists. Please disable "
                                             "LaTeX preview, change the output file or accept overwrite.");
    // The document exists and the policy forbids replacing it.
    QTest::newRow("exists, never") << BatchJob::Overwrite::Never << true << QStringLiteral("preview.tex") << notSaving;
    // The document exists, and the scripted answer refuses replacing it.
    QTest::newRow("exists, ask, no") << BatchJob::Overwrite::Ask << true << QStringLiteral("preview.tex") << notSaving;
    // The policy allows writing, but the document's folder does not exist, so it cannot be opened.
    QTest::newRow("cannot be opened") << BatchJob::Overwrite::Always << false << QStringLiteral("no/dir/preview.tex")
                                      << QStringLiteral("E Couldn't open LaTeX output file: ``%1''");
}

void tst_Conversion::documentNotReplaced()
{
    QFETCH(BatchJob::Overwrite, policy);
    QFETCH(bool, exists);
    QFETCH(QString, document);
    QFETCH(QString, message);

    const QString path = input(QStringLiteral("small.pnml"), "conversion-small.pnml");
    ScriptedObserver observer;
    // Used only by the Ask row; the other policies ask nothing.
    observer.answers = { false };
    RecordingDocument writer;
    BatchJob documented = job({ path });
    documented.overwrite = policy;
    documented.latex.enabled = true;
    documented.latex.file = m_dir->filePath(document);
    if (exists)
        QVERIFY(writeFile(documented.latex.file, "keep me"));
    BatchConverter converter(documented, &observer, &writer);
    const BatchSummary summary = converter.run();

    // The document is checked before any input. The run stops with that single message, writes no
    // image and leaves the bar at 0.
    QVERIFY(summary.stopped);
    QCOMPARE(observer.lines, QStringList{ message.arg(documented.latex.file) });
    QVERIFY(outputFiles().isEmpty());
    // An existing document keeps its old content.
    if (exists)
        QCOMPARE(readAll(documented.latex.file), QByteArray("keep me"));
    QCOMPARE(observer.progressValues, QList<int>{ 0 });
}

} // namespace marula

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(marula::tst_Conversion)
#include "tst_conversion.moc"
