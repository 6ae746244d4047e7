#pragma once

#include "app/drawwidget.h"
#include "app/overviewwidget.h"
#include "model/net.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QDockWidget;
class QMainWindow;
class QPlainTextEdit;
class QScrollArea;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace marula {

// The docks beside the drawing: the page hierarchy (from the form), the
// Overview of the shown page with the part in sight, and the Messages of the
// reader. It keeps them in step with the shown page and the scroll area.
class DockPanels : public QObject
{
    Q_OBJECT

public:
    DockPanels(QMainWindow *window, QTreeWidget *tree, DrawWidget *drawWidget, QScrollArea *scrollArea);

    QDockWidget *overviewDock() const { return m_overviewDock; }
    QDockWidget *messagesDock() const { return m_messagesDock; }

    // Lists the pages of `tops`, each net under its title.
    void fillTree(const QList<Net *> &tops, const std::function<QString(const Net *)> &title);
    // Makes `net`'s item the tree's current one (none for null).
    void selectPage(const Net *net);
    // Shows `lines` in Messages, a batch at a time.
    void showMessages(const QStringList &lines);
    // The overview follows the shown page and the part of it in sight.
    void updateOverview();

signals:
    // The user asks for this net point in the middle of the main view.
    void centreRequested(const QPointF &netPos);
    // The user chose a page in the tree: by moving its current item, or by
    // Enter or Space there, which also asks for the view to take the keys.
    void pageChosen(Net *net, bool focusView);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Gives the Overview room for its picture the first time it shows, where
    // the docks beside it left it no more than its minimum.
    void sizeOverviewOnFirstShow(bool visible);
    QTreeWidgetItem *treeItemFor(const Net *net) const;
    static Net *pageOf(const QTreeWidgetItem *item);
    // Adds the next batch of the reader's messages to the Messages view: a
    // file's ten thousand lines at once would hold up the window.
    void appendMessages();

    QTreeWidget *m_tree;
    DrawWidget *m_drawWidget;
    QScrollArea *m_scrollArea;
    QDockWidget *m_overviewDock = nullptr;
    QDockWidget *m_messagesDock = nullptr;
    OverviewWidget *m_overview = nullptr;
    QPlainTextEdit *m_messagesView = nullptr;
    // The lines still to go into the Messages view, from the next one on.
    QStringList m_pendingMessages;
    qsizetype m_nextMessage = 0;
    QTimer *m_messagesTimer = nullptr;
    // Set while the tree is filled or follows the view, not the user.
    bool m_following = false;
    QMainWindow *m_window = nullptr;
    // Whether the Overview was given its first size in this session.
    bool m_overviewSized = false;
};

} // namespace marula
