/*
 * Picks one of two start-ups from the raw arguments: a request for help or the version is answered
 * on the terminal by a bare QCoreApplication and QCommandLineParser, and anything else goes to
 * marulaMain. The check runs before any application object exists, so it reads argv itself.
 */
#include "app/marulaapplication.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace marula {

namespace {

// Only whole arguments that match exactly count: "--help=x" or "-hv" does not. Arguments after
// "--" are positional, so "marula -- -h" is not a help request.
bool asksForHelpOrVersion(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        for (const char *option : { "-h", "--help", "--help-all", "-v", "--version" }) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

// Answers --help and --version on the terminal the way marula-convert does,
// before any window exists, so that they work without a display too.
int printHelpOrVersion(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("marula"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MARULA_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows the Petri net of a PNML file and its pages, and exports or prints\n"
        "them. Without FILE the window opens empty. Qt's own options (such as\n"
        "-platform or -style) are understood as well.\n"
        "marula-convert converts files without a display."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(QStringLiteral("verbose"),
                                        QStringLiteral("Print the diagnostics on the terminal: what the reader "
                                                       "skips, labels that could not be placed.")));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The PNML file to open."),
                                 QStringLiteral("[FILE]"));
    // Only the answer is wanted here: options of Qt's are no error.
    parser.parse(QCoreApplication::arguments());
    // The scan found one of the five options, so when neither help form is set, the version was
    // asked for.
    const bool help = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
    const QString text = help ? parser.helpText() : QStringLiteral("marula " MARULA_VERSION "\n");
    std::fputs(qPrintable(text), stdout);
    // Returns 1 when stdout cannot be flushed, for example into a closed pipe.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

} // namespace marula

using namespace marula;

int main(int argc, char *argv[])
{
    if (asksForHelpOrVersion(argc, argv))
        return printHelpOrVersion(argc, argv);
    return marulaMain(argc, argv);
}
