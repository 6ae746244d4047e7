#pragma once

#include "render/pagesketch.h"

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QWheelEvent;

namespace marula {

class Connectable;
class DrawIndex;
class DrawProps;
class Net;
struct PlacedLabels;

// Shows one page of a net at the zoom factor of the drawing properties,
// sized so that the surrounding scroll area can scroll. A click on a page
// steps into its sub-net, a click on a reference place back out; resting the
// mouse on an element shows its tooltip when tooltips are on. Dragging the
// empty background with the left button, or anywhere with the middle
// button, asks the owner to pan instead; Ctrl+wheel and pinch gestures ask
// it to zoom about the pointer. The same holds over the parent's area
// around a page smaller than it (a scroll area's viewport). The widget owns
// neither the net nor the properties.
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

    // What keeps every net this widget may show alive. With an owner, the
    // labels of a large page are placed on a worker thread while the page
    // is shown with its nodes and arcs (the job holds the owner, so that
    // the nets outlive it); without one, every page is placed where it is
    // shown, as the GUI thread waits.
    // Another owner stops the placements of the nets of the one before.
    void setNetOwner(std::shared_ptr<const void> owner);
    // Stops every placement on a worker (the window closes); a page whose
    // placement stopped is placed anew when it is drawn again.
    void stopPlacing();
    // Stops them and waits until no worker reads the nets any more: before
    // anything changes the elements (a layout), which a worker still
    // collecting labels or indexing the page would read half changed.
    void finishPlacing();
    // Whether the shown page's labels are still being placed elsewhere.
    bool labelsPending() const;
    // Whether the shown page waits for what its frames are drawn from
    // elsewhere: its tiles' index or, far out, its sketch. Meanwhile the
    // frames are drawn from the page itself and not kept.
    bool drawingPending() const;
    void setShowToolTips(bool show) { m_showToolTips = show; }
    bool showToolTips() const { return m_showToolTips; }

    // Marks a node of the shown page with a frame (null for none). The mark
    // goes when another page is shown.
    void setHighlight(const Connectable *node);
    const Connectable *highlight() const { return m_highlight; }
    // The selected node of the shown page (null for none), drawn with its
    // arcs and neighbours marked. The selection goes when another page is
    // shown.
    void setSelection(const Connectable *node);
    const Connectable *selection() const { return m_selection; }

    // Net coordinates of a widget position and back, unrounded; both need a
    // shown net.
    QPointF toNet(const QPointF &widgetPos) const;
    QPointF toWidget(const QPointF &netPos) const;

    // Offered every click on a node before the widget acts on it; a handler
    // that returns true has taken the click (the token game fires with it).
    using ClickHandler = std::function<bool(Connectable *node, const QPoint &globalPos)>;
    void setClickHandler(ClickHandler handler) { m_clickHandler = std::move(handler); }

    QSize sizeHint() const override;

signals:
    // The shown page is about to change from `from` (not null) to `to`, by
    // setNet() or by a click; the view still shows `from`.
    void netAboutToChange(Net *from, Net *to);
    // A click on a reference place is about to step out of `from` to the
    // page around it.
    void steppingOut(Net *from);
    // The shown page changed, by setNet() or by a click.
    void netChanged(Net *net);
    // The user asks to zoom by `factor` keeping the point at `widgetPos`.
    void zoomRequested(double factor, const QPointF &widgetPos);
    // A click on the page that did not step into a page or out of one: on
    // `node`, or on the background (null).
    void nodeClicked(Connectable *node);
    // The user dragged the drawing by `delta` screen pixels.
    void panRequested(const QPoint &delta);
    // The labels of the shown page went away to be placed on a worker
    // (pending) or came back from it, placed.
    void labelsPendingChanged(bool pending);
    // The labels of the shown page arrived from a worker and the widget took
    // the page's new size; the page's bounds were `before` until then.
    void labelsArrivedFor(const QRect &before);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void showToolTip();

private:
    // What a click at a widget position acts on: a page to step into (an
    // inline page anywhere in its box but on the elements drawn inside it)
    // or else a reference place to step out through; null when neither is
    // there.
    Connectable *clickTarget(const QPoint &widgetPos) const;
    // The node under a widget position, or null.
    Connectable *nodeAt(const QPoint &widgetPos) const;
    void showNet(Net *net);
    // A drag that may pan: pressed at a global position, moved to one
    // (true while it pans), released.
    void beginPan(const QPoint &globalPos);
    bool movePan(const QPoint &globalPos, Qt::MouseButtons buttons);
    // Whether the release ended a pan.
    bool endPan();
    // Ctrl+wheel at a widget position; false for a wheel that scrolls.
    bool wheelZoom(const QWheelEvent &event, const QPointF &widgetPos);
    // Sends the shown page's labels to a worker when they are stale and
    // the page is large; called before anything prepares the page.
    void placeLabelsElsewhere() const;
    void labelsArrived(Net *net, quint64 ticket, const std::shared_ptr<PlacedLabels> &placed,
                       const std::shared_ptr<std::atomic_bool> &cancel);
    void indexArrived(Net *net, quint64 ticket, const std::shared_ptr<DrawIndex> &index);
    // On a worker: makes the draw index of a page whose labels are away and
    // hands it to `widget` (the nets kept alive by `owner` meanwhile).
    static void indexWithoutLabelsFor(const QPointer<DrawWidget> &widget, Net *net, quint64 ticket,
                                      const QRect &bounds, const std::shared_ptr<const void> &owner);
    // Signals labelsPendingChanged() once the widget has settled.
    void announceLabelsPending() const;
    // Once a large page's labels are in, places them for the other setting
    // of inscriptions on a worker, to be kept for the switch (see
    // labelsAheadWanted()); a switch made before they are in awaits them.
    struct LabelsAhead;
    void placeLabelsAhead(Net *net);
    bool awaitLabelsAhead(Net *net) const;
    void labelsAheadArrived(const std::shared_ptr<LabelsAhead> &ahead, const std::shared_ptr<PlacedLabels> &placed);
    void stopLabelsAhead() const;
    // Sends the shown page to a worker to be sketched for the far-out zooms
    // when it is large and has no sketch of its present look.
    void sketchElsewhere();
    void sketchArrived(Net *net, quint64 ticket, const std::shared_ptr<PageSketch> &sketch,
                       const std::shared_ptr<std::atomic_bool> &cancel);
    // Whether the shown page's frames at the present zoom come from its
    // sketch (present or awaited).
    bool framesFromSketch() const;

    Net *m_net = nullptr;
    DrawProps *m_props;
    bool m_showToolTips = false;
    QTimer m_toolTipTimer;
    QPoint m_toolTipPos;
    const Connectable *m_highlight = nullptr;
    ClickHandler m_clickHandler;
    const Connectable *m_selection = nullptr;
    // A press that may become a drag: where it was (screen coordinates, as
    // the widget moves under the pointer while panning) and whether the
    // pointer has moved far enough to be panning.
    bool m_mayPan = false;
    bool m_panning = false;
    QPoint m_lastGlobalPos;
    QPoint m_pressGlobalPos;
    std::shared_ptr<const void> m_netOwner;
    // The parent whose events around the page this widget handles.
    QPointer<QWidget> m_watchedParent;
    // The flags of the placements sent to workers and not yet back.
    mutable std::vector<std::shared_ptr<std::atomic_bool>> m_placing;
    // How many jobs this widget sent to workers have not ended yet.
    std::shared_ptr<std::atomic_int> m_jobsOut = std::make_shared<std::atomic_int>(0);
    // Counts a job out for as long as its last copy lives.
    std::shared_ptr<void> jobOut() const;
    // The placement ahead under way, if any.
    mutable std::shared_ptr<LabelsAhead> m_ahead;
};

} // namespace marula
