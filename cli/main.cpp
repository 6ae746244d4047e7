// marula-convert: converts PNML files to PDF, EPS, SVG and raster images
// without a display, one file per net, sub-net and format, the way the
// viewer's batch conversion does. `--dump FILE` prints the net model as JSON.

#include "batch/batchconverter.h"
#include "batch/batchobserver.h"
#include "cli/consoleobserver.h"
#include "layout/netlayout.h"
#include "cli/convertoptions.h"
#include "model/net.h"
#include "model/netjson.h"
#include "pnml/pnmlhandler.h"
#include "pnml/pnmlreader.h"

#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

void printError(const QString &text)
{
    QTextStream err(stderr);
    err << text << Qt::endl;
}

int dump(const QString &path, JsonLayout layout)
{
    PnmlReadResult read = readPnmlFile(path);
    switch (read.status) {
    case PnmlReadResult::FileError:
        printError(QStringLiteral("Cannot read file %1:\n%2").arg(path, sentenceEnd(read.error)));
        return Failure;
    case PnmlReadResult::ParseError:
        printError(read.error);
        return Failure;
    case PnmlReadResult::Ok:
        break;
    }
    // The dump shows the positions every later step uses, computed ones too.
    const NetLayout::Result computed = NetLayout::layoutDocument(&read);
    if (!computed.notice.isEmpty())
        printError(computed.notice);
    QFile out;
    QString error;
    if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered)
        || !writeNetJson(&out, read.net.get(), read.netName, layout, &error, &read.precedingNets)) {
        // Standard output may be a full disk or a closed pipe: a dump cut
        // short must not pass for a whole one.
        printError(QStringLiteral("Writing the dump of %1 failed: %2.")
                       .arg(path, error.isEmpty() ? out.errorString() : error));
        return Failure;
    }
    // The stream's own buffer may still hold the end of the dump, and only
    // flushing it tells whether standard output took it.
    if (std::fflush(stdout) != 0) {
        printError(QStringLiteral("Writing the dump of %1 failed: %2.")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return Failure;
    }
    return Success;
}

} // namespace

int main(int argc, char *argv[])
{
    bool verbose = false;
    for (int i = 1; i < argc; ++i)
        verbose = verbose || qstrcmp(argv[i], "--verbose") == 0;
    // Diagnostics are for developers; a script reads only our own lines.
    // Rules given before the application object exists are reset when it
    // starts, and Qt warns while starting (about XDG_RUNTIME_DIR, say), so
    // the rules go through the environment unless the user set some.
    if (!verbose && qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");

    // Conversion draws with QtGui; a server has no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt would take options of its own out of the command line, --style
    // among them; ours are read from the whole of it.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    int appArgc = 1;
    char *appArgv[] = { argv[0], nullptr };
    QGuiApplication app(appArgc, appArgv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrelmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("marula"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MARULA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Converts Petri nets in PNML files to PDF, EPS, SVG or raster images, one file\n"
        "for each net, sub-net (page) and format, named after the input file and the\n"
        "path of page names (and after the net, when a file holds several). Needs no\n"
        "display.\n"
        "--dump FILE prints the net model of FILE as JSON on stdout instead, on one\n"
        "line, or indented with --pretty.\n"
        "Exit status: 0 when every file was written, 1 when anything failed, 2 on a\n"
        "usage error."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption outputDirOption({ QStringLiteral("o"), QStringLiteral("output-dir") },
                                             QStringLiteral("Write the images into <dir> (created when missing; "
                                                            "default: the current directory)."),
                                             QStringLiteral("dir"));
    const QCommandLineOption formatOption(
        { QStringLiteral("f"), QStringLiteral("format") },
        QStringLiteral("Comma-separated formats: pdf, eps, svg and the raster formats Qt can write "
                       "(png, jpg, bmp, ...; default: pdf)."),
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
    parser.addOptions({ outputDirOption, formatOption, zoomOption, noPagesOption, delimiterOption, overwriteOption,
                        styleOption, noInscriptionsOption, quietOption, dumpOption, prettyOption, verboseOption, latexOption, latexTextWidthOption,
                        latexDescriptionsOption, latexQueriesOption, latexRolesOption, latexSetsOption });
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("PNML files."), QStringLiteral("FILE..."));

    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
    const ConvertRequest request = parseConvertArguments(arguments);
    switch (request.action) {
    case ConvertRequest::Action::Help:
    case ConvertRequest::Action::Version:
        std::fputs(qPrintable(request.text), stdout);
        return Success;
    case ConvertRequest::Action::UsageError:
        printError(request.text);
        if (request.suggestHelp)
            printError(QStringLiteral("Try '%1 --help'.").arg(QStringLiteral("marula-convert")));
        return UsageError;
    case ConvertRequest::Action::Dump:
        return dump(request.dumpFile, request.dumpLayout);
    case ConvertRequest::Action::Convert:
        break;
    }
    ConsoleObserver observer(request.quiet, ConsoleObserver::stderrIsTerminal());
    BatchConverter converter(request.job, &observer);
    return converter.run().succeeded() ? Success : Failure;
}
