// The installed tree: what `cmake --install` puts where, whether desktops,
// software centres and man accept it, whether the manual pages name every
// option the programs know, and what the shell completion offers.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace marula {

namespace {

// Outcome of one child process as `run` fills it: both output channels decoded as UTF-8, plus the
// exit code only when the process ended normally.
struct Run {
    int exitCode = -1; // -1 when it crashed, could not start or did not finish
    QString out;
    QString err;
};

// Starts `program` and blocks until it ends or two minutes pass. On timeout it kills the process
// and waits again, so the output gathered so far can still be read. `exitCode` is copied only for
// a normal exit, so a crash or timeout keeps -1. Any QProcess error text, such as a failed start,
// is appended to `err`, so the failure messages of the tests show why a tool did not run. An empty
// `workingDir` lets the child inherit the test's own directory.
Run run(const QString &program, const QStringList &arguments, const QString &workingDir = QString(),
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDir);
    process.setProcessEnvironment(environment);
    process.start();
    Run result;
    // 120000 ms is two minutes; a hanging tool ends the step rather than the whole test run.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    // UnknownError is QProcess's value when nothing went wrong, so only real errors add text.
    if (process.error() != QProcess::UnknownError)
        result.err += process.errorString();
    return result;
}

// Takes the list by value and sorts that copy, so comparisons ignore the order of directory
// iteration or of completion replies.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// The options a program's --help lists: the column before the descriptions,
// "-o, --output-dir <dir>" giving -o and --output-dir.
QStringList helpOptions(const QString &help)
{
    // Matches a line that starts with spaces and then a dash, and captures lazily up to the first
    // double space or the line's end. For "  -o, --output-dir <dir>  Write there" the capture is
    // "-o, --output-dir <dir>".
    static const QRegularExpression optionLine(QStringLiteral("^ +(-\\S.*?)(?:  |$)"));
    // Not anchored; the check below makes it cover the whole word.
    static const QRegularExpression option(QStringLiteral("--?[A-Za-z][A-Za-z-]*"));
    QStringList options;
    for (const QString &line : help.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch column = optionLine.match(line);
        if (!column.hasMatch())
            continue;
        // Splitting on spaces and commas gives "-o", "--output-dir" and "<dir>". A word counts
        // only when the first option match is as long as the word itself. That drops "<dir>" (no
        // match) and "--output-dir=<dir>" (match shorter than the word).
        for (const QString &word : column.captured(1).split(QRegularExpression(QStringLiteral("[ ,]+")))) {
            if (option.match(word).capturedLength() == word.size())
                options.append(word);
        }
    }
    return options;
}

// The options a manual page describes: the tags of the paragraphs of its
// OPTIONS section, without their font changes and quotes.
QStringList manPageOptions(const QString &roff)
{
    // `inOptions` is true between ".SH OPTIONS" and the next .SH. `tagNext` is true for the one
    // line after a .TP, which roff uses as that paragraph's tag.
    QStringList options;
    bool inOptions = false;
    bool tagNext = false;
    static const QRegularExpression option(QStringLiteral("^--?[A-Za-z][A-Za-z-]*$"));
    // The line is taken by copy so it can be edited in place below.
    for (QString line : roff.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String(".SH"))) {
            // Any later .SH heading ends the section again, since the comparison is redone for
            // each heading.
            inOptions = line.trimmed() == QLatin1String(".SH OPTIONS");
            continue;
        }
        if (!inOptions)
            continue;
        if (line.startsWith(QLatin1String(".TP"))) {
            tagNext = true;
            continue;
        }
        if (!tagNext)
            continue;
        // Reset at once, so only the tag line is read and the description lines up to the next .TP
        // are skipped.
        tagNext = false;
        // Traced on `.BR \-o ", " \-\-output\-dir`: the macro is dropped, then font escapes are
        // removed, "\-" becomes "-", and the quotes become spaces. That leaves `-o  ,
        // --output-dir`, which splits into -o and --output-dir.
        line.remove(QRegularExpression(QStringLiteral("^\\.[BIR]+ ")));
        line.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
        line.replace(QLatin1String("\\-"), QLatin1String("-"));
        line.replace(QLatin1Char('"'), QLatin1Char(' '));
        for (const QString &word : line.split(QRegularExpression(QStringLiteral("[ ,|]+")), Qt::SkipEmptyParts)) {
            // Anchored pattern, so argument words such as "dir" are left out.
            if (option.match(word).hasMatch())
                options.append(word);
        }
    }
    return options;
}

// Gives an empty string when the file cannot be opened; callers then fail on their `contains`
// checks rather than here.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before the other slots, so every later test reads the tree it
    // staged in `m_stage`.
    void initTestCase();
    void installedTree();
    void iconsHaveTheirSizes();
    void metadataAccepted_data();
    void metadataAccepted();
    void metainfoNamesThisRelease();
    void fileTypeMatchesBothSuffixes();
    void installedProgramsRun_data();
    void installedProgramsRun();
    void manPageListsEveryOption_data();
    void manPageListsEveryOption();
    void manPageShows_data();
    void manPageShows();
    void completion_data();
    void completion();

private:
    // The prefix inside the staging folder, as a package lays it out.
    QString installed(const QString &relative) const { return m_stage.path() + QStringLiteral("/usr/") + relative; }

    // Staging folder for DESTDIR; QTemporaryDir removes it with everything installed when the test
    // object is destroyed.
    QTemporaryDir m_stage;
};

void TestInstall::initTestCase()
{
    QVERIFY(m_stage.isValid());
    // DESTDIR, as a package build stages it: the databases of the system are
    // not touched and the tree holds only what was installed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With DESTDIR set, `cmake --install` prefixes every destination with it, so "/usr/bin/marula"
    // lands at "<stage>/usr/bin/marula".
    environment.insert(QStringLiteral("DESTDIR"), m_stage.path());
    // CMAKE_COMMAND and MARULA_BUILD_DIR go inside QStringLiteral, so they must expand to string
    // literals.
    const Run install = run(QStringLiteral(CMAKE_COMMAND),
                            { QStringLiteral("--install"), QStringLiteral(MARULA_BUILD_DIR), QStringLiteral("--prefix"),
                              QStringLiteral("/usr") },
                            QString(), environment);
    // On failure the message carries cmake's own output.
    QVERIFY2(install.exitCode == 0, qPrintable(install.out + install.err));
}

void TestInstall::installedTree()
{
    QStringList files;
    // Files only, hidden ones included, so a stray dotfile also breaks the exact comparison below.
    QDirIterator it(m_stage.path() + QStringLiteral("/usr"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(m_stage.path() + QStringLiteral("/usr")).relativeFilePath(it.next()));
    // Paths relative to the staged prefix; the comparison is exact, so an extra file fails the
    // test as much as a missing one does.
    QStringList expected = {
        QStringLiteral("bin/marula"),
        QStringLiteral("bin/marula-convert"),
        QStringLiteral("share/applications/org.kestrelmoor.marula.desktop"),
        QStringLiteral("share/bash-completion/completions/marula-convert"),
        QStringLiteral("share/doc/marula/copyright"),
        QStringLiteral("share/icons/hicolor/scalable/apps/marula.svg"),
        QStringLiteral("share/man/man1/marula-convert.1.gz"),
        QStringLiteral("share/man/man1/marula.1.gz"),
        QStringLiteral("share/metainfo/org.kestrelmoor.marula.metainfo.xml"),
        QStringLiteral("share/mime/packages/org.kestrelmoor.marula.xml"),
    };
    // `%1` is used twice, so 48 gives "share/icons/hicolor/48x48/apps/marula.png"; ten sizes, ten
    // PNGs.
    for (const int size : { 16, 22, 24, 32, 48, 64, 96, 128, 256, 512 })
        expected.append(QStringLiteral("share/icons/hicolor/%1x%1/apps/marula.png").arg(size));
    QCOMPARE(sorted(files), sorted(expected));

    // Programs keep their execute bits; the rest is plain data.
    QVERIFY(QFileInfo(installed(QStringLiteral("bin/marula-convert"))).isExecutable());
    // Data files must not carry execute bits.
    QVERIFY(!QFileInfo(installed(QStringLiteral("share/doc/marula/copyright"))).isExecutable());
    const QString copyright = readText(installed(QStringLiteral("share/doc/marula/copyright")));
    QVERIFY(copyright.contains(QLatin1String("License: GPL-3.0-or-later")));
}

void TestInstall::iconsHaveTheirSizes()
{
    const QDir theme(installed(QStringLiteral("share/icons/hicolor")));
    // "*x*" takes the "NxN" folders; "scalable" has no "x" and is left out, so the SVG is not
    // measured.
    const QStringList folders = theme.entryList({ QStringLiteral("*x*") }, QDir::Dirs);
    // Guards against the loop passing with nothing to check.
    QVERIFY(!folders.isEmpty());
    for (const QString &folder : folders) {
        // The text before the first "x": "48x48" gives 48, and the image must be 48 by 48.
        const int size = folder.section(QLatin1Char('x'), 0, 0).toInt();
        QImageReader reader(theme.filePath(folder + QStringLiteral("/apps/marula.png")));
        // A missing or unreadable PNG gives QImageReader an invalid size, which fails the
        // comparison.
        QVERIFY2(reader.size() == QSize(size, size), qPrintable(folder));
    }
}

void TestInstall::metadataAccepted_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");

    // An empty argument list here; the file path is appended when the test runs.
    QTest::newRow("desktop entry") << QStringLiteral("desktop-file-validate") << QStringList()
                                   << QStringLiteral("share/applications/org.kestrelmoor.marula.desktop");
    // `--no-net` keeps appstreamcli from checking URLs online, so the result does not depend on
    // the network.
    QTest::newRow("software-centre metadata")
        << QStringLiteral("appstreamcli") << QStringList{ QStringLiteral("validate"), QStringLiteral("--no-net") }
        << QStringLiteral("share/metainfo/org.kestrelmoor.marula.metainfo.xml");
}

void TestInstall::metadataAccepted()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    // Searches PATH; an absent validator skips the row instead of failing it.
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        QSKIP(qPrintable(program + QStringLiteral(" is not installed (scripts/setup.sh installs it)")));
    // `<<` appends the installed path to this row's own copy of `arguments`, so the file is the
    // validator's last argument.
    const Run check = run(found, arguments << installed(file));
    QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
    // Hints and warnings count as well: menus and software centres may show
    // such an entry wrongly.
    const QString report = check.out + check.err;
    // "hint:" and "W: " are searched in both channels; either one fails the row even when the exit
    // code is 0.
    QVERIFY2(!report.contains(QLatin1String("hint:")) && !report.contains(QLatin1String("W: ")), qPrintable(report));
}

void TestInstall::metainfoNamesThisRelease()
{
    const QString metainfo = readText(installed(QStringLiteral("share/metainfo/org.kestrelmoor.marula.metainfo.xml")));
    // The newest release comes first and is the one being installed.
    const QRegularExpressionMatch release =
        QRegularExpression(QStringLiteral("<release version=\"([^\"]+)\"")).match(metainfo);
    QCOMPARE(release.captured(1), QStringLiteral(MARULA_VERSION));
    // Needs a default screenshot whose caption comes first, followed by an https PNG image;
    // whitespace between the elements is allowed.
    QVERIFY(QRegularExpression(QStringLiteral("<screenshot type=\"default\">\\s*<caption>[^<]+</caption>\\s*"
                                              "<image>https://[^<]+\\.png</image>"))
                .match(metainfo)
                .hasMatch());
    QVERIFY(metainfo.contains(QLatin1String("<launchable type=\"desktop-id\">org.kestrelmoor.marula.desktop<")));
}

void TestInstall::fileTypeMatchesBothSuffixes()
{
    const QString update = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (update.isEmpty())
        QSKIP("update-mime-database is not installed (scripts/setup.sh installs shared-mime-info)");
    // A database of our file type alone shows what the system's would learn.
    QTemporaryDir mime;
    // update-mime-database reads source files from the "packages" subfolder of the database it
    // builds.
    QVERIFY(QDir(mime.path()).mkpath(QStringLiteral("packages")));
    QVERIFY(QFile::copy(installed(QStringLiteral("share/mime/packages/org.kestrelmoor.marula.xml")),
                        mime.filePath(QStringLiteral("packages/marula.xml"))));
    const Run build = run(update, { mime.path() });
    QVERIFY2(build.exitCode == 0, qPrintable(build.err));
    // globs2 has lines of the form "weight:type:glob"; matching from the colon on ignores the
    // weight.
    const QString globs = readText(mime.filePath(QStringLiteral("globs2")));
    QVERIFY2(globs.contains(QLatin1String(":application/x-pnml:*.pnml")), qPrintable(globs));
    QVERIFY2(globs.contains(QLatin1String(":application/x-pnml:*.apnml")), qPrintable(globs));
    // The menu entry offers to open that very type.
    const QString desktop = readText(installed(QStringLiteral("share/applications/org.kestrelmoor.marula.desktop")));
    // The newlines on both sides make the key stand on its own line and name only that type, with
    // its trailing semicolon.
    QVERIFY(desktop.contains(QLatin1String("\nMimeType=application/x-pnml;\n")));
}

void TestInstall::installedProgramsRun_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("viewer") << QStringLiteral("marula");
    QTest::newRow("converter") << QStringLiteral("marula-convert");
}

void TestInstall::installedProgramsRun()
{
    QFETCH(QString, program);
    // The installed programs find their libraries without the build tree;
    // the viewer answers without a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without the platform and display variables, the viewer must print its version before it
    // needs any display.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Dropping LD_LIBRARY_PATH makes the programs find their libraries by themselves rather than
    // through the build tree.
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    const Run version = run(installed(QStringLiteral("bin/") + program), { QStringLiteral("--version") }, QString(),
                            environment);
    QCOMPARE(version.exitCode, 0);
    // The whole of stdout must match exactly, e.g. "marula-convert " + MARULA_VERSION + newline,
    // with nothing else printed.
    QCOMPARE(version.out, program + QStringLiteral(" " MARULA_VERSION "\n"));
}

void TestInstall::manPageListsEveryOption_data()
{
    QTest::addColumn<QString>("program");
    // These are the build-tree programs, compared with the manual sources in the source tree
    // rather than with the installed pages.
    QTest::newRow("marula") << QStringLiteral(MARULA_EXE);
    QTest::newRow("marula-convert") << QStringLiteral(MARULA_CONVERT_EXE);
}

void TestInstall::manPageListsEveryOption()
{
    QFETCH(QString, program);
    const Run help = run(program, { QStringLiteral("--help") });
    QCOMPARE(help.exitCode, 0);
    const QStringList fromHelp = helpOptions(help.out);
    // Checks that the parser found something, so an empty parse cannot pass both comparisons.
    QVERIFY2(fromHelp.contains(QLatin1String("--version")), qPrintable(help.out));
    // The page is named after the program's file name: ".../marula-convert" gives
    // docs/man/marula-convert.1.in.
    const QString page = QStringLiteral(MARULA_SOURCE_DIR "/docs/man/") + QFileInfo(program).fileName()
        + QStringLiteral(".1.in");
    const QStringList fromPage = manPageOptions(readText(page));
    // Checked both ways: options --help lists but the page lacks, and tags the page has but --help
    // no longer lists.
    QStringList missing;
    for (const QString &option : fromHelp) {
        if (!fromPage.contains(option))
            missing.append(option);
    }
    QStringList stale;
    for (const QString &option : fromPage) {
        if (!fromHelp.contains(option))
            stale.append(option);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the manual page: ") + missing.join(QLatin1Char(' '))));
    QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("in the manual page only: ") + stale.join(QLatin1Char(' '))));
}

void TestInstall::manPageShows_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("nameLine");
    QTest::newRow("marula") << QStringLiteral("marula")
                            << QStringLiteral("marula - view, print and convert Petri nets stored in PNML files");
    QTest::newRow("marula-convert")
        << QStringLiteral("marula-convert")
        << QStringLiteral("marula-convert - convert Petri nets in PNML files to PDF, EPS, SVG or raster images");
}

void TestInstall::manPageShows()
{
    QFETCH(QString, page);
    QFETCH(QString, nameLine);
    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    if (man.isEmpty())
        QSKIP("man is not installed (scripts/setup.sh installs man-db)");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A width of 200 keeps man from wrapping the NAME line, so it stays one line for the
    // `contains` check.
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
    // A fixed C.UTF-8 locale keeps the output language and characters the same on every machine.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("MAN_DISABLE_SECCOMP"), QStringLiteral("1"));
    // `-l` formats the installed .gz file directly instead of looking the page up; `--warnings`
    // makes groff report problems on stderr.
    const Run shown = run(man, { QStringLiteral("--warnings"), QStringLiteral("-l"),
                                 installed(QStringLiteral("share/man/man1/%1.1.gz").arg(page)) },
                          QString(), environment);
    QCOMPARE(shown.exitCode, 0);
    // groff's warnings (a wrong macro, a broken escape) end up here.
    QVERIFY2(shown.err.trimmed().isEmpty(), qPrintable(shown.err));
    QString text = shown.out;
    // groff may print U+2010 (hyphen) and U+2212 (minus) for "-"; both become ASCII, so the
    // expected lines can use plain dashes.
    text.replace(QChar(0x2010), QLatin1Char('-')).replace(QChar(0x2212), QLatin1Char('-'));
    QVERIFY2(text.contains(nameLine), qPrintable(text.left(400)));
    for (const char *section : { "SYNOPSIS", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES" })
        QVERIFY2(text.contains(QLatin1Char('\n') + QLatin1String(section) + QLatin1Char('\n')), section);
    QVERIFY(text.contains(QLatin1String("Marula " MARULA_VERSION)));
    // An "@" left in the text fails the test, so every @-delimited placeholder of the .1.in
    // template must have been filled in.
    QVERIFY(!text.contains(QLatin1Char('@')));
}

void TestInstall::completion_data()
{
    // `words` are what follows the program name, the last being the word under the cursor; an
    // empty QString means the cursor sits after a space.
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("offered");

    QTest::newRow("options by prefix") << QStringList{ QStringLiteral("--latex-") }
                                       << QStringList{ QStringLiteral("--latex-descriptions"),
                                                       QStringLiteral("--latex-queries"), QStringLiteral("--latex-roles"),
                                                       QStringLiteral("--latex-sets"),
                                                       QStringLiteral("--latex-textwidth") };
    QTest::newRow("short and long") << QStringList{ QStringLiteral("--no-") }
                                    << QStringList{ QStringLiteral("--no-inscriptions"), QStringLiteral("--no-pages") };
    QTest::newRow("format") << QStringList{ QStringLiteral("-f"), QStringLiteral("sv") }
                            << QStringList{ QStringLiteral("svg") };
    // The items given stay, in their case, and are not offered again.
    QTest::newRow("last item of a format list")
        << QStringList{ QStringLiteral("--format"), QStringLiteral("svg,PDF,e") }
        << QStringList{ QStringLiteral("svg,PDF,eps") };
    // Bash splits "--format=pd" at "=" into three words, so the row passes them the same way.
    QTest::newRow("format after =") << QStringList{ QStringLiteral("--format"), QStringLiteral("="),
                                                    QStringLiteral("pd") }
                                    << QStringList{ QStringLiteral("pdf") };
    QTest::newRow("overwrite") << QStringList{ QStringLiteral("--overwrite"), QString() }
                               << QStringList{ QStringLiteral("always"), QStringLiteral("never") };
    QTest::newRow("style") << QStringList{ QStringLiteral("--style"), QStringLiteral("s") }
                           << QStringList{ QStringLiteral("settings") };
    // c.txt is absent from the expected list: only PNML files and folders are offered.
    QTest::newRow("input files") << QStringList{ QStringLiteral("-q"), QString() }
                                 << QStringList{ QStringLiteral("a.pnml"), QStringLiteral("b.apnml"),
                                                 QStringLiteral("nets") };
    QTest::newRow("file to dump") << QStringList{ QStringLiteral("--dump"), QStringLiteral("b") }
                                  << QStringList{ QStringLiteral("b.apnml") };
    QTest::newRow("output folder") << QStringList{ QStringLiteral("-o"), QString() }
                                   << QStringList{ QStringLiteral("nets") };
    // An empty list: the option takes a free value, so nothing may be offered.
    QTest::newRow("zoom is the user's") << QStringList{ QStringLiteral("-z"), QString() } << QStringList();
}

void TestInstall::completion()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (bash.isEmpty())
        QSKIP("bash is not installed");
    // A folder of PNML files and others, where the user types.
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("nets")));
    // Opening with WriteOnly creates each file empty; QFile closes it at the end of each
    // iteration.
    for (const char *name : { "a.pnml", "b.apnml", "c.txt" }) {
        QFile file(work.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // As bash calls it: the words of the line, the cursor on the last.
    const QString script = QStringLiteral(
        "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _marula_convert; "
        "printf '%s\\n' \"${COMPREPLY[@]}\"");
    const Run complete = run(bash,
                             QStringList{ QStringLiteral("-c"), script, QStringLiteral("bash"),
                                          installed(QStringLiteral("share/bash-completion/completions/marula-convert")),
                                          installed(QStringLiteral("bin/marula-convert")) }
                                 + words,
                             work.path());
    QVERIFY2(complete.exitCode == 0, qPrintable(complete.err));
    // Empty lines are dropped, so an empty COMPREPLY compares equal to an empty expected list.
    QCOMPARE(sorted(complete.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)), sorted(offered));
}

} // namespace marula

// QTEST_GUILESS_MAIN builds a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(marula::TestInstall)
#include "tst_install.moc"
