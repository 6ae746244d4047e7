/*
 * Checks the export code: raster images, SVG, PDF and EPS output, the EPS box rewrite, the
 * PostScript converters, the image size limits and the format table. Most tests build a small net
 * with makeNet, export it with fixed-font draw props and read the file back with Qt's readers or,
 * when installed, Ghostscript or pdftoppm. They then compare pixel colours at spots that toDevice
 * derives from the net's bounds and scale. init gives every test function and row a fresh
 * directory and makes any warning fail, so a test that expects a warning declares it with
 * ignoreMessage first; tests whose tools or converter builds are absent skip.
 */
#include "export/export.h"
#include "export/exportformats.h"
#include "export/psconverter.h"
#include "model/arc.h"
#include "model/net.h"
#include "model/place.h"
#include "model/transition.h"
#include "render/drawprops.h"
#include "render/netrenderstate.h"

#include "drawtestutil.h"
#include "testutil.h"

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace marula {

namespace {

// Fill of a transition as it appears in output, compared through sameColour with a tolerance
// because rasterizing and colour conversion shift it slightly.
const QColor TransitionGreen(153, 204, 0);
const QColor PageBlue(103, 170, 203);

// A place and a transition joined by an arc, nothing named: no labels, so
// the drawing's extent is the elements' own.
std::unique_ptr<Net> makeNet(const QPoint &placeAt = QPoint(40, 60), const QPoint &transitionAt = QPoint(240, 60))
{
    // The arc keeps raw pointers to both nodes taken before they are moved into the net; moving a
    // unique_ptr keeps the object where it is, so the pointers stay valid once the net owns the
    // nodes.
    auto net = std::make_unique<Net>();
    auto place = std::make_unique<Place>();
    place->setId(QStringLiteral("p1"));
    place->x = placeAt.x();
    place->y = placeAt.y();
    auto transition = std::make_unique<Transition>();
    transition->setId(QStringLiteral("t1"));
    transition->x = transitionAt.x();
    transition->y = transitionAt.y();
    auto arc = std::make_unique<Arc>();
    arc->setId(QStringLiteral("a1"));
    arc->source = place.get();
    arc->target = transition.get();
    arc->count = 1;
    net->addNode(std::move(place));
    net->addNode(std::move(transition));
    net->addArc(std::move(arc));
    return net;
}

// Where a net point lands on a device that shows the page at `scale`,
// offset by `origin` device pixels.
QPointF toDevice(const QPoint &point, const QRect &bounds, double scale, const QPointF &origin = QPointF())
{
    // The point's offset from the bounds' top-left, plus 20.5 units, is scaled, then shifted by
    // origin; e.g. with bounds.left() 30 and top() 50, point (240, 60) at scale 1.5 lands at (1.5
    // * 230.5, 1.5 * 30.5) = (345.75, 45.75).
    return origin
           + QPointF(scale * (point.x() - bounds.left() + 20.5), scale * (point.y() - bounds.top() + 20.5));
}

bool sameColour(const QColor &a, const QColor &b, int tolerance = 6)
{
    // Only red, green and blue are compared, alpha never, each channel allowed to differ by at
    // most tolerance.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Runs a helper program; false (with the reason) when it is missing or fails.
bool runTool(const QString &program, const QStringList &arguments, QString *why)
{
    // Looking the program up on the path first lets callers tell a missing tool from a failing one
    // and skip instead of failing.
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        *why = program + QStringLiteral(" is not installed");
        return false;
    }
    QProcess process;
    process.start(program, arguments);
    // A two-minute timeout, a crash or a nonzero exit all give false, with the tool's standard
    // error as the reason.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *why = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

// Renders an EPS with Ghostscript, cropped to its box, at 96 dpi.
bool renderEps(const QString &eps, const QString &png, QString *why)
{
    // -dEPSCrop makes the page the size of the EPS bounding box, and at -r96 each point becomes
    // 4/3 pixel.
    return runTool(QStringLiteral("gs"), { QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                           QStringLiteral("-dNOPAUSE"), QStringLiteral("-dEPSCrop"),
                                           QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r96"),
                                           QStringLiteral("-sOutputFile=") + png, eps },
                   why);
}

// Keeps all the PostScript it is given.
class BufferSink : public PostScriptSink
{
public:
    // Always accepts and never fails, so any failed conversion in these tests comes from the
    // converter itself.
    bool write(const char *data, std::size_t length) override
    {
        bytes.append(data, qsizetype(length));
        return true;
    }
    bool failed() const override { return false; }
    QByteArray bytes;
};

// What the PostScript writers are checked on: each kind of thing our
// drawings put into a PDF, and things that make a page translucent.
enum class Drawing { Net, Shapes, TranslucentBrush, TranslucentPen, PatternBrush, Image };

// The Net kind hands the device to net->draw and returns before a QPainter is opened here, since a
// paint device takes one active painter at a time; the other kinds draw with the local painter,
// which ends when it leaves scope.
void paint(QPaintDevice *device, Drawing drawing)
{
    if (drawing == Drawing::Net) {
        auto net = makeNet(QPoint(40, 60), QPoint(340, 160));
        // Naming the first node gives the drawing a label, so this kind also puts text through the
        // writers.
        net->nodes.first()->setName(QStringLiteral("p1 (start)"));
        DrawProps props = fixedFontProps(AntiAliasing::Off);
        props.prepareForVectorOutput();
        props.setScale(1.5);
        net->draw(device, props, /*direct=*/true);
        return;
    }
    QPainter painting(device);
    QPainter *painter = &painting;
    switch (drawing) {
    case Drawing::Net:
        break;
    case Drawing::Shapes: {
        // Curves, slanted and axis-parallel four-sided paths, open and
        // closed polylines off the page, thin and dashed lines, numbers
        // rounding to "-0" or of more than 15 digits once scaled, and
        // matrices of tiny factors.
        painter->setPen(QPen(Qt::black, 0.3));
        painter->setBrush(QColor(200, 30, 30));
        painter->drawEllipse(QRectF(10.25, 20.125, 80.3333, 40.1));
        painter->drawRect(QRectF(120.5, 10.75, 30.0001, 20.4));
        // The last two points lie far outside the page and the third has a y that prints as a tiny
        // negative number.
        painter->drawPolyline(QPolygonF({ QPointF(-5, -7.5), QPointF(100, 100), QPointF(300.123456789, -0.0000001),
                                          QPointF(2.5e9, -1.25e10) }));
        painter->setPen(QPen(QColor(0, 0, 255), 2.5, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin));
        painter->drawPolygon(QPolygonF({ QPointF(50, 150), QPointF(90, 120), QPointF(130, 150), QPointF(90, 190) }));
        painter->save();
        painter->translate(200, 100);
        painter->rotate(33);
        // Scaling by 0.004 gives the matrix tiny factors while the 10000 x 5000 rectangle still
        // covers 40 x 20 units of the page.
        painter->scale(0.004, 0.004);
        painter->drawRect(QRectF(0, 0, 10000, 5000));
        painter->restore();
        painter->setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
        // Parentheses and the backslash must be escaped in PostScript strings, and the accented
        // letter lies outside ASCII.
        painter->drawText(QPointF(20, 230), QStringLiteral("Ab 12,5 (x) \\ é"));
        break;
    }
    case Drawing::TranslucentBrush:
        // Alpha 96 of 255, so the page holds a translucent fill.
        painter->fillRect(QRectF(20, 20, 100, 100), QColor(0, 0, 255, 96));
        break;
    case Drawing::TranslucentPen:
        painter->setPen(QPen(QColor(0, 0, 0, 128), 5));
        painter->drawLine(QPointF(10, 10), QPointF(200, 100));
        break;
    case Drawing::PatternBrush:
        painter->fillRect(QRectF(20, 20, 100, 100), QBrush(Qt::red, Qt::Dense4Pattern));
        break;
    case Drawing::Image: {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        painter->drawImage(QPointF(30, 30), image);
        break;
    }
    }
}

} // namespace

} // namespace marula
// QTest::addColumn<Drawing> and QFETCH need the enum registered as a metatype; the macro is used
// at global scope, hence the closed and reopened namespace.
Q_DECLARE_METATYPE(marula::Drawing)
namespace marula {

class tst_Export : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fixEPS_data();
    void fixEPS();
    void fixEPSFailures();
    void imageMatchesPageSize_data();
    void imageMatchesPageSize();
    void pngTransparency_data();
    void pngTransparency();
    void svgMatchesPageSize();
    void pdfFitsThePage_data();
    void pdfFitsThePage();
    void epsBoxIsTheDrawing();
    void epsWritersAgree_data();
    void epsWritersAgree();
    void epsConvertersDrawAlike_data();
    void epsConvertersDrawAlike();
    void epsKeepsTranslucency();
    void writersFailWithoutLeavingFiles_data();
    void writersFailWithoutLeavingFiles();
    void tooLargeImageFailsCleanly();
    void fittingZoom_data();
    void fittingZoom();
    void imageSizeCheckedFirst();
    void writersLeaveThePropsAlone();
    void formatTableWrites();
    void formatNames_data();
    void formatNames();

private:
    // A fresh directory for every test function and row.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_Export::init()
{
    // ".?" matches every message, so any warning not declared with ignoreMessage fails the running
    // test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
    // Replacing the pointer deletes the previous directory together with the files the last test
    // or row left in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Export::fixEPS_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QByteArray>("after");

    // The rewritten box keeps the old left and top edges and takes the given size: left, top -
    // height + 1, left + width, top + 1, rounded outwards; here 0, 842 - 200 + 1 = 643, 0 + 300 =
    // 300 and 842 + 1 = 843.
    QTest::newRow("whole A4 page")
        << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 595 842\n%%EndComments\n") << 300 << 200
        << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 643 300 843\n%%EndComments\n");
    // Outward rounding traced: 12.5 floors to 12, 12.5 + 100 = 112.5 ceils to 113, 830.7 - 50 + 1
    // = 781.7 floors to 781 and 831.7 ceils to 832; the CRLF line end and the rest stay as they
    // were.
    QTest::newRow("fractional box rounds outwards")
        << QByteArray("%%BoundingBox: 12.5 0 583.2 830.7\r\nrest") << 100 << 50
        << QByteArray("%%BoundingBox: 12 781 113 832\r\nrest");
    // The high-resolution box is rewritten to the same whole numbers as the plain one.
    QTest::newRow("high-resolution box agrees")
        << QByteArray("%%BoundingBox: 0 0 300 200\n%%HiResBoundingBox: 0.000000 0.000000 300.000000 200.000000\n")
        << 300 << 200 << QByteArray("%%BoundingBox: 0 1 300 201\n%%HiResBoundingBox: 0 1 300 201\n");
    // Both box lines are rewritten whichever of them comes first.
    QTest::newRow("high-resolution box first")
        << QByteArray("%%HiResBoundingBox: 0 0 595 842\n%%BoundingBox: 0 0 595 842\n") << 300 << 200
        << QByteArray("%%HiResBoundingBox: 0 643 300 843\n%%BoundingBox: 0 643 300 843\n");
    // A second %%BoundingBox line is left as it was.
    QTest::newRow("only the first box")
        << QByteArray("%%BoundingBox: 0 0 595 842\n%%BoundingBox: 1 2 3 4\n") << 300 << 200
        << QByteArray("%%BoundingBox: 0 643 300 843\n%%BoundingBox: 1 2 3 4\n");
    // The explicit length keeps the embedded zero byte from ending the array; bytes after the box
    // must come through untouched.
    QTest::newRow("binary data kept")
        << QByteArray("%%BoundingBox: 0 0 10 10\n\x80\xff\x00\xc3(binary)", 36) << 10 << 10
        << QByteArray("%%BoundingBox: 0 1 10 11\n\x80\xff\x00\xc3(binary)", 36);
}

void tst_Export::fixEPS()
{
    QFETCH(QByteArray, before);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QByteArray, after);

    const QString path = m_dir->filePath(QStringLiteral("fix.eps"));
    QVERIFY(writeFile(path, before));
    QVERIFY(Export::fixEPS(path, width, height));
    QCOMPARE(readAll(path), after);
}

void tst_Export::fixEPSFailures()
{
    // No file: false, and nothing to say.
    QVERIFY(!Export::fixEPS(m_dir->filePath(QStringLiteral("missing.eps")), 10, 10));
    // A failed rewrite of a missing file must not create it.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("missing.eps"))));

    // No box: false, the file unchanged, and the reason on the critical channel.
    const QString path = m_dir->filePath(QStringLiteral("nobox.eps"));
    const QByteArray text("%!PS-Adobe-3.0\n%%Bounding: 0 0 1 1\n");
    QVERIFY(writeFile(path, text));
    // ignoreMessage also fails the test if the critical message never comes, so the reason is
    // checked as well as the result.
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("Export::fixEPS(%1): cannot find %BoundingBox").arg(path)));
    QVERIFY(!Export::fixEPS(path, 10, 10));
    QCOMPARE(readAll(path), text);
}

void tst_Export::imageMatchesPageSize_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QColor>("background");

    // Format names are given in either case; PNG rows expect a transparent corner, BMP and JPG
    // rows an opaque white one.
    QTest::newRow("png at 100%") << QStringLiteral("PNG") << 1.0 << QColor(Qt::transparent);
    QTest::newRow("png at 150%") << QStringLiteral("png") << 1.5 << QColor(Qt::transparent);
    QTest::newRow("bmp at 50%") << QStringLiteral("bmp") << 0.5 << QColor(Qt::white);
    // The JPG row exists only where Qt has a writer for that format.
    if (QImageWriter::supportedImageFormats().contains("jpg"))
        QTest::newRow("jpg at 200%") << QStringLiteral("JPG") << 2.0 << QColor(Qt::white);
}

void tst_Export::imageMatchesPageSize()
{
    QFETCH(QString, format);
    QFETCH(double, scale);
    QFETCH(QColor, background);

    auto net = makeNet();
    DrawProps props = fixedFontProps(AntiAliasing::Off);
    props.setScale(scale);
    const QString path = m_dir->filePath(QStringLiteral("net.") + format.toLower());
    QVERIFY(Export::writeImage(net.get(), &props, path, format));

    const QImage image(path);
    QVERIFY(!image.isNull());
    // The image is exactly the net's page size at the props' scale, and the transition's centre
    // shows its fill within a tolerance of 12.
    QCOMPARE(image.size(), net->pageSize(props));
    const QPointF centre = toDevice(QPoint(240, 60), net->bounds, scale);
    QVERIFY2(sameColour(image.pixelColor(centre.toPoint()), TransitionGreen, 12),
             qPrintable(image.pixelColor(centre.toPoint()).name()));
    const QColor corner = image.pixelColor(1, 1);
    QCOMPARE(corner.alpha(), background.alpha());
    if (background.alpha() != 0)
        QVERIFY(sameColour(corner, background, 12));
}

void tst_Export::pngTransparency_data()
{
    QTest::addColumn<bool>("transparency");
    QTest::newRow("transparent background") << true;
    QTest::newRow("opaque background") << false;
}

void tst_Export::pngTransparency()
{
    QFETCH(bool, transparency);

    auto net = makeNet();
    DrawProps props = fixedFontProps(AntiAliasing::Off);
    // The option decides whether the margin is painted white or left transparent.
    props.setOption(Resource::Option::ExportTransparency, transparency);
    const QString path = m_dir->filePath(QStringLiteral("transparency.png"));
    QVERIFY(Export::writeImage(net.get(), &props, path, QStringLiteral("PNG")));
    const QImage image(path);
    QCOMPARE(image.size(), net->pageSize(props));

    // The margin shows the background, or nothing at all.
    const QColor margin = image.pixelColor(2, image.height() - 3);
    if (transparency) {
        QCOMPARE(margin.alpha(), 0);
    } else {
        QCOMPARE(margin.alpha(), 255);
        QVERIFY(sameColour(margin, Qt::white, 0));
    }
    // The transition's shadow pokes out two units right of and below the box;
    // on a transparent page it keeps its own alpha.
    const QPointF shadow = toDevice(QPoint(240 + 16 + 1, 60 + 8), net->bounds, 1.0);
    const QColor shade = image.pixelColor(shadow.toPoint());
    if (transparency)
        QVERIFY2(shade.alpha() > 0 && shade.alpha() < 255, qPrintable(QString::number(shade.alpha())));
    else
        QCOMPARE(shade.alpha(), 255);
}

void tst_Export::svgMatchesPageSize()
{
    auto net = makeNet();
    DrawProps props = fixedFontProps(AntiAliasing::Off);
    props.setScale(1.5);
    const QString path = m_dir->filePath(QStringLiteral("net.svg"));
    QVERIFY(Export::writeSVG(net.get(), &props, path));

    QSvgRenderer renderer(path);
    QVERIFY(renderer.isValid());
    const QSize size = net->pageSize(props);
    // The SVG's view box starts at the origin and has the page size, so the renderer maps it one
    // to one onto an image of that size.
    QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), size));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    // Vector output has no background fill and draws the transition where
    // the page puts it.
    QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
    const QPointF centre = toDevice(QPoint(240, 60), net->bounds, 1.5);
    QVERIFY2(sameColour(image.pixelColor(centre.toPoint()), TransitionGreen),
             qPrintable(image.pixelColor(centre.toPoint()).name()));
}

void tst_Export::pdfFitsThePage_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("transitionAt");
    // Wide drawings span the printable width, tall ones its height; the
    // window's zoom makes no difference.
    QTest::newRow("wide at 100%") << 1.0 << QPoint(640, 60);
    QTest::newRow("wide at 225%") << 2.25 << QPoint(640, 60);
    QTest::newRow("tall at 100%") << 1.0 << QPoint(40, 900);
}

void tst_Export::pdfFitsThePage()
{
    QFETCH(double, scale);
    QFETCH(QPoint, transitionAt);

    auto net = makeNet(QPoint(40, 60), transitionAt);
    DrawProps props = fixedFontProps(AntiAliasing::Off);
    props.setScale(scale);
    const QString path = m_dir->filePath(QStringLiteral("net.pdf"));
    QVERIFY(Export::writePDF(net.get(), &props, path));
    QVERIFY(readAll(path).startsWith("%PDF-"));

    QString why;
    const QString prefix = m_dir->filePath(QStringLiteral("pdfpage"));
    if (!runTool(QStringLiteral("pdftoppm"), { QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                               QStringLiteral("-singlefile"), path, prefix },
                 &why))
        QSKIP(qPrintable(why));
    const QImage page(prefix + QStringLiteral(".png"));
    // An A4 page at 96 dpi with a 10 point margin on every side.
    QCOMPARE(page.size(), QSize(794, 1123));
    // Ten points at 96 dpi is 13.33 pixels, so the printable area is 794 - 26.67 = 767.33 by 1123
    // - 26.67 = 1096.33 pixels.
    const double margin = 10.0 * 96 / 72;
    const QSizeF printable(page.width() - 2 * margin, page.height() - 2 * margin);

    DrawProps unscaled = props;
    unscaled.setScale(1.0);
    const QSize drawing = net->pageSize(unscaled);
    // The drawing measured at scale 1 is stretched until one side meets the printable area; a
    // drawing of, say, 720 x 120 pixels would get min(767.33 / 720, 1096.33 / 120) = 1.066.
    const double fitted = std::min(printable.width() / drawing.width(), printable.height() / drawing.height());
    const QPointF centre = toDevice(transitionAt, net->bounds, fitted, QPointF(margin, margin));
    QVERIFY2(sameColour(page.pixelColor(centre.toPoint()), TransitionGreen),
             qPrintable(page.pixelColor(centre.toPoint()).name()));
    // Just past the fitted drawing, on its long side, the page is empty.
    const QPointF beyond = drawing.width() * printable.height() > drawing.height() * printable.width()
                               ? QPointF(margin + printable.width() + 2, centre.y())
                               : QPointF(centre.x(), margin + printable.height() + 2);
    QVERIFY(sameColour(page.pixelColor(beyond.toPoint()), Qt::white, 0));
}

void tst_Export::epsBoxIsTheDrawing()
{
    auto net = makeNet(QPoint(40, 60), QPoint(340, 160));
    DrawProps props = fixedFontProps(AntiAliasing::Off);
    props.setScale(1.5);
    const QString path = m_dir->filePath(QStringLiteral("net.eps"));
    QVERIFY(Export::writeEPS(net.get(), &props, path));

    const QSize size = net->pageSize(props);
    // Page pixels at 96 dpi become points, rounded up; 450 pixels would give 337.5, so 338 points.
    const int width = int(std::ceil(size.width() * 72.0 / 96));
    const int height = int(std::ceil(size.height() * 72.0 / 96));
    const QByteArray eps = readAll(path);
    QVERIFY(eps.startsWith("%!PS-Adobe-3.0 EPSF-3.0"));
    // The converter announces the drawing-sized page, 0 0 width height; the
    // fix anchors the box at that page's left and top.
    const QByteArray box = QStringLiteral("%1 %2 %3 %4").arg(0).arg(1).arg(width).arg(height + 1).toLatin1();
    QVERIFY2(eps.contains("%%BoundingBox: " + box + '\n'), eps.left(400).constData());
    QVERIFY2(eps.contains("%%HiResBoundingBox: " + box + '\n'), eps.left(400).constData());

    // Ghostscript crops to the box: at 96 dpi that is the drawing again.
    const QString png = m_dir->filePath(QStringLiteral("eps.png"));
    QString why;
    if (!runTool(QStringLiteral("gs"), { QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                         QStringLiteral("-dNOPAUSE"), QStringLiteral("-dEPSCrop"),
                                         QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r96"),
                                         QStringLiteral("-sOutputFile=") + png, path },
                 &why))
        QSKIP(qPrintable(why));
    const QImage rendered(png);
    QVERIFY(!rendered.isNull());
    // Up to one pixel of difference is allowed because the box was rounded up to whole points.
    QVERIFY2(std::abs(rendered.width() - size.width()) <= 1 && std::abs(rendered.height() - size.height()) <= 1,
             qPrintable(QStringLiteral("%1x%2 against %3x%4")
                            .arg(rendered.width())
                            .arg(rendered.height())
                            .arg(size.width())
                            .arg(size.height())));
    // The box sits one point above the page, so the drawing is 4/3 pixel lower.
    const QPointF centre = toDevice(QPoint(340, 160), net->bounds, 1.5, QPointF(0, 96.0 / 72));
    QVERIFY2(sameColour(rendered.pixelColor(centre.toPoint()), TransitionGreen),
             qPrintable(rendered.pixelColor(centre.toPoint()).name()));
    // Ghostscript paints the page white, and the top-left corner holds none of the drawing.
    QVERIFY(sameColour(rendered.pixelColor(2, 2), Qt::white, 0));
}

void tst_Export::epsWritersAgree_data()
{
    QTest::addColumn<Drawing>("drawing");
    QTest::addColumn<bool>("direct");
    QTest::newRow("net with a label") << Drawing::Net << true;
    QTest::newRow("shapes, lines and text") << Drawing::Shapes << true;
    QTest::newRow("translucent brush") << Drawing::TranslucentBrush << false;
    QTest::newRow("translucent pen") << Drawing::TranslucentPen << false;
    QTest::newRow("pattern brush") << Drawing::PatternBrush << false;
    QTest::newRow("image") << Drawing::Image << false;
}

// Our own writers replace poppler's only where the page cannot be
// translucent, and then write exactly what poppler would have written.
void tst_Export::epsWritersAgree()
{
    QFETCH(Drawing, drawing);
    QFETCH(bool, direct);
    // Skips on builds without the Direct writer, where only poppler converts.
    if (!PostScript::isBuilt(PostScript::Writers::Direct))
        QSKIP("This build converts through poppler-qt6 alone (MARULA_EPS_PRIVATE_POPPLER).");

    const QString pdf = m_dir->filePath(QStringLiteral("page.pdf"));
    const int width = 400;
    const int height = 300;
    {
        // The writer lives in its own block so the PDF is finished when it is destroyed, before
        // the converter reads it; the page is exactly 400 x 300 points with no margins.
        QPdfWriter writer(pdf);
        writer.setResolution(96);
        QVERIFY(writer.setPageLayout(QPageLayout(QPageSize(QSizeF(width, height), QPageSize::Point, QString(),
                                                           QPageSize::ExactMatch),
                                                 QPageLayout::Portrait, QMarginsF())));
        paint(&writer, drawing);
    }

    BufferSink ours;
    BufferSink poppler;
    QString reason;
    // The converter reports in used which writer produced the output; only rows with nothing
    // translucent, patterned or bitmapped expect Direct.
    PostScript::Writers used = PostScript::Writers::Poppler;
    QVERIFY2(PostScript::convertToEps(pdf, width, height, &ours, &reason, PostScript::Writers::Direct, &used),
             qPrintable(reason));
    QCOMPARE(used == PostScript::Writers::Direct, direct);
    QVERIFY2(PostScript::convertToEps(pdf, width, height, &poppler, &reason, PostScript::Writers::Poppler, &used),
             qPrintable(reason));
    QCOMPARE(used, PostScript::Writers::Poppler);
    QVERIFY(ours.bytes.startsWith("%!PS-Adobe-3.0 EPSF-3.0"));
    // On a mismatch the lines are compared one by one so the failure shows the first differing
    // line; if all shared lines match, the line counts must differ.
    if (ours.bytes != poppler.bytes) {
        // Show the first line that differs.
        const QList<QByteArray> a = ours.bytes.split('\n');
        const QList<QByteArray> b = poppler.bytes.split('\n');
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
            QCOMPARE(a.at(i), b.at(i));
        QCOMPARE(a.size(), b.size());
    }
}

void tst_Export::epsConvertersDrawAlike_data()
{
    // Uses the same drawings as epsWritersAgree; the direct column is not fetched here.
    epsWritersAgree_data();
}

// The public converter, used where poppler's private headers are missing or
// its release untested, draws what the private one draws: the same box and,
// rendered, the same pixels.
void tst_Export::epsConvertersDrawAlike()
{
    QFETCH(Drawing, drawing);
    if (!PostScript::isBuilt(PostScript::Writers::Direct) || !PostScript::isBuilt(PostScript::Writers::Public))
        QSKIP("Only one EPS converter is built (poppler-qt6 or poppler's private headers are missing).");

    const QString pdf = m_dir->filePath(QStringLiteral("page.pdf"));
    const int width = 400;
    const int height = 300;
    {
        QPdfWriter writer(pdf);
        writer.setResolution(96);
        QVERIFY(writer.setPageLayout(QPageLayout(QPageSize(QSizeF(width, height), QPageSize::Point, QString(),
                                                           QPageSize::ExactMatch),
                                                 QPageLayout::Portrait, QMarginsF())));
        paint(&writer, drawing);
    }
    QImage images[2];
    // Each drawing is converted once with the Direct writer and once with the Public one, and used
    // must name Public only for the second.
    const PostScript::Writers converters[2] = { PostScript::Writers::Direct, PostScript::Writers::Public };
    for (int i = 0; i < 2; ++i) {
        BufferSink sink;
        QString reason;
        PostScript::Writers used = PostScript::Writers::Poppler;
        QVERIFY2(PostScript::convertToEps(pdf, width, height, &sink, &reason, converters[i], &used),
                 qPrintable(reason));
        QCOMPARE(used == PostScript::Writers::Public, i == 1);
        QVERIFY(sink.bytes.startsWith("%!PS-Adobe-3.0 EPSF-3.0"));
        // Straight from the converter the box is the whole PDF page, 0 0 400 300, before any
        // fixEPS rewrite.
        QVERIFY2(sink.bytes.contains(QByteArrayLiteral("%%BoundingBox: 0 0 400 300\n")), sink.bytes.left(400).constData());
        const QString eps = m_dir->filePath(QStringLiteral("page%1.eps").arg(i));
        const QString png = m_dir->filePath(QStringLiteral("page%1.png").arg(i));
        QVERIFY(writeFile(eps, sink.bytes));
        QString why;
        if (!renderEps(eps, png, &why))
            QSKIP(qPrintable(why));
        images[i] = QImage(png).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!images[i].isNull());
    }
    QCOMPARE(images[1].size(), images[0].size());
    // Every pixel alike, within the rounding of a rasterized page.
    qsizetype inked = 0;
    for (int y = 0; y < images[0].height(); ++y) {
        for (int x = 0; x < images[0].width(); ++x) {
            const QColor a = images[0].pixelColor(x, y);
            const QColor b = images[1].pixelColor(x, y);
            // A tolerance of 2 per channel covers rounding in rasterizing; the first pixel beyond
            // it fails with its position and both colours.
            if (!sameColour(a, b, 2))
                QFAIL(qPrintable(QStringLiteral("(%1, %2): %3 against %4").arg(x).arg(y).arg(a.name(), b.name())));
            if (a != QColor(Qt::white))
                ++inked;
        }
    }
    QVERIFY(inked > 0);
}

// A page with translucent colours is still rasterized, so the colour
// blends with what lies below instead of covering it.
void tst_Export::epsKeepsTranslucency()
{
    auto net = makeNet(QPoint(40, 60), QPoint(340, 160));
    DrawProps props = fixedFontProps(AntiAliasing::Off);
    const QColor translucentBlue(0, 0, 255, 96);
    // Only the transition brush is made translucent, alpha 96 of 255.
    props.setBrush(Resource::Brush::Transition, translucentBlue);
    const QString path = m_dir->filePath(QStringLiteral("net.eps"));
    QVERIFY(Export::writeEPS(net.get(), &props, path));

    const QString png = m_dir->filePath(QStringLiteral("eps.png"));
    QString why;
    if (!renderEps(path, png, &why))
        QSKIP(qPrintable(why));
    const QImage rendered(png);
    QVERIFY(!rendered.isNull());
    // Over the grey shadow of vector output (195, 195, 195): 195 * (1 - a)
    // in red and green and 195 * (1 - a) + 255 * a in blue, a = 96 / 255;
    // drawn opaque it would be pure blue.
    const QPointF centre = toDevice(QPoint(340, 160), net->bounds, 1.0, QPointF(0, 96.0 / 72));
    const QColor seen = rendered.pixelColor(centre.toPoint());
    QVERIFY2(sameColour(seen, QColor(122, 122, 217), 8), qPrintable(seen.name()));
}

void tst_Export::writersFailWithoutLeavingFiles_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("where");
    // Every writer of the table, and two raster ones.
    QStringList names;
    for (const Export::Format &format : Export::vectorFormats())
        names.append(format.name);
    names << QStringLiteral("PNG") << QStringLiteral("BMP");
    for (const QString &format : std::as_const(names)) {
        QTest::addRow("%s into a missing directory", qPrintable(format)) << format << QStringLiteral("missing");
        QTest::addRow("%s below a plain file", qPrintable(format)) << format << QStringLiteral("file");
    }
    // An empty where writes into the existing directory itself, so only the unknown format can
    // make the write fail.
    QTest::newRow("unknown raster format") << QStringLiteral("NOSUCHFORMAT") << QString();
}

void tst_Export::writersFailWithoutLeavingFiles()
{
    QFETCH(QString, format);
    QFETCH(QString, where);

    QString dir = m_dir->path();
    if (where == QLatin1String("missing")) {
        dir = m_dir->filePath(QStringLiteral("no/such/dir"));
    } else if (where == QLatin1String("file")) {
        dir = m_dir->filePath(QStringLiteral("plain.txt"));
        QVERIFY(writeFile(dir, "not a directory"));
    }
    // The target lies in a missing nested directory or below a plain file, so creating it always
    // fails.
    const QString path = dir + QStringLiteral("/out.") + format.toLower();
    auto net = makeNet();
    const DrawProps props = fixedFontProps(AntiAliasing::Off);
    // Each writer warns with a message starting "Export::write"; declaring it keeps init's
    // failOnWarning from failing the test and requires the warning to come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export::write")));
    Export::Format known;
    // Names the table knows go through its write function; others go to writeImage as a Qt image
    // format name.
    const bool written = Export::findFormat(format, &known) ? known.write(net.get(), &props, path)
                                                            : Export::writeImage(net.get(), &props, path, format);
    QVERIFY(!written);
    QVERIFY(!QFileInfo::exists(path));
    // No temporary file left beside the target either.
    const QStringList left = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(left.isEmpty() || left == QStringList{ QStringLiteral("plain.txt") }, qPrintable(left.join(u' ')));
    QFile::remove(m_dir->filePath(QStringLiteral("plain.txt")));
}

void tst_Export::tooLargeImageFailsCleanly()
{
    // Tens of gigabytes of pixels: refused before anything is allocated,
    // and the file that was there stays.
    auto net = makeNet(QPoint(0, 0), QPoint(120000, 90000));
    DrawProps props = fixedFontProps(AntiAliasing::Off);
    const QSize size = net->pageSize(props);
    // The precondition: four bytes per pixel over the page exceed the limit, here 120,069 x 90,069
    // x 4, over 43 billion bytes.
    QVERIFY(qint64(size.width()) * size.height() * 4 > Export::maxImageBytes);

    const QString path = m_dir->filePath(QStringLiteral("huge.png"));
    QVERIFY(writeFile(path, "older file"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export::writeImage.*the picture would be .*; the limit is 1 GiB; ")));
    QString error;
    QVERIFY(!Export::writeImage(net.get(), &props, path, QStringLiteral("PNG"), &error));
    // Refused by the size check, which comes before any pixel is allocated
    // or drawn; the size named is the page's.
    QCOMPARE(error, QStringLiteral("the picture would be 120,069 x 90,069 pixels; the limit is 1 GiB; a zoom of 15% fits"));
    QCOMPARE(readAll(path), QByteArray("older file"));

    // Sizes whose byte count overflows an int are refused the same way.
    props.setScale(10.0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export::writeImage.*the picture would be .*; the limit is 1 GiB; ")));
    QVERIFY(!Export::writeImage(net.get(), &props, path, QStringLiteral("BMP")));
    QCOMPARE(readAll(path), QByteArray("older file"));
}

void tst_Export::fittingZoom_data()
{
    QTest::addColumn<QSize>("pageAt100");
    QTest::addColumn<int>("percent");
    // 57%: 20,038 x 13,253 pixels, 1,062,254,456 bytes; 58% would be
    // 20,389 x 13,485, 1,099,782,660 bytes.
    QTest::newRow("100,000 nodes") << QSize(35154, 23250) << 57;
    // 16384 x 16384 x 4 is exactly 1 GiB, so 100% still fits; one more column exceeds it by 65,536
    // bytes and gives 99%.
    QTest::newRow("exactly the limit") << QSize(16384, 16384) << 100;
    QTest::newRow("one pixel more") << QSize(16385, 16384) << 99;
    // Small pages are capped at 1000%.
    QTest::newRow("small page: the largest zoom") << QSize(100, 100) << 1000;
    // 4% gives 16,000 x 16,000 x 4 = 1,024,000,000 bytes, within the limit; 5% gives
    // 1,600,000,000, over it.
    QTest::newRow("only below 10%") << QSize(400000, 400000) << 4;
}

void tst_Export::fittingZoom()
{
    QFETCH(QSize, pageAt100);
    QFETCH(int, percent);
    QCOMPARE(Export::fittingZoomPercent(pageAt100), percent);
}

// A page whose nodes alone are too large is refused before its labels are
// placed; one that only its labels make too large after, with its exact size.
// Both name the zoom that fits.
void tst_Export::imageSizeCheckedFirst()
{
    auto net = makeNet(QPoint(0, 0), QPoint(20000, 15000));
    // A long name centred on the rightmost node widens the page.
    static_cast<Transition *>(net->nodes.at(1))->setName(QString(300, QLatin1Char('W')));
    DrawProps props = fixedFontProps(AntiAliasing::Off);
    QString error;

    props.setScale(5.0);
    // At 500% the nodes alone exceed the limit, so the check returns false before labels are
    // placed, reports a lower bound and fills the zoom into the "-z %1" pattern.
    QVERIFY(!Export::checkImageSize(net.get(), props, QStringLiteral("-z %1"), &error));
    QVERIFY(net->renderState().dirtyFlags & Net::LabelsStale); // nothing placed
    QVERIFY2(QRegularExpression(QStringLiteral("^the picture would be at least [0-9,]+ x [0-9,]+ pixels; "
                                               "the limit is 1 GiB; nothing above -z [0-9]+ fits$"))
                 .match(error)
                 .hasMatch(),
             qPrintable(error));

    props.setScale(1.0);
    const QSize pageAt100 = net->pageSize(props);
    const QSize lowerAt100 = net->minimumPageSize(props);
    // The label must widen the page by more than 2% at 100%, so the zoom just above fits differs
    // for nodes alone and the full page.
    QVERIFY(pageAt100.width() > lowerAt100.width() * 102 / 100);
    const int fits = Export::fittingZoomPercent(pageAt100);
    // One percent over what fits the whole page: the nodes-only lower bound still fits, so the
    // check places the labels, then refuses with the page's exact size and names the percent
    // computed here.
    props.setScale((fits + 1) / 100.0);
    const QSize lower = net->minimumPageSize(props);
    QVERIFY(qint64(lower.width()) * lower.height() * 4 <= Export::maxImageBytes);
    const QSize page = net->pageSize(props);
    QVERIFY(!Export::checkImageSize(net.get(), props, QStringLiteral("-z %1"), &error));
    const QLocale english(QLocale::English);
    QCOMPARE(error, QStringLiteral("the picture would be %1 x %2 pixels; the limit is 1 GiB; -z %3 fits")
                        .arg(english.toString(page.width()), english.toString(page.height()))
                        .arg(fits));
    QVERIFY(page.width() >= 1000); // the thousands are grouped
    QVERIFY(error.contains(QLatin1Char(',')));

    // At exactly the fitting percent the check passes.
    props.setScale(fits / 100.0);
    QVERIFY2(Export::checkImageSize(net.get(), props, QStringLiteral("-z %1"), &error), qPrintable(error));
}

void tst_Export::writersLeaveThePropsAlone()
{
    auto net = makeNet();
    DrawProps props = fixedFontProps(AntiAliasing::Off);
    props.setScale(1.5);
    // The four writers receive the props by pointer; afterwards scale and the background and
    // shadow brushes must equal what they were before.
    const QBrush background = props.brush(Resource::Brush::Background);
    const QBrush shadow = props.brush(Resource::Brush::Shadow);
    QVERIFY(Export::writePDF(net.get(), &props, m_dir->filePath(QStringLiteral("a.pdf"))));
    QVERIFY(Export::writeEPS(net.get(), &props, m_dir->filePath(QStringLiteral("a.eps"))));
    QVERIFY(Export::writeSVG(net.get(), &props, m_dir->filePath(QStringLiteral("a.svg"))));
    QVERIFY(Export::writeImage(net.get(), &props, m_dir->filePath(QStringLiteral("a.png")), QStringLiteral("PNG")));
    QCOMPARE(props.scale(), 1.5);
    QCOMPARE(props.brush(Resource::Brush::Background), background);
    QCOMPARE(props.brush(Resource::Brush::Shadow), shadow);
}

// Every row of the format table writes a file that a reader of that format
// accepts, with the suffix and filter it announces.
void tst_Export::formatTableWrites()
{
    const auto net = makeNet();
    DrawProps props;
    // setDefaults gives the props their default resources instead of the fixed-font test ones.
    props.setDefaults();
    const QList<Export::Format> formats = Export::formats();
    QStringList names;
    for (const Export::Format &format : formats) {
        names.append(format.name);
        // Each suffix is the lower-case name and each filter ends with "(*.suffix)".
        QCOMPARE(format.suffix, format.name.toLower());
        QVERIFY2(format.filter.endsWith(QStringLiteral("(*.%1)").arg(format.suffix)), qPrintable(format.filter));
        const QString path = m_dir->filePath(QStringLiteral("net.") + format.suffix);
        QString error;
        QVERIFY2(format.write(net.get(), &props, path, &error), qPrintable(format.name + QLatin1Char(' ') + error));
        // Raster files are checked by Qt's reader for their suffix; the vector ones are checked
        // below by their headers and by the SVG renderer.
        if (format.kind == Export::FormatKind::Raster) {
            QImageReader reader(path, format.suffix.toLatin1());
            QVERIFY2(reader.canRead(), qPrintable(format.name));
        }
    }
    // The table starts with the three vector formats in this order, holds PNG but no JPEG or MNG
    // row, and lists every name once.
    QCOMPARE(names.mid(0, 3), (QStringList{ QStringLiteral("PDF"), QStringLiteral("EPS"), QStringLiteral("SVG") }));
    QVERIFY(readAll(m_dir->filePath(QStringLiteral("net.pdf"))).startsWith("%PDF-"));
    QVERIFY(readAll(m_dir->filePath(QStringLiteral("net.eps"))).startsWith("%!PS"));
    QVERIFY(QSvgRenderer(m_dir->filePath(QStringLiteral("net.svg"))).isValid());
    QVERIFY(names.contains(QStringLiteral("PNG")));
    QVERIFY(!names.contains(QStringLiteral("JPEG")));
    QVERIFY(!names.contains(QStringLiteral("MNG")));
    QCOMPARE(names.removeDuplicates(), 0);
}

void tst_Export::formatNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found");

    QTest::newRow("vector, any case") << QStringLiteral("Svg") << QStringLiteral("SVG");
    QTest::newRow("raster") << QStringLiteral("png") << QStringLiteral("PNG");
    // Lookup ignores case, maps JPEG to the JPG row and finds nothing for an animation format, an
    // unknown name or an empty one.
    QTest::newRow("jpeg is jpg") << QStringLiteral("JPEG") << QStringLiteral("JPG");
    QTest::newRow("animation") << QStringLiteral("mng") << QString();
    QTest::newRow("unknown") << QStringLiteral("docx") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void tst_Export::formatNames()
{
    QFETCH(QString, name);
    QFETCH(QString, found);
    Export::Format format;
    // When nothing is found, format keeps its default, an empty name.
    QCOMPARE(Export::findFormat(name, &format), !found.isEmpty());
    QCOMPARE(format.name, found);
}

} // namespace marula

// QTEST_MAIN supplies main, creating the application object the widget and image code needs before
// the tests run.
QTEST_MAIN(marula::tst_Export)
#include "tst_export.moc"
