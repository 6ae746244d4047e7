#include "app/picturecopy.h"

#include "export/export.h"

#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

namespace marula {

namespace {

// The whole of a file just written; false with the reason when it cannot
// be read.
bool readWhole(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    *bytes = file.readAll();
    return true;
}

} // namespace

std::unique_ptr<QMimeData> pictureMimeData(Net *net, const DrawProps &props, QString *error)
{
    QString ignored;
    QString &reason = error ? *error : ignored;
    reason.clear();
    if (!net) {
        reason = QStringLiteral("no page is shown");
        return nullptr;
    }
    // The writers write files, whole or not at all; the clipboard takes
    // their bytes.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        reason = folder.errorString();
        return nullptr;
    }
    const QString svgPath = folder.filePath(QStringLiteral("page.svg"));
    const QString pngPath = folder.filePath(QStringLiteral("page.png"));
    QByteArray svg;
    QByteArray png;
    if (!Export::writeSVG(net, &props, svgPath, &reason) || !readWhole(svgPath, &svg, &reason))
        return nullptr;
    if (!Export::writeImage(net, &props, pngPath, QStringLiteral("PNG"), &reason)
        || !readWhole(pngPath, &png, &reason))
        return nullptr;
    QImage image;
    if (!image.loadFromData(png, "PNG")) {
        reason = QStringLiteral("the picture could not be made");
        return nullptr;
    }
    auto data = std::make_unique<QMimeData>();
    data->setData(SvgMimeType, svg);
    data->setData(QStringLiteral("image/png"), png);
    data->setImageData(image);
    return data;
}

} // namespace marula
