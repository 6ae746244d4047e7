#pragma once

#include <QString>

namespace marula {

// What a conversion run tells its front end and asks it. The run itself
// never opens a window: the batch dialog turns these calls into message
// boxes, log paragraphs and a progress bar, marula-convert into stderr lines.
// Every call comes on the thread that runs the conversion, whichever worker
// converts the file it is about.
class BatchObserver
{
public:
    // How a log line is set apart: headings in bold, errors in red.
    enum class LogStyle { Plain, Heading, Error };
    // What became of one output file.
    enum class Outcome { Written, Failed, Kept };
    // Which existing file a replace question is about.
    enum class FileKind { Image, Document };

    virtual ~BatchObserver() = default;

    // One line of the run's log, plain text (paths are inserted as they are).
    virtual void log(LogStyle style, const QString &text) = 0;
    // The run's progress in percent, 0 to 100.
    virtual void progress(int percent) { Q_UNUSED(percent) }
    // After every output file the run tried or kept (also logged). For a
    // failed file `reason` says why in a few words, without a full stop.
    virtual void outputFinished(const QString &path, Outcome outcome, const QString &reason)
    {
        Q_UNUSED(path) Q_UNUSED(outcome) Q_UNUSED(reason)
    }
    // The pictures of the net `netName` are not named `wanted` (output
    // directory and name, without a suffix) because an earlier picture of
    // the run is; they are named `given` instead (also logged).
    virtual void outputRenamed(const QString &wanted, const QString &netName, const QString &given)
    {
        Q_UNUSED(wanted) Q_UNUSED(netName) Q_UNUSED(given)
    }
    // An input file could not be parsed (also logged); `message` is the
    // reader's message.
    virtual void parseFailed(const QString &path, const QString &message) { Q_UNUSED(path) Q_UNUSED(message) }
    // Some page of the file without positions could not be laid out (also
    // logged); its nodes are set out in rows. `notice` says why.
    virtual void layoutFailed(const QString &path, const QString &notice) { Q_UNUSED(path) Q_UNUSED(notice) }

    // An input file was read but gives nothing to draw (no net, or an empty
    // one); `reason` says which, without a full stop.
    virtual void nothingToConvert(const QString &path, const QString &reason) { Q_UNUSED(path) Q_UNUSED(reason) }

    // Questions. The output directory is missing: create it?
    virtual bool createOutputDirectory(const QString &dir) = 0;
    // `path` exists and the overwrite policy is to ask: replace it?
    virtual bool replaceFile(const QString &path, FileKind kind) = 0;

    // Warnings that are not log lines.
    virtual void outputDirectoryNotCreated(const QString &dir) = 0;
    // The run goes on with the next file afterwards.
    virtual void inputUnreadable(const QString &path, const QString &error) = 0;
};

// The line that reports a file a writer failed on: "File ``PATH'' could not
// be written: REASON." (without the reason when there is none).
inline QString outputFailedText(const QString &path, const QString &reason)
{
    if (reason.isEmpty())
        return QStringLiteral("File ``%1'' could not be written.").arg(path);
    return QStringLiteral("File ``%1'' could not be written: %2.").arg(path, reason);
}

// A message of another layer as the end of one of our sentences: with one
// full stop, whether or not the message brought its own.
inline QString sentenceEnd(const QString &message)
{
    return message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
}

} // namespace marula
