// Time of the automatic layout of a page without positions, against the
// time of loading the same file, measured in the same run.
//
//   build/bench/bench_layout              # 1,000, 10,000 and 100,000 nodes
//   build/bench/bench_layout 5000 20000   # other sizes
//
// The page is a mesh of places and transitions, each joined to the next
// node and to the one a row further on, as in large generated and
// model-checking nets; the file gives no graphics at all.

#include "layout/netlayout.h"
#include "model/net.h"
#include "pnml/pnmlreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

QByteArray unpositionedNet(int nodes)
{
    const int row = std::max(2, int(std::sqrt(double(nodes))));
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pnml><net id=\"bench\" type=\"ptnet\">\n";
    xml.reserve(qsizetype(nodes) * 120);
    for (int i = 0; i < nodes; ++i) {
        const QByteArray id = QByteArray::number(i);
        xml += i % 2 == 0 ? "<place id=\"n" + id + "\"><name><text>place " + id + "</text></name></place>\n"
                          : "<transition id=\"n" + id + "\"><name><text>transition " + id
                                + "</text></name></transition>\n";
    }
    int arc = 0;
    auto join = [&](int from, int to) {
        xml += "<arc id=\"a" + QByteArray::number(arc++) + "\" source=\"n" + QByteArray::number(from) + "\" target=\"n"
               + QByteArray::number(to) + "\"/>\n";
    };
    // Odd steps join a place and a transition; a row apart is an odd step
    // when the row is odd, else one more.
    const int down = row % 2 == 1 ? row : row + 1;
    for (int i = 0; i < nodes; ++i) {
        if (i + 1 < nodes)
            join(i, i + 1);
        if (i + down < nodes)
            join(i, i + down);
    }
    xml += "</net></pnml>\n";
    return xml;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QByteArray(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = { 1000, 10000, 100000 };

    QTemporaryDir dir;
    std::printf("%8s %8s %8s %10s %10s %8s\n", "nodes", "arcs", "program", "load ms", "layout ms", "ratio");
    for (int nodes : std::as_const(sizes)) {
        const QString path = dir.filePath(QStringLiteral("net%1.pnml").arg(nodes));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(unpositionedNet(nodes)) < 0)
            return 1;
        file.close();

        QElapsedTimer timer;
        timer.start();
        PnmlReadResult read = readPnmlFile(path);
        const qint64 loadMs = timer.elapsed();
        if (read.status != PnmlReadResult::Ok || !read.net)
            return 1;

        timer.restart();
        NetLayout::Options options;
        options.timeoutMs = 600000;
        const NetLayout::Result result = NetLayout::layoutDocument(&read, options);
        const qint64 layoutMs = timer.elapsed();
        if (!result.notice.isEmpty())
            std::printf("%s\n", qPrintable(result.notice));
        std::printf("%8d %8lld %8s %10lld %10lld %8.2f\n", nodes, static_cast<long long>(read.net->arcs.size()),
                    qPrintable(result.programs.join(QLatin1Char(','))), static_cast<long long>(loadMs),
                    static_cast<long long>(layoutMs), double(layoutMs) / double(std::max<qint64>(loadMs, 1)));
        std::fflush(stdout);
    }
    return 0;
}
