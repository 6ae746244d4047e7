#include "app/fileloader.h"

#include "layout/drawablenets.h"
#include "model/net.h"
#include "render/labelplacer.h"
#include "render/netrenderstate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace marula {

FileLoader::FileLoader(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

FileLoader::~FileLoader()
{
    // A load still running answers nobody, and stops.
    ++m_ticket;
    stopReading();
}

void FileLoader::load(const QString &fileName)
{
    // A load already running is superseded: it stops, and its answer will
    // be dropped.
    const quint64 ticket = ++m_ticket;
    stopReading();
    const auto cancel = std::make_shared<std::atomic_bool>(false);
    m_readCancel = cancel;
    m_loading = true;

    // The reader keeps no global state and the nets it makes belong to it
    // until they are handed over here, on the GUI thread. If the window
    // goes meanwhile, the answer finds no one and the nets go with it.
    const QPointer<FileLoader> self(this);
    QCoreApplication *app = QCoreApplication::instance();
    // The layout's own Cancel, in its progress box, stops the layout only:
    // the file still opens.
    const auto layoutCancel = std::make_shared<std::atomic_bool>(false);
    QThreadPool::globalInstance()->start([fileName, ticket, self, app, cancel, layoutCancel] {
        // Calls the loader on the GUI thread, if this load is still its.
        auto tell = [ticket, self, app](std::function<void(FileLoader *)> call) {
            QMetaObject::invokeMethod(
                app,
                [ticket, self, call = std::move(call)] {
                    if (self && self->m_ticket == ticket)
                        call(self);
                },
                Qt::QueuedConnection);
        };
        LoadOptions options;
        options.cancel = cancel.get();
        options.layout.cancel = layoutCancel.get();
        options.layoutStarting = [tell, layoutCancel] {
            tell([layoutCancel](FileLoader *loader) { loader->startLayoutProgress(layoutCancel); });
        };
        options.layout.progress = [tell](int done, int pages) {
            tell([done, pages](FileLoader *loader) { loader->showLayoutProgress(done, pages); });
        };
        auto result = std::make_shared<DrawableNets>(loadDrawableNets(fileName, options));
        // The extent of every page, labels aside, is wanted each time its
        // labels are sent to be placed: found here, where the nets are
        // still this thread's.
        if (result->read.status == PnmlReadResult::Ok) {
            for (const std::unique_ptr<Net> &net : result->read.precedingNets)
                rememberElementExtents(net.get());
            rememberElementExtents(result->read.net.get());
        }
        tell([fileName, result](FileLoader *loader) {
            loader->finish(fileName, &result->read, result->layout.summary());
        });
    });
}

void FileLoader::startLayoutProgress(const std::shared_ptr<std::atomic_bool> &cancel)
{
    // Graphviz may take seconds on a large page; the window stays usable
    // meanwhile, and after a moment this box offers to stop it (the pages
    // not yet done are then set out in rows).
    delete m_layoutProgress;
    auto *dialog = new QProgressDialog(tr("Computing positions with Graphviz..."), tr("Cancel"), 0, 0, m_window);
    dialog->setWindowTitle(QStringLiteral("Marula"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->reset();
    connect(dialog, &QProgressDialog::canceled, dialog, [cancel] { cancel->store(true); });
    QTimer::singleShot(400, dialog, &QWidget::show);
    m_layoutProgress = dialog;
}

void FileLoader::showLayoutProgress(int pagesDone, int pages)
{
    if (!m_layoutProgress)
        return;
    m_layoutProgress->setMaximum(pages);
    m_layoutProgress->setValue(pagesDone);
}

bool FileLoader::cancel()
{
    if (!m_loading)
        return false;
    ++m_ticket;
    stopReading();
    end();
    return true;
}

void FileLoader::stopReading()
{
    delete m_layoutProgress;
    if (m_readCancel)
        m_readCancel->store(true);
    m_readCancel.reset();
}

void FileLoader::end()
{
    m_loading = false;
    delete m_layoutProgress;
    emit stopped();
}

void FileLoader::finish(const QString &fileName, PnmlReadResult *result, const QString &layoutSummary)
{
    m_readCancel.reset();
    end();
    switch (result->status) {
    case PnmlReadResult::Ok:
        emit read(fileName, result, layoutSummary);
        return;
    case PnmlReadResult::Cancelled:
        // Only a load that is no longer waited for stops; nothing to say.
        break;
    case PnmlReadResult::FileError:
        QMessageBox::warning(m_window, QStringLiteral("Marula"),
                             tr("Cannot read file %1:\n%2.").arg(fileName, result->error));
        break;
    case PnmlReadResult::ParseError:
        QMessageBox::warning(m_window, tr("PNML parse error"), tr("Cannot open %1:\n%2").arg(fileName, result->error));
        break;
    }
    emit failed();
}

FileWatch::FileWatch(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_watcher(new QFileSystemWatcher(this))
    , m_settle(new QTimer(this))
{
    m_settle->setSingleShot(true);
    m_settle->setInterval(150);
    connect(m_settle, &QTimer::timeout, this, &FileWatch::check);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::fileChanged);
    // A file saved by writing another and renaming it over the first
    // leaves the watcher without its path: the folder tells.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::fileChanged);
}

FileWatch::Stamp FileWatch::stampOf(const QString &fileName)
{
    const QFileInfo info(fileName);
    return { info.lastModified(), info.size(), info.exists() };
}

void FileWatch::watch(const QString &fileName)
{
    m_settle->stop();
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    m_fileName = fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath();
    m_seen = m_fileName.isEmpty() ? Stamp() : stampOf(m_fileName);
    if (m_fileName.isEmpty())
        return;
    m_watcher->addPath(m_fileName);
    m_watcher->addPath(QFileInfo(m_fileName).absolutePath());
}

void FileWatch::fileChanged()
{
    // Watched anew when it was replaced.
    if (!m_fileName.isEmpty() && !m_watcher->files().contains(m_fileName) && QFileInfo::exists(m_fileName))
        m_watcher->addPath(m_fileName);
    m_settle->start();
}

void FileWatch::check()
{
    if (m_fileName.isEmpty() || m_asking)
        return;
    // Not while a dialog is open: an export or a print under way still
    // works on the nets a reload would replace. Asked once it closes.
    if (QApplication::activeModalWidget()) {
        m_settle->start();
        return;
    }
    const Stamp now = stampOf(m_fileName);
    if (now == m_seen)
        return;
    // Remembered before asking: the file may change again while the
    // question is open, and the user is to be asked once per change.
    m_seen = now;

    const QString asked = m_fileName;
    QMessageBox box(QMessageBox::Question, tr("File modified"),
                    tr("%1 has been modified. Reload?").arg(QFileInfo(asked).fileName()), QMessageBox::NoButton,
                    m_window);
    QPushButton *reload = box.addButton(tr("Reload"), QMessageBox::AcceptRole);
    box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(reload);
    m_asking = true;
    box.exec();
    m_asking = false;
    // Another file opened meanwhile: the answer was about the one before.
    if (box.clickedButton() == reload && asked == m_fileName)
        emit reloadRequested(asked);
}

} // namespace marula
