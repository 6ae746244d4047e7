// marula-convert: reads PNML files without a display. `--dump FILE` prints
// the net model as JSON.

#include "model/net.h"
#include "model/netjson.h"
#include "pnml/pnmlhandler.h"
#include "pnml/pnmlreader.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTextStream>

#include <cstdio>

namespace {

enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

void printError(const QString &text)
{
    QTextStream err(stderr);
    err << text << Qt::endl;
}

int dump(const QString &path)
{
    PnmlReadResult read = readPnmlFile(path);
    switch (read.status) {
    case PnmlReadResult::FileError:
        printError(QStringLiteral("Cannot read file %1:\n%2.").arg(path, read.error));
        return Failure;
    case PnmlReadResult::ParseError:
        printError(read.error);
        return Failure;
    case PnmlReadResult::Ok:
        break;
    }
    const QByteArray json = QJsonDocument(netToJson(read.net.get(), read.netName)).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return std::fflush(stdout) == 0 ? Success : Failure;
}

} // namespace

int main(int argc, char *argv[])
{
    bool verbose = false;
    for (int i = 1; i < argc; ++i)
        verbose = verbose || qstrcmp(argv[i], "--verbose") == 0;
    // Diagnostics are for developers; a script reads only our own lines.
    if (!verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));

    // Conversion draws with QtGui; a server has no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrelmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("marula"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MARULA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads Petri nets from PNML files without a display.\n"
                       "--dump FILE prints the net model of FILE as JSON on stdout."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dumpOption(QStringLiteral("dump"),
                                        QStringLiteral("Print the net model of <file> as JSON and exit."),
                                        QStringLiteral("file"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Show the reader's diagnostics (elements it skips)."));
    parser.addOption(dumpOption);
    parser.addOption(verboseOption);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("PNML files."), QStringLiteral("[FILE...]"));

    if (!parser.parse(QCoreApplication::arguments())) {
        printError(parser.errorText());
        printError(QStringLiteral("Try '%1 --help'.").arg(QStringLiteral("marula-convert")));
        return UsageError;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Success;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("marula-convert %s\n", MARULA_VERSION);
        return Success;
    }
    if (parser.isSet(dumpOption)) {
        if (!parser.positionalArguments().isEmpty()) {
            printError(QStringLiteral("--dump takes exactly one file."));
            return UsageError;
        }
        return dump(parser.value(dumpOption));
    }
    printError(QStringLiteral("Nothing to do: give --dump FILE. Try 'marula-convert --help'."));
    return UsageError;
}
