// Process-mining exports: final markings, the arc kind as arctype, and
// arc weights given as arc names.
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

using Element = PnmlHandler::Element;
using namespace PnmlForms;

// Final markings, and the arctype element, read as the arc's type.
PnmlForms::ElementClaims PnmlForms::processMiningClaims()
{
    static const ElementClaim claimed[] = {
        { QLatin1String("finalmarkings"), Element::FinalMarkings },
        { QLatin1String("marking"), Element::Marking },
        // A process-mining export's name for an arc's kind.
        { QLatin1String("arctype"), Element::Type },
    };
    return { std::begin(claimed), std::end(claimed) };
}

void PnmlHandler::startFinalMarkingPlace(const PnmlAttributes &attributes)
{
    m_finalMarkingRef = attributeString(attributes, "idref");
    m_finalMarkingLine = currentLine();
    m_collectedText.clear();
    m_pendingSpace.clear();
    m_textParent = Element::Unknown;
}

void PnmlHandler::endFinalMarkingPlace()
{
    const int value = m_textParent == Element::Place
        ? readNumber(m_collectedText, "finalMarking", 0, std::numeric_limits<int>::max())
        : 0;
    m_pendingFinalMarkings.push_back(PendingFinalMarking{ m_finalMarkingRef, std::max(0, value),
                                                          currentRoot(), m_finalMarkingLine, 0 });
}

void PnmlHandler::resolveFinalMarkings()
{
    for (const PendingFinalMarking &pending : m_pendingFinalMarkings) {
        Connectable *node = pending.root >= 0 ? nodesOfRoot(pending.root).value(pending.ref) : nullptr;
        if (Place *place = node ? node->asPlace() : nullptr) {
            place->finalMarking = pending.value;
            continue;
        }
        diagnoseAt(pending.line, pending.column, "Final marking of ``%s'', which is no place of the net",
                   qPrintable(pending.ref));
        notice(pending.line, QStringLiteral("the final marking names ``%1'', which is no place of the net.").arg(pending.ref));
    }
}

bool PnmlHandler::namesAreWeights(int root) const
{
    const std::size_t index = std::size_t(root);
    return index < m_arcCount.size() && m_numberedArcCount[index] * 2 > m_arcCount[index];
}
