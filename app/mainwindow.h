#pragma once

#include "pnml/pnmlreader.h"
#include "render/drawprops.h"

#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

class Connectable;
class DrawWidget;
class Net;
class OverviewWidget;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QProgressBar;
class QProgressDialog;
class QScrollArea;
class QToolButton;
class QTreeWidgetItem;

namespace Ui {
class MainWindow;
}

// The viewer's only top-level window. It owns the loaded net and the
// drawing properties, shows one page through its DrawWidget and carries
// every command: open, zoom, names, roles, tooltips, export, print, batch
// conversion, preferences and the About boxes; besides the drawing it shows
// an overview of the page, the reader's messages and a find bar.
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
    bool isLoading() const { return m_loading; }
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
    QStringList recentFiles() const { return m_recentFiles; }

    // Finds the next node whose name or id holds `text` (case ignored),
    // across every page of every net, after the one found last; shows its
    // page, centres and marks it. Returns false when nothing matches.
    bool findNext(const QString &text);

    // Zooms to `scale` (clamped to the zoom range) keeping the drawing's
    // point at `viewportPos` of the scroll area's viewport where it is.
    void zoomAbout(double scale, const QPoint &viewportPos);

signals:
    // A load ended: shown (true), failed or was cancelled or superseded
    // (false).
    void loadFinished(bool shown);

protected:
    void enterEvent(QEnterEvent *event) override;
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
    void on_namesCheckBox_toggled(bool checked);
    void on_rolesCheckBox_toggled(bool checked);
    void on_inscriptionsCheckBox_toggled(bool checked);
    void on_toolTipsCheckBox_toggled(bool checked);
    void on_hierarchyTreeWidget_itemClicked(QTreeWidgetItem *item, int column);

    // Re-applies the drawing properties after they changed.
    void updateAll();

private:
    // Where the user is: the shown page as the id path from its top-level
    // net, and the scroll position. The zoom stays across loads anyway.
    struct ViewPlace {
        QStringList pagePath;
        QPoint scroll;
    };

    void applyBackground();
    void zoomChanged();
    // Zoom commands keep the view's centre where it is.
    void zoomAboutCentre(double scale);
    void fitPage(bool widthOnly);
    void setUpShortcuts();
    void setUpStatusBar();
    void setUpDocks();
    void setUpFindBar();
    void mirrorCheckBoxes();
    void setNetsDirty(int flags);
    // The parts of loading after the worker read the file and laid it
    // out: the messages after a failure; or the nets, the tree, the
    // reader's messages, what the layout did and the recent files.
    void finishLoad(const QString &fileName, PnmlReadResult *result, const QString &layoutSummary);
    // The progress box of the running load's layout, shown after a moment;
    // its Cancel sets `cancel`, which stops the layout but not the load.
    void startLayoutProgress(const std::shared_ptr<std::atomic_bool> &cancel);
    void showLayoutProgress(int pagesDone, int pages);
    void endLoadProgress();
    // Stops the running read, whose answer is no longer awaited.
    void stopReading();
    void takeNets(PnmlReadResult *result);
    void fillTree(const QString &firstNetName);
    void showDiagnostics(const PnmlReadResult &result);
    // Adds the next batch of the reader's messages to the Messages view: a
    // file's ten thousand lines at once would hold up the window.
    void appendMessages();
    // The status bar's summary: what the reader did not understand, and
    // how many labels of the shown page could not be placed.
    void updateSummary();
    void addRecentFile(const QString &fileName);
    void updateRecentMenu();
    void openRecentFile(const QString &fileName);
    // The page a top-level net opens on: through every level of pages
    // that hold nothing but one page, else the net itself.
    static Net *openingPage(Net *top);
    QString netTitle(const Net *top) const;
    QStringList pagePath(Net *net) const;
    Net *pageByPath(const QStringList &path) const;
    ViewPlace currentPlace() const;
    void restorePlace(const ViewPlace &place);
    QTreeWidgetItem *treeItemFor(const Net *net) const;
    // Follows the shown page: tree selection, status bar, overview.
    void shownNetChanged(Net *net);
    void updateZoomLabel();
    void updateOverview();
    void panBy(const QPoint &delta);
    void centreOn(const QPointF &netPos);
    // The path proposed by the export commands: the export directory and
    // the loaded file's base name with `suffix`.
    QString exportProposal(const QString &suffix) const;
    // `reason` says why a failed export failed (empty after success).
    void reportExport(bool ok, const QString &path, const QString &reason);
    // Asks for a file name and writes the shown net in the vector format
    // named `formatName` of Export::vectorFormats().
    void exportVector(const QString &caption, const QString &formatName);

    DrawProps m_props;
    std::unique_ptr<Ui::MainWindow> ui;
    QScrollArea *m_scrollArea = nullptr;
    DrawWidget *m_drawWidget = nullptr;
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
    QStringList m_recentFiles;
    // Set by reloadFile() for the load it starts, and taken by that load.
    std::unique_ptr<ViewPlace> m_pendingPlace;
    std::unique_ptr<ViewPlace> m_loadingPlace;
    // The running load: only the answer carrying the latest ticket counts.
    quint64 m_loadTicket = 0;
    // Stops the running read (set when its answer will be dropped).
    std::shared_ptr<std::atomic_bool> m_readCancel;
    bool m_loading = false;
    QPointer<QProgressDialog> m_layoutProgress;
    QProgressBar *m_loadProgress = nullptr;
    QToolButton *m_cancelLoadButton = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QLabel *m_pathLabel = nullptr;
    QLabel *m_diagnosticsLabel = nullptr;
    QPlainTextEdit *m_messagesView = nullptr;
    // The lines still to go into the Messages view, from the next one on.
    QStringList m_pendingMessages;
    qsizetype m_nextMessage = 0;
    QTimer *m_messagesTimer = nullptr;
    OverviewWidget *m_overview = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QString m_lastFind;
    const Connectable *m_lastMatch = nullptr;
    QString m_lastPath;
    QString m_lastExportPath;
    QString m_lastImageFormat;
    QString m_fileName;
    QDateTime m_lastModified;
};
