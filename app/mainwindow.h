#pragma once

#include "app/propertiesdock.h"
#include "app/selectioncontroller.h"
#include "layout/layouthistory.h"
#include "layout/netlayout.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"

#include <QDateTime>
#include <QHash>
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
class ElidedLabel;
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
class StatusBar;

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
    void on_actionCopy_triggered();
    void on_actionPrintPreview_triggered();
    void on_actionSaveAsPnml_triggered();
    void on_actionLayOutDot_triggered() { layOutAgain(NetLayout::Engine::Dot); }
    void on_actionLayOutSfdp_triggered() { layOutAgain(NetLayout::Engine::Sfdp); }
    void on_actionLayOutTwopi_triggered() { layOutAgain(NetLayout::Engine::Twopi); }
    void on_actionLayOutNeato_triggered() { layOutAgain(NetLayout::Engine::Neato); }
    void on_actionUndoLayout_triggered();
    void on_namesCheckBox_toggled(bool checked);
    void on_rolesCheckBox_toggled(bool checked);
    void on_inscriptionsCheckBox_toggled(bool checked);
    void on_toolTipsCheckBox_toggled(bool checked);
    void on_hierarchyTreeWidget_itemClicked(QTreeWidgetItem *item, int column);

    // Re-applies the drawing properties after they changed.
    void updateAll();

private:
    // Where the user is: the shown page as the id path from its top-level
    // net, the zoom and the scroll position.
    struct ViewPlace {
        QStringList pagePath;
        QPoint scroll;
        double scale = 1.0;
    };
    // How a page was seen: the zoom and the scroll position.
    struct SeenView {
        double scale = 1.0;
        QPoint scroll;
    };

    void applyBackground();
    void zoomChanged();
    // Zoom commands keep the view's centre where it is.
    void zoomAboutCentre(double scale);
    void fitPage(bool widthOnly);
    // The size of the shown page at 100%.
    QSize pageSizeAtFull() const;
    // The first view of a page just opened: whole and centred when it fits
    // at 100%, else fitted to the window (the preference) or at 100% from
    // its top-left corner.
    void showOpenedPage();
    // Back on `parent` from its sub-net `from`: the view it had when it was
    // left (its first view if none), with the page box of `from` in sight.
    void showSteppedOut(Net *parent, const Net *from);
    // After the labels of a page placed elsewhere arrived: the first view
    // again while the user has not changed it, else the drawing kept still.
    void keepViewAfterLabels(const QRect &boundsBefore);
    void setScroll(const QPoint &scroll);
    QPoint scrollPosition() const;
    void setUpShortcuts();
    void setUpStatusBar();
    void setUpDocks();
    void setUpFindBar();
    // The Properties view and the selection it follows.
    void setUpSelection();
    // Lays the page shown out again with `engine` (Undo returns).
    void layOutAgain(NetLayout::Engine engine);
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
    // Gives a page that was just opened its view.
    void pageOpened(Net *net);
    void updateZoomLabel();
    void setLabelsPending(bool pending);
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
    StatusBar *m_statusBar = nullptr;
    QLabel *m_zoomLabel = nullptr;
    ElidedLabel *m_pathLabel = nullptr;
    ElidedLabel *m_diagnosticsLabel = nullptr;
    ElidedLabel *m_layoutLabel = nullptr;
    // Problems of the loaded file (the reader's notices).
    qint64 m_problemCount = 0;
    // The last view of each page left for another, by the page's cache key
    // (never reused, unlike an address), for stepping back out.
    QHash<QString, SeenView> m_leftViews;
    // The first view given to the page shown, while the user keeps it:
    // the page's cache key, the scale, and whether it showed the page whole.
    QString m_openedPage;
    double m_openedScale = 0;
    bool m_openedWhole = false;
    // The page being left for its parent, while the parent is being shown.
    const Net *m_steppingOutOf = nullptr;
    // A page opened while the window was hidden gets its first view once the
    // window shows, and with it the room it has.
    bool m_openedWhileHidden = false;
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
    marula::PropertiesDock *m_propertiesDock = nullptr;
    marula::SelectionController *m_selection = nullptr;
    // The positions of the pages laid out again, for Undo.
    marula::LayoutHistory m_layoutHistory;
};
