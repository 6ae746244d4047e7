#pragma once

#include "model/drawable.h"

#include <QList>

class Connectable;

class Arc : public Drawable
{
public:
    enum Type { Ordinary = 0, Reset = 1, Inhibitor = 2, StoreAccess = 3 };
    enum AccessFlag { Create = 1, Read = 2, Update = 4, Delete = 8 };

    Arc();
    ~Arc() override;

    void draw(QPainter *painter, const DrawProps &props) const override;
    void addLabels(LabelPlacer *placer, const DrawProps &props) const override;
    bool contains(const QPoint &point) const override;
    QString toolTip() const override;
    // The smallest rectangle holding every bend point; null without any.
    QRect boundingRect() const;

    void addBendPoint(const QPoint &point) { m_bendPoints.append(point); }
    void setBendPoints(const QList<QPoint> &points) { m_bendPoints = points; }
    const QList<QPoint> &bendPoints() const { return m_bendPoints; }

    // Ends; not owned, null when the reader could not resolve them.
    Connectable *source = nullptr;
    Connectable *target = nullptr;
    int count = 0;
    int reverseCount = 0;
    int arcType = Ordinary;
    int accessFlags = 0;

private:
    QList<QPoint> m_bendPoints;
};
