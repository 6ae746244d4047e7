// WoPeD's forms: a sub-process is a transition and a page of the same id
// whose content is a net of its own (see startNet for the net).
#include "pnml/pnmlhandler.h"

#include "model/arc.h"
#include "model/comment.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"
#include "pnml/pnmlattributes.h"
#include "pnml/pnmlforms.h"

namespace marula {

using Element = PnmlHandler::Element;
using namespace PnmlForms;

// One editor gives a sub-process transition and the page of its content the
// same id. Both stay (arcs find the node of that id read first); the page
// lies on the transition, so that a click on it opens the content.
void PnmlHandler::pairWithTwin(Connectable *page, Connectable *other)
{
    const QByteArray id = page->id().toLocal8Bit();
    Page *asPage = page->kind == Connectable::PageKind ? page->asPage() : nullptr;
    Transition *transition = other->kind == Connectable::TransitionKind ? other->asTransition() : nullptr;
    if (!asPage || !transition) {
        diagnose("Id ``%s'' is given to two nodes; arcs join the one read first", id.constData());
        return;
    }
    diagnose("Page ``%s'' has the id of a transition; both are kept, the page lies on the transition",
             id.constData());
    if (!asPage->hasPosition && transition->hasPosition) {
        asPage->x = transition->x;
        asPage->y = transition->y;
        asPage->width = transition->width;
        asPage->height = transition->height;
        asPage->hasPosition = true;
    }
}

// A net inside a page (as WoPeD writes its sub-processes) is that page's
// content, not a net of its own.
bool PnmlHandler::netFillsOpenPage() const
{
    const Element parent = m_elementStack.size() >= 2 ? m_elementStack.at(m_elementStack.size() - 2) : Element::Unknown;
    return parent == Element::Page && !m_pageStack.isEmpty() && m_keptRoot != topPage();
}

} // namespace marula
