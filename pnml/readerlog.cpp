/*
 * Routes Qt log messages. Messages in the PNML reader's logging category are written to stderr as
 * the bare message and a newline. All others go to the handler installed before, or, if there was
 * none, are formatted by qFormatLogMessage and written to stderr.
 */
#include "pnml/readerlog.h"

#include "pnml/pnmlhandler.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstring>

namespace marula {

namespace {

QtMessageHandler previousHandler = nullptr;
bool installed = false;

void readerLogHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && std::strcmp(context.category, lcPnml().categoryName()) == 0) {
        const QByteArray line = message.toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        return;
    }
    if (previousHandler) {
        previousHandler(type, context, message);
        return;
    }
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

} // namespace

void installReaderLogOutput()
{
    // Installing twice would save this handler as its own predecessor, and each foreign message
    // would then call itself without end.
    if (installed)
        return;
    installed = true;
    previousHandler = qInstallMessageHandler(readerLogHandler);
}

} // namespace marula
