/*
 * Gives a comment no painting of its own, no hit area and a null tooltip.
 */
#include "model/comment.h"

namespace marula {

Comment::Comment() = default;

Comment::~Comment() = default;

bool Comment::contains(const QPoint &) const
{
    return false;
}

QString Comment::toolTip() const
{
    return QString();
}

void Comment::draw(QPainter *, const DrawProps &) const
{
}

} // namespace marula
