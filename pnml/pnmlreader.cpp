#include "pnml/pnmlreader.h"

#include "model/net.h"
#include "pnml/pnmlhandler.h"

#include <QFile>

PnmlReadResult readPnmlFile(const QString &path)
{
    PnmlReadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = PnmlReadResult::FileError;
        result.error = file.errorString();
        return result;
    }
    PnmlHandler handler;
    const bool parsed = handler.parse(&file);
    result.diagnostics = handler.diagnostics();
    result.diagnosticCount = handler.diagnosticCount();
    if (!parsed) {
        result.status = PnmlReadResult::ParseError;
        result.error = handler.errorMessage();
        return result;
    }
    result.net = handler.takeNet();
    result.precedingNets = handler.takePrecedingNets();
    result.netName = handler.netName();
    result.notices = handler.notices();
    return result;
}
