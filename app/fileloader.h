#pragma once

#include "pnml/pnmlreader.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class QProgressDialog;
class QWidget;

namespace marula {

// Reads a PNML file and lays it out on a worker thread while the window
// stays usable: one load at a time, a later load supersedes the running one,
// and the layout's progress box offers to stop Graphviz after a moment.
// Failures are told in a message box naming the file.
class FileLoader : public QObject
{
    Q_OBJECT

public:
    explicit FileLoader(QWidget *window);
    ~FileLoader() override;

    void load(const QString &fileName);
    bool isLoading() const { return m_loading; }
    // Drops the running load; false when none ran.
    bool cancel();

signals:
    // The running load stopped: it read its file, failed, or was cancelled.
    void stopped();
    // The file was read: `result` holds the nets, for the receiver to take.
    void read(const QString &fileName, PnmlReadResult *result, const QString &layoutSummary);
    // The load failed or was dropped; the window stays as it was.
    void failed();

private:
    void finish(const QString &fileName, PnmlReadResult *result, const QString &layoutSummary);
    // The progress box of the running load's layout, shown after a moment;
    // its Cancel sets `cancel`, which stops the layout but not the load.
    void startLayoutProgress(const std::shared_ptr<std::atomic_bool> &cancel);
    void showLayoutProgress(int pagesDone, int pages);
    // Stops the running read, whose answer is no longer awaited.
    void stopReading();
    void end();

    QWidget *m_window;
    // The running load: only the answer carrying the latest ticket counts.
    quint64 m_ticket = 0;
    // Stops the running read (set when its answer will be dropped).
    std::shared_ptr<std::atomic_bool> m_readCancel;
    bool m_loading = false;
    QPointer<QProgressDialog> m_layoutProgress;
};

// Notices that the file shown changed on disk and asks, once per change,
// whether to read it again.
class FileWatch : public QObject
{
    Q_OBJECT

public:
    explicit FileWatch(QWidget *window);

    // Watches `fileName` (empty: nothing) from now on.
    void watch(const QString &fileName);
    // Asks whether to reload if the file changed since it was last seen.
    void check();

signals:
    void reloadRequested();

private:
    QWidget *m_window;
    QString m_fileName;
    QDateTime m_lastModified;
};

} // namespace marula
