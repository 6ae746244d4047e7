#pragma once

#include "model/net.h"
#include "model/page.h"
#include "pnml/pnmlhandler.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace marula {

// What every fuzz target needs before its first input: an application on
// the offscreen platform (drawing needs fonts) and silence, since the
// reader's diagnostics about odd input would only slow the fuzzer down.
inline void fuzzSetUp()
{
    // Never destroyed: at exit it would go after the statics that Qt's own
    // clean-up still needs.
    static QGuiApplication *app = nullptr;
    if (app)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg) {
            fprintf(stderr, "%s\n", qPrintable(message));
            abort();
        }
    });
    static int argc = 1;
    static char name[] = "marula-fuzz";
    static char *argv[] = { name, nullptr };
    app = new QGuiApplication(argc, argv);
}

// Reads the bytes as a PNML document; null when the reader refused it (the
// refusal must come with a reason).
inline std::unique_ptr<Net> fuzzRead(const uint8_t *data, size_t size, QString *netName)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    PnmlHandler handler;
    if (!handler.parse(&buffer)) {
        if (handler.errorMessage().isEmpty())
            abort();
        return nullptr;
    }
    *netName = handler.netName();
    return handler.takeNet();
}

// The net and every sub-net below it, parents before their pages; walked
// without recursion so that the input's nesting does not decide the depth
// of our own stack.
inline std::vector<Net *> fuzzAllNets(Net *top)
{
    std::vector<Net *> nets;
    if (top)
        nets.push_back(top);
    for (size_t i = 0; i < nets.size(); ++i) {
        for (const Page *page : std::as_const(nets[i]->pages)) {
            if (page->subNet)
                nets.push_back(page->subNet.get());
        }
    }
    return nets;
}

} // namespace marula
