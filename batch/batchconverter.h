#pragma once

#include "batch/batchjob.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <atomic>
#include <memory>
#include <vector>

namespace marula {

class BatchDocument;
class BatchObserver;
class Net;
class OutputFile;
class Page;
class WholeWriteDevice;
struct PnmlReadResult;

// What came of a run, for an exit status or a summary line.
struct BatchSummary {
    int written = 0;
    // Output files a writer failed on.
    int failed = 0;
    // Existing output files kept by the overwrite policy.
    int kept = 0;
    // Input files that could not be read or parsed.
    int inputsFailed = 0;
    // Input files that were read but hold nothing to draw (no net, or an
    // empty one): they give no output file, which counts as a failure.
    int inputsEmpty = 0;
    // The run stopped before converting anything (output directory or
    // document file not usable).
    bool stopped = false;
    // Input files of the job, and what became of them: converted (read and
    // drawn, whatever became of each output), or skipped because the run was
    // cancelled before they were started or finished. The rest failed
    // (inputsFailed, inputsEmpty).
    int filesTotal = 0;
    int filesConverted = 0;
    int filesSkipped = 0;
    // The user stopped the run before every file was done: the files not
    // started were skipped, the one under way kept the outputs it had
    // written whole and wrote no more, and the document was not saved.
    bool cancelled = false;

    bool succeeded() const
    {
        return !stopped && !cancelled && failed == 0 && inputsFailed == 0 && inputsEmpty == 0;
    }
};

// One conversion run: reads each input file of a BatchJob and writes every
// net of it, and with pages every sub-net below each (depth first), once per
// format, reporting every step to a BatchObserver.
//
// The files are converted on a pool of worker threads, `BatchJob::jobs` of
// them at a time, while the thread that called run() reports: it hands the
// observer what each file told, file after file in the job's order, and
// answers the workers' questions through the observer, one at a time. So
// the observer is only ever called on that thread, and sees the same calls
// in the same order whatever the number of jobs. No two pictures of a run
// share a file: one whose file name an earlier picture of the run has
// (two inputs of one name, pages named "a/b" and "a_b") gets "-2" (or the
// first free number) added to it, and the observer is told. The names
// depend on the job's order only, so the outputs are the same too. run() returns when every file is done; meanwhile that
// thread processes its events, so a window showing the progress repaints
// and takes input.
class BatchConverter
{
public:
    // The observer must outlive the run. A job whose `latex.enabled` is set
    // also writes its LaTeX document, through `document` when one is given
    // and otherwise through a LatexWriter of the job's LaTeX options. The
    // document's blocks are written on the worker threads (see
    // BatchDocument).
    BatchConverter(const BatchJob &job, BatchObserver *observer, BatchDocument *document = nullptr);
    ~BatchConverter();
    Q_DISABLE_COPY_MOVE(BatchConverter)

    BatchSummary run();
    // Asks a running run to stop, from any thread: no file is started after
    // it, a file under way writes no further output once the one being
    // written is complete, and the document is dropped. Every output file
    // is written to a temporary file renamed over its target only when
    // whole, so nothing half-written is left. run() returns once the
    // workers are done.
    void requestStop() { m_stopRequested.store(true); }
    bool stopRequested() const { return m_stopRequested.load(); }

    // One line for the end of a log: how many files were converted, failed
    // and skipped, how many outputs were written, and whether the run was
    // stopped.
    static QString summaryText(const BatchSummary &summary);

    // The output directory as the run writes into it: the job's, with a
    // final "/" added unless it is empty (the current directory).
    QString outputDirectory() const { return m_outputDir; }

    // The file a net's image goes to: `outputDir` (ending in "/" or empty),
    // the file-safe net name, ".", and the format in lower case.
    static QString outputPath(const QString &outputDir, const QString &netName, const QString &format);
    // The name of a page's sub-net: the holding net's name, the delimiter,
    // and the page's name (its id when the name is empty).
    static QString subNetName(const QString &netName, const QString &delimiter, const Page *page);
    // The name of a file's top-level net: the file name up to its first ".".
    static QString netNameOfFile(const QString &path);
    // The names the nets of one file are written under, in the order given.
    // A lone net takes the file's name `fileNetName`; of several nets each
    // adds the delimiter and its own name (its id when it has none) to it,
    // and a net whose name another one of the file shares also adds its
    // place in the file (counted from 1), so no two write the same files.
    static QStringList netNamesOfFile(const QString &fileNetName, const QString &delimiter,
                                      const QList<const Net *> &nets);
    // The names of Export::formats(): "PDF", "EPS", "SVG", then the raster
    // formats the image writer can write, upper case.
    static QStringList supportedFormats();
    // How many files a run of `job` converts at the same time: its `jobs`,
    // or the number of cores when that is 0; never more than it has files,
    // never less than one.
    static int jobCount(const BatchJob &job);

private:
    // One file's conversion on a worker: what it tells the observer, kept
    // until the files before it have been reported (batchconverter.cpp).
    class FileRun;
    // What the workers and the reporting thread share.
    struct Shared;
    // A net to write and the log line that announces it, in the order of
    // the depth-first walk; `net` is null (or empty) when only the line is
    // logged.
    struct Step {
        QString heading;
        Net *net = nullptr;
        QString name;
        // The first picture of its top-level net: the whole-net formats
        // (Export::FormatScope::Net) are written here, once for the net.
        bool firstOfNet = false;
    };

    bool prepareOutputDirectory();
    bool openDocument();
    // On a worker: the whole conversion of the job's file at `index`.
    void convertInWorker(int index);
    // On the run's thread: hands the observer what the files told, in the
    // job's order, as far as they have got.
    void deliver();
    // False when the file could not be opened.
    bool convertFile(FileRun &file, const QString &path) const;
    // Every net of the file in document order, each under its own name.
    void exportNets(FileRun &file, const PnmlReadResult &read, const QString &fileNetName) const;
    std::vector<Step> walk(const PnmlReadResult &read, const QString &fileNetName) const;
    // `fileName` is the file-safe name the net's pictures are given.
    void exportNet(FileRun &file, const Step &step, const QString &fileName) const;
    void writeImages(FileRun &file, const Step &step, const QString &fileName) const;
    bool writeFormat(const FileRun &file, Net *net, const QString &path, const QString &format,
                     QString *error) const;
    bool keepExisting(FileRun &file, const QString &path) const;
    // After each part of the document: false, with the failure reported,
    // once the file no longer takes what is written.
    bool documentWritten();
    // Reports the document as failed and drops what was written of it.
    void documentFailed(const QString &reason);
    // Replaces the older document by the finished one; false, reported,
    // when that fails.
    bool commitDocument();
    void closeDocument();

    BatchJob m_job;
    BatchObserver *m_observer;
    BatchDocument *m_document;
    std::unique_ptr<BatchDocument> m_ownDocument;
    QString m_outputDir;
    // The document: a regular file through m_documentFile, a device or a
    // pipe through m_documentDirect and m_documentWhole; m_documentDevice is
    // the device written on.
    std::unique_ptr<OutputFile> m_documentFile;
    QFile m_documentDirect;
    std::unique_ptr<WholeWriteDevice> m_documentWhole;
    WholeWriteDevice *m_documentDevice = nullptr;
    QTextStream m_documentStream;
    bool m_writingDocument = false;
    // Whether the workers write document blocks: the document was opened
    // when they started (it may fail later; its blocks are then dropped).
    bool m_documentBlocks = false;
    BatchSummary m_summary;
    std::unique_ptr<Shared> m_shared;
    bool m_delivering = false;
    std::atomic<bool> m_stopRequested{ false };
};

} // namespace marula
