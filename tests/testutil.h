#pragma once

#include <QDir>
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
