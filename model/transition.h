#pragma once

#include "model/connectable.h"
#include "model/raretext.h"

#include <QStringList>

#include <memory>

namespace marula {

class Transition : public Connectable
{
public:
    enum Type { And = 0, Xor = 1, PageType = 2, InlinePage = 3 };

    Transition();
    ~Transition() override;

    void draw(QPainter *painter, const DrawProps &props) const override;
    void addLabels(LabelPlacer *placer, const DrawProps &props) const override;
    bool contains(const QPoint &point) const override;
    QString toolTip() const override;
    QPointF borderPoint(const QPointF &target) const override;
    QRect boundingRect() const override;

    // Appends a role name; null and empty names are ignored.
    void addRole(const QString &role);
    const QStringList &roles() const;

    Type transitionType = And;
    RareText preQuery;
    RareText postQuery;
    bool emitter = false;
    bool collector = false;
    // A silent step of a process-mining export (no activity of the log):
    // marked so by its writer, or named "tau" or not at all in such a file.
    bool silent = false;
    int meanTime = 0;
    int timeDeviation = 0;
    int fixedCost = 0;
    int variableCost = 0;
    // The guard of a high-level net, drawn as a label; null when none.
    RareText condition;
    // The guard as the file wrote it, terms and all; null elsewhere.
    RareText rawLabels;
    // Reference transitions: the transition this one stands for; not owned.
    Transition *reference = nullptr;

protected:
    // For pages, which are transitions of their own kind.
    explicit Transition(Kind kind);

private:
    // Made by the first role: most transitions have none.
    std::unique_ptr<QStringList> m_roles;
};

} // namespace marula
