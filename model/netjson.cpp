#include "model/netjson.h"

#include "model/arc.h"
#include "model/comment.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"

#include <QJsonArray>

namespace {

QJsonValue stringValue(const QString &text)
{
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonArray pointsValue(const QList<QPoint> &points)
{
    QJsonArray result;
    for (const QPoint &point : points)
        result.append(QJsonArray{ point.x(), point.y() });
    return result;
}

QJsonObject netValue(const Net &net);

// The id of the node at the end of a chain of reference nodes; null for a
// node that refers to nothing.
QJsonValue referredId(const Connectable &node)
{
    const Connectable *current = &node;
    for (;;) {
        const Connectable *next = nullptr;
        if (current->isPlace())
            next = static_cast<const Place *>(current)->reference;
        else if (!dynamic_cast<const Page *>(current))
            next = static_cast<const Transition *>(current)->reference;
        if (!next || next == &node)
            break;
        current = next;
    }
    return current == &node ? QJsonValue(QJsonValue::Null) : stringValue(current->id());
}

QJsonObject nodeValue(const Connectable &node)
{
    QJsonObject result{
        { QStringLiteral("id"), stringValue(node.id()) },
        { QStringLiteral("name"), stringValue(node.name()) },
        { QStringLiteral("description"), stringValue(node.description()) },
        { QStringLiteral("x"), node.x },
        { QStringLiteral("y"), node.y },
        { QStringLiteral("width"), node.width },
        { QStringLiteral("height"), node.height },
    };
    if (node.isPlace()) {
        const auto &place = static_cast<const Place &>(node);
        result.insert(QStringLiteral("kind"), QStringLiteral("place"));
        result.insert(QStringLiteral("placeType"), place.placeType);
        result.insert(QStringLiteral("reference"),
                      place.reference ? stringValue(place.reference->id()) : QJsonValue(QJsonValue::Null));
        result.insert(QStringLiteral("referenceUse"), place.referenceUse);
        result.insert(QStringLiteral("initialMarking"), place.initialMarking);
        result.insert(QStringLiteral("uncolored"), place.uncolored);
        result.insert(QStringLiteral("pathPoints"),
                      place.pathPoints ? QJsonValue(pointsValue(*place.pathPoints)) : QJsonValue(QJsonValue::Null));
        result.insert(QStringLiteral("referredId"), referredId(node));
        result.insert(QStringLiteral("markingText"), stringValue(place.markingText));
        result.insert(QStringLiteral("sortText"), stringValue(place.sortText));
        result.insert(QStringLiteral("finalMarking"), place.finalMarking);
        return result;
    }

    const auto &transition = static_cast<const Transition &>(node);
    const auto *page = dynamic_cast<const Page *>(&node);
    result.insert(QStringLiteral("kind"), page ? QStringLiteral("page") : QStringLiteral("transition"));
    result.insert(QStringLiteral("transitionType"), transition.transitionType);
    result.insert(QStringLiteral("roles"), QJsonArray::fromStringList(transition.roles()));
    result.insert(QStringLiteral("preQuery"), stringValue(transition.preQuery));
    result.insert(QStringLiteral("postQuery"), stringValue(transition.postQuery));
    result.insert(QStringLiteral("emitter"), transition.emitter);
    result.insert(QStringLiteral("collector"), transition.collector);
    result.insert(QStringLiteral("meanTime"), transition.meanTime);
    result.insert(QStringLiteral("timeDeviation"), transition.timeDeviation);
    result.insert(QStringLiteral("fixedCost"), transition.fixedCost);
    result.insert(QStringLiteral("variableCost"), transition.variableCost);
    result.insert(QStringLiteral("condition"), stringValue(transition.condition));
    result.insert(QStringLiteral("reference"),
                  transition.reference ? stringValue(transition.reference->id()) : QJsonValue(QJsonValue::Null));
    result.insert(QStringLiteral("referredId"), referredId(node));
    if (page) {
        result.insert(QStringLiteral("subNet"),
                      page->subNet ? QJsonValue(netValue(*page->subNet)) : QJsonValue(QJsonValue::Null));
    }
    return result;
}

QJsonObject arcValue(const Arc &arc)
{
    return QJsonObject{
        { QStringLiteral("id"), stringValue(arc.id()) },
        { QStringLiteral("name"), stringValue(arc.name()) },
        { QStringLiteral("source"), arc.source ? stringValue(arc.source->id()) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("target"), arc.target ? stringValue(arc.target->id()) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("count"), arc.count },
        { QStringLiteral("reverseCount"), arc.reverseCount },
        { QStringLiteral("arcType"), arc.arcType },
        { QStringLiteral("accessFlags"), arc.accessFlags },
        { QStringLiteral("bendPoints"), pointsValue(arc.bendPoints()) },
        { QStringLiteral("inscription"), stringValue(arc.inscription) },
    };
}

QJsonObject commentValue(const Comment &comment)
{
    return QJsonObject{
        { QStringLiteral("id"), stringValue(comment.id()) },
        { QStringLiteral("text"), stringValue(comment.text()) },
        { QStringLiteral("x"), comment.x },
        { QStringLiteral("y"), comment.y },
        { QStringLiteral("width"), comment.width },
        { QStringLiteral("height"), comment.height },
    };
}

QJsonObject netValue(const Net &net)
{
    QJsonObject roles;
    for (auto it = net.roles.cbegin(); it != net.roles.cend(); ++it)
        roles.insert(it.key(), stringValue(it.value()));
    QJsonArray nodes;
    for (const Connectable *node : net.nodes)
        nodes.append(nodeValue(*node));
    QJsonArray arcs;
    for (const Arc *arc : net.arcs)
        arcs.append(arcValue(*arc));
    QJsonArray comments;
    for (const Comment *comment : net.comments)
        comments.append(commentValue(*comment));
    return QJsonObject{
        { QStringLiteral("roles"), roles },
        { QStringLiteral("nodes"), nodes },
        { QStringLiteral("arcs"), arcs },
        { QStringLiteral("comments"), comments },
        { QStringLiteral("laidOut"), net.laidOut },
    };
}

} // namespace

QJsonObject netToJson(const Net *net, const QString &netName, const std::vector<std::unique_ptr<Net>> &precedingNets)
{
    QJsonArray nets;
    for (const std::unique_ptr<Net> &preceding : precedingNets) {
        if (!preceding)
            continue;
        nets.append(QJsonObject{
            { QStringLiteral("name"), stringValue(preceding->name) },
            { QStringLiteral("id"), stringValue(preceding->id) },
            { QStringLiteral("net"), netValue(*preceding) },
        });
    }
    if (net) {
        nets.append(QJsonObject{
            { QStringLiteral("name"), stringValue(net->name) },
            { QStringLiteral("id"), stringValue(net->id) },
        });
    }
    return QJsonObject{
        { QStringLiteral("name"), stringValue(netName) },
        { QStringLiteral("net"), net ? QJsonValue(netValue(*net)) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("nets"), nets },
    };
}

QJsonObject netToJson(const Net *net, const QString &netName)
{
    return netToJson(net, netName, {});
}
