#include "app/exportcommands.h"

#include "export/export.h"
#include "export/exportformats.h"
#include "export/temporaryfiles.h"
#include "model/net.h"
#include "render/labelplacer.h"
#include "render/netrenderstate.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QTemporaryFile>

#include <algorithm>

namespace marula {

namespace {

const QString KeyLastExportPath = QStringLiteral("General/LastExportPath");
const QString KeyLastImageFormat = QStringLiteral("General/LastImageFormat");
const int StatusTimeout = 2000;

} // namespace

ExportCommands::ExportCommands(DrawProps *props, DrawWidget *drawWidget, QWidget *window)
    : QObject(window)
    , m_props(props)
    , m_drawWidget(drawWidget)
    , m_window(window)
{
}

void ExportCommands::loadSettings()
{
    const QSettings settings;
    m_lastExportPath = settings.value(KeyLastExportPath, QDir::currentPath()).toString();
    m_lastImageFormat = settings.value(KeyLastImageFormat, QStringLiteral("png")).toString();
}

void ExportCommands::saveSettings() const
{
    QSettings settings;
    settings.setValue(KeyLastExportPath, m_lastExportPath);
    settings.setValue(KeyLastImageFormat, m_lastImageFormat);
}

QString ExportCommands::exportProposal(const QString &suffix) const
{
    QString path = m_lastExportPath;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // Named after the loaded file even while a sub-page is shown.
    return path + QFileInfo(m_fileName).baseName() + suffix;
}

void ExportCommands::reportExport(bool ok, const QString &path, const QString &reason)
{
    m_lastExportPath = QFileInfo(path).absolutePath();
    if (ok) {
        emit message(tr("Image exported"), StatusTimeout);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Marula"), tr("Exporting to file ``%1'' failed.").arg(path),
                    QMessageBox::Ok, m_window);
    if (!reason.isEmpty())
        box.setInformativeText(reason.left(1).toUpper() + reason.mid(1) + QLatin1Char('.'));
    box.exec();
}

void ExportCommands::exportVector(const QString &caption, const QString &formatName)
{
    Net *shown = m_drawWidget->net();
    if (!shown)
        return;
    Export::Format format;
    if (!Export::findFormat(formatName, &format))
        return;
    const QString path = QFileDialog::getSaveFileName(m_window, caption,
                                                      exportProposal(QLatin1Char('.') + format.suffix), format.filter);
    if (path.isEmpty())
        return;
    QString reason;
    const bool ok = format.write(shown, m_props, path, &reason);
    reportExport(ok, path, reason);
}

void ExportCommands::exportRaster()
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
        m_window, tr("Export raster image"), exportProposal(QLatin1Char('.') + m_lastImageFormat.toLower()),
        filters.join(QLatin1String(";;")), &selectedFilter);
    if (path.isEmpty())
        return;
    // The chosen filter decides the format, whatever suffix was typed.
    const auto chosen = std::find_if(formats.cbegin(), formats.cend(),
                                     [&selectedFilter](const Export::Format &f) { return f.filter == selectedFilter; });
    if (chosen != formats.cend())
        m_lastImageFormat = chosen->name;
    QString reason;
    const bool ok = Export::writeImage(shown, m_props, path, m_lastImageFormat, &reason);
    reportExport(ok, path, reason);
}

void ExportCommands::print()
{
    Net *shown = m_drawWidget->net();
    if (!shown)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;

    DrawProps props = *m_props;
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
    emit message(tr("Image printed"), StatusTimeout);
}

} // namespace marula
