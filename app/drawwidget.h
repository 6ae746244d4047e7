#pragma once

#include <QPoint>
#include <QTimer>
#include <QWidget>

class Connectable;
class DrawProps;
class Net;

// Shows one page of a net at the zoom factor of the drawing properties,
// sized so that the surrounding scroll area can scroll. A click on a page
// steps into its sub-net, a click on a reference place back out; resting the
// mouse on an element shows its tooltip when tooltips are on. The widget
// owns neither the net nor the properties.
class DrawWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DrawWidget(DrawProps *props, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~DrawWidget() override;

    // Shows `net` (null shows nothing); the same net again changes nothing.
    void setNet(Net *net);
    Net *net() const { return m_net; }
    // Resizes the widget to the shown page at the current zoom and repaints.
    void updateSize();
    void setShowToolTips(bool show) { m_showToolTips = show; }
    bool showToolTips() const { return m_showToolTips; }

    QSize sizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void showToolTip();

private:
    // What a click at a widget position acts on: a page to step into (not
    // an inline one) or else a reference place to step out through; null
    // when neither is there.
    Connectable *clickTarget(const QPoint &widgetPos) const;

    Net *m_net = nullptr;
    DrawProps *m_props;
    bool m_showToolTips = false;
    QTimer m_toolTipTimer;
    QPoint m_toolTipPos;
};
