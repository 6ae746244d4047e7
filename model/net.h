#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;

namespace marula {

class Arc;
class Comment;
class Connectable;
class DrawProps;
class Drawable;
class NetRenderState;
class Page;
class Place;
class Transition;

// Memory for the indexes of a big net: tables of 2 MiB and more are asked
// of the system as huge pages where it offers them (a big table is touched
// all over at once, a page fault per 4 KiB otherwise).
void *allocateNetMemory(size_t bytes);
// `bytes` as allocated.
void freeNetMemory(void *memory, size_t bytes);

template <typename T>
struct NetTableAllocator {
    using value_type = T;
    NetTableAllocator() = default;
    template <typename U>
    NetTableAllocator(const NetTableAllocator<U> &) { }
    T *allocate(size_t count) { return static_cast<T *>(allocateNetMemory(count * sizeof(T))); }
    void deallocate(T *memory, size_t count) { freeNetMemory(memory, count * sizeof(T)); }
    template <typename U>
    bool operator==(const NetTableAllocator<U> &) const { return true; }
    template <typename U>
    bool operator!=(const NetTableAllocator<U> &) const { return false; }
};

// Lets a Net own its drawing state without knowing its definition (which
// lives with the drawing code, render/netrenderstate.h).
struct NetRenderStateDeleter {
    void operator()(NetRenderState *state) const;
};

// One level of the page hierarchy: the places, transitions, pages, arcs and
// comments of one page. A Net owns its elements; each Page owns its sub-net.
class Net
{
public:
    enum DirtyFlag {
        PictureStale = 0x1,
        LabelsStale = 0x4,
        PlacementStale = 0x8,
        // An option that decides which labels there are (inscriptions,
        // ids) changed: the labels are collected anew, unless a placement
        // made with these options is still kept (switching back and forth
        // places once for each setting). LabelsStale means the elements
        // changed, and drops what is kept.
        LabelOptionsStale = 0x10,
        AllStale = 0xFFFF
    };

    Net();
    ~Net();
    Q_DISABLE_COPY_MOVE(Net)

    // Takes the node; a page is attached as addPage does.
    void addNode(std::unique_ptr<Connectable> node);
    // A place, transition or arc made in the net's own storage, where
    // elements lie side by side in blocks: one allocation for thousands,
    // where a big net would otherwise spend much of its reading in the
    // allocator. The element belongs to this net from here on, whether or
    // not it joins it (it is freed with the net); joinNode and joinArc join
    // it, and only an element made by this net may join it that way.
    Place *makePlace();
    Transition *makeTransition();
    Arc *makeArc();
    void joinNode(Connectable *made);
    // As addArc; an arc merged into another is made anew for the next
    // makeArc.
    Arc *joinArc(Arc *made);
    // Attaches a page one level below this net: owned among the nodes,
    // listed among the pages, and its sub-net (an empty one when it has
    // none) has this net as parent. Returns the page, null for null.
    Page *addPage(std::unique_ptr<Page> page);
    void addComment(std::unique_ptr<Comment> comment);
    // Merges the arc into an existing parallel arc with the same bend points
    // and type, or appends it. Returns the arc that now carries it.
    Arc *addArc(std::unique_ptr<Arc> arc);

    // The first node added with exactly this id, or null.
    Connectable *findById(QStringView id) const;
    // Tells the processor that `id` will be looked up or added soon, so that
    // the part of the index it lands in is on its way meanwhile: in a big
    // net every look-up is a random read of memory.
    void prefetchId(QStringView id) const;

    bool isEmpty() const;

    // Drawing (defined with the rendering code). setDirty tells the drawing
    // what changed (DirtyFlag values), on this page or on every page below
    // it too; renderState() is what the drawing keeps for the page, made on
    // first use.
    void setDirty(int flags, bool recursive = false);
    NetRenderState &renderState() const;
    void draw(QPaintDevice *device, const DrawProps &props, bool direct);
    void prepare(const DrawProps &props, QPainter *painter);
    // The page's size in device pixels at the scale of `props`, its labels
    // placed with the text metrics of `painter`'s device (null: the
    // screen's) unless they are placed for that kind of device already.
    QSize pageSize(const DrawProps &props, QPainter *painter = nullptr);
    // A size the page cannot be smaller than at the scale of `props`: that of
    // its nodes and arcs without their labels, found without placing them.
    QSize minimumPageSize(const DrawProps &props) const;
    QPoint mapFromWidget(const QPoint &point, const DrawProps &props);

    QMap<QString, QString> roles;
    // Owned: nodes (pages included), arcs and comments.
    QList<Connectable *> nodes;
    QList<Arc *> arcs;
    QList<Comment *> comments;
    // The pages among the nodes, in the order they were added; not owned
    // here. Net::addNode and Net::addPage keep it.
    QList<Page *> pages;
    QRect bounds;
    // A top-level net's own name and id from the file (null when not given).
    QString name;
    QString id;
    // A top-level net's type as the file gives it (the grammar's address,
    // such as ".../grammar/ptnet"), so that it is written back as read;
    // null when not given.
    QString type;
    // The declarations of a high-level net read at this level, as the file
    // wrote them, so that its terms keep their sorts when written back.
    QString rawDeclarations;
    // Whether `type` names a high-level grammar (symmetric and high-level
    // nets), whose labels are terms.
    bool isHighLevel() const;
    // True when the node positions of this page were computed by automatic
    // layout because the file gave none.
    bool laidOut = false;
    // The net one level up; null for the top-level net.
    Net *parent = nullptr;
    // The tool whose block a top-level net names first, the best hint PNML
    // gives of what wrote it; null when it names none.
    QString writingTool;

private:
    // What makes arcs parallel: the same two nodes (in either direction),
    // the same type and the same bend points.
    static bool isParallel(const Arc &a, const Arc &b);
    static size_t parallelHash(const Arc &arc);
    // The slot of m_parallelArcs that holds an arc parallel to `arc`, or
    // the empty slot where it would go.
    size_t parallelSlot(const Arc &arc, size_t hash) const;
    void putParallelArc(Arc *arc, size_t hash);
    void growParallelArcs();
    // Appends a node that joins the net to the nodes and the id index.
    void own(Connectable *node);
    // Merges or appends; `merged` tells which.
    Arc *placeArc(Arc *arc, bool *merged);

    // First node of each id, so that resolving an arc is no scan: an
    // open-addressing table (a power of two of slots, null nodes for empty)
    // of the nodes with a key of their ids, which never change once a node
    // is added. Short ASCII ids, which most files use throughout, are their
    // own key (the characters packed into the number), so that a look-up
    // reads no node and no string, only the slot: in a big net these
    // look-ups are random reads of memory. Other ids are keyed by their hash
    // and compared when the hashes match. Growing reads no node either.
    struct IdSlot {
        quint64 key;
        Connectable *node;
    };
    static quint64 idKey(QStringView id);
    static size_t slotHash(quint64 key);
    // The slot that holds the first node of `id`, or the empty slot where it
    // would go.
    size_t idSlot(QStringView id, quint64 key) const;
    std::vector<IdSlot, NetTableAllocator<IdSlot>> m_idSlots;
    size_t m_idCount = 0;
    // The arc that every later parallel arc merges into: merging is no scan,
    // however many arcs join the same two nodes. An open-addressing table of
    // the arcs themselves (a power of two of slots, null arcs for empty),
    // whose keys are read from the arcs: a pointer and the hash per slot (so
    // that a probe rarely reads an arc of another key and growing reads
    // none), where a table of copied keys cost some 60 bytes per arc.
    struct ArcSlot {
        size_t hash;
        Arc *arc;
    };
    std::vector<ArcSlot, NetTableAllocator<ArcSlot>> m_parallelArcs;
    size_t m_parallelArcCount = 0;
    // What the elements made by make*() lie in; made with the first of them.
    struct ElementStore;
    std::unique_ptr<ElementStore> m_store;
    // The elements that joined through addNode, addPage and addArc, which
    // the net deletes one by one.
    std::vector<Drawable *> m_ownedElements;
    mutable std::unique_ptr<NetRenderState, NetRenderStateDeleter> m_renderState;
};

} // namespace marula
