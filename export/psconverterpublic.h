#pragma once

#include "export/psconverter.h"

#include <QString>

namespace marula {
namespace PostScript {

// The EPS of the one page of the PDF at `pdfPath` on a page of `width` x
// `height` points, through poppler-qt6's public PSConverter; otherwise as
// convertToEps. Built only where poppler-qt6 is installed.
bool convertToEpsPublic(const QString &pdfPath, int width, int height, PostScriptSink *sink, QString *reason);

} // namespace PostScript
} // namespace marula
