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
