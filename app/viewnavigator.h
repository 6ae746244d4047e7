#pragma once

#include "app/drawwidget.h"
#include "model/net.h"
#include "render/drawprops.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>

class QScrollArea;

namespace marula {

// Where the user is: the shown page as the id path from its top-level net,
// the zoom and the scroll position.
struct ViewPlace {
    QStringList pagePath;
    QPoint scroll;
    double scale = 1.0;
};

// Moves the view over the pages of the loaded file: the zoom commands and
// Ctrl+wheel, the fits, panning, stepping in and out of pages with the view
// each page is given or had, and the place a reload comes back to. It owns
// nothing; the window hands it the drawing, the scroll area it sits in and
// the properties whose scale is the zoom.
class ViewNavigator : public QObject
{
    Q_OBJECT

public:
    using TopNets = std::function<QList<Net *>()>;

    ViewNavigator(DrawProps *props, DrawWidget *drawWidget, QScrollArea *scrollArea, TopNets topNets,
                  QWidget *window);

    // Zooms to `scale` keeping the drawing's point at `viewportPos` of the
    // scroll area's viewport where it is. The scale stays within the steps'
    // range, or between the present scale and that range's top when a fit
    // took it below.
    void zoomAbout(double scale, const QPoint &viewportPos);
    // Zoom commands keep the view's centre where it is.
    void zoomAboutCentre(double scale);
    void zoomIn();
    void zoomOut();
    // The whole page in the window, or its width alone.
    void fitPage(bool widthOnly);
    // Sets the zoom as it is, for a caller that places the view itself.
    void setScale(double scale);
    double scale() const { return m_props->scale(); }

    void setScroll(const QPoint &scroll);
    QPoint scrollPosition() const;
    void panBy(const QPoint &delta);
    void centreOn(const QPointF &netPos);
    // Shows the page around the shown one, if it is a sub-page.
    void stepOut();

    ViewPlace currentPlace() const;
    void restorePlace(const ViewPlace &place);

    // The window just showed: a page opened while it was hidden gets its
    // first view now, with the room it has.
    void windowShown();

signals:
    // The zoom changed; the window resizes the drawing before this returns.
    void scaleChanged();

private:
    // The size of the shown page at 100%.
    QSize pageSizeAtFull() const;
    // Gives a page that was just opened its view.
    void pageOpened(Net *net);
    // The first view of a page just opened: whole and centred when it fits
    // at 100%, else fitted to the window (the preference) or at 100% from
    // its top-left corner.
    void showOpenedPage();
    // Back on `parent` from its sub-net `from`: the view it had when it was
    // left (its first view if none), with the page box of `from` in sight.
    void showSteppedOut(Net *parent, const Net *from);
    // After the labels of a page placed elsewhere arrived: the drawing
    // kept still, at the same zoom (the first view left room for them).
    void keepViewAfterLabels(const QRect &boundsBefore);
    QStringList pagePath(Net *net) const;
    Net *pageByPath(const QStringList &path) const;

    // How a page was seen: the zoom and the scroll position.
    struct SeenView {
        double scale = 1.0;
        QPoint scroll;
    };

    DrawProps *m_props;
    DrawWidget *m_drawWidget;
    QScrollArea *m_scrollArea;
    TopNets m_topNets;
    QWidget *m_window;
    // The last view of each page left for another, by the page's cache key
    // (never reused, unlike an address), for stepping back out.
    QHash<QString, SeenView> m_leftViews;
    // The first view given to the page shown, while the user keeps it:
    // the page's cache key, the scale, and whether it showed the page whole.
    QString m_openedPage;
    double m_openedScale = 0;
    bool m_openedWhole = false;
    // The page being left for its parent, while the parent is being shown.
    const Net *m_steppingOutOf = nullptr;
    // A page opened while the window was hidden gets its first view once the
    // window shows, and with it the room it has.
    bool m_openedWhileHidden = false;
};

} // namespace marula
