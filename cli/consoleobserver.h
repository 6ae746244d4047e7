#pragma once

#include "batch/batchobserver.h"

#include <QTextStream>

namespace marula {

// Reports a conversion run on stderr: one line per output file written,
// kept or failed and per input file that failed, and a progress bar while
// stderr is a terminal. Quiet keeps only the failures. It never asks: the
// output directory is created, and the overwrite policy never asks.
class ConsoleObserver : public BatchObserver
{
public:
    ConsoleObserver(bool quiet, bool progressBar);
    ~ConsoleObserver() override;

    void log(LogStyle style, const QString &text) override;
    void progress(int percent) override;
    void outputFinished(const QString &path, Outcome outcome, const QString &reason) override;
    void parseFailed(const QString &path, const QString &message) override;
    void nothingToConvert(const QString &path, const QString &reason) override;
    void outputRenamed(const QString &wanted, const QString &netName, const QString &given) override;
    void layoutFailed(const QString &path, const QString &notice) override;
    bool createOutputDirectory(const QString &dir) override;
    bool replaceFile(const QString &path, FileKind kind) override;
    void outputDirectoryNotCreated(const QString &dir) override;
    void inputUnreadable(const QString &path, const QString &error) override;

    // True when stderr is a terminal.
    static bool stderrIsTerminal();

private:
    void printLine(const QString &line);
    void drawBar();
    void clearBar();

    QTextStream m_err;
    bool m_quiet;
    bool m_progressBar;
    bool m_barShown = false;
    int m_percent = 0;
};

} // namespace marula
