#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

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
