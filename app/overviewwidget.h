#pragma once

#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace marula {

class Net;

// A small picture of the whole shown page, nodes as outlines and arcs as
// lines, with a frame around the part the main view shows. Pressing or
// dragging in it asks the owner to centre the main view there. It owns
// nothing; the owner tells it the page and the visible part.
class OverviewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OverviewWidget(QWidget *parent = nullptr);

    // The page shown (null for none) and the part of it the main view
    // shows, in net coordinates.
    void setNet(Net *net);
    void setVisibleRect(const QRectF &netRect);
    QRectF visibleRect() const { return m_visible; }

    // Where the page's net coordinates land in this widget, and back.
    QPointF toWidget(const QPointF &netPos) const;
    QPointF toNet(const QPointF &widgetPos) const;

    QSize sizeHint() const override;

signals:
    // The user asks for this net point in the middle of the main view.
    void centreRequested(const QPointF &netPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // The page's extent in net coordinates, margin included.
    QRectF pageRect() const;
    double scale() const;
    // The page's picture without the frame, kept while the page, its
    // extent and this widget's size stay: the frame moves with every
    // scroll step of the main view, and a large page's thousands of nodes
    // are not to be drawn again for that.
    const QPixmap &picture();
    void drawPage(QPainter *painter) const;

    Net *m_net = nullptr;
    QRectF m_visible;
    QPixmap m_picture;
    QString m_pictureKey;
};

} // namespace marula
