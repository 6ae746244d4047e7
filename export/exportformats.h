#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class DrawProps;
class Net;

// The one table of output formats: the converter's --format, the batch
// dialog's boxes, the viewer's export dialogs and the help text all read it,
// so they offer the same formats under the same names. Adding a format means
// a writer in export.h and a row here.
namespace Export {

enum class FormatKind { Vector, Raster };

struct Format {
    // Signature shared by every writer; `format` is the name below.
    using Writer = bool (*)(Net *net, const DrawProps *props, const QString &path, const QString &format,
                            QString *error);

    QString name;   // upper case, as BatchJob and the dialogs name it: "PDF", "PNG"
    QString suffix; // lower case, without the dot: "pdf", "png"
    QString filter; // for a file dialog: "PDF file (*.pdf)"
    FormatKind kind = FormatKind::Vector;
    Writer writer = nullptr;

    // Writes `net` in this format; the contract of the writers in export.h.
    bool write(Net *net, const DrawProps *props, const QString &path, QString *error = nullptr) const;
};

// PDF, EPS and SVG, in this order.
QList<Format> vectorFormats();

// The raster formats among `writerFormats` (as QImageWriter reports them), in
// their order, each once: "jpeg" is the same writer as "jpg" and is offered
// as JPG only; "mng", an animation format, and the names of the vector
// formats are left out.
QList<Format> rasterFormats(const QList<QByteArray> &writerFormats);
// The raster formats of this installation's image writer.
QList<Format> rasterFormats();

// The vector formats, then the raster formats of this installation.
QList<Format> formats();

// The format named `name`, in any case, into `*found`; "jpeg" finds JPG.
// False when there is none.
bool findFormat(const QString &name, Format *found);

} // namespace Export
