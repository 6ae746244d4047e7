#include "export/export.h"

#include "export/outputfile.h"
#include "export/psconverter.h"
#include "export/temporaryfiles.h"
#include "export/writerhelpers.h"
#include "model/net.h"
#include "render/drawprops.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

namespace marula {

using namespace Export;

namespace {

// The four numbers of a DSC bounding-box comment: left, bottom, right, top.
QRegularExpressionMatch findBox(const QString &text, const QString &keyword)
{
    const QString number = QStringLiteral("\\s*(-?[\\d\\.:]+)");
    const QRegularExpression box(QRegularExpression::escape(keyword) + number + number + number + number);
    return box.match(text);
}

// PostScript is read a line at a time; a line longer than this (binary data
// without line breaks) is read in pieces, and a box comment is looked for
// within one piece.
constexpr qint64 MaxLineBytes = 1 << 16;

// Reads the next line, or piece of one, into `line` (whose buffer is reused
// from line to line); false at the end or on an error.
bool readPiece(QIODevice *input, QByteArray *line)
{
    line->resize(MaxLineBytes + 1);
    const qint64 length = input->readLine(line->data(), line->size());
    if (length <= 0) {
        line->clear();
        return false;
    }
    line->resize(length);
    return true;
}

// True when a file behind `device` reported an error; other devices (a
// buffer) have none to report.
bool deviceFailed(QIODevice *device)
{
    if (const auto *whole = dynamic_cast<WholeWriteDevice *>(device))
        return whole->failed();
    const auto *file = qobject_cast<QFileDevice *>(device);
    return file && file->error() != QFileDevice::NoError;
}

// Why `device` failed, in a few words.
QString failureOf(QIODevice *device)
{
    if (const auto *whole = dynamic_cast<WholeWriteDevice *>(device))
        return whole->reason();
    return device->errorString();
}

// Where the first bounding-box comment of one kind starts in the file and
// how long it is (keyword and numbers), or start -1.
struct BoxAt {
    qint64 start = -1;
    qint64 length = 0;
    QRegularExpressionMatch match;
};

// Finds the first "%%BoundingBox:" and the first "%%HiResBoundingBox:" of
// the PostScript in `input`, reading from its start and stopping once both
// are found, so a file of any size is read a line at a time.
bool findBoxes(QIODevice *input, BoxAt *box, BoxAt *hiRes, QString *reason)
{
    const QString boxKeyword = QStringLiteral("%%BoundingBox:");
    const QString hiResKeyword = QStringLiteral("%%HiResBoundingBox:");
    qint64 offset = 0;
    QByteArray line;
    while ((box->start < 0 || hiRes->start < 0) && readPiece(input, &line)) {
        // Latin-1 maps each byte to one character, so text positions are
        // byte positions and binary parts need no decoding.
        if (line.contains("BoundingBox:")) {
            const QString text = QString::fromLatin1(line);
            const auto look = [&text, offset](const QString &keyword, BoxAt *found) {
                if (found->start >= 0)
                    return;
                const QRegularExpressionMatch match = findBox(text, keyword);
                if (match.hasMatch())
                    *found = { offset + match.capturedStart(), match.capturedLength(), match };
            };
            look(boxKeyword, box);
            look(hiResKeyword, hiRes);
        }
        offset += line.size();
    }
    if (deviceFailed(input)) {
        *reason = input->errorString();
        return false;
    }
    return true;
}

// Copies the PostScript of `input` to `output` with its first bounding box
// replaced by the box of the drawing, anchored at the left and top of the
// announced page box; a high-resolution box is made to agree. The line of a
// box is replaced as it stands (keyword and numbers); what follows the
// numbers, the line break included, is kept, and every other byte passes
// through untouched. Reads and writes a line at a time, so that PostScript
// of hundreds of megabytes is never held in memory.
bool copyWithDrawingBox(QIODevice *input, QIODevice *output, int width, int height, const QString &path,
                        QString *error)
{
    BoxAt box;
    BoxAt hiRes;
    QString reason;
    if (!findBoxes(input, &box, &hiRes, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    if (box.start < 0) {
        qCritical("Export::fixEPS(%s): cannot find %%BoundingBox", qPrintable(path));
        if (error)
            *error = QStringLiteral("the PostScript output has no bounding box");
        return false;
    }
    const double left = box.match.captured(1).toDouble();
    const double top = box.match.captured(4).toDouble();
    const QByteArray numbers = QStringLiteral("%1 %2 %3 %4")
                                   .arg(qint64(std::floor(left)))
                                   .arg(qint64(std::floor(top)) - height + 1)
                                   .arg(qint64(std::ceil(left)) + width)
                                   .arg(qint64(std::ceil(top)) + 1)
                                   .toLatin1();
    // Readers that know the high-resolution box prefer it; left alone it would
    // still announce the whole page.
    struct Replacement {
        qint64 start;
        qint64 length;
        QByteArray text;
    };
    QList<Replacement> replacements{ { box.start, box.length, QByteArrayLiteral("%%BoundingBox: ") + numbers } };
    if (hiRes.start >= 0)
        replacements.append({ hiRes.start, hiRes.length, QByteArrayLiteral("%%HiResBoundingBox: ") + numbers });
    // From the back, so that within one line the earlier position stays valid.
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement &a, const Replacement &b) { return a.start > b.start; });

    if (!input->seek(0)) {
        if (error)
            *error = input->errorString();
        return false;
    }
    qint64 offset = 0;
    QByteArray line;
    while (readPiece(input, &line)) {
        const qint64 next = offset + line.size();
        for (const Replacement &replacement : std::as_const(replacements)) {
            if (replacement.start >= offset && replacement.start < next)
                line.replace(replacement.start - offset, replacement.length, replacement.text);
        }
        offset = next;
        if (output->write(line) != line.size())
            break;
    }
    if (deviceFailed(input)) {
        if (error)
            *error = input->errorString();
        return false;
    }
    if (deviceFailed(output)) {
        if (error)
            *error = failureOf(output);
        return false;
    }
    return true;
}

// The EPS file as poppler writes it: its header comments are held until
// they end, the bounding box is mended as copyWithDrawingBox does, and the
// rest goes straight to the file in large pieces, so that PostScript of
// hundreds of megabytes is never held in memory nor copied.
class EpsFile : public PostScriptSink
{
public:
    EpsFile(QIODevice *file, const QString &path, int width, int height)
        : m_file(file)
        , m_path(path)
        , m_width(width)
        , m_height(height)
    {
        m_pending.reserve(FlushBytes + MaxLineBytes);
    }

    bool write(const char *data, std::size_t length) override
    {
        if (m_failed)
            return false;
        if (!m_headDone) {
            m_pending.append(data, qsizetype(length));
            // Look for the end of the comments only where it can have begun
            // since the last look.
            if (m_pending.indexOf(EndComments, std::max<qsizetype>(0, m_searchFrom)) >= 0
                || m_pending.size() > MaxLineBytes)
                return writeHead();
            m_searchFrom = m_pending.size() - qsizetype(qstrlen(EndComments)) + 1;
            return true;
        }
        m_pending.append(data, qsizetype(length));
        return m_pending.size() < FlushBytes || flush();
    }

    bool failed() const override { return m_failed; }

    // Writes what is still held; false when anything failed.
    bool finish()
    {
        if (!m_failed && !m_headDone)
            writeHead();
        if (!m_failed)
            flush();
        return !m_failed;
    }

    // Why the output failed.
    const QString &reason() const { return m_reason; }

private:
    static constexpr qsizetype FlushBytes = 1 << 20;
    static constexpr const char *EndComments = "%%EndComments";

    bool writeHead()
    {
        m_headDone = true;
        QBuffer head(&m_pending);
        head.open(QIODevice::ReadOnly);
        if (!copyWithDrawingBox(&head, m_file, m_width, m_height, m_path, &m_reason))
            m_failed = true;
        // Emptied, its capacity kept for what follows.
        m_pending.resize(0);
        return !m_failed;
    }

    bool flush()
    {
        if (!m_pending.isEmpty() && m_file->write(m_pending) != m_pending.size()) {
            m_failed = true;
            m_reason = m_file->errorString();
        }
        // The output takes every write and keeps its failure to itself:
        // poppler stops as soon as it shows.
        if (const auto *whole = dynamic_cast<WholeWriteDevice *>(m_file); whole && whole->failed()) {
            m_failed = true;
            m_reason = whole->reason();
        }
        m_pending.resize(0);
        return !m_failed;
    }

    QIODevice *m_file;
    QString m_path;
    int m_width;
    int m_height;
    QByteArray m_pending;
    qsizetype m_searchFrom = 0;
    bool m_headDone = false;
    bool m_failed = false;
    QString m_reason;
};
} // namespace

bool Export::writeEPS(Net *net, const DrawProps *props, const QString &path, QString *error)
{
    static const char function[] = "Export::writeEPS";
    DrawProps vector = *props;
    vector.prepareForVectorOutput();
    QSize size;
    {
        PdfKind kind;
        size = vectorPageSize(net, vector, &kind.writer, function, path, error);
    }
    if (!usableSize(size))
        return false;
    const int width = int(std::ceil(double(size.width()) * PointsPerInch / ScreenDpi));
    const int height = int(std::ceil(double(size.height()) * PointsPerInch / ScreenDpi));

    // Qt has no PostScript output: draw a PDF whose page is the drawing and
    // let poppler turn its one page into EPS. The PDF goes to a temporary
    // file and poppler's PostScript straight into the EPS, its bounding box
    // mended on the way, so a page of any size costs disk, not memory.
    const QString temporaryPattern = QDir(QDir::tempPath()).filePath(QStringLiteral("marula-eps-XXXXXX"));
    QTemporaryFile pdf(temporaryPattern + QStringLiteral(".pdf"));
    if (!pdf.open())
        return fail(error, function, path, QStringLiteral("cannot create a temporary file: %1").arg(pdf.errorString()));
    // Removed by an interrupted program too; it may be as large as the picture.
    const TemporaryFileGuard guard(pdf.fileName());
    {
        // Written unbuffered through a whole-write device, so that a full
        // temporary folder fails the picture with its reason.
        QFile pdfOutput(pdf.fileName());
        if (!pdfOutput.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return fail(error, function, path,
                        QStringLiteral("cannot write a temporary file: %1").arg(pdfOutput.errorString()));
        WholeWriteDevice whole(&pdfOutput);
        whole.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&whole);
            writer.setResolution(ScreenDpi);
            writer.setCreator(QStringLiteral("Marula"));
            const QPageSize pageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch);
            if (!writer.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF())))
                return fail(error, function, path,
                            QStringLiteral("cannot set a page of %1 x %2 points").arg(width).arg(height));
            net->draw(&writer, vector, /*direct=*/true);
        }
        if (!whole.flushWhole())
            return fail(error, function, path, QStringLiteral("cannot write a temporary file: %1").arg(whole.reason()));
        if (whole.bytesTaken() == 0)
            return fail(error, function, path, QStringLiteral("nothing was drawn"));
    }
    pdf.close();

    OutputFile file(path);
    if (!openForWriting(file, function, path, error))
        return false;
    EpsFile eps(file.device(), path, width, height);
    QString reason;
    if (!PostScript::convertToEps(pdf.fileName(), width, height, &eps, &reason) || !eps.finish()) {
        file.cancel();
        return fail(error, function, path, eps.failed() ? eps.reason() : reason);
    }
    return commitChecked(file, function, path, error);
}

bool Export::fixEPS(const QString &path, int width, int height, QString *error)
{
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) {
        if (error)
            *error = input.errorString();
        return false;
    }
    OutputFile output(path);
    QString reason;
    if (!output.open(&reason)) {
        qCritical("Export::fixEPS(%s): cannot open file for writing", qPrintable(path));
        if (error)
            *error = reason;
        return false;
    }
    if (!copyWithDrawingBox(&input, output.device(), width, height, path, error)) {
        output.cancel();
        return false;
    }
    input.close();
    return commitChecked(output, "Export::fixEPS", path, error);
}

} // namespace marula
