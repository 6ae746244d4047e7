#include "batch/batchconverter.h"
#include "batch/batchobserver.h"

#include "observerutil.h"

#include "testutil.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

namespace marula {

namespace {

// A place and two pages at the top; "Check stock" holds a place, a
// transition performed by a clerk and two pages, one without a name (known by its id
// p3) and one named "In/Out"; "Empty" holds nothing.
const char HierarchyPnml[] = R"(<?xml version="1.0"?>
<pnml><net id="n">
  <place id="p1"><name><text>Start</text></name><graphics><position x="40" y="40"/></graphics></place>
  <page id="pg1"><name><text>Check stock</text></name><graphics><position x="140" y="40"/></graphics>
    <place id="p2"><name><text>Shelf</text></name><graphics><position x="40" y="140"/></graphics></place>
    <toolspecific tool="Marula" version="1.0">
      <role id="clerk"><name><text>Clerk</text></name></role>
    </toolspecific>
    <transition id="t1"><name><text>Count</text></name><graphics><position x="40" y="40"/></graphics>
      <toolspecific tool="Marula" version="1.0"><actor><role ref="clerk"/></actor></toolspecific>
    </transition>
    <page id="p3"><graphics><position x="140" y="40"/></graphics>
      <place id="p4"><graphics><position x="40" y="40"/></graphics></place>
    </page>
    <page id="pg5"><name><text>In/Out</text></name><graphics><position x="240" y="40"/></graphics>
      <place id="p6"><graphics><position x="40" y="40"/></graphics></place>
    </page>
  </page>
  <page id="pg2"><name><text>Empty</text></name><graphics><position x="240" y="40"/></graphics></page>
</net></pnml>
)";

// A net of a place and a transition named Count, wrapped in `levels`
// pages that hold nothing else, the outermost named Main; `beside` adds a
// place beside the outermost page.
QByteArray wrappedNet(int levels, bool beside = false)
{
    QByteArray xml = "<pnml><net id=\"n\">";
    if (beside)
        xml += "<place id=\"q\"><graphics><position x=\"40\" y=\"40\"/></graphics></place>";
    for (int level = 0; level < levels; ++level) {
        xml += "<page id=\"pg" + QByteArray::number(level) + "\">";
        if (level == 0)
            xml += "<name><text>Main</text></name>";
    }
    xml += "<place id=\"p1\"><graphics><position x=\"40\" y=\"40\"/></graphics></place>"
           "<transition id=\"t1\"><name><text>Count</text></name><graphics><position x=\"140\" y=\"40\"/>"
           "</graphics></transition><arc id=\"a1\" source=\"p1\" target=\"t1\"/>";
    for (int level = 0; level < levels; ++level)
        xml += "</page>";
    return xml + "</net></pnml>\n";
}

const char SmallPnml[] = R"(<pnml><net id="n">
  <place id="p1"><graphics><position x="40" y="40"/></graphics></place>
  <transition id="t1"><graphics><position x="140" y="40"/></graphics></transition>
</net></pnml>
)";

// Records the outputs of a run as "written NAME", "failed NAME" or
// "kept NAME"; agrees to create directories as its script says.
class ScriptedObserver : public ScriptedObserverBase
{
public:
    void outputFinished(const QString &path, Outcome outcome, const QString &) override
    {
        const char *mark = outcome == Outcome::Written ? "written " : outcome == Outcome::Failed ? "failed " : "kept ";
        outputs.append(QString::fromLatin1(mark) + QFileInfo(path).fileName());
    }
    bool createOutputDirectory(const QString &) override { return nextAnswer(); }
    void outputDirectoryNotCreated(const QString &) override { }
    void inputUnreadable(const QString &, const QString &) override { }

    QStringList outputs;
};

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList captures(const QString &text, const QString &pattern)
{
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured(1));
    return found;
}

// Stops the run when it is asked whether to replace an image, and says yes.
class StoppingObserver : public ScriptedObserver
{
public:
    bool replaceFile(const QString &path, FileKind kind) override
    {
        if (kind == FileKind::Image)
            converter->requestStop();
        return ScriptedObserver::replaceFile(path, kind);
    }

    BatchConverter *converter = nullptr;
};

const QString Preamble = QStringLiteral("\\documentclass[10pt]{article}\n\\usepackage{a4wide}\n"
                                        "\\usepackage{graphicx}\n\n\\begin{document}\n");

} // namespace

class tst_BatchRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void documentOfARun();
    void emptyFileList();
    void documentReplacedWhenAsked();
    void documentDeviceFull();
    void documentWriteFailsMidRun();
    void questionsInTheOrderOfTheFiles();
    void lonePageWrappers_data();
    void lonePageWrappers();
    void stoppedMidFile();

private:
    BatchJob job(const QStringList &files) const;
    QString input(const QString &name, const char *pnml) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_BatchRun::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

BatchJob tst_BatchRun::job(const QStringList &files) const
{
    BatchJob job;
    job.files = files;
    job.outputDir = m_dir->filePath(QStringLiteral("out/img"));
    job.formats = { QStringLiteral("PDF") };
    job.props.setDefaults();
    job.latex.enabled = true;
    job.latex.file = m_dir->filePath(QStringLiteral("out/preview.tex"));
    return job;
}

QString tst_BatchRun::input(const QString &name, const char *pnml) const
{
    const QString path = m_dir->filePath(name);
    return writeFile(path, pnml) ? path : QString();
}

void tst_BatchRun::documentOfARun()
{
    const QString orders = input(QStringLiteral("orders.pnml"), HierarchyPnml);
    BatchJob documented = job({ orders });
    documented.delimiter = QStringLiteral(" - ");
    documented.latex.printRoles = true;
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out")));
    ScriptedObserver observer;
    BatchConverter converter(documented, &observer);
    QVERIFY(converter.run().succeeded());

    // The blanks of the delimiter become "_" in file names; captions and
    // sections keep the names, slash included. The empty page has no block.
    QCOMPARE(observer.outputs,
             (QStringList{ QStringLiteral("written orders.pdf"), QStringLiteral("written orders_-_Check_stock.pdf"),
                           QStringLiteral("written orders_-_Check_stock_-_p3.pdf"),
                           QStringLiteral("written orders_-_Check_stock_-_In_Out.pdf"),
                           QStringLiteral("written preview.tex") }));
    const QString document = readText(documented.latex.file);
    QVERIFY(document.startsWith(Preamble));
    QVERIFY(document.endsWith(QStringLiteral("\\clearpage\n\n\\end{document}\n")));
    QCOMPARE(captures(document, QStringLiteral("\\\\caption{(.*)}")),
             (QStringList{ QStringLiteral("orders"), QStringLiteral("orders - Check stock"),
                           QStringLiteral("orders - Check stock - p3"), QStringLiteral("orders - Check stock - In/Out") }));
    QCOMPARE(captures(document, QStringLiteral("\\\\section{(.*)}")),
             captures(document, QStringLiteral("\\\\caption{(.*)}")));
    QCOMPARE(captures(document, QStringLiteral("\\\\subsection{(.*)}")), QStringList{ QStringLiteral("Count") });
    QVERIFY(document.contains(QStringLiteral("\\subsection{Count}\n{\\bf Roles} Clerk\\\\\n\\clearpage\n")));

    // Each image is found from the document's directory by the name given.
    const QStringList references = captures(document, QStringLiteral("\\\\includegraphics{(.*)}"));
    QCOMPARE(references.size(), 4);
    for (const QString &reference : references) {
        QVERIFY2(reference.startsWith(QStringLiteral("img/")), qPrintable(reference));
        QVERIFY2(QFile::exists(m_dir->filePath(QStringLiteral("out/") + reference + QStringLiteral(".pdf"))),
                 qPrintable(reference));
    }
}

void tst_BatchRun::emptyFileList()
{
    BatchJob nothing = job({});
    nothing.outputDir = m_dir->path();
    nothing.latex.file = m_dir->filePath(QStringLiteral("preview.tex"));
    ScriptedObserver observer;
    BatchConverter converter(nothing, &observer);
    QVERIFY(converter.run().succeeded());
    QCOMPARE(readText(nothing.latex.file), Preamble + QStringLiteral("\\end{document}\n"));
    QCOMPARE(observer.lines, QStringList{ QStringLiteral("H Done!") });
    QCOMPARE(observer.progressValues, (QList<int>{ 0, 100 }));
}

void tst_BatchRun::documentReplacedWhenAsked()
{
    const QString small = input(QStringLiteral("small.pnml"), SmallPnml);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out")));
    BatchJob asking = job({ small });
    asking.overwrite = BatchJob::Overwrite::Ask;
    QVERIFY(writeFile(asking.latex.file, "an older document"));
    ScriptedObserver observer;
    observer.answers = { true };
    BatchConverter converter(asking, &observer);
    QVERIFY(converter.run().succeeded());
    QCOMPARE(observer.questions, QStringList{ QStringLiteral("replace document preview.tex") });
    QCOMPARE(observer.outputs,
             (QStringList{ QStringLiteral("written small.pdf"), QStringLiteral("written preview.tex") }));
    const QString document = readText(asking.latex.file);
    QVERIFY(document.startsWith(Preamble));
    QVERIFY(document.contains(QStringLiteral("\\includegraphics{img/small}")));
}

void tst_BatchRun::documentDeviceFull()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("There is no /dev/full to fail the writes.");
    const QString small = input(QStringLiteral("small.pnml"), SmallPnml);
    BatchJob full = job({ small });
    full.latex.file = QStringLiteral("/dev/full");
    ScriptedObserver observer;
    BatchConverter converter(full, &observer);
    const BatchSummary summary = converter.run();

    // Not even the preamble went in: the run stops before any image.
    QVERIFY(summary.stopped);
    QCOMPARE(observer.lines.size(), 1);
    QVERIFY2(observer.lines.first().startsWith(QStringLiteral("E Writing the LaTeX file ``/dev/full'' failed: ")),
             qPrintable(observer.lines.first()));
    QCOMPARE(observer.outputs, QStringList{ QStringLiteral("failed full") });
    QCOMPARE(observer.progressValues, QList<int>{ 0 });
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("out/img/small.pdf"))));
}

void tst_BatchRun::documentWriteFailsMidRun()
{
#ifdef Q_OS_LINUX
    const QString orders = input(QStringLiteral("orders.pnml"), HierarchyPnml);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out")));
    BatchJob limited = job({ orders });
    // Only the document is written, so the limit on file sizes meets it alone.
    limited.formats.clear();

    // The preamble fits, the first block does not.
    rlimit previous;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = rlim_t(Preamble.size() + 40);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    ScriptedObserver observer;
    BatchConverter converter(limited, &observer);
    const BatchSummary summary = converter.run();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    // Reported once; the walk itself goes on to the end.
    QVERIFY(!summary.stopped);
    QCOMPARE(summary.failed, 1);
    const QStringList failures = observer.lines.filter(QStringLiteral("E Writing the LaTeX file"));
    QCOMPARE(failures.size(), 1);
    QVERIFY(failures.first().endsWith(QStringLiteral(". The document was not saved.")));
    QCOMPARE(observer.outputs, QStringList{ QStringLiteral("failed preview.tex") });
    QCOMPARE(observer.lines.last(), QStringLiteral("H Done!"));
    QCOMPARE(observer.lines.filter(QStringLiteral("Exporting page")).size(), 4);
#else
    QSKIP("Limits file sizes the Linux way.");
#endif
}

void tst_BatchRun::questionsInTheOrderOfTheFiles()
{
    // Every image exists; with several jobs the workers ask at about the
    // same time, and the questions still come one by one in the order of
    // one job, each answer going to the file it was asked about.
    QStringList files;
    for (const char *name : { "a.pnml", "b.pnml", "c.pnml", "d.pnml", "e.pnml" })
        files.append(input(QString::fromLatin1(name), HierarchyPnml));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("out/img"))));
    const QList<bool> answers{ false, true, true, false, false, true, false, true, true, true };
    QStringList lines[2];
    QStringList questions[2];
    QStringList outputs[2];
    for (int run = 0; run < 2; ++run) {
        BatchJob asking = job(files);
        asking.latex.enabled = false;
        asking.overwrite = BatchJob::Overwrite::Ask;
        asking.jobs = run == 0 ? 1 : 4;
        for (const QString &file : std::as_const(files)) {
            for (const char *net : { "", "_Check_stock", "_Check_stock_p3", "_Check_stock_In_Out" })
                QVERIFY(writeFile(m_dir->filePath(QStringLiteral("out/img/%1%2.pdf")
                                                      .arg(QFileInfo(file).baseName(), QLatin1String(net))),
                                  "older"));
        }
        ScriptedObserver observer;
        observer.answers = answers;
        BatchConverter converter(asking, &observer);
        const BatchSummary summary = converter.run();
        QCOMPARE(summary.written + summary.kept, 20);
        lines[run] = observer.lines;
        questions[run] = observer.questions;
        outputs[run] = observer.outputs;
    }
    QCOMPARE(questions[0].size(), 20);
    QCOMPARE(questions[0].first(), QStringLiteral("replace a.pdf"));
    QCOMPARE(questions[0].last(), QStringLiteral("replace e_Check_stock_In_Out.pdf"));
    QCOMPARE(questions[1], questions[0]);
    QCOMPARE(outputs[1], outputs[0]);
    QCOMPARE(outputs[0].mid(0, 3), (QStringList{ QStringLiteral("kept a.pdf"), QStringLiteral("written a_Check_stock.pdf"),
                                                 QStringLiteral("written a_Check_stock_p3.pdf") }));
    QCOMPARE(lines[1], lines[0]);
}

void tst_BatchRun::stoppedMidFile()
{
    // Three files, one at a time; the first one's PDF replaces an older one,
    // and the question about it stops the run: the worker waits for the
    // answer, so what was started when the stop came is known.
    const QStringList files{ input(QStringLiteral("small.pnml"), SmallPnml),
                             input(QStringLiteral("other.pnml"), SmallPnml),
                             input(QStringLiteral("third.pnml"), SmallPnml) };
    BatchJob stopped = job(files);
    stopped.formats = { QStringLiteral("PDF"), QStringLiteral("EPS") };
    stopped.overwrite = BatchJob::Overwrite::Ask;
    stopped.jobs = 1;
    QVERIFY(QDir().mkpath(stopped.outputDir));
    QVERIFY(writeFile(stopped.latex.file, "an older document"));
    const QString picture = m_dir->filePath(QStringLiteral("out/img/small.pdf"));
    QVERIFY(writeFile(picture, "an older picture"));
    StoppingObserver observer;
    BatchConverter converter(stopped, &observer);
    observer.converter = &converter;
    const BatchSummary summary = converter.run();

    // The output being written when the stop came is whole; nothing else
    // was started, and the document kept its older text.
    QVERIFY(summary.cancelled);
    QVERIFY(!summary.succeeded());
    QCOMPARE(summary.filesSkipped, 3);
    QCOMPARE(summary.written, 1);
    QCOMPARE(observer.outputs, QStringList{ QStringLiteral("written small.pdf") });
    QVERIFY(readText(picture).startsWith(QStringLiteral("%PDF")));
    QCOMPARE(QDir(stopped.outputDir).entryList(QDir::Files | QDir::Hidden), QStringList{ QStringLiteral("small.pdf") });
    QCOMPARE(readText(stopped.latex.file), QStringLiteral("an older document"));
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{ QStringLiteral("preview.tex") });
    QVERIFY(observer.lines.contains(QStringLiteral("E Stopped: the other outputs of this file were not written.")));
    QVERIFY(observer.lines.contains(
        QStringLiteral("E The LaTeX file ``%1'' was not saved: the run was stopped.").arg(stopped.latex.file)));
    QCOMPARE(observer.lines.filter(QStringLiteral("other.pnml")), QStringList());
    QCOMPARE(BatchConverter::summaryText(summary),
             QStringLiteral("Stopped after 0 of 3 files: 0 converted, 0 failed, 3 skipped; "
                            "outputs: 1 written, 0 failed, 0 kept."));
}

void tst_BatchRun::lonePageWrappers_data()
{
    QTest::addColumn<QByteArray>("pnml");
    QTest::addColumn<bool>("pages");
    QTest::addColumn<QStringList>("images"); // the names written, in order; the last one shows the net

    QTest::newRow("one page around the net") << wrappedNet(1) << true << QStringList{ QStringLiteral("w_Main") };
    QTest::newRow("a page in a page around the net")
        << wrappedNet(2) << true << QStringList{ QStringLiteral("w_Main_pg1") };
    QTest::newRow("three levels") << wrappedNet(3) << true << QStringList{ QStringLiteral("w_Main_pg1_pg2") };
    // Without its pages, the one picture of the file is the net inside.
    QTest::newRow("without pages") << wrappedNet(2) << false << QStringList{ QStringLiteral("w") };
    QTest::newRow("a page beside a place is drawn")
        << wrappedNet(1, true) << true << QStringList{ QStringLiteral("w"), QStringLiteral("w_Main") };
}

// A top level that is only a page wrapped around the net gives no picture
// of one box, at any depth, in the images or the document; the pages
// inside keep their names.
void tst_BatchRun::lonePageWrappers()
{
    QFETCH(QByteArray, pnml);
    QFETCH(bool, pages);
    QFETCH(QStringList, images);

    const QString path = m_dir->filePath(QStringLiteral("w.pnml"));
    QVERIFY(writeFile(path, pnml));
    BatchJob wrapped = job({ path });
    wrapped.exportPages = pages;
    wrapped.formats = { QStringLiteral("PNG") };
    ScriptedObserver observer;
    BatchConverter converter(wrapped, &observer);
    QVERIFY(converter.run().succeeded());

    QStringList outputs;
    for (const QString &image : std::as_const(images))
        outputs.append(QStringLiteral("written ") + image + QStringLiteral(".png"));
    outputs.append(QStringLiteral("written preview.tex"));
    QCOMPARE(observer.outputs, outputs);
    QStringList figures;
    for (const QString &image : std::as_const(images))
        figures.append(QStringLiteral("img/") + image);
    QCOMPARE(captures(readText(wrapped.latex.file), QStringLiteral("\\\\includegraphics{(.*)}")), figures);
    // The net's two nodes lie 100 units apart: a picture wider than that
    // and their sizes, not one box.
    const QImage net(wrapped.outputDir + QLatin1Char('/') + images.last() + QStringLiteral(".png"));
    QVERIFY2(net.width() > 100 + 20 / 2 + 32 / 2, qPrintable(QString::number(net.width())));
}

} // namespace marula

QTEST_MAIN(marula::tst_BatchRun)
#include "tst_batchrun.moc"
