// marula-convert: converts PNML files to PDF, EPS, SVG, DOT, PNML and raster images
// without a display, one file per net, sub-net and format, the way the
// viewer's batch conversion does. `--dump FILE` prints the net model as JSON.

#include "batch/batchconverter.h"
#include "batch/batchobserver.h"
#include "cli/consoleobserver.h"
#include "cli/convertoptions.h"
#include "cli/modelheap.h"
#include "export/outputfile.h"
#include "export/temporaryfiles.h"
#include "layout/drawablenets.h"
#include "model/net.h"
#include "model/netjson.h"
#include "pnml/pnmlhandler.h"
#include "pnml/pnmlreader.h"
#include "pnml/readerlog.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace marula {

namespace {

enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

void printError(const QString &text)
{
    QTextStream err(stderr);
    err << text << Qt::endl;
}

int dump(const QString &path, JsonLayout layout)
{
    // The model of a big file takes a few bytes for each byte read, most of
    // them in small pieces of the heap; the process ends after the dump.
    prepareHeapForModel(2 * QFileInfo(path).size());
    DrawableNets loaded = loadDrawableNets(path);
    PnmlReadResult &read = loaded.read;
    switch (read.status) {
    case PnmlReadResult::FileError:
        printError(QStringLiteral("Cannot read file %1:\n%2").arg(path, sentenceEnd(read.error)));
        return Failure;
    case PnmlReadResult::ParseError:
    case PnmlReadResult::Cancelled: // never asked for here
        printError(read.error);
        return Failure;
    case PnmlReadResult::Ok:
        break;
    }
    // The dump shows the positions every later step uses, computed ones too.
    if (!loaded.layout.notice.isEmpty())
        printError(loaded.layout.notice);
    // Unbuffered, through a whole-write device: standard output may be a
    // full disk or a closed pipe, and a dump cut short must not pass for a
    // whole one.
    QFile out;
    QString error;
    const auto failed = [&path](const QString &reason) {
        printError(QStringLiteral("Writing the dump of %1 failed: %2.").arg(path, reason));
        return Failure;
    };
    if (!out.open(fileno(stdout), QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(out.errorString());
    WholeWriteDevice whole(&out);
    whole.open(QIODevice::WriteOnly);
    const bool written = writeNetJson(&whole, read.net.get(), read.netName, layout, &error, &read.precedingNets);
    if (!whole.flushWhole())
        return failed(whole.reason());
    if (!written)
        return failed(error);
    // The whole dump is out and nothing else is left to write: the process
    // ends here rather than free the model node by node, which on a big net
    // took a sixth of the whole run. Only this path does so; the system
    // takes the memory back at once.
    std::fflush(nullptr);
    std::_Exit(Success);
}

} // namespace

} // namespace marula

using namespace marula;

int main(int argc, char *argv[])
{
#ifdef Q_OS_UNIX
    // A closed pipe on stdout or stderr is a write error like any other,
    // reported and ending with status 1, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // An interrupted conversion leaves no temporary files behind.
    TemporaryFiles::removeOnSignals();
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
    if (verbose)
        marula::installReaderLogOutput();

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
