#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

namespace marula {

class Net;

// The model as JSON, for scripts and for looking into what the reader built:
// { "name": <net name or null>, "net": <net or null>, "nets": [...] }, where
// "nets" lists every net of the document in order (the nets before `net`
// with their content, `net` itself by name and id only). Strings that were
// never assigned are null; lists keep the model's order; object keys come
// in alphabetical order.

enum class JsonLayout { Compact, Indented };

// Streams the JSON to `device` while walking the model, so that the memory
// it takes is the model's plus a small constant, whatever the net's size and
// page depth. Compact output is one line; Indented is QJsonDocument's
// indented form. Both end with a newline. False, with the device's reason in
// `error`, when the device took less than everything.
bool writeNetJson(QIODevice *device, const Net *net, const QString &netName, JsonLayout layout,
                  QString *error = nullptr, const std::vector<std::unique_ptr<Net>> *precedingNets = nullptr);

// The same JSON as a document in memory, for small nets (tests, tools):
// QJsonDocument cannot hold nesting deeper than about a thousand levels.
QJsonObject netToJson(const Net *net, const QString &netName);
QJsonObject netToJson(const Net *net, const QString &netName,
                      const std::vector<std::unique_ptr<Net>> &precedingNets);

} // namespace marula
