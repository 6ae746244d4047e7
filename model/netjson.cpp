#include "model/netjson.h"

#include "model/arc.h"
#include "model/comment.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"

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

QJsonObject netToJson(const Net *net, const QString &netName)
{
    return QJsonObject{
        { QStringLiteral("name"), stringValue(netName) },
        { QStringLiteral("net"), net ? QJsonValue(netValue(*net)) : QJsonValue(QJsonValue::Null) },
    };
}
