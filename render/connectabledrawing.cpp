#include "model/connectable.h"

#include "render/drawprops.h"

namespace marula {

// Beside the drawing code, so that the extent and the shadow that the
// elements draw cannot drift apart.
QRect Connectable::shadowedRect() const
{
    return QRect(x - width / 2, y - height / 2, width + ShadowOffset, height + ShadowOffset);
}

} // namespace marula
