#include "model/transition.h"

Transition::Transition()
    : Connectable(TransitionKind)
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
