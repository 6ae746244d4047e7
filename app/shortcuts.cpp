/*
 * Binds keys to the main window's actions and to the toggle actions of the Overview and Messages
 * docks, then writes each tool-bar action's key into its tooltip. The platform's standard keys are
 * used where the platform defines some, and a fixed key otherwise. The tooltip step runs last, so
 * it sees the final shortcuts.
 */
#include "app/shortcuts.h"

#include "ui_mainwindow.h"

#include <QDockWidget>
#include <QKeySequence>
#include <QToolBar>

namespace marula {

void setUpShortcuts(Ui::MainWindow &ui, QDockWidget *overviewDock, QDockWidget *messagesDock)
{
    // The platform's keys where it has them; some platforms bind nothing to
    // some of these, and the usual key stands in.
    const auto standard = [](QKeySequence::StandardKey key, const QKeySequence &fallback) {
        const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
        // If, say, ZoomOut has no binding on a platform, Ctrl+Minus becomes its only key.
        return keys.isEmpty() ? QList<QKeySequence> { fallback } : keys;
    };
    QList<QKeySequence> zoomIn = standard(QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // Ctrl+= is Ctrl++ without Shift on most keyboards.
    const QKeySequence zoomInUnshifted(Qt::CTRL | Qt::Key_Equal);
    // Added once, only when the platform's zoom-in keys do not already hold it.
    if (!zoomIn.contains(zoomInUnshifted))
        zoomIn.append(zoomInUnshifted);
    ui.actionOpen->setShortcuts(standard(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    ui.actionReload->setShortcuts(standard(QKeySequence::Refresh, QKeySequence(Qt::Key_F5)));
    ui.actionPrint->setShortcuts(standard(QKeySequence::Print, QKeySequence(Qt::CTRL | Qt::Key_P)));
    ui.actionQuit->setShortcuts(standard(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    ui.actionZoomIn->setShortcuts(zoomIn);
    ui.actionZoomOut->setShortcuts(standard(QKeySequence::ZoomOut, QKeySequence(Qt::CTRL | Qt::Key_Minus)));
    ui.actionZoomFull->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    ui.actionFitToWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_9));
    ui.actionParentPage->setShortcuts({ QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::ALT | Qt::Key_Up) });
    ui.actionFind->setShortcuts(standard(QKeySequence::Find, QKeySequence(Qt::CTRL | Qt::Key_F)));
    overviewDock->toggleViewAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    messagesDock->toggleViewAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    // The tool bar's buttons name their keys too.
    for (QAction *action : ui.toolBar->actions()) {
        // Actions without a key keep their tooltip. The mnemonic '&' is stripped, so "&Open" with
        // Ctrl+O reads "Open (Ctrl+O)" in the platform's notation; only the first shortcut is
        // named.
        if (!action->shortcut().isEmpty())
            action->setToolTip(QStringLiteral("%1 (%2)").arg(action->text().remove(QLatin1Char('&')),
                                                             action->shortcut().toString(QKeySequence::NativeText)));
    }
}

} // namespace marula
