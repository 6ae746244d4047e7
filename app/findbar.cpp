/*
 * Searches the names and ids of the nodes of every net that the top-nets callback returns,
 * including all their sub-pages, for a text, and steps through the matches starting from the one
 * shown last. An event filter on the field turns Enter into a forward search and Shift+Enter into
 * a backward one. Escape hides the bar and gives the focus back to the drawing's scroll area. Each
 * step switches the draw widget to the match's net, keeps the zoom if it was larger, marks the
 * node, centres the navigator on it and reports the match's place on the message signal.
 */
#include "app/findbar.h"

#include "app/statusbar.h"
#include "model/page.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPair>

#include <utility>

namespace marula {

namespace {


// Every net of the hierarchy below and including `net`, parents first.
void forEachPage(Net *net, const std::function<void(Net *)> &visit)
{
    // Depth-first with each parent before its sub-pages, so matches are ordered top page first and
    // then each subtree in page order.
    visit(net);
    for (const Page *page : std::as_const(net->pages)) {
        // Pages without a sub-net are leaves and add no nodes of their own here.
        if (page->subNet)
            forEachPage(page->subNet.get(), visit);
    }
}

} // namespace

FindBar::FindBar(DrawWidget *drawWidget, ViewNavigator *navigator, ViewNavigator::TopNets topNets, QWidget *parent)
    : QToolBar(tr("Find"), parent)
    , m_drawWidget(drawWidget)
    , m_navigator(navigator)
    , m_topNets(std::move(topNets))
{
    setObjectName(QStringLiteral("findToolBar"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("findEdit"));
    m_edit->setPlaceholderText(tr("Find a place, transition or page"));
    m_edit->setToolTip(tr("Name or id; Enter shows the next match"));
    m_edit->setAccessibleName(tr("Find"));
    m_edit->setClearButtonEnabled(true);
    m_edit->setMaximumWidth(300);
    addWidget(m_edit);
    m_edit->installEventFilter(this);
}

void FindBar::open()
{
    show();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the field are handled; every other event passes on unchanged.
    if (watched != m_edit || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        hide();
        // The drawing's viewport sits in the scroll area, which scrolls by key.
        if (QWidget *viewport = m_drawWidget->parentWidget())
            (viewport->parentWidget() ? viewport->parentWidget() : viewport)->setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        find(m_edit->text(), key->modifiers() & Qt::ShiftModifier ? -1 : 1);
        return true;
    default:
        return false;
    }
}

bool FindBar::findNext(const QString &text)
{
    return find(text, 1);
}

bool FindBar::findPrevious(const QString &text)
{
    return find(text, -1);
}

bool FindBar::find(const QString &text, int step)
{
    if (text.isEmpty())
        return false;
    // A changed text forgets the last match, so the search starts again at the first match, or at
    // the last when stepping back.
    if (text != m_lastFind) {
        m_lastFind = text;
        m_lastMatch = nullptr;
    }
    // The list is rebuilt on every call, so it follows the nets as they are now; the last match is
    // recognised by pointer alone.
    QList<QPair<Net *, Connectable *>> matches;
    for (Net *top : m_topNets()) {
        forEachPage(top, [&](Net *net) {
            for (Connectable *node : std::as_const(net->nodes)) {
                if (node->name().contains(text, Qt::CaseInsensitive) || node->id().contains(text, Qt::CaseInsensitive))
                    matches.append({ net, node });
            }
        });
    }
    if (matches.isEmpty()) {
        m_lastMatch = nullptr;
        m_drawWidget->setHighlight(nullptr);
        emit message(tr("Nothing matches \"%1\"").arg(text), StatusTimeout);
        return false;
    }
    // The first match forwards, the last backwards, when none was found yet.
    const qsizetype count = matches.size();
    // If the last match is no longer among the results, the search starts here again.
    qsizetype index = step > 0 ? 0 : count - 1;
    for (qsizetype i = 0; i < count; ++i) {
        if (matches.at(i).second == m_lastMatch) {
            // Adding count keeps the index non-negative. With three matches, stepping forward from
            // index 2 gives (2+1+3)%3 = 0, and stepping back from 0 gives (0-1+3)%3 = 2.
            index = (i + step + count) % count;
            break;
        }
    }
    const auto [net, node] = matches.at(index);
    m_lastMatch = node;
    // Another page opens at its first view, unless the present zoom shows
    // the match larger.
    const double zoom = m_navigator->scale();
    m_drawWidget->setNet(net);
    if (m_navigator->scale() < zoom)
        m_navigator->setScale(zoom);
    m_drawWidget->setHighlight(node);
    m_navigator->centreOn(QPointF(node->x, node->y));
    // Counted from one for the user: the first match reads "Match 1 of n".
    emit message(tr("Match %1 of %2").arg(index + 1).arg(matches.size()), StatusTimeout);
    return true;
}

} // namespace marula
