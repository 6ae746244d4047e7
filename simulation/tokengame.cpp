/*
 * Runs a token game over a net and all its sub-nets without changing them. The constructor
 * collects the AND and XOR transitions and the initial marking. makeState then stores each marking
 * with the transitions it enables in an immutable PlayedState. fire derives the next marking from
 * the present one in a take pass and a give pass, with reset arcs applied between them. States are
 * kept in m_history, and m_position selects the present one, so back and forward only move that
 * index.
 */
#include "simulation/tokengame.h"

#include "model/connectable.h"
#include "model/page.h"

#include <QObject>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace marula {

namespace {

// How deep a chain of reference places may go before it is taken for a
// loop (a damaged file), which ends at the place reached.
constexpr int MaxReferenceDepth = 1000;

// The numbers an arc's inscription lists (merged arcs join theirs with
// commas); false when some part is not a positive whole number, which is a
// term of a high-level net.
bool inscriptionNumbers(const Arc &arc, QList<qint64> *numbers)
{
    // Cleared first, so the caller sees only this arc's numbers even when a part fails halfway.
    numbers->clear();
    // No inscription yields an empty list; ordinaryWeights then counts one token for each arc this
    // one stands for.
    if (arc.inscription.isNull())
        return true;
    const QStringList parts = arc.inscription.get().split(QLatin1Char(','));
    for (const QString &part : parts) {
        bool ok = false;
        // A part that is empty or not a number, such as the middle of "2,,3", fails toLongLong and
        // makes the whole inscription a term.
        const qint64 number = part.trimmed().toLongLong(&ok);
        // Parsed as qint64 so that values past int can be refused rather than wrapped; 0 and
        // negative weights also count as terms.
        if (!ok || number < 1 || number > std::numeric_limits<int>::max())
            return false;
        numbers->append(number);
    }
    return true;
}

// The tokens an ordinary arc moves from its source to its target
// (`forward`) and back (`backward`, for arcs merged from both directions).
// An arc without inscription moves one token per arc it stands for.
// False when the weights cannot be told apart: numbers of both directions
// that differ, mixed in one list.
bool ordinaryWeights(const Arc &arc, qint64 *forward, qint64 *backward)
{
    QList<qint64> numbers;
    if (!inscriptionNumbers(arc, &numbers))
        return false;
    // count and reverseCount are the arcs merged in each direction; when both are zero, the arc
    // counts as a single forward arc.
    int there = arc.count;
    const int back = arc.reverseCount;
    if (there + back == 0)
        there = 1;
    if (back == 0 || there == 0) {
        // One direction: every listed weight counts, and each arc without
        // one moves a single token.
        qint64 sum = 0;
        for (qint64 number : numbers)
            sum += number;
        // Arcs beyond the listed numbers add one token each: count 3 with inscription "2" gives 2
        // + (3 - 1) = 4 forward.
        sum += std::max<qint64>(0, qint64(there + back) - numbers.size());
        *forward = there > 0 ? sum : 0;
        *backward = there > 0 ? 0 : sum;
        return true;
    }
    // Both directions without numbers: one token per merged arc in each, e.g. count 2 and
    // reverseCount 1 give forward 2, backward 1.
    if (numbers.isEmpty()) {
        *forward = there;
        *backward = back;
        return true;
    }
    const bool allSame = std::all_of(numbers.cbegin(), numbers.cend(),
                                     [&](qint64 n) { return n == numbers.first(); });
    // With both directions, every merged arc must list the same weight: count 2, reverseCount 1,
    // "3,3,3" gives forward 6, backward 3; "2,3" fails.
    if (!allSame || numbers.size() != there + back)
        return false;
    *forward = there * numbers.first();
    *backward = back * numbers.first();
    return true;
}

// An inhibitor arc stops its transition while the place holds at least this
// many tokens (the least of merged arcs' weights).
qint64 inhibitorWeight(const Arc &arc)
{
    QList<qint64> numbers;
    // Terms and a missing inscription both fall back to a weight of 1; "3,5" gives 3.
    if (!inscriptionNumbers(arc, &numbers) || numbers.isEmpty())
        return 1;
    return *std::min_element(numbers.cbegin(), numbers.cend());
}

// The end of `arc` opposite `transition`, or null when the arc does not touch the transition or
// that end is not a place.
const Place *placeEnd(const Arc &arc, const Transition *transition)
{
    const Connectable *other = arc.source == transition ? arc.target
        : arc.target == transition                      ? arc.source
                                                        : nullptr;
    return other ? other->asPlace() : nullptr;
}

// How an ordinary arc serves `transition`: what it takes and what it gives.
void takeAndGive(const Arc &arc, const Transition *transition, qint64 *take, qint64 *give)
{
    qint64 forward = 0;
    qint64 backward = 0;
    // Weights that cannot be read count as zero, so the arc neither takes nor gives;
    // firstUnplayable reports such arcs before a game starts.
    if (!ordinaryWeights(arc, &forward, &backward)) {
        forward = 0;
        backward = 0;
    }
    // For an arc leaving the transition, the forward weight flows into the place and the merged
    // reverse arcs take from it; an entering arc is the mirror image.
    const bool outgoing = arc.source == transition;
    *take = outgoing ? backward : forward;
    *give = outgoing ? forward : backward;
}

bool firesItself(const Connectable *node)
{
    // Only AND and XOR transitions fire; every other kind is never collected or enabled.
    if (node->kind != Connectable::TransitionKind)
        return false;
    const Transition *transition = node->asTransition();
    return transition->transitionType == Transition::And || transition->transitionType == Transition::Xor;
}

// Recurses through every page's sub-net, so m_transitions spans the whole hierarchy.
void collectTransitions(const Net &net, QList<const Transition *> *transitions)
{
    for (const Connectable *node : net.nodes) {
        if (firesItself(node))
            transitions->append(node->asTransition());
    }
    for (const Page *page : net.pages) {
        if (page->subNet)
            collectTransitions(*page->subNet, transitions);
    }
}

void collectPlaces(const Net &net, Marking *marking)
{
    for (const Connectable *node : net.nodes) {
        const Place *place = node->asPlace();
        // Only home places are seeded; a reference place reads its home's count through Marking.
        if (place && Marking::home(place) == place)
            marking->setTokens(place, place->initialMarking);
    }
    for (const Page *page : net.pages) {
        if (page->subNet)
            collectPlaces(*page->subNet, marking);
    }
}

QString quoted(const QString &text)
{
    return QStringLiteral("``%1''").arg(text);
}

// Returns the first reason found, looking at nodes, then arcs, then each page's sub-net depth
// first; a null string means the net can be played.
QString firstUnplayable(const Net &net)
{
    for (const Connectable *node : net.nodes) {
        if (const Place *place = node->asPlace()) {
            // Any sort other than "dot", compared without case, is a high-level sort.
            if (!place->sortText.isNull() && place->sortText.trimmed().toLower() != QLatin1String("dot"))
                return QObject::tr("place %1 holds tokens of the sort %2")
                    .arg(quoted(place->displayName()), quoted(place->sortText));
            // The marking text must be exactly the decimal form of initialMarking once trimmed:
            // with initialMarking 2, "2" passes and anything else is a term.
            if (!place->markingText.isNull()
                && place->markingText.trimmed() != QString::number(place->initialMarking))
                return QObject::tr("place %1 is marked with the term %2")
                    .arg(quoted(place->displayName()), quoted(place->markingText.trimmed()));
        } else if (const Transition *transition = node->asTransition()) {
            const QString guard = transition->condition.trimmed();
            // An empty guard or "true", in any case, does not restrict firing.
            if (!guard.isEmpty() && guard.toLower() != QLatin1String("true"))
                return QObject::tr("transition %1 has the guard %2")
                    .arg(quoted(transition->displayName()), quoted(guard));
        }
    }
    for (const Arc *arc : net.arcs) {
        if (arc->unknownKind)
            return QObject::tr("arc %1 is of a kind the game does not know").arg(quoted(arc->id()));
        QList<qint64> numbers;
        qint64 forward = 0;
        qint64 backward = 0;
        switch (arc->arcType) {
        case Arc::Ordinary:
            // The term check comes first, so a term is reported as a term rather than as weights
            // that cannot be told apart.
            if (!inscriptionNumbers(*arc, &numbers))
                return QObject::tr("arc %1 carries the term %2").arg(quoted(arc->id()), quoted(arc->inscription));
            if (!ordinaryWeights(*arc, &forward, &backward))
                return QObject::tr("arcs %1 run both ways with weights that cannot be told apart")
                    .arg(quoted(arc->id()));
            break;
        case Arc::Inhibitor:
            if (!inscriptionNumbers(*arc, &numbers))
                return QObject::tr("arc %1 carries the term %2").arg(quoted(arc->id()), quoted(arc->inscription));
            break;
        // Reset and store-access arcs carry no weight the game reads.
        case Arc::Reset:
        case Arc::StoreAccess:
            break;
        }
    }
    for (const Page *page : net.pages) {
        if (page->subNet) {
            const QString reason = firstUnplayable(*page->subNet);
            if (!reason.isNull())
                return reason;
        }
    }
    return QString();
}

// Adds `delta` to the tokens of `place`; false when the count would leave
// the range of a marking.
bool addTokens(Marking *marking, const Place *place, qint64 delta)
{
    // Summed in qint64 so that a large delta cannot wrap around; addTokens refuses results below 0
    // or above the int maximum and leaves the marking unchanged.
    const qint64 tokens = marking->tokens(place) + delta;
    if (tokens < 0 || tokens > std::numeric_limits<int>::max())
        return false;
    marking->setTokens(place, int(tokens));
    return true;
}

} // namespace

const Place *Marking::home(const Place *place)
{
    // Follows at most MaxReferenceDepth links, so a cycle of references ends at whichever place
    // the walk reaches; null stays null.
    for (int depth = 0; place && place->reference && depth < MaxReferenceDepth; ++depth)
        place = place->reference;
    return place;
}

TokenGame::TokenGame(const Net *net) : m_net(net)
{
    // Transitions are collected before the first makeState, which reads m_transitions.
    collectTransitions(*net, &m_transitions);
    Marking initial;
    collectPlaces(*net, &initial);
    // The history always holds this initial state at index 0, and reset relies on it.
    m_history.push_back(makeState(initial));
}

QString TokenGame::unplayableReason(const Net &net)
{
    const QString reason = firstUnplayable(net);
    if (reason.isNull())
        return reason;
    // A null reason is passed through as it is, so callers can test the result with isNull.
    return QObject::tr("The token game plays place/transition nets only: %1.").arg(reason);
}

namespace {

bool enabledUnder(const Transition *transition, const Marking &marking)
{
    if (!firesItself(transition))
        return false;
    // Needs are keyed by home place, so two arcs reaching one home through references must be
    // covered by the sum of their weights.
    QHash<const Place *, qint64> needs;
    bool hasInput = false;
    bool someInputGives = false;
    for (const Arc *arc : transition->arcs) {
        const Place *place = placeEnd(*arc, transition);
        if (!place)
            continue;
        switch (arc->arcType) {
        case Arc::Inhibitor:
            // An inhibitor arc blocks the transition while its place holds at least the weight.
            if (marking.tokens(place) >= inhibitorWeight(*arc))
                return false;
            break;
        case Arc::Ordinary: {
            qint64 take = 0;
            qint64 give = 0;
            takeAndGive(*arc, transition, &take, &give);
            if (take > 0) {
                hasInput = true;
                needs[Marking::home(place)] += take;
                // XOR needs only one input arc that its place can cover on its own.
                if (marking.tokens(place) >= take)
                    someInputGives = true;
            }
            break;
        }
        case Arc::Reset:
        case Arc::StoreAccess:
            break;
        }
    }
    if (transition->transitionType == Transition::Xor)
        return !hasInput || someInputGives;
    // AND needs every home place to cover the total it is asked for.
    for (auto it = needs.cbegin(); it != needs.cend(); ++it) {
        if (marking.tokens(it.key()) < it.value())
            return false;
    }
    return true;
}

} // namespace

std::shared_ptr<const PlayedState> TokenGame::makeState(Marking marking) const
{
    auto state = std::make_shared<PlayedState>();
    for (const Transition *transition : m_transitions) {
        // The enabled set is computed before the marking is moved into the state, since the move
        // empties `marking`.
        if (enabledUnder(transition, marking))
            state->enabled.insert(transition);
    }
    state->marking = std::move(marking);
    return state;
}

bool TokenGame::isEnabled(const Transition *transition) const
{
    return current().enabled.contains(transition);
}

QList<const Arc *> TokenGame::inputChoices(const Transition *transition) const
{
    QList<const Arc *> choices;
    // Choices exist only for an enabled XOR transition; anything else yields an empty list, which
    // fire treats as nothing to choose.
    if (!transition || transition->transitionType != Transition::Xor || !isEnabled(transition))
        return choices;
    for (const Arc *arc : transition->arcs) {
        const Place *place = placeEnd(*arc, transition);
        if (!place || arc->arcType != Arc::Ordinary)
            continue;
        qint64 take = 0;
        qint64 give = 0;
        takeAndGive(*arc, transition, &take, &give);
        // An arc merged from both directions can be listed here and among the output choices.
        if (take > 0 && marking().tokens(place) >= take)
            choices.append(arc);
    }
    return choices;
}

QList<const Arc *> TokenGame::outputChoices(const Transition *transition) const
{
    QList<const Arc *> choices;
    if (!transition || transition->transitionType != Transition::Xor || !isEnabled(transition))
        return choices;
    for (const Arc *arc : transition->arcs) {
        if (!placeEnd(*arc, transition) || arc->arcType != Arc::Ordinary)
            continue;
        qint64 take = 0;
        qint64 give = 0;
        takeAndGive(*arc, transition, &take, &give);
        if (give > 0)
            choices.append(arc);
    }
    return choices;
}

bool TokenGame::fire(const Step &step, QString *reason)
{
    auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const Transition *transition = step.transition;
    if (!transition || !isEnabled(transition))
        return fail(QObject::tr("The transition is not enabled."));

    const bool isXor = transition->transitionType == Transition::Xor;
    const Arc *input = step.input;
    const Arc *output = step.output;
    if (isXor) {
        // Where there is only one way, the game takes it; where there are
        // several, the caller must have asked which.
        const QList<const Arc *> inputs = inputChoices(transition);
        const QList<const Arc *> outputs = outputChoices(transition);
        // A single choice is filled in for the caller; with several, a null arc is not among them
        // and fails below.
        if (!input && inputs.size() == 1)
            input = inputs.first();
        if (!output && outputs.size() == 1)
            output = outputs.first();
        // An empty choice list accepts any arc, including null, and that side then moves no
        // tokens.
        if ((!inputs.isEmpty() && !inputs.contains(input)) || (!outputs.isEmpty() && !outputs.contains(output)))
            return fail(QObject::tr("Choose the arc the XOR transition takes from and the one it gives to."));
    }

    // Built on a copy, so a failing step leaves the history and the present marking as they were.
    Marking next = marking();
    QList<const Place *> emptied;
    // Take first, then empty the places of reset arcs, then give: a place
    // joined by a reset arc and an output arc ends with what was given.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Arc *arc : transition->arcs) {
            const Place *place = placeEnd(*arc, transition);
            if (!place)
                continue;
            if (arc->arcType == Arc::Reset) {
                if (pass == 0)
                    emptied.append(place);
                continue;
            }
            if (arc->arcType != Arc::Ordinary)
                continue;
            qint64 take = 0;
            qint64 give = 0;
            takeAndGive(*arc, transition, &take, &give);
            // AND takes from every input arc, XOR only from the chosen one.
            if (pass == 0 && take > 0 && (!isXor || arc == input)) {
                if (!addTokens(&next, place, -take))
                    return fail(QObject::tr("The transition is not enabled."));
            }
            if (pass == 1 && give > 0 && (!isXor || arc == output)) {
                if (!addTokens(&next, place, give))
                    return fail(QObject::tr("Place %1 would hold more tokens than a marking can count.")
                                    .arg(quoted(place->displayName())));
            }
        }
        // Resets go after all takes and before any give, so a place on a reset arc and an output
        // arc ends with just what is given.
        if (pass == 0) {
            for (const Place *place : emptied)
                next.setTokens(place, 0);
        }
    }

    // Drops the states after the present one: at position 1 of 4 states, two remain, the new one
    // becomes the third, and the position becomes 2.
    m_history.resize(m_position + 1);
    m_history.push_back(makeState(std::move(next)));
    ++m_position;
    return true;
}

void TokenGame::back()
{
    // Moving back or forward only shifts the index; the states stay available for forward.
    if (canGoBack())
        --m_position;
}

void TokenGame::forward()
{
    if (canGoForward())
        ++m_position;
}

void TokenGame::reset()
{
    // Keeps only the initial state, which was computed once at construction.
    m_history.resize(1);
    m_position = 0;
}

} // namespace marula
