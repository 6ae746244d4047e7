/*
 * Builds the table of output formats from fixed vector and model rows plus one raster row for each
 * image format the installation's QImageWriter reports, and finds rows by name. Every row carries
 * a writer of the shared Writer signature; the wrappers here fit the export and model writers to
 * it by ignoring the arguments those writers do not take. Format::write passes the row's own name
 * as the format argument, which tells writeImage which raster format to encode. formats() rebuilds
 * the list on each call, so every lookup asks the image writer again.
 */
#include "export/exportformats.h"

#include "export/dotwriter.h"
#include "export/export.h"
#include "export/pnmlwriter.h"

#include <QImageWriter>
#include <QStringList>

#include <algorithm>

namespace marula {

namespace {

bool writePdf(Net *net, const DrawProps *props, const QString &path, const QString &, QString *error)
{
    return Export::writePDF(net, props, path, error);
}

bool writeEps(Net *net, const DrawProps *props, const QString &path, const QString &, QString *error)
{
    return Export::writeEPS(net, props, path, error);
}

bool writeSvg(Net *net, const DrawProps *props, const QString &path, const QString &, QString *error)
{
    return Export::writeSVG(net, props, path, error);
}

// DOT and PNML describe the net itself, so the drawing properties and zoom are dropped here.
bool writeDot(Net *net, const DrawProps *, const QString &path, const QString &, QString *error)
{
    return marula::writeDot(net, path, error);
}

bool writePnml(Net *net, const DrawProps *, const QString &path, const QString &, QString *error)
{
    return marula::writePnmlNet(net, path, error);
}

// For "png" this gives the name "PNG", the suffix "png" and the filter "PNG image (*.png)"; all
// raster rows share writeImage.
Export::Format rasterFormat(const QString &lowerName)
{
    return { lowerName.toUpper(), lowerName, QStringLiteral("%1 image (*.%2)").arg(lowerName.toUpper(), lowerName),
             Export::FormatKind::Raster, Export::writeImage };
}

} // namespace

bool Export::Format::write(Net *net, const DrawProps *props, const QString &path, QString *error) const
{
    return writer(net, props, path, name, error);
}

QList<Export::Format> Export::vectorFormats()
{
    // PDF and EPS are what a batch run writes until the user says otherwise.
    return {
        { QStringLiteral("PDF"), QStringLiteral("pdf"), QStringLiteral("PDF file (*.pdf)"), FormatKind::Vector,
          writePdf, /*batchDefault=*/true },
        { QStringLiteral("EPS"), QStringLiteral("eps"), QStringLiteral("Encapsulated PostScript (*.eps)"),
          FormatKind::Vector, writeEps, /*batchDefault=*/true },
        { QStringLiteral("SVG"), QStringLiteral("svg"), QStringLiteral("Scalable Vector Graphics (*.svg)"),
          FormatKind::Vector, writeSvg },
        { QStringLiteral("DOT"), QStringLiteral("dot"), QStringLiteral("Graphviz DOT graph (*.dot)"),
          FormatKind::Model, writeDot },
        // The whole net, saved rather than exported in the viewer.
        { QStringLiteral("PNML"), QStringLiteral("pnml"), QStringLiteral("PNML file (*.pnml)"), FormatKind::Model,
          writePnml, /*batchDefault=*/false, /*viewerExport=*/false, FormatScope::Net },
    };
}

QList<Export::Format> Export::rasterFormats(const QList<QByteArray> &writerFormats)
{
    QList<Format> formats;
    const QList<Format> vector = vectorFormats();
    for (const QByteArray &format : writerFormats) {
        const QString lower = QString::fromLatin1(format).toLower();
        // "jpeg" is dropped so that only "jpg" names that writer, and the "mng" animation format
        // is left out.
        if (lower == QLatin1String("mng") || lower == QLatin1String("jpeg"))
            continue;
        const auto sameSuffix = [&lower](const Format &f) { return f.suffix == lower; };
        // A suffix already taken, by an earlier raster row or by a vector or model row such as
        // "svg", is not added again, so a reported "svg" stays the SVG vector format.
        const bool known = std::any_of(formats.cbegin(), formats.cend(), sameSuffix)
            || std::any_of(vector.cbegin(), vector.cend(), sameSuffix);
        if (!known)
            formats.append(rasterFormat(lower));
    }
    return formats;
}

QList<Export::Format> Export::rasterFormats()
{
    return rasterFormats(QImageWriter::supportedImageFormats());
}

QList<Export::Format> Export::formats()
{
    return vectorFormats() + rasterFormats();
}

QString Export::formatListText()
{
    QStringList names;
    for (const Format &format : vectorFormats())
        names.append(format.name);
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or raster images");
}

bool Export::findFormat(const QString &name, Format *found)
{
    // Upper-casing makes the lookup case-insensitive; "JPEG" becomes "JPG" because rasterFormats
    // offers that writer only under "jpg".
    QString wanted = name.toUpper();
    if (wanted == QLatin1String("JPEG"))
        wanted = QStringLiteral("JPG");
    // Vector rows come first, so on a shared name the first match wins; `*found` is left untouched
    // when nothing matches.
    for (const Format &format : formats()) {
        if (format.name == wanted) {
            *found = format;
            return true;
        }
    }
    return false;
}

} // namespace marula
