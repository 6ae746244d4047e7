// The program entry is tested in child processes: this test program runs
// itself with "--child MODE ARGS...", and the child runs the viewer's real
// entry (marulaMain) with ARGS, watched by a timer that reports what the
// user would see on standard output and then ends the run.
#include "app/mainwindow.h"
#include "app/marulaapplication.h"

#include <QAction>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

namespace marula {

namespace {

QByteArray g_childMode;

class Thrower : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (g_childMode == "throw-bad-alloc")
            throw std::bad_alloc();
        if (g_childMode == "throw-std")
            throw std::runtime_error("boom");
        throw 42;
    }
};

void report(const char *key, const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::printf("%s %s\n", key, escaped.toUtf8().constData());
    std::fflush(stdout);
}

MainWindow *visibleMainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<MainWindow *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

int mainWindowCount()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += qobject_cast<MainWindow *>(widget) ? 1 : 0;
    return count;
}

// Runs in the child once the application object exists.
void watchChild()
{
    auto *timer = new QTimer(qApp);
    auto *thrower = new Thrower;
    thrower->setParent(qApp);
    auto thrown = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, [thrower, thrown] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            report("BOX", box->windowTitle());
            report("TEXT", box->text());
            report("ICON", QString::number(box->icon()));
            report("WINDOWS", QString::number(mainWindowCount()));
            box->accept();
            return;
        }
        if (QApplication::activeModalWidget())
            return;
        MainWindow *window = visibleMainWindow();
        // The file named on the command line is read on a worker.
        if (!window || window->isLoading())
            return;
        if (g_childMode == "report") {
            report("TITLE", window->windowTitle());
            report("NET", window->rootNet() ? QStringLiteral("yes") : QStringLiteral("no"));
            report("PRINT", window->findChild<QAction *>(QStringLiteral("actionPrint"))->isEnabled()
                                ? QStringLiteral("enabled")
                                : QStringLiteral("disabled"));
            window->close();
        } else if (!*thrown) {
            *thrown = true;
            QCoreApplication::postEvent(thrower, new QEvent(QEvent::User));
        }
    });
    timer->start(20);
}

int runChild(int argc, char **argv)
{
    g_childMode = argv[2];
    // The viewer sees the program name and what follows the mode.
    QList<char *> arguments { argv[0] };
    for (int i = 3; i < argc; ++i)
        arguments.append(argv[i]);
    arguments.append(nullptr);
    qAddPreRoutine(watchChild);
    return marulaMain(int(arguments.size()) - 1, arguments.data());
}

struct ChildRun {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QMap<QByteArray, QString> lines;
    QByteArray output;
};

} // namespace

class tst_Entry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void criticalProblem_data();
    void criticalProblem();
    void viewerBinaryRuns_data();
    void viewerBinaryRuns();

private:
    QProcessEnvironment childEnvironment() const;
    ChildRun runChildProcess(const QByteArray &mode, const QStringList &arguments);

    QTemporaryDir m_home;
    QString m_netFile;
};

void tst_Entry::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_netFile = QFINDTESTDATA("data/viewer-pages.pnml");
    QVERIFY(!m_netFile.isEmpty());
}

QProcessEnvironment tst_Entry::childEnvironment() const
{
    // The child's settings go to a scratch home, never the developer's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    return environment;
}

ChildRun tst_Entry::runChildProcess(const QByteArray &mode, const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(childEnvironment());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  QStringList { QStringLiteral("--child"), QString::fromLatin1(mode) } + arguments);
    ChildRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    run.output = process.readAllStandardOutput();
    for (const QByteArray &line : run.output.split('\n')) {
        const int space = line.indexOf(' ');
        if (space > 0 && !run.lines.contains(line.left(space)))
            run.lines.insert(line.left(space), QString::fromUtf8(line.mid(space + 1)));
    }
    return run;
}

void tst_Entry::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("box");

    const QString missing = m_home.filePath(QStringLiteral("missing.pnml"));
    QTest::newRow("no argument") << QStringList() << "Marula" << QString();
    QTest::newRow("one file") << QStringList { m_netFile } << "viewer-pages.pnml - Marula" << QString();
    QTest::newRow("missing file") << QStringList { missing } << "Marula"
                                  << QStringLiteral("Cannot read file %1:\\n").arg(missing);
    QTest::newRow("two files") << QStringList { m_netFile, m_netFile } << "Marula" << QString();
    QTest::newRow("toolkit option before the file")
        << QStringList { QStringLiteral("-style"), QStringLiteral("fusion"), m_netFile }
        << "viewer-pages.pnml - Marula" << QString();
}

void tst_Entry::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, title);
    QFETCH(QString, box);

    const ChildRun run = runChildProcess("report", arguments);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines.value("TITLE"), title);
    const bool loaded = title != QLatin1String("Marula");
    QCOMPARE(run.lines.value("NET"), loaded ? QStringLiteral("yes") : QStringLiteral("no"));
    QCOMPARE(run.lines.value("PRINT"), loaded ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    if (box.isEmpty()) {
        QVERIFY2(!run.lines.contains("BOX"), run.output.constData());
    } else {
        // The load error comes over the window, which stays open.
        QCOMPARE(run.lines.value("BOX"), QStringLiteral("Marula"));
        QVERIFY2(run.lines.value("TEXT").startsWith(box), run.output.constData());
        QCOMPARE(run.lines.value("WINDOWS"), QStringLiteral("1"));
    }
}

void tst_Entry::criticalProblem_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("message");

    QTest::newRow("allocation failure") << QByteArray("throw-bad-alloc")
                                        << "Failed to allocate storage (std::bad_alloc)";
    QTest::newRow("standard exception") << QByteArray("throw-std")
                                        << "Caught unhandled std::exception: ``boom''";
    QTest::newRow("anything else") << QByteArray("throw-other") << "Caught unhandled exception.";
}

void tst_Entry::criticalProblem()
{
    QFETCH(QByteArray, mode);
    QFETCH(QString, message);

    // An exception escapes an event handler while the file is shown.
    const ChildRun run = runChildProcess(mode, QStringList { m_netFile });
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.lines.value("BOX"), QStringLiteral("Marula critical problem"));
    QCOMPARE(run.lines.value("TEXT"), message + QStringLiteral("\\n\\nPlease contact the author about this problem."));
    QCOMPARE(run.lines.value("ICON"), QString::number(QMessageBox::Critical));
    // The window is gone before the box comes.
    QCOMPARE(run.lines.value("WINDOWS"), QStringLiteral("0"));
}

void tst_Entry::viewerBinaryRuns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no argument") << QStringList();
    QTest::newRow("one file") << QStringList { m_netFile };
    QTest::newRow("examples") << QStringList { QStringLiteral(MARULA_EXAMPLES_DIR "/order-handling.pnml") };
}

void tst_Entry::viewerBinaryRuns()
{
    // The installed program itself: it starts, shows its window and keeps
    // running until it is closed.
    QFETCH(QStringList, arguments);
    QProcess process;
    process.setProcessEnvironment(childEnvironment());
    process.start(QStringLiteral(MARULA_EXE), arguments);
    QVERIFY(process.waitForStarted());
    QVERIFY(!process.waitForFinished(1500));
    QCOMPARE(process.state(), QProcess::Running);
    process.kill();
    process.waitForFinished();
}

} // namespace marula

using namespace marula;

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    tst_Entry test;
    return QTest::qExec(&test, argc, argv);
}


#include "tst_entry.moc"
