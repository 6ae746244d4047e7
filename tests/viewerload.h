#pragma once

#include "app/mainwindow.h"

#include <QString>
#include <QTest>

namespace marula {

// The viewer reads files on a worker thread: these wait, processing events,
// until the load is over (shown, refused with a message box, or dropped).
// False when it took longer than `timeout` milliseconds.
inline bool waitForLoad(MainWindow &window, int timeout = 60000)
{
    return QTest::qWaitFor([&window] { return !window.isLoading(); }, timeout);
}

inline bool loadAndWait(MainWindow &window, const QString &path, int timeout = 60000)
{
    window.loadFile(path);
    return waitForLoad(window, timeout);
}

} // namespace marula
