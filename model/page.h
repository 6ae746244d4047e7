#pragma once

#include "model/transition.h"

#include <memory>

class Net;

// A node that holds the next level of the hierarchy. It is drawn like a
// transition in its parent net and owns its sub-net.
class Page : public Transition
{
public:
    Page();
    ~Page() override;

    // The text that names the page in the hierarchy: its name, or its id
    // when no name was ever given.
    QString displayName() const;

    std::unique_ptr<Net> subNet;
};
