#pragma once

class QDockWidget;

namespace Ui {
class MainWindow;
}

namespace marula {

// Gives the window's commands their keys: the platform's standard keys
// where it has them, the usual ones elsewhere, and the tool bar's buttons
// name them in their tooltips.
void setUpShortcuts(Ui::MainWindow &ui, QDockWidget *overviewDock, QDockWidget *messagesDock);

} // namespace marula
