#include "pnml/pnmlreader.h"

#include "model/net.h"
#include "pnml/pnmlhandler.h"

#include <QFile>

namespace marula {

namespace {

// The file as the parser reads it, which ends once `cancel` is set: the
// parser meets the end at its next chunk, and the read is then reported
// as cancelled whatever the parser made of the cut document.
class CancellableFile : public QIODevice
{
public:
    CancellableFile(QFile *file, const std::atomic_bool *cancel) : m_file(file), m_cancel(cancel) { }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_cancel->load(std::memory_order_relaxed))
            return 0;
        const qint64 read = m_file->read(data, maxSize);
        if (read < 0)
            setErrorString(m_file->errorString());
        return read;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile *m_file;
    const std::atomic_bool *m_cancel;
};

} // namespace

PnmlReadResult readPnmlFile(const QString &path, const std::atomic_bool *cancel)
{
    PnmlReadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = PnmlReadResult::FileError;
        result.error = file.errorString();
        return result;
    }
    PnmlHandler handler;
    handler.setFileName(path);
    bool parsed = false;
    if (cancel) {
        CancellableFile device(&file, cancel);
        device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        parsed = handler.parse(&device);
        if (cancel->load()) {
            result.status = PnmlReadResult::Cancelled;
            return result;
        }
    } else {
        parsed = handler.parse(&file);
    }
    result.diagnostics = handler.diagnostics();
    result.diagnosticCount = handler.diagnosticCount();
    result.readPastCount = handler.readPastCount();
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

} // namespace marula
