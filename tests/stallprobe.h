#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace marula {

// How long the GUI thread went without running its events: the longest
// gap between the ticks of a 10 ms timer since the probe was made or
// reset. Shared by the viewer's tests and its benchmark.
class StallProbe : public QObject
{
public:
    StallProbe()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { m_longest = std::max(m_longest, m_clock.restart()); });
        reset();
        m_timer.start();
    }
    void reset()
    {
        m_longest = 0;
        m_clock.start();
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

} // namespace marula
