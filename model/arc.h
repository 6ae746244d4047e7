#pragma once

#include "model/drawable.h"
#include "model/raretext.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <utility>

class QPainterPath;

namespace marula {

class Connectable;

class Arc : public Drawable
{
public:
    // One byte, so that the flag below fits beside it in what was padding.
    enum Type : quint8 { Ordinary = 0, Reset = 1, Inhibitor = 2, StoreAccess = 3 };
    enum AccessFlag { Create = 1, Read = 2, Update = 4, Delete = 8 };

    Arc();
    ~Arc() override;

    void draw(QPainter *painter, const DrawProps &props) const override;
    void addLabels(LabelPlacer *placer, const DrawProps &props) const override;
    bool contains(const QPoint &point) const override;
    QString toolTip() const override;
    // The smallest rectangle holding every bend point; null without any.
    QRect boundingRect() const;
    // The polyline the arc follows: the source's border point, the bend
    // points, the target's border point. Empty while an end is missing.
    QList<QPointF> points() const;
    // The box of points(), found without making the list (a huge page's
    // frame asks it of every arc); null while an end is missing.
    QRectF lineBox() const;

    void addBendPoint(const QPoint &point);
    void setBendPoints(const QList<QPoint> &points);
    const QList<QPoint> &bendPoints() const;

    // Ends; not owned, null when the reader could not resolve them.
    Connectable *source = nullptr;
    Connectable *target = nullptr;
    // How many arcs of the file this one stands for in each direction
    // (parallel arcs are merged into one); not the weight, which is the
    // inscription.
    int count = 0;
    int reverseCount = 0;
    Type arcType = Ordinary;
    // The file gave a kind the reader does not know (drawn as an ordinary
    // arc); the token game will not play a net with such arcs.
    bool unknownKind = false;
    int accessFlags = 0;
    // The arc's inscription as the file gives it (a weight of a
    // place/transition net or the term of a high-level net), drawn as a
    // label; null when the file gives none. Arcs of a net whose arcs are all
    // named by plain numbers take that number here, not as their name.
    // Merged arcs join their inscriptions with ", ".
    RareText inscription;
    // The high-level inscription as the file wrote it, terms and all; null
    // elsewhere. An arc merged from parallel arcs holds one part for each of
    // its ids, apart by RawLabelSeparator (which XML cannot hold).
    RareText rawLabels;
    static constexpr QChar RawLabelSeparator = QChar(0x1);

private:
    // Fills `shape` turned so that its body points from `tip` towards
    // `neighbour`, with its origin on the tip.
    void drawHead(QPainter *painter, const QPainterPath &shape, const QPointF &tip,
                  const QPointF &neighbour) const;
    // False, with a debug line, when the arc cannot be drawn.
    bool hasBothEnds() const;
    // The first and last of points(): where the line leaves the source's
    // border and meets the target's. Both ends must be there.
    std::pair<QPointF, QPointF> borderEnds() const;

    // Made by the first bend point: most arcs are straight.
    std::unique_ptr<QList<QPoint>> m_bendPoints;
};

} // namespace marula
