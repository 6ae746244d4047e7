#include "export/export.h"

#include "model/net.h"
#include "render/drawprops.h"
#include "render/resourcenames.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgGenerator>

#include <poppler/qt6/poppler-qt6.h>

#include <algorithm>
#include <cmath>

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

QSize vectorPageSize(Net *net, const DrawProps &props, const char *function, const QString &path, QString *error)
{
    const QSize size = net->pageSize(props);
    if (!usableSize(size))
        fail(error, function, path, QStringLiteral("the drawing has no size"));
    return size;
}

bool openForWriting(QSaveFile &file, const char *function, QString *error)
{
    // The temporary file would be renamed over a device or a pipe, which
    // would then be gone.
    const QFileInfo target(file.fileName());
    if (target.exists() && !target.isFile() && !target.isDir())
        return fail(error, function, file.fileName(), QStringLiteral("not a regular file"));
    if (file.open(QIODevice::WriteOnly))
        return true;
    return fail(error, function, file.fileName(), file.errorString());
}

// Replaces the older file only when every byte reached the disk. Qt 6.4's
// QSaveFile::commit() does not report a failure of the last flush of its
// buffer, so on a full disk a small file would be committed truncated or
// empty and reported as written; the flush and every earlier write error are
// checked here first. A failure removes the temporary file.
bool commitChecked(QSaveFile &file, const char *function, QString *error)
{
    // A painter that never began on the device wrote nothing.
    if (file.pos() == 0) {
        file.cancelWriting();
        return fail(error, function, file.fileName(), QStringLiteral("nothing was drawn"));
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(error, function, file.fileName(), reason);
    }
    if (!file.commit())
        return fail(error, function, file.fileName(), file.errorString());
    return true;
}

bool saveBytes(const QString &path, const QByteArray &data, const char *function, QString *error)
{
    QSaveFile file(path);
    if (!openForWriting(file, function, error))
        return false;
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(error, function, path, reason);
    }
    return commitChecked(file, function, error);
}

// The four numbers of a DSC bounding-box comment: left, bottom, right, top.
QRegularExpressionMatch findBox(const QString &text, const QString &keyword)
{
    const QString number = QStringLiteral("\\s*(-?[\\d\\.:]+)");
    const QRegularExpression box(QRegularExpression::escape(keyword) + number + number + number + number);
    return box.match(text);
}

// The box of the drawing, anchored at the left and top of the announced page
// box. The line of the original box is replaced as it stands (keyword and
// numbers); what follows the numbers, the line break included, is kept.
bool fixBoundingBox(QByteArray *data, const QString &path, int width, int height, QString *error)
{
    // Latin-1 maps each byte to one character, so text positions are byte
    // positions and the binary parts of the file pass through untouched.
    const QString text = QString::fromLatin1(*data);
    const QRegularExpressionMatch box = findBox(text, QStringLiteral("%%BoundingBox:"));
    if (!box.hasMatch()) {
        qCritical("Export::fixEPS(%s): cannot find %%BoundingBox", qPrintable(path));
        if (error)
            *error = QStringLiteral("the PostScript output has no bounding box");
        return false;
    }
    const double left = box.captured(1).toDouble();
    const double top = box.captured(4).toDouble();
    const QString numbers = QStringLiteral("%1 %2 %3 %4")
                                .arg(qint64(std::floor(left)))
                                .arg(qint64(std::floor(top)) - height + 1)
                                .arg(qint64(std::ceil(left)) + width)
                                .arg(qint64(std::ceil(top)) + 1);

    struct Replacement {
        qsizetype start;
        qsizetype length;
        QByteArray line;
    };
    QList<Replacement> replacements{
        { box.capturedStart(), box.capturedLength(), QByteArrayLiteral("%%BoundingBox: ") + numbers.toLatin1() }
    };
    // Readers that know the high-resolution box prefer it; left alone it would
    // still announce the whole page.
    const QRegularExpressionMatch hiRes = findBox(text, QStringLiteral("%%HiResBoundingBox:"));
    if (hiRes.hasMatch())
        replacements.append({ hiRes.capturedStart(), hiRes.capturedLength(),
                              QByteArrayLiteral("%%HiResBoundingBox: ") + numbers.toLatin1() });
    // From the back, so that the earlier position stays valid.
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement &a, const Replacement &b) { return a.start > b.start; });
    for (const Replacement &replacement : replacements)
        data->replace(replacement.start, replacement.length, replacement.line);
    return true;
}

} // namespace

bool Export::writePDF(Net *net, const DrawProps *props, const QString &path, QString *error)
{
    static const char function[] = "Export::writePDF";
    QSaveFile file(path);
    if (!openForWriting(file, function, error))
        return false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(ScreenDpi);
        writer.setCreator(QStringLiteral("Marula"));

        DrawProps vector = *props;
        vector.prepareForVectorOutput();
        const QSize size = vectorPageSize(net, vector, function, path, error);
        if (!usableSize(size))
            return false;
        // Fit the drawing, margins included, to the page's width or height,
        // whichever it reaches first, whatever the zoom.
        vector.fitToPage(size, writer.width(), writer.height());
        net->draw(&writer, vector, /*direct=*/true);
    }
    return commitChecked(file, function, error);
}

bool Export::writeEPS(Net *net, const DrawProps *props, const QString &path, QString *error)
{
    static const char function[] = "Export::writeEPS";
    DrawProps vector = *props;
    vector.prepareForVectorOutput();
    const QSize size = vectorPageSize(net, vector, function, path, error);
    if (!usableSize(size))
        return false;
    const int width = int(std::ceil(double(size.width()) * PointsPerInch / ScreenDpi));
    const int height = int(std::ceil(double(size.height()) * PointsPerInch / ScreenDpi));

    // Qt has no PostScript output: draw a PDF whose page is the drawing and
    // let poppler turn its one page into EPS.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(ScreenDpi);
        writer.setCreator(QStringLiteral("Marula"));
        const QPageSize pageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch);
        if (!writer.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF())))
            return fail(error, function, path,
                        QStringLiteral("cannot set a page of %1 x %2 points").arg(width).arg(height));
        net->draw(&writer, vector, /*direct=*/true);
    }
    if (pdf.isEmpty())
        return fail(error, function, path, QStringLiteral("nothing was drawn"));

    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document || document->numPages() != 1)
        return fail(error, function, path, QStringLiteral("the drawn PDF cannot be read back"));
    QByteArray eps;
    {
        QBuffer buffer(&eps);
        buffer.open(QIODevice::WriteOnly);
        const std::unique_ptr<Poppler::PSConverter> converter = document->psConverter();
        converter->setOutputDevice(&buffer);
        converter->setPageList({ 1 });
        converter->setPaperWidth(width);
        converter->setPaperHeight(height);
        converter->setPSOptions(Poppler::PSConverter::Printing | Poppler::PSConverter::PrintToEPS);
        if (!converter->convert())
            return fail(error, function, path,
                        QStringLiteral("PostScript conversion failed (%1)").arg(int(converter->lastError())));
    }
    if (!fixBoundingBox(&eps, path, width, height, error))
        return false;
    return saveBytes(path, eps, function, error);
}

bool Export::writeSVG(Net *net, const DrawProps *props, const QString &path, QString *error)
{
    static const char function[] = "Export::writeSVG";
    DrawProps vector = *props;
    vector.prepareForVectorOutput();
    const QSize size = vectorPageSize(net, vector, function, path, error);
    if (!usableSize(size))
        return false;

    QSaveFile file(path);
    if (!openForWriting(file, function, error))
        return false;
    {
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        // The generator's own 72 dpi would shrink text against the shapes.
        generator.setResolution(ScreenDpi);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(QFileInfo(path).completeBaseName());
        generator.setDescription(QStringLiteral("Drawn by Marula"));
        net->draw(&generator, vector, /*direct=*/true);
    }
    return commitChecked(file, function, error);
}

bool Export::writeImage(Net *net, const DrawProps *props, const QString &path, const QString &format,
                        QString *error)
{
    static const char function[] = "Export::writeImage";
    const QString lowerFormat = format.toLower();
    const QByteArray formatName = lowerFormat.toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(formatName))
        return fail(error, function, path, QStringLiteral("cannot write the format ``%1''").arg(lowerFormat));
    const QSize size = net->pageSize(*props);
    if (!usableSize(size))
        return fail(error, function, path, QStringLiteral("the drawing has no size"));
    // A huge page would be allocated lazily and only fail (or bring the
    // machine to its knees) while it is painted; refuse it up front.
    if (qint64(size.width()) * size.height() * 4 > maxImageBytes)
        return fail(error, function, path,
                    QStringLiteral("the picture would be %1 x %2 pixels, which exceeds the limit of 1 GiB")
                        .arg(size.width())
                        .arg(size.height()));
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

    QSaveFile file(path);
    if (!openForWriting(file, function, error))
        return false;
    QImageWriter writer(&file, formatName);
    if (!writer.write(image)) {
        // A write error of the file says more than the writer's own text.
        const QString reason =
            file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        file.cancelWriting();
        return fail(error, function, path, reason);
    }
    return commitChecked(file, function, error);
}

bool Export::fixEPS(const QString &path, int width, int height, QString *error)
{
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) {
        if (error)
            *error = input.errorString();
        return false;
    }
    QByteArray data = input.readAll();
    input.close();
    if (!fixBoundingBox(&data, path, width, height, error))
        return false;

    QSaveFile output(path);
    if (!output.open(QIODevice::WriteOnly)) {
        qCritical("Export::fixEPS(%s): cannot open file for writing", qPrintable(path));
        if (error)
            *error = output.errorString();
        return false;
    }
    output.write(data);
    return commitChecked(output, "Export::fixEPS", error);
}
