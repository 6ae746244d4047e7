#include "model/comment.h"

#include "render/labelplacer.h"

namespace marula {

void Comment::addLabels(LabelPlacer *placer, const DrawProps &) const
{
    // A comment is nothing but its text; it keeps no room free for itself.
    placer->addLabel(QPoint(x, y), text());
}

} // namespace marula
