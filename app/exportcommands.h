#pragma once

#include "app/drawwidget.h"
#include "render/drawprops.h"

#include <QObject>
#include <QString>

class QWidget;

namespace marula {

// Export and Print of the shown page: asks for the file or the printer,
// writes, and tells how it went. Remembers the export directory and the
// raster format last chosen.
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
    void exportRaster();
    void print();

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

    DrawProps *m_props;
    DrawWidget *m_drawWidget;
    QWidget *m_window;
    QString m_fileName;
    QString m_lastExportPath;
    QString m_lastImageFormat;
};

} // namespace marula
