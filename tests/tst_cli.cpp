/*
 * Runs the command-line converter as a separate process on PNML documents that are copied or
 * written into a fresh temporary folder, then checks its exit codes, its stderr messages and the
 * files it writes. Qt Test calls init before every slot and every data row, so each case starts in
 * an empty folder; file() copies a fixture from tests/data into that folder under a chosen name,
 * which lets a test control the output names derived from the input's name. Data-driven slots pair
 * a *_data function, which declares columns and adds rows, with a body that fetches them. The
 * corpus tests share convertsCleanly, which converts many inputs in one run into all four formats.
 * jobsChangeNothing runs one mixed set of inputs twice, with different job counts, and compares
 * every output byte for byte.
 */
#include "model/net.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"
#include "processutil.h"
#include "testutil.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace marula {

// Qt Test runs each private slot as a test case, and a slot with a matching _data slot once per
// row, calling init before each run.
class tst_Cli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion_data();
    void helpAndVersion();
    void dumpStillWorks();
    void convertsEveryPage_data();
    void convertsEveryPage();
    void zoom();
    void overwriteNever();
    void quiet();
    void verboseNamesThePlace_data();
    void verboseNamesThePlace();
    void failuresExitOne_data();
    void failuresExitOne();
    void styleFromSettings_data();
    void styleFromSettings();
    void corpusConvertsCleanly();
    void largeNetsConvertCleanly_data();
    void largeNetsConvertCleanly();
    void largeCorpusFilesConvertCleanly();
    void unpositionedNet();
    void jobsChangeNothing_data();
    void jobsChangeNothing();

private:
    // A document of tests/data copied into the test's folder as `name`.
    QString file(const QString &name, const char *fixture = "conversion-small.pnml") const;

    // Replaced by init before every case, which deletes the previous case's folder along with it;
    // file() and the tests dereference it without checking, so init must already have run.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_Cli::init()
{
    // Assigning the new pointer destroys the old QTemporaryDir, and that removes the old folder
    // and everything in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Copies tests/data/<fixture> to <temp folder>/<name> and returns the new path, or an empty string
// when QFile::copy fails, as it does when the fixture is not found or the target already exists;
// failuresExitOne ignores the result and relies only on the file being there.
QString tst_Cli::file(const QString &name, const char *fixture) const
{
    const QString path = m_dir->filePath(name);
    return QFile::copy(QFINDTESTDATA(QStringLiteral("data/") + QLatin1String(fixture)), path) ? path : QString();
}

// Each row gives arguments the converter must reject as usage errors, together with a fragment its
// stderr must contain; a.pnml never exists, so a run that tried to convert it would fail with exit
// 1 instead of 2.
void tst_Cli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no file") << QStringList() << QStringLiteral("Nothing to do");
    QTest::newRow("unknown option") << QStringList{ QStringLiteral("--frobnicate"), QStringLiteral("a.pnml") }
                                    << QStringLiteral("frobnicate");
    // pdf is a known format, so the error must come from checking every comma-separated item, and
    // it must name the item that is unknown.
    QTest::newRow("unknown format") << QStringList{ QStringLiteral("-f"), QStringLiteral("pdf,docx"),
                                                    QStringLiteral("a.pnml") }
                                    << QStringLiteral("Unknown format ``docx''");
    // --format=, splits into nothing but empty items, which is reported as no format at all rather
    // than as an unknown one.
    QTest::newRow("empty format list") << QStringList{ QStringLiteral("--format=,"), QStringLiteral("a.pnml") }
                                       << QStringLiteral("No format");
    QTest::newRow("zoom too small") << QStringList{ QStringLiteral("-z"), QStringLiteral("9"), QStringLiteral("a.pnml") }
                                    << QStringLiteral("zoom");
    QTest::newRow("zoom too large") << QStringList{ QStringLiteral("--zoom=1001"), QStringLiteral("a.pnml") }
                                    << QStringLiteral("zoom");
    // 1e2 has the value 100, which the zoom test accepts, so this row expects the zoom to be
    // parsed as a whole number only.
    QTest::newRow("zoom not a number") << QStringList{ QStringLiteral("-z"), QStringLiteral("1e2"), QStringLiteral("a.pnml") }
                                       << QStringLiteral("zoom");
    QTest::newRow("overwrite ask") << QStringList{ QStringLiteral("--overwrite"), QStringLiteral("ask"),
                                                   QStringLiteral("a.pnml") }
                                   << QStringLiteral("--overwrite");
    QTest::newRow("unknown style") << QStringList{ QStringLiteral("--style=fancy"), QStringLiteral("a.pnml") }
                                   << QStringLiteral("--style");
    // -o comes last with nothing after it, so the parser must report the missing value and not
    // treat a file name as one.
    QTest::newRow("missing option value") << QStringList{ QStringLiteral("a.pnml"), QStringLiteral("-o") }
                                          << QStringLiteral("Missing value");
    QTest::newRow("no jobs") << QStringList{ QStringLiteral("--jobs=0"), QStringLiteral("a.pnml") }
                             << QStringLiteral("--jobs takes a whole number of at least 1, not ``0''.");
    QTest::newRow("dump with more files") << QStringList{ QStringLiteral("--dump"), QStringLiteral("a.pnml"),
                                                          QStringLiteral("b.pnml") }
                                          << QStringLiteral("--dump takes exactly one file.");
}

// Expects exit 2, the row's message on stderr and an empty working folder, so every usage error
// must be caught before any input is read or output written.
void tst_Cli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const ConvertRun run = runConvert(arguments, m_dir->path());
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // Nothing was converted.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
}

// Each row pairs an option with text that must appear on stdout: option names from the help text,
// or the exact version line with its trailing newline.
void tst_Cli::helpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("output");
    QTest::newRow("help") << QStringLiteral("--help") << QStringLiteral("--overwrite <always|never>");
    QTest::newRow("short help") << QStringLiteral("-h") << QStringLiteral("--no-pages");
    QTest::newRow("help names the inscriptions switch") << QStringLiteral("--help")
                                                       << QStringLiteral("--no-inscriptions");
    QTest::newRow("help names the jobs") << QStringLiteral("--help") << QStringLiteral("-j, --jobs <n>");
    QTest::newRow("version") << QStringLiteral("--version") << QStringLiteral("marula-convert 0.3.2\n");
}

// Passes only the option; stdout arrives as bytes and is decoded as UTF-8 before the search, while
// the raw bytes serve as the failure message.
void tst_Cli::helpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(QString, output);
    const ConvertRun run = runConvert({ option });
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(QString::fromUtf8(run.out).contains(output), run.out.constData());
}

// A readable file dumps with the place id p1 quoted on stdout, which relies on the small fixture
// having a place with that id; a missing file exits 1 with the read error at the very start of
// stderr.
void tst_Cli::dumpStillWorks()
{
    const QString path = file(QStringLiteral("small.pnml"));
    ConvertRun run = runConvert({ QStringLiteral("--dump"), path });
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("\"p1\""));
    run = runConvert({ QStringLiteral("--dump"), m_dir->filePath(QStringLiteral("missing.pnml")) });
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.err.startsWith(QStringLiteral("Cannot read file ")));
}

// Each row gives extra options and the names expected in the output folder, sorted by name. Saved
// as orders.v2.pnml, the fixture's top net comes out as orders.pdf, so output names keep only the
// part of the input name before its first dot.
void tst_Cli::convertsEveryPage_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("defaults: pdf, pages joined by _")
        << QStringList() << QStringList{ QStringLiteral("orders.pdf"), QStringLiteral("orders_Check_stock.pdf"),
                                         QStringLiteral("orders_Check_stock_In_Out.pdf"),
                                         QStringLiteral("orders_Check_stock_p3.pdf") };
    // Format names match regardless of case and the space after the comma is trimmed; -d replaces
    // only the separator between net and page names, not the underscores inside Check_stock. The
    // list is in sorted order: '+' sorts before '.', so orders+Check_stock+p3.png comes before
    // orders+Check_stock.png.
    QTest::newRow("formats and delimiter")
        << QStringList{ QStringLiteral("-f"), QStringLiteral("SVG, png"), QStringLiteral("-d"), QStringLiteral("+") }
        << QStringList{ QStringLiteral("orders+Check_stock+In_Out.png"), QStringLiteral("orders+Check_stock+In_Out.svg"),
                        QStringLiteral("orders+Check_stock+p3.png"), QStringLiteral("orders+Check_stock+p3.svg"),
                        QStringLiteral("orders+Check_stock.png"), QStringLiteral("orders+Check_stock.svg"),
                        QStringLiteral("orders.png"), QStringLiteral("orders.svg") };
    // --no-pages writes the top net alone, one file per format.
    QTest::newRow("no pages") << QStringList{ QStringLiteral("--no-pages"), QStringLiteral("--format=eps") }
                              << QStringList{ QStringLiteral("orders.eps") };
}

// Writes into new/out, which is two levels deep and does not yet exist, so the converter must
// create the whole path.
void tst_Cli::convertsEveryPage()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, files);

    const QString input = file(QStringLiteral("orders.v2.pnml"), "conversion-pages.pnml");
    const QString outDir = m_dir->filePath(QStringLiteral("new/out"));
    const ConvertRun run = runConvert(options + QStringList{ QStringLiteral("-o"), outDir, input });
    QCOMPARE(run.exitCode, 0);
    // QDir::Name sorts the listing so that it can be compared with the row's list in order.
    QCOMPARE(QDir(outDir).entryList(QDir::Files, QDir::Name), files);
    // One line per file written, naming it.
    const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Equal counts plus a line for every name mean each file is reported exactly once and stderr
    // holds nothing else.
    QCOMPARE(lines.size(), files.size());
    for (const QString &name : files)
        QVERIFY2(lines.contains(QStringLiteral("Wrote ``%1/%2''.").arg(outDir, name)), qPrintable(run.err));
}

// Converts the same net to PNG at 100 and 250 percent into separate folders; each side of the
// zoomed picture must be 2.5 times the normal one within 2 pixels, to allow for rounding, so a 400
// by 300 picture must become between 998 and 1002 wide and between 748 and 752 high.
void tst_Cli::zoom()
{
    const QString input = file(QStringLiteral("small.pnml"));
    for (const char *percent : { "100", "250" }) {
        const QString outDir = m_dir->filePath(QLatin1String(percent));
        QCOMPARE(runConvert({ QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("png"), QStringLiteral("-z"),
                           QLatin1String(percent), QStringLiteral("-o"), outDir, input })
                     .exitCode,
                 0);
    }
    const QSize normal = QImage(m_dir->filePath(QStringLiteral("100/small.png"))).size();
    const QSize zoomed = QImage(m_dir->filePath(QStringLiteral("250/small.png"))).size();
    // If the 100 percent image could not be read, both sizes would be 0 by 0 and the ratio checks
    // below would pass on nothing.
    QVERIFY(!normal.isEmpty());
    QVERIFY(std::abs(zoomed.width() - 2.5 * normal.width()) <= 2);
    QVERIFY(std::abs(zoomed.height() - 2.5 * normal.height()) <= 2);
}

// Runs in the test folder with a relative input name, so the outputs land beside the input. Under
// --overwrite never, small.pdf keeps its five bytes, small.svg is still written, stderr names the
// skipped file and the run still exits 0.
void tst_Cli::overwriteNever()
{
    const QString input = file(QStringLiteral("small.pnml"));
    const QString existing = m_dir->filePath(QStringLiteral("small.pdf"));
    QVERIFY(writeFile(existing, "older"));
    ConvertRun run = runConvert({ QStringLiteral("--overwrite"), QStringLiteral("never"), QStringLiteral("-f"),
                        QStringLiteral("pdf,svg"), QStringLiteral("small.pnml") },
                      m_dir->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(readAll(existing), QByteArray("older"));
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("small.svg"))));
    QVERIFY2(run.err.contains(QStringLiteral("Not saving to ``small.pdf'', file already exists.")), qPrintable(run.err));

    // The default replaces it.
    run = runConvert({ input }, m_dir->path());
    QCOMPARE(run.exitCode, 0);
    // Every PDF file begins with %PDF-, which tells the converter's output apart from the
    // placeholder written above.
    QVERIFY(readAll(existing).startsWith("%PDF-"));
}

// -q must leave stderr empty on success and still write small.pdf.
void tst_Cli::quiet()
{
    const QString good = file(QStringLiteral("small.pnml"));
    ConvertRun run = runConvert({ QStringLiteral("-q"), good }, m_dir->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("small.pdf"))));

    // Failures are still told.
    run = runConvert({ QStringLiteral("--quiet"), QStringLiteral("missing.pnml"), good }, m_dir->path());
    QCOMPARE(run.exitCode, 1);
    // The missing file comes before the good one, so under --quiet one failure among several
    // inputs still gives exit 1, and the message echoes the path exactly as it was given,
    // relative.
    QVERIFY2(run.err.startsWith(QStringLiteral("Cannot read file missing.pnml:\n")), qPrintable(run.err));
}

// Each row gives a document, the expected exit code and stderr lines that must appear whole once
// FILE is replaced by the input's path.
void tst_Cli::verboseNamesThePlace_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("exitCode");
    // Lines stderr has, "FILE" standing for the input's path.
    QTest::addColumn<QStringList>("lines");

    // <capacity/> takes columns 15 to 25 of line 2, <fill .../> 25 to 43
    // of line 3; the reader stands just past a tag when it reports it.
    QTest::newRow("not understood and read past")
        << QByteArray("<pnml><net id=\"n\">\n"
                      "<place id=\"p\"><capacity/></place>\n"
                      "<place id=\"q\"><graphics><fill color=\"red\"/></graphics></place>\n"
                      "</net></pnml>\n")
        << 0
        << QStringList { "FILE:2:26: warning: Unhandled start-element: capacity",
                         "FILE:3:44: note: Graphics element ``fill'' read past: the drawing places and styles the "
                         "net itself" };
    // The end tag </net>, where </place> belongs, ends at column 6 of line 2.
    QTest::newRow("parse error")
        << QByteArray("<pnml><net id=\"n\"><place id=\"a\">\n</net></pnml>\n") << 1
        << QStringList { "FILE:2:7: error: Opening and ending tag mismatch." };
}

// With --verbose every diagnostic of the reader is one line on stderr that
// names the file, the line and the column, and its kind, as a compiler's.
void tst_Cli::verboseNamesThePlace()
{
    QFETCH(QByteArray, document);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    // The document is written from the row rather than copied, so the row alone fixes the lines
    // and columns that the expected messages name.
    const QString input = m_dir->filePath(QStringLiteral("net.pnml"));
    QVERIFY(writeFile(input, document));
    // SVG only, written into the test folder; the parse-error row writes nothing but must still
    // exit with the row's code.
    const ConvertRun run = runConvert({ QStringLiteral("--verbose"), QStringLiteral("-f"), QStringLiteral("svg"),
                                        QStringLiteral("-o"), m_dir->path(), input });
    QCOMPARE(run.exitCode, exitCode);
    // Splitting stderr into lines makes each expected message match a complete line, not part of a
    // longer one.
    const QStringList err = run.err.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        QVERIFY2(err.contains(QString(line).replace(QLatin1String("FILE"), input)), qPrintable(run.err));
    // An element read past on purpose has its line, not another at its end.
    QVERIFY2(!run.err.contains(QLatin1String("end-element: fill")), qPrintable(run.err));

    // Without --verbose none of them.
    const ConvertRun quiet = runConvert({ QStringLiteral("-f"), QStringLiteral("svg"), QStringLiteral("-o"),
                                          m_dir->path(), QStringLiteral("--overwrite"), QStringLiteral("always"),
                                          input });
    // This second run writes over the SVG from the first run, hence --overwrite always; it must
    // not print any warning or note line at all.
    QVERIFY2(!quiet.err.contains(QLatin1String(": warning: ")) && !quiet.err.contains(QLatin1String(": note: ")),
             qPrintable(quiet.err));
}

// Each row gives arguments run in the test folder, a stderr fragment, and the sorted list of
// pictures that must exist afterwards; every row must end with exit 1.
void tst_Cli::failuresExitOne_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("written");

    // A missing first file does not stop the run: the next input is still converted to the default
    // PDF.
    QTest::newRow("unreadable file, the next converted")
        << QStringList{ QStringLiteral("missing.pnml"), QStringLiteral("small.pnml") }
        << QStringLiteral("Cannot read file missing.pnml:\n") << QStringList{ QStringLiteral("small.pdf") };
    // broken.pnml leaves its place, net and pnml elements unclosed, so the reader reports a parse
    // error, and the file after it is still converted.
    QTest::newRow("unparsable file")
        << QStringList{ QStringLiteral("broken.pnml"), QStringLiteral("small.pnml") }
        << QStringLiteral("Parsing of input file broken.pnml failed: Parse error at line ")
        << QStringList{ QStringLiteral("small.pdf") };
    // plain.txt is a regular file, so no directory can be made below it and nothing at all is
    // written.
    QTest::newRow("output directory cannot be made")
        << QStringList{ QStringLiteral("-o"), QStringLiteral("plain.txt/out"), QStringLiteral("small.pnml") }
        << QStringLiteral("Cannot create directory plain.txt/out") << QStringList();
    // With png and svg requested, only the PNG is refused for its size; the SVG of the same net is
    // still written.
    QTest::newRow("image too large")
        << QStringList{ QStringLiteral("-f"), QStringLiteral("png,svg"), QStringLiteral("far.pnml") }
        << QStringLiteral("File ``far.png'' could not be written: the picture would be ")
        << QStringList{ QStringLiteral("far.svg") };
    // The size in the message starts with 200,0, in line with the 200,000 units between the two
    // places in far.pnml.
    QTest::newRow("image too large, refused before placing")
        << QStringList{ QStringLiteral("-f"), QStringLiteral("png"), QStringLiteral("far.pnml") }
        << QStringLiteral("could not be written: the picture would be at least 200,0") << QStringList();
    // Even the smallest zoom leaves this picture over the 1 GiB limit, so the message says that no
    // zoom fits.
    QTest::newRow("image too large, the zoom that fits")
        << QStringList{ QStringLiteral("-f"), QStringLiteral("png"), QStringLiteral("far.pnml") }
        << QStringLiteral("; the limit is 1 GiB; not even -z 10 fits.\n") << QStringList();
}

void tst_Cli::failuresExitOne()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(QStringList, written);

    // The returned path is not needed; rows that name small.pnml only need the file to be in the
    // folder.
    file(QStringLiteral("small.pnml"));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("broken.pnml")), "<pnml><net id=\"x\"><place id=\"a\">"));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("plain.txt")), "not a directory"));
    // Two nodes 200,000 units apart: some 40 GB of pixels.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("far.pnml")), R"(<pnml><net id="n">
      <place id="p1"><graphics><position x="0" y="0"/></graphics></place>
      <place id="p2"><graphics><position x="200000" y="200000"/></graphics></place>
    </net></pnml>)"));

    const ConvertRun run = runConvert(arguments, m_dir->path());
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // Only picture suffixes are listed, so the .pnml and .txt inputs written above are left out;
    // sorting by name gives a fixed order to compare.
    QStringList files = QDir(m_dir->path()).entryList({ QStringLiteral("*.pdf"), QStringLiteral("*.png"),
                                                        QStringLiteral("*.svg") },
                                                      QDir::Files, QDir::Name);
    QCOMPARE(files, written);
}

// Each row names a --style value and the colour expected at a transition's centre: the built-in
// colour when the settings are to be ignored, or the red brush saved below.
void tst_Cli::styleFromSettings_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QColor>("transition");
    QTest::newRow("defaults ignore the settings") << QStringLiteral("defaults") << QColor(153, 204, 0);
    QTest::newRow("the viewer's settings") << QStringLiteral("settings") << QColor(255, 0, 0);
}

void tst_Cli::styleFromSettings()
{
    QFETCH(QString, style);
    QFETCH(QColor, transition);

    // The viewer's settings, in a home of their own.
    const QString config = m_dir->filePath(QStringLiteral("config"));
    {
        // The settings object lives only inside this block, so it is destroyed and its values
        // written to disk before the converter starts.
        QSettings settings(config + QStringLiteral("/Kestrelmoor/marula.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Brush/Transition"), QBrush(Qt::red));
        settings.setValue(QStringLiteral("Option/AntiAlias"), false);
    }
    // Pointing XDG_CONFIG_HOME and HOME into the test folder makes the converter find these
    // settings instead of the user's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("HOME"), m_dir->path());

    const QString input = file(QStringLiteral("small.pnml"));
    const ConvertRun run = runConvert({ QStringLiteral("--style"), style, QStringLiteral("-f"), QStringLiteral("png"), input },
                            m_dir->path(), environment);
    QCOMPARE(run.exitCode, 0);
    const QImage image(m_dir->filePath(QStringLiteral("small.png")));

    // The expected size comes from reading the same file in this process and asking for its page
    // size under default drawing properties, so the PNG at the default zoom must match exactly.
    PnmlReadResult read = readPnmlFile(input);
    QVERIFY(read.net);
    DrawProps props;
    props.setDefaults();
    QCOMPARE(image.size(), read.net->pageSize(props));
    // Net coordinates (140, 40) are moved into the picture by subtracting the net's top-left
    // bounds and adding 20 on each axis: with bounds starting at (100, 20), the pixel sampled is
    // (60, 40).
    const QPoint centre(140 - read.net->bounds.left() + 20, 40 - read.net->bounds.top() + 20);
    QCOMPARE(image.pixelColor(centre), transition);
}

namespace {

// Corpus files above this size take minutes each; they are converted only
// when asked for (MARULA_LARGE_CORPUS=1), and smaller nets of their kinds
// stand in for them in every run.
constexpr qint64 LargeFileBytes = 2 * 1024 * 1024;

// Converts `inputs` into every format in one run of the converter, as a
// user converting a folder would, and checks that each file converts or
// fails with a message, that the run neither crashes nor hangs and exits 1
// only after a failure, and that whatever was written is complete.
void convertsCleanly(const QStringList &inputs, const QString &outDir, int timeout)
{
    // All four formats in one run, so every writer sees every input.
    const QStringList formats{ QStringLiteral("pdf"), QStringLiteral("eps"), QStringLiteral("svg"),
                               QStringLiteral("png") };
    QStringList arguments{ QStringLiteral("-f"), formats.join(QLatin1Char(',')), QStringLiteral("-o"), outDir };
    // Inputs come after all the options, so they are appended after -o and its folder.
    const ConvertRun run = runConvert(arguments + inputs, QString(), QProcessEnvironment::systemEnvironment(),
                                      timeout);
    // Logged with qInfo, so the size and duration of the batch show in the test output even when
    // the test passes.
    qInfo("%lld files: exit %d in %lld ms", static_cast<long long>(inputs.size()), run.exitCode, run.milliseconds);
    // Only the last 2000 characters of stderr are shown, which keeps the latest messages of a long
    // run without flooding the log.
    QVERIFY2(!run.timedOut, qPrintable(QStringLiteral("took more than %1 s: ").arg(timeout / 1000) + run.err.right(2000)));
    QVERIFY2(!run.crashed, qPrintable(QStringLiteral("crashed: ") + run.err.right(2000)));
    // Exit 2 would mean a usage error, and these arguments must never cause one.
    QVERIFY2(run.exitCode == 0 || run.exitCode == 1, qPrintable(run.err.right(2000)));

    // Listed once after the run; each input is then matched against this list by name.
    const QFileInfoList outputs = QDir(outDir).entryInfoList(QDir::Files);
    bool failed = false;
    for (const QString &path : inputs) {
        // An output belongs to an input when its name starts with the input's base name and then a
        // dot, for the top net, or an underscore, for a page: net.pnml owns net.pdf and
        // net_Main.png.
        const QString base = QFileInfo(path).completeBaseName();
        bool written = false;
        for (const QFileInfo &output : outputs) {
            const QString name = output.fileName();
            written = written || name.startsWith(base + QLatin1Char('.')) || name.startsWith(base + QLatin1Char('_'));
        }
        // A file that gave no picture, or lost one, says why.
        const bool explained = run.err.contains(QStringLiteral("Parsing of input file ") + path)
                               || run.err.contains(QStringLiteral("Nothing to convert in ") + path)
                               || (run.err.contains(QDir(outDir).filePath(base))
                                   && run.err.contains(QStringLiteral("could not be written: ")));
        // Any explained input counts as a failure, whether or not some of its pictures were
        // written.
        failed = failed || explained;
        QVERIFY2(written || explained, qPrintable(QFileInfo(path).fileName() + QStringLiteral(": ") + run.err.right(2000)));
    }
    // This ties the status to the messages in both directions: a failure without exit 1 fails the
    // test, and so does exit 1 with no input explained.
    QCOMPARE(run.exitCode == 1, failed);
    for (const QFileInfo &output : outputs) {
        // A zero-byte file would mean a writer stopped before producing anything.
        QVERIFY2(output.size() > 0, qPrintable(output.filePath()));
        // A PNG must also decode fully, which shows it was written to the end and not just its
        // header.
        if (output.suffix() == QLatin1String("png")) {
            QImageReader reader(output.filePath());
            // A page may be larger than the reader's default limit.
            reader.setAllocationLimit(0);
            QVERIFY2(!reader.read().isNull(), qPrintable(output.filePath() + QStringLiteral(": ") + reader.errorString()));
        }
    }
}

// A place/transition net of `places` places and `transitions` transitions,
// each transition with four arcs in and four out, and no graphics at all,
// with the tool-specific unit structure of the model-checking contest's
// files: the kind of the largest corpus file, at a fraction of its size.
QByteArray unpositionedPtNet(int places, int transitions)
{
    // The toolspecific block follows the layout of those files, with counts in a size element and
    // a single unit, and the converter has to get through it.
    QByteArray text = "<?xml version=\"1.0\"?>\n<pnml xmlns=\"http://www.pnml.org/version-2009/grammar/pnml\">\n"
                      "<net id=\"big\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\">\n"
                      "<name><text>big</text></name>\n"
                      "<toolspecific tool=\"nupn\" version=\"1.1\"><size places=\"" + QByteArray::number(places)
                      + "\" transitions=\"" + QByteArray::number(transitions)
                      + "\" arcs=\"0\"/><structure units=\"1\" root=\"u0\" safe=\"true\"><unit id=\"u0\">"
                        "<places/><subunits/></unit></structure></toolspecific>\n<page id=\"page\">\n";
    // Every seventh place, from p0 on, holds one token: 300 places give 43 marked ones.
    for (int i = 0; i < places; ++i) {
        text += "<place id=\"p" + QByteArray::number(i) + "\"><name><text>p" + QByteArray::number(i) + "</text></name>";
        if (i % 7 == 0)
            text += "<initialMarking><text>1</text></initialMarking>";
        text += "</place>\n";
    }
    // A fixed seed for a linear congruential step yields the same arcs on every run, so a failure
    // can be reproduced; places must be above zero, since it is the divisor.
    quint32 random = 12345;
    const auto next = [&random, places] {
        random = random * 1103515245u + 12345u;
        // The low bits, which repeat on short periods in such a generator, are shifted out before
        // the remainder, which gives a place index from 0 to places - 1.
        return QByteArray::number((random >> 8) % quint32(places));
    };
    // Arc ids run on across all transitions: 450 transitions with eight arcs each give a0 to
    // a3599.
    int arcs = 0;
    for (int i = 0; i < transitions; ++i) {
        const QByteArray id = "t" + QByteArray::number(i);
        text += "<transition id=\"" + id + "\"><name><text>" + id + "</text></name></transition>\n";
        // Each round adds one arc in and one arc out with places drawn independently, so one place
        // may be joined to a transition more than once.
        for (int j = 0; j < 4; ++j) {
            text += "<arc id=\"a" + QByteArray::number(arcs++) + "\" source=\"p" + next() + "\" target=\"" + id
                    + "\"/>\n";
            text += "<arc id=\"a" + QByteArray::number(arcs++) + "\" source=\"" + id + "\" target=\"p" + next()
                    + "\"/>\n";
        }
    }
    return text + "</page>\n</net>\n</pnml>\n";
}

// Nodes spread over millions of units with bend points on every arc, so
// that the page is far larger than any picture: the kind of the second
// largest corpus file, whose PNG cannot be written.
QByteArray farFlungNet(int nodes)
{
    QByteArray text = "<pnml xmlns=\"http://www.pnml.org/version-2009/grammar/pnml\">\n"
                      "<net id=\"far\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\"><page id=\"page\">\n";
    // A grid 40 columns wide, with columns 200,000 units apart and rows 150,000 apart: node 85
    // falls in column 5 and row 2, at (1000020, 300020).
    const auto position = [](int i) {
        return "<graphics><position x=\"" + QByteArray::number(20 + (i % 40) * 200000) + "\" y=\""
               + QByteArray::number(20 + (i / 40) * 150000) + "\"/></graphics>";
    };
    for (int i = 0; i < nodes; ++i) {
        // Places and transitions alternate, so each arc from node i to node i + 1 joins a place to
        // a transition.
        const QByteArray kind = i % 2 ? "transition" : "place";
        text += "<" + kind + " id=\"n" + QByteArray::number(i) + "\"><name><text>n" + QByteArray::number(i)
                + "</text><graphics><offset x=\"0\" y=\"-10\"/></graphics></name>" + position(i) + "</" + kind + ">\n";
    }
    // A chain of nodes - 1 arcs, each with a bend point at y 5,000,000 and x growing by 190,000
    // per arc, so the page reaches far beyond the nodes themselves.
    for (int i = 0; i + 1 < nodes; ++i) {
        text += "<arc id=\"a" + QByteArray::number(i) + "\" source=\"n" + QByteArray::number(i) + "\" target=\"n"
                + QByteArray::number(i + 1) + "\"><graphics><position x=\"" + QByteArray::number(100 + i * 190000)
                + "\" y=\"5000000\"/></graphics><inscription><text>1</text></inscription></arc>\n";
    }
    return text + "</page></net></pnml>\n";
}

} // namespace

// Splits the corpus by size, converts every file up to LargeFileBytes in one run limited to ten
// minutes, and only reports how many larger files remain.
void tst_Cli::corpusConvertsCleanly()
{
    // Files from other tools: each converts, or fails with a message and
    // exit status 1, but never crashes or hangs.
    QStringList inputs;
    QStringList large;
    for (const QString &path : realWorldAndCorpusFiles())
        (QFileInfo(path).size() > LargeFileBytes ? large : inputs).append(path);
    convertsCleanly(inputs, m_dir->filePath(QStringLiteral("out")), 10 * 60 * 1000);
    // A failing QVERIFY in convertsCleanly returns only from that helper, so the test checks for
    // failure here before going on.
    if (QTest::currentTestFailed())
        return;
    if (!large.isEmpty())
        qInfo("%lld files above %lld bytes are left to largeCorpusFilesConvertCleanly", static_cast<long long>(large.size()),
              static_cast<long long>(LargeFileBytes));
    SKIP_REST_WITHOUT_CORPUS();
}

// Each row gives a generated document and whether a PNG is expected: the unpositioned net converts
// in every format, while the far-flung net's PNG is refused for its size.
void tst_Cli::largeNetsConvertCleanly_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("pngWritten");
    QTest::newRow("thousands of nodes without positions") << unpositionedPtNet(300, 450) << true;
    QTest::newRow("nodes millions of units apart") << farFlungNet(400) << false;
}

// Nets of the kinds of the largest corpus files, small enough for every run.
void tst_Cli::largeNetsConvertCleanly()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, pngWritten);
    // Every row uses the same file and folder names; init gives each row a fresh folder, so one
    // row's output never shows up in another's.
    const QString path = m_dir->filePath(QStringLiteral("large.pnml"));
    QVERIFY(writeFile(path, document));
    const QString outDir = m_dir->filePath(QStringLiteral("out"));
    convertsCleanly({ path }, outDir, 10 * 60 * 1000);
    if (QTest::currentTestFailed())
        return;
    // The pictures are named after the file and its page.
    QCOMPARE(QDir(outDir).entryList({ QStringLiteral("large_*.pdf") }).size(), 1);
    // Both globs need an underscore after large, so each picture must be named after a page; the
    // far-flung row must leave no PNG at all, only the message convertsCleanly accepted.
    QCOMPARE(QDir(outDir).entryList({ QStringLiteral("large_*.png") }).size(), pngWritten ? 1 : 0);
}

// Converts the corpus files above LargeFileBytes in one run limited to thirty minutes; when there
// are none, or when MARULA_LARGE_CORPUS is not 1, the test skips and gives the reason.
void tst_Cli::largeCorpusFilesConvertCleanly()
{
    QStringList large;
    for (const QString &path : corpusFiles()) {
        if (QFileInfo(path).size() > LargeFileBytes)
            large.append(path);
    }
    if (large.isEmpty())
        QSKIP("No corpus file above 2 MB: the shared PNML corpus (../shared/corpus) is not beside this checkout.");
    // qEnvironmentVariableIntValue returns 0 for a variable that is unset or not a number, so any
    // value other than 1 skips.
    if (qEnvironmentVariableIntValue("MARULA_LARGE_CORPUS") != 1)
        QSKIP(qPrintable(QStringLiteral("%1 corpus files above 2 MB take minutes each; set MARULA_LARGE_CORPUS=1 "
                                        "to convert them (largeNetsConvertCleanly converts smaller nets of their "
                                        "kinds).")
                             .arg(large.size())));
    convertsCleanly(large, m_dir->filePath(QStringLiteral("out")), 30 * 60 * 1000);
}

// Needs dot on PATH. With it, dumping a net that has no positions reports laidOut as true, and the
// first node lies left of the second. The test then hides dot by setting PATH to the test folder
// and expects both the conversion and the dump to succeed, each printing one note that Graphviz is
// missing, with the file's path in front only in the conversion.
void tst_Cli::unpositionedNet()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dot")).isEmpty())
        QSKIP("Graphviz is not installed (scripts/setup.sh installs it).");
    const QString path = m_dir->filePath(QStringLiteral("bare.pnml"));
    QVERIFY(writeFile(path, "<pnml><net id=\"n\"><place id=\"p\"/><transition id=\"t\"/>"
                            "<arc id=\"a\" source=\"p\" target=\"t\"/></net></pnml>"));

    ConvertRun run = runConvert({ QStringLiteral("--dump"), path }, m_dir->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    // The dump's stdout is JSON whose net object carries the laidOut flag and the list of nodes.
    const QJsonObject net = QJsonDocument::fromJson(run.out).object().value(QStringLiteral("net")).toObject();
    QCOMPARE(net.value(QStringLiteral("laidOut")), QJsonValue(true));
    const QJsonArray nodes = net.value(QStringLiteral("nodes")).toArray();
    QCOMPARE(nodes.size(), 2);
    QVERIFY(nodes.at(0).toObject().value(QStringLiteral("x")).toInt()
            < nodes.at(1).toObject().value(QStringLiteral("x")).toInt());

    const QString missing = QStringLiteral("Graphviz is not installed: nodes without positions are set out in "
                                           "rows. Install the package graphviz.");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PATH then holds only the test folder, which contains no dot, so the lookup fails.
    environment.insert(QStringLiteral("PATH"), m_dir->path());
    run = runConvert({ QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("png"), path }, m_dir->path(),
                     environment);
    QCOMPARE(run.exitCode, 0);
    // Under -q the note still appears exactly once, prefixed with the input's path, and the PNG is
    // still written.
    QCOMPARE(run.err, path + QStringLiteral(": ") + missing + QLatin1Char('\n'));
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("bare.png"))));
    run = runConvert({ QStringLiteral("--dump"), path }, m_dir->path(), environment);
    QCOMPARE(run.exitCode, 0);
    // The dump prints the same note with no path in front.
    QCOMPARE(run.err, missing + QLatin1Char('\n'));
}

namespace {

// Every file below `dir` by its path relative to it, with its bytes; the
// date a PDF writer stamps into its file is blanked.
QMap<QString, QByteArray> filesBelow(const QString &dir)
{
    // Built once for all calls; the stamped date differs between runs, so it is emptied before the
    // files are compared.
    static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:[0-9]+Z?\\)"));
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // An unreadable file is left out of the map and would show up as a missing key in the
        // comparison.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes = file.readAll();
        // Latin-1 maps each byte to one character and back again, so the rest of the PDF, binary
        // streams included, survives the round trip unchanged.
        if (path.endsWith(QLatin1String(".pdf")))
            bytes = QString::fromLatin1(bytes).replace(date, QStringLiteral("/CreationDate ()")).toLatin1();
        // Keys are relative to dir, so two runs in different folders yield comparable maps.
        files.insert(QDir(dir).relativeFilePath(path), bytes);
    }
    return files;
}

} // namespace

// Each row gives the job options for the second run and further options for both runs; the first
// run always uses --jobs 1, and the last row passes no job option at all.
void tst_Cli::jobsChangeNothing_data()
{
    QTest::addColumn<QStringList>("jobs");
    QTest::addColumn<QStringList>("options");

    QTest::newRow("two jobs") << QStringList{ QStringLiteral("-j"), QStringLiteral("2") } << QStringList();
    QTest::newRow("four jobs, existing files kept")
        << QStringList{ QStringLiteral("--jobs=4") } << QStringList{ QStringLiteral("--overwrite=never") };
    QTest::newRow("as many as cores, quiet") << QStringList() << QStringList{ QStringLiteral("-q") };
}

void tst_Cli::jobsChangeNothing()
{
    QFETCH(QStringList, jobs);
    QFETCH(QStringList, options);

    // Real files of several sizes with pages, a file of two nets, one that
    // does not parse, one that is missing, one to lay out, one given twice,
    // and two whose names make the same output files as an earlier file's:
    // one of its last page, one of its top net.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("in")));
    const QString in = m_dir->filePath(QStringLiteral("in/"));
    const QString small = QFINDTESTDATA("data/conversion-small.pnml");
    // Named as a page output of order-handling.pnml would be, so the outputs of the two files
    // share names.
    QVERIFY(QFile::copy(small, in + QStringLiteral("order-handling_Shipping_Carrier.pnml")));
    QVERIFY(QFile::copy(QFINDTESTDATA("data/conversion-pages.pnml"), in + QStringLiteral("orders.pnml")));
    // orders.v2.pnml yields files named orders.*, the same names as the top net of orders.pnml.
    QVERIFY(QFile::copy(small, in + QStringLiteral("orders.v2.pnml")));
    QVERIFY(QFile::copy(QFINDTESTDATA("data/viewer-twonets.pnml"), in + QStringLiteral("models.pnml")));
    QVERIFY(writeFile(in + QStringLiteral("broken.pnml"), "<pnml><net id=\"x\"><place id=\"a\">"));
    QStringList inputs{ QStringLiteral(MARULA_EXAMPLES_DIR "/order-handling.pnml"),
                        in + QStringLiteral("order-handling_Shipping_Carrier.pnml") };
    inputs += realWorldFiles();
    // Ends by giving inputs.at(2), the first real-world file, a second time, which needs
    // realWorldFiles to return at least one path.
    inputs << in + QStringLiteral("orders.pnml") << in + QStringLiteral("models.pnml")
           << QStringLiteral(MARULA_EXAMPLES_DIR "/dining-philosophers.pnml") << in + QStringLiteral("broken.pnml")
           << in + QStringLiteral("missing.pnml") << in + QStringLiteral("orders.v2.pnml") << inputs.at(2);
    // bare.pnml is only included where dot is found, and it goes at index 3, between the first and
    // second real-world files.
    if (!QStandardPaths::findExecutable(QStringLiteral("dot")).isEmpty()) {
        QVERIFY(writeFile(in + QStringLiteral("bare.pnml"),
                          "<pnml><net id=\"n\"><place id=\"p\"/><transition id=\"t\"/>"
                          "<arc id=\"a\" source=\"p\" target=\"t\"/></net></pnml>"));
        inputs.insert(3, in + QStringLiteral("bare.pnml"));
    }

    // Qt's writers put fonts in hash order: fixed, so that two runs can
    // agree to the byte.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_HASH_SEED"), QStringLiteral("0"));
    // --latex with --latex-sets also writes out/doc.tex, so the LaTeX output is compared too; out
    // is relative to each run's own folder.
    const QStringList common = QStringList{ QStringLiteral("-f"), QStringLiteral("pdf,eps,svg,png"),
                                            QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("--latex"),
                                            QStringLiteral("out/doc.tex"), QStringLiteral("--latex-sets") }
                               + options + inputs;
    ConvertRun runs[2];
    QMap<QString, QByteArray> outputs[2];
    // Run 0, with a single job, is the reference, and run 1 uses the row's job options.
    const QStringList jobArguments[2] = { { QStringLiteral("--jobs"), QStringLiteral("1") }, jobs };
    for (int i = 0; i < 2; ++i) {
        const QString dir = m_dir->filePath(QString::number(i));
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/out")));
        // Under --overwrite=never, one older file is kept by both runs.
        QVERIFY(writeFile(dir + QStringLiteral("/out/orders.svg"), "older"));
        // Fifteen files in four formats: slow under the sanitizers on a
        // busy machine, hence the generous limit.
        runs[i] = runConvert(jobArguments[i] + common, dir, environment, 900000);
        QVERIFY2(!runs[i].timedOut, "the conversion took more than fifteen minutes");
        QVERIFY2(!runs[i].crashed, qPrintable(QStringLiteral("the conversion crashed: ") + runs[i].err.right(3000)));
        outputs[i] = filesBelow(dir + QStringLiteral("/out"));
    }

    // The broken and missing inputs make exit 1 certain in both runs.
    QCOMPARE(runs[0].exitCode, 1);
    QCOMPARE(runs[1].exitCode, runs[0].exitCode);
    // Every message, in the same order.
    QCOMPARE(runs[1].err, runs[0].err);
    // A conversion prints nothing on stdout, whatever its options.
    QVERIFY(runs[0].out.isEmpty() && runs[1].out.isEmpty());
    QVERIFY(runs[0].err.contains(QStringLiteral("Parsing of input file ") + in + QStringLiteral("broken.pnml failed")));
    QCOMPARE(outputs[1].keys(), outputs[0].keys());
    // More than 40 files shows that many conversions took place, so two runs that stopped early
    // cannot agree on nearly empty sets.
    QVERIFY(outputs[0].size() > 40);
    QVERIFY(outputs[0].contains(QStringLiteral("doc.tex")));
    // Keys are already equal, so every file is compared byte for byte, and the failure message
    // names the first one that differs.
    for (auto it = outputs[0].cbegin(); it != outputs[0].cend(); ++it)
        QVERIFY2(outputs[1].value(it.key()) == it.value(), qPrintable(it.key()));
}

} // namespace marula

// QTEST_MAIN builds a main that creates the application object and runs every slot of tst_Cli; the
// moc include supplies the metadata for the Q_OBJECT class declared in this .cpp file.
QTEST_MAIN(marula::tst_Cli)
#include "tst_cli.moc"
