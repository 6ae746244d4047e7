#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace marula {

// How a run of marula-convert ended.
struct ConvertRun {
    int exitCode = -1; // -1 when it crashed or did not finish
    bool crashed = false;
    bool timedOut = false;
    QByteArray out;
    QString err;
    qint64 milliseconds = 0;
};

// Runs marula-convert with `arguments` in `workingDir` and waits for it; one
// that takes longer than `timeout` ms is killed.
inline ConvertRun runConvert(const QStringList &arguments, const QString &workingDir = QString(),
                             const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                             int timeout = 120000)
{
    QProcess process;
    process.setProgram(QStringLiteral(MARULA_CONVERT_EXE));
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDir);
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start();
    ConvertRun run;
    if (!process.waitForFinished(timeout)) {
        run.timedOut = true;
        process.kill();
        process.waitForFinished();
    }
    run.milliseconds = timer.elapsed();
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    if (!run.crashed && !run.timedOut)
        run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace marula
