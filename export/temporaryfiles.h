#pragma once

#include <QString>

namespace marula {

// Temporary files that a program ended by SIGINT, SIGTERM or SIGHUP removes on
// its way out: destructors do not run then, and a temporary PDF of an EPS
// export can be as large as the picture. A file is registered while it exists
// and unregistered before it is removed or renamed; the handler removes what
// is registered and ends the program as the signal would have.
namespace TemporaryFiles {

// Installs the handlers, once per program (the converter and the viewer at
// their start). Signals whose handler is set already are left alone.
void removeOnSignals();

} // namespace TemporaryFiles

// Registers one temporary file for the life of the object. When the table of
// registered files is full (hundreds at a time), the file is not registered.
class TemporaryFileGuard
{
public:
    TemporaryFileGuard() = default;
    explicit TemporaryFileGuard(const QString &path) { watch(path); }
    ~TemporaryFileGuard() { release(); }
    Q_DISABLE_COPY_MOVE(TemporaryFileGuard)

    void watch(const QString &path);
    // The file is gone or has its final name: no longer removed on a signal.
    void release();
    bool registered() const { return m_slot >= 0; }

private:
    int m_slot = -1;
};

} // namespace marula
