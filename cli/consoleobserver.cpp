/*
 * Turns a batch run's events into lines on stderr and, when enabled, keeps a one-line progress bar
 * at the bottom of the terminal. Every message goes through printLine, which erases the bar,
 * writes the line and redraws the bar, so text and bar never share a line. m_barShown records
 * whether a bar is on screen, so erasing is skipped when none was drawn. Questions from the
 * converter are answered at once, without input.
 */
#include "cli/consoleobserver.h"

#include <cstdio>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace marula {

namespace {

// Characters between the brackets; at 37% the bar gets 37 * 40 / 100 = 14 '#' and 26 spaces, the
// division rounding down.
constexpr int BarWidth = 40;

} // namespace

// The bar is on only when asked for and not quiet, so --quiet never draws one, even on a terminal.
ConsoleObserver::ConsoleObserver(bool quiet, bool progressBar)
    : m_err(stderr)
    , m_quiet(quiet)
    , m_progressBar(progressBar && !quiet)
{
}

ConsoleObserver::~ConsoleObserver()
{
    // Erases a bar still on screen so that the shell prompt does not start after it.
    clearBar();
}

bool ConsoleObserver::stderrIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr));
#else
    return isatty(fileno(stderr));
#endif
}

void ConsoleObserver::log(LogStyle, const QString &)
{
    // The dialog's running commentary; a script wants the lines below.
}

void ConsoleObserver::progress(int percent)
{
    // Clamped to 0..100 so the bar's fill never exceeds its width nor goes negative; 120 becomes
    // 100.
    m_percent = qBound(0, percent, 100);
    if (m_progressBar)
        drawBar();
}

void ConsoleObserver::outputFinished(const QString &path, Outcome outcome, const QString &reason)
{
    // Written and Kept are dropped under --quiet; Failed is always printed.
    switch (outcome) {
    case Outcome::Written:
        if (!m_quiet)
            printLine(QStringLiteral("Wrote ``%1''.").arg(path));
        break;
    case Outcome::Kept:
        if (!m_quiet)
            printLine(QStringLiteral("Not saving to ``%1'', file already exists.").arg(path));
        break;
    case Outcome::Failed:
        printLine(outputFailedText(path, reason));
        break;
    }
}

void ConsoleObserver::outputRenamed(const QString &wanted, const QString &netName, const QString &given)
{
    // Not a failure, but a script that looks for the usual name must learn
    // of it, so even --quiet tells.
    printLine(QStringLiteral("An earlier picture of this run is named ``%1''; the pictures of ``%2'' are named "
                             "``%3'' instead.")
                  .arg(wanted, netName, given));
}

void ConsoleObserver::layoutFailed(const QString &path, const QString &notice)
{
    // The pictures are written all the same, so even --quiet tells why
    // they show a pile of nodes.
    printLine(QStringLiteral("%1: %2").arg(path, notice));
}

void ConsoleObserver::parseFailed(const QString &path, const QString &message)
{
    printLine(QStringLiteral("Parsing of input file %1 failed: %2").arg(path, sentenceEnd(message)));
}

void ConsoleObserver::nothingToConvert(const QString &path, const QString &reason)
{
    printLine(QStringLiteral("Nothing to convert in %1: %2.").arg(path, reason));
}

// Answers yes at once, so a missing output directory is created without a question.
bool ConsoleObserver::createOutputDirectory(const QString &)
{
    return true;
}

bool ConsoleObserver::replaceFile(const QString &, FileKind)
{
    return false;
}

void ConsoleObserver::outputDirectoryNotCreated(const QString &dir)
{
    printLine(QStringLiteral("Cannot create directory %1: The output directory could not be created.").arg(dir));
}

void ConsoleObserver::inputUnreadable(const QString &path, const QString &error)
{
    printLine(QStringLiteral("Cannot read file %1:\n%2").arg(path, sentenceEnd(error)));
}

void ConsoleObserver::printLine(const QString &line)
{
    clearBar();
    m_err << line << Qt::endl;
    if (m_progressBar)
        drawBar();
}

void ConsoleObserver::drawBar()
{
    const int filled = m_percent * BarWidth / 100;
    m_err << '\r' << '[' << QString(filled, QLatin1Char('#')) << QString(BarWidth - filled, QLatin1Char(' '))
          << "] " << m_percent << '%';
    m_err.flush();
    m_barShown = true;
}

void ConsoleObserver::clearBar()
{
    // Without a bar on screen nothing is written, so a stderr that is not a terminal never
    // receives the escape sequence.
    if (!m_barShown)
        return;
    // Carriage return, then erase to the end of the line.
    m_err << "\r\x1b[K";
    m_err.flush();
    m_barShown = false;
}

} // namespace marula
