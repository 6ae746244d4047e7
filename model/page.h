#pragma once

#include "model/transition.h"

#include <memory>

namespace marula {

class Net;

// A node that holds the next level of the hierarchy. It is drawn like a
// transition in its parent net and owns its sub-net.
class Page : public Transition
{
public:
    Page();
    ~Page() override;

    // The hierarchy's variant of displayName(): its name, or its id when no
    // name was ever given, so that a name given empty shows as given.
    QString treeName() const;

    std::unique_ptr<Net> subNet;
};

} // namespace marula
