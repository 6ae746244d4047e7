#include "export/psconverterpublic.h"

#include <QIODevice>

#include <poppler-qt6.h>

#include <memory>
#include <mutex>

namespace marula {

namespace {

// Hands what the converter writes on to the sink as it comes.
class SinkDevice : public QIODevice
{
public:
    explicit SinkDevice(PostScriptSink *sink) : m_sink(sink) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        return m_sink->write(data, std::size_t(length)) ? length : -1;
    }

private:
    PostScriptSink *m_sink;
};

// poppler-qt6 makes poppler's process-wide settings when its first document
// opens and drops them when its last one closes, counting without a lock;
// conversions in several threads take turns.
std::mutex &documentsLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

namespace PostScript {

bool convertToEpsPublic(const QString &pdfPath, int width, int height, PostScriptSink *sink, QString *reason)
{
    const std::lock_guard<std::mutex> guard(documentsLock());
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(pdfPath);
    if (!document || document->isLocked() || document->numPages() != 1) {
        *reason = QStringLiteral("the drawn PDF cannot be read back");
        return false;
    }
    // Our PDF's page is the drawing: the EPS page is the same, with no
    // margins, so its bounding box is the drawing's.
    const std::unique_ptr<Poppler::PSConverter> converter = document->psConverter();
    SinkDevice device(sink);
    converter->setOutputDevice(&device);
    converter->setPageList({ 1 });
    converter->setPaperWidth(width);
    converter->setPaperHeight(height);
    converter->setPSOptions(Poppler::PSConverter::Printing | Poppler::PSConverter::PrintToEPS);
    const bool converted = converter->convert();
    if (sink->failed())
        return false;
    if (!converted) {
        *reason = QStringLiteral("PostScript conversion failed");
        return false;
    }
    return true;
}

} // namespace PostScript

} // namespace marula
