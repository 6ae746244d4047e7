#pragma once

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

// Holds every thread of the global thread pool, where the viewer hands its
// work (reading, placing labels, the draw index), until open() or the end of
// the gate. Work handed over meanwhile waits behind it, so a test sees
// what the GUI thread does while the work is away, counting events instead
// of timing anything. Made while the pool is idle.
class PoolGate
{
public:
    PoolGate()
        : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i) {
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_gate.acquire();
            });
        }
        m_started.acquire(m_threads);
    }
    ~PoolGate() { open(); }
    Q_DISABLE_COPY_MOVE(PoolGate)

    void open()
    {
        if (m_opened)
            return;
        m_opened = true;
        m_gate.release(m_threads);
    }

private:
    int m_threads;
    bool m_opened = false;
    QSemaphore m_started;
    QSemaphore m_gate;
};

// Runs the GUI thread's event loop until a timer of it has fired `ticks`
// times, each time asking `stillHeld` whether the work is still away; the
// number of ticks for which it was. A GUI thread that waited for the work
// would not come back here at all.
template<typename Condition>
int ticksWhileHeld(int ticks, Condition stillHeld)
{
    int fired = 0;
    int held = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++fired;
        if (stillHeld())
            ++held;
    });
    timer.start();
    while (fired < ticks)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return held;
}
