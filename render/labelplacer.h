#pragma once

#include <QLine>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class DrawProps;
class QPainter;

// Collects a page's labels with the rectangles and lines they must avoid,
// places each label centred on its anchor or at one of eight spots around
// what is in the way, and draws them. Owned by its Net.
class LabelPlacer
{
public:
    LabelPlacer();
    virtual ~LabelPlacer();

    void clear();
    void addLabel(const QPoint &anchor, const QString &text);
    void addRoleLabel(const QPoint &anchor, const QString &text);
    void addObstacle(const QRect &rect);
    void addLine(const QPoint &from, const QPoint &to);
    void setNeedsPlacement() { m_needsPlacement = true; }
    bool needsPlacement() const { return m_needsPlacement; }

    // Places the pending labels when needed; without a painter the text is
    // measured on a one-pixel image.
    virtual void place(const DrawProps &props, QPainter *painter);
    // The rectangle all placed labels cover (placing them first).
    QRect genBoundingRect(const DrawProps &props, QPainter *painter);
    void drawLabels(QPainter *painter, const DrawProps &props);

    struct PendingLabel {
        QPoint anchor;
        QString text;
    };
    struct PlacedLabel {
        QRect rect;
        QString text;
    };
    const QList<PlacedLabel> &placedNameLabels() const { return m_placedNames; }
    const QList<PlacedLabel> &placedRoleLabels() const { return m_placedRoles; }

private:
    QList<PendingLabel> m_pendingNames;
    QList<PendingLabel> m_pendingRoles;
    QList<PlacedLabel> m_placedNames;
    QList<PlacedLabel> m_placedRoles;
    QList<QLine> m_lines;
    QList<QRect> m_obstacles;
    bool m_needsPlacement = false;
};
