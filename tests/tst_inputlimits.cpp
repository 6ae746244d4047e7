// What the reader does with input beyond any real net: pages nested deep,
// many parallel arcs, numbers beyond every range, huge texts, and broken
// or hostile XML. Each is read within its limit or refused with a clear
// message; nothing recurses as deep as the input, nothing grows faster than
// the input.

#include "model/arc.h"
#include "model/net.h"
#include "render/netrenderstate.h"
#include "model/netjson.h"
#include "model/page.h"
#include "model/place.h"
#include "drawtestutil.h"
#include "modelutil.h"
#include "pnml/pnmlhandler.h"
#include "processutil.h"
#include "testutil.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>

namespace marula {

namespace {

// The stack size in bytes, 512 KiB, given to threads by runOnThread. Code that recursed once per
// page level would run out of it and crash the test instead of passing.
constexpr int SmallStack = 512 * 1024;

// The outcome of one parse. `net` is set only when `ok` is true. `error` and `diagnostics` are
// copied from the handler either way, so a failed read still carries its message.
struct Read {
    bool ok = false;
    QString error;
    std::unique_ptr<Net> net;
    QStringList diagnostics;
};

// Sets the text limit before parsing, then collects the result. The net is taken from the handler
// only on success, so `net` stays null after a failure. The default is the handler's own
// MaxTextLength; only aHugeTextFails passes a smaller one.
Read read(QIODevice *device, qsizetype maxTextLength = PnmlHandler::MaxTextLength)
{
    PnmlHandler handler;
    handler.setMaxTextLength(maxTextLength);
    Read result;
    result.ok = handler.parse(device);
    result.error = handler.errorMessage();
    for (const PnmlDiagnostic &diagnostic : handler.diagnostics())
        result.diagnostics.append(diagnostic.message);
    if (result.ok)
        result.net = handler.takeNet();
    return result;
}

// Wraps the bytes in a read-only QBuffer on this stack frame. That is enough because the other
// read() takes everything it needs out of the handler before returning.
Read read(const QByteArray &document)
{
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer);
}

// Wraps content in a pnml root holding one net with id "n". For example, net("<place id=\"p\"/>")
// gives "<pnml><net id=\"n\"><place id=\"p\"/></net></pnml>".
QByteArray net(const QByteArray &content)
{
    return "<pnml><net id=\"n\">" + content + "</net></pnml>";
}

// Pages nested `depth` levels deep, each holding a place.
QByteArray nestedPages(int depth)
{
    // All opening tags come first, then all closing tags. For depth 2 this gives <page
    // id="p1"><place id="x1"/><page id="p2"><place id="x2"/></page></page>. pagesNestUpToTheLimit
    // depends on the ids "p1001" and "x1000" that this numbering produces.
    QByteArray document;
    for (int level = 1; level <= depth; ++level)
        document += "<page id=\"p" + QByteArray::number(level) + "\"><place id=\"x" + QByteArray::number(level) + "\"/>";
    for (int level = 1; level <= depth; ++level)
        document += "</page>";
    return net(document);
}

// Runs `work` on a thread with a stack of `stackSize` bytes, as loading
// on a worker thread will; false when it did not finish in time.
bool runOnThread(uint stackSize, const std::function<void()> &work)
{
    // The thread object is owned here and destroyed on return. The stack size must be set before
    // start() to take effect. wait() allows 120000 ms, two minutes, and returns false if the work
    // has not ended by then.
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->setStackSize(stackSize);
    thread->start();
    return thread->wait(120000);
}

// Pages nested `depth` levels below the returned net, built directly.
std::unique_ptr<Net> nestedNet(int depth)
{
    // `level` always points at the innermost net, and each new page's subNet becomes the next
    // level down. A depth of 0 returns a net without pages. No XML is involved, so the reader's
    // depth limit does not apply.
    auto top = std::make_unique<Net>();
    Net *level = top.get();
    for (int i = 0; i < depth; ++i) {
        level = level->addPage(std::make_unique<Page>())->subNet.get();
    }
    return top;
}

// CLOCK_THREAD_CPUTIME_ID counts only the calling thread's processor time. Seconds and nanoseconds
// are joined into milliseconds, so 2 s and 500000000 ns give 2500.0.
double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The processor time in milliseconds the fastest of three runs of `work`
// takes: other programs on the machine shift it less than wall time.
double fastestOfThree(const std::function<void()> &work)
{
    // Starting from the largest double makes the first run's time always become the best so far.
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < 3; ++run) {
        const double start = threadCpuMilliseconds();
        work();
        best = std::min(best, threadCpuMilliseconds() - start);
    }
    return best;
}

// A document whose one text is `head`, then `count` times `repeat`, then
// `tail`, made as it is read, so that a text of any size needs no memory.
class GeneratedDocument : public QIODevice
{
public:
    // The device opens itself, so it can be passed straight to read() with no separate open()
    // call.
    GeneratedDocument(const QByteArray &before, const QByteArray &repeat, qint64 count, const QByteArray &after)
        : m_before(before), m_repeat(repeat), m_count(count), m_after(after)
    {
        open(QIODevice::ReadOnly);
    }
    // As a sequential device it has no size and cannot seek, so the reader must consume it as a
    // stream.
    bool isSequential() const override { return true; }

protected:
    // Fills up to maxSize bytes from m_chunk. When m_chunk runs dry it is refilled, in order, from
    // m_before, then batches of repeats, then m_after. Only one batch exists at a time, so memory
    // stays near 64 KiB however large m_count is.
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 written = 0;
        while (written < maxSize) {
            if (m_chunk.isEmpty()) {
                if (!m_before.isEmpty()) {
                    // std::exchange empties m_before, so the head is handed out only once.
                    m_chunk = std::exchange(m_before, QByteArray());
                } else if (m_count > 0) {
                    // Each batch is 65536 / size + 1 copies, capped by the copies left. For a
                    // 1024-byte repeat that is 65 copies, 66560 bytes.
                    const qint64 copies = std::min<qint64>(m_count, 65536 / m_repeat.size() + 1);
                    m_chunk = m_repeat.repeated(copies);
                    m_count -= copies;
                } else if (!m_after.isEmpty()) {
                    m_chunk = std::exchange(m_after, QByteArray());
                } else {
                    break;
                }
            }
            // Hands out no more than the room left in `data`. The rest of the chunk stays in
            // m_chunk for the next call.
            const qint64 piece = std::min<qint64>(maxSize - written, m_chunk.size());
            memcpy(data + written, m_chunk.constData(), size_t(piece));
            m_chunk.remove(0, piece);
            written += piece;
        }
        // -1 tells QIODevice there is no more data. It is returned only when nothing was written
        // and nothing is left; a partial fill returns its byte count.
        return written == 0 && m_chunk.isEmpty() ? -1 : written;
    }
    // The device is read-only, so every write fails.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Sent once, before any repeat.
    QByteArray m_before;
    // The bytes repeated `m_count` times.
    QByteArray m_repeat;
    // The number of copies of m_repeat not yet put into a chunk.
    qint64 m_count;
    // Sent once, after all repeats.
    QByteArray m_after;
    // Bytes already made but not yet handed to the reader.
    QByteArray m_chunk;
};

// `document` in UTF-32, the four bytes of each character in `order`
// (1234 is big-endian, 4321 little-endian, 2143 and 3412 the mixed orders
// an XML parser is to recognise), with or without a byte order mark.
QByteArray utf32(const QString &document, const char *order, bool mark)
{
    // The text is encoded big-endian first, then each 4-byte unit is reordered. The byte order
    // mark is added before encoding, so it is reordered along with the rest.
    QStringEncoder encoder(QStringEncoder::Utf32BE);
    const QByteArray bigEndian = encoder.encode((mark ? QStringLiteral("\uFEFF") : QString()) + document);
    QByteArray result(bigEndian.size(), '\0');
    // order[k] - '1' gives the big-endian byte that goes to position k. With "4321", position 0
    // takes byte 3, which reverses each unit. With "2143", the unit's bytes come out as 1, 0, 3,
    // 2.
    for (qsizetype i = 0; i < bigEndian.size(); i += 4) {
        for (int k = 0; k < 4; ++k)
            result[i + k] = bigEndian[i + order[k] - '1'];
    }
    return result;
}

// A QStringEncoder with default flags writes no byte order mark, which the rows named "without
// mark" rely on.
QByteArray utf16(const QString &document, QStringEncoder::Encoding encoding)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(document);
}

// `document`, ASCII only, in EBCDIC code page 037.
QByteArray ebcdic037(const QByteArray &document)
{
    // Each string lists letters whose codes run on from `first`. A character's code is `first`
    // plus its offset in the string, so the third letter of a run gets `first` + 2.
    static const std::pair<const char *, unsigned char> ranges[] = {
        { "abcdefghi", 0x81 }, { "jklmnopqr", 0x91 }, { "stuvwxyz", 0xa2 }, { "ABCDEFGHI", 0xc1 },
        { "JKLMNOPQR", 0xd1 }, { "STUVWXYZ", 0xe2 }, { "0123456789", 0xf0 },
    };
    // Characters outside those runs, each with a code of its own.
    static const std::pair<char, unsigned char> punctuation[] = {
        { ' ', 0x40 }, { '.', 0x4b }, { '<', 0x4c }, { '-', 0x60 }, { '/', 0x61 }, { '_', 0x6d },
        { '>', 0x6e }, { '?', 0x6f }, { ':', 0x7a }, { '=', 0x7e }, { '"', 0x7f },
    };
    QByteArray result;
    for (const char c : document) {
        unsigned char code = 0;
        for (const auto &[letters, first] : ranges) {
            // The `c` test is needed because strchr also finds the terminating zero when c is 0.
            // Without it, a zero byte would get the code just past its run instead of staying
            // unmapped.
            if (const char *at = std::strchr(letters, c); at && c)
                code = static_cast<unsigned char>(first + (at - letters));
        }
        for (const auto &[from, to] : punctuation) {
            if (from == c)
                code = to;
        }
        // Any character found in neither table keeps code 0. That is caught here in debug builds,
        // so callers may pass only the characters listed above.
        Q_ASSERT(code != 0);
        result.append(char(code));
    }
    return result;
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows that the slot of the
// same name runs once each.
class tst_InputLimits : public QObject
{
    Q_OBJECT

private slots:
    void pagesNestUpToTheLimit_data();
    void pagesNestUpToTheLimit();
    void modelWalksNeedNoStackPerLevel();
    void timeGrowsLinearly_data();
    void timeGrowsLinearly();
    void mergedArcsKeepTheirIds();
    void numbers_data();
    void numbers();
    void anExtremeFileIsDrawnWhereItSays();
    void textsAreKeptTrimmed_data();
    void textsAreKeptTrimmed();
    void aHugeTextFails();
    void badInputThroughTheConverter_data();
    void badInputThroughTheConverter();
    void anyFirstBytes_data();
    void anyFirstBytes();
};

// Two rows: exactly MaxPageDepth levels, which must read, and one level more, which must be
// refused.
void tst_InputLimits::pagesNestUpToTheLimit_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("at the limit") << PnmlHandler::MaxPageDepth << true;
    QTest::newRow("one level more") << PnmlHandler::MaxPageDepth + 1 << false;
}

void tst_InputLimits::pagesNestUpToTheLimit()
{
    QFETCH(int, depth);
    QFETCH(bool, accepted);
    // The document is built before the thread starts, so only reading, marking, writing and
    // deleting run on the small stack.
    const QByteArray document = nestedPages(depth);
    // Read, dumped, marked and deleted on a small stack, as a worker thread
    // has; the default stack is checked by the same test under ASan.
    Read result;
    QByteArray json;
    // Each step that walks the page tree runs inside this thread. Deep recursion in any one of
    // them would exceed SmallStack.
    const bool finished = runOnThread(SmallStack, [&] {
        result = read(document);
        if (!result.ok)
            return;
        // Marks the read net with every stale flag, so that this walk over the tree also runs on
        // the small stack.
        result.net->setDirty(Net::AllStale, true);
        QBuffer buffer(&json);
        buffer.open(QIODevice::WriteOnly);
        writeNetJson(&buffer, result.net.get(), QString(), JsonLayout::Compact);
        // Destroying the nested tree happens here so it also runs on the small stack, not later on
        // the main thread.
        result.net.reset();
    });
    QVERIFY(finished);
    QCOMPARE(result.ok, accepted);
    if (!accepted) {
        // The document is a single line. The expected column is one past the opening tag of the
        // 1001st page: that tag, <page id="p1001">, is 17 characters long, and columns count from
        // 1, so the column is its 0-based index + 18.
        QCOMPARE(result.error, QStringLiteral("Parse error at line 1, column %1:\nPages are nested more than 1,000 levels deep.")
                                   .arg(document.indexOf("<page id=\"p1001\"") + 18));
        return;
    }
    // The compact JSON holds one "kind":"page" per page, and the place on the deepest level,
    // x1000, must be written too.
    QCOMPARE(json.count("\"kind\":\"page\""), qsizetype(depth));
    QVERIFY(json.contains("\"id\":\"x1000\""));
}

void tst_InputLimits::modelWalksNeedNoStackPerLevel()
{
    // Far beyond what the reader accepts: the walks themselves take no
    // stack per level, so the limit is the reader's choice alone.
    const int depth = 20000;
    // Built directly rather than read, to reach 20000 levels, twenty times what the reader allows.
    std::unique_ptr<Net> net = nestedNet(depth);
    qsizetype pages = 0;
    const bool finished = runOnThread(SmallStack, [&] {
        // Marking, writing and counting all run on the small stack, on a tree far deeper than any
        // read file.
        net->setDirty(Net::PictureStale, true);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        writeNetJson(&buffer, net.get(), QString(), JsonLayout::Compact);
        pages = buffer.data().count("\"kind\":\"page\"");
    });
    QVERIFY(finished);
    QCOMPARE(pages, qsizetype(depth));
    // Follows each level's first page down to the innermost net, to check the stale mark reached
    // the bottom.
    const Net *deepest = net.get();
    while (!deepest->pages.isEmpty())
        deepest = deepest->pages.first()->subNet.get();
    QCOMPARE(deepest->renderState().dirtyFlags & Net::PictureStale, int(Net::PictureStale));
    // The 20000-level tree is destroyed on the small stack too. The following check confirms that
    // the reset actually ran.
    QVERIFY(runOnThread(SmallStack, [&net] { net.reset(); }));
    QVERIFY(!net);
}

void tst_InputLimits::timeGrowsLinearly_data()
{
    // Each row gives a generator from n to a document, and a base n. The test reads at n and at
    // 10n and compares the times.
    QTest::addColumn<std::function<QByteArray(int)>>("generate");
    QTest::addColumn<int>("n");

    // Every arc joins p to t and has a name, so they are merged as in mergedArcsKeepTheirIds. The
    // joined id and the joined names grow with each arc, so building them by recopying would be
    // quadratic.
    QTest::newRow("parallel arcs, merged") << std::function<QByteArray(int)>([](int n) {
        QByteArray arcs;
        for (int i = 0; i < n; ++i)
            arcs += "<arc id=\"arc" + QByteArray::number(i) + "\" source=\"p\" target=\"t\"><name><text>w</text></name></arc>";
        return net("<place id=\"p\"/><transition id=\"t\"/>" + arcs);
    }) << 3000;
    // Like arc d in mergedArcsKeepTheirIds, an arc with a position of its own is not merged. Each
    // distinct x keeps the 2000 and 20000 arcs apart.
    QTest::newRow("parallel arcs, each bent its own way") << std::function<QByteArray(int)>([](int n) {
        QByteArray arcs;
        for (int i = 0; i < n; ++i) {
            arcs += "<arc id=\"a" + QByteArray::number(i) + "\" source=\"p\" target=\"t\"><graphics><position x=\""
                + QByteArray::number(i) + "\" y=\"5\"/></graphics></arc>";
        }
        return net("<place id=\"p\"/><transition id=\"t\"/>" + arcs);
    }) << 2000;
    QTest::newRow("pages nested as deep as allowed") << std::function<QByteArray(int)>([](int n) {
        // With the 1,000-level limit that pagesNestUpToTheLimit expects, n = 1000 makes one chain
        // 1000 deep. 10n makes ten chains, each at full depth, so no chain is refused.
        const int depth = std::min(n, PnmlHandler::MaxPageDepth);
        QByteArray pages;
        for (int chain = 0; chain < n / depth; ++chain) {
            for (int level = 0; level < depth; ++level)
                pages += "<page id=\"c" + QByteArray::number(chain) + "p" + QByteArray::number(level) + "\">";
            pages += QByteArray("</page>").repeated(depth);
        }
        return net(pages);
    }) << 1000;
    QTest::newRow("sibling pages") << std::function<QByteArray(int)>([](int n) {
        QByteArray pages;
        for (int i = 0; i < n; ++i)
            pages += "<page id=\"s" + QByteArray::number(i) + "\"><place id=\"q" + QByteArray::number(i) + "\"/></page>";
        return net(pages);
    }) << 1000;
    // Each " a &amp; " splits the text at its entity, so one text arrives in about 2n pieces.
    // Joining them must not recopy the whole text for each piece.
    QTest::newRow("one text in many pieces") << std::function<QByteArray(int)>([](int n) {
        return net("<place id=\"p\"><name><text>" + QByteArray(" a &amp; ").repeated(n) + "</text></name></place>");
    }) << 50000;
    QTest::newRow("unknown elements") << std::function<QByteArray(int)>([](int n) {
        // Elements the reader does not know. The filter rules set in timeGrowsLinearly keep pnml
        // warning and debug output from being printed while the reads are timed.
        return net(QByteArray("<strange/>").repeated(n));
    }) << 20000;
}

void tst_InputLimits::timeGrowsLinearly()
{
    QFETCH(std::function<QByteArray(int)>, generate);
    QFETCH(int, n);
    // Turns off pnml warning and debug messages during timing. The rules are reset once both sizes
    // are measured.
    QLoggingCategory::setFilterRules(QStringLiteral("marula.pnml.warning=false\nmarula.pnml.debug=false"));
    // The document is generated outside fastestOfThree, so only reading and writing JSON are
    // timed.
    const auto timeOf = [&generate](int size) {
        const QByteArray document = generate(size);
        return fastestOfThree([&document] {
            Read result = read(document);
            QVERIFY(result.ok);
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            writeNetJson(&buffer, result.net.get(), QString(), JsonLayout::Compact);
        });
    };
    // Clamps the small time to at least 1 ms. A near-zero time, such as 0.2 ms, then counts as 1
    // ms and cannot blow up the ratio or divide by zero.
    const double small = std::max(timeOf(n), 1.0);
    const double large = timeOf(10 * n);
    QLoggingCategory::setFilterRules(QString());
    qInfo("%.1f ms for n = %d, %.1f ms for 10n: %.1f times", small, n, large, large / small);
    // Linear growth takes about 10 times as long; quadratic growth 100.
    QVERIFY2(large / small < 30, qPrintable(QStringLiteral("%1 ms for n = %2, %3 ms for 10n").arg(small).arg(n).arg(large)));
}

void tst_InputLimits::mergedArcsKeepTheirIds()
{
    // Merging builds the joined id in place; the text is what it always was.
    const Read result = read(net("<place id=\"p\"/><transition id=\"t\"/>"
                                 "<arc id=\"a\" source=\"p\" target=\"t\"/>"
                                 "<arc id=\"b\" source=\"t\" target=\"p\"><name><text>back</text></name></arc>"
                                 "<arc id=\"c\" source=\"p\" target=\"t\"><name><text>on</text></name></arc>"
                                 "<arc id=\"d\" source=\"p\" target=\"t\"><graphics><position x=\"1\" y=\"2\"/></graphics></arc>"
                                 "<arc id=\"e\" source=\"p\" target=\"t\"><type><text>inhibitor</text></type></arc>"));
    // a and c run from p to t and b runs back, so the three join into one arc. Its names are
    // joined with ", ", count is 2 and reverseCount is 1. d, which has a position, and e, an
    // inhibitor, stay separate, which makes three arcs.
    QVERIFY(result.ok);
    const QList<Arc *> &arcs = result.net->arcs;
    QCOMPARE(arcs.size(), 3);
    QCOMPARE(arcs.at(0)->id(), QStringLiteral("a,b,c"));
    QCOMPARE(arcs.at(0)->name(), QStringLiteral("back, on"));
    QCOMPARE(arcs.at(0)->count, 2);
    QCOMPARE(arcs.at(0)->reverseCount, 1);
    QCOMPARE(arcs.at(1)->id(), QStringLiteral("d"));
    QCOMPARE(arcs.at(2)->id(), QStringLiteral("e"));
}

void tst_InputLimits::numbers_data()
{
    QTest::addColumn<QByteArray>("place");   // the content of one place
    QTest::addColumn<QList<int>>("expected"); // x, y, width, height, initial marking
    QTest::addColumn<QString>("diagnostic"); // part of a diagnostic, or empty for none

    const auto position = [](const char *x, const char *y) {
        return "<graphics><position x=\"" + QByteArray(x) + "\" y=\"" + QByteArray(y) + "\"/></graphics>";
    };
    const auto dimension = [](const char *x, const char *y) {
        return "<graphics><dimension x=\"" + QByteArray(x) + "\" y=\"" + QByteArray(y) + "\"/></graphics>";
    };
    const auto marking = [](const char *text) {
        return "<initialMarking><text>" + QByteArray(text) + "</text></initialMarking>";
    };
    // The reader's coordinate bound. Out-of-range positions and sizes are clamped to plus or minus
    // this value.
    const int max = PnmlHandler::MaxCoordinate;
    const int intMax = std::numeric_limits<int>::max();

    // Unless a row sets them, a place has size 20 by 20 and a marking of 0.
    QTest::newRow("integers") << position("12", "-7") << QList<int>{ 12, -7, 20, 20, 0 } << QString();
    // 6.25 rounds down to 6 and 6.75 rounds up to 7. The next row rounds halves away from zero, so
    // -2.5 becomes -3.
    QTest::newRow("decimal point, rounded to nearest")
        << position("6.25", "6.75") << QList<int>{ 6, 7, 20, 20, 0 } << QString();
    QTest::newRow("halves away from zero") << position("-2.5", "2.5") << QList<int>{ -3, 3, 20, 20, 0 } << QString();
    QTest::newRow("white space and exponent") << position(" 1e3 ", "-0.0") << QList<int>{ 1000, 0, 20, 20, 0 } << QString();
    QTest::newRow("beyond the range, clamped")
        << position("2147483647", "-2147483648") << QList<int>{ max, -max, 20, 20, 0 } << QStringLiteral("position x 2147483647 lies outside");
    QTest::newRow("far beyond the integers") << position("1e300", "-99999999999999999999")
                                             << QList<int>{ max, -max, 20, 20, 0 } << QStringLiteral("read as 10000000");
    QTest::newRow("infinity") << position("inf", "-inf") << QList<int>{ max, -max, 20, 20, 0 } << QStringLiteral("lies outside");
    // A value that is not a number leaves the default 0 and adds a diagnostic that quotes the
    // text.
    QTest::newRow("no number") << position("left", "nan") << QList<int>{ 0, 0, 20, 20, 0 }
                               << QStringLiteral("position x \"left\" is not a number");
    // Sizes round like positions: 30.5 becomes 31 and 12.4 becomes 12.
    QTest::newRow("sizes with a decimal point") << dimension("30.5", "12.4") << QList<int>{ 0, 0, 31, 12, 0 }
                                                << QString();
    QTest::newRow("sizes beyond the range") << dimension("2147483647", "40") << QList<int>{ 0, 0, max, 40, 0 }
                                            << QStringLiteral("dimension x 2147483647 lies outside");
    // A negative size keeps the default of 20 and adds no diagnostic.
    QTest::newRow("negative size is no size") << dimension("-5", "40") << QList<int>{ 0, 0, 20, 20, 0 } << QString();
    QTest::newRow("marking") << marking(" 12 ") << QList<int>{ 0, 0, 20, 20, 12 } << QString();
    QTest::newRow("marking with a decimal point") << marking("2.0") << QList<int>{ 0, 0, 20, 20, 2 } << QString();
    // Markings are bounded by int, not MaxCoordinate. 2147483647 is kept exactly, and anything
    // above it is clamped with a diagnostic.
    QTest::newRow("marking at the integer limit") << marking("2147483647") << QList<int>{ 0, 0, 20, 20, intMax } << QString();
    QTest::newRow("marking above the integers") << marking("3000000000") << QList<int>{ 0, 0, 20, 20, intMax }
                                                << QStringLiteral("initialMarking 3000000000 lies outside");
    // A negative marking is read as 0 with no diagnostic.
    QTest::newRow("negative marking") << marking("-4") << QList<int>{ 0, 0, 20, 20, 0 } << QString();
}

void tst_InputLimits::numbers()
{
    QFETCH(QByteArray, place);
    QFETCH(QList<int>, expected);
    QFETCH(QString, diagnostic);
    // Only the log output is filtered. The handler's diagnostics list is still filled, and the
    // test checks it below.
    QLoggingCategory::setFilterRules(QStringLiteral("marula.pnml.warning=false"));
    const Read result = read(net("<place id=\"p\">" + place + "</place>"));
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(result.ok);
    // This local `read` hides the function read() for the rest of the method. The place is the
    // net's only node.
    const auto *read = result.net->nodes.first()->asPlace();
    QVERIFY(read);
    QCOMPARE((QList<int>{ read->x, read->y, read->width, read->height, read->initialMarking }), expected);
    // An empty column means the read must produce no diagnostic at all, not merely none that
    // matches.
    if (diagnostic.isEmpty()) {
        QVERIFY2(result.diagnostics.isEmpty(), qPrintable(result.diagnostics.join('\n')));
    } else {
        QVERIFY2(result.diagnostics.join('\n').contains(diagnostic), qPrintable(result.diagnostics.join('\n')));
    }
}

void tst_InputLimits::anExtremeFileIsDrawnWhereItSays()
{
    // Both transitions sit in the corner of the coordinate range, 100 units
    // apart: the picture is small and shows them there, not wrapped around.
    const Read result = read(net("<transition id=\"a\"><graphics><position x=\"-2147483648\" y=\"2147483647\"/>"
                                 "<dimension x=\"40\" y=\"40\"/></graphics></transition>"
                                 "<transition id=\"b\"><graphics><position x=\"-9999900\" y=\"9999999.6\"/>"
                                 "<dimension x=\"20\" y=\"20\"/></graphics></transition>"));
    QVERIFY(result.ok);
    Net &net = *result.net;
    const DrawProps props = dejaVuProps(AntiAliasing::Off);
    // Transition a sits at the clamped corner. Transition b, at x -9999900, is meant to lie 100
    // units to the right of it.
    const QSize size = net.pageSize(props);
    const int corner = PnmlHandler::MaxCoordinate;
    // From the left edge of a (20 units left of its centre) to the right
    // edge of b and its shadow, with a margin of 20 on each side.
    QVERIFY2(net.bounds.left() == -corner - 20 && net.bounds.right() >= -corner + 110 && net.bounds.right() < -corner + 120,
             qPrintable(QStringLiteral("%1..%2").arg(net.bounds.left()).arg(net.bounds.right())));
    // The bounds are about 135 units wide, from -corner - 20 to about -corner + 115. A margin of
    // 20 on each side gives about 175, inside the 170 to 190 allowed.
    QVERIFY2(size.width() > 170 && size.width() < 190 && size.height() > 80 && size.height() < 90,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Filling with black first means the background checks below pass only if draw() painted the
    // background itself.
    image.fill(Qt::black);
    net.draw(&image, props, true);
    // Converts net coordinates to image pixels by moving the bounds' top-left to the 20-pixel
    // margin. A point at bounds.left() lands on x = 20.
    const auto device = [&net](int x, int y) { return QPoint(x - net.bounds.left() + 20, y - net.bounds.top() + 20); };
    const QColor fill = props.brush(Resource::Brush::Transition).color();
    const QColor background = props.brush(Resource::Brush::Background).color();
    // The centres of a and b must show the transition fill colour. The point midway between them
    // must show background. So must the point 30 units from a's centre, which is outside its
    // half-height of 20.
    QCOMPARE(image.pixelColor(device(-corner, corner)), fill);
    QCOMPARE(image.pixelColor(device(-corner + 100, corner)), fill);
    QCOMPARE(image.pixelColor(device(-corner + 50, corner)), background);
    QCOMPARE(image.pixelColor(device(-corner, corner - 30)), background);
}

void tst_InputLimits::textsAreKeptTrimmed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QByteArray("Order") << QStringLiteral("Order");
    QTest::newRow("white space around") << QByteArray(" \n\t Order \r\n ") << QStringLiteral("Order");
    QTest::newRow("white space inside kept") << QByteArray("  a \n b  ") << QStringLiteral("a \n b");
    // Entities and CDATA come as separate pieces of one text.
    QTest::newRow("in pieces") << QByteArray("  a &amp; <![CDATA[ b ]]>  &#x20; c &#32;") << QStringLiteral("a &  b     c");
    // A text of nothing but white space, including spaces from character references, becomes an
    // empty name.
    QTest::newRow("white space only") << QByteArray(" &#32; \n ") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void tst_InputLimits::textsAreKeptTrimmed()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, name);
    const Read result = read(net("<place id=\"p\"><name><text>" + text + "</text></name></place>"));
    QVERIFY(result.ok);
    QCOMPARE(result.net->nodes.first()->name(), name);
}

void tst_InputLimits::aHugeTextFails()
{
    const QByteArray before = net("<place id=\"p\"><name><text>");
    // head is everything before "</net>", ending just inside <text>. tail closes the text, name,
    // place, net and pnml elements.
    const QByteArray head = before.left(before.indexOf("</net>"));
    const QByteArray tail = "</text></name></place></net></pnml>";

    // The refusal is shown with a limit of 1 MiB, which reads in no time;
    // the real one is the same code with 64 MiB.
    const qsizetype limit = 1024 * 1024;

    // White space around a text takes no memory, whatever its amount: eight
    // times the limit of it reads.
    GeneratedDocument spaces(head + "  ", QByteArray(" \n").repeated(512), 8 * 1024, "x" + QByteArray(4096, ' ') + tail);
    Read result = read(&spaces, limit);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.net->nodes.first()->name(), QStringLiteral("x"));
    // So does white space after the text: only the text kept counts.
    GeneratedDocument trailing(head + "x", QByteArray(" \n").repeated(512), 8 * 1024, tail);
    result = read(&trailing, limit);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.net->nodes.first()->name(), QStringLiteral("x"));
    // White space beyond the limit inside a text makes it too long.
    GeneratedDocument inside(head + "x", QByteArray(" \n").repeated(512), limit / 1024 + 1, "y" + tail);
    result = read(&inside, limit);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.endsWith(QLatin1String("\nA text is longer than 1 MiB (1,048,576 characters).")),
             qPrintable(result.error));

    // A unit of "abcdefgh" times 512 is 4096 bytes. limit / 4096 + 1 is 257 copies, 1,052,672
    // characters, which is 4096 over the limit.
    GeneratedDocument letters(head, QByteArray("abcdefgh").repeated(512), limit / 4096 + 1, tail);
    result = read(&letters, limit);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.endsWith(QLatin1String("\nA text is longer than 1 MiB (1,048,576 characters).")),
             qPrintable(result.error));
    // Just below the limit reads.
    GeneratedDocument below(head, QByteArray("abcdefgh").repeated(512), limit / 4096, tail);
    QVERIFY(read(&below, limit).ok);
}

void tst_InputLimits::badInputThroughTheConverter_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // part of what the converter prints

    // The place and transition have positions and a size beyond the coordinate range. The
    // converter must clamp them and still write a file.
    const QByteArray nodes = "<place id=\"p\"><graphics><position x=\"-2147483648\" y=\"2147483647\"/></graphics></place>"
                             "<transition id=\"t\"><graphics><position x=\"-1e300\" y=\"9999999.5\"/>"
                             "<dimension x=\"1e12\" y=\"30\"/></graphics></transition>";
    QTest::newRow("pages nested too deep") << nestedPages(PnmlHandler::MaxPageDepth + 1) << 1
                                           << "Pages are nested more than 1,000 levels deep.";
    QTest::newRow("extreme coordinates are clamped") << net(nodes) << 0 << "Wrote";
    QTest::newRow("huge marking") << net("<place id=\"p\"><initialMarking><text>99999999999999</text></initialMarking></place>")
                                  << 0 << "Wrote";
    // An empty input has no root element, so the converter exits with 1.
    QTest::newRow("empty file") << QByteArray() << 1 << "Parsing of input file";
    // The bytes \xff\xfe inside the id cannot occur in UTF-8.
    QTest::newRow("invalid UTF-8") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + net("<place id=\"p\xff\xfe\"/>") << 1
                                   << "Bytes that are not valid in the file's encoding";
    // The decoder stops quietly at such bytes: the net read up to there must
    // not pass for the file.
    QTest::newRow("bytes outside a declared multi-byte encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>") + net("<place id=\"p\x8c\xdf\x88\"/>") << 1
        << "Encountered incorrectly encoded content.";
    // After the UTF-8 declaration come UTF-16 bytes with zeros between the characters. The read
    // must fail and not produce a truncated net.
    QTest::newRow("UTF-16 text declared as UTF-8")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><pnml>") + QByteArray("<\0n\0e\0t\0>\0", 10) << 1
        << "Parsing of input file";
    // Each entity repeats the one before ten times, and a is 10 characters long. So &g; would
    // expand to 10^7 characters; the converter must refuse it.
    QTest::newRow("entity bomb") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE pnml [<!ENTITY a \"aaaaaaaaaa\">"
                                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                               "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                                               "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>")
            + net("<place id=\"p\"><name><text>&g;</text></name></place>")
                                 << 1 << "Parsing of input file";
    // An attribute value of 11,000,000 characters, which the XML parser refuses before the reader
    // sees it.
    QTest::newRow("a value longer than the XML parser takes")
        << net("<place id=\"p\" note=\"" + QByteArray(11 * 1000 * 1000, 'a') + "\"/>") << 1
        << "A single name, value or run of text is longer than the XML parser accepts.";
    // The external document type is not fetched. The conversion still succeeds, with exit code 0,
    // and prints a message saying it was not read.
    QTest::newRow("document type in another file")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE pnml SYSTEM \"http://example.org/pnml.dtd\">") + net("<place id=\"p\"/>")
        << 0 << "The document type ``http://example.org/pnml.dtd'' is kept in another file and is not read";
    // The entity names a file outside the document. The conversion succeeds without it, and the
    // check on the output further down ensures none of that file's content was written.
    QTest::newRow("external entity") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE pnml [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>")
            + net("<place id=\"p\"><name><text>&x;</text></name></place>")
                                     << 0 << "Entity ``x'' is defined outside the file and is not read";
}

void tst_InputLimits::badInputThroughTheConverter()
{
    QFETCH(QByteArray, document);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // Each row writes its bytes to a fresh temporary file and gets an empty output directory, so
    // the count of written files below belongs to this row alone.
    const QString input = dir.filePath(QStringLiteral("net.pnml"));
    QVERIFY(writeFile(input, document));
    const QString output = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(output));
    // The converter runs with verbose output, writing SVG with the --no-pages option, into the
    // output directory, and is allowed 60000 ms.
    const ConvertRun run = runConvert({ QStringLiteral("--verbose"), QStringLiteral("-f"), QStringLiteral("svg"), QStringLiteral("--no-pages"),
                                        QStringLiteral("-o"), output, input }, QString(),
                                      QProcessEnvironment::systemEnvironment(), 60000);
    QVERIFY2(!run.crashed && !run.timedOut, qPrintable(run.err));
    QCOMPARE(run.exitCode, exitCode);
    // The expected message may appear in either standard output or standard error.
    QVERIFY2(QString::fromUtf8(run.out).contains(message) || run.err.contains(message),
             qPrintable(QString::fromUtf8(run.out) + run.err));
    // The XML parser's own words never reach the user.
    for (const char *words : { "indicate encoding", "Huge input lookup" })
        QVERIFY2(!run.out.contains(words) && !run.err.contains(QLatin1String(words)), qPrintable(run.err));
    const QStringList written = QDir(output).entryList(QDir::Files);
    // A successful run writes exactly one file; a failed run writes none.
    QCOMPARE(written.size(), exitCode == 0 ? 1 : 0);
    if (exitCode == 0)
        QVERIFY(!readAll(QDir(output).filePath(written.first())).contains("root:"));
}

// The first bytes decide the encoding before any element is read; whatever
// they are, the file reads or fails with a message, and never brings the
// reader down.
void tst_InputLimits::anyFirstBytes_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("name"); // the place's name when the file reads
    QTest::addColumn<QString>("error"); // part of the message when it does not

    // The source bytes \xc3\xa9 are é in UTF-8. fromUtf8 turns them into the one character that
    // cafe holds, so each encoded copy below carries it.
    const QString document = QStringLiteral("<?xml version=\"1.0\"?>") + QString::fromUtf8(net("<place id=\"p\"><name><text>Caf\xc3\xa9</text></name></place>"));
    const QString cafe = QStringLiteral("Caf\u00e9");
    // With both columns empty the file must fail. Since any string contains the empty string, any
    // error message is accepted.
    QTest::newRow("a zero, a bracket, two zeros") << QByteArray("\0<\0\0", 4) << QString() << QString();
    QTest::newRow("a zero and a bracket") << QByteArray("\0<", 2) << QString() << QString();
    QTest::newRow("three zeros and a bracket") << QByteArray("\0\0\0<", 4) << QString() << QString();
    QTest::newRow("UTF-32 big-endian with mark") << utf32(document, "1234", true) << cafe << QString();
    QTest::newRow("UTF-32 big-endian") << utf32(document, "1234", false) << cafe << QString();
    QTest::newRow("UTF-32 little-endian with mark") << utf32(document, "4321", true) << cafe << QString();
    QTest::newRow("UTF-32 little-endian") << utf32(document, "4321", false) << cafe << QString();
    // Dropping two bytes leaves a last unit of only two bytes.
    QTest::newRow("UTF-32 with a character cut off") << utf32(document, "1234", false).chopped(2) << QString()
                                                     << "Encountered incorrectly encoded content.";
    // With a mark these byte orders end in a general parse error. Without one, the encoding is
    // detected and refused by name.
    QTest::newRow("UCS-4 in order 2143 with mark") << utf32(document, "2143", true) << QString() << "Parse error at line 1";
    QTest::newRow("UCS-4 in order 2143") << utf32(document, "2143", false) << QString() << "encoding that cannot be read (UCS4 2143)";
    QTest::newRow("UCS-4 in order 3412 with mark") << utf32(document, "3412", true) << QString() << "Parse error at line 1";
    QTest::newRow("UCS-4 in order 3412") << utf32(document, "3412", false) << QString() << "encoding that cannot be read (UCS4 3412)";
    QTest::newRow("UTF-16 little-endian without mark") << utf16(document, QStringEncoder::Utf16LE) << cafe << QString();
    QTest::newRow("UTF-16 big-endian without mark") << utf16(document, QStringEncoder::Utf16BE) << cafe << QString();
    QTest::newRow("EBCDIC with its declaration")
        << ebcdic037("<?xml version=\"1.0\" encoding=\"IBM037\"?>" + net("<place id=\"p\"><name><text>Cafe</text></name></place>"))
        << QStringLiteral("Cafe") << QString();
    // Without a declaration the EBCDIC bytes must fail, with any message.
    QTest::newRow("EBCDIC without a declaration") << ebcdic037(net("<place id=\"p\"/>")) << QString() << QString();
}

void tst_InputLimits::anyFirstBytes()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, name);
    QFETCH(QString, error);
    const Read result = read(document);
    // An empty name column means the file is expected to fail. The error column then gives part of
    // its message.
    if (!name.isEmpty()) {
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.net);
        QCOMPARE(result.net->nodes.size(), 1);
        QCOMPARE(result.net->nodes.front()->name(), name);
    } else {
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(error), qPrintable(result.error));
    }
}

} // namespace marula

// QTEST_MAIN supplies main(), creates the application and runs every slot. The moc include is
// needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(marula::tst_InputLimits)
#include "tst_inputlimits.moc"
