#include "export/export.h"

#include "export/outputfile.h"
#include "export/writerhelpers.h"
#include "model/net.h"
#include "render/drawprops.h"
#include "render/netrenderstate.h"
#include "render/resourcenames.h"

#include <QImage>
#include <QImageWriter>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace marula {

using namespace Export;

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

} // namespace marula
