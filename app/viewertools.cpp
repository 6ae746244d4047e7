/*
 * Carries out the window's page commands on the net the drawing widget shows. The constructor
 * docks a hidden Properties panel on the right and gives it, along with the scroll area's keys, to
 * a SelectionController. Copy, Print Preview and both layout commands return at once when no net
 * is shown, and they report through message() or a warning box. Lay Out Again and Undo Layout
 * first finish label placing and then go through m_layoutHistory. Afterwards they resize the
 * drawing, refresh the overview and enable Undo Layout only if the history can undo the shown net.
 */
#include "app/viewertools.h"

#include "app/dockpanels.h"
#include "app/drawwidget.h"
#include "app/picturecopy.h"
#include "app/printpreview.h"
#include "app/propertiesdock.h"
#include "app/savepnml.h"
#include "app/selectioncontroller.h"
#include "app/statusbar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollArea>

#include <memory>

namespace marula {

ViewerTools::ViewerTools(QMainWindow *window, DrawWidget *drawWidget, QScrollArea *scrollArea, DrawProps *props,
                         DockPanels *docks, QAction *undoLayout)
    : QObject(window)
    , m_window(window)
    , m_drawWidget(drawWidget)
    , m_props(props)
    , m_docks(docks)
    , m_undoLayout(undoLayout)
{
    m_propertiesDock = new PropertiesDock(window);
    window->addDockWidget(Qt::RightDockWidgetArea, m_propertiesDock);
    m_propertiesDock->hide();
    m_propertiesDock->toggleViewAction()->setText(tr("&Properties"));
    m_selection = new SelectionController(drawWidget, m_propertiesDock, this);
    m_selection->watchKeys(scrollArea);
    // Each page switch asks the history about the newly shown net, so Undo Layout follows the page
    // on screen rather than the last command given.
    connect(drawWidget, &DrawWidget::netChanged, this,
            [this](Net *net) { m_undoLayout->setEnabled(m_layoutHistory.canUndo(net)); });
}

void ViewerTools::forgetLayouts()
{
    m_layoutHistory.clear();
}

bool ViewerTools::canUndoLayout() const
{
    return m_layoutHistory.canUndo(m_drawWidget->net());
}

void ViewerTools::copy()
{
    if (!m_drawWidget->net())
        return;
    QString reason;
    std::unique_ptr<QMimeData> data = pictureMimeData(m_drawWidget->net(), *m_props, &reason);
    if (!data) {
        QMessageBox::warning(m_window, tr("Copy"), tr("The page could not be copied: %1.").arg(reason));
        return;
    }
    // The clipboard takes ownership of the data, so the pointer is released rather than deleted.
    QGuiApplication::clipboard()->setMimeData(data.release());
    emit message(tr("Page copied as SVG and PNG"), StatusTimeout);
}

void ViewerTools::printPreview()
{
    if (!m_drawWidget->net())
        return;
    QPrinter printer(QPrinter::HighResolution);
    PrintPreview preview(m_drawWidget->net(), *m_props, &printer, m_window);
    preview.dialog()->exec();
}

void ViewerTools::saveAsPnml(const QString &openedFile)
{
    const QString written = savePnmlAs(m_window, m_drawWidget->net(), openedFile);
    if (!written.isEmpty())
        emit message(tr("Saved %1").arg(QDir::toNativeSeparators(written)), StatusTimeout);
}

void ViewerTools::layOutAgain(NetLayout::Engine engine)
{
    Net *page = m_drawWidget->net();
    if (!page)
        return;
    // The labels being placed elsewhere belong to the old positions, and
    // no worker may read the elements while they move.
    m_drawWidget->finishPlacing();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The layout runs on this thread; the wait cursor covers it and is restored before any warning
    // box can open.
    const NetLayout::Result result = m_layoutHistory.layOutAgain(page, engine);
    QApplication::restoreOverrideCursor();
    m_undoLayout->setEnabled(m_layoutHistory.canUndo(page));
    m_drawWidget->updateSize();
    m_docks->updateOverview();
    // A non-empty notice means the layout could not be done as planned and gets a warning box;
    // otherwise the computed summary goes to the status bar.
    if (!result.notice.isEmpty())
        QMessageBox::warning(m_window, tr("Lay Out Again"), result.notice);
    else
        emit message(result.computed(), StatusTimeout);
}

void ViewerTools::undoLayout()
{
    Net *page = m_drawWidget->net();
    if (!page)
        return;
    m_drawWidget->finishPlacing();
    if (m_layoutHistory.undo(page))
        emit message(tr("Positions restored"), StatusTimeout);
    // Disabled after any attempt, whether or not positions were restored.
    m_undoLayout->setEnabled(false);
    m_drawWidget->updateSize();
    m_docks->updateOverview();
}

} // namespace marula
