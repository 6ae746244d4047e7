#pragma once

#include "model/connectable.h"
#include "model/net.h"

#include <QDockWidget>

class QTextBrowser;
class QUrl;

namespace marula {

// The Properties view: everything the model holds about the selected node,
// with its neighbours as links, or the figures of the net shown when
// nothing is selected.
class PropertiesDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit PropertiesDock(QWidget *parent = nullptr);

    void showNode(const Connectable &node);
    // The figures of the top-level net above `shown` and of `shown`.
    void showNet(const Net &shown);
    void showNothing();
    // The text shown, as plain text.
    QString plainText() const;
    QTextBrowser *browser() const { return m_browser; }

signals:
    // A link to the neighbour of the node shown at `index` of its
    // neighbours() was followed.
    void neighbourActivated(int index);

private:
    void linkActivated(const QUrl &link);

    QTextBrowser *m_browser;
};

} // namespace marula
