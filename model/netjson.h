#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>
#include <vector>

class Net;

// The model as JSON, for scripts and for looking into what the reader built:
// { "name": <net name or null>, "net": <net or null>, "nets": [...] }, where
// "nets" lists every net of the document in order (the nets before `net`
// with their content, `net` itself by name and id only). Strings that were
// never assigned are null; lists keep the model's order.
QJsonObject netToJson(const Net *net, const QString &netName,
                      const std::vector<std::unique_ptr<Net>> &precedingNets);
QJsonObject netToJson(const Net *net, const QString &netName);
