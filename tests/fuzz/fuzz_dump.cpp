// Fuzz target: the reader, then the JSON dump of what it built.

#include "fuzzsupport.h"
#include "model/netjson.h"

#include <QJsonDocument>

using namespace marula;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzSetUp();
    QString netName;
    const std::unique_ptr<Net> net = fuzzRead(data, size, &netName);
    if (!net)
        return 0;
    const QByteArray json = QJsonDocument(netToJson(net.get(), netName)).toJson(QJsonDocument::Indented);
    // A dump always names the net, whatever the input held.
    if (!json.contains("\"net\""))
        abort();
    return 0;
}
