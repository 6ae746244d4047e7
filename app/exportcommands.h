#pragma once

#include "app/drawwidget.h"
#include "render/drawprops.h"

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace marula {

// Export and Print of the shown page: asks for the file or the printer,
// writes, and tells how it went. Remembers the export directory and the
// raster format and scale last chosen.
class ExportCommands : public QObject
{
    Q_OBJECT

public:
    ExportCommands(DrawProps *props, DrawWidget *drawWidget, QWidget *window);

    // The loaded file, whose name the proposals take.
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    // Asks for a file name and writes the shown net in the vector format
    // named `formatName` of Export::vectorFormats().
    void exportVector(const QString &caption, const QString &formatName);
    // An export command for each row of the format table offered in the
    // viewer that the form has no action of its own for: drawings in
    // `vectorMenu`, the net as text for other tools in `exportMenu` before
    // `before`. The commands are children of the window; each gets an Alt
    // letter its menu does not use yet.
    void addFormatActions(QMenu *vectorMenu, QMenu *exportMenu, QAction *before);
    // Those commands are usable only while a net is shown.
    void setFormatActionsEnabled(bool enabled);
    // Asks for the file, the raster format and the scale, and writes the
    // shown net as a picture.
    void exportRaster();
    void print();

    // Whether exports and prints show the marking of the token game being
    // played instead of the file's.
    void setWithPlayedMarking(bool with) { m_withPlayedMarking = with; }

    void loadSettings();
    void saveSettings() const;

signals:
    // How it went, for the status bar.
    void message(const QString &text, int timeout);

private:
    // The path proposed by the export commands: the export directory and
    // the loaded file's base name with `suffix`.
    QString exportProposal(const QString &suffix) const;
    // `reason` says why a failed export failed (empty after success).
    void reportExport(bool ok, const QString &path, const QString &reason);

    // The drawing properties for an export or a print.
    DrawProps outputProps() const;

    DrawProps *m_props;
    DrawWidget *m_drawWidget;
    QWidget *m_window;
    QString m_fileName;
    QString m_lastExportPath;
    QString m_lastImageFormat;
    // The scale of raster exports, in percent of the page at 100%.
    int m_imageScalePercent = 100;
    QList<QAction *> m_formatActions;
    bool m_withPlayedMarking = false;
};

} // namespace marula
