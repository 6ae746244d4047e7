#pragma once

#include "render/drawprops.h"

#include <QDateTime>
#include <QMainWindow>
#include <QString>

#include <memory>

class DrawWidget;
class Net;
class QScrollArea;
class QTreeWidgetItem;

namespace Ui {
class MainWindow;
}

// The viewer's only top-level window. It owns the loaded net and the
// drawing properties, shows one page through its DrawWidget and carries
// every command: open, zoom, names, roles, tooltips, export, print, batch
// conversion, preferences and the About boxes.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~MainWindow() override;

    // Loads and shows a PNML file. Failures are reported in message boxes
    // and leave the window as it was.
    void loadFile(const QString &fileName);

    // Enables the commands that need a loaded file.
    void setNetActionsEnabled(bool enabled);

    // The root net of the loaded file (null before the first load) and the
    // drawing properties the window draws with.
    Net *rootNet() const { return m_net.get(); }
    const DrawProps &drawProps() const { return m_props; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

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
    void on_actionAbout_triggered();
    void on_actionAboutQt_triggered();
    void on_namesCheckBox_toggled(bool checked);
    void on_rolesCheckBox_toggled(bool checked);
    void on_toolTipsCheckBox_toggled(bool checked);
    void on_hierarchyTreeWidget_itemClicked(QTreeWidgetItem *item, int column);

    // Re-applies the drawing properties after they changed.
    void updateAll();

private:
    void applyBackground();
    void zoomChanged();
    // The path proposed by the export commands: the export directory and
    // the loaded file's base name with `suffix`.
    QString exportProposal(const QString &suffix) const;
    // `reason` says why a failed export failed (empty after success).
    void reportExport(bool ok, const QString &path, const QString &reason);
    using VectorWriter = bool (*)(Net *, const DrawProps *, const QString &, QString *);
    void exportVector(const QString &caption, const QString &suffix, const QString &filter,
                      VectorWriter writer);

    DrawProps m_props;
    std::unique_ptr<Ui::MainWindow> ui;
    QScrollArea *m_scrollArea = nullptr;
    DrawWidget *m_drawWidget = nullptr;
    // The root net of the loaded file; the drawing widget and the tree items
    // point into it.
    std::unique_ptr<Net> m_net;
    QString m_lastPath;
    QString m_lastExportPath;
    QString m_lastImageFormat;
    QString m_fileName;
    QDateTime m_lastModified;
};
