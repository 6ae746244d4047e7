#include "export/outputfile.h"

#include <QFileDevice>
#include <QFileInfo>

#include <algorithm>

namespace marula {

namespace {

// Gathered writes go on in pieces of this size; larger writes pass at once.
constexpr qint64 GatherBytes = 1 << 16;

// The reason a target gave for a failed write, in a few words.
QString failureOf(QIODevice *target, qint64 taken, qint64 asked)
{
    if (const auto *file = qobject_cast<QFileDevice *>(target); file && file->error() != QFileDevice::NoError
        && !file->errorString().isEmpty() && file->errorString() != QLatin1String("Unknown error"))
        return file->errorString();
    if (taken >= 0)
        return QStringLiteral("the output took %1 of %2 bytes and no more").arg(taken).arg(asked);
    return QStringLiteral("the output takes nothing more");
}

#ifdef Q_OS_LINUX
// The name the temporary file of `file` has while it is written, or an empty
// string when it has none (a file made without a name, linked in place only
// when it is complete).
QString temporaryName(const QFileDevice &file)
{
    const int handle = file.handle();
    if (handle < 0)
        return QString();
    const QString link = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(handle)).symLinkTarget();
    if (link.isEmpty() || link.endsWith(QLatin1String(" (deleted)")))
        return QString();
    return link;
}
#endif

} // namespace

WholeWriteDevice::WholeWriteDevice(QIODevice *target)
    : m_target(target)
{
}

WholeWriteDevice::~WholeWriteDevice() = default;

qint64 WholeWriteDevice::readData(char *, qint64)
{
    return -1;
}

qint64 WholeWriteDevice::writeData(const char *data, qint64 size)
{
    m_taken += size;
    m_end = std::max(m_end, pos() + size);
    if (failed())
        return size;
    if (m_gathered.size() + size <= GatherBytes) {
        m_gathered.append(data, size);
        return size;
    }
    if (flushWhole())
        pass(data, size);
    return size;
}

bool WholeWriteDevice::seek(qint64 pos)
{
    if (!flushWhole())
        return false;
    if (!m_target->seek(pos)) {
        m_reason = failureOf(m_target, -1, 0);
        return false;
    }
    return QIODevice::seek(pos);
}

bool WholeWriteDevice::flushWhole()
{
    if (failed())
        return false;
    const bool passed = pass(m_gathered.constData(), m_gathered.size());
    m_gathered.resize(0);
    return passed;
}

bool WholeWriteDevice::pass(const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 written = m_target->write(data + done, size - done);
        if (written <= 0) {
            m_reason = failureOf(m_target, done, size);
            return false;
        }
        // A disk that fills up takes part of a write; what is left is asked
        // for again, which then fails with the system's reason.
        done += written;
    }
    return true;
}

OutputFile::OutputFile(const QString &path)
    : m_file(path)
    , m_whole(&m_file)
{
}

OutputFile::~OutputFile()
{
    cancel();
}

bool OutputFile::open(QString *error)
{
    // The temporary file would be renamed over a device or a pipe, which
    // would then be gone.
    const QFileInfo target(m_file.fileName());
    if (target.exists() && !target.isFile() && !target.isDir()) {
        *error = QStringLiteral("not a regular file");
        return false;
    }
    // Unbuffered: the whole-write device gathers, and a buffer of the file's
    // own would hide how much of a write the disk took.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = m_file.errorString();
        return false;
    }
    m_whole.open(QIODevice::WriteOnly);
    m_open = true;
#ifdef Q_OS_LINUX
    const QString temporary = temporaryName(m_file);
    if (!temporary.isEmpty())
        m_guard.watch(temporary);
#endif
    return true;
}

bool OutputFile::commit(QString *error)
{
    if (!m_open) {
        *error = QStringLiteral("the file was not opened");
        return false;
    }
    m_whole.flushWhole();
    if (m_whole.failed()) {
        *error = m_whole.reason();
        cancel();
        return false;
    }
    // A painter that never began on the device wrote nothing.
    if (m_whole.bytesTaken() == 0) {
        *error = QStringLiteral("nothing was drawn");
        cancel();
        return false;
    }
    if (m_file.error() != QFileDevice::NoError) {
        *error = failureOf(&m_file, -1, 0);
        cancel();
        return false;
    }
    m_whole.close();
    m_open = false;
    const bool committed = m_file.commit();
    // After the rename: a signal in between finds no file of that name.
    m_guard.release();
    if (!committed) {
        *error = failureOf(&m_file, -1, 0);
        return false;
    }
    return true;
}

void OutputFile::cancel()
{
    if (!m_open)
        return;
    m_open = false;
    m_whole.close();
    // A cancelled commit closes the file and removes it.
    m_file.cancelWriting();
    m_file.commit();
    m_guard.release();
}

} // namespace marula
