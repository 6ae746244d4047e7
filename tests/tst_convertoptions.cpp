/*
 * Each test hands a command line to parseConvertArguments through parse and checks the
 * ConvertRequest that comes back. conversions compresses the request's job into one line with
 * summary and compares it with its row. otherActions checks the action, the text, the dump file
 * and the JSON layout. usageErrors checks the exact message and the suggestHelp flag. initTestCase
 * runs once before every row, so any settings read while parsing come from the test-mode location.
 */
#include "cli/convertoptions.h"

#include <QtTest>

namespace marula {

// The converter's command lines read without starting a process: what each
// asks for, and every usage error with its exact message. tst_cli checks
// that marula-convert prints and runs what these requests say.
class tst_ConvertOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void conversions_data();
    void conversions();
    void otherActions_data();
    void otherActions();
    void usageErrors_data();
    void usageErrors();
};

namespace {

// Puts the program name in front so the list reads like a full argv, which lets each row give only
// the real arguments.
ConvertRequest parse(const QStringList &arguments)
{
    return parseConvertArguments(QStringList{ QStringLiteral("marula-convert") } + arguments);
}

// Returns the word that summary prints for each Overwrite value. The empty return after the switch
// is reached only by a value outside the three enumerators, and it keeps every path returning.
QString overwriteName(BatchJob::Overwrite overwrite)
{
    switch (overwrite) {
    case BatchJob::Overwrite::Always:
        return QStringLiteral("always");
    case BatchJob::Overwrite::Ask:
        return QStringLiteral("ask");
    case BatchJob::Overwrite::Never:
        return QStringLiteral("never");
    }
    return QString();
}

// Everything a conversion request decides, on one line, so that a table row
// states the whole outcome and a stray side effect shows.
QString summary(const ConvertRequest &request)
{
    const BatchJob &job = request.job;
    // latex stays "-" when no LaTeX document was asked for. Otherwise it is the file, a colon,
    // then one letter per enabled part in the order w, d, q, r, s. So "--latex=doc.tex" with all
    // five parts gives "doc.tex:wdqrs", and with none it gives "doc.tex:".
    QString latex = QStringLiteral("-");
    if (job.latex.enabled)
        latex = QStringLiteral("%1:%2%3%4%5%6")
                    .arg(job.latex.file)
                    .arg(job.latex.textWidth ? QStringLiteral("w") : QString())
                    .arg(job.latex.printDescriptions ? QStringLiteral("d") : QString())
                    .arg(job.latex.printQueries ? QStringLiteral("q") : QString())
                    .arg(job.latex.printRoles ? QStringLiteral("r") : QString())
                    .arg(job.latex.printPrePostsets ? QStringLiteral("s") : QString());
    // The three-argument arg fills %1 to %3 in one pass, so a file name containing "%2" is not
    // scanned again. Each later arg fills the lowest marker left, so %10 and %11 come after %9.
    // Booleans are cast to int so they print as 0 or 1, and an unset job count prints as 0.
    return QStringLiteral("files=%1 out=%2 formats=%3 zoom=%4 pages=%5 delimiter=%6 overwrite=%7 "
                          "inscriptions=%8 quiet=%9 latex=%10 jobs=%11")
        .arg(job.files.join(QLatin1Char(',')), job.outputDir, job.formats.join(QLatin1Char(',')))
        .arg(job.zoomPercent)
        .arg(int(job.exportPages))
        .arg(job.delimiter, overwriteName(job.overwrite))
        .arg(int(job.props.option(Resource::Option::ShowInscriptions)))
        .arg(int(request.quiet))
        .arg(latex)
        .arg(job.jobs);
}

} // namespace

void tst_ConvertOptions::initTestCase()
{
    // "--style settings" reads the stored settings; keep the user's out.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_ConvertOptions::conversions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    // The baseline that every other row differs from. Each value here is what the parser picks
    // when no option sets it, and an unset output directory prints as nothing after "out=".
    QTest::newRow("defaults") << QStringList{ QStringLiteral("a.pnml") }
                              << QStringLiteral("files=a.pnml out= formats=PDF zoom=100 pages=1 delimiter=_ "
                                                "overwrite=always inscriptions=1 quiet=0 latex=- jobs=0");
    // Files keep their command-line order, and a repeated name stays, unlike a repeated format.
    QTest::newRow("files in order, twice kept")
        << QStringList{ QStringLiteral("b.pnml"), QStringLiteral("a.pnml"), QStringLiteral("b.pnml") }
        << QStringLiteral("files=b.pnml,a.pnml,b.pnml out= formats=PDF zoom=100 pages=1 delimiter=_ "
                          "overwrite=always inscriptions=1 quiet=0 latex=- jobs=0");
    // Both occurrences of the format option are merged. Each item is trimmed and upper-cased,
    // empty items from ",," are dropped, and a format already listed is skipped. So " svg ,PNG,,"
    // followed by "Svg,pdf" gives SVG,PNG,PDF.
    QTest::newRow("formats: any case, spaces, repeated option, each once")
        << QStringList{ QStringLiteral("-f"), QStringLiteral(" svg ,PNG,,"), QStringLiteral("--format=Svg,pdf"),
                        QStringLiteral("a.pnml") }
        << QStringLiteral("files=a.pnml out= formats=SVG,PNG,PDF zoom=100 pages=1 delimiter=_ "
                          "overwrite=always inscriptions=1 quiet=0 latex=- jobs=0");
    // 10 is the lowest zoom accepted; usageErrors shows that 9 is refused.
    QTest::newRow("smallest zoom, short options")
        << QStringList{ QStringLiteral("-z"), QStringLiteral("10"), QStringLiteral("-o"), QStringLiteral("out/x"),
                        QStringLiteral("-d"), QStringLiteral("+"), QStringLiteral("-q"), QStringLiteral("a.pnml") }
        << QStringLiteral("files=a.pnml out=out/x formats=PDF zoom=10 pages=1 delimiter=+ "
                          "overwrite=always inscriptions=1 quiet=1 latex=- jobs=0");
    // 1000 is the highest zoom accepted, and 1001 is refused. The two --no- switches turn pages
    // and inscriptions to 0.
    QTest::newRow("largest zoom, long options")
        << QStringList{ QStringLiteral("--zoom=1000"), QStringLiteral("--no-pages"), QStringLiteral("--overwrite=never"),
                        QStringLiteral("--no-inscriptions"), QStringLiteral("--quiet"), QStringLiteral("a.pnml") }
        << QStringLiteral("files=a.pnml out= formats=PDF zoom=1000 pages=0 delimiter=_ "
                          "overwrite=never inscriptions=0 quiet=1 latex=- jobs=0");
    // Options may follow the files. A format given on its own replaces the default PDF instead of
    // being added to it.
    QTest::newRow("options after the files") << QStringList{ QStringLiteral("a.pnml"), QStringLiteral("-f"),
                                                             QStringLiteral("eps") }
                                             << QStringLiteral("files=a.pnml out= formats=EPS zoom=100 pages=1 "
                                                               "delimiter=_ overwrite=always inscriptions=1 quiet=0 "
                                                               "latex=- jobs=0");
    // DOT and PNML are accepted next to the drawing formats, with the same case folding.
    QTest::newRow("the net for other tools") << QStringList{ QStringLiteral("-f"), QStringLiteral("Dot,PNML,pdf"),
                                                             QStringLiteral("a.pnml") }
                                             << QStringLiteral("files=a.pnml out= formats=DOT,PNML,PDF zoom=100 "
                                                               "pages=1 delimiter=_ overwrite=always inscriptions=1 "
                                                               "quiet=0 latex=- jobs=0");
    // The document name comes as a separate argument here. With no part switches, nothing follows
    // the colon.
    QTest::newRow("latex alone") << QStringList{ QStringLiteral("--latex"), QStringLiteral("doc.tex"),
                                                 QStringLiteral("a.pnml") }
                                 << QStringLiteral("files=a.pnml out= formats=PDF zoom=100 pages=1 delimiter=_ "
                                                   "overwrite=always inscriptions=1 quiet=0 latex=doc.tex: jobs=0");
    QTest::newRow("latex with every part")
        << QStringList{ QStringLiteral("--latex=doc.tex"), QStringLiteral("--latex-textwidth"),
                        QStringLiteral("--latex-descriptions"), QStringLiteral("--latex-queries"),
                        QStringLiteral("--latex-roles"), QStringLiteral("--latex-sets"), QStringLiteral("a.pnml") }
        << QStringLiteral("files=a.pnml out= formats=PDF zoom=100 pages=1 delimiter=_ "
                          "overwrite=always inscriptions=1 quiet=0 latex=doc.tex:wdqrs jobs=0");
    // When --jobs appears twice the later value, 2, wins, even though it comes after the file and
    // uses the short form.
    QTest::newRow("jobs, long and short")
        << QStringList{ QStringLiteral("--jobs"), QStringLiteral("3"), QStringLiteral("a.pnml"), QStringLiteral("-j"),
                        QStringLiteral("2") }
        << QStringLiteral("files=a.pnml out= formats=PDF zoom=100 pages=1 delimiter=_ "
                          "overwrite=always inscriptions=1 quiet=0 latex=- jobs=2");
    // 1 is the smallest job count accepted; 0 is refused in usageErrors.
    QTest::newRow("one job") << QStringList{ QStringLiteral("--jobs=1"), QStringLiteral("a.pnml") }
                             << QStringLiteral("files=a.pnml out= formats=PDF zoom=100 pages=1 delimiter=_ "
                                               "overwrite=always inscriptions=1 quiet=0 latex=- jobs=1");
    // --verbose touches no summary field, so the line equals the defaults row.
    QTest::newRow("verbose changes nothing here")
        << QStringList{ QStringLiteral("--verbose"), QStringLiteral("a.pnml") }
        << QStringLiteral("files=a.pnml out= formats=PDF zoom=100 pages=1 delimiter=_ "
                          "overwrite=always inscriptions=1 quiet=0 latex=- jobs=0");
}

void tst_ConvertOptions::conversions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const ConvertRequest request = parse(arguments);
    // The message is request.text, so a row that unexpectedly turns into a usage error fails with
    // the parser's own explanation.
    QVERIFY2(request.action == ConvertRequest::Action::Convert, qPrintable(request.text));
    QCOMPARE(summary(request), expected);
}

void tst_ConvertOptions::otherActions_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The action column holds the enum as an int, so the row data needs no registered metatype for
    // ConvertRequest::Action.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dumpFile");
    QTest::addColumn<bool>("pretty");

    const int help = int(ConvertRequest::Action::Help);
    const int dump = int(ConvertRequest::Action::Dump);
    // For help, the text is only searched for a fragment, so the usage text may change around the
    // option line it has to contain.
    QTest::newRow("help") << QStringList{ QStringLiteral("--help") } << help
                          << QStringLiteral("--overwrite <always|never>") << QString() << false;
    // --zoom=5 is out of range, yet -h still yields help, so help is chosen before any option
    // value is checked. The fragment shows that the usage text runs down to the last LaTeX switch.
    QTest::newRow("short help wins over a bad option")
        << QStringList{ QStringLiteral("-h"), QStringLiteral("--zoom=5") } << help
        << QStringLiteral("--latex-sets") << QString() << false;
    // Version is the only action whose text is compared whole, trailing newline included.
    // MARULA_VERSION is joined to the literal at compile time, so it has to expand to a string
    // literal.
    QTest::newRow("version") << QStringList{ QStringLiteral("--version") } << int(ConvertRequest::Action::Version)
                             << QStringLiteral("marula-convert " MARULA_VERSION "\n") << QString() << false;
    // A dump carries no text and records the file named after --dump. Without --pretty the layout
    // stays compact.
    QTest::newRow("dump") << QStringList{ QStringLiteral("--dump"), QStringLiteral("a.pnml") } << dump << QString()
                          << QStringLiteral("a.pnml") << false;
    // -z 5 would be a usage error for a conversion, but here the result is a dump, so conversion
    // options are not checked once --dump is present. The "=" form also keeps a file name that
    // contains a space.
    QTest::newRow("dump indented, conversion options ignored")
        << QStringList{ QStringLiteral("--pretty"), QStringLiteral("-z"), QStringLiteral("5"), QStringLiteral("--dump=b c.pnml") }
        << dump << QString() << QStringLiteral("b c.pnml") << true;
    // Written as a bare switch, --dump takes its file from the next plain argument, even when
    // another switch comes in between.
    QTest::newRow("dump, then its switches, then the file")
        << QStringList{ QStringLiteral("--dump"), QStringLiteral("--pretty"), QStringLiteral("d.pnml") } << dump
        << QString() << QStringLiteral("d.pnml") << true;
    QTest::newRow("dump, verbose and pretty before the file")
        << QStringList{ QStringLiteral("--dump"), QStringLiteral("--verbose"), QStringLiteral("--pretty"),
                        QStringLiteral("e.pnml") }
        << dump << QString() << QStringLiteral("e.pnml") << true;
    // --verbose on its own does not turn on the indented layout.
    QTest::newRow("dump verbose") << QStringList{ QStringLiteral("--dump"), QStringLiteral("--verbose"), QStringLiteral("f.pnml") }
                                  << dump << QString() << QStringLiteral("f.pnml") << false;
}

void tst_ConvertOptions::otherActions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, text);
    QFETCH(QString, dumpFile);
    QFETCH(bool, pretty);

    const ConvertRequest request = parse(arguments);
    QCOMPARE(int(request.action), action);
    // Version text is fixed and compared exactly. Help text is matched by containment, and the
    // empty expected text of the dump rows is contained in any text.
    if (action == int(ConvertRequest::Action::Version))
        QCOMPARE(request.text, text);
    else
        QVERIFY2(request.text.contains(text), qPrintable(request.text));
    QCOMPARE(request.dumpFile, dumpFile);
    // Only pretty selects Indented; every other row, help and version included, must leave the
    // layout Compact.
    QCOMPARE(request.dumpLayout, pretty ? JsonLayout::Indented : JsonLayout::Compact);
}

void tst_ConvertOptions::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("suggestHelp");

    const QString a = QStringLiteral("a.pnml");
    // No arguments at all, and options with no file, both report that there is nothing to do
    // rather than building an empty job.
    QTest::newRow("no file") << QStringList()
                             << QStringLiteral("Nothing to do: give the PNML files to convert, or --dump FILE.") << true;
    QTest::newRow("only options") << QStringList{ QStringLiteral("-f"), QStringLiteral("png") }
                                  << QStringLiteral("Nothing to do: give the PNML files to convert, or --dump FILE.")
                                  << true;
    // The message names the option without its leading dashes.
    QTest::newRow("unknown option") << QStringList{ QStringLiteral("--frobnicate"), a }
                                    << QStringLiteral("Unknown option 'frobnicate'.") << true;
    // A value-taking option left at the very end is reported as typed, here in its short form.
    QTest::newRow("missing option value") << QStringList{ a, QStringLiteral("-o") }
                                          << QStringLiteral("Missing value after '-o'.") << true;
    // Both --dump errors set suggestHelp to false because the message itself says what to do.
    // Every other usage error here sets it to true.
    QTest::newRow("dump with more files") << QStringList{ QStringLiteral("--dump"), a, QStringLiteral("b.pnml") }
                                          << QStringLiteral("--dump takes exactly one file.") << false;
    // Taken silently, -o would leave no file where the user looks for one.
    QTest::newRow("dump with an output") << QStringList{ QStringLiteral("--dump"), a, QStringLiteral("-o"),
                                                         QStringLiteral("model.json") }
                                         << QStringLiteral("--dump prints to standard output; redirect it (> FILE) "
                                                           "instead of -o.")
                                         << false;
    // The rejected text is quoted as typed between `` and ''.
    QTest::newRow("zoom too small") << QStringList{ QStringLiteral("-z"), QStringLiteral("9"), a }
                                    << QStringLiteral("The zoom must be a whole number from 10 to 1000, not ``9''.")
                                    << true;
    QTest::newRow("zoom too large") << QStringList{ QStringLiteral("--zoom=1001"), a }
                                    << QStringLiteral("The zoom must be a whole number from 10 to 1000, not ``1001''.")
                                    << true;
    // 1e2 equals 100 but is refused, so the zoom has to be written as a plain integer.
    QTest::newRow("zoom not whole") << QStringList{ QStringLiteral("-z"), QStringLiteral("1e2"), a }
                                    << QStringLiteral("The zoom must be a whole number from 10 to 1000, not ``1e2''.")
                                    << true;
    // --jobs has only a lower bound. Zero, a negative value and non-numeric text all share one
    // message that quotes the value as given.
    QTest::newRow("no jobs") << QStringList{ QStringLiteral("--jobs"), QStringLiteral("0"), a }
                             << QStringLiteral("--jobs takes a whole number of at least 1, not ``0''.") << true;
    QTest::newRow("negative jobs") << QStringList{ QStringLiteral("-j"), QStringLiteral("-2"), a }
                                   << QStringLiteral("--jobs takes a whole number of at least 1, not ``-2''.") << true;
    QTest::newRow("jobs not a number") << QStringList{ QStringLiteral("--jobs=two"), a }
                                       << QStringLiteral("--jobs takes a whole number of at least 1, not ``two''.")
                                       << true;
    QTest::newRow("jobs without a value") << QStringList{ a, QStringLiteral("--jobs") }
                                          << QStringLiteral("Missing value after '--jobs'.") << true;
    // ask exists as an Overwrite value but is not accepted on the command line.
    QTest::newRow("overwrite ask") << QStringList{ QStringLiteral("--overwrite"), QStringLiteral("ask"), a }
                                   << QStringLiteral("--overwrite takes always or never, not ``ask''.") << true;
    QTest::newRow("unknown style") << QStringList{ QStringLiteral("--style=fancy"), a }
                                   << QStringLiteral("--style takes defaults or settings, not ``fancy''.") << true;
    // A list that trims to nothing is an error rather than falling back to PDF.
    QTest::newRow("empty format list") << QStringList{ QStringLiteral("--format=,"), a }
                                       << QStringLiteral("No format given.") << true;
    // Any LaTeX part switch without --latex is refused, even though the file to convert is
    // present.
    QTest::newRow("latex part without a document") << QStringList{ QStringLiteral("--latex-roles"), a }
                                                   << QStringLiteral("The --latex-... options need --latex FILE.")
                                                   << true;
    // An empty value after "--latex=" counts as no name at all.
    QTest::newRow("latex document without a name") << QStringList{ QStringLiteral("--latex="), a }
                                                   << QStringLiteral("--latex needs the name of the document to write.")
                                                   << true;
}

void tst_ConvertOptions::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(bool, suggestHelp);

    const ConvertRequest request = parse(arguments);
    // The action is checked first, so a row that parses as a conversion stops here before its text
    // is compared.
    QVERIFY(request.action == ConvertRequest::Action::UsageError);
    QCOMPARE(request.text, message);
    QCOMPARE(request.suggestHelp, suggestHelp);
}

} // namespace marula

// QTEST_MAIN builds the application object and runs every private slot in declaration order. The
// moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(marula::tst_ConvertOptions)
#include "tst_convertoptions.moc"
