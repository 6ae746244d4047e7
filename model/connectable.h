#pragma once

#include "model/drawable.h"

#include <QList>

class Arc;

// A node of the net: a place, a transition or a page. Arcs join connectables.
class Connectable : public Drawable
{
public:
    enum Kind { TransitionKind = 0, PlaceKind = 1 };

    bool contains(const QPoint &point) const override;
    QString toolTip() const override;

    // Where an arc heading for `target` meets the element's outline.
    virtual QPointF borderPoint(const QPointF &target) const = 0;
    // The area the drawing covers, shadow included.
    virtual QRect boundingRect() const = 0;

    bool isPlace() const { return kind == PlaceKind; }
    // The width x height rectangle centred on (x, y).
    QRect rect() const;

    const QString &description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }

    // Nodes at the other end of this element's arcs, in the order of `arcs`.
    QList<Connectable *> preset() const;
    QList<Connectable *> postset() const;
    QList<Connectable *> stores() const;
    QList<Connectable *> inhibitors() const;
    QList<Connectable *> resets() const;

    int x = 0;
    int y = 0;
    // True once the file gave the node a position; pages whose nodes have
    // none are laid out automatically.
    bool hasPosition = false;
    int width = -1;
    int height = -1;
    int kind;
    // Every arc that starts or ends here, in the order they were added; not owned.
    QList<Arc *> arcs;

protected:
    explicit Connectable(int kind) : kind(kind) { }
    // The rectangle that places and transitions both cover: ShadowOffset
    // units wider and higher than the element, room for the pen and the
    // shadow. Defined beside the drawing code (render/).
    QRect shadowedRect() const;

private:
    QList<Connectable *> otherEnds(int arcType) const;

    QString m_description;
};
