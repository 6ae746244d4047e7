#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace marula {

// The real-world PNML files beside the project, when they are there (they
// are not in a user's clone).
inline QString corpusDir()
{
    return QStringLiteral(MARULA_SHARED_DIR "/corpus");
}

inline QStringList corpusFiles()
{
    const QDir dir(corpusDir());
    QStringList files;
    for (const QString &name : dir.entryList({ QStringLiteral("*.pnml") }, QDir::Files, QDir::Name))
        files.append(dir.filePath(name));
    return files;
}

#define SKIP_WITHOUT_CORPUS()                                                                  \
    do {                                                                                       \
        if (corpusFiles().isEmpty())                                                           \
            QSKIP("The shared PNML corpus (../shared/corpus) is not beside this checkout.");   \
    } while (false)

// A few small files of other tools copied into the project
// (tests/data/realworld, see the README there): always present, so that the
// tests over real files check something in every clone.
inline QStringList realWorldFiles()
{
    const QDir dir(QStringLiteral(MARULA_EXAMPLES_DIR "/../tests/data/realworld"));
    QStringList files;
    for (const QString &name : dir.entryList({ QStringLiteral("*.pnml") }, QDir::Files, QDir::Name))
        files.append(dir.filePath(name));
    return files;
}

// The copies, then every file of the shared corpus that is not one of them.
inline QStringList realWorldAndCorpusFiles()
{
    QStringList files = realWorldFiles();
    QStringList names;
    for (const QString &path : std::as_const(files))
        names.append(QFileInfo(path).fileName());
    for (const QString &path : corpusFiles()) {
        if (!names.contains(QFileInfo(path).fileName()))
            files.append(path);
    }
    return files;
}

// A file of other tools by its name: the copy in the project when there is
// one, else the file of the shared corpus.
inline QString realWorldFile(const QString &name)
{
    const QString copy = QStringLiteral(MARULA_EXAMPLES_DIR "/../tests/data/realworld/") + name;
    return QFileInfo::exists(copy) ? copy : corpusDir() + QLatin1Char('/') + name;
}

// Ends a test that went over realWorldAndCorpusFiles(): when the shared
// corpus is absent it says that only the copies were checked.
#define SKIP_REST_WITHOUT_CORPUS()                                                             \
    do {                                                                                       \
        QVERIFY2(!realWorldFiles().isEmpty(), "tests/data/realworld holds no PNML file.");     \
        if (corpusFiles().isEmpty())                                                           \
            QSKIP(qPrintable(QStringLiteral("Checked the %1 files of tests/data/realworld; the " \
                                            "shared PNML corpus (../shared/corpus) is not beside " \
                                            "this checkout.").arg(realWorldFiles().size()))); \
    } while (false)

// Writes a fixture; false when the file could not be written whole.
inline bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The file's bytes, or nothing when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points the application's settings (and the file dialogs' own history in
// the native store) at `dir`, under the names the viewer uses, so that a
// test never reads or writes the user's settings.
inline void keepSettingsIn(const QString &dir)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrelmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("marula"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
}

// The reader logs each diagnostic as "file:line:column: kind: text" (the
// line and column where known). Expects the one of `kind` ("warning",
// "note" or "error"; any of them when empty) that says `text` (any text when
// empty), wherever it stood.
inline QRegularExpression diagnosticPattern(const QString &text, const QString &kind = QString())
{
    return QRegularExpression(QStringLiteral("^[^\\n]*?(:[0-9]+){0,2}: %1: %2$")
                                  .arg(kind.isEmpty() ? QStringLiteral("(warning|note|error)") : kind,
                                       text.isEmpty() ? QStringLiteral(".*") : QRegularExpression::escape(text)));
}
} // namespace marula
