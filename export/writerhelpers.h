#pragma once

#include <QBuffer>
#include <QLoggingCategory>
#include <QPdfWriter>
#include <QSize>
#include <QString>
#include <QSvgGenerator>

class QPaintDevice;

namespace marula {

class DrawProps;
class Net;
class OutputFile;

// What every writer of export/ shares: how a failure is reported, how a
// vector page is sized, and how a file is opened and committed whole. A new
// writer uses these, so that its failures read like the others' and it never
// leaves a partial file behind.
Q_DECLARE_LOGGING_CATEGORY(lcExport)

namespace Export {

// Vector output is laid out in screen pixels, so that text and shapes keep
// the proportions they have in the window.
constexpr int ScreenDpi = 96;
constexpr int PointsPerInch = 72;

// Hands the reason of a failure to the caller and to the log (category
// "marula.export", as "function(path): reason"); always false. The reason is
// a few words without a final full stop.
bool fail(QString *error, const char *function, const QString &path, const QString &reason);

bool usableSize(const QSize &size);

// The page's size with its labels placed on the metrics of the device the
// drawing goes to, measured on `kind`, a stand-in of that device's kind and
// resolution: the page must be sized before its device can be painted on,
// and the drawing then keeps this placement instead of making its own. An
// unusable size is reported through fail().
QSize vectorPageSize(Net *net, const DrawProps &props, QPaintDevice *kind, const char *function,
                     const QString &path, QString *error);

// Stand-ins of the vector devices, for vectorPageSize; what they write goes
// to a buffer that is thrown away.
struct PdfKind {
    QBuffer buffer;
    QPdfWriter writer{ &buffer };
    PdfKind();
};

struct SvgKind {
    QBuffer buffer;
    QSvgGenerator generator;
    SvgKind();
};

// Opens `file` for writing; false, reported, when it cannot be.
bool openForWriting(OutputFile &file, const char *function, const QString &path, QString *error);

// Replaces the older file only when every byte reached the disk (see
// OutputFile); a failure leaves neither the new file nor a temporary one.
bool commitChecked(OutputFile &file, const char *function, const QString &path, QString *error);

} // namespace Export

} // namespace marula
