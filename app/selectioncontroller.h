#pragma once

#include "app/drawwidget.h"
#include "app/propertiesdock.h"
#include "model/connectable.h"
#include "model/net.h"

#include <QObject>
#include <QPointer>

class QKeyEvent;

namespace marula {

// The node selected on the page shown: a click on a node selects it, a
// click on the background clears the selection, the arrow keys move it to
// the neighbour that lies that way and Escape clears it. The view marks it
// and the Properties view tells about it (the net's figures while nothing
// is selected).
class SelectionController : public QObject
{
    Q_OBJECT

public:
    SelectionController(DrawWidget *view, PropertiesDock *dock, QObject *parent = nullptr);

    // Selects `node` of the page shown; null clears the selection.
    void select(Connectable *node);
    Connectable *selected() const { return m_selected; }
    // Moves the selection to the neighbour that lies in `direction` (net
    // coordinates, y down); false when none lies that way.
    bool moveToward(const QPointF &direction);
    // Watches `widget` for the keys that move the selection (the view's
    // scroll area and the view itself).
    void watchKeys(QWidget *widget);
    // Tells the Properties view again (the page or its net changed).
    void refresh();

signals:
    void selectionChanged(Connectable *node);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    void neighbourActivated(int index);

    QPointer<DrawWidget> m_view;
    QPointer<PropertiesDock> m_dock;
    Connectable *m_selected = nullptr;
};

} // namespace marula
