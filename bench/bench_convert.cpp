// Times the export writers against the bare drawing of the same page and
// against Graphviz drawing the same positioned graph.
//
//   bench_convert [--runs N] [--graphviz-timeout SECONDS] [NET.pnml ...]
//
//   bench_convert --svg-processes [--rounds N] NET.pnml ...
//
// Each NET.pnml may have a Graphviz twin NET.dot beside it (gen_net.py writes
// both). Without files it generates a net of 10,000 and one of 100,000 nodes
// with bench/gen_net.py. See bench/README.md.

#include "bench/benchstats.h"
#include "export/export.h"
#include "export/psconverter.h"
#include "model/net.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"
#include "tests/labelfeed.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

namespace marula {

namespace {

// A device whose engine throws every drawing call away: what remains is the
// cost of the drawing code itself (label placement, paths, text layout).
class NullEngine : public QPaintEngine
{
public:
    // Claiming every feature keeps QPainter from emulating any of them before it calls the engine,
    // so no emulation work enters the measurement.
    NullEngine() : QPaintEngine(QPaintEngine::AllFeatures) { }
    // Begin has to succeed, or the painter would stay inactive and Net::draw would skip the work
    // being timed.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override { }
    void drawRects(const QRect *, int) override { }
    void drawRects(const QRectF *, int) override { }
    void drawLines(const QLine *, int) override { }
    void drawLines(const QLineF *, int) override { }
    void drawEllipse(const QRectF &) override { }
    void drawEllipse(const QRect &) override { }
    void drawPath(const QPainterPath &) override { }
    void drawPoints(const QPointF *, int) override { }
    void drawPoints(const QPoint *, int) override { }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override { }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
    void drawTextItem(const QPointF &, const QTextItem &) override { }
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override { }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { }
    // User marks this as none of Qt's own engines.
    Type type() const override { return QPaintEngine::User; }
};

// A paint device of a given pixel size that hands out the NullEngine and reports 96 dots per inch,
// the resolution the SVG and PDF writers below are also set to, so the drawing code sizes
// everything the same way on each device.
class NullDevice : public QPaintDevice
{
public:
    // `size` is the page size in pixels, as Net::pageSize gives it.
    explicit NullDevice(const QSize &size) : m_size(size) { }
    // The engine is a mutable member, so it lives and dies with the device, and this const
    // accessor can hand it out.
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    // Only size, resolution and pixel ratio are answered here; they are what the painter and the
    // drawing code query.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        // Millimetres from pixels at 96 per inch: a width of 960 pixels is 10 inches, 254 mm.
        case PdmWidthMM:
            return qRound(m_size.width() * 25.4 / 96);
        case PdmHeightMM:
            return qRound(m_size.height() * 25.4 / 96);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        // With a pixel ratio of 1 this is the scale factor itself.
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            // Any other metric is left to the base class.
            return QPaintDevice::metric(metric);
        }
    }

private:
    QSize m_size;
    mutable NullEngine m_engine;
};

// How many times best() repeats each timed piece of work; --runs sets it, at least 1.
int g_runs = 3;
// Graphviz's PDF output of a large page takes many minutes; 0 skips Graphviz.
int g_graphvizTimeout = 600;

// The best of g_runs runs, in seconds.
double best(const std::function<void()> &work)
{
    // Starting at the largest double makes the first run always replace it.
    double fastest = std::numeric_limits<double>::max();
    for (int run = 0; run < g_runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        // Nanoseconds over 1e9 give seconds; the minimum over the runs is what is reported, not
        // the mean.
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e9);
    }
    return fastest;
}

// Kept apart from -1, which means Graphviz is missing or skipped, so row() can print "stopped"
// rather than "n/a".
constexpr double TimedOut = -2;

// Graphviz drawing the twin: the whole process, parsing included. Negative
// when Graphviz is missing or skipped, TimedOut when it was stopped.
double graphviz(const QString &dot, const QString &format, const QString &out)
{
    // Returns -1 when the timeout is 0 or negative, when neato is not on the PATH or when the .dot
    // twin is not there.
    if (g_graphvizTimeout <= 0 || QStandardPaths::findExecutable(QStringLiteral("neato")).isEmpty()
        || !QFileInfo::exists(dot))
        return -1;
    // One run: Graphviz is the slow reference, and its PDF of a large page
    // takes minutes.
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    // With -n2, neato takes the positions already in the .dot file instead of laying the graph
    // out, so it is timed on drawing the same positioned graph.
    process.start(QStringLiteral("neato"), { QStringLiteral("-n2"), QStringLiteral("-T") + format,
                                             QStringLiteral("-o"), out, dot });
    // The timeout is in seconds and QProcess waits in milliseconds; after kill the second wait
    // reaps the process before QProcess goes out of scope.
    if (!process.waitForFinished(g_graphvizTimeout * 1000)) {
        process.kill();
        process.waitForFinished();
        return TimedOut;
    }
    // A failed run still returns its time; only the first 300 bytes of neato's error output are
    // printed.
    if (process.exitCode() != 0)
        std::fprintf(stderr, "neato -T%s failed: %s\n", qPrintable(format),
                     process.readAllStandardError().left(300).constData());
    return timer.nsecsElapsed() / 1e9;
}

// Takes PostScript and keeps none of it: the conversion alone.
class DiscardingSink : public PostScriptSink
{
public:
    // Accepting every byte and never failing lets the conversion run to its end with nothing kept.
    bool write(const char *, std::size_t) override { return true; }
    bool failed() const override { return false; }
};

// One table row; with a positive reference it also prints the ratio, so 0.6 s against 0.2 s shows
// "3.00x".
void row(const char *what, double seconds, double reference = 0)
{
    // TimedOut is negative too, so it has to be tested before the general negative case.
    if (seconds == TimedOut) {
        std::printf("  %-48s > %d s (stopped)\n", what, g_graphvizTimeout);
        return;
    }
    if (seconds < 0) {
        std::printf("  %-48s %9s\n", what, "n/a");
        return;
    }
    if (reference > 0)
        std::printf("  %-48s %8.3f s  %5.2fx\n", what, seconds, seconds / reference);
    else
        std::printf("  %-48s %8.3f s\n", what, seconds);
}

// Reads one net and prints every timing of it against its references; the outputs go to workDir
// under the net's base name.
void benchNet(const QString &path, const QString &workDir)
{
    QElapsedTimer timer;
    timer.start();
    // The read result owns the net, so `net` stays valid only while `read` is in scope.
    PnmlReadResult read = readPnmlFile(path);
    if (!read.net) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(read.error));
        return;
    }
    Net *net = read.net.get();
    // Reading is timed once, not through best().
    const double loading = timer.nsecsElapsed() / 1e9;

    DrawProps props;
    props.setDefaults();
    // The export writers get the plain props and prepare their own; the bare drawings use this
    // copy prepared for vector output.
    DrawProps vector = props;
    vector.prepareForVectorOutput();
    const QSize size = net->pageSize(props);
    // The twin sits beside the input with the same complete base name: "nets/a.b.pnml" looks for
    // "nets/a.b.dot".
    const QString dot = QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName()
                        + QStringLiteral(".dot");
    const QString out = workDir + QLatin1Char('/') + QFileInfo(path).completeBaseName();

    std::printf("\n%s: %lld nodes, %lld arcs, page %d x %d pixels (best of %d runs)\n", qPrintable(path),
                qint64(net->nodes.size()), qint64(net->arcs.size()), size.width(), size.height(), g_runs);
    row("read PNML", loading);

    // Where the time goes: label placement runs on every direct drawing.
    const double placement = best([&] {
        // Marking placement stale makes each run redo the label placement instead of reusing the
        // previous run's result.
        net->setDirty(Net::PlacementStale);
        net->prepare(props, nullptr);
    });
    // The reference for the bare drawings: every cost except what a real device adds.
    const double nullDrawing = best([&] {
        NullDevice device(size);
        net->draw(&device, vector, true);
    });
    row("label placement (prepare)", placement);
    row("drawing code on a null device (placement incl.)", nullDrawing);

    // SVG
    std::printf(" SVG\n");
    // The SVG is written into a buffer, so no file is involved; 96 matches the null device's
    // resolution.
    const double svgMemory = best([&] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setResolution(96);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        net->draw(&generator, vector, true);
    });
    // The export is measured against the bare drawing into memory, and neato against the export.
    const double svg = best([&] { Export::writeSVG(net, &props, out + QStringLiteral(".svg")); });
    row("bare: Net::draw on QSvgGenerator into memory", svgMemory, nullDrawing);
    row("Export::writeSVG", svg, svgMemory);
    row("neato -n2 -Tsvg", graphviz(dot, QStringLiteral("svg"), out + QStringLiteral("-gv.svg")), svg);

    // PDF
    std::printf(" PDF\n");
    // The drawing is scaled to fit the writer's page: with a page of 800 by 1100 and a net of 2000
    // by 1000 pixels the scale is min(0.4, 1.1) = 0.4.
    const double pdfMemory = best([&] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(96);
        DrawProps fitted = vector;
        fitted.setScale(std::min(double(writer.width()) / size.width(), double(writer.height()) / size.height()));
        net->draw(&writer, fitted, true);
    });
    const double pdf = best([&] { Export::writePDF(net, &props, out + QStringLiteral(".pdf")); });
    row("bare: Net::draw on QPdfWriter into memory", pdfMemory, nullDrawing);
    row("Export::writePDF", pdf, pdfMemory);
    row("neato -n2 -Tpdf", graphviz(dot, QStringLiteral("pdf"), out + QStringLiteral("-gv.pdf")), pdf);

    // EPS: a drawing-sized PDF, then its conversion to PostScript.
    std::printf(" EPS\n");
    const double eps = best([&] { Export::writeEPS(net, &props, out + QStringLiteral(".eps")); });
    row("Export::writeEPS", eps, pdfMemory);
    row("Export::writeEPS against Export::writePDF", eps, pdf);
    // The conversion alone, of the PDF writeEPS draws: our writers (no
    // search for transparency) against poppler's own throughout.
    const QString drawn = out + QStringLiteral("-eps.pdf");
    // The page size in points, 72 per inch, from pixels at 96 per inch, rounded up: 1000 pixels
    // give 750 points, 1001 give 751.
    const int width = int(std::ceil(size.width() * 72.0 / 96));
    const int height = int(std::ceil(size.height() * 72.0 / 96));
    {
        // The block closes the writer, finishing the file before the conversion reads it.
        QPdfWriter writer(drawn);
        writer.setResolution(96);
        // ExactMatch keeps the custom size instead of moving it to a nearby standard page; there
        // are no margins.
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(width, height), QPageSize::Point, QString(),
                                                   QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF()));
        net->draw(&writer, vector, true);
    }
    // Times one set of writers converting the same PDF; a failed conversion is reported, but its
    // time is still returned.
    const auto convert = [&](PostScript::Writers writers) {
        return best([&] {
            DiscardingSink sink;
            QString reason;
            if (!PostScript::convertToEps(drawn, width, height, &sink, &reason, writers))
                std::fprintf(stderr, "conversion failed: %s\n", qPrintable(reason));
        });
    };
    // The poppler writers are the reference for the other conversions.
    const double popplerWriters = convert(PostScript::Writers::Poppler);
    row("PDF to EPS, poppler's writers", popplerWriters);
    row("PDF to EPS, ours (against poppler's)", convert(PostScript::Writers::Direct), popplerWriters);
    // The public converter, which takes over where poppler's private
    // headers are missing or its release untested.
    if (PostScript::isBuilt(PostScript::Writers::Public))
        row("PDF to EPS, poppler-qt6's (against poppler's)", convert(PostScript::Writers::Public), popplerWriters);

    // PNG, at the largest zoom whose image the writer allocates.
    std::printf(" PNG\n");
    DrawProps raster = props;
    // Zooms are tried from largest to smallest and the first whose four-byte pixels fit
    // Export::maxImageBytes is kept; if none fits, raster is left at 0.1 and the check below
    // stops.
    for (const double zoom : { 1.0, 0.5, 0.25, 0.1 }) {
        raster.setScale(zoom);
        const QSize pixels = net->pageSize(raster);
        if (qint64(pixels.width()) * pixels.height() * 4 <= Export::maxImageBytes)
            break;
    }
    const QSize pixels = net->pageSize(raster);
    std::printf("  at zoom %d%%: %d x %d pixels\n", qRound(raster.scale() * 100), pixels.width(), pixels.height());
    if (qint64(pixels.width()) * pixels.height() * 4 > Export::maxImageBytes) {
        std::printf("  too large even at 10%%\n");
        return;
    }
    DrawProps transparent = raster;
    // Without a background brush, the zero fill (transparent black) is the background.
    transparent.setBrush(Resource::Brush::Background, Qt::NoBrush);
    QImage image;
    const double imageDrawing = best([&] {
        // The image is allocated inside the timed work, so allocation and filling count as
        // drawing.
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(0u);
        net->draw(&image, transparent, true);
    });
    const double encoding = best([&] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Encodes the image of the last run of the drawing above.
        QImageWriter(&buffer, "png").write(image);
    });
    // Frees the drawn image before Export::writeImage allocates one of its own.
    image = QImage();
    const double png = best([&] { Export::writeImage(net, &raster, out + QStringLiteral(".png"), QStringLiteral("PNG")); });
    row("bare: Net::draw on a QImage", imageDrawing, nullDrawing);
    row("PNG encoding of that image", encoding, imageDrawing);
    row("Export::writeImage PNG", png, imageDrawing);
    // neato is given no zoom, so it is timed only when the raster zoom is 100%.
    if (qFuzzyCompare(raster.scale(), 1.0))
        row("neato -n2 -Tpng", graphviz(dot, QStringLiteral("png"), out + QStringLiteral("-gv.png")), png);
    else
        row("neato -n2 -Tpng (100% only)", -1);
}

// Runs gen_net.py from the directory this source file was compiled from; the prefix is named after
// twice the places, so 5000 places give "net10000". Returns the .pnml path, or empty when the
// script fails.
QString generate(const QString &dir, int places)
{
    const QString tool = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/gen_net.py");
    const QString prefix = dir + QStringLiteral("/net%1").arg(2 * places);
    QProcess process;
    process.start(QStringLiteral("python3"), { tool, QString::number(places), QStringLiteral("-o"), prefix });
    // Waits with no time limit.
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "gen_net.py failed: %s\n", process.readAllStandardError().constData());
        return QString();
    }
    return prefix + QStringLiteral(".pnml");
}

} // namespace

// One SVG of the largest page of FILE, in this process alone: the export
// (`export`) or the bare drawing on a QSvgGenerator writing the same kind of
// file (`bare`). Prints the process's CPU seconds (user and system) and peak
// resident memory, so that the parent compares whole processes.
int svgChild(const QString &kind, const QString &path, const QString &workDir)
{
    // The child reads the net itself, so its CPU time and peak memory include reading.
    PnmlReadResult read = readPnmlFile(path);
    if (!read.net) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(read.error));
        return 1;
    }
    Net *net = read.net.get();
    // The page with the most nodes is drawn; allNets hands out const pointers, hence the cast.
    for (const Net *page : allNets(read.net.get())) {
        if (page->nodes.size() > net->nodes.size())
            net = const_cast<Net *>(page);
    }
    DrawProps props;
    props.setDefaults();
    const QString out = workDir + QLatin1Char('/') + kind + QStringLiteral(".svg");
    if (kind == QLatin1String("export")) {
        if (!Export::writeSVG(net, &props, out))
            return 1;
    } else {
        DrawProps vector = props;
        vector.prepareForVectorOutput();
        const QSize size = net->pageSize(vector);
        QFile file(out);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setResolution(96);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        net->draw(&generator, vector, true);
    }
    // User and system time of this process, each seconds plus microseconds over 1e6.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
                       + usage.ru_stime.tv_usec / 1e6;
    // One line, "CPU peak", which svgProcesses splits at the blank.
    std::printf("%.3f %ld\n", cpu, usage.ru_maxrss);
    return 0;
}

// Every file's bare SVG drawing and SVG export, each in a process of its own
// (peak memory is the process's), in turns (A-bare A-export B-bare B-export,
// then again), the medians over the rounds with their range; ratios of the
// export against the bare drawing of the same file, and of each file against
// the first one.
int svgProcesses(const QStringList &files, int rounds, const QString &workDir)
{
    // The figures of each round for one file and one kind.
    struct Figures {
        std::vector<double> cpu, peakMB;
    };
    // Two entries per file at f * 2 + k, with k 0 for bare and 1 for export: the export of the
    // second file is entry 3.
    std::vector<Figures> figures(size_t(files.size()) * 2);
    // The children are this same program, started with --svg-child.
    const QString self = QCoreApplication::applicationFilePath();
    for (int round = 0; round < rounds; ++round) {
        for (qsizetype f = 0; f < files.size(); ++f) {
            for (int k = 0; k < 2; ++k) {
                QProcess child;
                // The child's error output goes straight to this process's; its standard output is
                // kept for parsing.
                child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                child.start(self, { QStringLiteral("--svg-child"), k ? QStringLiteral("export") : QStringLiteral("bare"),
                                    files[f], workDir });
                if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                    std::fprintf(stderr, "the SVG of %s failed\n", qPrintable(files[f]));
                    return 1;
                }
                // Anything other than exactly two fields ends the whole run with 1.
                const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
                if (fields.size() != 2)
                    return 1;
                Figures &into = figures[size_t(f) * 2 + size_t(k)];
                into.cpu.push_back(fields[0].toDouble());
                // The second field, divided by 1024, is recorded as megabytes.
                into.peakMB.push_back(fields[1].toDouble() / 1024);
            }
        }
    }
    std::printf("SVG of the largest page, one process each, %d rounds in turns: CPU seconds (user + system) and\n"
                "peak resident MB, median (lowest-highest); ratios: export / bare, and export / first file's export\n",
                rounds);
    // Entry 1 is the first file's export, the reference of the last ratios.
    const Figures &firstExport = figures[1];
    for (qsizetype f = 0; f < files.size(); ++f) {
        const Figures &bare = figures[size_t(f) * 2];
        const Figures &exported = figures[size_t(f) * 2 + 1];
        // Each Spread holds the median and the lowest and highest value over the rounds.
        const Spread bc = spreadOf(bare.cpu), bm = spreadOf(bare.peakMB);
        const Spread ec = spreadOf(exported.cpu), em = spreadOf(exported.peakMB);
        std::printf("%s\n", qPrintable(files[f]));
        std::printf("  bare:   %7.2f s (%.2f-%.2f)  %7.0f MB (%.0f-%.0f)\n", bc.median, bc.low, bc.high, bm.median,
                    bm.low, bm.high);
        std::printf("  export: %7.2f s (%.2f-%.2f)  %7.0f MB (%.0f-%.0f)  export/bare %.2fx CPU %.2fx memory", ec.median,
                    ec.low, ec.high, em.median, em.low, em.high, ec.median / bc.median, em.median / bm.median);
        // From the second file on, its export is also set against the first file's.
        if (f > 0)
            std::printf(", against the first file %.2fx CPU %.2fx memory", ec.median / spreadOf(firstExport.cpu).median,
                        em.median / spreadOf(firstExport.peakMB).median);
        std::printf("\n");
    }
    return 0;
}

} // namespace marula

using namespace marula;

int main(int argc, char *argv[])
{
    // Debug and warning messages are turned off, so standard output holds only the tables.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    // The offscreen platform lets the program run without a display unless QT_QPA_PLATFORM is
    // already set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QStringList files;
    const QStringList arguments = app.arguments().mid(1);
    // The child mode needs exactly four arguments and is taken before any option is parsed.
    if (arguments.size() == 4 && arguments[0] == QLatin1String("--svg-child"))
        return svgChild(arguments[1], arguments[2], arguments[3]);
    bool processes = false;
    int rounds = 3;
    // Anything not an option is a file, and so is an option given last without its value.
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--svg-processes"))
            processes = true;
        else if (arguments[i] == QLatin1String("--rounds") && i + 1 < arguments.size())
            rounds = std::max(1, arguments[++i].toInt());
        else if (arguments[i] == QLatin1String("--runs") && i + 1 < arguments.size())
            g_runs = std::max(1, arguments[++i].toInt());
        else if (arguments[i] == QLatin1String("--graphviz-timeout") && i + 1 < arguments.size())
            g_graphvizTimeout = arguments[++i].toInt();
        else
            files.append(arguments[i]);
    }
    // The temporary directory, with every output written into it, is removed when main returns.
    QTemporaryDir workDir;
    if (processes)
        return files.isEmpty() ? 2 : svgProcesses(files, rounds, workDir.path());
    if (files.isEmpty()) {
        // 5000 and 50000 places give the nets of 10,000 and 100,000 nodes named in the usage.
        for (const int places : { 5000, 50000 }) {
            const QString file = generate(workDir.path(), places);
            if (file.isEmpty())
                return 1;
            files.append(file);
        }
    }
    std::printf("Export timings (best of --runs; Graphviz runs once). Ratios: bare drawings against the null\n"
                "device, exports and PNG encoding against the bare drawing on their device (EPS: on the PDF\n"
                "writer, and against Export::writePDF), neato against our export of the same format.\n");
    for (const QString &file : std::as_const(files))
        benchNet(file, workDir.path());
    return 0;
}
