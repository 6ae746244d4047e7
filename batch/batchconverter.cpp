#include "batch/batchconverter.h"

#include "batch/batchdocument.h"
#include "batch/batchobserver.h"
#include "batch/filesafename.h"
#include "batch/latexwriter.h"
#include "export/export.h"
#include "layout/netlayout.h"
#include "export/exportformats.h"
#include "model/net.h"
#include "model/page.h"
#include "pnml/pnmlreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <vector>

namespace {

void letQtBreathe()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// True when no net of the file holds anything to draw.
bool allNetsEmpty(const PnmlReadResult &read)
{
    for (const auto &net : read.precedingNets)
        if (net && !net->isEmpty())
            return false;
    return !read.net || read.net->isEmpty();
}

} // namespace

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

BatchSummary BatchConverter::run()
{
    m_summary = BatchSummary();
    m_observer->progress(0);
    if (!prepareOutputDirectory() || !openDocument()) {
        m_summary.stopped = true;
        return m_summary;
    }
    m_job.props.setScale(m_job.zoomPercent / 100.0);

    const int count = int(m_job.files.size());
    int progress = 100;
    for (const QString &path : std::as_const(m_job.files)) {
        // The progress bar skips the step of a file that could not be opened.
        if (convertFile(path)) {
            m_observer->progress(progress / count);
            letQtBreathe();
        }
        progress += 100;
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
    if (target.exists() && !target.isFile() && !target.isDir()) {
        m_documentDirect.setFileName(path);
        m_documentDevice = &m_documentDirect;
    } else {
        m_documentFile.setFileName(path);
        m_documentDevice = &m_documentFile;
    }
    if (!m_documentDevice->open(QIODevice::WriteOnly | QIODevice::Text)) {
        m_observer->log(BatchObserver::LogStyle::Error,
                        QStringLiteral("Couldn't open LaTeX output file: ``%1''").arg(path));
        m_observer->outputFinished(path, BatchObserver::Outcome::Failed, m_documentDevice->errorString());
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
    // The file's own buffer too: a full disk shows only when it is written.
    if (m_documentStream.status() == QTextStream::Ok && m_documentDevice->flush()
        && m_documentDevice->error() == QFileDevice::NoError)
        return true;
    documentFailed(m_documentDevice->error() != QFileDevice::NoError ? m_documentDevice->errorString()
                                                                      : QStringLiteral("Write failed"));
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
    if (m_documentDevice == &m_documentDirect) {
        m_documentDirect.close();
    } else if (!m_documentFile.commit()) {
        documentFailed(m_documentFile.errorString());
        return false;
    }
    m_writingDocument = false;
    return true;
}

void BatchConverter::closeDocument()
{
    m_documentStream.setDevice(nullptr);
    m_documentStream.resetStatus();
    // Drops the temporary file (a cancelled commit closes the file and
    // removes it); an older document stays as it was.
    if (m_documentDevice == &m_documentFile) {
        if (m_documentFile.isOpen()) {
            m_documentFile.cancelWriting();
            m_documentFile.commit();
        }
    } else {
        m_documentDirect.close();
    }
    m_writingDocument = false;
}

bool BatchConverter::convertFile(const QString &path)
{
    m_observer->log(BatchObserver::LogStyle::Heading, path);
    PnmlReadResult read = readPnmlFile(path);
    switch (read.status) {
    case PnmlReadResult::FileError:
        ++m_summary.inputsFailed;
        m_observer->inputUnreadable(path, read.error);
        return false;
    case PnmlReadResult::ParseError:
        ++m_summary.inputsFailed;
        m_observer->log(BatchObserver::LogStyle::Error,
                        QStringLiteral("Parsing of input file failed: %1").arg(sentenceEnd(read.error)));
        m_observer->parseFailed(path, read.error);
        break;
    case PnmlReadResult::Ok: {
        m_observer->log(BatchObserver::LogStyle::Plain, QStringLiteral("Parse ok"));
        // Pages without positions are laid out before anything is drawn; a
        // missing Graphviz leaves their nodes at the origin and says so.
        const NetLayout::Result layout = NetLayout::layoutDocument(&read);
        if (layout.pagesLaidOut > 0)
            m_observer->log(BatchObserver::LogStyle::Plain, layout.computed());
        if (!layout.notice.isEmpty()) {
            m_observer->log(BatchObserver::LogStyle::Error, layout.notice);
            m_observer->layoutFailed(path, layout.notice);
        }
        // A file that gives no picture at all is reported, so that a script
        // does not take silence for success.
        if (!read.net) {
            ++m_summary.inputsEmpty;
            m_observer->log(BatchObserver::LogStyle::Plain, QStringLiteral("No net found in input file"));
            m_observer->nothingToConvert(path, QStringLiteral("the file holds no net"));
        } else if (allNetsEmpty(read)) {
            ++m_summary.inputsEmpty;
            const QString reason = QStringLiteral("its net holds no places, transitions, pages, arcs or comments");
            m_observer->log(BatchObserver::LogStyle::Error,
                            QStringLiteral("Nothing to draw: %1.").arg(reason));
            m_observer->nothingToConvert(path, reason);
        } else {
            exportNets(read, netNameOfFile(path));
        }
        break;
    }
    }
    return true;
}

void BatchConverter::exportNets(const PnmlReadResult &read, const QString &fileNetName)
{
    QList<Net *> nets;
    for (const std::unique_ptr<Net> &net : read.precedingNets)
        nets.append(net.get());
    nets.append(read.net.get());
    if (nets.size() == 1) {
        exportNet(nets.first(), fileNetName);
        return;
    }
    const QList<const Net *> views(nets.cbegin(), nets.cend());
    const QStringList names = netNamesOfFile(fileNetName, m_job.delimiter, views);
    for (qsizetype i = 0; i < nets.size(); ++i) {
        const Net *net = nets.at(i);
        m_observer->log(BatchObserver::LogStyle::Plain,
                        QStringLiteral("Exporting net ``%1'':").arg(net->name.isEmpty() ? net->id : net->name));
        exportNet(nets.at(i), names.at(i));
    }
}

void BatchConverter::exportNet(Net *net, const QString &name)
{
    // Depth first in the file's order, as a recursion would go, but from a
    // list of its own: pages nest as deep as the file says.
    struct Pending {
        Net *net;
        QString name;
        const Page *page; // null for the net the walk starts from
    };
    std::vector<Pending> pending{ { net, name, nullptr } };
    while (!pending.empty()) {
        const Pending next = std::move(pending.back());
        pending.pop_back();
        if (next.page) {
            m_observer->log(BatchObserver::LogStyle::Plain,
                            QStringLiteral("Exporting page ``%1'':").arg(next.page->displayName()));
        }
        if (next.net->isEmpty())
            continue;
        writeImages(next.net, next.name);
        if (m_writingDocument) {
            m_document->writeNetBlock(m_documentStream, next.net, next.name);
            documentWritten();
        }
        if (!m_job.exportPages)
            continue;
        const QList<Page *> &pages = next.net->pages;
        for (auto it = pages.crbegin(); it != pages.crend(); ++it) {
            if ((*it)->subNet)
                pending.push_back({ (*it)->subNet.get(), subNetName(next.name, m_job.delimiter, *it), *it });
        }
    }
}

void BatchConverter::writeImages(Net *net, const QString &name)
{
    for (const QString &format : std::as_const(m_job.formats)) {
        const QString path = outputPath(m_outputDir, name, format);
        if (keepExisting(path)) {
            ++m_summary.kept;
            m_observer->log(BatchObserver::LogStyle::Plain,
                            QStringLiteral("Not saving to ``%1'', file already exists.").arg(path));
            m_observer->outputFinished(path, BatchObserver::Outcome::Kept, QString());
            continue;
        }
        QString reason;
        if (writeFormat(net, path, format, &reason)) {
            ++m_summary.written;
            m_observer->log(BatchObserver::LogStyle::Plain, QStringLiteral("Saved as ") + format);
            m_observer->outputFinished(path, BatchObserver::Outcome::Written, QString());
        } else {
            ++m_summary.failed;
            m_observer->log(BatchObserver::LogStyle::Error, outputFailedText(path, reason));
            m_observer->outputFinished(path, BatchObserver::Outcome::Failed, reason);
        }
        letQtBreathe();
    }
}

bool BatchConverter::keepExisting(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    switch (m_job.overwrite) {
    case BatchJob::Overwrite::Always:
        return false;
    case BatchJob::Overwrite::Never:
        return true;
    case BatchJob::Overwrite::Ask:
        return !m_observer->replaceFile(path, BatchObserver::FileKind::Image);
    }
    return true;
}

bool BatchConverter::writeFormat(Net *net, const QString &path, const QString &format, QString *error)
{
    Export::Format known;
    if (Export::findFormat(format, &known)) {
        // A raster image too large to allocate is refused with the zoom that
        // fits, worded for this front end; a page far too large before its
        // labels are placed.
        if (known.kind == Export::FormatKind::Raster
            && !Export::checkImageSize(net, m_job.props, m_job.zoomText, error))
            return false;
        return known.write(net, &m_job.props, path, error);
    }
    // Not in the table: the image writer says why it cannot write it.
    return Export::writeImage(net, &m_job.props, path, format, error);
}
