#pragma once

#include "export/temporaryfiles.h"

#include <QByteArray>
#include <QIODevice>
#include <QSaveFile>
#include <QString>

namespace marula {

// A device that hands everything written to it on to `target` whole. A write
// the target takes only in part (a disk that fills up midway) is continued
// until it is taken or the target fails; the first failure is kept with its
// reason. Writes after a failure are taken and dropped, so that a writer that
// treats a failed write as fatal (libpng prints its own line and gives up)
// ends quietly: whoever owns the device asks failed() at the end. Small
// writes are gathered into large ones, so `target` is best opened unbuffered.
// Written from the start of the target, which must be empty.
// The target must outlive the device.
class WholeWriteDevice : public QIODevice
{
public:
    explicit WholeWriteDevice(QIODevice *target);
    ~WholeWriteDevice() override;
    Q_DISABLE_COPY_MOVE(WholeWriteDevice)

    // Seeks pass on to the target (an image writer may go back to fill in a
    // header), after what was gathered.
    bool seek(qint64 pos) override;
    // How far the output reaches, for a writer that seeks to its end.
    qint64 size() const override { return m_end; }
    // Passes what is gathered on to the target; false once anything failed.
    bool flushWhole();
    bool failed() const { return !m_reason.isEmpty(); }
    // Why the output failed, in a few words without a full stop ("No space
    // left on device"); empty while nothing failed.
    const QString &reason() const { return m_reason; }
    // Bytes written to this device, dropped ones included.
    qint64 bytesTaken() const { return m_taken; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool pass(const char *data, qint64 size);

    QIODevice *m_target;
    QByteArray m_gathered;
    qint64 m_taken = 0;
    qint64 m_end = 0;
    QString m_reason;
};

// A file that is written whole or not at all: what is written goes to a
// temporary file beside the target, and commit() renames it over the target
// only when every byte was taken by the disk. Destroyed without a successful
// commit, it removes the temporary file and leaves an older file of that name
// as it was. While it is open, an interrupted program (SIGINT, SIGTERM; see
// TemporaryFiles) does not leave its temporary file behind either.
class OutputFile
{
public:
    explicit OutputFile(const QString &path);
    ~OutputFile();
    Q_DISABLE_COPY_MOVE(OutputFile)

    // False with the reason in `error` when the target is not a regular file
    // (a pipe or a device would be replaced by the rename) or the temporary
    // file cannot be made.
    bool open(QString *error);
    // The device to write on; open once open() succeeded.
    WholeWriteDevice *device() { return &m_whole; }
    bool failed() const { return m_whole.failed(); }
    // Replaces the target by what was written. False with the reason in
    // `error` when any write failed, nothing was written at all, or the
    // rename fails; the temporary file is then gone.
    bool commit(QString *error);
    // Drops what was written.
    void cancel();
    QString fileName() const { return m_file.fileName(); }

private:
    QSaveFile m_file;
    WholeWriteDevice m_whole;
    TemporaryFileGuard m_guard;
    bool m_open = false;
};

} // namespace marula
