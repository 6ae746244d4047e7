// A timed-net tool's forms: names and markings as attributes (read where
// places and transitions start), its own arc elements, inscriptions holding
// a value element, and the arc kind as an attribute.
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

// The tool's arc elements and the value of its inscriptions.
PnmlForms::ElementClaims PnmlForms::timedNetClaims()
{
    static const ElementClaim claimed[] = {
        { QLatin1String("inputarc"), Element::InputArc },
        { QLatin1String("outputarc"), Element::OutputArc },
        { QLatin1String("inhibitorarc"), Element::InhibitorArc },
        { QLatin1String("transportarc"), Element::TransportArc },
        { QLatin1String("value"), Element::Value },
    };
    return { std::begin(claimed), std::end(claimed) };
}

void PnmlHandler::noticeTransportArc()
{
    notice(currentLine(), QStringLiteral("the transport arc from ``%1'' to ``%2'' is drawn as a plain arc.")
                              .arg(m_arcSource ? m_arcSource->id() : m_arcSourceId,
                                   m_arcTarget ? m_arcTarget->id() : m_arcTargetId));
}

// Names (of places and transitions) and initial markings (of places) given
// as attributes; a name element still wins.
void PnmlHandler::readNodeAttributes(Connectable *node, const PnmlAttributes &attributes)
{
    node->setName(optionalAttribute(attributes, "name"));
    if (Place *place = node->asPlace()) {
        place->initialMarking = std::max(0, readNumber(attributes.value(QLatin1String("initialMarking")),
                                                       "initialMarking", std::numeric_limits<int>::min(),
                                                       std::numeric_limits<int>::max()));
    }
}

// The tool's own arc elements say their kind; its arcs of the standard's
// name carry it as an attribute, which other tools write as well.
void PnmlHandler::readArcKindOfTool(Element element, const PnmlAttributes &attributes)
{
    if (element == Element::InhibitorArc)
        m_currentArc->arcType = Arc::Inhibitor;
    if (element == Element::TransportArc)
        noticeTransportArc();
    if (const QStringView kind = attributes.value(QLatin1String("type")); !kind.isNull())
        applyArcKind(kind.trimmed().toString().toLower());
}

// The tool's inscription holds its term in a value element.
void PnmlHandler::startValue()
{
    if (m_context == ArcContext && m_elementStack.size() >= 2
        && m_elementStack.at(m_elementStack.size() - 2) == Element::Inscription)
        startText();
}

void PnmlHandler::endValue()
{
    if (m_textParent == Element::Inscription)
        m_collectingText = false;
}

} // namespace marula
