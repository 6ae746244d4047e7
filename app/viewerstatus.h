#pragma once

#include "app/statusbar.h"

#include <QObject>
#include <QString>

class QLabel;
class QProgressBar;
class QToolButton;

namespace marula {

// The permanent parts of the window's status bar: the load's progress with
// its Cancel, what the layout did, the summary of the file's problems, the
// shown page's path and the zoom.
class ViewerStatus : public QObject
{
    Q_OBJECT

public:
    explicit ViewerStatus(StatusBar *bar);

    void setLoading(bool loading);
    void setZoom(double scale);
    void setPagePath(const QString &path);
    // Empty: nothing to tell.
    void setLayoutNotice(const QString &notice);
    // What the reader did not understand and how many labels of the shown
    // page could not be placed.
    void setSummary(qint64 problems, qint64 notUnderstood, int unplacedLabels);
    // Stays up until the labels are there, whatever else the bar tells.
    void setLabelsPending(bool pending);

signals:
    void cancelLoadRequested();

private:
    StatusBar *m_bar;
    QProgressBar *m_loadProgress = nullptr;
    QToolButton *m_cancelLoadButton = nullptr;
    QLabel *m_zoomLabel = nullptr;
    ElidedLabel *m_pathLabel = nullptr;
    ElidedLabel *m_diagnosticsLabel = nullptr;
    ElidedLabel *m_layoutLabel = nullptr;
};

} // namespace marula
