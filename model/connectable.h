#pragma once

#include "model/arc.h"
#include "model/drawable.h"
#include "model/raretext.h"

#include <QList>

namespace marula {

class Page;
class Place;
class Transition;

// A node of the net: a place, a transition or a page. Arcs join connectables.
class Connectable : public Drawable
{
public:
    // The class of the node. Code that tells nodes apart switches over it
    // (without a default, so that a new kind is a compiler warning there) or
    // casts with the as*() functions below, which never cast a node of
    // another kind.
    enum Kind { TransitionKind = 0, PlaceKind = 1, PageKind = 2 };

    bool contains(const QPoint &point) const override;
    QString toolTip() const override;

    // Where an arc heading for `target` meets the element's outline.
    virtual QPointF borderPoint(const QPointF &target) const = 0;
    // The area the drawing covers, shadow included.
    virtual QRect boundingRect() const = 0;

    // The node as its class, or null when it is of another kind. A page is
    // a transition too: asTransition() is not null for it.
    Place *asPlace();
    const Place *asPlace() const;
    Transition *asTransition();
    const Transition *asTransition() const;
    Page *asPage();
    const Page *asPage() const;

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
    // Fixed by the constructor of the node's class.
    const Kind kind;
    // Every arc that starts or ends here, in the order they were added; not owned.
    QList<Arc *> arcs;

protected:
    explicit Connectable(Kind kind) : kind(kind) { }
    // The rectangle that places and transitions both cover: ShadowOffset
    // units wider and higher than the element, room for the pen and the
    // shadow. Defined beside the drawing code (render/).
    QRect shadowedRect() const;

private:
    QList<Connectable *> otherEnds(Arc::Type arcType) const;

    RareText m_description;
};

} // namespace marula
