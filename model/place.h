#pragma once

#include "model/connectable.h"
#include "model/raretext.h"

#include <QList>

#include <memory>

namespace marula {

class Place : public Connectable
{
public:
    enum Type { Channel = 0, Store = 1, ReferencePlace = 2 };
    // How the arcs of a sub-net use a reference place.
    enum ReferenceUse {
        UnusedReference = 0,
        InputReference = 1,
        OutputReference = 2,
        InputOutputReference = 3,
        InhibitorReference = 4,
        ResetReference = 5,
        StoreReference = 6
    };

    Place();
    ~Place() override;

    void draw(QPainter *painter, const DrawProps &props) const override;
    void addLabels(LabelPlacer *placer, const DrawProps &props) const override;
    QString toolTip() const override;
    QPointF borderPoint(const QPointF &target) const override;
    QRect boundingRect() const override;

    Type placeType = Channel;
    // Reference places: the place one level up this one stands for; not owned.
    Place *reference = nullptr;
    // Set only when the file gave path graphics: the bend points of the arcs
    // that join the referred place to the enclosing page one level up.
    std::unique_ptr<QList<QPoint>> pathPoints;
    int uncolored = 1;
    ReferenceUse referenceUse = UnusedReference;
    int initialMarking = 0;
    // Texts of high-level nets, drawn as labels: the initial marking term
    // and the sort (null when the file gives none).
    RareText markingText;
    RareText sortText;
    // The high-level labels (marking, sort) as the file wrote them, terms
    // and all, so that writing the net back keeps them; null elsewhere.
    RareText rawLabels;
    // The marking a process-mining export expects at the end; -1 for none.
    int finalMarking = -1;
};

} // namespace marula
