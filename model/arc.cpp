/*
 * Keeps an arc's bend points in a list made only for the first point, so a straight arc holds a
 * null pointer. bendPoints() hands out one shared empty list in that case.
 */
#include "model/arc.h"

namespace marula {

Arc::Arc() = default;

Arc::~Arc() = default;

QRect Arc::boundingRect() const
{
    QRect result;
    // Uniting with a null rectangle gives the other one. Points (2,3) and (5,1) give left 2, top
    // 1, width 4, height 3.
    for (const QPoint &point : bendPoints())
        result |= QRect(point, QSize(1, 1));
    return result;
}

void Arc::addBendPoint(const QPoint &point)
{
    if (!m_bendPoints)
        m_bendPoints = std::make_unique<QList<QPoint>>();
    m_bendPoints->append(point);
}

void Arc::setBendPoints(const QList<QPoint> &points)
{
    // An empty list frees the storage, restoring the null pointer of a straight arc.
    if (points.isEmpty())
        m_bendPoints.reset();
    else if (m_bendPoints)
        *m_bendPoints = points;
    else
        m_bendPoints = std::make_unique<QList<QPoint>>(points);
}

const QList<QPoint> &Arc::bendPoints() const
{
    static const QList<QPoint> none;
    return m_bendPoints ? *m_bendPoints : none;
}

} // namespace marula
