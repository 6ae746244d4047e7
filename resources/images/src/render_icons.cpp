// Renders the SVG sources of the viewer's pictures to the PNG files that the
// resource file bundles. Usage: render_icons SRC_DIR OUT_DIR
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_icons SRC_DIR OUT_DIR\n");
        return 2;
    }
    const QDir src(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    // Tool bar pictures are drawn on a 24-unit grid and stored at twice that
    // size, so they stay sharp on high-density screens and at 24 pixels.
    const struct { const char *name; int size; } pictures[] = {
        { "icon_96", 96 }, { "logo_96", 96 },   { "fileopen", 48 }, { "fileprint", 48 },
        { "exportpdf", 48 }, { "zoomin", 48 }, { "zoomout", 48 },  { "zoomfull", 48 },
    };
    int failures = 0;
    for (const auto &picture : pictures) {
        const QString name = QString::fromLatin1(picture.name);
        QSvgRenderer renderer(src.filePath(name + QStringLiteral(".svg")));
        if (!renderer.isValid()) {
            std::fprintf(stderr, "render_icons: cannot read %s.svg\n", picture.name);
            ++failures;
            continue;
        }
        QImage image(picture.size, picture.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        if (!image.save(out.filePath(name + QStringLiteral(".png")), "PNG")) {
            std::fprintf(stderr, "render_icons: cannot write %s.png\n", picture.name);
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
