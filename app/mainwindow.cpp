#include "app/mainwindow.h"

#include "app/batchconvertdialog.h"
#include "app/drawwidget.h"
#include "app/messagelist.h"
#include "app/savepnml.h"
#include "app/pagetree.h"
#include "app/propertiesdock.h"
#include "app/recentfiles.h"
#include "app/shortcuts.h"
#include "app/statusbar.h"
#include "app/viewerstatus.h"
#include "app/versiondialog.h"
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
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QThreadPool>
#include <QToolBar>
#include <QTreeWidgetItem>
#include <QUrl>

#include <algorithm>

// The resources sit in the widget library, which is static, so they have to
// be registered by name. The macro declares the resources' function where it
// is used, and that function lives in the global namespace.
static void initMarulaResources()
{
    Q_INIT_RESOURCE(marula);
}

namespace marula {


namespace {

const QString KeyMainWindowState = QStringLiteral("General/MainWindowState");
const QString KeyMainWindowSize = QStringLiteral("General/MainWindowSize");
const QString KeyMainWindowGeometry = QStringLiteral("General/MainWindowGeometry");
const QString KeyLastPath = QStringLiteral("General/LastPath");
const QString KeyShowToolTips = QStringLiteral("General/ShowToolTips");


bool isPnmlFile(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    return suffix == QLatin1String("pnml") || suffix == QLatin1String("apnml") || suffix == QLatin1String("xml");
}

} // namespace

MainWindow::MainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , ui(std::make_unique<Ui::MainWindow>())
{
    m_fileName = QLatin1String("");
    initMarulaResources();
    ui->setupUi(this);
    // Replaces (and deletes) the form's status bar.
    m_statusBar = new StatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusbar"));
    setStatusBar(m_statusBar);
    m_status = new ViewerStatus(m_statusBar);
    connect(m_status, &ViewerStatus::cancelLoadRequested, this, &MainWindow::cancelLoad);

    m_drawWidget = new DrawWidget(&m_props);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setBackgroundRole(QPalette::Base);
    m_scrollArea->setWidget(m_drawWidget);
    // A page smaller than the view sits in its middle.
    m_scrollArea->setAlignment(Qt::AlignCenter);
    // Replaces (and deletes) the form's placeholder.
    setCentralWidget(m_scrollArea);

    const auto topNets = [this] { return this->topNets(); };
    m_loader = new FileLoader(this);
    connect(m_loader, &FileLoader::stopped, this, &MainWindow::loadStopped);
    connect(m_loader, &FileLoader::read, this, &MainWindow::fileRead);
    connect(m_loader, &FileLoader::failed, this, &MainWindow::loadFailed);
    m_fileWatch = new FileWatch(this);
    connect(m_fileWatch, &FileWatch::reloadRequested, this, &MainWindow::reloadFile);
    // First: a page just opened gets its view before the rest follows it.
    m_navigator = new ViewNavigator(&m_props, m_drawWidget, m_scrollArea, topNets, this);
    connect(m_navigator, &ViewNavigator::scaleChanged, this, &MainWindow::zoomChanged);
    connect(m_drawWidget, &DrawWidget::netChanged, this, &MainWindow::shownNetChanged);
    m_tokenGame = new marula::TokenGameController(&m_props, m_drawWidget, this);
    m_drawWidget->setClickHandler([this](Connectable *node, const QPoint &globalPos) {
        return m_tokenGame->click(node, globalPos);
    });
    connect(m_drawWidget, &DrawWidget::netChanged, m_tokenGame, &marula::TokenGameController::shownNetChanged);
    connect(m_tokenGame, &marula::TokenGameController::changed, this, &MainWindow::updateGameActions);
    connect(m_tokenGame, &marula::TokenGameController::message, this,
            [this](const QString &text) { statusBar()->showMessage(text, StatusTimeout); });
    connect(m_drawWidget, &DrawWidget::labelsPendingChanged, this, &MainWindow::setLabelsPending);

    m_docks = new DockPanels(this, ui->hierarchyTreeWidget, m_drawWidget, m_scrollArea);
    connect(m_docks, &DockPanels::centreRequested, m_navigator, &ViewNavigator::centreOn);
    connect(m_docks, &DockPanels::pageChosen, this, [this](Net *net, bool focusView) {
        m_drawWidget->setNet(net);
        if (focusView)
            m_scrollArea->setFocus(Qt::OtherFocusReason);
    });
    m_findBar = new FindBar(m_drawWidget, m_navigator, topNets, this);
    connect(m_findBar, &FindBar::message, this, &MainWindow::showStatus);
    addToolBar(Qt::TopToolBarArea, m_findBar);
    m_findBar->hide();
    m_export = new ExportCommands(&m_props, m_drawWidget, this);
    m_export->addFormatActions(ui->menuVector, ui->menuExport, ui->actionExportRaster);
    connect(m_export, &ExportCommands::message, this, &MainWindow::showStatus);
    connect(ui->actionExportCurrentMarking, &QAction::toggled, m_export, &ExportCommands::setWithPlayedMarking);

    ui->dockWidget->toggleViewAction()->setText(tr("&Controls"));
    ui->toolBar->toggleViewAction()->setText(tr("Main tool&bar"));
    m_findBar->toggleViewAction()->setText(tr("Find b&ar"));
    ui->menuView->addAction(ui->dockWidget->toggleViewAction());
    ui->menuView->addAction(m_docks->overviewDock()->toggleViewAction());
    ui->menuView->addAction(m_docks->messagesDock()->toggleViewAction());
    m_tools = new ViewerTools(this, m_drawWidget, m_scrollArea, &m_props, m_docks, ui->actionUndoLayout);
    connect(m_tools, &ViewerTools::message, this, &MainWindow::showStatus);
    ui->actionSaveAsPnml->setVisible(canSavePnml());
    ui->menuView->addAction(m_tools->propertiesDock()->toggleViewAction());
    ui->menuView->addSeparator();
    ui->menuView->addAction(ui->toolBar->toggleViewAction());
    ui->menuView->addAction(m_findBar->toggleViewAction());
    marula::setUpShortcuts(*ui, m_docks->overviewDock(), m_docks->messagesDock());
    mirrorCheckBoxes();
    setAcceptDrops(true);

    setNetActionsEnabled(false);
    updateGameActions();

    const QSettings settings;
    restoreState(settings.value(KeyMainWindowState).toByteArray(), 0);
    resize(settings.value(KeyMainWindowSize, QSize(800, 600)).toSize());
    restoreGeometry(settings.value(KeyMainWindowGeometry).toByteArray());
    m_recentFiles = new RecentFiles(ui->menuRecent, ui->actionClearRecent, this);
    connect(m_recentFiles, &RecentFiles::openRequested, this, &MainWindow::loadFile);
    connect(m_recentFiles, &RecentFiles::message, this, &MainWindow::showStatus);
    m_lastPath = settings.value(KeyLastPath, QDir::currentPath()).toString();
    m_export->loadSettings();
    // The slots are connected already, so a stored value that differs from
    // the form's state reaches the drawing widget and the properties.
    ui->toolTipsCheckBox->setChecked(settings.value(KeyShowToolTips, false).toBool());

    m_props.loadSettings();
    ui->namesCheckBox->setChecked(m_props.option(Resource::Option::ShowNames));
    ui->rolesCheckBox->setChecked(m_props.option(Resource::Option::ShowRoles));
    ui->inscriptionsCheckBox->setChecked(m_props.option(Resource::Option::ShowInscriptions));
    m_status->setZoom(m_props.scale());

    applyBackground();

    connect(ui->actionQuit, &QAction::triggered, this, &MainWindow::close);
}

MainWindow::~MainWindow()
{
    // A load still running answers nobody, and stops.
    delete m_loader;
    // The net goes before the window's children; the widget must not be
    // left pointing at it.
    m_drawWidget->setNet(nullptr);
    // Destroying the children hides the docks and scrolls the view, and
    // they would tell the parts: these may be gone by then.
    for (QDockWidget *dock : findChildren<QDockWidget *>())
        disconnect(dock, nullptr, nullptr, nullptr);
    disconnect(m_drawWidget, nullptr, nullptr, nullptr);
    disconnect(m_scrollArea->horizontalScrollBar(), nullptr, m_docks, nullptr);
    disconnect(m_scrollArea->verticalScrollBar(), nullptr, m_docks, nullptr);
}

void MainWindow::loadFile(const QString &fileName)
{
    // The file shown is about to be replaced: a change to it asks nothing.
    if (QFileInfo(fileName).absoluteFilePath() != QFileInfo(m_fileName).absoluteFilePath())
        m_fileWatch->watch(QString());
    m_loadingPlace = std::move(m_pendingPlace);
    m_status->setLoading(true);
    statusBar()->showMessage(tr("Loading %1...").arg(QFileInfo(fileName).fileName()));
    m_loader->load(fileName);
}

void MainWindow::cancelLoad()
{
    if (!m_loader->cancel())
        return;
    m_loadingPlace.reset();
    statusBar()->showMessage(tr("Loading cancelled"), StatusTimeout);
    emit loadFinished(false);
}

void MainWindow::loadStopped()
{
    m_status->setLoading(false);
    statusBar()->clearMessage();
}

void MainWindow::loadFailed()
{
    m_loadingPlace.reset();
    if (m_fileWatch->watchedFile().isEmpty())
        m_fileWatch->watch(m_fileName);
    emit loadFinished(false);
}

void MainWindow::fileRead(const QString &fileName, PnmlReadResult *result, const QString &layout)
{
    const QFileInfo info(fileName);
    statusBar()->showMessage(tr("File loaded"), StatusTimeout);
    setLayoutNotice(layout);
    setWindowTitle(tr("%1 - Marula").arg(info.fileName()));
    setNetActionsEnabled(true);
    m_fileName = fileName;
    m_fileWatch->watch(fileName);
    m_export->setFileName(fileName);
    m_lastPath = info.absolutePath();

    takeNets(result);
    showDiagnostics(*result);
    m_recentFiles->add(fileName);
    emit loadFinished(true);
}

void MainWindow::takeNets(PnmlReadResult *result)
{
    const std::unique_ptr<ViewPlace> place = std::move(m_loadingPlace);
    m_findBar->forgetMatch();
    Net *first = result->precedingNets.empty() ? result->net.get() : result->precedingNets.front().get();

    // The widget lets go of the old nets before they go; the tree, which
    // points into the old nets too, is refilled before any event can reach
    // it.
    // The pages laid out again go with their nets.
    m_tools->forgetLayouts();
    auto nets = std::make_shared<LoadedNets>();
    nets->net = std::move(result->net);
    nets->preceding = std::move(result->precedingNets);
    m_drawWidget->setNetOwner(nets);
    // Files of the standard put every node into one page at the top, some
    // into a page inside that; a picture of one box says nothing.
    m_drawWidget->setNet(first ? openingNet(first) : nullptr);
    std::shared_ptr<LoadedNets> old = std::exchange(m_nets, nets);
    m_firstNetName = result->netName;
    m_docks->fillTree(topNets(), [this](const Net *top) { return netTitle(top); });
    // A large file takes a while to free: a worker does it (nothing of a
    // net touches the screen's caches off the GUI thread).
    if (old)
        QThreadPool::globalInstance()->start([old]() mutable { old.reset(); });

    if (place)
        m_navigator->restorePlace(*place);
    shownNetChanged(m_drawWidget->net());
}

void MainWindow::showDiagnostics(const PnmlReadResult &result)
{
    m_docks->showMessages(messageLines(m_fileName, result));
    // What was read past on purpose loses nothing: it is listed, not
    // counted here.
    m_diagnosticCount = result.diagnosticCount;
    m_problemCount = result.notices.size();
    updateSummary();
}

void MainWindow::enterEvent(QEnterEvent *event)
{
    QMainWindow::enterEvent(event);
    m_fileWatch->check();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    m_navigator->windowShown();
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
    m_export->saveSettings();
    settings.setValue(KeyShowToolTips, ui->toolTipsCheckBox->isChecked());
    m_props.saveSettings();
    event->accept();
}

void MainWindow::updateSummary()
{
    const Net *shown = m_drawWidget->net();
    const int unplaced = shown && !m_drawWidget->labelsPending() ? shown->renderState().labelPlacer->unplacedCount() : 0;
    m_status->setSummary(m_problemCount, m_diagnosticCount, unplaced);
}

void MainWindow::setLabelsPending(bool pending)
{
    m_status->setLabelsPending(pending);
    updateSummary();
}

void MainWindow::setLayoutNotice(const QString &notice)
{
    m_status->setLayoutNotice(notice);
}

void MainWindow::showStatus(const QString &text, int timeout)
{
    statusBar()->showMessage(text, timeout);
}

void MainWindow::on_actionOpen_triggered()
{
    const QString name = QFileDialog::getOpenFileName(this, tr("Choose a PNML file"), m_lastPath,
                                                      tr("PNML files (*.pnml *.apnml *.xml);;All files (*)"));
    if (!name.isEmpty())
        loadFile(name);
}

void MainWindow::on_actionFind_triggered() { m_findBar->open(); }

bool MainWindow::findNext(const QString &text)
{
    return m_findBar->findNext(text);
}

void MainWindow::zoomAbout(double scale, const QPoint &viewportPos)
{
    m_navigator->zoomAbout(scale, viewportPos);
}

void MainWindow::zoomChanged()
{
    setNetsDirty(Net::PictureStale);
    m_drawWidget->updateSize();
    m_status->setZoom(m_props.scale());
    m_docks->updateOverview();
}

void MainWindow::on_actionExportPDF_triggered() { m_export->exportVector(tr("Export PDF"), QStringLiteral("PDF")); }
void MainWindow::on_actionExportEPS_triggered() { m_export->exportVector(tr("Export EPS"), QStringLiteral("EPS")); }
void MainWindow::on_actionExportSVG_triggered() { m_export->exportVector(tr("Export SVG"), QStringLiteral("SVG")); }
void MainWindow::on_actionExportRaster_triggered() { m_export->exportRaster(); }
void MainWindow::on_actionPrint_triggered() { m_export->print(); }
void MainWindow::on_actionZoomIn_triggered() { m_navigator->zoomIn(); }
void MainWindow::on_actionZoomOut_triggered() { m_navigator->zoomOut(); }
void MainWindow::on_actionZoomFull_triggered() { m_navigator->zoomAboutCentre(1.0); }
void MainWindow::on_actionFitToWindow_triggered() { m_navigator->fitPage(false); }
void MainWindow::on_actionZoomFitWidth_triggered() { m_navigator->fitPage(true); }
void MainWindow::on_actionParentPage_triggered() { m_navigator->stepOut(); }
void MainWindow::on_actionClearRecent_triggered() { m_recentFiles->clear(); }
void MainWindow::on_actionReload_triggered() { reloadFile(); }

void MainWindow::shownNetChanged(Net *net)
{
    // The notice of a placement belongs to the page it is for: another page
    // (of another file, say) may have none under way.
    setLabelsPending(m_drawWidget->labelsPending());
    m_docks->selectPage(net);

    m_status->setPagePath(pageTitles(net, [this](const Net *top) { return netTitle(top); }).join(QStringLiteral(" / ")));
    updateSummary();
    m_docks->updateOverview();
}

void MainWindow::setNetActionsEnabled(bool enabled)
{
    m_export->setFormatActionsEnabled(enabled);
    for (QAction *action : { ui->actionExportPDF, ui->actionExportEPS, ui->actionExportSVG,
                             ui->actionExportRaster, ui->actionPrint, ui->actionZoomIn,
                             ui->actionZoomOut, ui->actionZoomFull, ui->actionFitToWindow,
                             ui->actionZoomFitWidth, ui->actionParentPage, ui->actionFind,
                             ui->actionReload, ui->actionCopy, ui->actionPrintPreview, ui->actionSaveAsPnml,
                             ui->actionLayOutDot, ui->actionLayOutSfdp, ui->actionLayOutTwopi, ui->actionLayOutNeato,
                             ui->actionTokenGame })
        action->setEnabled(enabled);
    ui->menuLayOutAgain->setEnabled(enabled);
    ui->actionUndoLayout->setEnabled(enabled && m_tools->canUndoLayout());
}

void MainWindow::applyBackground()
{
    QPalette palette = m_scrollArea->palette();
    palette.setBrush(QPalette::All, QPalette::Base, m_props.brush(Resource::Brush::Background));
    m_scrollArea->setPalette(palette);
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
    // A window beside this one; a new one starts from the stored options
    // and the drawing properties as last applied.
    // Other files know nothing of the game being played.
    DrawProps batchProps = m_props;
    batchProps.setPlayedState(nullptr);
    BatchConvertDialog::showFor(this, batchProps);
}

void MainWindow::on_actionAbout_triggered() { showVersionDialog(this); }
void MainWindow::on_actionAboutQt_triggered() { QMessageBox::aboutQt(this); }

void MainWindow::showLabels(const Resource::OptionKey &option, bool show, int staleFlags)
{
    m_props.setOption(option, show);
    setNetsDirty(staleFlags);
    m_drawWidget->updateSize();
    // A placement made in place or kept from before is there already: its
    // count of labels without room replaces the last one.
    updateSummary();
}

void MainWindow::on_namesCheckBox_toggled(bool checked)
{
    showLabels(Resource::Option::ShowNames, checked, Net::PictureStale);
}

void MainWindow::on_rolesCheckBox_toggled(bool checked)
{
    showLabels(Resource::Option::ShowRoles, checked, Net::PictureStale);
}

void MainWindow::on_inscriptionsCheckBox_toggled(bool checked)
{
    // Inscriptions come and go; the placement for the other setting is kept.
    showLabels(Resource::Option::ShowInscriptions, checked, Net::LabelOptionsStale);
}

void MainWindow::on_toolTipsCheckBox_toggled(bool checked)
{
    m_drawWidget->setShowToolTips(checked);
}

void MainWindow::on_hierarchyTreeWidget_itemClicked(QTreeWidgetItem *item, int /*column*/)
{
    if (!item)
        return;
    Net *shown = treeItemNet(item);
    if (shown)
        m_drawWidget->setNet(shown);
}

void MainWindow::updateAll()
{
    applyBackground();
    setNetsDirty(Net::AllStale);
    m_drawWidget->updateSize();
    m_docks->updateOverview();
}

void MainWindow::setNetsDirty(int flags)
{
    for (Net *top : topNets())
        top->setDirty(flags, true);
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

void MainWindow::on_actionCopy_triggered() { m_tools->copy(); }
void MainWindow::on_actionPrintPreview_triggered() { m_tools->printPreview(); }
void MainWindow::on_actionSaveAsPnml_triggered() { m_tools->saveAsPnml(m_fileName); }
void MainWindow::on_actionUndoLayout_triggered() { m_tools->undoLayout(); }

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // The file stays where it is: the window reads a copy of it.
    if (std::any_of(urls.cbegin(), urls.cend(), isPnmlFile) && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void MainWindow::dropEvent(QDropEvent *event)
{
    for (const QUrl &url : event->mimeData()->urls()) {
        if (isPnmlFile(url)) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
            loadFile(url.toLocalFile());
            return;
        }
    }
}

void MainWindow::on_actionTokenGame_toggled(bool checked)
{
    if (!checked) {
        m_tokenGame->stop();
        return;
    }
    if (m_tokenGame->isPlaying())
        return;
    QString reason;
    if (!m_tokenGame->start(&reason)) {
        statusBar()->showMessage(reason, 4 * StatusTimeout);
        ui->actionTokenGame->setChecked(false);
    }
}

void MainWindow::on_actionGameBack_triggered() { m_tokenGame->back(); }
void MainWindow::on_actionGameForward_triggered() { m_tokenGame->forward(); }
void MainWindow::on_actionGameReset_triggered() { m_tokenGame->reset(); }

void MainWindow::updateGameActions()
{
    const marula::TokenGame *game = m_tokenGame->game();
    ui->actionTokenGame->setChecked(game != nullptr);
    ui->actionGameBack->setEnabled(game && game->canGoBack());
    ui->actionGameForward->setEnabled(game && game->canGoForward());
    ui->actionGameReset->setEnabled(game && game->canGoBack());
}

void MainWindow::reloadFile()
{
    if (m_fileName.isEmpty())
        return;
    // The load takes the place along; a failed one leaves everything as it
    // was, the place included.
    m_pendingPlace = std::make_unique<ViewPlace>(m_navigator->currentPlace());
    loadFile(m_fileName);
}

} // namespace marula
