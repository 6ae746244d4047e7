#include "model/transition.h"

Transition::Transition()
    : Transition(TransitionKind)
{
}

Transition::Transition(Kind kind)
    : Connectable(kind)
{
    width = 32;
    height = 32;
}

Transition::~Transition() = default;

void Transition::addRole(const QString &role)
{
    if (!role.isEmpty())
        m_roles.append(role);
}
