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
#include "pnml/pnmlreader.h"

#include <algorithm>
#include <limits>

namespace marula {

using Element = PnmlHandler::Element;
using namespace PnmlForms;

// Final markings, and the arctype element, read as the arc's type.
PnmlForms::ElementClaims PnmlForms::processMiningClaims()
{
    // Each entry maps a lowercase element name to the kind the handler reads it as. Mapping
    // arctype to Type sends an arc's kind through endType like a type label. The array is static,
    // so the range returned still points at live storage after the call.
    static const ElementClaim claimed[] = {
        { QLatin1String("finalmarkings"), Element::FinalMarkings },
        { QLatin1String("marking"), Element::Marking },
        // A process-mining export's name for an arc's kind.
        { QLatin1String("arctype"), Element::Type },
    };
    return { std::begin(claimed), std::end(claimed) };
}

// Only the idref and line are kept here, because the place may appear later in the file. The
// collected text is cleared and the text parent reset so that endFinalMarkingPlace sees only text
// read inside this element.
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
    // With no text of its own the value is 0. With text, readNumber is asked for 0..INT_MAX, and
    // std::max keeps the stored value at least 0 whatever readNumber returns.
    const int value = m_textParent == Element::Place
        ? readNumber(m_collectedText, "finalMarking", 0, std::numeric_limits<int>::max())
        : 0;
    // The column is stored as 0, and the marking waits in the list until resolveFinalMarkings runs
    // after all nodes are known.
    m_pendingFinalMarkings.push_back(PendingFinalMarking{ m_finalMarkingRef, std::max(0, value),
                                                          currentRoot(), m_finalMarkingLine, 0 });
}

// Each pending marking is looked up by id among the nodes of the root it was read in. If two
// entries name the same place, the later one in the list wins. An entry with a negative root, or
// whose id is no place, gets both a diagnostic and a user notice.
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

void PnmlHandler::startToolBlock(const PnmlAttributes &attributes)
{
    // A flag is pushed for every tool block, known tool or not. While any flag is on the stack,
    // startsRawLabel keeps high-level labels from being captured as raw XML.
    const QString tool = attributeString(attributes, "tool").trimmed();
    m_toolBlocks.push_back(isKnownTool(tool));
    const int root = currentRoot();
    // The first non-empty tool name met in a root becomes that net's writing tool. Later blocks
    // never replace it, and an index outside m_rootPages is skipped.
    if (!tool.isEmpty() && root >= 0 && std::size_t(root) < m_rootPages.size()) {
        Net *net = m_rootPages[std::size_t(root)]->subNet.get();
        if (net && net->writingTool.isEmpty())
            net->writingTool = tool;
    }
    // Process-mining tools mark a step that no event of the log stands for
    // as an invisible activity.
    if (m_context == TransitionContext && m_currentTransition
        && attributeString(attributes, "activity").trimmed() == QLatin1String("$invisible$"))
        m_currentTransition->silent = true;
}

namespace {

// A transition with an empty trimmed name, or one named tau in any case, is marked silent. The
// walk recurses into every page's sub-net, so nested pages are covered too.
void markSilent(Net *net)
{
    for (Connectable *node : net->nodes) {
        if (node->kind != Connectable::TransitionKind)
            continue;
        Transition *transition = node->asTransition();
        const QString name = transition->name().trimmed();
        if (name.isEmpty() || name.compare(QLatin1String("tau"), Qt::CaseInsensitive) == 0)
            transition->silent = true;
    }
    for (Page *page : net->pages) {
        if (page->subNet)
            markSilent(page->subNet.get());
    }
}

} // namespace

// Only root nets that writtenByProcessMining accepts are walked. An unnamed transition in an
// editor's net therefore stays visible.
void PnmlHandler::markSilentTransitions()
{
    for (const std::unique_ptr<Page> &root : m_rootPages) {
        Net *net = root->subNet.get();
        if (net && writtenByProcessMining(*net))
            markSilent(net);
    }
}

bool writtenByProcessMining(const Net &net)
{
    // The tool test compares the whole writingTool against each name, ignoring case. The type test
    // only checks the trimmed type's ending, so any grammar reference ending in pnmlcoremodel
    // counts.
    static const QLatin1String tools[] = { QLatin1String("ProM"), QLatin1String("StochasticPetriNet") };
    const bool tool = std::any_of(std::begin(tools), std::end(tools), [&net](QLatin1String name) {
        return net.writingTool.compare(name, Qt::CaseInsensitive) == 0;
    });
    // The core model's grammar is what process-mining libraries write; the
    // editors write the place/transition one.
    return tool || net.type.trimmed().endsWith(QLatin1String("pnmlcoremodel"), Qt::CaseInsensitive);
}

// Names count as weights when more than half the root's arcs are numbered. For example, 3 numbered
// of 5 gives 6 > 5, so true, while 2 of 4 gives 4 > 4, so false. A negative root casts to a huge
// index and fails the bound.
bool PnmlHandler::namesAreWeights(int root) const
{
    const std::size_t index = std::size_t(root);
    return index < m_arcCount.size() && m_numberedArcCount[index] * 2 > m_arcCount[index];
}

} // namespace marula
