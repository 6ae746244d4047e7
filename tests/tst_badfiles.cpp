// Bad files and bad disks: a full disk, a read-only or missing output
// directory, an output name that is a directory, an input that is a
// directory, unreadable or empty. Each gets a message that says why and the
// right exit status, and nothing is lost: no partial output, no damaged
// older file, no temporary file left behind.

#include "batch/batchconverter.h"
#include "export/export.h"
#include "model/net.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"

#include "observerutil.h"
#include "processutil.h"
#include "testutil.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace marula {

namespace {

const char SmallPnml[] = R"(<pnml><net id="n">
  <place id="p1"><name><text>In</text></name><graphics><position x="40" y="40"/></graphics></place>
  <transition id="t1"><graphics><position x="140" y="40"/></graphics></transition>
  <arc id="a1" source="p1" target="t1"/>
</net></pnml>)";

const QByteArray Older("the older file, which must survive\n");

// A page of `side` x `side` named places and transitions in a grid, each
// joined to its right neighbour: its pictures take tens of kilobytes in
// every format, more than a nearly full disk has free.
QByteArray gridNet(int side)
{
    QByteArray xml = "<pnml><net id=\"grid\">\n";
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const QByteArray id = QByteArray::number(row) + '_' + QByteArray::number(column);
            const QByteArray kind = (row + column) % 2 ? "transition" : "place";
            xml += "<" + kind + " id=\"n" + id + "\"><name><text>node " + id + "</text></name><graphics><position x=\""
                   + QByteArray::number(40 + column * 90) + "\" y=\"" + QByteArray::number(40 + row * 70)
                   + "\"/></graphics></" + kind + ">\n";
            if (column > 0)
                xml += "<arc id=\"a" + id + "\" source=\"n" + QByteArray::number(row) + '_'
                       + QByteArray::number(column - 1) + "\" target=\"n" + id + "\"/>\n";
        }
    }
    return xml + "</net></pnml>\n";
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A file system of 64 KiB of its own at `dir` for the life of the object,
// so that a test can fill it up or make it read-only. Mounting needs root
// (and, in a container, the right to mount); without it the test skips.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &dir, const QByteArray &size = "64k")
        : m_dir(dir)
        , m_size(size)
    {
#ifdef Q_OS_LINUX
        m_mounted = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=" + size) == 0;
#endif
    }
    ~SmallDisk()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
#endif
    }
    Q_DISABLE_COPY_MOVE(SmallDisk)

    bool mounted() const { return m_mounted; }

    // Writes a filler file until the disk takes no more.
    bool fill() const
    {
        QFile filler(m_dir + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        // Not even one more byte.
        return filler.write("x", 1) != 1;
    }

    // Fills the disk, then frees `bytes` (whole pages) of it again: a
    // writer then gets part of what it writes onto the disk before it fails.
    bool leaveFree(qint64 bytes) const
    {
        if (!fill())
            return false;
        QFile filler(m_dir + QStringLiteral("/filler"));
        return bytes == 0 || filler.resize(std::max<qint64>(0, filler.size() - bytes));
    }

    bool makeReadOnly() const
    {
#ifdef Q_OS_LINUX
        return ::mount("tmpfs", QFile::encodeName(m_dir).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                       ("size=" + m_size).constData())
               == 0;
#else
        return false;
#endif
    }

private:
    QString m_dir;
    QByteArray m_size;
    bool m_mounted = false;
};

#define MOUNT_OR_SKIP(disk)                                                                                \
    do {                                                                                                   \
        if (!(disk).mounted())                                                                             \
            QSKIP("Cannot mount a small tmpfs here (needs root and the right to mount); not tested.");     \
    } while (false)

using Writer = std::function<bool(Net *, const DrawProps *, const QString &, QString *)>;

Writer imageWriter(const char *format)
{
    const QString name = QString::fromLatin1(format);
    return [name](Net *net, const DrawProps *props, const QString &path, QString *error) {
        return Export::writeImage(net, props, path, name, error);
    };
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class QuietObserver : public ScriptedObserverBase
{
public:
    bool createOutputDirectory(const QString &) override { return true; }
    void outputDirectoryNotCreated(const QString &) override { }
    void inputUnreadable(const QString &, const QString &) override { }
};

} // namespace

} // namespace marula
Q_DECLARE_METATYPE(marula::Writer)
namespace marula {

class tst_BadFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writerOnFullDisk_data();
    void writerOnFullDisk();
    void converterOnFullDisk_data();
    void converterOnFullDisk();
    void dumpToFullDevice();
    void dumpToClosedPipe();
    void settingsOnFullDisk_data();
    void settingsOnFullDisk();
    void imageWiderThanItsFormat_data();
    void imageWiderThanItsFormat();
    void interruptedExportLeavesNoTemporaryFiles_data();
    void interruptedExportLeavesNoTemporaryFiles();
    void collidingNamesGetTheirOwnFiles_data();
    void collidingNamesGetTheirOwnFiles();
    void readOnlyOutput_data();
    void readOnlyOutput();
    void badPaths_data();
    void badPaths();
    void pipesAreNotReplaced();

private:
    // The environment of a converter whose temporary files go to
    // m_temporary, where the test sees every one of them.
    QProcessEnvironment privateTemporaryFolder() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), m_temporary);
        return environment;
    }

    // Ours among them; Qt keeps a runtime folder there too.
    QStringList temporaryFilesLeft() const { return filesIn(m_temporary).filter(QStringLiteral("marula")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_disk;
    QString m_temporary;
    QString m_input;
};

void tst_BadFiles::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_disk = m_dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkdir(m_disk));
    m_temporary = m_dir->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkdir(m_temporary));
    m_input = m_dir->filePath(QStringLiteral("small.pnml"));
    QVERIFY(writeFile(m_input, SmallPnml));
}

void tst_BadFiles::writerOnFullDisk_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("freeBytes");
    const struct {
        const char *name;
        Writer writer;
        const char *suffix;
    } formats[] = {
        { "PDF", Writer(&Export::writePDF), "pdf" },   { "EPS", Writer(&Export::writeEPS), "eps" },
        { "SVG", Writer(&Export::writeSVG), "svg" },   { "PNG", imageWriter("PNG"), "png" },
        { "JPG", imageWriter("JPG"), "jpg" },
        // Larger than the file's buffer: fails inside the image writer.
        { "BMP", imageWriter("BMP"), "bmp" },
    };
    // A full disk fails the first write; a nearly full one takes part of a
    // write (4,096 of 31,666 bytes, say) and fails the rest.
    for (const auto &format : formats) {
        for (const int free : { 0, 4096, 12288 }) {
            QTest::addRow("%s, %d KiB free", format.name, free / 1024)
                << format.writer << QString::fromLatin1(format.suffix) << free;
        }
    }
}

void tst_BadFiles::writerOnFullDisk()
{
    QFETCH(Writer, writer);
    QFETCH(QString, suffix);
    QFETCH(int, freeBytes);

    const QString input = m_dir->filePath(QStringLiteral("grid.pnml"));
    QVERIFY(writeFile(input, gridNet(12)));
    PnmlReadResult read = readPnmlFile(input);
    QVERIFY(read.net);
    DrawProps props;
    props.setDefaults();
    SmallDisk disk(m_disk, "4m");
    MOUNT_OR_SKIP(disk);

    // The picture fits the empty disk, so what fails below is the full disk;
    // it is larger than what is left free.
    const QString fits = m_disk + QStringLiteral("/fits.") + suffix;
    QString error;
    QVERIFY2(writer(read.net.get(), &props, fits, &error), qPrintable(error));
    QVERIFY2(QFileInfo(fits).size() > freeBytes + 4096, qPrintable(QString::number(QFileInfo(fits).size())));
    QVERIFY(QFile::remove(fits));

    const QString target = m_disk + QStringLiteral("/net.") + suffix;
    QVERIFY(writeFile(target, Older));
    QVERIFY(disk.leaveFree(freeBytes));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export::write")));
    QVERIFY(!writer(read.net.get(), &props, target, &error));
    QCOMPARE(error, systemError(ENOSPC));
    QCOMPARE(readAll(target), Older);
    QCOMPARE(filesIn(m_disk), (QStringList{ QStringLiteral("filler"), QStringLiteral("net.") + suffix }));
}

void tst_BadFiles::converterOnFullDisk_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("older");
    QTest::addColumn<int>("freeBytes");

    for (const int free : { 0, 4096 }) {
        const QByteArray space = free ? QByteArray::number(free / 1024) + " KiB free" : QByteArray("full");
        for (const char *format : { "pdf", "eps", "svg", "png", "jpg" }) {
            QTest::addRow("%s, %s", format, space.constData())
                << QStringList{ QStringLiteral("-o"), QStringLiteral("disk"), QStringLiteral("-f"),
                                QString::fromLatin1(format) }
                << QStringLiteral("grid.") + QString::fromLatin1(format) << free;
        }
        // The images go elsewhere; the document is the one to fail.
        QTest::addRow("LaTeX document, %s", space.constData())
            << QStringList{ QStringLiteral("-o"), QStringLiteral("images"), QStringLiteral("--latex"),
                            QStringLiteral("disk/doc.tex"), QStringLiteral("--latex-sets") }
            << QStringLiteral("doc.tex") << free;
    }
}

void tst_BadFiles::converterOnFullDisk()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, older);
    QFETCH(int, freeBytes);

    // Twenty by twenty nodes: every output, the document with the sets of
    // its transitions too, is larger than the space left.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("grid.pnml")), gridNet(20)));
    SmallDisk disk(m_disk, "4m");
    MOUNT_OR_SKIP(disk);
    QVERIFY(writeFile(m_disk + QLatin1Char('/') + older, Older));
    QVERIFY(disk.leaveFree(freeBytes));

    const ConvertRun run = runConvert(QStringList{ QStringLiteral("-q") } << arguments << QStringLiteral("grid.pnml"),
                                      m_dir->path(), privateTemporaryFolder());
    QCOMPARE(run.exitCode, 1);
    // In our words alone: no "Unknown error", no line of a library.
    QCOMPARE(run.err, QStringLiteral("File ``disk/%1'' could not be written: %2.\n").arg(older, systemError(ENOSPC)));
    QCOMPARE(readAll(m_disk + QLatin1Char('/') + older), Older);
    QStringList left{ QStringLiteral("filler"), older };
    left.sort();
    QCOMPARE(filesIn(m_disk), left);
    QCOMPARE(temporaryFilesLeft(), QStringList());
}

void tst_BadFiles::dumpToFullDevice()
{
    if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
        QSKIP("No writable /dev/full here.");
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(MARULA_CONVERT_EXE), { QStringLiteral("--dump"), QStringLiteral("small.pnml") });
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("Writing the dump of small.pnml failed: %1.").arg(systemError(ENOSPC))),
             qPrintable(err));
}

void tst_BadFiles::dumpToClosedPipe()
{
#ifdef Q_OS_UNIX
    // Standard output is a pipe nobody reads any more: its reading end is
    // closed before the converter starts, so its first write fails.
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    ::close(ends[0]);
    const int writing = ends[1];
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.setChildProcessModifier([writing] { ::dup2(writing, STDOUT_FILENO); });
    process.start(QStringLiteral(MARULA_CONVERT_EXE), { QStringLiteral("--dump"), QStringLiteral("small.pnml") });
    QVERIFY(process.waitForFinished(60000));
    ::close(writing);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QStringLiteral("Writing the dump of small.pnml failed: %1.\n").arg(systemError(EPIPE)));
#else
    QSKIP("Closes a pipe the POSIX way.");
#endif
}

void tst_BadFiles::settingsOnFullDisk_data()
{
    QTest::addColumn<int>("freeBytes");
    QTest::newRow("full") << 0;
    QTest::newRow("4 KiB free") << 4096;
}

void tst_BadFiles::settingsOnFullDisk()
{
    QFETCH(int, freeBytes);

    // The viewer's settings (preferences, recent files, the batch dialog's
    // options) are written through QSettings: on a disk that cannot take
    // them, the older settings stay whole and the failure shows in status().
    SmallDisk disk(m_disk, "1m");
    MOUNT_OR_SKIP(disk);
    const QString path = m_disk + QStringLiteral("/marula.conf");
    {
        QSettings older(path, QSettings::IniFormat);
        older.setValue(QStringLiteral("General/LastPath"), QStringLiteral("/older"));
        older.sync();
        QCOMPARE(older.status(), QSettings::NoError);
    }
    const QByteArray before = readAll(path);
    QVERIFY(before.contains("/older"));
    QVERIFY(disk.leaveFree(freeBytes));

    QSettings settings(path, QSettings::IniFormat);
    // More than the space left: thirty kilobytes of recent files.
    settings.setValue(QStringLiteral("General/RecentFiles"), QString(30000, QLatin1Char('r')));
    settings.sync();
    QCOMPARE(settings.status(), QSettings::AccessError);
    QCOMPARE(readAll(path), before);
    QCOMPARE(filesIn(m_disk), (QStringList{ QStringLiteral("filler"), QStringLiteral("marula.conf") }));
}

void tst_BadFiles::imageWiderThanItsFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("x");
    QTest::addColumn<QString>("message");
    // Each a few hundred megabytes of pixels, within the memory limit, and
    // refused before anything is drawn.
    // The size without labels, which need no placing, is refused already.
    QTest::newRow("PNG beyond libpng's width")
        << QStringLiteral("png") << 1100000
        << QStringLiteral("the picture would be at least 1,100,043 x 63 pixels; PNG takes at most 1,000,000 pixels a "
                          "side; nothing above -z 90 fits");
    QTest::newRow("JPG beyond libjpeg's")
        << QStringLiteral("jpg") << 70000
        << QStringLiteral("the picture would be at least 70,043 x 63 pixels; JPG takes at most 65,500 pixels a side; "
                          "nothing above -z 93 fits");
}

void tst_BadFiles::imageWiderThanItsFormat()
{
    QFETCH(QString, format);
    QFETCH(int, x);
    QFETCH(QString, message);

    // Two places far apart on one line.
    const QByteArray wide = "<pnml><net id=\"n\"><place id=\"a\"><graphics><position x=\"20\" y=\"20\"/></graphics>"
                            "</place><place id=\"b\"><graphics><position x=\""
                            + QByteArray::number(x) + "\" y=\"20\"/></graphics></place></net></pnml>";
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("wide.pnml")), wide));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out")));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("out/wide.") + format), Older));

    const ConvertRun run = runConvert({ QStringLiteral("-q"), QStringLiteral("-f"), format, QStringLiteral("-o"),
                                        QStringLiteral("out"), QStringLiteral("wide.pnml") },
                                      m_dir->path(), privateTemporaryFolder());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QStringLiteral("File ``out/wide.%1'' could not be written: %2.\n").arg(format, message));
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("out/wide.") + format)), Older);
    QCOMPARE(filesIn(m_dir->filePath(QStringLiteral("out"))), QStringList{ QStringLiteral("wide.") + format });
}

void tst_BadFiles::interruptedExportLeavesNoTemporaryFiles_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void tst_BadFiles::interruptedExportLeavesNoTemporaryFiles()
{
#ifdef Q_OS_UNIX
    QFETCH(int, signalNumber);

    // Large enough that its EPS takes a while: the signal comes while the
    // temporary PDF of the EPS is there.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("grid.pnml")), gridNet(70)));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out")));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("out/grid.eps")), Older));
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.setProcessEnvironment(privateTemporaryFolder());
    process.start(QStringLiteral(MARULA_CONVERT_EXE),
                  { QStringLiteral("-f"), QStringLiteral("eps"), QStringLiteral("-o"), QStringLiteral("out"),
                    QStringLiteral("grid.pnml") });
    QVERIFY(process.waitForStarted());
    // Once it holds a byte, it is registered for removal.
    const auto temporaryPdf = [this] {
        const QStringList files = temporaryFilesLeft();
        return !files.isEmpty() && QFileInfo(m_temporary + QLatin1Char('/') + files.first()).size() > 0;
    };
    // Looked for as often as the event loop turns, so that it is not missed.
    bool seen = false;
    while (!seen && process.state() == QProcess::Running) {
        seen = temporaryPdf();
        QCoreApplication::processEvents();
    }
    if (!seen)
        QSKIP("The EPS was written before its temporary file was seen; not tested.");
    QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
    QVERIFY(process.waitForFinished(60000));
    // Ended by the signal, as without our handler, and nothing left.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(temporaryFilesLeft(), QStringList());
    QCOMPARE(filesIn(m_dir->filePath(QStringLiteral("out"))), QStringList{ QStringLiteral("grid.eps") });
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("out/grid.eps"))), Older);
#else
    QSKIP("Sends signals the POSIX way.");
#endif
}

void tst_BadFiles::collidingNamesGetTheirOwnFiles_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::newRow("one job") << QStringLiteral("1");
    QTest::newRow("four jobs") << QStringLiteral("4");
}

void tst_BadFiles::collidingNamesGetTheirOwnFiles()
{
    QFETCH(QString, jobs);

    // Pages "a/b" and "a_b" of one file, and two inputs of one name from
    // two folders: every picture is written, none over another, the later
    // ones under a numbered name, and the run says so.
    const QByteArray pages = R"(<pnml><net id="n"><place id="p"/>
      <page id="g1"><name><text>a/b</text></name><place id="q1"><name><text>slash</text></name></place></page>
      <page id="g2"><name><text>a_b</text></name><place id="q2"><name><text>underscore</text></name></place></page>
    </net></pnml>)";
    const QDir dir(m_dir->path());
    QVERIFY(dir.mkpath(QStringLiteral("one")) && dir.mkpath(QStringLiteral("two")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("pages.pnml")), pages));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("one/small.pnml")), SmallPnml));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("two/small.pnml")), gridNet(2)));

    const ConvertRun run = runConvert({ QStringLiteral("-j"), jobs, QStringLiteral("-f"), QStringLiteral("svg"),
                                        QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("--latex"),
                                        QStringLiteral("out/doc.tex"), QStringLiteral("pages.pnml"),
                                        QStringLiteral("one/small.pnml"), QStringLiteral("two/small.pnml") },
                                      m_dir->path(), privateTemporaryFolder());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QStringLiteral("Wrote ``out/pages.svg''.\n"
                                     "Wrote ``out/pages_a_b.svg''.\n"
                                     "An earlier picture of this run is named ``out/pages_a_b''; the pictures of "
                                     "``pages_a_b'' are named ``out/pages_a_b-2'' instead.\n"
                                     "Wrote ``out/pages_a_b-2.svg''.\n"
                                     "Wrote ``out/small.svg''.\n"
                                     "An earlier picture of this run is named ``out/small''; the pictures of "
                                     "``small'' are named ``out/small-2'' instead.\n"
                                     "Wrote ``out/small-2.svg''.\n"
                                     "Wrote ``out/doc.tex''.\n"));
    QCOMPARE(filesIn(dir.filePath(QStringLiteral("out"))),
             (QStringList{ QStringLiteral("doc.tex"), QStringLiteral("pages.svg"), QStringLiteral("pages_a_b-2.svg"),
                           QStringLiteral("pages_a_b.svg"), QStringLiteral("small-2.svg"),
                           QStringLiteral("small.svg") }));
    // Each picture is its own net's.
    QVERIFY(readAll(dir.filePath(QStringLiteral("out/pages_a_b.svg"))).contains("slash</text>"));
    QVERIFY(readAll(dir.filePath(QStringLiteral("out/pages_a_b-2.svg"))).contains("underscore</text>"));
    QVERIFY(readAll(dir.filePath(QStringLiteral("out/small-2.svg"))).contains("node 1_1"));
    QVERIFY(!readAll(dir.filePath(QStringLiteral("out/small.svg"))).contains("node 1_1"));
    // The document shows each picture under its own name.
    const QByteArray document = readAll(dir.filePath(QStringLiteral("out/doc.tex")));
    for (const char *image : { "{pages_a_b}", "{pages_a_b-2}", "{small}", "{small-2}" })
        QVERIFY2(document.contains(QByteArray("\\includegraphics") + image), image);
}

void tst_BadFiles::readOnlyOutput_data()
{
    QTest::addColumn<QString>("outputDir");
    QTest::addColumn<QString>("message");

    QTest::newRow("older image in a read-only directory")
        << QStringLiteral("disk") << QStringLiteral("File ``disk/small.pdf'' could not be written: ");
    QTest::newRow("missing directory below a read-only one")
        << QStringLiteral("disk/new") << QStringLiteral("Cannot create directory disk/new");
}

void tst_BadFiles::readOnlyOutput()
{
    QFETCH(QString, outputDir);
    QFETCH(QString, message);

    // Root writes into any directory whatever its permissions; a read-only
    // file system stops everyone.
    SmallDisk disk(m_disk);
    MOUNT_OR_SKIP(disk);
    QVERIFY(writeFile(m_disk + QStringLiteral("/small.pdf"), Older));
    QVERIFY(disk.makeReadOnly());

    const ConvertRun run = runConvert({ QStringLiteral("-o"), outputDir, QStringLiteral("small.pnml") }, m_dir->path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(readAll(m_disk + QStringLiteral("/small.pdf")), Older);
    QCOMPARE(filesIn(m_disk), QStringList{ QStringLiteral("small.pdf") });
}

void tst_BadFiles::badPaths_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("output name is a directory")
        << QStringList{ QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("small.pnml") }
        << QStringLiteral("File ``out/small.pdf'' could not be written: ");
    QTest::newRow("input is a directory") << QStringList{ QStringLiteral("folder.pnml") }
                                          << QStringLiteral("Cannot read file folder.pnml:\n");
    QTest::newRow("empty input") << QStringList{ QStringLiteral("empty.pnml") }
                                 << QStringLiteral("Parsing of input file empty.pnml failed: Parse error at line 1, "
                                                   "column 1:\nPremature end of document.\n");
    QTest::newRow("net with nothing to draw")
        << QStringList{ QStringLiteral("blank.pnml") }
        << QStringLiteral("Nothing to convert in blank.pnml: its net holds no places, transitions, pages, arcs or "
                          "comments.\n");
    QTest::newRow("no net") << QStringList{ QStringLiteral("nonet.pnml") }
                            << QStringLiteral("Nothing to convert in nonet.pnml: the file holds no net.\n");
    QTest::newRow("unreadable input") << QStringList{ QStringLiteral("secret.pnml") }
                                      << QStringLiteral("Cannot read file secret.pnml:\n");
}

void tst_BadFiles::badPaths()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const QDir dir(m_dir->path());
    QVERIFY(dir.mkpath(QStringLiteral("out/small.pdf")));
    QVERIFY(dir.mkdir(QStringLiteral("folder.pnml")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("empty.pnml")), QByteArray()));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("blank.pnml")), "<pnml><net id=\"n\"/></pnml>"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("nonet.pnml")), "<pnml/>"));
    const QString secret = dir.filePath(QStringLiteral("secret.pnml"));
    QVERIFY(writeFile(secret, SmallPnml));
    QVERIFY(QFile::setPermissions(secret, QFileDevice::WriteOwner));
    if (arguments.contains(QStringLiteral("secret.pnml")) && QFile(secret).open(QIODevice::ReadOnly))
        QSKIP("Every file is readable here (running as root); not tested.");
    const QStringList before = filesIn(m_dir->path());

    const ConvertRun run = runConvert(arguments, m_dir->path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("..")), qPrintable(run.err));
    // Nothing written, nothing left behind; the directory in the way stays.
    QCOMPARE(filesIn(m_dir->path()), before);
    QCOMPARE(filesIn(dir.filePath(QStringLiteral("out"))), QStringList{ QStringLiteral("small.pdf") });
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("out/small.pdf"))).isDir());
}

void tst_BadFiles::pipesAreNotReplaced()
{
#ifdef Q_OS_LINUX
    // Writing through a temporary file would rename it over the pipe (or a
    // device such as /dev/null). An image refuses; the LaTeX document, which
    // may well go to a pipe, is written into it.
    const QString imagePipe = m_dir->filePath(QStringLiteral("small.pdf"));
    const QString documentPipe = m_dir->filePath(QStringLiteral("doc.tex"));
    QCOMPARE(::mkfifo(QFile::encodeName(imagePipe).constData(), 0600), 0);
    QCOMPARE(::mkfifo(QFile::encodeName(documentPipe).constData(), 0600), 0);
    // Held open for reading and writing, so that opening it never blocks.
    const int reader = ::open(QFile::encodeName(documentPipe).constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(reader >= 0);

    PnmlReadResult read = readPnmlFile(m_input);
    QVERIFY(read.net);
    DrawProps props;
    props.setDefaults();
    QString error;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Export::writePDF.*not a regular file")));
    QVERIFY(!Export::writePDF(read.net.get(), &props, imagePipe, &error));
    QCOMPARE(error, QStringLiteral("not a regular file"));

    BatchJob job;
    job.files = QStringList{ m_input };
    job.outputDir = m_dir->filePath(QStringLiteral("img"));
    job.formats = QStringList{ QStringLiteral("SVG") };
    job.props.setDefaults();
    job.latex.enabled = true;
    job.latex.file = documentPipe;
    QuietObserver observer;
    BatchConverter converter(job, &observer);
    QVERIFY2(converter.run().succeeded(), qPrintable(observer.lines.join(QLatin1Char('\n'))));
    QByteArray document(65536, '\0');
    const ssize_t size = ::read(reader, document.data(), size_t(document.size()));
    ::close(reader);
    QVERIFY(size > 0);
    document.truncate(size);
    QVERIFY(document.startsWith("\\documentclass"));
    QVERIFY(document.endsWith("\\end{document}\n"));

    for (const QString &pipe : { imagePipe, documentPipe }) {
        const QFileInfo info(pipe);
        QVERIFY2(info.exists() && !info.isFile(), qPrintable(pipe));
    }
#else
    QSKIP("Makes pipes the POSIX way.");
#endif
}

} // namespace marula

QTEST_MAIN(marula::tst_BadFiles)
#include "tst_badfiles.moc"
