#include "export/export.h"

#include "model/net.h"
#include "render/drawprops.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgGenerator>

#include <poppler/qt6/poppler-qt6.h>

#include <algorithm>
#include <cmath>

namespace {

// Vector output is laid out in screen pixels, so that text and shapes keep
// the proportions they have in the window.
constexpr int ScreenDpi = 96;
constexpr int PointsPerInch = 72;

bool usableSize(const QSize &size)
{
    return size.width() > 0 && size.height() > 0;
}

QSize vectorPageSize(Net *net, const DrawProps &props, const char *function, const QString &path)
{
    const QSize size = net->pageSize(props);
    if (!usableSize(size))
        qWarning("%s(%s): the drawing has no size", function, qPrintable(path));
    return size;
}

// A painter that never began on the device wrote nothing.
bool commitIfWritten(QSaveFile &file, const char *function)
{
    if (file.pos() == 0) {
        qWarning("%s(%s): nothing was drawn", function, qPrintable(file.fileName()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qWarning("%s(%s): %s", function, qPrintable(file.fileName()), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

bool saveBytes(const QString &path, const QByteArray &data, const char *function)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("%s(%s): %s", function, qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    if (file.write(data) != data.size()) {
        qWarning("%s(%s): %s", function, qPrintable(path), qPrintable(file.errorString()));
        file.cancelWriting();
        return false;
    }
    return commitIfWritten(file, function);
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
bool fixBoundingBox(QByteArray *data, const QString &path, int width, int height)
{
    // Latin-1 maps each byte to one character, so text positions are byte
    // positions and the binary parts of the file pass through untouched.
    const QString text = QString::fromLatin1(*data);
    const QRegularExpressionMatch box = findBox(text, QStringLiteral("%%BoundingBox:"));
    if (!box.hasMatch()) {
        qCritical("Export::fixEPS(%s): cannot find %%BoundingBox", qPrintable(path));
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

bool Export::writePDF(Net *net, const DrawProps *props, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Export::writePDF(%s): %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setResolution(ScreenDpi);
        writer.setCreator(QStringLiteral("Marula"));

        DrawProps vector = *props;
        vector.prepareForVectorOutput();
        const QSize size = vectorPageSize(net, vector, "Export::writePDF", path);
        if (!usableSize(size))
            return false;
        // Fit the drawing, margins included, to the page's width or height,
        // whichever it reaches first, whatever the zoom.
        const double pageWidth = writer.width();
        const double pageHeight = writer.height();
        if (pageWidth / pageHeight < double(size.width()) / size.height())
            vector.setScale(vector.scale() * pageWidth / size.width());
        else
            vector.setScale(vector.scale() * pageHeight / size.height());
        net->draw(&writer, vector, /*direct=*/true);
    }
    return commitIfWritten(file, "Export::writePDF");
}

bool Export::writeEPS(Net *net, const DrawProps *props, const QString &path)
{
    DrawProps vector = *props;
    vector.prepareForVectorOutput();
    const QSize size = vectorPageSize(net, vector, "Export::writeEPS", path);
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
        if (!writer.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF()))) {
            qWarning("Export::writeEPS(%s): cannot set a page of %d x %d points", qPrintable(path), width, height);
            return false;
        }
        net->draw(&writer, vector, /*direct=*/true);
    }
    if (pdf.isEmpty()) {
        qWarning("Export::writeEPS(%s): nothing was drawn", qPrintable(path));
        return false;
    }

    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document || document->numPages() != 1) {
        qWarning("Export::writeEPS(%s): the drawn PDF cannot be read back", qPrintable(path));
        return false;
    }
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
        if (!converter->convert()) {
            qWarning("Export::writeEPS(%s): PostScript conversion failed (%d)", qPrintable(path),
                     int(converter->lastError()));
            return false;
        }
    }
    if (!fixBoundingBox(&eps, path, width, height))
        return false;
    return saveBytes(path, eps, "Export::writeEPS");
}

bool Export::writeSVG(Net *net, const DrawProps *props, const QString &path)
{
    DrawProps vector = *props;
    vector.prepareForVectorOutput();
    const QSize size = vectorPageSize(net, vector, "Export::writeSVG", path);
    if (!usableSize(size))
        return false;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Export::writeSVG(%s): %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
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
    return commitIfWritten(file, "Export::writeSVG");
}

bool Export::writeImage(Net *net, const DrawProps *props, const QString &path, const QString &format)
{
    const QString lowerFormat = format.toLower();
    const QByteArray formatName = lowerFormat.toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(formatName)) {
        qWarning("Export::writeImage(%s): cannot write the format ``%s''", qPrintable(path), formatName.constData());
        return false;
    }
    const QSize size = net->pageSize(*props);
    if (!usableSize(size)) {
        qWarning("Export::writeImage(%s): the drawing has no size", qPrintable(path));
        return false;
    }
    // A huge page would be allocated lazily and only fail (or bring the
    // machine to its knees) while it is painted; refuse it up front.
    if (qint64(size.width()) * size.height() * 4 > maxImageBytes) {
        qWarning("Export::writeImage(%s): %d x %d pixels exceed the %lld bytes an image may take", qPrintable(path),
                 size.width(), size.height(), maxImageBytes);
        return false;
    }
    const bool alpha = lowerFormat == QLatin1String("png") || lowerFormat == QLatin1String("gif")
                       || lowerFormat == QLatin1String("xpm");
    QImage image(size, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) {
        qWarning("Export::writeImage(%s): cannot allocate %d x %d pixels", qPrintable(path), size.width(),
                 size.height());
        return false;
    }
    image.fill(0u);

    if (lowerFormat == QLatin1String("png") && props->option(QStringLiteral("ExportTransparency"))) {
        // Straight onto the image, so that the background stays transparent
        // and the shadows keep their alpha.
        DrawProps transparent = *props;
        transparent.setBrush(QStringLiteral("Background"), Qt::NoBrush);
        net->draw(&image, transparent, /*direct=*/true);
    } else {
        net->draw(&image, *props, /*direct=*/false);
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Export::writeImage(%s): %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    QImageWriter writer(&file, formatName);
    if (!writer.write(image)) {
        qWarning("Export::writeImage(%s): %s", qPrintable(path), qPrintable(writer.errorString()));
        file.cancelWriting();
        return false;
    }
    return commitIfWritten(file, "Export::writeImage");
}

bool Export::fixEPS(const QString &path, int width, int height)
{
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = input.readAll();
    input.close();
    if (!fixBoundingBox(&data, path, width, height))
        return false;

    QSaveFile output(path);
    if (!output.open(QIODevice::WriteOnly)) {
        qCritical("Export::fixEPS(%s): cannot open file for writing", qPrintable(path));
        return false;
    }
    output.write(data);
    return output.commit();
}
