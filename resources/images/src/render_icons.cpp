// Renders the SVG sources of the viewer's pictures to the PNG files that the
// resource file bundles, and the application icon at the sizes desktops ask
// an icon theme for. Usage: render_icons SRC_DIR OUT_DIR ICON_THEME_DIR
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace marula {

namespace {

bool renderPicture(const QString &svgPath, int size, const QString &pngPath)
{
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icons: cannot read %s\n", qPrintable(svgPath));
        return false;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    if (!image.save(pngPath, "PNG")) {
        std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(pngPath));
        return false;
    }
    return true;
}

} // namespace

} // namespace marula

using namespace marula;

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: render_icons SRC_DIR OUT_DIR ICON_THEME_DIR\n");
        return 2;
    }
    const QDir src(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    const QDir theme(QString::fromLocal8Bit(argv[3]));
    // Tool bar pictures are drawn on a 24-unit grid and stored at twice that
    // size, so they stay sharp on high-density screens and at 24 pixels.
    const struct { const char *name; int size; } pictures[] = {
        { "icon_96", 96 }, { "logo_96", 96 },   { "fileopen", 48 }, { "fileprint", 48 },
        { "exportpdf", 48 }, { "zoomin", 48 }, { "zoomout", 48 },  { "zoomfull", 48 },
    };
    int failures = 0;
    for (const auto &picture : pictures) {
        const QString name = QString::fromLatin1(picture.name);
        if (!renderPicture(src.filePath(name + QStringLiteral(".svg")), picture.size,
                           out.filePath(name + QStringLiteral(".png"))))
            ++failures;
    }
    // Desktops pick the icon size nearest to what they show (menus 16 to 24,
    // launchers 48 to 64, software centres 128 and more), so each is drawn
    // from the vector source rather than scaled from another picture.
    const QString icon = src.filePath(QStringLiteral("icon_96.svg"));
    for (const int size : { 16, 22, 24, 32, 48, 64, 96, 128, 256, 512 }) {
        const QString dir = QStringLiteral("%1x%1/apps").arg(size);
        if (!theme.mkpath(dir) || !renderPicture(icon, size, theme.filePath(dir + QStringLiteral("/marula.png"))))
            ++failures;
    }
    return failures ? 1 : 0;
}
