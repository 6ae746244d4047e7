#include "app/mainwindow.h"

#include "app/drawwidget.h"
#include "app/versiondialog.h"
#include "batch/batchconvertdialog.h"
#include "export/export.h"
#include "layout/netlayout.h"
#include "model/net.h"
#include "pnml/pnmlreader.h"
#include "prefs/prefdialog.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QMessageBox>
#include <QPalette>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QTreeWidgetItem>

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
const QString KeyLastPath = QStringLiteral("General/LastPath");
const QString KeyLastExportPath = QStringLiteral("General/LastExportPath");
const QString KeyLastImageFormat = QStringLiteral("General/LastImageFormat");
const QString KeyShowToolTips = QStringLiteral("General/ShowToolTips");

const QString OptionShowNames = QStringLiteral("ShowNames");
const QString OptionShowRoles = QStringLiteral("ShowRoles");

const int StatusTimeout = 2000;
// Long enough to read what the layout did or why it could not.
const int LayoutStatusTimeout = 15000;
const double ZoomStep = 1.5;
const double MaxZoom = 10.0;
const double MinZoom = 0.1;

// Computes positions for the pages the file left without. Graphviz may
// take seconds on a large page, so it runs on a worker thread while the
// window repaints; after a moment a progress box offers to cancel (the
// pages not yet done then stay at the origin). Until the box is up, user
// input waits, so nothing can start a second load meanwhile. Returns the
// line for the status bar, null when no page needed a layout.
QString layOutUnpositioned(QWidget *parent, PnmlReadResult *read)
{
    bool needed = NetLayout::needsLayout(read->net.get());
    for (const std::unique_ptr<Net> &net : read->precedingNets)
        needed = needed || NetLayout::needsLayout(net.get());
    if (!needed)
        return QString();

    QProgressDialog dialog(QObject::tr("Computing positions with Graphviz..."), QObject::tr("Cancel"), 0, 0, parent);
    dialog.setWindowTitle(QStringLiteral("Marula"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.reset();

    std::atomic_bool cancel{ false };
    std::atomic_bool done{ false };
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&cancel] { cancel = true; });
    QEventLoop loop;
    NetLayout::Options options;
    options.cancel = &cancel;
    options.progress = [&dialog](int pagesDone, int pages) {
        QMetaObject::invokeMethod(
            &dialog,
            [&dialog, pagesDone, pages] {
                dialog.setMaximum(pages);
                dialog.setValue(pagesDone);
            },
            Qt::QueuedConnection);
    };
    NetLayout::Result result;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        result = NetLayout::layoutDocument(read, options);
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    }));
    worker->start();
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!done) {
        dialog.show();
        while (!done)
            loop.exec();
    }
    worker->wait();
    return result.summary();
}

} // namespace

MainWindow::MainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , ui(std::make_unique<Ui::MainWindow>())
{
    m_fileName = QLatin1String("");
    initResources();
    ui->setupUi(this);

    m_drawWidget = new DrawWidget(&m_props);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setBackgroundRole(QPalette::Base);
    m_scrollArea->setWidget(m_drawWidget);
    // Replaces (and deletes) the form's placeholder.
    setCentralWidget(m_scrollArea);

    ui->menuView->addAction(ui->dockWidget->toggleViewAction());
    ui->menuView->addSeparator();
    ui->menuView->addAction(ui->toolBar->toggleViewAction());

    setNetActionsEnabled(false);

    const QSettings settings;
    restoreState(settings.value(KeyMainWindowState).toByteArray(), 0);
    resize(settings.value(KeyMainWindowSize, QSize(800, 600)).toSize());
    m_lastPath = settings.value(KeyLastPath, QDir::currentPath()).toString();
    m_lastExportPath = settings.value(KeyLastExportPath, QDir::currentPath()).toString();
    m_lastImageFormat = settings.value(KeyLastImageFormat, QStringLiteral("png")).toString();
    // The slots are connected already, so a stored value that differs from
    // the form's state reaches the drawing widget and the properties.
    ui->toolTipsCheckBox->setChecked(settings.value(KeyShowToolTips, false).toBool());

    m_props.loadSettings();
    ui->namesCheckBox->setChecked(m_props.option(OptionShowNames));
    ui->rolesCheckBox->setChecked(m_props.option(OptionShowRoles));

    applyBackground();

    connect(ui->actionQuit, &QAction::triggered, this, &MainWindow::close);
}

MainWindow::~MainWindow()
{
    // The net goes before the window's children; the widget must not be
    // left pointing at it.
    m_drawWidget->setNet(nullptr);
}

void MainWindow::applyBackground()
{
    QPalette palette = m_scrollArea->palette();
    palette.setBrush(QPalette::All, QPalette::Base, m_props.brush(QStringLiteral("Background")));
    m_scrollArea->setPalette(palette);
}

void MainWindow::setNetActionsEnabled(bool enabled)
{
    for (QAction *action : { ui->actionExportPDF, ui->actionExportEPS, ui->actionExportSVG,
                             ui->actionExportRaster, ui->actionPrint, ui->actionZoomIn,
                             ui->actionZoomOut, ui->actionZoomFull })
        action->setEnabled(enabled);
}

void MainWindow::loadFile(const QString &fileName)
{
    PnmlReadResult result = readPnmlFile(fileName);
    if (result.status == PnmlReadResult::FileError) {
        QMessageBox::warning(this, QStringLiteral("Marula"),
                             tr("Cannot read file %1:\n%2.").arg(fileName, result.error));
        return;
    }
    if (result.status == PnmlReadResult::ParseError) {
        QMessageBox::warning(this, tr("PNML parse error"), result.error);
        return;
    }

    const QString layout = layOutUnpositioned(this, &result);

    const QFileInfo info(fileName);
    if (layout.isEmpty())
        statusBar()->showMessage(tr("File loaded"), StatusTimeout);
    else
        statusBar()->showMessage(tr("File loaded. %1").arg(layout), LayoutStatusTimeout);
    setWindowTitle(tr("%1 - Marula").arg(info.fileName()));
    setNetActionsEnabled(true);
    m_fileName = fileName;
    m_lastModified = info.lastModified();
    m_lastPath = info.absolutePath();

    // The widget lets go of the old net before it is deleted; the tree,
    // which points into the old net too, is refilled before any event can
    // reach it.
    m_drawWidget->setNet(result.net.get());
    m_net = std::move(result.net);

    ui->hierarchyTreeWidget->clear();
    if (m_net) {
        auto *root = new QTreeWidgetItem(ui->hierarchyTreeWidget);
        root->setText(0, result.netName.isNull() ? tr("(root)") : result.netName);
        root->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(m_net.get())));
        root->setExpanded(true);
        m_net->fillTree(root);
    }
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
        loadFile(m_fileName);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QSettings settings;
    settings.setValue(KeyMainWindowState, saveState(0));
    settings.setValue(KeyMainWindowSize, size());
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

void MainWindow::reportExport(bool ok, const QString &path)
{
    m_lastExportPath = QFileInfo(path).absolutePath();
    if (ok)
        statusBar()->showMessage(tr("Image exported"), StatusTimeout);
    else
        QMessageBox::warning(this, QStringLiteral("Marula"),
                             tr("Exporting to file ``%1'' failed.").arg(path));
}

void MainWindow::exportVector(const QString &caption, const QString &suffix,
                              const QString &filter, VectorWriter writer)
{
    Net *shown = m_drawWidget->net();
    if (!shown)
        return;
    const QString path =
        QFileDialog::getSaveFileName(this, caption, exportProposal(suffix), filter);
    if (path.isEmpty())
        return;
    reportExport(writer(shown, &m_props, path), path);
}

void MainWindow::on_actionExportPDF_triggered()
{
    exportVector(tr("Export PDF"), QStringLiteral(".pdf"), tr("PDF file (*.pdf)"), Export::writePDF);
}

void MainWindow::on_actionExportEPS_triggered()
{
    exportVector(tr("Export EPS"), QStringLiteral(".eps"), tr("Encapsulated PostScript (*.eps)"),
                 Export::writeEPS);
}

void MainWindow::on_actionExportSVG_triggered()
{
    exportVector(tr("Export SVG"), QStringLiteral(".svg"), tr("Scalable Vector Graphics (*.svg)"),
                 Export::writeSVG);
}

void MainWindow::on_actionExportRaster_triggered()
{
    Net *shown = m_drawWidget->net();
    if (!shown)
        return;
    QStringList filters;
    for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
        const QString name = QString::fromLatin1(format).toLower();
        // JPEG is offered once, as jpg; animations are not exported.
        if (name == QLatin1String("mng") || name == QLatin1String("jpeg"))
            continue;
        filters.append(tr("%1 image (*.%2)").arg(name.toUpper(), name));
    }
    QString selectedFilter = tr("%1 image (*.%2)").arg(m_lastImageFormat.toUpper(),
                                                        m_lastImageFormat.toLower());
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export raster image"),
        exportProposal(QLatin1Char('.') + m_lastImageFormat.toLower()),
        filters.join(QLatin1String(";;")), &selectedFilter);
    if (path.isEmpty())
        return;
    // The chosen filter decides the format, whatever suffix was typed.
    const QString format = selectedFilter.section(QLatin1Char(' '), 0, 0);
    if (!format.isEmpty())
        m_lastImageFormat = format;
    reportExport(Export::writeImage(shown, &m_props, path, m_lastImageFormat), path);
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
    const QSize size = shown->pageSize(props);
    const double pageWidth = printer.width();
    const double pageHeight = printer.height();
    if (size.width() > 0 && size.height() > 0 && pageHeight > 0) {
        if (pageWidth / pageHeight < double(size.width()) / size.height())
            props.setScale(props.scale() * pageWidth / size.width());
        else
            props.setScale(props.scale() * pageHeight / size.height());
    }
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
    if (m_props.scale() * ZoomStep >= MaxZoom)
        return;
    m_props.setScale(m_props.scale() * ZoomStep);
    zoomChanged();
}

void MainWindow::on_actionZoomOut_triggered()
{
    if (m_props.scale() / ZoomStep <= MinZoom)
        return;
    m_props.setScale(m_props.scale() / ZoomStep);
    zoomChanged();
}

void MainWindow::on_actionZoomFull_triggered()
{
    m_props.setScale(1.0);
    zoomChanged();
}

void MainWindow::zoomChanged()
{
    if (m_net)
        m_net->setDirty(Net::PictureStale, true);
    m_drawWidget->updateSize();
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
    m_props.setOption(OptionShowNames, checked);
    if (m_net)
        m_net->setDirty(Net::PlacementStale, true);
    // Labels take part in the page's extent, so the size may change too.
    m_drawWidget->updateSize();
}

void MainWindow::on_rolesCheckBox_toggled(bool checked)
{
    m_props.setOption(OptionShowRoles, checked);
    if (m_net)
        m_net->setDirty(Net::PlacementStale, true);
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
    if (m_net)
        m_net->setDirty(Net::AllStale, true);
    m_drawWidget->updateSize();
}
