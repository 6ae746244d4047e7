#pragma once

#include "render/drawindex.h"
#include "render/labelplacer.h"
#include "render/pagesketch.h"

#include <QRect>
#include <QString>

#include <atomic>
#include <memory>

namespace marula {

class DrawProps;
class Net;

// What the drawing code keeps for one page between drawings: its labels and
// their placement, what must be redone before the next drawing, where each
// element paints (for partial repaints of huge pages) and the key of the
// page's screen picture. The page's Net owns it (Net::renderState()), so
// that the model itself holds no drawing state.
//
// A net may be read, laid out, placed and destroyed on any thread that owns
// it meanwhile; only the screen pictures belong to the GUI thread. So this
// object touches the picture caches only on the GUI thread: a net destroyed
// elsewhere leaves its pictures to age out of the caches, and as keys are
// never reused no later net can be shown another's picture.
class NetRenderState
{
public:
    NetRenderState();
    ~NetRenderState();
    Q_DISABLE_COPY_MOVE(NetRenderState)

    // Key of the page's cached screen picture and tiles, unique for the life
    // of the process.
    QString cacheKey() const;
    // Removes the page's screen picture and tiles from the caches (GUI
    // thread only).
    void dropPictures() const;

    std::unique_ptr<LabelPlacer> labelPlacer;
    // The label options (labelSetOf()) labelPlacer's labels were collected
    // with; -1 when unknown.
    int labelSet = -1;
    // The placement made with other label options before the last switch of
    // them, to switch back to at no cost (see Net::LabelOptionsStale). It
    // keeps its draw index but not its search index.
    struct KeptLabels {
        std::unique_ptr<LabelPlacer> placer;
        std::unique_ptr<DrawIndex> drawIndex;
        QRect bounds;
        int labelSet = -1;
    };
    KeptLabels keptLabels;
    // Changes whenever the labels go stale (LabelsStale): a placement made
    // elsewhere ahead of a switch is of use only while it is unchanged.
    quint64 labelsGeneration = 0;
    // Net::DirtyFlag values: what the next drawing must redo.
    int dirtyFlags;
    // Made by the drawing code when needed, dropped when the page is
    // prepared anew.
    std::unique_ptr<DrawIndex> drawIndex;
    // The labels are being placed elsewhere (see detachLabels): the page is
    // drawn with its nodes and arcs meanwhile.
    bool labelsDetached = false;
    // Which placement elsewhere is the awaited one.
    quint64 labelTicket = 0;
    // Stops the awaited placement: set when its ticket goes void (the page
    // detached again or placed in place), or by whoever no longer waits
    // for it (stopLabels()).
    std::shared_ptr<std::atomic_bool> labelCancel;
    // What the nodes and arcs cover, labels aside, once known (see
    // elementExtent()), and how many there were then: it changes only when
    // elements come or move, which marks the page all stale.
    QRect elementBounds;
    bool elementBoundsKnown = false;
    qsizetype elementBoundsCount = 0;
    // The page far out, drawn once on a worker (see PageSketch): screen
    // frames below the zoom that simplifies are copied from it. Kept until
    // its successor arrives when the elements move or the colours change
    // (stale), so that the view never goes blank meanwhile.
    std::unique_ptr<PageSketch> sketch;
    bool sketchStale = false;
    // A sketch is being made elsewhere: until it arrives, a frame that
    // would be copied from it draws the nodes as marks and the arcs as
    // hairlines itself, once, into the screen picture.
    bool sketchPending = false;
    quint64 sketchTicket = 0;
    // Nodes and arcs the screen drew one by one, summed over every frame
    // and tile: the work a frame copied from pictures does not do.
    quint64 elementsDrawnOnScreen = 0;

private:
    quint64 m_serial;
};

// Whether the calling thread is the application's GUI thread.
bool onGuiThread();

// Placing a page's labels on another thread, for pages whose placement
// takes longer than a user should wait:
// - on the GUI thread, detachLabels() empties the page's labels and returns
//   a ticket; until the labels come back the page is prepared and drawn
//   with its nodes and arcs only;
// - placeLabels() collects and places the labels from the model alone, into
//   a placer of its own that keeps no search index, on any thread; the
//   model must not change meanwhile (reading it on the GUI thread, to draw,
//   is fine); it gives up, with no placer, once `cancel` is set;
// - back on the GUI thread, attachLabels() installs them, unless the page
//   was detached again or placed in place since (an export, or a prepare()
//   after a change of options), which makes the ticket void and sets the
//   page's labelCancel flag. A placement given up while its ticket holds
//   (stopLabels()) leaves the page to be placed anew when next needed.
struct PlacedLabels {
    std::unique_ptr<LabelPlacer> placer;
    // The label options they were collected with (labelSetOf()).
    int labelSet = -1;
    // The page's bounds with these labels.
    QRect bounds;
    // Where the elements and these labels paint, when asked for.
    std::unique_ptr<DrawIndex> drawIndex;
    // What the nodes and arcs cover, labels aside.
    QRect elementBounds;
};
quint64 detachLabels(Net *net);
PlacedLabels placeLabels(const Net &net, const DrawProps &props, bool withIndex = false,
                         const std::atomic_bool *cancel = nullptr);
bool attachLabels(Net *net, PlacedLabels placed, quint64 ticket);
// Stops the placement `flag` belongs to (a page's labelCancel), if any.
void stopLabels(const std::shared_ptr<std::atomic_bool> &flag);
// The draw index of a page whose labels are away, which its tiles are
// drawn from meanwhile: made on any thread from the model alone, with the
// bounds detachLabels() left (building it on the GUI thread would stall a
// large page's first view as long as placing some of its labels);
// attachIndexWithoutLabels() installs it on the GUI thread while the labels
// of the same ticket are still awaited. Until then (indexPending()) each
// frame finds what meets its repainted region by one pass over the page, and
// its tiles are not kept.
std::unique_ptr<DrawIndex> indexWithoutLabels(const Net &net, const QRect &bounds);
bool attachIndexWithoutLabels(Net *net, std::unique_ptr<DrawIndex> index, quint64 ticket);
bool indexPending(const Net &net);
// What the page's nodes and arcs cover, labels aside: kept from the last
// time it was found (a placement, or rememberElementExtents() on the thread
// that read the file), so that a page whose labels are sent away is not
// walked on the GUI thread. Only on the thread that owns the page's state.
QRect elementExtent(Net *net);
// Finds it for `top` and every page below it: for a worker that has just
// read the nets and still owns them.
void rememberElementExtents(Net *top);
// For an export or a print, which must size and draw the page with its
// labels: labels still on their way are placed at the next prepare().
void recallLabels(Net *net);
// Whether the page's labels must be (collected and) placed before it can
// be drawn with them, and no placement elsewhere is awaited for that.
bool labelsStale(const Net &net);
// Whether a screen frame at the props' zoom waits for the page's sketch
// (made elsewhere) and is drawn element by element meanwhile.
bool sketchAwaited(const Net &net, const DrawProps &props);
// Installs a sketch made elsewhere under `ticket` (the page's sketchTicket
// when it was asked for); false when another was asked for since.
bool attachSketch(Net *net, std::unique_ptr<PageSketch> sketch, quint64 ticket);
// The options that decide which labels a page has (not which are drawn:
// names and roles keep their places when hidden), as one number.
int labelSetOf(const DrawProps &props);
// After a switch of label options (Net::LabelOptionsStale): installs the
// placement kept for the options of `props`, if there is one that fits,
// and true; else keeps the current placement for switching back, leaves
// the labels stale, and false. A placement awaited from elsewhere is given
// up when a kept one serves. GUI thread, or the thread owning the page.
bool takeKeptLabels(Net *net, const DrawProps &props);
// Placing ahead: once a large page's labels are in, the placement for the
// other setting of inscriptions is made elsewhere too, so that switching
// finds it kept (takeKeptLabels()) instead of placing while the user waits.
// - labelsAheadWanted() says whether a placement of label set `labelSet`
//   (labelSetOf()) would be of use: the page's labels are placed, with
//   another set, and none of that set is kept;
// - keepLabelsAhead() keeps one made by placeLabels() while the page's
//   labelsGeneration is still `generation` and it is still wanted; it
//   replaces a placement kept for another set, as the one switched to
//   next is likelier. GUI thread, or the thread owning the page.
bool labelsAheadWanted(const Net &net, int labelSet);
bool keepLabelsAhead(Net *net, PlacedLabels placed, quint64 generation);
// What the placement of a page costs, roughly: its elements.
qsizetype labelWork(const Net &net);

} // namespace marula
