/*
 * Sets up pages as transitions of page kind and type, and gives their tree name.
 */
#include "model/page.h"

#include "model/net.h"

namespace marula {

Page::Page()
    : Transition(PageKind)
{
    transitionType = PageType;
}

Page::~Page() = default;

QString Page::treeName() const
{
    return name().isNull() ? id() : name();
}

} // namespace marula
