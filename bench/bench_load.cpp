// Loading speed of the PNML reader against the floors measured in the same
// run: `xmllint --stream --noout` (libxml2's own streaming pass, run as a
// child process), a bare libxml2 SAX2 pass and a bare QXmlStreamReader pass
// over the same file; and the memory the model takes per byte of input.
//
//   bench/gen_net.py 100000 -o /tmp/net100k
//   build/bench/bench_load /tmp/net100k.pnml [more files...]
//
// Times are CPU seconds (user + system) of the pass, best of BENCH_ROUNDS
// (default 3) rounds that take turns, so that a busy machine slows all of
// them alike. Memory is measured in a child process of its own: its peak
// resident size after loading the file, less the peak after loading an
// empty net.

#include "model/net.h"
#include "model/page.h"
#include "pnml/pnmlhandler.h"
#include "pnml/pnmlreader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QXmlStreamReader>

#include <libxml/SAX2.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marula {

namespace {

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// CPU seconds of `xmllint --stream --noout path` as a child process; a
// negative value when it cannot run.
double xmllintSeconds(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("xmllint", "xmllint", "--stream", "--noout", file.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Touches what the reader touches: names, attributes and text.
double bareQtSeconds(const QString &path, qint64 *events)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const double start = cpuSeconds();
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
    return cpuSeconds() - start;
}

// The same through libxml2's SAX2 push parser, fed as the reader feeds it:
// the floor of the reader's own parsing.
double bareLibxmlSeconds(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const double start = cpuSeconds();
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = [](void *context, const xmlChar *name, const xmlChar *, const xmlChar *, int,
                            const xmlChar **, int attributes, int, const xmlChar **) {
        *static_cast<qint64 *>(static_cast<xmlParserCtxtPtr>(context)->_private) +=
            qint64(std::strlen(reinterpret_cast<const char *>(name))) + attributes;
    };
    sax.endElementNs = [](void *context, const xmlChar *, const xmlChar *, const xmlChar *) {
        ++*static_cast<qint64 *>(static_cast<xmlParserCtxtPtr>(context)->_private);
    };
    sax.characters = [](void *context, const xmlChar *, int) {
        ++*static_cast<qint64 *>(static_cast<xmlParserCtxtPtr>(context)->_private);
    };
    qint64 count = 0;
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    qint64 read = file.read(chunk.data(), 4);
    xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&sax, nullptr, chunk.constData(), int(std::max<qint64>(read, 0)), nullptr);
    context->_private = &count;
    xmlCtxtUseOptions(context, XML_PARSE_NONET);
    while ((read = file.read(chunk.data(), chunk.size())) > 0)
        xmlParseChunk(context, chunk.constData(), int(read), 0);
    xmlParseChunk(context, nullptr, 0, 1);
    xmlFreeParserCtxt(context);
    return cpuSeconds() - start;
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

// In a child: the peak resident size a load adds, and the elements read.
int measureMemory(const QString &path)
{
    {
        QBuffer empty;
        empty.setData("<pnml><net id=\"n\"/></pnml>");
        empty.open(QIODevice::ReadOnly);
        PnmlHandler handler;
        handler.parse(&empty);
    }
    const long baseline = statusKiB("VmHWM");
    PnmlReadResult read = readPnmlFile(path);
    const long peak = statusKiB("VmHWM");
    const long held = statusKiB("VmRSS");
    if (read.status != PnmlReadResult::Ok || !read.net)
        return 1;
    std::printf("%ld %ld %ld %d\n", baseline, peak, held, countElements(*read.net));
    return 0;
}

struct Memory {
    long peakKiB = 0;
    long heldKiB = 0;
    int elements = 0;
};

Memory memoryOf(const QString &self, const QString &path)
{
    Memory memory;
    const QString command = QStringLiteral("'%1' --memory '%2'").arg(self, path);
    FILE *pipe = popen(QFile::encodeName(command).constData(), "r");
    if (!pipe)
        return memory;
    long baseline = 0;
    long peak = 0;
    long held = 0;
    if (std::fscanf(pipe, "%ld %ld %ld %d", &baseline, &peak, &held, &memory.elements) == 4) {
        memory.peakKiB = peak - baseline;
        memory.heldKiB = held - baseline;
    }
    pclose(pipe);
    return memory;
}

} // namespace

} // namespace marula

using namespace marula;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("marula.*=false"));
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0)
        return measureMemory(QString::fromLocal8Bit(argv[2]));
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_load FILE.pnml...\n");
        return 2;
    }
    const int rounds = qEnvironmentVariableIntValue("BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 3;

    std::printf("CPU seconds, best of %d rounds; memory: peak resident growth of a load in its own process\n\n", rounds);
    std::printf("| file | MB | elements | xmllint --stream | bare libxml2 SAX2 | bare QXmlStreamReader | load | load / xmllint "
                "| load / bare Qt | memory per input byte (peak; held) |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const qint64 size = QFileInfo(path).size();
        double xmllint = 1e30;
        double libxml = 1e30;
        double qt = 1e30;
        double load = 1e30;
        qint64 events = 0;
        for (int round = 0; round < rounds; ++round) {
            xmllint = std::min(xmllint, xmllintSeconds(path));
            libxml = std::min(libxml, bareLibxmlSeconds(path));
            qt = std::min(qt, bareQtSeconds(path, &events));
            const double start = cpuSeconds();
            PnmlReadResult read = readPnmlFile(path);
            load = std::min(load, cpuSeconds() - start);
            if (read.status != PnmlReadResult::Ok || !read.net) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(read.error));
                return 1;
            }
        }
        const Memory memory = memoryOf(QCoreApplication::applicationFilePath(), path);
        std::printf("| %s | %.1f | %d | %.3f | %.3f | %.3f | %.3f | %.2f | %.2f | %.2f; %.2f |\n",
                    qPrintable(QFileInfo(path).fileName()), double(size) / 1e6, memory.elements, xmllint, libxml, qt,
                    load, xmllint > 0 ? load / xmllint : 0.0, qt > 0 ? load / qt : 0.0,
                    size > 0 ? memory.peakKiB * 1024.0 / double(size) : 0.0,
                    size > 0 ? memory.heldKiB * 1024.0 / double(size) : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
