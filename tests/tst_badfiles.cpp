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
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char SmallPnml[] = R"(<pnml><net id="n">
  <place id="p1"><name><text>In</text></name><graphics><position x="40" y="40"/></graphics></place>
  <transition id="t1"><graphics><position x="140" y="40"/></graphics></transition>
  <arc id="a1" source="p1" target="t1"/>
</net></pnml>)";

const QByteArray Older("the older file, which must survive\n");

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
    explicit SmallDisk(const QString &dir)
        : m_dir(dir)
    {
#ifdef Q_OS_LINUX
        m_mounted = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=64k") == 0;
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

    bool makeReadOnly() const
    {
#ifdef Q_OS_LINUX
        return ::mount("tmpfs", QFile::encodeName(m_dir).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k")
               == 0;
#else
        return false;
#endif
    }

private:
    QString m_dir;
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

Q_DECLARE_METATYPE(Writer)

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
    void readOnlyOutput_data();
    void readOnlyOutput();
    void badPaths_data();
    void badPaths();
    void pipesAreNotReplaced();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_disk;
    QString m_input;
};

void tst_BadFiles::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_disk = m_dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkdir(m_disk));
    m_input = m_dir->filePath(QStringLiteral("small.pnml"));
    QVERIFY(writeFile(m_input, SmallPnml));
}

void tst_BadFiles::writerOnFullDisk_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("PDF") << Writer(&Export::writePDF) << QStringLiteral("pdf");
    QTest::newRow("EPS") << Writer(&Export::writeEPS) << QStringLiteral("eps");
    QTest::newRow("SVG") << Writer(&Export::writeSVG) << QStringLiteral("svg");
    QTest::newRow("PNG") << imageWriter("PNG") << QStringLiteral("png");
    QTest::newRow("JPG") << imageWriter("JPG") << QStringLiteral("jpg");
    // Larger than the file's buffer: fails inside the image writer.
    QTest::newRow("BMP") << imageWriter("BMP") << QStringLiteral("bmp");
}

void tst_BadFiles::writerOnFullDisk()
{
    QFETCH(Writer, writer);
    QFETCH(QString, suffix);

    PnmlReadResult read = readPnmlFile(m_input);
    QVERIFY(read.net);
    DrawProps props;
    props.setDefaults();
    SmallDisk disk(m_disk);
    MOUNT_OR_SKIP(disk);

    // The picture fits the empty disk, so what fails below is the full disk.
    const QString fits = m_disk + QStringLiteral("/fits.") + suffix;
    QString error;
    QVERIFY2(writer(read.net.get(), &props, fits, &error), qPrintable(error));
    QVERIFY(QFile::remove(fits));

    const QString target = m_disk + QStringLiteral("/net.") + suffix;
    QVERIFY(writeFile(target, Older));
    QVERIFY(disk.fill());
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
    QTest::addColumn<QString>("message");

    QTest::newRow("PDF") << QStringList{ QStringLiteral("-o"), QStringLiteral("disk") } << QStringLiteral("small.pdf")
                         << QStringLiteral("File ``disk/small.pdf'' could not be written: %1.");
    QTest::newRow("PNG") << QStringList{ QStringLiteral("-o"), QStringLiteral("disk"), QStringLiteral("-f"),
                                         QStringLiteral("png") }
                         << QStringLiteral("small.png") << QStringLiteral("File ``disk/small.png'' could not be written: %1.");
    QTest::newRow("LaTeX document") << QStringList{ QStringLiteral("--latex"), QStringLiteral("disk/doc.tex") }
                                    << QStringLiteral("doc.tex")
                                    << QStringLiteral("File ``disk/doc.tex'' could not be written: %1.");
}

void tst_BadFiles::converterOnFullDisk()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, older);
    QFETCH(QString, message);

    SmallDisk disk(m_disk);
    MOUNT_OR_SKIP(disk);
    QVERIFY(writeFile(m_disk + QLatin1Char('/') + older, Older));
    QVERIFY(disk.fill());

    const ConvertRun run = runConvert(QStringList{ QStringLiteral("-q") } << arguments << QStringLiteral("small.pnml"),
                                      m_dir->path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message.arg(systemError(ENOSPC))), qPrintable(run.err));
    QCOMPARE(readAll(m_disk + QLatin1Char('/') + older), Older);
    QStringList left{ QStringLiteral("filler"), older };
    left.sort();
    QCOMPARE(filesIn(m_disk), left);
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

QTEST_MAIN(tst_BadFiles)
#include "tst_badfiles.moc"
