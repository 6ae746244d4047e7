#pragma once

#include "model/net.h"
#include "render/drawprops.h"

#include <QString>

#include <memory>

class QMimeData;

namespace marula {

// The MIME type the clipboard carries vector pictures under.
inline const QString SvgMimeType = QStringLiteral("image/svg+xml");

// The page `net` as clipboard data: an SVG (image/svg+xml) and a PNG
// (image/png, and as an image for programs that take any) at the zoom of
// `props`, as on screen. Null on failure, with the reason in `error`.
std::unique_ptr<QMimeData> pictureMimeData(Net *net, const DrawProps &props, QString *error);

} // namespace marula
