/*
 * Keeps up to ten absolute file paths, newest first, loaded from QSettings when constructed. Every
 * change goes through store(), which writes the settings and rebuilds the menu. Each entry calls
 * open(), which passes on an existing file and drops a missing one with a message.
 */
#include "app/recentfiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace marula {

namespace {

const QString KeyRecentFiles = QStringLiteral("General/RecentFiles");
const int MaxRecentFiles = 10;

} // namespace

RecentFiles::RecentFiles(QMenu *menu, QAction *clearAction, QObject *parent)
    : QObject(parent)
    , m_menu(menu)
    , m_clearAction(clearAction)
{
    m_files = QSettings().value(KeyRecentFiles).toStringList();
    updateMenu();
}

void RecentFiles::add(const QString &fileName)
{
    // Making the path absolute turns two names for one file into one entry; removing it and then
    // prepending moves an existing entry to the top.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    m_files.removeAll(path);
    m_files.prepend(path);
    // The eleventh and later entries fall off the end.
    while (m_files.size() > MaxRecentFiles)
        m_files.removeLast();
    store();
}

void RecentFiles::clear()
{
    m_files.clear();
    store();
}

void RecentFiles::store()
{
    // Stored at once: another window or a crash must not lose it.
    QSettings().setValue(KeyRecentFiles, m_files);
    updateMenu();
}

void RecentFiles::updateMenu()
{
    // Every action except the clear action is deleted; the clear action is added back at the end.
    for (QAction *action : m_menu->actions()) {
        if (action != m_clearAction)
            delete action;
    }
    m_menu->clear();
    for (int i = 0; i < m_files.size(); ++i) {
        const QString path = m_files.at(i);
        // Entries 1 to 9 get "&1" to "&9" as shortcuts, and the tenth, "1&0", takes 0 as its key.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        QString shown = QDir::toNativeSeparators(path);
        // Doubling "&" stops an ampersand in a path from acting as a shortcut marker.
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction *action = m_menu->addAction(QStringLiteral("%1 %2").arg(number, shown));
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path] { open(path); });
    }
    if (!m_files.isEmpty())
        m_menu->addSeparator();
    m_menu->addAction(m_clearAction);
    m_clearAction->setEnabled(!m_files.isEmpty());
}

void RecentFiles::open(const QString &fileName)
{
    if (QFileInfo::exists(fileName)) {
        emit openRequested(fileName);
        return;
    }
    // A file that has vanished is dropped from the list and settings, and reported instead of
    // opened.
    m_files.removeAll(fileName);
    store();
    emit message(tr("%1 no longer exists; it was removed from the recent files.").arg(QDir::toNativeSeparators(fileName)),
                 0);
}

} // namespace marula
