// Loading speed of the PNML reader against a bare QXmlStreamReader pass over
// the same file, and the memory the model takes per element.
//
//   bench/gen_net.py 100000 -o /tmp/net100k
//   build/bench/bench_load /tmp/net100k.pnml

#include "model/net.h"
#include "model/page.h"
#include "pnml/pnmlhandler.h"
#include "pnml/pnmlreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Touches what the reader touches: names, attributes and text.
qint64 bareParseMs(const QString &path, qint64 *events)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QElapsedTimer timer;
    timer.start();
    QXmlStreamReader xml(&file);
    xml.setNamespaceProcessing(false);
    qint64 count = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            count += xml.qualifiedName().size() + xml.attributes().size();
            break;
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::Characters:
            ++count;
            break;
        default:
            break;
        }
    }
    *events = count;
    return timer.elapsed();
}

int countElements(const Net &net)
{
    int count = int(net.nodes.size() + net.arcs.size() + net.comments.size());
    for (const Page *page : net.pages) {
        if (page->subNet)
            count += countElements(*page->subNet);
    }
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_load FILE.pnml\n");
        return 2;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("marula.*=false"));
    const QString path = QString::fromLocal8Bit(argv[1]);

    qint64 bare = 0;
    qint64 load = 0;
    qint64 events = 0;
    long memoryKiB = 0;
    int elements = 0;
    const int Rounds = qEnvironmentVariableIntValue("BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 3;
    for (int round = 0; round < Rounds; ++round) {
        const qint64 bareMs = bareParseMs(path, &events);
        const long before = residentKiB();
        QElapsedTimer timer;
        timer.start();
        PnmlReadResult read = readPnmlFile(path);
        const qint64 loadMs = timer.elapsed();
        if (read.status != PnmlReadResult::Ok || !read.net) {
            std::fprintf(stderr, "%s\n", qPrintable(read.error));
            return 1;
        }
        memoryKiB = std::max(memoryKiB, residentKiB() - before);
        elements = countElements(*read.net);
        bare = round == 0 ? bareMs : std::min(bare, bareMs);
        load = round == 0 ? loadMs : std::min(load, loadMs);
    }

    std::printf("file:                 %s\n", qPrintable(path));
    std::printf("elements:             %d (nodes, arcs and comments on every page)\n", elements);
    std::printf("bare XML pass:        %lld ms (best of %d; %lld events)\n", bare, Rounds, events);
    std::printf("load into the model:  %lld ms (best of %d)\n", load, Rounds);
    std::printf("ratio load / bare:    %.2f\n", bare > 0 ? double(load) / double(bare) : 0.0);
    std::printf("model memory:         %.0f bytes per element (resident growth %ld KiB)\n",
                elements > 0 ? memoryKiB * 1024.0 / elements : 0.0, memoryKiB);
    return 0;
}
