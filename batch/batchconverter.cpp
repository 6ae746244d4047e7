#include "batch/batchconverter.h"

#include "batch/batchdocument.h"
#include "batch/batchobserver.h"
#include "batch/filesafename.h"
#include "batch/latexwriter.h"
#include "export/export.h"
#include "export/exportformats.h"
#include "export/outputfile.h"
#include "layout/drawablenets.h"
#include "model/net.h"
#include "model/page.h"
#include "pnml/pnmlreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace marula {

namespace {

// An output path as the file system tells paths apart.
QString pathKey(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return clean.toCaseFolded();
#else
    return clean;
#endif
}

// The pictures of `fileName` in `outputDir` as the file system tells them
// apart from others. A stand-in suffix keeps names such as ".." names.
QString nameKey(const QString &outputDir, const QString &fileName)
{
    return pathKey(outputDir + fileName + QStringLiteral(".-"));
}

// True when no net of the file holds anything to draw.
// Nets that wrap an empty page are as empty as it is.
bool allNetsEmpty(const PnmlReadResult &read)
{
    for (const auto &net : read.precedingNets)
        if (net && !openingNet(net.get())->isEmpty())
            return false;
    return !read.net || openingNet(read.net.get())->isEmpty();
}

} // namespace

// Something a file told, to be handed on by the run's thread.
using Event = std::function<void(BatchConverter &)>;

struct BatchConverter::Shared {
    struct File {
        // Told and not yet handed on.
        std::vector<Event> events;
        // Its pictures have their names (in Shared::taken).
        bool planned = false;
        // Nothing more will come: its last event is in `events` or handed on.
        bool finished = false;
    };

    QMutex mutex;
    // A file planned or finished, a question answered.
    QWaitCondition changed;
    std::vector<File> files;
    // The names (nameKey) the pictures of the files planned so far were given.
    QSet<QString> taken;
    // The first file not yet handed on completely.
    size_t head = 0;
    // A call of deliver() is queued on the run's thread.
    bool wakeQueued = false;
    // Lives on the run's thread; queued calls of deliver() go through it.
    QObject *waker = nullptr;

    bool allHandedOn()
    {
        QMutexLocker locker(&mutex);
        return head >= files.size();
    }
};

// The observer a worker reports to: it keeps every call as an event of its
// file, for the run's thread to make on the real observer in order. The
// questions wait for their answer.
class BatchConverter::FileRun : public BatchObserver
{
public:
    FileRun(BatchConverter *converter, int index)
        : props(converter->m_job.props)
        , m_converter(converter)
        , m_shared(*converter->m_shared)
        , m_index(size_t(index))
    {
    }

    // The file's own copy, so that no two threads draw with one.
    DrawProps props;
    // The file being converted, which no output may replace.
    QString inputPath;
    // What became of the file's outputs, added to the run's on the run's thread.
    BatchSummary counts;
    // The run was stopped before this file was started, or while it was
    // under way.
    bool skipped = false;

    void post(Event event)
    {
        QMutexLocker locker(&m_shared.mutex);
        m_shared.files[m_index].events.push_back(std::move(event));
        wake();
    }

    // Gives every picture of this file its file name: the name it wants
    // (`wanted`, file-safe, in the order of the walk) unless an earlier
    // picture of the run has it, and then that name with "-2", "-3" and so
    // on, the first one free. Waits until every earlier file of the job has
    // named its pictures, so that the names are the same whatever the
    // number of jobs.
    QStringList claim(const QStringList &wanted, const QString &outputDir)
    {
        QMutexLocker locker(&m_shared.mutex);
        // The pool starts files in the job's order, so every earlier one is
        // running or done and waits for nothing of this one.
        for (size_t earlier = 0; earlier < m_index; ++earlier) {
            while (!m_shared.files[earlier].planned)
                m_shared.changed.wait(&m_shared.mutex);
        }
        QStringList given;
        given.reserve(wanted.size());
        for (const QString &name : wanted) {
            QString free = name;
            for (int number = 2; m_shared.taken.contains(nameKey(outputDir, free)); ++number)
                free = name + QLatin1Char('-') + QString::number(number);
            m_shared.taken.insert(nameKey(outputDir, free));
            given.append(free);
        }
        m_shared.files[m_index].planned = true;
        m_shared.changed.wakeAll();
        return given;
    }

    // The file is done; `opened` says whether it could be opened at all.
    void finish(bool opened)
    {
        const BatchSummary done = counts;
        const int count = int(m_shared.files.size());
        const int percent = int(100 * (m_index + 1) / size_t(count));
        const bool skipped = this->skipped;
        Event last = [done, opened, skipped, percent](BatchConverter &run) {
            run.m_summary.written += done.written;
            run.m_summary.failed += done.failed;
            run.m_summary.kept += done.kept;
            run.m_summary.inputsFailed += done.inputsFailed;
            run.m_summary.inputsEmpty += done.inputsEmpty;
            if (skipped)
                ++run.m_summary.filesSkipped;
            else if (opened && done.inputsFailed == 0 && done.inputsEmpty == 0)
                ++run.m_summary.filesConverted;
            // The progress bar skips the step of a file that could not be opened.
            if (opened)
                run.m_observer->progress(percent);
        };
        QMutexLocker locker(&m_shared.mutex);
        Shared::File &own = m_shared.files[m_index];
        own.events.push_back(std::move(last));
        own.planned = true;
        own.finished = true;
        m_shared.changed.wakeAll();
        wake();
    }

    void writeDocumentBlock(const Net *net, const QString &name, const QString &fileName)
    {
        if (!m_converter->m_documentBlocks)
            return;
        QString text;
        {
            QTextStream out(&text);
            m_converter->m_document->writeNetBlock(out, net, name, fileName);
        }
        post([text](BatchConverter &run) {
            if (run.m_writingDocument) {
                run.m_documentStream << text;
                run.documentWritten();
            }
        });
    }

    void log(LogStyle style, const QString &text) override
    {
        post([style, text](BatchConverter &run) { run.m_observer->log(style, text); });
    }
    void outputFinished(const QString &path, Outcome outcome, const QString &reason) override
    {
        post([path, outcome, reason](BatchConverter &run) { run.m_observer->outputFinished(path, outcome, reason); });
    }
    void parseFailed(const QString &path, const QString &message) override
    {
        post([path, message](BatchConverter &run) { run.m_observer->parseFailed(path, message); });
    }
    void outputRenamed(const QString &wanted, const QString &netName, const QString &given) override
    {
        post([wanted, netName, given](BatchConverter &run) { run.m_observer->outputRenamed(wanted, netName, given); });
    }
    void layoutFailed(const QString &path, const QString &notice) override
    {
        post([path, notice](BatchConverter &run) { run.m_observer->layoutFailed(path, notice); });
    }
    void nothingToConvert(const QString &path, const QString &reason) override
    {
        post([path, reason](BatchConverter &run) { run.m_observer->nothingToConvert(path, reason); });
    }
    void inputUnreadable(const QString &path, const QString &error) override
    {
        post([path, error](BatchConverter &run) { run.m_observer->inputUnreadable(path, error); });
    }
    bool replaceFile(const QString &path, FileKind kind) override
    {
        // The answer lives on this stack: the worker waits here until the
        // run's thread has given it.
        bool given = false;
        bool replace = false;
        Shared &shared = m_shared;
        post([&given, &replace, &shared, path, kind](BatchConverter &run) {
            const bool yes = run.m_observer->replaceFile(path, kind);
            QMutexLocker locker(&shared.mutex);
            replace = yes;
            given = true;
            shared.changed.wakeAll();
        });
        QMutexLocker locker(&m_shared.mutex);
        while (!given)
            m_shared.changed.wait(&m_shared.mutex);
        return replace;
    }
    // Asked and told only before the workers start.
    bool createOutputDirectory(const QString &) override { return false; }
    void outputDirectoryNotCreated(const QString &) override { }

private:
    // With the mutex held: makes sure the run's thread will look.
    void wake()
    {
        if (m_shared.wakeQueued)
            return;
        m_shared.wakeQueued = true;
        BatchConverter *converter = m_converter;
        QMetaObject::invokeMethod(m_shared.waker, [converter] { converter->deliver(); }, Qt::QueuedConnection);
    }

    BatchConverter *m_converter;
    Shared &m_shared;
    size_t m_index;
};

BatchConverter::BatchConverter(const BatchJob &job, BatchObserver *observer, BatchDocument *document)
    : m_job(job)
    , m_observer(observer)
    , m_document(document)
{
}

BatchConverter::~BatchConverter() = default;

QString BatchConverter::outputPath(const QString &outputDir, const QString &netName, const QString &format)
{
    return outputDir + fileSafeName(netName) + QLatin1Char('.') + format.toLower();
}

QString BatchConverter::subNetName(const QString &netName, const QString &delimiter, const Page *page)
{
    return netName + delimiter + page->displayName();
}

QString BatchConverter::netNameOfFile(const QString &path)
{
    return QFileInfo(path).baseName();
}

QStringList BatchConverter::netNamesOfFile(const QString &fileNetName, const QString &delimiter,
                                           const QList<const Net *> &nets)
{
    if (nets.size() == 1)
        return { fileNetName };
    QStringList own;
    for (const Net *net : nets)
        own.append(net->name.isEmpty() ? net->id : net->name);
    QStringList names;
    for (qsizetype i = 0; i < nets.size(); ++i) {
        QString name = own.at(i);
        if (name.isEmpty() || own.count(name) > 1)
            name += (name.isEmpty() ? QString() : delimiter) + QString::number(i + 1);
        names.append(fileNetName + delimiter + name);
    }
    return names;
}

QStringList BatchConverter::supportedFormats()
{
    QStringList names;
    for (const Export::Format &format : Export::formats())
        names.append(format.name);
    return names;
}

int BatchConverter::jobCount(const BatchJob &job)
{
    const int wanted = job.jobs > 0 ? job.jobs : QThread::idealThreadCount();
    return std::max(1, std::min(wanted, int(job.files.size())));
}

BatchSummary BatchConverter::run()
{
    m_summary = BatchSummary();
    m_summary.filesTotal = int(m_job.files.size());
    m_stopRequested.store(false);
    m_observer->progress(0);
    if (!prepareOutputDirectory() || !openDocument()) {
        m_summary.stopped = true;
        return m_summary;
    }
    m_job.props.setScale(m_job.zoomPercent / 100.0);
    m_documentBlocks = m_writingDocument;

    if (!m_job.files.isEmpty()) {
        QObject waker;
        m_shared = std::make_unique<Shared>();
        m_shared->files.resize(size_t(m_job.files.size()));
        m_shared->waker = &waker;
        QThreadPool pool;
        pool.setMaxThreadCount(jobCount(m_job));
        // Started in the job's order, which the waits between files rely on.
        for (int index = 0; index < m_job.files.size(); ++index)
            pool.start([this, index] { convertInWorker(index); });
        // Reports as the files get on; the window of a front end stays alive
        // meanwhile.
        while (!m_shared->allHandedOn()) {
            deliver();
            if (!m_shared->allHandedOn())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        pool.waitForDone();
        m_shared.reset();
    }
    m_summary.cancelled = m_summary.filesSkipped > 0;

    // A document that misses the files not converted would pass for the
    // whole run's: an older one stays as it was.
    if (m_writingDocument && m_summary.cancelled) {
        closeDocument();
        m_observer->log(BatchObserver::LogStyle::Error,
                        QStringLiteral("The LaTeX file ``%1'' was not saved: the run was stopped.")
                            .arg(m_job.latex.file));
    }
    if (m_writingDocument) {
        m_document->writeEnd(m_documentStream);
        if (documentWritten() && commitDocument())
            m_observer->outputFinished(m_job.latex.file, BatchObserver::Outcome::Written, QString());
    }
    m_observer->progress(100);
    m_observer->log(BatchObserver::LogStyle::Heading, QStringLiteral("Done!"));
    return m_summary;
}

void BatchConverter::deliver()
{
    // An observer's question opens a window whose event loop may call here
    // again; the outer call goes on once the window is closed.
    if (m_delivering || !m_shared)
        return;
    m_delivering = true;
    for (;;) {
        std::vector<Event> events;
        bool finished = false;
        {
            QMutexLocker locker(&m_shared->mutex);
            m_shared->wakeQueued = false;
            if (m_shared->head >= m_shared->files.size())
                break;
            Shared::File &file = m_shared->files[m_shared->head];
            events.swap(file.events);
            // The worker marks a file finished with its last event, so what
            // was taken is all of it.
            finished = file.finished;
            if (events.empty() && !finished)
                break;
        }
        for (Event &event : events)
            event(*this);
        if (finished) {
            QMutexLocker locker(&m_shared->mutex);
            ++m_shared->head;
        }
    }
    m_delivering = false;
}

void BatchConverter::convertInWorker(int index)
{
    FileRun file(this, index);
    if (stopRequested()) {
        file.skipped = true;
        file.finish(true);
        return;
    }
    const bool opened = convertFile(file, m_job.files.at(index));
    file.finish(opened);
}

QString BatchConverter::summaryText(const BatchSummary &summary)
{
    if (summary.stopped)
        return QStringLiteral("Nothing was converted.");
    const QString counts = QStringLiteral("%1 converted, %2 failed, %3 skipped; outputs: %4 written, %5 failed, %6 kept.")
                               .arg(summary.filesConverted)
                               .arg(summary.inputsFailed + summary.inputsEmpty)
                               .arg(summary.filesSkipped)
                               .arg(summary.written)
                               .arg(summary.failed)
                               .arg(summary.kept);
    const int done = summary.filesTotal - summary.filesSkipped;
    if (summary.cancelled)
        return QStringLiteral("Stopped after %1 of %2 files: %3").arg(done).arg(summary.filesTotal).arg(counts);
    return QStringLiteral("Finished %1 of %2 files: %3").arg(done).arg(summary.filesTotal).arg(counts);
}

bool BatchConverter::prepareOutputDirectory()
{
    QString dir = m_job.outputDir;
    // An empty directory is the current one, for the test and for writing.
    if (!dir.isEmpty() && !QDir(dir).exists()) {
        if (!m_observer->createOutputDirectory(dir))
            return false;
        if (!QDir().mkpath(dir)) {
            m_observer->outputDirectoryNotCreated(dir);
            return false;
        }
    }
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    m_outputDir = dir;
    return true;
}

bool BatchConverter::openDocument()
{
    if (!m_job.latex.enabled)
        return true;
    if (!m_document) {
        m_ownDocument = std::make_unique<LatexWriter>(m_job.latex, m_outputDir);
        m_document = m_ownDocument.get();
    }
    const QString &path = m_job.latex.file;
    if (QFileInfo::exists(path)) {
        const bool replace = m_job.overwrite == BatchJob::Overwrite::Always
                             || (m_job.overwrite == BatchJob::Overwrite::Ask
                                 && m_observer->replaceFile(path, BatchObserver::FileKind::Document));
        if (!replace) {
            m_observer->log(BatchObserver::LogStyle::Error,
                            QStringLiteral("Not saving LaTeX preview to ``%1'', file already exists. Please disable "
                                           "LaTeX preview, change the output file or accept overwrite.")
                                .arg(path));
            m_observer->outputFinished(path, BatchObserver::Outcome::Kept, QString());
            return false;
        }
    }
    // The document goes to a temporary file that replaces an older one only
    // once the run has written all of it. A device or a pipe (/dev/stdout,
    // say) cannot be replaced that way, and must not be: it is written to
    // directly.
    const QFileInfo target(path);
    QString reason;
    if (target.exists() && !target.isFile() && !target.isDir()) {
        m_documentDirect.setFileName(path);
        if (m_documentDirect.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            m_documentWhole = std::make_unique<WholeWriteDevice>(&m_documentDirect);
            m_documentWhole->open(QIODevice::WriteOnly);
            m_documentDevice = m_documentWhole.get();
        } else {
            reason = m_documentDirect.errorString();
        }
    } else {
        m_documentFile = std::make_unique<OutputFile>(path);
        if (m_documentFile->open(&reason))
            m_documentDevice = m_documentFile->device();
    }
    if (!m_documentDevice) {
        m_observer->log(BatchObserver::LogStyle::Error,
                        QStringLiteral("Couldn't open LaTeX output file: ``%1''").arg(path));
        m_observer->outputFinished(path, BatchObserver::Outcome::Failed, reason);
        return false;
    }
    m_documentStream.setDevice(m_documentDevice);
    m_writingDocument = true;
    m_document->writePreamble(m_documentStream);
    // A document that cannot even take its preamble is not worth the images.
    return documentWritten();
}

bool BatchConverter::documentWritten()
{
    m_documentStream.flush();
    // What the stream handed on goes to the disk or the pipe in large
    // pieces; a full disk or a closed pipe shows only when they are written.
    if (m_documentDevice->flushWhole() && m_documentStream.status() == QTextStream::Ok)
        return true;
    documentFailed(m_documentDevice->failed() ? m_documentDevice->reason()
                                              : QStringLiteral("the text of the document could not be encoded"));
    return false;
}

void BatchConverter::documentFailed(const QString &reason)
{
    ++m_summary.failed;
    m_observer->log(BatchObserver::LogStyle::Error,
                    QStringLiteral("Writing the LaTeX file ``%1'' failed: %2. The document was not saved.")
                        .arg(m_job.latex.file, reason));
    m_observer->outputFinished(m_job.latex.file, BatchObserver::Outcome::Failed, reason);
    closeDocument();
}

bool BatchConverter::commitDocument()
{
    m_documentStream.setDevice(nullptr);
    if (m_documentFile) {
        QString reason;
        const bool committed = m_documentFile->commit(&reason);
        m_documentFile.reset();
        if (!committed) {
            m_writingDocument = false;
            documentFailed(reason);
            return false;
        }
    } else {
        m_documentWhole.reset();
        m_documentDirect.close();
    }
    m_documentDevice = nullptr;
    m_writingDocument = false;
    return true;
}

void BatchConverter::closeDocument()
{
    m_documentStream.setDevice(nullptr);
    m_documentStream.resetStatus();
    // Drops the temporary file; an older document stays as it was.
    m_documentFile.reset();
    m_documentWhole.reset();
    m_documentDirect.close();
    m_documentDevice = nullptr;
    m_writingDocument = false;
}

bool BatchConverter::convertFile(FileRun &file, const QString &path) const
{
    file.log(BatchObserver::LogStyle::Heading, path);
    file.inputPath = path;
    DrawableNets loaded = loadDrawableNets(path);
    PnmlReadResult &read = loaded.read;
    switch (read.status) {
    case PnmlReadResult::FileError:
        ++file.counts.inputsFailed;
        file.inputUnreadable(path, read.error);
        return false;
    case PnmlReadResult::ParseError:
    case PnmlReadResult::Cancelled: // never asked for here
        ++file.counts.inputsFailed;
        file.log(BatchObserver::LogStyle::Error,
                 QStringLiteral("Parsing of input file failed: %1").arg(sentenceEnd(read.error)));
        file.parseFailed(path, read.error);
        break;
    case PnmlReadResult::Ok: {
        file.log(BatchObserver::LogStyle::Plain, QStringLiteral("Parse ok"));
        // Pages without positions were laid out before anything is drawn;
        // what could not be done as planned is said.
        const NetLayout::Result &layout = loaded.layout;
        if (layout.pagesLaidOut > 0)
            file.log(BatchObserver::LogStyle::Plain, layout.computed());
        if (!layout.notice.isEmpty()) {
            file.log(BatchObserver::LogStyle::Error, layout.notice);
            file.layoutFailed(path, layout.notice);
        }
        // A file that gives no picture at all is reported, so that a script
        // does not take silence for success.
        if (!read.net) {
            ++file.counts.inputsEmpty;
            file.log(BatchObserver::LogStyle::Plain, QStringLiteral("No net found in input file"));
            file.nothingToConvert(path, QStringLiteral("the file holds no net"));
        } else if (allNetsEmpty(read)) {
            ++file.counts.inputsEmpty;
            const QString reason = QStringLiteral("its net holds no places, transitions, pages, arcs or comments");
            file.log(BatchObserver::LogStyle::Error, QStringLiteral("Nothing to draw: %1.").arg(reason));
            file.nothingToConvert(path, reason);
        } else {
            exportNets(file, read, netNameOfFile(path));
        }
        break;
    }
    }
    return true;
}

void BatchConverter::exportNets(FileRun &file, const PnmlReadResult &read, const QString &fileNetName) const
{
    const std::vector<Step> steps = walk(read, fileNetName);
    // Two pictures of one run never share a file: two inputs of one name,
    // or pages whose names are the same once made file-safe ("a/b" and
    // "a_b"), would otherwise overwrite each other and lose one.
    QStringList wanted;
    for (const Step &step : steps) {
        if (step.net && !step.net->isEmpty())
            wanted.append(fileSafeName(step.name));
    }
    const QStringList given = file.claim(wanted, m_outputDir);
    qsizetype next = 0;
    for (const Step &step : steps) {
        if (file.skipped)
            break;
        if (!step.heading.isEmpty())
            file.log(BatchObserver::LogStyle::Plain, step.heading);
        if (step.net && !step.net->isEmpty()) {
            const QString &fileName = given.at(next);
            if (fileName != wanted.at(next)) {
                const QString text = QStringLiteral("An earlier picture of this run is named ``%1''; the pictures of "
                                                    "``%2'' are named ``%3'' instead.")
                                         .arg(m_outputDir + wanted.at(next), step.name, m_outputDir + fileName);
                file.log(BatchObserver::LogStyle::Error, text);
                file.outputRenamed(m_outputDir + wanted.at(next), step.name, m_outputDir + fileName);
            }
            ++next;
            exportNet(file, step, fileName);
        }
    }
}

std::vector<BatchConverter::Step> BatchConverter::walk(const PnmlReadResult &read, const QString &fileNetName) const
{
    QList<Net *> nets;
    for (const std::unique_ptr<Net> &net : read.precedingNets)
        nets.append(net.get());
    nets.append(read.net.get());
    QStringList names{ fileNetName };
    if (nets.size() > 1) {
        const QList<const Net *> views(nets.cbegin(), nets.cend());
        names = netNamesOfFile(fileNetName, m_job.delimiter, views);
    }

    std::vector<Step> steps;
    for (qsizetype i = 0; i < nets.size(); ++i) {
        Net *net = nets.at(i);
        QString heading;
        if (nets.size() > 1)
            heading = QStringLiteral("Exporting net ``%1'':").arg(net->name.isEmpty() ? net->id : net->name);
        // Depth first in the file's order, as a recursion would go, but from
        // a list of its own: pages nest as deep as the file says.
        struct Pending {
            Net *net;
            QString name;
            QString heading;
        };
        // A net that only wraps one page gives no picture of its own (one
        // box says nothing), at any depth: the net inside stands for it, as
        // the viewer opens on it. With its pages, the net inside keeps the
        // name of its page; without, it takes the name of the net.
        std::vector<Pending> pending{ { m_job.exportPages ? net : openingNet(net), names.at(i), heading } };
        bool pictured = false;
        while (!pending.empty()) {
            Pending next = std::move(pending.back());
            pending.pop_back();
            // An empty net is only announced: no images, no block, no pages.
            const bool empty = next.net->isEmpty();
            const bool wrapper = isLonePageWrapper(next.net);
            const bool picture = !empty && !wrapper;
            steps.push_back({ next.heading, picture ? next.net : nullptr, next.name, picture && !pictured });
            pictured = pictured || picture;
            if (empty || !m_job.exportPages)
                continue;
            const QList<Page *> &pages = next.net->pages;
            for (auto it = pages.crbegin(); it != pages.crend(); ++it) {
                if ((*it)->subNet)
                    pending.push_back({ (*it)->subNet.get(), subNetName(next.name, m_job.delimiter, *it),
                                        QStringLiteral("Exporting page ``%1'':").arg((*it)->displayName()) });
            }
        }
    }
    return steps;
}

void BatchConverter::exportNet(FileRun &file, const Step &step, const QString &fileName) const
{
    writeImages(file, step, fileName);
    file.writeDocumentBlock(step.net, step.name, fileName);
}

void BatchConverter::writeImages(FileRun &file, const Step &step, const QString &fileName) const
{
    Net *net = step.net;
    const QFileInfo input(file.inputPath);
    for (const QString &format : std::as_const(m_job.formats)) {
        // Stopped: what is written stays, whole; nothing more is started.
        if (stopRequested()) {
            file.skipped = true;
            file.log(BatchObserver::LogStyle::Error,
                     QStringLiteral("Stopped: the other outputs of this file were not written."));
            return;
        }
        Export::Format known;
        if (Export::findFormat(format, &known) && known.scope == Export::FormatScope::Net && !step.firstOfNet)
            continue;
        const QString path = m_outputDir + fileName + QLatin1Char('.') + format.toLower();
        // PNML written beside its input under the input's own name would
        // replace the file being converted, whatever the overwrite policy.
        if (QFileInfo::exists(path) && QFileInfo(path).canonicalFilePath() == input.canonicalFilePath()) {
            const QString reason = QStringLiteral("it is the input file; choose another output directory");
            ++file.counts.failed;
            file.log(BatchObserver::LogStyle::Error, outputFailedText(path, reason));
            file.outputFinished(path, BatchObserver::Outcome::Failed, reason);
            continue;
        }
        if (keepExisting(file, path)) {
            ++file.counts.kept;
            file.log(BatchObserver::LogStyle::Plain,
                     QStringLiteral("Not saving to ``%1'', file already exists.").arg(path));
            file.outputFinished(path, BatchObserver::Outcome::Kept, QString());
            continue;
        }
        QString reason;
        if (writeFormat(file, net, path, format, &reason)) {
            ++file.counts.written;
            file.log(BatchObserver::LogStyle::Plain, QStringLiteral("Saved as ") + format);
            file.outputFinished(path, BatchObserver::Outcome::Written, QString());
        } else {
            ++file.counts.failed;
            file.log(BatchObserver::LogStyle::Error, outputFailedText(path, reason));
            file.outputFinished(path, BatchObserver::Outcome::Failed, reason);
        }
    }
}

bool BatchConverter::keepExisting(FileRun &file, const QString &path) const
{
    if (!QFileInfo::exists(path))
        return false;
    switch (m_job.overwrite) {
    case BatchJob::Overwrite::Always:
        return false;
    case BatchJob::Overwrite::Never:
        return true;
    case BatchJob::Overwrite::Ask:
        return !file.replaceFile(path, BatchObserver::FileKind::Image);
    }
    return true;
}

bool BatchConverter::writeFormat(const FileRun &file, Net *net, const QString &path, const QString &format,
                                 QString *error) const
{
    Export::Format known;
    if (Export::findFormat(format, &known)) {
        // A raster image too large to allocate is refused with the zoom that
        // fits, worded for this front end; a page far too large before its
        // labels are placed.
        if (known.kind == Export::FormatKind::Raster
            && !Export::checkImageSize(net, file.props, m_job.zoomText, error, format))
            return false;
        return known.write(net, &file.props, path, error);
    }
    // Not in the table: the image writer says why it cannot write it.
    return Export::writeImage(net, &file.props, path, format, error);
}

} // namespace marula
