/*
 * Keeps one selected node of the page the view shows, and keeps the view's mark, the Properties
 * dock and selectionChanged in step with it. Clicks in the view, neighbour rows activated in the
 * dock and arrow keys caught by the event filter all end in select(). select() checks that the
 * node is on the shown page, stores it, marks it and refreshes the dock. A page change clears the
 * selection. The view and the dock are held by QPointer, so each use checks that they still exist.
 */
#include "app/selectioncontroller.h"

#include "model/neighbours.h"

#include <QEvent>
#include <QKeyEvent>

namespace marula {

SelectionController::SelectionController(DrawWidget *view, PropertiesDock *dock, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_dock(dock)
{
    connect(view, &DrawWidget::nodeClicked, this, &SelectionController::select);
    // The view drops its selection with the page it leaves.
    connect(view, &DrawWidget::netChanged, this, [this](Net *) {
        // Bypasses select(), which would return early when nothing was selected, so the dock and
        // listeners hear of every new page.
        m_selected = nullptr;
        refresh();
        emit selectionChanged(nullptr);
    });
    connect(dock, &PropertiesDock::neighbourActivated, this, &SelectionController::neighbourActivated);
    watchKeys(view);
}

void SelectionController::select(Connectable *node)
{
    // A node not among the shown page's nodes counts as null and clears the selection.
    if (node && m_view && m_view->net() && !m_view->net()->nodes.contains(node))
        node = nullptr;
    // Selecting the same node again emits nothing.
    if (node == m_selected)
        return;
    m_selected = node;
    if (m_view)
        m_view->setSelection(node);
    refresh();
    emit selectionChanged(node);
}

bool SelectionController::moveToward(const QPointF &direction)
{
    if (!m_selected)
        return false;
    Connectable *next = neighbourToward(*m_selected, direction);
    if (!next)
        return false;
    select(next);
    return true;
}

void SelectionController::watchKeys(QWidget *widget)
{
    widget->installEventFilter(this);
}

void SelectionController::refresh()
{
    if (!m_dock)
        return;
    if (m_selected)
        m_dock->showNode(*m_selected);
    else if (m_view && m_view->net())
        m_dock->showNet(*m_view->net());
    else
        m_dock->showNothing();
}

bool SelectionController::eventFilter(QObject *watched, QEvent *event)
{
    // Arrow keys scroll the view as before while nothing is selected.
    if (m_selected && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only bare arrows and Escape, keypad ones included, are taken; with another modifier they
        // keep their usual meaning.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Escape:
                if (event->type() == QEvent::ShortcutOverride) {
                    // Keeps a shortcut of these keys from taking them.
                    event->accept();
                    return true;
                }
                return handleKey(key);
            default:
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

bool SelectionController::handleKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        moveToward(QPointF(-1, 0));
        return true;
    case Qt::Key_Right:
        moveToward(QPointF(1, 0));
        return true;
    case Qt::Key_Up:
        moveToward(QPointF(0, -1));
        return true;
    case Qt::Key_Down:
        moveToward(QPointF(0, 1));
        return true;
    case Qt::Key_Escape:
        select(nullptr);
        return true;
    default:
        return false;
    }
}

void SelectionController::neighbourActivated(int index)
{
    if (!m_selected)
        return;
    const QList<Connectable *> around = neighbours(*m_selected);
    // The neighbours are listed again for the selected node; an index at or past the end of that
    // list selects nothing.
    if (index < around.size())
        select(around.at(index));
}

} // namespace marula
