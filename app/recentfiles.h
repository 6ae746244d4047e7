#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;

namespace marula {

// The recently opened files, most recent first, as stored in the settings
// and as the numbered entries of the Open Recent menu above its Clear item.
class RecentFiles : public QObject
{
    Q_OBJECT

public:
    RecentFiles(QMenu *menu, QAction *clearAction, QObject *parent = nullptr);

    QStringList files() const { return m_files; }
    // Puts `fileName` first; stored at once.
    void add(const QString &fileName);
    void clear();

signals:
    // The user chose a file of the menu that still exists.
    void openRequested(const QString &fileName);
    // Something to tell in the status bar.
    void message(const QString &text, int timeout);

private:
    void store();
    void updateMenu();
    void open(const QString &fileName);

    QMenu *m_menu;
    QAction *m_clearAction;
    QStringList m_files;
};

} // namespace marula
