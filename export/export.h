#pragma once

#include <QSize>
#include <QString>

namespace marula {

class DrawProps;
class Net;

// Writers that draw one net (one page, its sub-pages as boxes) into a file.
// Each sizes its output with Net::pageSize, leaves the given drawing
// properties untouched and returns true only when the whole file was
// written, its last byte included (a full disk or a quota fails the file).
// A writer that fails leaves no file behind, and an existing file of that
// name stays as it was: output goes to a temporary file beside the target
// that replaces it only once complete. On failure `error`, when given,
// receives the reason in a few words without a final full stop (such as
// "No space left on device"); the same reason goes to the logging category
// "marula.export".
namespace Export {

// A PDF of the default page size, the drawing fitted to the page's width or
// height whatever the zoom of `props`.
bool writePDF(Net *net, const DrawProps *props, const QString &path, QString *error = nullptr);

// An EPS whose bounding box is the drawing, at the zoom of `props`.
bool writeEPS(Net *net, const DrawProps *props, const QString &path, QString *error = nullptr);

// An SVG at 96 dots per inch and the zoom of `props`.
bool writeSVG(Net *net, const DrawProps *props, const QString &path, QString *error = nullptr);

// A raster image in `format` (any case, e.g. "PNG"), one pixel per device
// pixel of the drawing. PNG keeps a transparent background when the option
// "ExportTransparency" is on. Fails when the format cannot be written or the
// image would exceed maxImageBytes (the reason as checkImageSize gives it).
bool writeImage(Net *net, const DrawProps *props, const QString &path, const QString &format, QString *error = nullptr);

// The largest raster image writeImage allocates: 1 GiB of 32-bit pixels,
// for example 16384 x 16384.
constexpr qint64 maxImageBytes = qint64(1) << 30;

// How a front end names a zoom in whole percent, %1 standing for the number:
// the viewer's and the batch dialog's "a zoom of %1%", the converter's
// "-z %1".
QString defaultZoomText();

// The largest zoom in whole percent, from 1 to 1000, at which the page whose
// size at 100% is `pageAt100` fits maxImageBytes as a raster image; 0 when
// none does.
int fittingZoomPercent(const QSize &pageAt100);

// True when a raster image of `net` at the zoom of `props` fits
// maxImageBytes. Otherwise false, with the reason and the zoom that fits in
// `error`: "the picture would be 35,154 x 23,250 pixels; the limit is 1 GiB;
// -z 57 fits" (the zoom worded by `zoomText`). A size below the page's, that
// of its nodes and arcs without their labels, is checked first: it needs no
// label placement, so a page far too large is refused before its labels are
// placed ("the picture would be at least ...; nothing above -z 57 fits").
// With a raster `format` (any case), a side longer than its writer can
// write fails the same way, the limit named: "the picture would be
// 1,200,040 x 90 pixels; PNG takes at most 1,000,000 pixels a side; -z 83
// fits".
bool checkImageSize(Net *net, const DrawProps &props, const QString &zoomText, QString *error,
                    const QString &format = QString());

// Replaces the first "%%BoundingBox:" of the PostScript file at `path`
// (assumed to announce the whole page, the drawing at its top left) by a box
// of `width` x `height` points anchored at that box's left and top, and
// makes a "%%HiResBoundingBox:" agree with it. False when the file cannot
// be read or rewritten or has no bounding box (the reason in `error`).
bool fixEPS(const QString &path, int width, int height, QString *error = nullptr);

} // namespace Export

} // namespace marula
