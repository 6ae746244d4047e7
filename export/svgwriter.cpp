/*
 * Writes the net as an SVG file. The page is first sized on a scratch SVG generator whose output
 * is never kept, and an unusable size stops the export before any file is opened. The net is then
 * drawn onto a real generator over the output file, which is committed only when every byte was
 * written.
 */
#include "export/export.h"

#include "export/outputfile.h"
#include "export/writerhelpers.h"
#include "model/net.h"
#include "render/drawprops.h"

#include <QFileInfo>
#include <QSvgGenerator>

namespace marula {

using namespace Export;

bool Export::writeSVG(Net *net, const DrawProps *props, const QString &path, QString *error)
{
    static const char function[] = "Export::writeSVG";
    // The copy keeps prepareForVectorOutput from changing the caller's properties.
    DrawProps vector = *props;
    vector.prepareForVectorOutput();
    QSize size;
    {
        SvgKind kind;
        size = vectorPageSize(net, vector, &kind.generator, function, path, error);
    }
    if (!usableSize(size))
        return false;

    OutputFile file(path);
    if (!openForWriting(file, function, path, error))
        return false;
    {
        // The generator is destroyed at the end of this block, so nothing writes to the file's
        // device once commitChecked replaces the target.
        QSvgGenerator generator;
        generator.setOutputDevice(file.device());
        // The generator's own 72 dpi would shrink text against the shapes.
        generator.setResolution(ScreenDpi);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(QFileInfo(path).completeBaseName());
        generator.setDescription(QStringLiteral("Drawn by Marula"));
        net->draw(&generator, vector, /*direct=*/true);
    }
    return commitChecked(file, function, path, error);
}

} // namespace marula
