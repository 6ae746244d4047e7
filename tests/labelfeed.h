#pragma once

// Fills a LabelPlacer with a page's labels and obstacles by the rules the
// elements follow (node rectangles, arc segments, names at the nodes and at
// the middle of the arcs, roles, large markings, comment texts), without
// the elements' own addLabels(). Tests and benchmarks of the placer use it
// so that they measure the placer alone.

#include "model/arc.h"
#include "model/comment.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"
#include "render/labelplacer.h"

#include <QRandomGenerator>

namespace marula {

inline void feedLabels(const Net &net, LabelPlacer *placer)
{
    placer->clear();
    for (const Arc *arc : net.arcs) {
        if (!arc->source || !arc->target)
            continue;
        QList<QPoint> points;
        points << QPoint(arc->source->x, arc->source->y) << arc->bendPoints()
               << QPoint(arc->target->x, arc->target->y);
        for (int i = 1; i < points.size(); ++i)
            placer->addLine(points.at(i - 1), points.at(i));
        const int n = int(points.size());
        const QPoint anchor = n % 2 == 0 ? (points.at(n / 2 - 1) + points.at(n / 2)) / 2 : points.at((n - 1) / 2);
        placer->addLabel(anchor, arc->name());
        if (arc->count > 1)
            placer->addLabel(anchor, QStringLiteral("(%1)").arg(arc->count));
    }
    for (const Connectable *node : net.nodes) {
        const auto *transition = node->asTransition();
        if (!transition || transition->transitionType != Transition::InlinePage)
            placer->addObstacle(QRect(node->x - node->width / 2, node->y - node->height / 2, node->width, node->height));
        placer->addLabel(QPoint(node->x, node->y), node->name());
        if (const Place *place = node->asPlace()) {
            const int marking = place->initialMarking;
            if (marking > 99)
                placer->addLabel(QPoint(node->x, node->y), QString::number(marking));
        } else {
            placer->addRoleLabel(QPoint(node->x, node->y), transition->roles().join(QStringLiteral(", ")));
        }
    }
    for (const Comment *comment : net.comments)
        placer->addLabel(QPoint(comment->x, comment->y), comment->text());
}

// Every net of the hierarchy below and including `net`.
inline QList<const Net *> allNets(const Net *net)
{
    QList<const Net *> nets { net };
    for (const Page *page : net->pages) {
        if (page->subNet)
            nets << allNets(page->subNet.get());
    }
    return nets;
}

// A crowded page made up on the spot: nodes scattered so that many labels
// collide, arcs with bend points, multi-line texts, roles, negative and very
// large coordinates.
inline void feedGeneratedScene(LabelPlacer *placer, quint32 seed, int nodes)
{
    QRandomGenerator random(seed);
    placer->clear();
    QList<QPoint> centres;
    for (int i = 0; i < nodes; ++i) {
        const bool far = i % 97 == 0;
        const QPoint centre(random.bounded(-600, 1400) + (far ? 8000000 : 0), random.bounded(-300, 900));
        centres << centre;
        const int size = i % 3 == 0 ? 20 : 32;
        placer->addObstacle(QRect(centre.x() - size / 2, centre.y() - size / 2, size, size));
    }
    for (int i = 0; i < nodes; ++i) {
        const QPoint from = centres.at(i);
        const QPoint to = centres.at(random.bounded(nodes));
        QPoint last = from;
        if (i % 4 == 0) {
            const QPoint bend((from.x() + to.x()) / 2, from.y() - 40);
            placer->addLine(from, bend);
            last = bend;
        }
        placer->addLine(last, to);
        if (i % 5 == 0)
            placer->addLabel((last + to) / 2, i % 10 == 0 ? QStringLiteral("x>%1\n(CR)").arg(i) : QStringLiteral("%1").arg(i));
    }
    for (int i = 0; i < nodes; ++i) {
        placer->addLabel(centres.at(i), QStringLiteral("node %1").arg(i));
        if (i % 7 == 0)
            placer->addRoleLabel(centres.at(i), QStringLiteral("Clerk, Manager"));
    }
    placer->addLabel(QPoint(200, 200), QStringLiteral("A comment\nover two lines"));
}

} // namespace marula
