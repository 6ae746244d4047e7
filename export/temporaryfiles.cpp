#include "export/temporaryfiles.h"

#include <QFile>

#include <atomic>
#include <csignal>
#include <cstring>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace marula {

namespace {

// The handler may only use what is safe in a signal handler: it reads fixed
// buffers and lock-free flags and calls unlink. A slot is Free, Busy while
// its owner fills or empties it, or Armed when the handler may remove its file.
enum SlotState : int { Free = 0, Busy = 1, Armed = 2 };
constexpr int SlotCount = 256;
constexpr int MaxPathBytes = 4096;

struct Slot {
    std::atomic<int> state{ Free };
    char path[MaxPathBytes];
};

Slot registeredSlots[SlotCount];

#ifdef Q_OS_UNIX
void removeAndEnd(int signal)
{
    for (Slot &slot : registeredSlots) {
        if (slot.state.load() == Armed)
            ::unlink(slot.path);
    }
    // SA_RESETHAND has put the default back: end as the signal would have.
    ::raise(signal);
}
#endif

} // namespace

void TemporaryFiles::removeOnSignals()
{
#ifdef Q_OS_UNIX
    for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
        struct sigaction current;
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = removeAndEnd;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
#endif
}

void TemporaryFileGuard::watch(const QString &path)
{
    release();
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.size() >= MaxPathBytes)
        return;
    for (int i = 0; i < SlotCount; ++i) {
        int expected = Free;
        if (registeredSlots[i].state.compare_exchange_strong(expected, Busy)) {
            std::memcpy(registeredSlots[i].path, name.constData(), size_t(name.size()) + 1);
            registeredSlots[i].state.store(Armed);
            m_slot = i;
            return;
        }
    }
}

void TemporaryFileGuard::release()
{
    if (m_slot < 0)
        return;
    registeredSlots[m_slot].state.store(Free);
    m_slot = -1;
}

} // namespace marula
