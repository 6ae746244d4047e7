#pragma once

#include <QJsonObject>
#include <QString>

class Net;

// The model as JSON, for scripts and for looking into what the reader built:
// { "name": <net name or null>, "net": <net or null> }. Strings that were
// never assigned are null; lists keep the model's order.
QJsonObject netToJson(const Net *net, const QString &netName);
