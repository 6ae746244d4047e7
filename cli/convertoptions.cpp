/*
 * Turns a marula-convert command line into a ConvertRequest without running anything.
 * parseConvertArguments declares every option on a QCommandLineParser and parses the arguments
 * after withDumpFileLast has reordered them. It then decides in a fixed order: help, version,
 * dump, then conversion. For a conversion it checks each option, copies it into the BatchJob and
 * returns a UsageError request at the first bad value; parseFormats turns the format lists into
 * names. A request is Convert only when every check passed.
 */
#include "cli/convertoptions.h"

#include "batch/batchconverter.h"
#include "export/exportformats.h"
#include "render/drawprops.h"
#include "render/resourcenames.h"

#include <QCommandLineParser>

namespace marula {

namespace {

// Builds a request that only reports a problem; the hint to --help is on by default, and the
// --dump checks turn it off.
ConvertRequest usageError(const QString &text, bool suggestHelp = true)
{
    ConvertRequest request;
    request.action = ConvertRequest::Action::UsageError;
    request.text = text;
    request.suggestHelp = suggestHelp;
    return request;
}

// The formats of a comma-separated list, upper case as the batch dialog's
// boxes name them, each once, in the order given ("jpeg" is JPG). False on
// an unknown one.
bool parseFormats(const QStringList &values, QStringList *formats, QString *error)
{
    // Used only for the error text, which lists the known formats in lower case.
    const QStringList known = BatchConverter::supportedFormats();
    for (const QString &value : values) {
        // Each -f value may hold a list: -f pdf,svg -f pdf adds the name for pdf and the name for
        // svg once each, since duplicates are compared by found.name rather than by what was
        // typed.
        for (const QString &item : value.split(QLatin1Char(','))) {
            // Empty items, as in "pdf,,svg" or after a trailing comma, are skipped rather than
            // rejected.
            if (item.trimmed().isEmpty())
                continue;
            Export::Format found;
            if (!Export::findFormat(item.trimmed(), &found)) {
                *error = QStringLiteral("Unknown format ``%1''. Known formats: %2.")
                             .arg(item.trimmed(), known.join(QStringLiteral(", ")).toLower());
                return false;
            }
            if (!formats->contains(found.name))
                formats->append(found.name);
        }
    }
    // Reached when only commas or blanks were given, e.g. -f ",".
    if (formats->isEmpty()) {
        *error = QStringLiteral("No format given.");
        return false;
    }
    return true;
}

// "--dump --pretty FILE" means the file, not a file named "--pretty": the
// switches that take no value are moved before --dump, so that the parser
// gives --dump the file that follows them.
QStringList withDumpFileLast(QStringList arguments)
{
    // Only options that take no value: moving one that takes a value would part it from that
    // value.
    const QStringList switches = { QStringLiteral("--pretty"), QStringLiteral("--verbose"),
                                   QStringLiteral("--quiet"), QStringLiteral("-q") };
    // Index 0 is the program name; i + 1 < size because a --dump that is the last word has nothing
    // after it to reorder.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        // After "--" every word is a positional argument, so none of them is touched.
        if (arguments.at(i) == QLatin1String("--"))
            break;
        if (arguments.at(i) != QLatin1String("--dump"))
            continue;
        // Trace: for prog --dump --pretty a.pnml, at i = 1 --pretty moves to index 1 and --dump to
        // index 2, i becomes 2, and a.pnml after it stops the loop, so --dump takes a.pnml.
        while (i + 1 < arguments.size() && switches.contains(arguments.at(i + 1))) {
            arguments.move(i + 1, i);
            ++i;
        }
    }
    return arguments;
}

} // namespace

ConvertRequest parseConvertArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    // The formats come from the table, so that a new one is named here too.
    parser.setApplicationDescription(QStringLiteral(
        "Converts Petri nets in PNML files to %1:\n"
        "one file for each net, sub-net (page) and format (PNML: one for each net),\n"
        "named after the input file and the path of page names (and after the net,\n"
        "when a file holds several); a name an earlier picture of the run has gets\n"
        "-2 (-3, ...) added. Needs no display.\n"
        "--dump FILE prints the net model of FILE as JSON on stdout instead, on one\n"
        "line, or indented with --pretty.\n"
        "Exit status: 0 when every file was written, 1 when anything failed, 2 on a\n"
        "usage error.").arg(Export::formatListText()));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption outputDirOption({ QStringLiteral("o"), QStringLiteral("output-dir") },
                                             QStringLiteral("Write the images into <dir> (created when missing; "
                                                            "default: the current directory)."),
                                             QStringLiteral("dir"));
    const QCommandLineOption formatOption({ QStringLiteral("f"), QStringLiteral("format") },
                                          QStringLiteral("Comma-separated formats: %1 (default: pdf).")
                                              .arg(BatchConverter::supportedFormats().join(QStringLiteral(", ")).toLower()),
                                          QStringLiteral("list"));
    const QCommandLineOption zoomOption({ QStringLiteral("z"), QStringLiteral("zoom") },
                                        QStringLiteral("Zoom of the images, 10 to 1000 (default: 100); "
                                                       "PDF is fitted to its page."),
                                        QStringLiteral("percent"), QStringLiteral("100"));
    const QCommandLineOption noPagesOption(QStringLiteral("no-pages"),
                                           QStringLiteral("Do not export the sub-nets of pages."));
    const QCommandLineOption delimiterOption({ QStringLiteral("d"), QStringLiteral("delimiter") },
                                             QStringLiteral("Joins the page names of a sub-net's file name "
                                                            "(default: _)."),
                                             QStringLiteral("text"), QStringLiteral("_"));
    const QCommandLineOption overwriteOption(QStringLiteral("overwrite"),
                                             QStringLiteral("Replace existing files: always (default) or never."),
                                             QStringLiteral("always|never"), QStringLiteral("always"));
    const QCommandLineOption styleOption(QStringLiteral("style"),
                                         QStringLiteral("Colours, fonts and options: the built-in defaults "
                                                        "(default) or the viewer's stored settings."),
                                         QStringLiteral("defaults|settings"), QStringLiteral("defaults"));
    const QCommandLineOption noInscriptionsOption(
        QStringLiteral("no-inscriptions"),
        QStringLiteral("Leave out arc weights and the terms of high-level nets (inscriptions, markings, "
                       "sorts, conditions)."));
    const QCommandLineOption jobsOption({ QStringLiteral("j"), QStringLiteral("jobs") },
                                        QStringLiteral("Convert <n> files at the same time (default: one for "
                                                       "each core). The outputs and messages are the same "
                                                       "as with one."),
                                        QStringLiteral("n"));
    const QCommandLineOption quietOption({ QStringLiteral("q"), QStringLiteral("quiet") },
                                         QStringLiteral("Report only what failed."));
    const QCommandLineOption dumpOption(QStringLiteral("dump"),
                                        QStringLiteral("Print the net model of <file> as JSON and exit."),
                                        QStringLiteral("file"));
    const QCommandLineOption prettyOption(QStringLiteral("pretty"),
                                          QStringLiteral("With --dump: indent the JSON for reading."));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Show the reader's diagnostics (elements it skips)."));
    const QCommandLineOption latexOption(QStringLiteral("latex"),
                                         QStringLiteral("Also write a LaTeX document that includes every image "
                                                        "(one figure per net; convert to pdf or eps for it). "
                                                        "--overwrite applies to it too."),
                                         QStringLiteral("file"));
    const QCommandLineOption latexTextWidthOption(QStringLiteral("latex-textwidth"),
                                                  QStringLiteral("Scale the document's images to the text width."));
    const QCommandLineOption latexDescriptionsOption(QStringLiteral("latex-descriptions"),
                                                     QStringLiteral("Print each transition's description."));
    const QCommandLineOption latexQueriesOption(QStringLiteral("latex-queries"),
                                                QStringLiteral("Print each transition's pre- and postquery."));
    const QCommandLineOption latexRolesOption(QStringLiteral("latex-roles"),
                                              QStringLiteral("Print each transition's roles."));
    const QCommandLineOption latexSetsOption(QStringLiteral("latex-sets"),
                                             QStringLiteral("Print each transition's pre- and postset, stores, "
                                                            "inhibitors and resets."));
    // An option declared above but left out here would make the parser reject it as unknown.
    parser.addOptions({ outputDirOption, formatOption, zoomOption, noPagesOption, delimiterOption, overwriteOption,
                        styleOption, noInscriptionsOption, jobsOption, quietOption, dumpOption, prettyOption, verboseOption, latexOption, latexTextWidthOption,
                        latexDescriptionsOption, latexQueriesOption, latexRolesOption, latexSetsOption });
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("PNML files."), QStringLiteral("FILE..."));

    ConvertRequest request;
    // parse, unlike process, neither prints nor exits, so a bad option becomes a UsageError
    // request with the parser's own message.
    if (!parser.parse(withDumpFileLast(arguments)))
        return usageError(parser.errorText());
    // Help wins over every other option, and version over all but help, since both are checked
    // before any option value is.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        request.action = ConvertRequest::Action::Help;
        request.text = parser.helpText();
        return request;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        request.action = ConvertRequest::Action::Version;
        // QStringLiteral needs MARULA_VERSION to expand to a string literal, joined with the text
        // around it at compile time.
        request.text = QStringLiteral("marula-convert " MARULA_VERSION "\n");
        return request;
    }
    if (parser.isSet(dumpOption)) {
        // The dumped file is the value of --dump, so any positional argument is surplus; thanks to
        // withDumpFileLast, a switch written after --dump does not end up here.
        if (!parser.positionalArguments().isEmpty())
            return usageError(QStringLiteral("--dump takes exactly one file."), false);
        // Taken silently, -o would leave the user looking for a file that
        // was never written.
        if (parser.isSet(outputDirOption))
            return usageError(QStringLiteral("--dump prints to standard output; redirect it (> FILE) instead of -o."),
                              false);
        request.action = ConvertRequest::Action::Dump;
        request.dumpFile = parser.value(dumpOption);
        // Options other than --pretty and -o are not looked at on this path.
        request.dumpLayout = parser.isSet(prettyOption) ? JsonLayout::Indented : JsonLayout::Compact;
        return request;
    }

    BatchJob &job = request.job;
    job.files = parser.positionalArguments();
    // Checked before the other options, so a command line with no files reports this even when
    // other values are also bad.
    if (job.files.isEmpty())
        return usageError(QStringLiteral("Nothing to do: give the PNML files to convert, or --dump FILE."));
    job.outputDir = parser.value(outputDirOption);
    QString error;
    // Without -f the list is just pdf; with it, every occurrence of -f counts, not only the last.
    if (!parseFormats(parser.isSet(formatOption) ? parser.values(formatOption) : QStringList{ QStringLiteral("pdf") },
                      &job.formats, &error))
        return usageError(error);
    bool zoomOk = false;
    job.zoomPercent = parser.value(zoomOption).toInt(&zoomOk);
    // toInt fails on "12.5" or "abc", and "5" parses but lies below the range; each case ends in
    // the same message quoting the text given.
    if (!zoomOk || job.zoomPercent < 10 || job.zoomPercent > 1000)
        return usageError(QStringLiteral("The zoom must be a whole number from 10 to 1000, not ``%1''.")
                              .arg(parser.value(zoomOption)));
    // An image too large to write names the zoom that fits as an option.
    job.zoomText = QStringLiteral("-z %1");
    // Without -j, job.jobs keeps whatever BatchJob gives it; a given value must parse and be at
    // least 1, so 0 or -3 is a usage error.
    if (parser.isSet(jobsOption)) {
        bool jobsOk = false;
        job.jobs = parser.value(jobsOption).toInt(&jobsOk);
        if (!jobsOk || job.jobs < 1)
            return usageError(QStringLiteral("--jobs takes a whole number of at least 1, not ``%1''.")
                                  .arg(parser.value(jobsOption)));
    }
    job.exportPages = !parser.isSet(noPagesOption);
    // Not checked: any text, the empty one included, reaches the job.
    job.delimiter = parser.value(delimiterOption);
    const QString overwrite = parser.value(overwriteOption);
    // Compared exactly, so "Always" or "NEVER" is a usage error.
    if (overwrite == QLatin1String("always"))
        job.overwrite = BatchJob::Overwrite::Always;
    else if (overwrite == QLatin1String("never"))
        job.overwrite = BatchJob::Overwrite::Never;
    else
        return usageError(QStringLiteral("--overwrite takes always or never, not ``%1''.").arg(overwrite));
    // Fills job.props entirely from one source before any single option is changed below.
    const QString style = parser.value(styleOption);
    if (style == QLatin1String("defaults"))
        job.props.setDefaults();
    else if (style == QLatin1String("settings"))
        job.props.loadSettings();
    else
        return usageError(QStringLiteral("--style takes defaults or settings, not ``%1''.").arg(style));
    // Comes after the style so that neither setDefaults nor loadSettings turns inscriptions back
    // on.
    if (parser.isSet(noInscriptionsOption))
        job.props.setOption(Resource::Option::ShowInscriptions, false);

    // The flags are copied first and checked afterwards, so the checks see the final job.latex
    // values.
    job.latex.enabled = parser.isSet(latexOption);
    job.latex.file = parser.value(latexOption);
    job.latex.textWidth = parser.isSet(latexTextWidthOption);
    job.latex.printDescriptions = parser.isSet(latexDescriptionsOption);
    job.latex.printQueries = parser.isSet(latexQueriesOption);
    job.latex.printRoles = parser.isSet(latexRolesOption);
    job.latex.printPrePostsets = parser.isSet(latexSetsOption);
    // Any of the five --latex-... flags without --latex would have no document to apply to, so it
    // is refused.
    if (!job.latex.enabled
        && (job.latex.textWidth || job.latex.printDescriptions || job.latex.printQueries || job.latex.printRoles
            || job.latex.printPrePostsets))
        return usageError(QStringLiteral("The --latex-... options need --latex FILE."));
    // An explicit empty value, as in --latex "", sets the option but names no file.
    if (job.latex.enabled && job.latex.file.isEmpty())
        return usageError(QStringLiteral("--latex needs the name of the document to write."));

    // Quiet is kept on the request, not the job; the caller hands it to the observer to shape what
    // is printed.
    request.quiet = parser.isSet(quietOption);
    request.action = ConvertRequest::Action::Convert;
    return request;
}

} // namespace marula
