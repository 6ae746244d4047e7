#include "export/export.h"

#include "export/outputfile.h"
#include "export/psconverter.h"
#include "export/temporaryfiles.h"
#include "model/net.h"
#include "render/drawprops.h"
#include "render/netrenderstate.h"
#include "render/resourcenames.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLocale>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcExport, "marula.export")

namespace {

// Vector output is laid out in screen pixels, so that text and shapes keep
// the proportions they have in the window.
constexpr int ScreenDpi = 96;
constexpr int PointsPerInch = 72;

// Hands the reason of a failure to the caller and to the log; always false.
bool fail(QString *error, const char *function, const QString &path, const QString &reason)
{
    qCWarning(lcExport, "%s(%s): %s", function, qPrintable(path), qPrintable(reason));
    if (error)
        *error = reason;
    return false;
}

bool usableSize(const QSize &size)
{
    return size.width() > 0 && size.height() > 0;
}

// The page's size with its labels placed on the metrics of the device the
// drawing goes to, measured on `kind`, a stand-in of that device's kind and
// resolution: the page must be sized before its device can be painted on,
// and the drawing then keeps this placement instead of making its own.
QSize vectorPageSize(Net *net, const DrawProps &props, QPaintDevice *kind, const char *function,
                     const QString &path, QString *error)
{
    recallLabels(net);
    QPainter measuring;
    const QSize size = net->pageSize(props, measuring.begin(kind) ? &measuring : nullptr);
    if (!usableSize(size))
        fail(error, function, path, QStringLiteral("the drawing has no size"));
    return size;
}

// Stand-ins of the vector devices, for vectorPageSize; what they write goes
// to a buffer that is thrown away.
struct PdfKind {
    QBuffer buffer;
    QPdfWriter writer{ &buffer };
    PdfKind()
    {
        buffer.open(QIODevice::WriteOnly);
        writer.setResolution(ScreenDpi);
    }
};

struct SvgKind {
    QBuffer buffer;
    QSvgGenerator generator;
    SvgKind()
    {
        buffer.open(QIODevice::WriteOnly);
        generator.setOutputDevice(&buffer);
        generator.setResolution(ScreenDpi);
    }
};

// Opens `file` for writing; false, reported, when it cannot be.
bool openForWriting(OutputFile &file, const char *function, const QString &path, QString *error)
{
    QString reason;
    if (file.open(&reason))
        return true;
    return fail(error, function, path, reason);
}

// Replaces the older file only when every byte reached the disk (see
// OutputFile); a failure leaves neither the new file nor a temporary one.
bool commitChecked(OutputFile &file, const char *function, const QString &path, QString *error)
{
    QString reason;
    if (file.commit(&reason))
        return true;
    return fail(error, function, path, reason);
}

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

bool Export::writePDF(Net *net, const DrawProps *props, const QString &path, QString *error)
{
    static const char function[] = "Export::writePDF";
    OutputFile file(path);
    if (!openForWriting(file, function, path, error))
        return false;
    {
        QPdfWriter writer(file.device());
        writer.setResolution(ScreenDpi);
        writer.setCreator(QStringLiteral("Marula"));

        DrawProps vector = *props;
        vector.prepareForVectorOutput();
        PdfKind kind;
        const QSize size = vectorPageSize(net, vector, &kind.writer, function, path, error);
        if (!usableSize(size))
            return false;
        // Fit the drawing, margins included, to the page's width or height,
        // whichever it reaches first, whatever the zoom.
        vector.fitToPage(size, writer.width(), writer.height());
        net->draw(&writer, vector, /*direct=*/true);
    }
    return commitChecked(file, function, path, error);
}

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

bool Export::writeSVG(Net *net, const DrawProps *props, const QString &path, QString *error)
{
    static const char function[] = "Export::writeSVG";
    DrawProps vector = *props;
    vector.prepareForVectorOutput();
    QSize size;
    {
        SvgKind kind;
        size = vectorPageSize(net, vector, &kind.generator, function, path, error);
    }
    if (!usableSize(size))
        return false;

    OutputFile file(path);
    if (!openForWriting(file, function, path, error))
        return false;
    {
        QSvgGenerator generator;
        generator.setOutputDevice(file.device());
        // The generator's own 72 dpi would shrink text against the shapes.
        generator.setResolution(ScreenDpi);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(QFileInfo(path).completeBaseName());
        generator.setDescription(QStringLiteral("Drawn by Marula"));
        net->draw(&generator, vector, /*direct=*/true);
    }
    return commitChecked(file, function, path, error);
}

bool Export::writeImage(Net *net, const DrawProps *props, const QString &path, const QString &format,
                        QString *error)
{
    static const char function[] = "Export::writeImage";
    const QString lowerFormat = format.toLower();
    const QByteArray formatName = lowerFormat.toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(formatName))
        return fail(error, function, path, QStringLiteral("cannot write the format ``%1''").arg(lowerFormat));
    // A huge page would be allocated lazily and only fail (or bring the
    // machine to its knees) while it is painted; refuse it up front, as a
    // page wider than the format can hold.
    QString tooLarge;
    if (!checkImageSize(net, *props, defaultZoomText(), &tooLarge, lowerFormat))
        return fail(error, function, path, tooLarge);
    const QSize size = net->pageSize(*props);
    if (!usableSize(size))
        return fail(error, function, path, QStringLiteral("the drawing has no size"));
    const bool alpha = lowerFormat == QLatin1String("png") || lowerFormat == QLatin1String("gif")
                       || lowerFormat == QLatin1String("xpm");
    QImage image(size, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return fail(error, function, path,
                    QStringLiteral("cannot allocate %1 x %2 pixels").arg(size.width()).arg(size.height()));
    image.fill(0u);

    if (lowerFormat == QLatin1String("png") && props->option(Resource::Option::ExportTransparency)) {
        // Straight onto the image, so that the background stays transparent
        // and the shadows keep their alpha.
        DrawProps transparent = *props;
        transparent.setBrush(Resource::Brush::Background, Qt::NoBrush);
        net->draw(&image, transparent, /*direct=*/true);
    } else {
        net->draw(&image, *props, /*direct=*/false);
    }

    OutputFile file(path);
    if (!openForWriting(file, function, path, error))
        return false;
    QImageWriter writer(file.device(), formatName);
    const bool written = writer.write(image);
    // A write error of the file says more than the writer's own text, which
    // may be no more than "Unknown error".
    if (!written && !file.failed()) {
        const QString reason = writer.error() == QImageWriter::UnknownError
                                   ? QStringLiteral("the %1 writer could not encode the picture").arg(lowerFormat)
                                   : writer.errorString();
        file.cancel();
        return fail(error, function, path, reason);
    }
    return commitChecked(file, function, path, error);
}

QString Export::defaultZoomText()
{
    return QStringLiteral("a zoom of %1%");
}

namespace {

bool imageFits(const QSize &pixels)
{
    return qint64(pixels.width()) * pixels.height() * 4 <= Export::maxImageBytes;
}

// The longest side in pixels an image writer of `format` (lower case) can
// write; beyond it the writer fails after the picture was drawn, with its
// own words. libpng stops at its default user limit, libjpeg at its largest
// dimension, libwebp at 14 bits. (Icons are scaled down by their writer.)
int maxImageSide(const QString &format)
{
    if (format == QLatin1String("png"))
        return 1000000;
    if (format == QLatin1String("jpg") || format == QLatin1String("jpeg"))
        return 65500;
    if (format == QLatin1String("webp"))
        return 16383;
    return std::numeric_limits<int>::max();
}

bool sidesFit(const QSize &pixels, int maxSide)
{
    return pixels.width() <= maxSide && pixels.height() <= maxSide;
}

// The page at `percent`, as Net::pageSize scales it.
QSize atPercent(const QSize &pageAt100, int percent)
{
    const double scale = percent / 100.0;
    return QSize(qRound(scale * pageAt100.width()), qRound(scale * pageAt100.height()));
}

// The largest zoom at which no side exceeds `maxSide`.
int sideFittingPercent(const QSize &pageAt100, int maxSide)
{
    constexpr int MaximumPercent = 1000;
    const int longest = std::max(pageAt100.width(), pageAt100.height());
    if (longest <= 0)
        return MaximumPercent;
    int percent = int(std::min<double>(MaximumPercent, 100.0 * maxSide / longest) + 2);
    percent = std::min(percent, MaximumPercent);
    while (percent > 0 && !sidesFit(atPercent(pageAt100, percent), maxSide))
        --percent;
    return percent;
}

// The smallest zoom the front ends offer.
constexpr int MinimumZoomPercent = 10;

// Why a picture of `pixels` cannot be written: `limit` says which limit, and
// `percent` is the zoom that fits.
QString tooLargeText(const QSize &pixels, bool atLeast, const QString &limit, int percent, const QString &zoomText)
{
    const QLocale english(QLocale::English);
    QString text = QStringLiteral("the picture would be %1%2 x %3 pixels; %4; ")
                       .arg(atLeast ? QStringLiteral("at least ") : QString(), english.toString(pixels.width()),
                            english.toString(pixels.height()), limit);
    if (percent < MinimumZoomPercent)
        return text + QStringLiteral("not even %1 fits").arg(zoomText.arg(MinimumZoomPercent));
    return text + (atLeast ? QStringLiteral("nothing above %1 fits") : QStringLiteral("%1 fits")).arg(zoomText.arg(percent));
}

// Checks `pixels` (the page at the zoom; `pageAt100` at 100%) against the
// memory limit and the longest side `format` can hold.
bool pictureFits(const QSize &pixels, const QSize &pageAt100, bool atLeast, const QString &format,
                 const QString &zoomText, QString *error)
{
    if (!imageFits(pixels)) {
        if (error)
            *error = tooLargeText(pixels, atLeast, QStringLiteral("the limit is 1 GiB"),
                                  Export::fittingZoomPercent(pageAt100), zoomText);
        return false;
    }
    const int maxSide = maxImageSide(format);
    if (!sidesFit(pixels, maxSide)) {
        if (error)
            *error = tooLargeText(pixels, atLeast,
                                  QStringLiteral("%1 takes at most %2 pixels a side")
                                      .arg(format.toUpper(), QLocale(QLocale::English).toString(maxSide)),
                                  std::min(Export::fittingZoomPercent(pageAt100), sideFittingPercent(pageAt100, maxSide)),
                                  zoomText);
        return false;
    }
    return true;
}

} // namespace

int Export::fittingZoomPercent(const QSize &pageAt100)
{
    constexpr int MaximumPercent = 1000;
    if (pageAt100.isEmpty())
        return MaximumPercent;
    // From an estimate just above the answer down to the first that fits:
    // rounding makes the exact answer a step or two off the square root.
    const double area = double(pageAt100.width()) * pageAt100.height() * 4;
    int percent = std::min(MaximumPercent, int(std::ceil(100 * std::sqrt(double(maxImageBytes) / area))) + 2);
    while (percent > 0 && !imageFits(atPercent(pageAt100, percent)))
        --percent;
    return percent;
}

bool Export::checkImageSize(Net *net, const DrawProps &props, const QString &zoomText, QString *error,
                            const QString &format)
{
    const QString lowerFormat = format.toLower();
    DrawProps unscaled = props;
    unscaled.setScale(1.0);
    recallLabels(net);
    // Placed labels give the exact size at no cost (a page on screen).
    if (labelsStale(*net)) {
        const QSize lower = net->minimumPageSize(props);
        if (!pictureFits(lower, net->minimumPageSize(unscaled), true, lowerFormat, zoomText, error))
            return false;
    }
    return pictureFits(net->pageSize(props), net->pageSize(unscaled), false, lowerFormat, zoomText, error);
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
