#pragma once

#include "app/drawwidget.h"
#include "app/viewnavigator.h"
#include "model/connectable.h"
#include "model/net.h"

#include <QList>
#include <QString>
#include <QToolBar>

#include <functional>

class QLineEdit;

namespace marula {

// The Find bar: finds nodes by name or id across every page of every net
// and shows each match in turn, centred and marked.
class FindBar : public QToolBar
{
    Q_OBJECT

public:
    FindBar(DrawWidget *drawWidget, ViewNavigator *navigator, ViewNavigator::TopNets topNets,
            QWidget *parent = nullptr);

    // Shows the bar with the focus in its field, the text selected.
    void open();
    // Finds the next node whose name or id holds `text` (case ignored),
    // across every page of every net, after the one found last; shows its
    // page, centres and marks it. Returns false when nothing matches.
    bool findNext(const QString &text);
    // Another file came: the last match is gone.
    void forgetMatch() { m_lastMatch = nullptr; }

signals:
    // What the search found, for the status bar.
    void message(const QString &text, int timeout);

private:
    DrawWidget *m_drawWidget;
    ViewNavigator *m_navigator;
    ViewNavigator::TopNets m_topNets;
    QLineEdit *m_edit = nullptr;
    QString m_lastFind;
    const Connectable *m_lastMatch = nullptr;
};

} // namespace marula
