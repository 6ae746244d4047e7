#include "app/findbar.h"

#include "model/page.h"

#include <QLineEdit>
#include <QPair>

#include <utility>

namespace marula {

namespace {

const int StatusTimeout = 2000;

// Every net of the hierarchy below and including `net`, parents first.
void forEachPage(Net *net, const std::function<void(Net *)> &visit)
{
    visit(net);
    for (const Page *page : std::as_const(net->pages)) {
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
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { findNext(m_edit->text()); });
}

void FindBar::open()
{
    show();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
}

bool FindBar::findNext(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (text != m_lastFind) {
        m_lastFind = text;
        m_lastMatch = nullptr;
    }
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
    int index = 0;
    for (int i = 0; i < matches.size(); ++i) {
        if (matches.at(i).second == m_lastMatch) {
            index = (i + 1) % matches.size();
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
    emit message(tr("Match %1 of %2").arg(index + 1).arg(matches.size()), StatusTimeout);
    return true;
}

} // namespace marula
