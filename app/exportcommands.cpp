/*
 * Runs the viewer's export and print commands on the net the draw widget shows. Each command asks
 * for a destination in a dialog, takes a copy of the drawing properties from outputProps, writes
 * or draws, and reports the outcome through reportExport or the message signal. exportProposal
 * builds the suggested path from the last export directory and the loaded file's base name.
 * reportExport records the directory of every attempt, so the next dialog opens there.
 * loadSettings and saveSettings keep that directory, the raster format and the scale between runs,
 * and addFormatActions makes one menu command per vector-format row, each calling exportVector
 * with its row's name.
 */
#include "app/exportcommands.h"

#include "app/imagescalefield.h"
#include "app/statusbar.h"
#include "batch/filesafename.h"
#include "export/export.h"
#include "export/exportformats.h"
#include "export/temporaryfiles.h"
#include "model/net.h"
#include "model/page.h"
#include "render/labelplacer.h"
#include "render/netrenderstate.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QTemporaryFile>

#include <algorithm>

namespace marula {

namespace {

// Keys shared by loadSettings and saveSettings; each value is read and written under the same key.
const QString KeyLastExportPath = QStringLiteral("General/LastExportPath");
const QString KeyLastImageFormat = QStringLiteral("General/LastImageFormat");
const QString KeyLastImageScale = QStringLiteral("General/LastImageScale");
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
    // With nothing stored, the defaults are the current directory, "png" and 100%.
    m_lastExportPath = settings.value(KeyLastExportPath, QDir::currentPath()).toString();
    m_lastImageFormat = settings.value(KeyLastImageFormat, QStringLiteral("png")).toString();
    // A stored scale outside the spin box's range, for example one edited by hand, is clamped to
    // MinPercent or MaxPercent.
    m_imageScalePercent = std::clamp(settings.value(KeyLastImageScale, 100).toInt(), ImageScaleField::MinPercent,
                                     ImageScaleField::MaxPercent);
}

void ExportCommands::saveSettings() const
{
    QSettings settings;
    settings.setValue(KeyLastExportPath, m_lastExportPath);
    settings.setValue(KeyLastImageFormat, m_lastImageFormat);
    settings.setValue(KeyLastImageScale, m_imageScalePercent);
}

QString ExportCommands::exportProposal(const QString &suffix) const
{
    QString path = m_lastExportPath;
    // Exactly one slash joins directory and name: a path already ending in '/', such as the root,
    // is not doubled.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // A sub-page shown is named after the file and the page, as the batch
    // run names its pictures.
    QString name = QFileInfo(m_fileName).baseName();
    // Only a sub-page's net has a parent. The loop finds the parent's page whose sub-net is the
    // shown net and appends "-" and its file-safe tree name, so "model.pnml" showing page "Init"
    // proposes "model-Init" plus the suffix. baseName stops at the first dot, so "a.b.pnml" gives
    // "a".
    const Net *shown = m_drawWidget->net();
    if (shown && shown->parent) {
        for (const Page *page : std::as_const(shown->parent->pages)) {
            if (page->subNet.get() == shown)
                name += QLatin1Char('-') + fileSafeName(page->treeName());
        }
    }
    return path + name + suffix;
}

void ExportCommands::reportExport(bool ok, const QString &path, const QString &reason)
{
    // Remembered even when the export failed, so the next dialog opens where the user last tried.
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
    // No net shown, an unknown format name or a cancelled dialog each end the command silently.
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
    // A copy, so whatever the writer does to the properties stays away from the ones the screen
    // uses.
    const DrawProps props = outputProps();
    const bool ok = format.write(shown, &props, path, &reason);
    reportExport(ok, path, reason);
}

// The name with an Alt letter: its first letter that no other item of
// `menu` uses.
static QString withFreeMnemonic(const QString &name, const QMenu *menu)
{
    // Collects the lower-cased letter after the first '&' of each item; "&Open" and "E&xit" give
    // "ox". A trailing '&' has no letter and is skipped.
    QString used;
    for (const QAction *action : menu->actions()) {
        const QString text = action->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < text.size())
            used += text.at(amp + 1).toLower();
    }
    // The first letter or digit not yet used is marked: with "e" and "o" used, "Export..." becomes
    // "E&xport...". When every one is taken, the name comes back unmarked.
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i).isLetterOrNumber() && !used.contains(name.at(i).toLower()))
            return name.left(i) + QLatin1Char('&') + name.mid(i);
    }
    return name;
}

void ExportCommands::addFormatActions(QMenu *vectorMenu, QMenu *exportMenu, QAction *before)
{
    for (const Export::Format &format : Export::vectorFormats()) {
        const QString objectName = QStringLiteral("actionExport") + format.name;
        // Skips rows not offered in the viewer and rows whose action the window already has by
        // object name, so the form's own actions win and a second call adds nothing twice.
        if (!format.viewerExport || m_window->findChild<QAction *>(objectName))
            continue;
        // Vector drawings are appended to their menu; the other formats go before `before` in the
        // export menu, at its end when `before` is null.
        const bool drawing = format.kind == Export::FormatKind::Vector;
        QMenu *menu = drawing ? vectorMenu : exportMenu;
        // The free letter is judged against the menu as it is now, so actions added earlier in
        // this loop count as taken.
        auto *action = new QAction(withFreeMnemonic(tr("%1...").arg(format.name), menu), m_window);
        action->setObjectName(objectName);
        // Made from the table's row, with no slot of the window's own.
        action->setProperty("formatRow", format.name);
        if (drawing)
            menu->addAction(action);
        else
            menu->insertAction(before, action);
        const QString caption = tr("Export %1").arg(format.name);
        const QString name = format.name;
        // Caption and name are captured by value, so the slot does not refer to the format table
        // after the loop.
        connect(action, &QAction::triggered, this, [this, caption, name] { exportVector(caption, name); });
        // Kept so setFormatActionsEnabled can reach every command made here.
        m_formatActions.append(action);
    }
}

void ExportCommands::setFormatActionsEnabled(bool enabled)
{
    for (QAction *action : std::as_const(m_formatActions))
        action->setEnabled(enabled);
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
    // Maps a dialog filter back to its format name; a filter matching no row gives an empty name.
    const auto formatOf = [formats](const QString &filter) {
        const auto found = std::find_if(formats.cbegin(), formats.cend(),
                                        [&filter](const Export::Format &f) { return f.filter == filter; });
        return found == formats.cend() ? QString() : found->name;
    };
    Export::Format last;
    // Qt's own dialog, which has room for the scale below its fields.
    QFileDialog dialog(m_window, tr("Export raster image"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    // Preselects the filter of the format chosen last, or the first filter when that format is no
    // longer listed.
    dialog.selectNameFilter(Export::findFormat(m_lastImageFormat, &last) ? last.filter : filters.value(0));
    const QString proposal = exportProposal(QLatin1Char('.') + m_lastImageFormat.toLower());
    dialog.setDirectory(QFileInfo(proposal).absolutePath());
    dialog.selectFile(QFileInfo(proposal).fileName());

    DrawProps props = outputProps();
    // The field is given the page size at scale 1, and the check scales this same unit copy by the
    // percent, so 150% checks the page at 1.5.
    DrawProps unit = props;
    unit.setScale(1.0);
    // Called by the field whenever the percent or the filter changes; an empty reason means the
    // picture can be written at that size.
    auto *scale = new ImageScaleField(
        shown->pageSize(unit),
        [this, shown, unit, formatOf](int percent, const QString &filter) {
            // A load that ended meanwhile may have replaced the page.
            if (m_drawWidget->net() != shown)
                return QString();
            DrawProps at = unit;
            at.setScale(percent / 100.0);
            QString reason;
            Export::checkImageSize(shown, at, Export::defaultZoomText(), &reason, formatOf(filter));
            return reason;
        },
        &dialog);
    // Restores the last scale; setPercent also refreshes the size text.
    scale->setPercent(m_imageScalePercent);
    // A rejected dialog leaves the remembered format and scale as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The dialog runs its own event loop, in which a finished load may have replaced the shown
    // net.
    if (m_drawWidget->net() != shown) {
        emit message(tr("The page shown changed while the dialog was open; nothing was exported"), StatusTimeout);
        return;
    }
    const QString path = dialog.selectedFiles().constFirst();
    // The chosen filter decides the format, whatever suffix was typed.
    const QString chosen = formatOf(dialog.selectedNameFilter());
    // A filter matching no row keeps the previous format.
    if (!chosen.isEmpty())
        m_lastImageFormat = chosen;
    m_imageScalePercent = scale->percent();
    // For example 150 percent becomes a scale of 1.5.
    props.setScale(m_imageScalePercent / 100.0);
    QString reason;
    // Most raster formats are drawn through the screen's picture of the
    // page, which shows the marking being played: it is made anew for the
    // export and again for the screen.
    const bool otherMarking = props.playedState() != m_props->playedState();
    // Only when the exported marking differs from the screen's is the picture marked stale, once
    // before writing so the export draws its own marking, and once after so the screen rebuilds
    // with the played one.
    if (otherMarking)
        shown->setDirty(Net::PictureStale);
    const bool ok = Export::writeImage(shown, &props, path, m_lastImageFormat, &reason);
    if (otherMarking)
        shown->setDirty(Net::PictureStale);
    reportExport(ok, path, reason);
}

void ExportCommands::print()
{
    Net *shown = m_drawWidget->net();
    if (!shown)
        return;
    // HighResolution makes the printer's width and height, used below to fit the page, large
    // device-pixel counts.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, m_window);
    // A cancelled print dialog prints nothing and sends no message.
    if (dialog.exec() != QDialog::Accepted)
        return;

    DrawProps props = outputProps();
    props.prepareForVectorOutput();
    // The whole drawing, margins included, spans the page's width or height.
    // The page is sized with the labels placed on the printer's metrics,
    // measured on a stand-in (a PDF printer of the same resolution writing
    // to a file thrown away), and the drawing keeps that placement; on a
    // printer whose metrics differ after all it places them again.
    recallLabels(shown);
    QSize size;
    {
        // The block scopes the measuring printer. Locals are destroyed in reverse order, so the
        // painter ends before the printer it paints on and the temporary file is destroyed last.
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
    // The measured size is fitted to the printer's page in device pixels.
    props.fitToPage(size, printer.width(), printer.height());
    shown->draw(&printer, props, true);
    emit message(tr("Image printed"), StatusTimeout);
}

DrawProps ExportCommands::outputProps() const
{
    // A copy of the shared properties, so clearing the marking below leaves the screen's
    // untouched.
    DrawProps props = *m_props;
    // Without the played marking the played state is cleared, so the output shows the file's own
    // marking.
    if (!m_withPlayedMarking)
        props.setPlayedState(nullptr);
    return props;
}

} // namespace marula
