#pragma once

#include "app/dockpanels.h"
#include "app/exportcommands.h"
#include "app/fileloader.h"
#include "app/findbar.h"
#include "app/recentfiles.h"
#include "app/viewerstatus.h"
#include "app/tokengamecontroller.h"
#include "app/viewertools.h"
#include "app/viewnavigator.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QScrollArea;
class QTreeWidgetItem;
namespace Ui {
class MainWindow;
}

namespace marula {

class DrawWidget;
class Net;
class StatusBar;


// The viewer's only top-level window, where its parts meet. It owns the
// loaded nets and the drawing properties, shows one page through its
// DrawWidget and carries every command, handing each to the part that does
// it: FileLoader and FileWatch (loading, the file changed on disk),
// ViewNavigator (zoom, fits, panning, stepping between pages), FindBar and
// DockPanels (find, the hierarchy, Overview and Messages), ExportCommands
// (export and print). The window itself keeps the status bar, the recent
// files, the check boxes, the preferences and the About boxes.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~MainWindow() override;

    // Loads and shows a PNML file. The file is read on a worker thread
    // while the window stays usable and shows the progress; the load can
    // be cancelled, and a later load supersedes it. Failures are reported
    // in message boxes and leave the window as it was. loadFinished()
    // tells when it is over.
    void loadFile(const QString &fileName);
    // Whether a load is running.
    bool isLoading() const { return m_loader->isLoading(); }
    // Drops the running load, if any; the window stays as it was.
    void cancelLoad();

    // Enables the commands that need a loaded file.
    void setNetActionsEnabled(bool enabled);

    // The root net of the loaded file (null before the first load) and the
    // drawing properties the window draws with. A file with several nets
    // has its last net here; topNets() lists them all in document order.
    Net *rootNet() const { return m_nets ? m_nets->net.get() : nullptr; }
    QList<Net *> topNets() const;
    const DrawProps &drawProps() const { return m_props; }

    // Reads the loaded file again and shows the same page, zoom and scroll
    // position where they still exist.
    void reloadFile();

    // The recently opened files, most recent first.
    QStringList recentFiles() const { return m_recentFiles->files(); }

    // Finds the next node whose name or id holds `text` (case ignored),
    // across every page of every net, after the one found last; shows its
    // page, centres and marks it. Returns false when nothing matches.
    bool findNext(const QString &text);

    // Zooms to `scale` keeping the drawing's point at `viewportPos` of the
    // scroll area's viewport where it is. The scale stays within the steps'
    // range, or between the present scale and that range's top when a fit
    // took it below.
    void zoomAbout(double scale, const QPoint &viewportPos);

    // Tells the user persistently what the layout of the loaded file did or
    // why it failed (empty: nothing to tell), until the next file loads.
    void setLayoutNotice(const QString &notice);

signals:
    // A load ended: shown (true), failed or was cancelled or superseded
    // (false).
    void loadFinished(bool shown);

protected:
    void enterEvent(QEnterEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void on_actionOpen_triggered();
    void on_actionPreferences_triggered();
    void on_actionPrint_triggered();
    void on_actionExportPDF_triggered();
    void on_actionExportEPS_triggered();
    void on_actionExportSVG_triggered();
    void on_actionExportRaster_triggered();
    void on_actionBatchConvert_triggered();
    void on_actionZoomIn_triggered();
    void on_actionZoomOut_triggered();
    void on_actionZoomFull_triggered();
    void on_actionFitToWindow_triggered();
    void on_actionZoomFitWidth_triggered();
    void on_actionParentPage_triggered();
    void on_actionFind_triggered();
    void on_actionReload_triggered();
    void on_actionClearRecent_triggered();
    void on_actionAbout_triggered();
    void on_actionAboutQt_triggered();
    void on_actionTokenGame_toggled(bool checked);
    void on_actionGameBack_triggered();
    void on_actionGameForward_triggered();
    void on_actionGameReset_triggered();
    void on_actionCopy_triggered();
    void on_actionPrintPreview_triggered();
    void on_actionSaveAsPnml_triggered();
    void on_actionLayOutDot_triggered() { m_tools->layOutAgain(NetLayout::Engine::Dot); }
    void on_actionLayOutSfdp_triggered() { m_tools->layOutAgain(NetLayout::Engine::Sfdp); }
    void on_actionLayOutTwopi_triggered() { m_tools->layOutAgain(NetLayout::Engine::Twopi); }
    void on_actionLayOutNeato_triggered() { m_tools->layOutAgain(NetLayout::Engine::Neato); }
    void on_actionUndoLayout_triggered();
    void on_namesCheckBox_toggled(bool checked);
    void on_rolesCheckBox_toggled(bool checked);
    void on_inscriptionsCheckBox_toggled(bool checked);
    void on_toolTipsCheckBox_toggled(bool checked);
    void on_hierarchyTreeWidget_itemClicked(QTreeWidgetItem *item, int column);

    // Re-applies the drawing properties after they changed.
    void updateAll();

private:
    void applyBackground();
    void updateGameActions();
    void zoomChanged();
    void mirrorCheckBoxes();
    void setNetsDirty(int flags);
    // Shows or hides one kind of label, `staleFlags` saying what it spoils.
    void showLabels(const Resource::OptionKey &option, bool show, int staleFlags);
    // The load's progress in the status bar went.
    void loadStopped();
    // The nets of a file just read: the nets, the tree, the reader's
    // messages, what the layout did and the recent files.
    void fileRead(const QString &fileName, PnmlReadResult *result, const QString &layoutSummary);
    void loadFailed();
    void takeNets(PnmlReadResult *result);
    void showDiagnostics(const PnmlReadResult &result);
    // The status bar's summary: what the reader did not understand, and
    // how many labels of the shown page could not be placed.
    void updateSummary();
    QString netTitle(const Net *top) const;
    // Follows the shown page: tree selection, status bar, overview.
    void shownNetChanged(Net *net);
    void setLabelsPending(bool pending);
    void showStatus(const QString &text, int timeout);

    DrawProps m_props;
    std::unique_ptr<Ui::MainWindow> ui;
    QScrollArea *m_scrollArea = nullptr;
    DrawWidget *m_drawWidget = nullptr;
    // The parts, children of the window.
    marula::FileLoader *m_loader = nullptr;
    marula::FileWatch *m_fileWatch = nullptr;
    marula::ViewNavigator *m_navigator = nullptr;
    marula::DockPanels *m_docks = nullptr;
    marula::FindBar *m_findBar = nullptr;
    marula::ExportCommands *m_export = nullptr;
    marula::TokenGameController *m_tokenGame = nullptr;
    // The nets of the loaded file: the root net (the last one) and those
    // before it, in document order. The drawing widget and the tree items
    // point into them; label placements running on workers share them.
    struct LoadedNets {
        std::unique_ptr<Net> net;
        std::vector<std::unique_ptr<Net>> preceding;
    };
    std::shared_ptr<LoadedNets> m_nets;
    qint64 m_diagnosticCount = 0;
    QString m_firstNetName;
    marula::RecentFiles *m_recentFiles = nullptr;
    // Set by reloadFile() for the load it starts, and taken by that load.
    std::unique_ptr<marula::ViewPlace> m_pendingPlace;
    std::unique_ptr<marula::ViewPlace> m_loadingPlace;
    StatusBar *m_statusBar = nullptr;
    marula::ViewerStatus *m_status = nullptr;
    // Problems of the loaded file (the reader's notices).
    qint64 m_problemCount = 0;
    QString m_lastPath;
    QString m_fileName;
    // Selection, Properties, Copy, Print Preview, Save As PNML, Lay Out Again.
    marula::ViewerTools *m_tools = nullptr;
};

} // namespace marula
