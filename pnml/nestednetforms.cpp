// A nested-net editor's forms: several inscriptions on one arc, each
// placed apart, and the arc kind written as "ordinary" (see applyArcKind).
#include "pnml/pnmlhandler.h"

#include "model/arc.h"

namespace marula {

// All of an arc's inscriptions are shown, in the order the file gives them.
void PnmlHandler::addInscription(const QString &text)
{
    if (m_currentArc->inscription.isNull())
        m_currentArc->inscription = text;
    else
        m_currentArc->inscription = QString(m_currentArc->inscription) + QLatin1String(", ") + text;
}

} // namespace marula
