#pragma once

#include "model/arc.h"
#include "model/net.h"
#include "model/place.h"
#include "model/transition.h"
#include "simulation/playedstate.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace marula {

// The token game on a net and every page below it: which transitions the
// marking enables, firing one, and the history of markings to step back and
// forth in. The net itself is never changed.
class TokenGame
{
public:
    // One firing. An XOR transition takes from one input arc and gives to one
    // output arc: `input` and `output` name them (null: the only one there
    // is, or none). AND transitions ignore both.
    struct Step {
        const Transition *transition = nullptr;
        const Arc *input = nullptr;
        const Arc *output = nullptr;
    };

    // Starts at the initial marking of `net` (the top-level net), which must
    // outlive the game.
    explicit TokenGame(const Net *net);

    // Why the game cannot play `net`, in one line naming the element; null
    // when it can.
    static QString unplayableReason(const Net &net);

    const Marking &marking() const { return current().marking; }
    std::shared_ptr<const PlayedState> state() const { return m_history[m_position]; }
    bool isEnabled(const Transition *transition) const;

    // The input arcs an XOR transition may take from now, and the output
    // arcs it may give to; for other transitions, empty.
    QList<const Arc *> inputChoices(const Transition *transition) const;
    QList<const Arc *> outputChoices(const Transition *transition) const;

    // Fires the step's transition from the present marking; what came after
    // the present in the history is dropped. False, with the reason, when it
    // is not enabled, a choice is missing or not one of the choices, or a
    // place would overflow.
    bool fire(const Step &step, QString *reason = nullptr);

    bool canGoBack() const { return m_position > 0; }
    bool canGoForward() const { return m_position + 1 < int(m_history.size()); }
    void back();
    void forward();
    // Back to the initial marking, keeping no history.
    void reset();
    // How many firings lead from the initial marking to the present one.
    int position() const { return m_position; }

private:
    const PlayedState &current() const { return *m_history[m_position]; }
    std::shared_ptr<const PlayedState> makeState(Marking marking) const;

    const Net *m_net;
    // Every transition of the net and its pages that may fire.
    QList<const Transition *> m_transitions;
    std::vector<std::shared_ptr<const PlayedState>> m_history;
    int m_position = 0;
};

} // namespace marula
