/*
 * Saves the net behind a shown page as PNML when the build has a writer: it proposes a name beside
 * the opened file, lets the user choose a path, asks again before replacing the opened file
 * itself, writes, and reports a failure in a warning box.
 */
#include "app/savepnml.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#if __has_include("export/pnmlwriter.h")
#include "export/pnmlwriter.h"
#define MARULA_HAS_PNML_WRITER 1
#endif

namespace marula {

bool canSavePnml()
{
#ifdef MARULA_HAS_PNML_WRITER
    return true;
#else
    return false;
#endif
}

QString savePnmlAs(QWidget *parent, const Net *page, const QString &openedFile)
{
    if (!page || !canSavePnml())
        return QString();
    const QFileInfo opened(openedFile);
    // An opened "a/net.pnml" proposes "a/net-positions.pnml"; with nothing opened the proposal is
    // "net.pnml" in the current directory.
    const QString proposal = opened.fileName().isEmpty()
        ? QDir::current().filePath(QStringLiteral("net.pnml"))
        : opened.dir().filePath(opened.completeBaseName() + QStringLiteral("-positions.pnml"));
    const QString path = QFileDialog::getSaveFileName(parent, QObject::tr("Save As PNML"), proposal,
                                                      QObject::tr("PNML files (*.pnml)"));
    if (path.isEmpty())
        return QString();
    // The file that is open would lose what the reader does not keep, under
    // whatever name (a link, say) it is chosen.
    const QFileInfo chosen(path);
    // Canonical paths, which resolve links, are compared only when the chosen file exists, since a
    // missing file has no canonical path.
    const bool openedChosen = chosen.absoluteFilePath() == opened.absoluteFilePath()
        || (chosen.exists() && chosen.canonicalFilePath() == opened.canonicalFilePath());
    if (!openedFile.isEmpty() && openedChosen) {
        const auto answer = QMessageBox::question(
            parent, QObject::tr("Save As PNML"),
            QObject::tr("%1 is the file that is open. Replace it? What Marula does not read from it will be lost.")
                .arg(QDir::toNativeSeparators(path)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return QString();
    }
    QString reason;
#ifdef MARULA_HAS_PNML_WRITER
    if (writePnmlNet(page, path, &reason))
        return path;
#endif
    // Reached only when the writer fails; its reason completes the message.
    QMessageBox::warning(parent, QObject::tr("Save As PNML"),
                         QObject::tr("%1 could not be written: %2.").arg(QDir::toNativeSeparators(path), reason));
    return QString();
}

} // namespace marula
