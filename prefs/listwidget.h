#pragma once

#include <QListWidget>

namespace marula {

// A list whose current entry the user removes with the Delete key or a
// one-entry context menu. Other keys go on to the parent widget, so the
// list does not move its current row by keyboard.
class ListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit ListWidget(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private slots:
    // Removes the current entry; without one it does nothing.
    void deleteCurrent();
};

} // namespace marula
