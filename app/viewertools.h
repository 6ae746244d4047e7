#pragma once

#include "layout/layouthistory.h"
#include "layout/netlayout.h"

#include <QObject>
#include <QString>

class QAction;
class QMainWindow;
class QScrollArea;

namespace marula {

class DrawProps;
class DrawWidget;
class Net;

class DockPanels;
class PropertiesDock;
class SelectionController;

// The commands beyond viewing that work on the page shown: the selection
// and its Properties dock, Copy, Print Preview, Save As PNML, and laying a
// page out again with Undo. The window hands them its commands.
class ViewerTools : public QObject
{
    Q_OBJECT

public:
    // `undoLayout` is the form's Undo Layout command, kept enabled only
    // while the page shown has a layout to undo.
    ViewerTools(QMainWindow *window, DrawWidget *drawWidget, QScrollArea *scrollArea, DrawProps *props,
                DockPanels *docks, QAction *undoLayout);

    PropertiesDock *propertiesDock() const { return m_propertiesDock; }
    // New nets: the pages laid out again went with the old ones.
    void forgetLayouts();
    bool canUndoLayout() const;

    void copy();
    void printPreview();
    // `openedFile` is never written over without asking.
    void saveAsPnml(const QString &openedFile);
    void layOutAgain(NetLayout::Engine engine);
    void undoLayout();

signals:
    // How it went, for the status bar.
    void message(const QString &text, int timeout);

private:
    QMainWindow *m_window;
    DrawWidget *m_drawWidget;
    DrawProps *m_props;
    DockPanels *m_docks;
    QAction *m_undoLayout;
    PropertiesDock *m_propertiesDock = nullptr;
    SelectionController *m_selection = nullptr;
    // The positions of the pages laid out again, for Undo.
    LayoutHistory m_layoutHistory;
};

} // namespace marula
