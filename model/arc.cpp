#include "model/arc.h"

Arc::Arc() = default;

Arc::~Arc() = default;

QRect Arc::boundingRect() const
{
    QRect result;
    for (const QPoint &point : m_bendPoints)
        result |= QRect(point, QSize(1, 1));
    return result;
}
