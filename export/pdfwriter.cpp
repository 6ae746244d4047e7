/*
 * Draws a net into a PDF through an OutputFile, so the target is replaced only when every byte
 * reached the disk. The writer lives in an inner block, so it is destroyed before commitChecked
 * renames the file.
 */
#include "export/export.h"

#include "export/outputfile.h"
#include "export/writerhelpers.h"
#include "model/net.h"
#include "render/drawprops.h"

#include <QPdfWriter>

namespace marula {

using namespace Export;

bool Export::writePDF(Net *net, const DrawProps *props, const QString &path, QString *error)
{
    static const char function[] = "Export::writePDF";
    OutputFile file(path);
    if (!openForWriting(file, function, path, error))
        return false;
    {
        QPdfWriter writer(file.device());
        writer.setResolution(ScreenDpi);
        writer.setCreator(QStringLiteral("Marula"));

        // A copy, so that vector preparation and page fitting leave the caller's props untouched.
        DrawProps vector = *props;
        vector.prepareForVectorOutput();
        PdfKind kind;
        const QSize size = vectorPageSize(net, vector, &kind.writer, function, path, error);
        // Returning here lets OutputFile's destructor cancel, which removes the temporary file and
        // leaves any older target as it was.
        if (!usableSize(size))
            return false;
        // Fit the drawing, margins included, to the page's width or height,
        // whichever it reaches first, whatever the zoom.
        vector.fitToPage(size, writer.width(), writer.height());
        net->draw(&writer, vector, /*direct=*/true);
    }
    return commitChecked(file, function, path, error);
}

} // namespace marula
