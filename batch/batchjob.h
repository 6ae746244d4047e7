#pragma once

#include "export/export.h"
#include "render/drawprops.h"

#include <QString>
#include <QStringList>

namespace marula {

// Everything one conversion run needs, as a value: the batch dialog and
// marula-convert fill one and hand it to a BatchConverter.
struct BatchJob {
    enum class Overwrite { Always, Ask, Never };

    // Input PNML files, converted in this order (a file listed twice is
    // converted twice).
    QStringList files;
    // Where the images go; empty means the current directory.
    QString outputDir;
    // Formats to write for every net, in this order, as the dialog's boxes
    // name them: "PDF", "EPS", "SVG" or a raster format such as "PNG". The
    // file suffix is the name in lower case.
    QStringList formats;
    // Zoom of every image in percent; PDF is fitted to its page regardless.
    int zoomPercent = 100;
    // How the front end names a zoom of %1 percent, in the advice of a raster
    // image too large to write (see Export::checkImageSize).
    QString zoomText = Export::defaultZoomText();
    Overwrite overwrite = Overwrite::Always;
    // Also write the sub-net of every page, depth first, named after the
    // path of page names joined by `delimiter`.
    bool exportPages = true;
    QString delimiter = QStringLiteral("_");
    // The drawing properties; the run draws with a copy scaled to the zoom.
    DrawProps props;
    // How many files are converted at the same time; 0 means one for every
    // core. The outputs, the order of what is reported and the summary are
    // the same whatever the number.
    int jobs = 0;

    // The LaTeX document that includes every image written (written through
    // the BatchDocument given to the run).
    struct Latex {
        bool enabled = false;
        QString file;
        bool textWidth = false;
        bool printDescriptions = false;
        bool printQueries = false;
        bool printRoles = false;
        bool printPrePostsets = false;
    } latex;
};

} // namespace marula
