/*
 * Sets up transitions at 32 by 32 and keeps their roles in a list made only by the first role.
 */
#include "model/transition.h"

namespace marula {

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
    if (role.isEmpty())
        return;
    if (!m_roles)
        m_roles = std::make_unique<QStringList>();
    m_roles->append(role);
}

const QStringList &Transition::roles() const
{
    static const QStringList none;
    // A shared empty list answers when no role was ever added.
    return m_roles ? *m_roles : none;
}

} // namespace marula
