// What a repaint of the viewer's drawing costs while the user scrolls: the
// drawing widget shows a big page and a small one, and each repaints one
// window-sized region at a time, stepping across the page as scrolling
// does. Prints the time per repaint of each and their ratio.
//
//   bench_repaint BIG.pnml SMALL.pnml [--window WxH] [--repaints N]
//
// Make the pages with
//   bench/gen_net.py 5000 -o /tmp/n10k   (10,000 nodes)
//   bench/gen_net.py 50 -o /tmp/n100     (100 nodes)
// The small page fits the picture cache, so its repaints only copy pixels;
// the big one is too large for it and is kept as tiles, made as they come
// into view.

#include "app/drawwidget.h"
#include "model/net.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace marula {

namespace {

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

struct Measurement {
    QSize page;
    qsizetype nodes = 0;
    double firstPaintMs = 0;
    double repaintMs = 0;
    double worstMs = 0;
    double coldMs = 0;
    double scrollStepMs = 0;
};

// Scroll positions across the page: down and right in steps of a third of
// the window, wrapping at the edges.
QList<QPoint> scrollPositions(const QSize &page, const QSize &window, int count)
{
    QList<QPoint> positions;
    const int spanX = std::max(1, page.width() - window.width());
    const int spanY = std::max(1, page.height() - window.height());
    int x = 0;
    int y = 0;
    for (int i = 0; i < count; ++i) {
        positions.append(QPoint(x, y));
        y += window.height() / 3;
        if (y > spanY) {
            y = 0;
            x = (x + window.width() / 3) % spanX;
        }
    }
    return positions;
}

bool measure(const QString &path, const QSize &window, int repaints, Measurement *result)
{
    PnmlReadResult read = readPnmlFile(path);
    if (!read.net) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(read.error));
        return false;
    }
    DrawProps props;
    props.setDefaults();
    // As in the main window: the widget inside a scroll area, which shows a
    // window-sized part of it.
    QScrollArea area;
    auto *widget = new DrawWidget(&props);
    area.setWidget(widget);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setFrameShape(QFrame::NoFrame);
    area.resize(window);
    area.show();
    QElapsedTimer timer;
    timer.start();
    // Opening the page collects and places its labels.
    widget->setNet(read.net.get());
    QCoreApplication::processEvents();
    widget->repaint();
    result->firstPaintMs = timer.nsecsElapsed() / 1e6;
    result->page = widget->size();
    result->nodes = read.net->nodes.size();

    const auto scrollTo = [&area](const QPoint &position) {
        area.horizontalScrollBar()->setValue(position.x());
        area.verticalScrollBar()->setValue(position.y());
    };
    const QList<QPoint> positions = scrollPositions(widget->size(), window, repaints);
    double total = 0;
    for (const QPoint &position : positions) {
        scrollTo(position);
        QCoreApplication::processEvents();
        // The whole window's worth of the page, drawn again.
        const QRegion visible = widget->visibleRegion();
        timer.restart();
        widget->repaint(visible);
        const double ms = timer.nsecsElapsed() / 1e6;
        total += ms;
        result->worstMs = std::max(result->worstMs, ms);
    }
    result->repaintMs = total / repaints;

    // The same window repaints with nothing kept of the page: the big page
    // makes the window's tiles, the small one its whole picture. (The
    // repaints above find what the scroll's own paint made.)
    total = 0;
    for (const QPoint &position : positions) {
        scrollTo(position);
        QCoreApplication::processEvents();
        const QRegion visible = widget->visibleRegion();
        read.net->setDirty(Net::PictureStale);
        timer.restart();
        widget->repaint(visible);
        total += timer.nsecsElapsed() / 1e6;
    }
    result->coldMs = total / repaints;

    // A scroll step as the wheel makes it: the area moves the pixels it has
    // and repaints the strip that comes into view.
    scrollTo(QPoint(0, 0));
    QCoreApplication::processEvents();
    const int steps = std::max(1, std::min(repaints, (widget->height() - window.height()) / 40));
    timer.restart();
    for (int i = 1; i <= steps; ++i) {
        area.verticalScrollBar()->setValue(i * 40);
        QCoreApplication::processEvents();
    }
    result->scrollStepMs = timer.nsecsElapsed() / 1e6 / steps;
    return true;
}

void print(const char *label, const QString &path, const Measurement &m)
{
    std::printf("%-5s %s: %lld nodes, page %d x %d px\n", label, qPrintable(path), qlonglong(m.nodes),
                m.page.width(), m.page.height());
    std::printf("      first paint %8.2f ms, window repaint %8.3f ms (worst %.3f ms), 40 px scroll step %.3f ms\n",
                m.firstPaintMs, m.repaintMs, m.worstMs, m.scrollStepMs);
    std::printf("      window repaint with nothing kept %8.3f ms\n", m.coldMs);
}

} // namespace

} // namespace marula

using namespace marula;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);

    QStringList files;
    QSize window(800, 600);
    int repaints = 200;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--window") && i + 1 < args.size()) {
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(args.at(++i));
            if (match.hasMatch())
                window = QSize(match.captured(1).toInt(), match.captured(2).toInt());
        } else if (arg == QLatin1String("--repaints") && i + 1 < args.size()) {
            repaints = std::max(1, args.at(++i).toInt());
        } else {
            files.append(arg);
        }
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: bench_repaint BIG.pnml SMALL.pnml [--window WxH] [--repaints N]\n");
        return 2;
    }

    std::printf("window-sized region %d x %d, %d repaints each\n", window.width(), window.height(), repaints);
    Measurement big;
    Measurement small;
    if (!measure(files.at(0), window, repaints, &big) || !measure(files.at(1), window, repaints, &small))
        return 1;
    print("big", files.at(0), big);
    print("small", files.at(1), small);
    const double ratio = small.repaintMs > 0 ? big.repaintMs / small.repaintMs : 0;
    std::printf("repaint big / small: %.2f (target: at most 3)\n", ratio);
    std::printf("repaint with nothing kept big / small: %.2f\n", small.coldMs > 0 ? big.coldMs / small.coldMs : 0);
    return 0;
}
