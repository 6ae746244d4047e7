#include "prefs/listwidget.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListWidgetItem>
#include <QMenu>

namespace marula {

ListWidget::ListWidget(QWidget *parent)
    : QListWidget(parent)
{
}

void ListWidget::deleteCurrent()
{
    const int row = currentRow();
    if (row < 0)
        return;
    delete takeItem(row);
}

// Only Delete is ours; the dialog around the list gets every other key
// (Return for its default button, Escape to close).
void ListWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        deleteCurrent();
        event->accept();
        return;
    }
    event->ignore();
}

void ListWidget::contextMenuEvent(QContextMenuEvent *event)
{
    if (currentRow() < 0)
        return;
    QMenu menu(this);
    // The entry removed is the one current when the user picks the action,
    // not when the menu opened.
    connect(menu.addAction(tr("Delete")), &QAction::triggered, this, &ListWidget::deleteCurrent);
    menu.exec(event->globalPos());
}

} // namespace marula
