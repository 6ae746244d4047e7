/*
 * Builds the viewer's status-bar widgets and fills them. The constructor creates the labels, the
 * progress bar and the cancel button, and hides those that appear only in some states. It adds
 * them as permanent widgets in order, so they sit from loading and cancel through layout notice,
 * diagnostics and page path to zoom. The setters only change a text or a visibility.
 * setLabelsPending works through the bar's busy message instead of a widget.
 */
#include "app/viewerstatus.h"

#include <QLabel>
#include <QProgressBar>
#include <QStringList>
#include <QToolButton>

namespace marula {

namespace {

// How many average characters the status bar's texts ask room for; they
// take less, elided, in a narrow window.
const int PathLabelChars = 40;
const int SummaryLabelChars = 60;
const int LayoutLabelChars = 50;

} // namespace

ViewerStatus::ViewerStatus(StatusBar *bar)
    : QObject(bar)
    , m_bar(bar)
{
    // Each widget is created as a child of the bar, so the bar owns and deletes it.
    m_diagnosticsLabel = new ElidedLabel(SummaryLabelChars, bar);
    m_diagnosticsLabel->setObjectName(QStringLiteral("diagnosticsLabel"));
    m_diagnosticsLabel->setToolTip(tr("View > Messages lists what the reader skipped; --verbose lists every label that could not be placed"));
    m_diagnosticsLabel->hide();
    m_layoutLabel = new ElidedLabel(LayoutLabelChars, bar);
    m_layoutLabel->setObjectName(QStringLiteral("layoutLabel"));
    m_layoutLabel->setToolTip(tr("Where the positions of the pages came from"));
    m_layoutLabel->hide();
    m_pathLabel = new ElidedLabel(PathLabelChars, bar);
    m_pathLabel->setObjectName(QStringLiteral("pageLabel"));
    m_pathLabel->setToolTip(tr("The page shown, from its net down"));
    m_zoomLabel = new QLabel(bar);
    m_zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    m_zoomLabel->setToolTip(tr("Zoom"));
    m_loadProgress = new QProgressBar(bar);
    m_loadProgress->setObjectName(QStringLiteral("loadProgress"));
    // The reader cannot tell how far it got: a busy indicator.
    m_loadProgress->setRange(0, 0);
    m_loadProgress->setMaximumWidth(120);
    m_loadProgress->setAccessibleName(tr("Loading"));
    m_loadProgress->hide();
    m_cancelLoadButton = new QToolButton(bar);
    m_cancelLoadButton->setObjectName(QStringLiteral("cancelLoadButton"));
    m_cancelLoadButton->setText(tr("Cancel"));
    m_cancelLoadButton->setToolTip(tr("Stop loading; the window stays as it was"));
    m_cancelLoadButton->hide();
    // The button only relays the click; stopping the load is up to whoever listens to
    // cancelLoadRequested.
    connect(m_cancelLoadButton, &QToolButton::clicked, this, &ViewerStatus::cancelLoadRequested);
    bar->addPermanentWidget(m_loadProgress);
    bar->addPermanentWidget(m_cancelLoadButton);
    bar->addPermanentWidget(m_layoutLabel);
    bar->addPermanentWidget(m_diagnosticsLabel);
    bar->addPermanentWidget(m_pathLabel);
    bar->addPermanentWidget(m_zoomLabel);
}

void ViewerStatus::setLoading(bool loading)
{
    m_loadProgress->setVisible(loading);
    m_cancelLoadButton->setVisible(loading);
}

void ViewerStatus::setZoom(double scale)
{
    // Fits of huge pages go far below 1%: two significant digits there.
    const double percent = scale * 100;
    // A scale of 1.5 shows "150%". A scale of 0.0042 gives 0.42, which is below 1, and shows as
    // "0.42%" with two significant digits.
    m_zoomLabel->setText(percent >= 1 ? QStringLiteral("%1%").arg(qRound(percent))
                                      : QStringLiteral("%1%").arg(percent, 0, 'g', 2));
}

void ViewerStatus::setPagePath(const QString &path)
{
    m_pathLabel->setText(path);
}

void ViewerStatus::setLayoutNotice(const QString &notice)
{
    m_layoutLabel->setText(notice);
    // An empty notice hides the label, so it takes no room.
    m_layoutLabel->setVisible(!notice.isEmpty());
}

void ViewerStatus::setSummary(qint64 problems, qint64 notUnderstood, int unplacedLabels)
{
    // Each count adds a phrase only when above zero, with its own singular form. For example, 2
    // problems and 1 unplaced label read "2 problems in this file; 1 label could not be placed".
    // All zero hides the label.
    QStringList parts;
    if (problems == 1)
        parts << tr("1 problem in this file");
    else if (problems > 1)
        parts << tr("%1 problems in this file").arg(problems);
    if (notUnderstood == 1)
        parts << tr("1 element of this file was not understood");
    else if (notUnderstood > 1)
        parts << tr("%1 elements of this file were not understood").arg(notUnderstood);
    if (unplacedLabels == 1)
        parts << tr("1 label could not be placed");
    else if (unplacedLabels > 1)
        parts << tr("%1 labels could not be placed").arg(unplacedLabels);
    m_diagnosticsLabel->setText(parts.join(QLatin1String("; ")));
    m_diagnosticsLabel->setVisible(!parts.isEmpty());
}

void ViewerStatus::setLabelsPending(bool pending)
{
    // Going through the busy message keeps this text up under other messages until it is cleared.
    if (pending)
        m_bar->setBusyMessage(tr("Placing the labels of this page..."));
    else
        m_bar->clearBusyMessage();
}

} // namespace marula
