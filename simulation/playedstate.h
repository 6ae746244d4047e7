#pragma once

#include "model/place.h"
#include "model/transition.h"

#include <QHash>
#include <QSet>

namespace marula {

// Tokens per place during a token game. A reference place holds no tokens
// of its own: it shows those of the place it stands for, followed up the
// hierarchy, so that a sub-net and its surroundings share them.
class Marking
{
public:
    // The place whose tokens `place` shows: itself, or the end of its chain
    // of references.
    static const Place *home(const Place *place);

    int tokens(const Place *place) const { return m_tokens.value(home(place), 0); }
    void setTokens(const Place *place, int tokens) { m_tokens.insert(home(place), tokens); }

    // Whether some place holds a different count in `a` and `b` where
    // either count is written as a label beside the place (above 99), so
    // that the page's labels must be placed anew.
    static bool labelsDiffer(const Marking &a, const Marking &b)
    {
        auto differs = [](const Marking &one, const Marking &other) {
            for (auto it = one.m_tokens.cbegin(); it != one.m_tokens.cend(); ++it) {
                if (it.value() > 99 && other.m_tokens.value(it.key(), 0) != it.value())
                    return true;
            }
            return false;
        };
        return differs(a, b) || differs(b, a);
    }

    bool operator==(const Marking &other) const { return m_tokens == other.m_tokens; }
    bool operator!=(const Marking &other) const { return !(*this == other); }

private:
    QHash<const Place *, int> m_tokens;
};

// One moment of a game as the drawing shows it: the marking and the
// transitions it enables. Never changed once made, so that a worker placing
// labels may read it while the game goes on.
struct PlayedState {
    Marking marking;
    QSet<const Transition *> enabled;
};

} // namespace marula
