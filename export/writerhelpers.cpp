/*
 * Holds the steps the export writers share. fail logs each failure under lcExport and hands its
 * reason back. vectorPageSize measures a page on a device of the target kind, and the Kind
 * constructors set up those devices at ScreenDpi. openForWriting and commitChecked turn
 * OutputFile's own reasons into fail reports.
 */
#include "export/writerhelpers.h"

#include "export/outputfile.h"
#include "model/net.h"
#include "render/drawprops.h"
#include "render/netrenderstate.h"

#include <QPainter>

namespace marula {

Q_LOGGING_CATEGORY(lcExport, "marula.export")

bool Export::fail(QString *error, const char *function, const QString &path, const QString &reason)
{
    qCWarning(lcExport, "%s(%s): %s", function, qPrintable(path), qPrintable(reason));
    // A null error pointer only skips the hand-back; the warning is logged in every case.
    if (error)
        *error = reason;
    return false;
}

bool Export::usableSize(const QSize &size)
{
    return size.width() > 0 && size.height() > 0;
}

QSize Export::vectorPageSize(Net *net, const DrawProps &props, QPaintDevice *kind, const char *function,
                             const QString &path, QString *error)
{
    recallLabels(net);
    QPainter measuring;
    // When the painter cannot begin on `kind`, pageSize is given null instead of a painter.
    const QSize size = net->pageSize(props, measuring.begin(kind) ? &measuring : nullptr);
    if (!usableSize(size))
        fail(error, function, path, QStringLiteral("the drawing has no size"));
    return size;
}

Export::PdfKind::PdfKind()
{
    buffer.open(QIODevice::WriteOnly);
    // Gives the PDF writer the same 96 dpi as the SVG generator, so both kinds measure text alike.
    writer.setResolution(ScreenDpi);
}

Export::SvgKind::SvgKind()
{
    buffer.open(QIODevice::WriteOnly);
    generator.setOutputDevice(&buffer);
    generator.setResolution(ScreenDpi);
}

bool Export::openForWriting(OutputFile &file, const char *function, const QString &path, QString *error)
{
    QString reason;
    if (file.open(&reason))
        return true;
    return fail(error, function, path, reason);
}

bool Export::commitChecked(OutputFile &file, const char *function, const QString &path, QString *error)
{
    QString reason;
    if (file.commit(&reason))
        return true;
    return fail(error, function, path, reason);
}

} // namespace marula
