/*
 * Builds the Overview and Messages docks on the main window and keeps them and the given page tree
 * in step with the drawing. When the user moves the tree's current item, the object emits
 * pageChosen. When the user presses Enter or Space in the tree, the event filter emits pageChosen
 * with focus. m_following silences the signal while this code fills or moves the tree itself.
 * Scroll bar changes and the Overview's visibility call updateOverview, which maps the viewport
 * onto net coordinates. Messages arrive through a zero-interval single-shot timer, a batch per
 * event loop pass.
 */
#include "app/dockpanels.h"

#include "app/pagetree.h"

#include <QAction>
#include <QDockWidget>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace marula {

DockPanels::DockPanels(QMainWindow *window, QTreeWidget *tree, DrawWidget *drawWidget, QScrollArea *scrollArea)
    : QObject(window)
    , m_tree(tree)
    , m_drawWidget(drawWidget)
    , m_scrollArea(scrollArea)
{
    m_window = window;
    // QMainWindow::saveState and restoreState match docks by object name.
    m_overviewDock = new QDockWidget(tr("Overview"), window);
    m_overviewDock->setObjectName(QStringLiteral("overviewDock"));
    m_overview = new OverviewWidget(m_overviewDock);
    // Room for a picture one can find one's way in, from the first use on.
    m_overview->setMinimumSize(160, 120);
    m_overviewDock->setWidget(m_overview);
    m_overviewDock->toggleViewAction()->setText(tr("O&verview"));
    window->addDockWidget(Qt::RightDockWidgetArea, m_overviewDock);
    // Both docks start hidden. Their toggle actions show them.
    m_overviewDock->hide();
    connect(m_overview, &OverviewWidget::centreRequested, this, &DockPanels::centreRequested);
    connect(m_overviewDock, &QDockWidget::visibilityChanged, this, &DockPanels::updateOverview);
    connect(m_overviewDock, &QDockWidget::visibilityChanged, this, &DockPanels::sizeOverviewOnFirstShow);

    m_messagesDock = new QDockWidget(tr("Messages"), window);
    m_messagesDock->setObjectName(QStringLiteral("messagesDock"));
    m_messagesView = new QPlainTextEdit(m_messagesDock);
    m_messagesView->setObjectName(QStringLiteral("messagesView"));
    m_messagesView->setReadOnly(true);
    m_messagesView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_messagesView->setUndoRedoEnabled(false);
    // A zero interval runs the next batch on the next pass of the event loop, so painting and
    // input get in between batches.
    m_messagesTimer = new QTimer(this);
    m_messagesTimer->setSingleShot(true);
    m_messagesTimer->setInterval(0);
    connect(m_messagesTimer, &QTimer::timeout, this, &DockPanels::appendMessages);
    m_messagesView->setAccessibleName(tr("Messages of the reader"));
    m_messagesView->setToolTip(tr("What the reader skipped or could not use, with the file and line"));
    m_messagesDock->setWidget(m_messagesView);
    m_messagesDock->toggleViewAction()->setText(tr("&Messages"));
    window->addDockWidget(Qt::BottomDockWidgetArea, m_messagesDock);
    m_messagesDock->hide();

    // The drawing follows the tree's current item, as the arrow keys move
    // it; Enter and Space step into the page.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // Items without a net give null from pageOf and emit nothing.
        if (!m_following && item && pageOf(item))
            emit pageChosen(pageOf(item), false);
    });
    m_tree->installEventFilter(this);

    // rangeChanged covers zooms and resizes, which change the scroll range without moving the
    // value.
    for (QScrollBar *bar : { m_scrollArea->horizontalScrollBar(), m_scrollArea->verticalScrollBar() }) {
        connect(bar, &QScrollBar::valueChanged, this, &DockPanels::updateOverview);
        connect(bar, &QScrollBar::rangeChanged, this, &DockPanels::updateOverview);
    }
}

void DockPanels::sizeOverviewOnFirstShow(bool visible)
{
    // Only the first visible, docked showing counts. The flag is set before the deferred check, so
    // even a showing that resizes nothing uses up the attempt.
    if (!visible || m_overviewSized || m_overviewDock->isFloating())
        return;
    m_overviewSized = true;
    // Once the window has laid the dock out among the others: the tallest
    // dock beside it gives up what the picture lacks of its preferred size,
    // as far as that dock's own minimum allows.
    QTimer::singleShot(0, this, [this] {
        // For example, a hint of 200 and a height of 120 lack 80. A tallest dock of 300 with a
        // minimum of 100 has 200 to spare, so it becomes 220 and the Overview becomes 200.
        const int lacking = m_overview->sizeHint().height() - m_overview->height();
        if (lacking <= 0 || m_overviewDock->isFloating())
            return;
        // Only docks in the Overview's own area can give up height.
        const Qt::DockWidgetArea area = m_window->dockWidgetArea(m_overviewDock);
        QDockWidget *tallest = nullptr;
        for (QDockWidget *dock : m_window->findChildren<QDockWidget *>()) {
            if (dock != m_overviewDock && dock->isVisible() && !dock->isFloating()
                && m_window->dockWidgetArea(dock) == area && (!tallest || dock->height() > tallest->height()))
                tallest = dock;
        }
        if (!tallest)
            return;
        const int spare = tallest->height() - tallest->minimumSizeHint().height();
        const int taken = std::min(lacking, spare);
        if (taken > 0)
            m_window->resizeDocks({ tallest, m_overviewDock },
                                  { tallest->height() - taken, m_overviewDock->height() + taken }, Qt::Vertical);
    });
}

Net *DockPanels::pageOf(const QTreeWidgetItem *item)
{
    return treeItemNet(item);
}

bool DockPanels::eventFilter(QObject *watched, QEvent *event)
{
    // Enter, Return or Space without modifiers is consumed even when the current item has no page,
    // so the tree never sees these keys. Other keys pass through.
    if (watched != m_tree || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool stepIn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
    if (!stepIn || key->modifiers() != Qt::NoModifier)
        return false;
    if (Net *net = pageOf(m_tree->currentItem()))
        emit pageChosen(net, true);
    return true;
}

void DockPanels::fillTree(const QList<Net *> &tops, const std::function<QString(const Net *)> &title)
{
    // The rollback restores m_following when the function returns. Clearing and refilling the tree
    // then emits no pageChosen.
    const QScopedValueRollback following(m_following, true);
    m_tree->clear();
    for (Net *top : tops) {
        auto *item = new QTreeWidgetItem(m_tree);
        item->setText(0, title(top));
        setTreeItemNet(item, top);
        item->setExpanded(true);
        fillPageTree(*top, item);
    }
}

// Walks every item depth-first, so the time grows with the tree's size. Null gives null without
// walking.
QTreeWidgetItem *DockPanels::treeItemFor(const Net *net) const
{
    if (!net)
        return nullptr;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (treeItemNet(*it) == net)
            return *it;
    }
    return nullptr;
}

void DockPanels::selectPage(const Net *net)
{
    // This is the view following the page, so the current-item change must not come back as
    // pageChosen.
    const QScopedValueRollback following(m_following, true);
    if (QTreeWidgetItem *item = treeItemFor(net))
        m_tree->setCurrentItem(item);
    else
        m_tree->clearSelection();
}

void DockPanels::showMessages(const QStringList &lines)
{
    // A new list replaces one still being added: the pending batch is cancelled and counting
    // restarts at zero.
    m_messagesTimer->stop();
    m_messagesView->clear();
    m_pendingMessages = lines;
    m_nextMessage = 0;
    appendMessages();
}

void DockPanels::appendMessages()
{
    // Some tens of milliseconds of the GUI thread each.
    const qsizetype batch = 500;
    // For example, 1200 lines go in three passes: 0 to 500, 500 to 1000 and 1000 to 1200.
    const qsizetype end = std::min(m_pendingMessages.size(), m_nextMessage + batch);
    QString text = m_pendingMessages.mid(m_nextMessage, end - m_nextMessage).join(QLatin1Char('\n'));
    // join puts separators only between the lines of one batch, so each later batch starts with
    // the newline that ends the previous one.
    if (m_nextMessage > 0)
        text.prepend(QLatin1Char('\n'));
    // A cursor of its own leaves the view where the user put it.
    QTextCursor cursor(m_messagesView->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    m_nextMessage = end;
    if (m_nextMessage < m_pendingMessages.size()) {
        m_messagesTimer->start();
    } else {
        // Once the last batch is in, the copy is dropped and the index reset.
        m_pendingMessages.clear();
        m_nextMessage = 0;
    }
}

void DockPanels::updateOverview()
{
    // With no page shown, the overview gets a null net and an empty rectangle.
    Net *shown = m_drawWidget->net();
    m_overview->setNet(shown);
    if (!shown) {
        m_overview->setVisibleRect(QRectF());
        return;
    }
    const QWidget *viewport = m_scrollArea->viewport();
    // The viewport's corner is mapped into the page's coordinates and clipped to the page. For
    // example, a scroll of (300, 200) and a viewport of 800×600 over a 1000×700 page give the part
    // from (300, 200), 700 wide and 500 high.
    const QRect visible = QRect(m_drawWidget->mapFrom(viewport, QPoint(0, 0)), viewport->size())
                              .intersected(m_drawWidget->rect());
    // Adds the width and height rather than using bottomRight, which QRect places one pixel
    // inside.
    m_overview->setVisibleRect(QRectF(m_drawWidget->toNet(visible.topLeft()),
                                      m_drawWidget->toNet(visible.topLeft() + QPoint(visible.width(), visible.height()))));
}

} // namespace marula
