#include "app/mainwindow.h"

#include "app/drawwidget.h"
#include "app/messagelist.h"
#include "app/overviewwidget.h"
#include "app/picturecopy.h"
#include "app/printpreview.h"
#include "app/pagetree.h"
#include "app/statusbar.h"
#include "app/viewzoom.h"
#include "app/versiondialog.h"
#include "app/batchconvertdialog.h"
#include "export/export.h"
#include "export/exportformats.h"
#include "export/temporaryfiles.h"
#include "layout/drawablenets.h"
#include "model/net.h"
#include "model/page.h"
#include "prefs/prefdialog.h"
#include "render/labelplacer.h"
#include "render/netrenderstate.h"
#include "render/resourcenames.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPointer>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QToolBar>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <algorithm>
#include <functional>

#include <atomic>

// The resources sit in the widget library, which is static, so they have to
// be registered by name; the macro cannot be used inside a class scope.
static void initResources()
{
    Q_INIT_RESOURCE(marula);
}

namespace {

const QString KeyMainWindowState = QStringLiteral("General/MainWindowState");
const QString KeyMainWindowSize = QStringLiteral("General/MainWindowSize");
const QString KeyMainWindowGeometry = QStringLiteral("General/MainWindowGeometry");
const QString KeyRecentFiles = QStringLiteral("General/RecentFiles");
const QString KeyLastPath = QStringLiteral("General/LastPath");
const QString KeyLastExportPath = QStringLiteral("General/LastExportPath");
const QString KeyLastImageFormat = QStringLiteral("General/LastImageFormat");
const QString KeyShowToolTips = QStringLiteral("General/ShowToolTips");

const int StatusTimeout = 2000;
const int MaxRecentFiles = 10;
// How many average characters the status bar's texts ask room for; they
// take less, elided, in a narrow window.
const int PathLabelChars = 40;
const int SummaryLabelChars = 60;
const int LayoutLabelChars = 50;

bool isPnmlFile(const QUrl &url)
{
    return url.isLocalFile() && url.toLocalFile().endsWith(QLatin1String(".pnml"), Qt::CaseInsensitive);
}

// Every net of the hierarchy below and including `net`, parents first.
void forEachPage(Net *net, const std::function<void(Net *)> &visit)
{
    visit(net);
    for (const Page *page : std::as_const(net->pages)) {
        if (page->subNet)
            forEachPage(page->subNet.get(), visit);
    }
}

} // namespace

MainWindow::MainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , ui(std::make_unique<Ui::MainWindow>())
{
    m_fileName = QLatin1String("");
    initResources();
    ui->setupUi(this);
    // Replaces (and deletes) the form's status bar.
    m_statusBar = new StatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusbar"));
    setStatusBar(m_statusBar);

    m_drawWidget = new DrawWidget(&m_props);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setBackgroundRole(QPalette::Base);
    m_scrollArea->setWidget(m_drawWidget);
    // A page smaller than the view sits in its middle.
    m_scrollArea->setAlignment(Qt::AlignCenter);
    // Replaces (and deletes) the form's placeholder.
    setCentralWidget(m_scrollArea);

    connect(m_drawWidget, &DrawWidget::netAboutToChange, this, [this](Net *from, Net *) {
        m_leftViews.insert(from->renderState().cacheKey(), { m_props.scale(), scrollPosition() });
    });
    connect(m_drawWidget, &DrawWidget::steppingOut, this, [this](Net *from) { m_steppingOutOf = from; });
    connect(m_drawWidget, &DrawWidget::netChanged, this, &MainWindow::pageOpened);
    connect(m_drawWidget, &DrawWidget::netChanged, this, &MainWindow::shownNetChanged);
    connect(m_drawWidget, &DrawWidget::labelsPendingChanged, this, &MainWindow::setLabelsPending);
    connect(m_drawWidget, &DrawWidget::labelsArrivedFor, this, &MainWindow::keepViewAfterLabels);
    connect(m_drawWidget, &DrawWidget::panRequested, this, &MainWindow::panBy);
    connect(m_drawWidget, &DrawWidget::zoomRequested, this, [this](double factor, const QPointF &widgetPos) {
        zoomAbout(m_props.scale() * factor, m_drawWidget->mapTo(m_scrollArea->viewport(), widgetPos.toPoint()));
    });
    for (QScrollBar *bar : { m_scrollArea->horizontalScrollBar(), m_scrollArea->verticalScrollBar() }) {
        connect(bar, &QScrollBar::valueChanged, this, &MainWindow::updateOverview);
        connect(bar, &QScrollBar::rangeChanged, this, &MainWindow::updateOverview);
    }

    setUpDocks();
    setUpFindBar();
    setUpSelection();
    ui->menuView->addAction(ui->dockWidget->toggleViewAction());
    ui->menuView->addAction(findChild<QDockWidget *>(QStringLiteral("overviewDock"))->toggleViewAction());
    ui->menuView->addAction(findChild<QDockWidget *>(QStringLiteral("messagesDock"))->toggleViewAction());
    ui->menuView->addAction(m_propertiesDock->toggleViewAction());
    ui->menuView->addSeparator();
    ui->menuView->addAction(ui->toolBar->toggleViewAction());
    ui->menuView->addAction(findChild<QToolBar *>(QStringLiteral("findToolBar"))->toggleViewAction());
    setUpStatusBar();
    setUpShortcuts();
    mirrorCheckBoxes();
    setAcceptDrops(true);

    setNetActionsEnabled(false);

    const QSettings settings;
    restoreState(settings.value(KeyMainWindowState).toByteArray(), 0);
    resize(settings.value(KeyMainWindowSize, QSize(800, 600)).toSize());
    restoreGeometry(settings.value(KeyMainWindowGeometry).toByteArray());
    m_recentFiles = settings.value(KeyRecentFiles).toStringList();
    updateRecentMenu();
    m_lastPath = settings.value(KeyLastPath, QDir::currentPath()).toString();
    m_lastExportPath = settings.value(KeyLastExportPath, QDir::currentPath()).toString();
    m_lastImageFormat = settings.value(KeyLastImageFormat, QStringLiteral("png")).toString();
    // The slots are connected already, so a stored value that differs from
    // the form's state reaches the drawing widget and the properties.
    ui->toolTipsCheckBox->setChecked(settings.value(KeyShowToolTips, false).toBool());

    m_props.loadSettings();
    ui->namesCheckBox->setChecked(m_props.option(Resource::Option::ShowNames));
    ui->rolesCheckBox->setChecked(m_props.option(Resource::Option::ShowRoles));
    ui->inscriptionsCheckBox->setChecked(m_props.option(Resource::Option::ShowInscriptions));
    updateZoomLabel();

    applyBackground();

    connect(ui->actionQuit, &QAction::triggered, this, &MainWindow::close);
}

MainWindow::~MainWindow()
{
    // A load still running answers nobody, and stops.
    ++m_loadTicket;
    stopReading();
    // The net goes before the window's children; the widget must not be
    // left pointing at it.
    m_drawWidget->setNet(nullptr);
    // Destroying the children hides the docks, and a dock that hides tells
    // its listeners: this window is no longer one by then.
    for (QDockWidget *dock : findChildren<QDockWidget *>())
        disconnect(dock, nullptr, this, nullptr);
}

void MainWindow::applyBackground()
{
    QPalette palette = m_scrollArea->palette();
    palette.setBrush(QPalette::All, QPalette::Base, m_props.brush(Resource::Brush::Background));
    m_scrollArea->setPalette(palette);
}

void MainWindow::setNetActionsEnabled(bool enabled)
{
    for (QAction *action : { ui->actionExportPDF, ui->actionExportEPS, ui->actionExportSVG,
                             ui->actionExportRaster, ui->actionPrint, ui->actionZoomIn,
                             ui->actionZoomOut, ui->actionZoomFull, ui->actionFitToWindow,
                             ui->actionZoomFitWidth, ui->actionParentPage, ui->actionFind,
                             ui->actionReload, ui->actionCopy, ui->actionPrintPreview, ui->actionSaveAsPnml })
        action->setEnabled(enabled);
    ui->menuLayOutAgain->setEnabled(enabled);
    ui->actionUndoLayout->setEnabled(enabled && m_layoutHistory.canUndo(m_drawWidget->net()));
}

void MainWindow::loadFile(const QString &fileName)
{
    // A load already running is superseded: it stops, and its answer will
    // be dropped.
    const quint64 ticket = ++m_loadTicket;
    stopReading();
    const auto cancel = std::make_shared<std::atomic_bool>(false);
    m_readCancel = cancel;
    m_loadingPlace = std::move(m_pendingPlace);
    m_loading = true;
    m_loadProgress->show();
    m_cancelLoadButton->show();
    statusBar()->showMessage(tr("Loading %1...").arg(QFileInfo(fileName).fileName()));

    // The reader keeps no global state and the nets it makes belong to it
    // until they are handed over here, on the GUI thread. If the window
    // goes meanwhile, the answer finds no one and the nets go with it.
    const QPointer<MainWindow> self(this);
    QCoreApplication *app = QCoreApplication::instance();
    // The layout's own Cancel, in its progress box, stops the layout only:
    // the file still opens.
    const auto layoutCancel = std::make_shared<std::atomic_bool>(false);
    QThreadPool::globalInstance()->start([fileName, ticket, self, app, cancel, layoutCancel] {
        // Calls the window on the GUI thread, if this load is still its.
        auto tell = [ticket, self, app](std::function<void(MainWindow *)> call) {
            QMetaObject::invokeMethod(
                app,
                [ticket, self, call = std::move(call)] {
                    if (self && self->m_loadTicket == ticket)
                        call(self);
                },
                Qt::QueuedConnection);
        };
        LoadOptions options;
        options.cancel = cancel.get();
        options.layout.cancel = layoutCancel.get();
        options.layoutStarting = [tell, layoutCancel] {
            tell([layoutCancel](MainWindow *window) { window->startLayoutProgress(layoutCancel); });
        };
        options.layout.progress = [tell](int done, int pages) {
            tell([done, pages](MainWindow *window) { window->showLayoutProgress(done, pages); });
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
        tell([fileName, result](MainWindow *window) {
            window->finishLoad(fileName, &result->read, result->layout.summary());
        });
    });
}

void MainWindow::startLayoutProgress(const std::shared_ptr<std::atomic_bool> &cancel)
{
    // Graphviz may take seconds on a large page; the window stays usable
    // meanwhile, and after a moment this box offers to stop it (the pages
    // not yet done are then set out in rows).
    delete m_layoutProgress;
    auto *dialog = new QProgressDialog(tr("Computing positions with Graphviz..."), tr("Cancel"), 0, 0, this);
    dialog->setWindowTitle(QStringLiteral("Marula"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->reset();
    connect(dialog, &QProgressDialog::canceled, dialog, [cancel] { cancel->store(true); });
    QTimer::singleShot(400, dialog, &QWidget::show);
    m_layoutProgress = dialog;
}

void MainWindow::showLayoutProgress(int pagesDone, int pages)
{
    if (!m_layoutProgress)
        return;
    m_layoutProgress->setMaximum(pages);
    m_layoutProgress->setValue(pagesDone);
}

void MainWindow::cancelLoad()
{
    if (!m_loading)
        return;
    ++m_loadTicket;
    stopReading();
    m_loadingPlace.reset();
    endLoadProgress();
    statusBar()->showMessage(tr("Loading cancelled"), StatusTimeout);
    emit loadFinished(false);
}

void MainWindow::stopReading()
{
    delete m_layoutProgress;
    if (m_readCancel)
        m_readCancel->store(true);
    m_readCancel.reset();
}

void MainWindow::endLoadProgress()
{
    m_loading = false;
    delete m_layoutProgress;
    m_loadProgress->hide();
    m_cancelLoadButton->hide();
    statusBar()->clearMessage();
}

void MainWindow::finishLoad(const QString &fileName, PnmlReadResult *result, const QString &layout)
{
    m_readCancel.reset();
    endLoadProgress();
    if (result->status == PnmlReadResult::Cancelled) {
        // Only a load that is no longer waited for stops; nothing to say.
        m_loadingPlace.reset();
        emit loadFinished(false);
        return;
    }
    if (result->status == PnmlReadResult::FileError) {
        m_loadingPlace.reset();
        QMessageBox::warning(this, QStringLiteral("Marula"),
                             tr("Cannot read file %1:\n%2.").arg(fileName, result->error));
        emit loadFinished(false);
        return;
    }
    if (result->status == PnmlReadResult::ParseError) {
        m_loadingPlace.reset();
        QMessageBox::warning(this, tr("PNML parse error"), result->error);
        emit loadFinished(false);
        return;
    }

    const QFileInfo info(fileName);
    statusBar()->showMessage(tr("File loaded"), StatusTimeout);
    setLayoutNotice(layout);
    setWindowTitle(tr("%1 - Marula").arg(info.fileName()));
    setNetActionsEnabled(true);
    m_fileName = fileName;
    m_lastModified = info.lastModified();
    m_lastPath = info.absolutePath();

    takeNets(result);
    showDiagnostics(*result);
    addRecentFile(fileName);
    emit loadFinished(true);
}

void MainWindow::takeNets(PnmlReadResult *result)
{
    const std::unique_ptr<ViewPlace> place = std::move(m_loadingPlace);
    m_lastMatch = nullptr;
    Net *first = result->precedingNets.empty() ? result->net.get() : result->precedingNets.front().get();

    // The widget lets go of the old nets before they go; the tree, which
    // points into the old nets too, is refilled before any event can reach
    // it.
    // The pages laid out again go with their nets.
    m_layoutHistory.clear();
    auto nets = std::make_shared<LoadedNets>();
    nets->net = std::move(result->net);
    nets->preceding = std::move(result->precedingNets);
    m_drawWidget->setNetOwner(nets);
    m_drawWidget->setNet(first ? openingPage(first) : nullptr);
    std::shared_ptr<LoadedNets> old = std::exchange(m_nets, nets);
    m_firstNetName = result->netName;
    fillTree(result->netName);
    // A large file takes a while to free: a worker does it (nothing of a
    // net touches the screen's caches off the GUI thread).
    if (old)
        QThreadPool::globalInstance()->start([old]() mutable { old.reset(); });

    if (place)
        restorePlace(*place);
    shownNetChanged(m_drawWidget->net());
}

void MainWindow::fillTree(const QString &firstNetName)
{
    m_firstNetName = firstNetName;
    ui->hierarchyTreeWidget->clear();
    for (Net *top : topNets()) {
        auto *item = new QTreeWidgetItem(ui->hierarchyTreeWidget);
        item->setText(0, netTitle(top));
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(top)));
        item->setExpanded(true);
        fillPageTree(*top, item);
    }
}

QList<Net *> MainWindow::topNets() const
{
    QList<Net *> nets;
    if (!m_nets)
        return nets;
    for (const std::unique_ptr<Net> &net : m_nets->preceding)
        nets.append(net.get());
    if (m_nets->net)
        nets.append(m_nets->net.get());
    return nets;
}

QString MainWindow::netTitle(const Net *top) const
{
    if (!top->name.isEmpty())
        return top->name;
    if (!m_nets || m_nets->preceding.empty())
        return m_firstNetName.isNull() ? tr("(root)") : m_firstNetName;
    // Several nets: each must be told from the others.
    return top->id.isEmpty() ? tr("(root)") : top->id;
}

Net *MainWindow::openingPage(Net *top)
{
    // Files of the standard put every node into one page at the top, some
    // into a page inside that; a picture of one box says nothing.
    return openingNet(top);
}

void MainWindow::showDiagnostics(const PnmlReadResult &result)
{
    m_messagesTimer->stop();
    m_messagesView->clear();
    m_pendingMessages = messageLines(m_fileName, result);
    m_nextMessage = 0;
    appendMessages();
    // What was read past on purpose loses nothing: it is listed, not
    // counted here.
    m_diagnosticCount = result.diagnosticCount;
    m_problemCount = result.notices.size();
    updateSummary();
}

void MainWindow::appendMessages()
{
    // Some tens of milliseconds of the GUI thread each.
    const qsizetype batch = 500;
    const qsizetype end = std::min(m_pendingMessages.size(), m_nextMessage + batch);
    QString text = m_pendingMessages.mid(m_nextMessage, end - m_nextMessage).join(QLatin1Char('\n'));
    if (m_nextMessage > 0)
        text.prepend(QLatin1Char('\n'));
    // A cursor of its own leaves the view where the user put it.
    QTextCursor cursor(m_messagesView->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    m_nextMessage = end;
    if (m_nextMessage < m_pendingMessages.size()) {
        m_messagesTimer->start();
    } else {
        m_pendingMessages.clear();
        m_nextMessage = 0;
    }
}

void MainWindow::updateSummary()
{
    QStringList parts;
    if (m_problemCount == 1)
        parts << tr("1 problem in this file");
    else if (m_problemCount > 1)
        parts << tr("%1 problems in this file").arg(m_problemCount);
    if (m_diagnosticCount == 1)
        parts << tr("1 element of this file was not understood");
    else if (m_diagnosticCount > 1)
        parts << tr("%1 elements of this file were not understood").arg(m_diagnosticCount);
    const Net *shown = m_drawWidget->net();
    const int unplaced = shown && !m_drawWidget->labelsPending() ? shown->renderState().labelPlacer->unplacedCount() : 0;
    if (unplaced == 1)
        parts << tr("1 label could not be placed");
    else if (unplaced > 1)
        parts << tr("%1 labels could not be placed").arg(unplaced);
    m_diagnosticsLabel->setText(parts.join(QLatin1String("; ")));
    m_diagnosticsLabel->setVisible(!parts.isEmpty());
}

void MainWindow::enterEvent(QEnterEvent *event)
{
    QMainWindow::enterEvent(event);
    if (m_fileName.isEmpty())
        return;
    const QDateTime modified = QFileInfo(m_fileName).lastModified();
    if (modified == m_lastModified)
        return;
    // Remembered before asking: the pointer may leave and re-enter while the
    // question is open, and the user is to be asked once per change.
    m_lastModified = modified;

    QMessageBox box(QMessageBox::Question, tr("File modified"),
                    tr("%1 has been modified. Reload?").arg(QFileInfo(m_fileName).fileName()),
                    QMessageBox::NoButton, this);
    QPushButton *reload = box.addButton(tr("Reload"), QMessageBox::AcceptRole);
    box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(reload);
    box.exec();
    if (box.clickedButton() == reload)
        reloadFile();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (std::exchange(m_openedWhileHidden, false))
        showOpenedPage();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    cancelLoad();
    // Nothing is shown any more: labels being placed are not awaited.
    m_drawWidget->stopPlacing();
    QSettings settings;
    settings.setValue(KeyMainWindowState, saveState(0));
    settings.setValue(KeyMainWindowSize, size());
    settings.setValue(KeyMainWindowGeometry, saveGeometry());
    settings.setValue(KeyLastPath, m_lastPath);
    settings.setValue(KeyLastExportPath, m_lastExportPath);
    settings.setValue(KeyLastImageFormat, m_lastImageFormat);
    settings.setValue(KeyShowToolTips, ui->toolTipsCheckBox->isChecked());
    m_props.saveSettings();
    event->accept();
}

void MainWindow::on_actionOpen_triggered()
{
    const QString name = QFileDialog::getOpenFileName(this, tr("Choose a PNML file"), m_lastPath,
                                                      tr("PNML files (*.pnml)"));
    if (!name.isEmpty())
        loadFile(name);
}

QString MainWindow::exportProposal(const QString &suffix) const
{
    QString path = m_lastExportPath;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // Named after the loaded file even while a sub-page is shown.
    return path + QFileInfo(m_fileName).baseName() + suffix;
}

void MainWindow::reportExport(bool ok, const QString &path, const QString &reason)
{
    m_lastExportPath = QFileInfo(path).absolutePath();
    if (ok) {
        statusBar()->showMessage(tr("Image exported"), StatusTimeout);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Marula"), tr("Exporting to file ``%1'' failed.").arg(path),
                    QMessageBox::Ok, this);
    if (!reason.isEmpty())
        box.setInformativeText(reason.left(1).toUpper() + reason.mid(1) + QLatin1Char('.'));
    box.exec();
}

void MainWindow::exportVector(const QString &caption, const QString &formatName)
{
    Net *shown = m_drawWidget->net();
    if (!shown)
        return;
    Export::Format format;
    if (!Export::findFormat(formatName, &format))
        return;
    const QString path = QFileDialog::getSaveFileName(this, caption, exportProposal(QLatin1Char('.') + format.suffix),
                                                      format.filter);
    if (path.isEmpty())
        return;
    QString reason;
    const bool ok = format.write(shown, &m_props, path, &reason);
    reportExport(ok, path, reason);
}

void MainWindow::on_actionExportPDF_triggered()
{
    exportVector(tr("Export PDF"), QStringLiteral("PDF"));
}

void MainWindow::on_actionExportEPS_triggered()
{
    exportVector(tr("Export EPS"), QStringLiteral("EPS"));
}

void MainWindow::on_actionExportSVG_triggered()
{
    exportVector(tr("Export SVG"), QStringLiteral("SVG"));
}

void MainWindow::on_actionExportRaster_triggered()
{
    Net *shown = m_drawWidget->net();
    if (!shown)
        return;
    const QList<Export::Format> formats = Export::rasterFormats();
    QStringList filters;
    for (const Export::Format &format : formats)
        filters.append(format.filter);
    Export::Format last;
    QString selectedFilter = Export::findFormat(m_lastImageFormat, &last) ? last.filter : filters.value(0);
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export raster image"),
        exportProposal(QLatin1Char('.') + m_lastImageFormat.toLower()),
        filters.join(QLatin1String(";;")), &selectedFilter);
    if (path.isEmpty())
        return;
    // The chosen filter decides the format, whatever suffix was typed.
    const auto chosen = std::find_if(formats.cbegin(), formats.cend(),
                                     [&selectedFilter](const Export::Format &f) { return f.filter == selectedFilter; });
    if (chosen != formats.cend())
        m_lastImageFormat = chosen->name;
    QString reason;
    const bool ok = Export::writeImage(shown, &m_props, path, m_lastImageFormat, &reason);
    reportExport(ok, path, reason);
}

void MainWindow::on_actionPrint_triggered()
{
    Net *shown = m_drawWidget->net();
    if (!shown)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;

    DrawProps props = m_props;
    props.prepareForVectorOutput();
    // The whole drawing, margins included, spans the page's width or height.
    // The page is sized with the labels placed on the printer's metrics,
    // measured on a stand-in (a PDF printer of the same resolution writing
    // to a file thrown away), and the drawing keeps that placement; on a
    // printer whose metrics differ after all it places them again.
    recallLabels(shown);
    QSize size;
    {
        QTemporaryFile discarded;
        QPrinter kind(QPrinter::HighResolution);
        kind.setOutputFormat(QPrinter::PdfFormat);
        kind.setResolution(printer.resolution());
        QPainter measuring;
        TemporaryFileGuard guard;
        if (discarded.open()) {
            kind.setOutputFileName(discarded.fileName());
            guard.watch(discarded.fileName());
        }
        size = shown->pageSize(props, discarded.isOpen() && measuring.begin(&kind) ? &measuring : nullptr);
    }
    props.fitToPage(size, printer.width(), printer.height());
    shown->draw(&printer, props, true);
    statusBar()->showMessage(tr("Image printed"), StatusTimeout);
}

void MainWindow::on_actionPreferences_triggered()
{
    PrefDialog dialog(&m_props, this);
    connect(&dialog, &PrefDialog::applied, this, &MainWindow::updateAll);
    // Apply has repainted already; OK stores without signalling.
    if (dialog.exec() == QDialog::Accepted)
        updateAll();
}

void MainWindow::on_actionBatchConvert_triggered()
{
    // A new dialog for every use starts from the stored options and the
    // drawing properties as last applied.
    BatchConvertDialog dialog(m_props, this);
    dialog.exec();
}

void MainWindow::on_actionZoomIn_triggered()
{
    if (m_props.scale() * ViewZoom::Step >= ViewZoom::Max)
        return;
    zoomAboutCentre(m_props.scale() * ViewZoom::Step);
}

void MainWindow::on_actionZoomOut_triggered()
{
    if (m_props.scale() / ViewZoom::Step <= ViewZoom::MinStep)
        return;
    zoomAboutCentre(m_props.scale() / ViewZoom::Step);
}

void MainWindow::on_actionZoomFull_triggered()
{
    zoomAboutCentre(1.0);
}

void MainWindow::on_actionFitToWindow_triggered()
{
    fitPage(false);
}

void MainWindow::on_actionZoomFitWidth_triggered()
{
    fitPage(true);
}

void MainWindow::zoomChanged()
{
    setNetsDirty(Net::PictureStale);
    m_drawWidget->updateSize();
    updateZoomLabel();
    updateOverview();
}

void MainWindow::on_actionAbout_triggered()
{
    showVersionDialog(this);
}

void MainWindow::on_actionAboutQt_triggered()
{
    QMessageBox::aboutQt(this);
}

void MainWindow::on_namesCheckBox_toggled(bool checked)
{
    m_props.setOption(Resource::Option::ShowNames, checked);
    setNetsDirty(Net::PlacementStale);
    // Labels take part in the page's extent, so the size may change too.
    m_drawWidget->updateSize();
}

void MainWindow::on_rolesCheckBox_toggled(bool checked)
{
    m_props.setOption(Resource::Option::ShowRoles, checked);
    setNetsDirty(Net::PlacementStale);
    m_drawWidget->updateSize();
}

void MainWindow::on_inscriptionsCheckBox_toggled(bool checked)
{
    m_props.setOption(Resource::Option::ShowInscriptions, checked);
    // The inscriptions are labels of their own: they come and go.
    setNetsDirty(Net::LabelsStale | Net::PlacementStale);
    m_drawWidget->updateSize();
}

void MainWindow::on_toolTipsCheckBox_toggled(bool checked)
{
    m_drawWidget->setShowToolTips(checked);
}

void MainWindow::on_hierarchyTreeWidget_itemClicked(QTreeWidgetItem *item, int column)
{
    if (!item)
        return;
    auto *shown = static_cast<Net *>(item->data(column, Qt::UserRole).value<void *>());
    if (shown)
        m_drawWidget->setNet(shown);
}

void MainWindow::updateAll()
{
    applyBackground();
    setNetsDirty(Net::AllStale);
    m_drawWidget->updateSize();
    updateOverview();
}

void MainWindow::setNetsDirty(int flags)
{
    for (Net *top : topNets())
        top->setDirty(flags, true);
}

void MainWindow::setUpShortcuts()
{
    // The platform's keys where it has them; some platforms bind nothing to
    // some of these, and the usual key stands in.
    const auto standard = [](QKeySequence::StandardKey key, const QKeySequence &fallback) {
        const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
        return keys.isEmpty() ? QList<QKeySequence> { fallback } : keys;
    };
    QList<QKeySequence> zoomIn = standard(QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // Ctrl+= is Ctrl++ without Shift on most keyboards.
    const QKeySequence zoomInUnshifted(Qt::CTRL | Qt::Key_Equal);
    if (!zoomIn.contains(zoomInUnshifted))
        zoomIn.append(zoomInUnshifted);
    ui->actionOpen->setShortcuts(standard(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    ui->actionReload->setShortcuts(standard(QKeySequence::Refresh, QKeySequence(Qt::Key_F5)));
    ui->actionPrint->setShortcuts(standard(QKeySequence::Print, QKeySequence(Qt::CTRL | Qt::Key_P)));
    ui->actionQuit->setShortcuts(standard(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    ui->actionZoomIn->setShortcuts(zoomIn);
    ui->actionZoomOut->setShortcuts(standard(QKeySequence::ZoomOut, QKeySequence(Qt::CTRL | Qt::Key_Minus)));
    ui->actionZoomFull->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    ui->actionFitToWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_9));
    ui->actionParentPage->setShortcuts({ QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::ALT | Qt::Key_Up) });
    ui->actionFind->setShortcuts(standard(QKeySequence::Find, QKeySequence(Qt::CTRL | Qt::Key_F)));
    findChild<QDockWidget *>(QStringLiteral("overviewDock"))->toggleViewAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    findChild<QDockWidget *>(QStringLiteral("messagesDock"))->toggleViewAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    // The tool bar's buttons name their keys too.
    for (QAction *action : ui->toolBar->actions()) {
        if (!action->shortcut().isEmpty())
            action->setToolTip(QStringLiteral("%1 (%2)").arg(action->text().remove(QLatin1Char('&')),
                                                             action->shortcut().toString(QKeySequence::NativeText)));
    }
}

void MainWindow::mirrorCheckBoxes()
{
    const QList<QPair<QAction *, QCheckBox *>> pairs = {
        { ui->actionShowNames, ui->namesCheckBox },
        { ui->actionShowRoles, ui->rolesCheckBox },
        { ui->actionShowInscriptions, ui->inscriptionsCheckBox },
        { ui->actionShowToolTips, ui->toolTipsCheckBox },
    };
    for (const auto &[action, box] : pairs) {
        action->setChecked(box->isChecked());
        connect(box, &QCheckBox::toggled, action, &QAction::setChecked);
        connect(action, &QAction::toggled, box, &QCheckBox::setChecked);
    }
}

void MainWindow::setUpStatusBar()
{
    m_diagnosticsLabel = new ElidedLabel(SummaryLabelChars, this);
    m_diagnosticsLabel->setObjectName(QStringLiteral("diagnosticsLabel"));
    m_diagnosticsLabel->setToolTip(tr("View > Messages lists what the reader skipped; --verbose lists every label that could not be placed"));
    m_diagnosticsLabel->hide();
    m_layoutLabel = new ElidedLabel(LayoutLabelChars, this);
    m_layoutLabel->setObjectName(QStringLiteral("layoutLabel"));
    m_layoutLabel->setToolTip(tr("Where the positions of the pages came from"));
    m_layoutLabel->hide();
    m_pathLabel = new ElidedLabel(PathLabelChars, this);
    m_pathLabel->setObjectName(QStringLiteral("pageLabel"));
    m_pathLabel->setToolTip(tr("The page shown, from its net down"));
    m_zoomLabel = new QLabel(this);
    m_zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    m_zoomLabel->setToolTip(tr("Zoom"));
    m_loadProgress = new QProgressBar(this);
    m_loadProgress->setObjectName(QStringLiteral("loadProgress"));
    // The reader cannot tell how far it got: a busy indicator.
    m_loadProgress->setRange(0, 0);
    m_loadProgress->setMaximumWidth(120);
    m_loadProgress->setAccessibleName(tr("Loading"));
    m_loadProgress->hide();
    m_cancelLoadButton = new QToolButton(this);
    m_cancelLoadButton->setObjectName(QStringLiteral("cancelLoadButton"));
    m_cancelLoadButton->setText(tr("Cancel"));
    m_cancelLoadButton->setToolTip(tr("Stop loading; the window stays as it was"));
    m_cancelLoadButton->hide();
    connect(m_cancelLoadButton, &QToolButton::clicked, this, &MainWindow::cancelLoad);
    statusBar()->addPermanentWidget(m_loadProgress);
    statusBar()->addPermanentWidget(m_cancelLoadButton);
    statusBar()->addPermanentWidget(m_layoutLabel);
    statusBar()->addPermanentWidget(m_diagnosticsLabel);
    statusBar()->addPermanentWidget(m_pathLabel);
    statusBar()->addPermanentWidget(m_zoomLabel);
}

void MainWindow::setUpDocks()
{
    auto *overviewDock = new QDockWidget(tr("Overview"), this);
    overviewDock->setObjectName(QStringLiteral("overviewDock"));
    m_overview = new OverviewWidget(overviewDock);
    overviewDock->setWidget(m_overview);
    addDockWidget(Qt::RightDockWidgetArea, overviewDock);
    overviewDock->hide();
    connect(m_overview, &OverviewWidget::centreRequested, this, &MainWindow::centreOn);
    connect(overviewDock, &QDockWidget::visibilityChanged, this, &MainWindow::updateOverview);

    auto *messagesDock = new QDockWidget(tr("Messages"), this);
    messagesDock->setObjectName(QStringLiteral("messagesDock"));
    m_messagesView = new QPlainTextEdit(messagesDock);
    m_messagesView->setObjectName(QStringLiteral("messagesView"));
    m_messagesView->setReadOnly(true);
    m_messagesView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_messagesView->setUndoRedoEnabled(false);
    m_messagesTimer = new QTimer(this);
    m_messagesTimer->setSingleShot(true);
    m_messagesTimer->setInterval(0);
    connect(m_messagesTimer, &QTimer::timeout, this, &MainWindow::appendMessages);
    m_messagesView->setAccessibleName(tr("Messages of the reader"));
    m_messagesView->setToolTip(tr("What the reader skipped or could not use, with the file and line"));
    messagesDock->setWidget(m_messagesView);
    addDockWidget(Qt::BottomDockWidgetArea, messagesDock);
    messagesDock->hide();
}

void MainWindow::setUpSelection()
{
    m_propertiesDock = new marula::PropertiesDock(this);
    addDockWidget(Qt::RightDockWidgetArea, m_propertiesDock);
    m_propertiesDock->hide();
    m_selection = new marula::SelectionController(m_drawWidget, m_propertiesDock, this);
    m_selection->watchKeys(m_scrollArea);
    connect(m_drawWidget, &DrawWidget::netChanged, this,
            [this](Net *net) { ui->actionUndoLayout->setEnabled(m_layoutHistory.canUndo(net)); });
}

void MainWindow::on_actionCopy_triggered()
{
    QString reason;
    std::unique_ptr<QMimeData> data = marula::pictureMimeData(m_drawWidget->net(), m_props, &reason);
    if (!data) {
        QMessageBox::warning(this, tr("Copy"), tr("The page could not be copied: %1.").arg(reason));
        return;
    }
    QGuiApplication::clipboard()->setMimeData(data.release());
    statusBar()->showMessage(tr("Page copied as SVG and PNG"), StatusTimeout);
}

void MainWindow::on_actionPrintPreview_triggered()
{
    if (!m_drawWidget->net())
        return;
    QPrinter printer(QPrinter::HighResolution);
    marula::PrintPreview preview(m_drawWidget->net(), m_props, &printer, this);
    preview.dialog()->exec();
}

void MainWindow::on_actionSaveAsPnml_triggered()
{
}

void MainWindow::layOutAgain(NetLayout::Engine engine)
{
    Net *page = m_drawWidget->net();
    if (!page)
        return;
    // The labels being placed elsewhere belong to the old positions.
    m_drawWidget->stopPlacing();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const NetLayout::Result result = m_layoutHistory.layOutAgain(page, engine);
    QApplication::restoreOverrideCursor();
    ui->actionUndoLayout->setEnabled(m_layoutHistory.canUndo(page));
    m_drawWidget->updateSize();
    updateOverview();
    if (!result.notice.isEmpty())
        QMessageBox::warning(this, tr("Lay Out Again"), result.notice);
    else
        statusBar()->showMessage(result.computed(), StatusTimeout);
}

void MainWindow::on_actionUndoLayout_triggered()
{
    Net *page = m_drawWidget->net();
    if (!page)
        return;
    m_drawWidget->stopPlacing();
    if (m_layoutHistory.undo(page))
        statusBar()->showMessage(tr("Positions restored"), StatusTimeout);
    ui->actionUndoLayout->setEnabled(false);
    m_drawWidget->updateSize();
    updateOverview();
}

void MainWindow::setUpFindBar()
{
    auto *bar = new QToolBar(tr("Find"), this);
    bar->setObjectName(QStringLiteral("findToolBar"));
    m_findEdit = new QLineEdit(bar);
    m_findEdit->setObjectName(QStringLiteral("findEdit"));
    m_findEdit->setPlaceholderText(tr("Find a place, transition or page"));
    m_findEdit->setToolTip(tr("Name or id; Enter shows the next match"));
    m_findEdit->setAccessibleName(tr("Find"));
    m_findEdit->setClearButtonEnabled(true);
    m_findEdit->setMaximumWidth(300);
    bar->addWidget(m_findEdit);
    addToolBar(Qt::TopToolBarArea, bar);
    bar->hide();
    connect(m_findEdit, &QLineEdit::returnPressed, this, [this] { findNext(m_findEdit->text()); });
}

void MainWindow::on_actionFind_triggered()
{
    auto *bar = findChild<QToolBar *>(QStringLiteral("findToolBar"));
    bar->show();
    m_findEdit->setFocus(Qt::ShortcutFocusReason);
    m_findEdit->selectAll();
}

bool MainWindow::findNext(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (text != m_lastFind) {
        m_lastFind = text;
        m_lastMatch = nullptr;
    }
    QList<QPair<Net *, Connectable *>> matches;
    for (Net *top : topNets()) {
        forEachPage(top, [&](Net *net) {
            for (Connectable *node : std::as_const(net->nodes)) {
                if (node->name().contains(text, Qt::CaseInsensitive) || node->id().contains(text, Qt::CaseInsensitive))
                    matches.append({ net, node });
            }
        });
    }
    if (matches.isEmpty()) {
        m_lastMatch = nullptr;
        m_drawWidget->setHighlight(nullptr);
        statusBar()->showMessage(tr("Nothing matches \"%1\"").arg(text), StatusTimeout);
        return false;
    }
    int index = 0;
    for (int i = 0; i < matches.size(); ++i) {
        if (matches.at(i).second == m_lastMatch) {
            index = (i + 1) % matches.size();
            break;
        }
    }
    const auto [net, node] = matches.at(index);
    m_lastMatch = node;
    // Another page opens at its first view, unless the present zoom shows
    // the match larger.
    const double zoom = m_props.scale();
    m_drawWidget->setNet(net);
    if (m_props.scale() < zoom) {
        m_props.setScale(zoom);
        zoomChanged();
    }
    m_drawWidget->setHighlight(node);
    centreOn(QPointF(node->x, node->y));
    statusBar()->showMessage(tr("Match %1 of %2").arg(index + 1).arg(matches.size()), StatusTimeout);
    return true;
}

void MainWindow::zoomAboutCentre(double scale)
{
    const QWidget *viewport = m_scrollArea->viewport();
    zoomAbout(scale, QPoint(viewport->width() / 2, viewport->height() / 2));
}

void MainWindow::zoomAbout(double scale, const QPoint &viewportPos)
{
    // Below the steps' range only where a fit went: zooming in from there
    // is free, zooming further out is not.
    scale = std::clamp(scale, std::min(ViewZoom::MinStep, m_props.scale()), ViewZoom::Max);
    if (!m_drawWidget->net()) {
        m_props.setScale(scale);
        zoomChanged();
        return;
    }
    const QPoint widgetPos = m_drawWidget->mapFrom(m_scrollArea->viewport(), viewportPos);
    const QPointF netPos = m_drawWidget->toNet(widgetPos);
    m_props.setScale(scale);
    zoomChanged();
    const QPointF after = m_drawWidget->toWidget(netPos);
    m_scrollArea->horizontalScrollBar()->setValue(qRound(after.x() - viewportPos.x()));
    m_scrollArea->verticalScrollBar()->setValue(qRound(after.y() - viewportPos.y()));
}

QSize MainWindow::pageSizeAtFull() const
{
    Net *shown = m_drawWidget->net();
    if (!shown)
        return QSize();
    // The page's extent does not change with the zoom.
    DrawProps unit = m_props;
    unit.setScale(1.0);
    return shown->pageSize(unit);
}

void MainWindow::fitPage(bool widthOnly)
{
    const QSize page = pageSizeAtFull();
    if (page.isEmpty())
        return;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scrollArea->verticalScrollBar());
    m_props.setScale(ViewZoom::fitScale(page, m_scrollArea->maximumViewportSize(), widthOnly, bar));
    zoomChanged();
    m_scrollArea->horizontalScrollBar()->setValue(0);
    if (!widthOnly)
        m_scrollArea->verticalScrollBar()->setValue(0);
}

void MainWindow::pageOpened(Net *net)
{
    const Net *from = std::exchange(m_steppingOutOf, nullptr);
    if (!net)
        return;
    if (from && from->parent == net)
        showSteppedOut(net, from);
    else
        showOpenedPage();
}

void MainWindow::showOpenedPage()
{
    Net *shown = m_drawWidget->net();
    const QSize page = pageSizeAtFull();
    if (!shown || page.isEmpty())
        return;
    // A hidden window has no room of its own yet.
    m_openedWhileHidden = !isVisible();
    const QSize room = m_scrollArea->maximumViewportSize();
    m_props.setScale(m_openedWhileHidden
                         ? 1.0
                         : ViewZoom::openingScale(page, room, m_props.option(Resource::Option::FitLargePages)));
    zoomChanged();
    setScroll(QPoint(0, 0));
    m_openedPage = shown->renderState().cacheKey();
    m_openedScale = m_props.scale();
    m_openedWhole = ViewZoom::fits(m_drawWidget->size(), room);
}

void MainWindow::showSteppedOut(Net *parent, const Net *from)
{
    const auto seen = m_leftViews.constFind(parent->renderState().cacheKey());
    if (seen == m_leftViews.cend()) {
        showOpenedPage();
    } else {
        m_props.setScale(seen->scale);
        zoomChanged();
        setScroll(seen->scroll);
    }
    for (const Page *page : std::as_const(parent->pages)) {
        if (page->subNet.get() != from)
            continue;
        const QRect box = page->rect();
        const QRectF shown(m_drawWidget->toWidget(box.topLeft()), m_drawWidget->toWidget(box.bottomRight()));
        const QWidget *viewport = m_scrollArea->viewport();
        const QRectF visible(m_drawWidget->mapFrom(viewport, QPoint(0, 0)), QSizeF(viewport->size()));
        if (!visible.contains(shown))
            centreOn(QPointF(page->x, page->y));
        break;
    }
}

void MainWindow::keepViewAfterLabels(const QRect &boundsBefore)
{
    Net *shown = m_drawWidget->net();
    if (!shown)
        return;
    if (m_openedWhole && m_openedPage == shown->renderState().cacheKey() && m_openedScale == m_props.scale()) {
        showOpenedPage();
        return;
    }
    // The labels widened the page's bounds: the elements moved within the
    // widget by as much, and the view moves with them.
    const QPointF shift = QPointF(boundsBefore.topLeft() - shown->bounds.topLeft()) * m_props.scale();
    setScroll(scrollPosition() + shift.toPoint());
}

void MainWindow::setScroll(const QPoint &scroll)
{
    m_scrollArea->horizontalScrollBar()->setValue(scroll.x());
    m_scrollArea->verticalScrollBar()->setValue(scroll.y());
}

QPoint MainWindow::scrollPosition() const
{
    return QPoint(m_scrollArea->horizontalScrollBar()->value(), m_scrollArea->verticalScrollBar()->value());
}

void MainWindow::setLabelsPending(bool pending)
{
    // Stays up, whatever else the status bar tells meanwhile, until the
    // labels are there.
    if (pending)
        m_statusBar->setBusyMessage(tr("Placing the labels of this page..."));
    else
        m_statusBar->clearBusyMessage();
    updateSummary();
}

void MainWindow::setLayoutNotice(const QString &notice)
{
    m_layoutLabel->setText(notice);
    m_layoutLabel->setVisible(!notice.isEmpty());
}

void MainWindow::panBy(const QPoint &delta)
{
    QScrollBar *horizontal = m_scrollArea->horizontalScrollBar();
    QScrollBar *vertical = m_scrollArea->verticalScrollBar();
    horizontal->setValue(horizontal->value() - delta.x());
    vertical->setValue(vertical->value() - delta.y());
}

void MainWindow::centreOn(const QPointF &netPos)
{
    if (!m_drawWidget->net())
        return;
    const QPointF widgetPos = m_drawWidget->toWidget(netPos);
    const QWidget *viewport = m_scrollArea->viewport();
    m_scrollArea->horizontalScrollBar()->setValue(qRound(widgetPos.x() - viewport->width() / 2.0));
    m_scrollArea->verticalScrollBar()->setValue(qRound(widgetPos.y() - viewport->height() / 2.0));
}

void MainWindow::updateZoomLabel()
{
    // Fits of huge pages go far below 1%: two significant digits there.
    const double percent = m_props.scale() * 100;
    m_zoomLabel->setText(percent >= 1 ? QStringLiteral("%1%").arg(qRound(percent))
                                      : QStringLiteral("%1%").arg(percent, 0, 'g', 2));
}

void MainWindow::updateOverview()
{
    Net *shown = m_drawWidget->net();
    m_overview->setNet(shown);
    if (!shown) {
        m_overview->setVisibleRect(QRectF());
        return;
    }
    const QWidget *viewport = m_scrollArea->viewport();
    const QRect visible = QRect(m_drawWidget->mapFrom(viewport, QPoint(0, 0)), viewport->size())
                              .intersected(m_drawWidget->rect());
    m_overview->setVisibleRect(QRectF(m_drawWidget->toNet(visible.topLeft()),
                                      m_drawWidget->toNet(visible.topLeft() + QPoint(visible.width(), visible.height()))));
}

void MainWindow::on_actionParentPage_triggered()
{
    Net *shown = m_drawWidget->net();
    if (shown && shown->parent) {
        m_steppingOutOf = shown;
        m_drawWidget->setNet(shown->parent);
    }
}

QTreeWidgetItem *MainWindow::treeItemFor(const Net *net) const
{
    if (!net)
        return nullptr;
    for (QTreeWidgetItemIterator it(ui->hierarchyTreeWidget); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).value<void *>() == net)
            return *it;
    }
    return nullptr;
}

void MainWindow::shownNetChanged(Net *net)
{
    // The notice of a placement belongs to the page it is for: another page
    // (of another file, say) may have none under way.
    setLabelsPending(m_drawWidget->labelsPending());
    if (QTreeWidgetItem *item = treeItemFor(net))
        ui->hierarchyTreeWidget->setCurrentItem(item);
    else
        ui->hierarchyTreeWidget->clearSelection();

    QStringList names;
    for (Net *level = net; level; level = level->parent) {
        if (!level->parent) {
            names.prepend(netTitle(level));
            break;
        }
        for (const Page *page : std::as_const(level->parent->pages)) {
            if (page->subNet.get() == level) {
                names.prepend(page->treeName());
                break;
            }
        }
    }
    m_pathLabel->setText(names.join(QStringLiteral(" / ")));
    updateSummary();
    updateOverview();
}

QStringList MainWindow::pagePath(Net *net) const
{
    QStringList path;
    Net *level = net;
    for (; level && level->parent; level = level->parent) {
        for (const Page *page : std::as_const(level->parent->pages)) {
            if (page->subNet.get() == level) {
                path.prepend(page->id());
                break;
            }
        }
    }
    if (!level)
        return QStringList();
    // A top-level net by its id, or by its place in the file without one.
    const QList<Net *> tops = topNets();
    path.prepend(level->id.isEmpty() ? QStringLiteral("#%1").arg(tops.indexOf(level)) : level->id);
    return path;
}

Net *MainWindow::pageByPath(const QStringList &path) const
{
    if (path.isEmpty())
        return nullptr;
    const QList<Net *> tops = topNets();
    Net *net = nullptr;
    for (int i = 0; i < tops.size() && !net; ++i) {
        if (tops.at(i)->id.isEmpty() ? path.first() == QStringLiteral("#%1").arg(i) : path.first() == tops.at(i)->id)
            net = tops.at(i);
    }
    if (!net)
        return nullptr;
    // As deep as the pages still exist.
    for (int i = 1; i < path.size(); ++i) {
        Net *next = nullptr;
        for (const Page *page : std::as_const(net->pages)) {
            if (page->id() == path.at(i) && page->subNet) {
                next = page->subNet.get();
                break;
            }
        }
        if (!next)
            break;
        net = next;
    }
    return net;
}

MainWindow::ViewPlace MainWindow::currentPlace() const
{
    return { pagePath(m_drawWidget->net()), scrollPosition(), m_props.scale() };
}

void MainWindow::restorePlace(const ViewPlace &place)
{
    Net *net = pageByPath(place.pagePath);
    if (!net)
        return;
    m_drawWidget->setNet(net);
    m_openedWhileHidden = false;
    m_props.setScale(place.scale);
    zoomChanged();
    setScroll(place.scroll);
}

void MainWindow::reloadFile()
{
    if (m_fileName.isEmpty())
        return;
    // The load takes the place along; a failed one leaves everything as it
    // was, the place included.
    m_pendingPlace = std::make_unique<ViewPlace>(currentPlace());
    loadFile(m_fileName);
}

void MainWindow::on_actionReload_triggered()
{
    reloadFile();
}

void MainWindow::addRecentFile(const QString &fileName)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    m_recentFiles.removeAll(path);
    m_recentFiles.prepend(path);
    while (m_recentFiles.size() > MaxRecentFiles)
        m_recentFiles.removeLast();
    // Stored at once: another window or a crash must not lose it.
    QSettings().setValue(KeyRecentFiles, m_recentFiles);
    updateRecentMenu();
}

void MainWindow::updateRecentMenu()
{
    QMenu *menu = ui->menuRecent;
    for (QAction *action : menu->actions()) {
        if (action != ui->actionClearRecent)
            delete action;
    }
    menu->clear();
    for (int i = 0; i < m_recentFiles.size(); ++i) {
        const QString path = m_recentFiles.at(i);
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        QString shown = QDir::toNativeSeparators(path);
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction *action = menu->addAction(QStringLiteral("%1 %2").arg(number, shown));
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path] { openRecentFile(path); });
    }
    if (!m_recentFiles.isEmpty())
        menu->addSeparator();
    menu->addAction(ui->actionClearRecent);
    ui->actionClearRecent->setEnabled(!m_recentFiles.isEmpty());
}

void MainWindow::openRecentFile(const QString &fileName)
{
    if (QFileInfo::exists(fileName)) {
        loadFile(fileName);
        return;
    }
    m_recentFiles.removeAll(fileName);
    QSettings().setValue(KeyRecentFiles, m_recentFiles);
    updateRecentMenu();
    statusBar()->showMessage(tr("%1 no longer exists; it was removed from the recent files.")
                                 .arg(QDir::toNativeSeparators(fileName)));
}

void MainWindow::on_actionClearRecent_triggered()
{
    m_recentFiles.clear();
    QSettings().setValue(KeyRecentFiles, m_recentFiles);
    updateRecentMenu();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::any_of(urls.cbegin(), urls.cend(), isPnmlFile))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    for (const QUrl &url : event->mimeData()->urls()) {
        if (isPnmlFile(url)) {
            event->acceptProposedAction();
            loadFile(url.toLocalFile());
            return;
        }
    }
}
