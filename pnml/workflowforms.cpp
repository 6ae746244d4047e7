// Marula's workflow dialect: place, transition and arc types (stores and
// their access arcs), roles, queries, times and costs, emitters and
// collectors, inline pages, comments and descriptions.
#include "pnml/pnmlhandler.h"

#include "model/arc.h"
#include "model/comment.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"
#include "pnml/pnmlattributes.h"
#include "pnml/pnmlforms.h"

#include <limits>

namespace marula {

using Element = PnmlHandler::Element;
using namespace PnmlForms;

// The workflow dialect's elements, inside or outside toolspecific blocks.
PnmlForms::ElementClaims PnmlForms::workflowClaims()
{
    // Keys are written in lower case. Both "emitter" and "emitor" claim Element::Emitter, so
    // either spelling is read as an emitter.
    static const ElementClaim claimed[] = {
        { QLatin1String("comment"), Element::Comment },
        { QLatin1String("role"), Element::Role },
        { QLatin1String("pathgraphics"), Element::PathGraphics },
        { QLatin1String("tokencasesensitive"), Element::TokenCaseSensitive },
        { QLatin1String("prequery"), Element::PreQuery },
        { QLatin1String("postquery"), Element::PostQuery },
        { QLatin1String("description"), Element::Description },
        { QLatin1String("collector"), Element::Collector },
        { QLatin1String("emitter"), Element::Emitter },
        { QLatin1String("emitor"), Element::Emitter },
        { QLatin1String("actor"), Element::Actor },
        { QLatin1String("cost"), Element::Cost },
        { QLatin1String("processingtime"), Element::ProcessingTime },
        { QLatin1String("fixed"), Element::Fixed },
        { QLatin1String("variable"), Element::Variable },
        { QLatin1String("mean"), Element::Mean },
        { QLatin1String("deviation"), Element::Deviation },
        { QLatin1String("inline"), Element::Inline },
        { QLatin1String("roles"), Element::Roles },
    };
    // The array is static, so the range given by its begin and end stays valid after this call
    // returns.
    return { std::begin(claimed), std::end(claimed) };
}

// An arc's kind as the tools write it, in a type element or attribute.
void PnmlHandler::applyArcKind(const QString &keyword)
{
    // A reset or inhibitor kind only sets arcType. accessFlags is left as it was.
    if (keyword == QLatin1String("reset")) {
        m_currentArc->arcType = Arc::Reset;
        return;
    }
    if (keyword == QLatin1String("inhibitor")) {
        m_currentArc->arcType = Arc::Inhibitor;
        return;
    }
    // An empty, "ordinary" or "normal" keyword keeps whatever arcType is already set, such as the
    // Inhibitor that readArcKindOfTool sets for an inhibitorarc element. Empty must return here,
    // because all_of below is true for an empty word and would make it a store access with no
    // flags.
    if (keyword.isEmpty() || keyword == QLatin1String("ordinary") || keyword == QLatin1String("normal"))
        return;
    if (keyword == QLatin1String("transport")) {
        // A transport arc keeps its current arcType. It gets only the notice and the unknownKind
        // mark.
        noticeTransportArc();
        m_currentArc->unknownKind = true;
        return;
    }
    // Store access is spelled with the letters c, r, u and d alone; any
    // other word is a kind this reader does not know, drawn as an ordinary
    // arc rather than taken for a store access.
    static const QString accessLetters = QStringLiteral("crud");
    // For example, "cr" and "rud" pass this test, while "cx" or "read" fail and are reported as
    // unknown.
    const bool access = std::all_of(keyword.begin(), keyword.end(),
                                    [](QChar c) { return accessLetters.contains(c); });
    if (!access) {
        diagnose("Arc kind ``%s'' is not known; the arc is drawn as an ordinary arc", qPrintable(keyword));
        m_currentArc->unknownKind = true;
        return;
    }
    static const struct { QChar letter; int flag; } letters[] = {
        { QLatin1Char('c'), Arc::Create },
        { QLatin1Char('r'), Arc::Read },
        { QLatin1Char('u'), Arc::Update },
        { QLatin1Char('d'), Arc::Delete },
    };
    // Letters are ORed into accessFlags, so their order and any repeats do not matter. For
    // example, "dur" and "rud" both give Read, Update and Delete.
    m_currentArc->arcType = Arc::StoreAccess;
    for (const auto &entry : letters) {
        if (keyword.contains(entry.letter))
            m_currentArc->accessFlags |= entry.flag;
    }
}

bool PnmlHandler::endComment()
{
    // Without an open net the comment has nowhere to go, and reading is handed to
    // stopWithoutReason.
    Net *net = openNet();
    if (!net)
        return stopWithoutReason(QStringLiteral("comment outside any net"));
    // m_currentComment is moved into the net, so it cannot be used after this.
    net->addComment(std::move(m_currentComment));
    // Leaving the comment context means later descriptions no longer go to this comment.
    m_context = NoContext;
    return true;
}

bool PnmlHandler::endTokenCaseSensitive()
{
    if (m_elementStack.isEmpty())
        return stopWithoutReason(QStringLiteral("tokenCaseSensitive outside any element"));
    // Outside a place the element is reported but reading goes on, because the function returns
    // true.
    if (m_context != PlaceContext) {
        diagnose("tokenCaseSensitive found outside place or store?");
        return true;
    }
    const Element parent = parentElement();
    if (m_currentPlace && (parent == Element::Place || parent == Element::ReferencePlace))
        m_currentPlace->uncolored = isTrue(m_collectedText) ? 0 : 1;
    return true;
}

bool PnmlHandler::endDescription()
{
    if (m_elementStack.isEmpty())
        return stopWithoutReason(QStringLiteral("description outside any element"));
    // The text is trimmed once here, for every context below.
    m_collectedText = m_collectedText.trimmed();
    const Element parent = parentElement();

    // In each case the description applies only when its direct parent is the object itself. A
    // description nested deeper inside that object is ignored.
    switch (m_context) {
    case TransitionContext:
        if (m_currentTransition && (parent == Element::Transition || parent == Element::ReferenceTransition))
            m_currentTransition->setDescription(m_collectedText);
        break;
    case PlaceContext:
        if (m_currentPlace && (parent == Element::Place || parent == Element::ReferencePlace))
            m_currentPlace->setDescription(m_collectedText);
        break;
    case ArcContext:
    case RoleContext:
        diagnose("Description tag not implemented for this object type");
        break;
    case PageContext:
        // topPage is the innermost open page, so a description applies to the page being read at
        // that moment.
        if (topPage() && parent == Element::Page)
            topPage()->setDescription(m_collectedText);
        break;
    case CommentContext:
        if (m_currentComment && parent == Element::Comment)
            m_currentComment->setText(m_collectedText);
        break;
    case NoContext:
        diagnose("Description tag without context?");
        break;
    }
    return true;
}

bool PnmlHandler::endQuery(Element element)
{
    if (m_elementStack.isEmpty())
        return stopWithoutReason(QStringLiteral("query outside any element"));
    if (m_context != TransitionContext) {
        if (element == Element::PreQuery)
            diagnose("prequery found in non-transition object?");
        else
            diagnose("postquery found in non-transition object?");
        return true;
    }
    // Unlike descriptions, queries are taken only directly under a transition element, not under a
    // reference transition.
    if (m_currentTransition && parentElement() == Element::Transition) {
        // The trimmed text replaces any earlier query, even when it is empty.
        const QString text = m_collectedText.trimmed();
        if (element == Element::PreQuery)
            m_currentTransition->preQuery = text;
        else
            m_currentTransition->postQuery = text;
    }
    return true;
}

bool PnmlHandler::endTimeOrCost(Element element)
{
    if (m_elementStack.isEmpty())
        return stopWithoutReason(QStringLiteral("time or cost outside any element"));
    if (m_context != TransitionContext || !m_currentTransition)
        return true;
    // Any int is accepted here. The check below then drops zero and negative values, which leaves
    // the earlier value in place.
    const int value = readNumber(m_collectedText, "time or cost", std::numeric_limits<int>::min(),
                                 std::numeric_limits<int>::max());
    if (value <= 0)
        return true;
    const Element parent = parentElement();
    // Mean and deviation count only inside processingtime, while fixed and variable count only
    // inside cost. For example, <cost><fixed>5</fixed></cost> sets fixedCost to 5, but
    // <processingtime><fixed>5</fixed></processingtime> sets nothing.
    switch (element) {
    case Element::Mean:
        if (parent == Element::ProcessingTime)
            m_currentTransition->meanTime = value;
        break;
    case Element::Deviation:
        if (parent == Element::ProcessingTime)
            m_currentTransition->timeDeviation = value;
        break;
    case Element::Fixed:
        if (parent == Element::Cost)
            m_currentTransition->fixedCost = value;
        break;
    case Element::Variable:
        if (parent == Element::Cost)
            m_currentTransition->variableCost = value;
        break;
    default:
        break;
    }
    return true;
}

bool PnmlHandler::endEmitterOrCollector(Element element)
{
    // Outside a transition these elements are silently skipped. Inside one, a missing net or
    // transition stops the read.
    if (m_context != TransitionContext)
        return true;
    if (!openNet() || !m_currentTransition)
        return stopWithoutReason(QStringLiteral("emitter or collector without its transition"));
    if (element == Element::Emitter)
        m_currentTransition->emitter = isTrue(m_collectedText);
    else
        m_currentTransition->collector = isTrue(m_collectedText);
    return true;
}

bool PnmlHandler::endInline()
{
    if (m_context != PageContext)
        return true;
    if (!topPage())
        return stopWithoutReason(QStringLiteral("inline outside any page"));
    // A true text makes the page an inline page, and any other text makes it an ordinary page.
    topPage()->transitionType = isTrue(m_collectedText) ? Transition::InlinePage : Transition::PageType;
    return true;
}

void PnmlHandler::endRole()
{
    // With no role id collected, nothing is added and m_roleId is left as it is.
    if (m_roleId.isEmpty())
        return;
    if (m_context == TransitionContext && m_currentTransition) {
        // A role not defined (yet) in this net leaves an empty entry, which
        // addRole ignores and a later definition overwrites.
        if (Net *net = openNet())
            m_currentTransition->addRole(net->roles[m_roleId]);
    }
    // The id is cleared so that the next role element starts empty.
    m_roleId = QLatin1String("");
}

bool PnmlHandler::startPathGraphics()
{
    // Path points are read only for places. Elsewhere they are reported and skipped.
    if (m_context != PlaceContext) {
        diagnose("pathgraphics not supported for this objecttype");
        return true;
    }
    if (!m_currentPlace)
        return stopWithoutReason(QStringLiteral("pathgraphics without its place"));
    // A new, empty list replaces any earlier one for this place, and the unique_ptr frees the old
    // list.
    m_currentPlace->pathPoints = std::make_unique<QList<QPoint>>();
    return true;
}

} // namespace marula
