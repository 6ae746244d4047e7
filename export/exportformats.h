#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace marula {

class DrawProps;
class Net;

// The one table of output formats: the converter's --format, the batch
// dialog's boxes, the viewer's export dialogs and the help text all read it,
// so they offer the same formats under the same names. Adding a format means
// a writer (its own file in export/) and a row in vectorFormats(); the
// front ends and their tests read the rest from the row.
namespace Export {

// Vector: a drawing of the page. Raster: a picture of the page in pixels.
// Model: the net itself as text for other tools (DOT, PNML), not a drawing;
// the zoom does not apply.
enum class FormatKind { Vector, Raster, Model };

// What one file of the format holds. Page: one page of the net (its
// sub-pages as boxes), a file for each page as pictures are. Net: the whole
// net, every page inside; the batch run writes one for each net of a file,
// named as the net's first picture.
enum class FormatScope { Page, Net };

struct Format {
    // Signature shared by every writer; `format` is the name below.
    using Writer = bool (*)(Net *net, const DrawProps *props, const QString &path, const QString &format,
                            QString *error);

    QString name;   // upper case, as BatchJob and the dialogs name it: "PDF", "PNG"
    QString suffix; // lower case, without the dot: "pdf", "png"
    QString filter; // for a file dialog: "PDF file (*.pdf)"
    FormatKind kind = FormatKind::Vector;
    Writer writer = nullptr;
    // Ticked in the batch dialog until the user says otherwise.
    bool batchDefault = false;
    // Offered in the viewer's Export menu as "Export <name>" for the page
    // shown (an action "actionExport<name>", made from this row unless
    // forms/mainwindow.ui has one of that name).
    bool viewerExport = true;
    FormatScope scope = FormatScope::Page;

    // Writes `net` in this format; the contract of the writers in export.h.
    bool write(Net *net, const DrawProps *props, const QString &path, QString *error = nullptr) const;
};

// The formats that are not raster images, in the order the front ends list
// them: PDF, EPS, SVG, then DOT and PNML.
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

// How the help texts name what can be written: the names of vectorFormats()
// and "raster images", as in "PDF, EPS, SVG, DOT, PNML or raster images".
QString formatListText();

// The format named `name`, in any case, into `*found`; "jpeg" finds JPG.
// False when there is none.
bool findFormat(const QString &name, Format *found);

} // namespace Export

} // namespace marula
