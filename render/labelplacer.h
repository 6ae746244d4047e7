#pragma once

#include <QFont>
#include <QLine>
#include <QList>
#include <QLoggingCategory>
#include <QPoint>
#include <QRect>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;

namespace marula {

class DrawProps;
class LabelGrid;

// The placer's line for each label it moved or could not place; debug lines
// are off unless switched on.
Q_DECLARE_LOGGING_CATEGORY(lcLabels)

// The texts of arc inscriptions, markings, sorts and guards as labels. A
// term of a high-level net may run over many lines and hundreds of
// characters: its blanks and line breaks fold into single blanks and it is
// cut after InscriptionLabelLength characters with an ellipsis (the
// element's tooltip shows it whole). Empty for a null or blank text.
constexpr int InscriptionLabelLength = 40;
QString inscriptionLabel(const QString &text);
// Whether inscriptions take part in the drawing: the option
// "ShowInscriptions". Hidden ones are not placed at all, so they leave no
// gaps among the other labels.
bool showsInscriptions(const DrawProps &props);
// Whether text of the font "Name" is large enough on screen at the zoom of
// `props` to be read. Below that the viewer leaves the labels out: on a huge
// page seen whole they are specks that cost most of the drawing.
bool labelsLegible(const DrawProps &props);

// Collects a page's labels with the rectangles and lines they must avoid,
// places each label centred on its anchor or at one of eight spots around
// what is in the way, and draws them. Owned by its Net.
class LabelPlacer
{
public:
    LabelPlacer();
    virtual ~LabelPlacer();

    void clear();
    // Labels of no node: arcs' inscriptions, comments.
    static constexpr int NoNode = -1;
    // Registers a node covering `body` (an obstacle unless null) and returns
    // the number its own labels are added with. A node's own labels never
    // cover each other or the node: where no spot around is free of
    // everything, such a label still goes beyond the node and the labels it
    // has so far, and lies only over others' elements.
    int addNode(const QRect &body);
    void addLabel(const QPoint &anchor, const QString &text, int node = NoNode);
    void addRoleLabel(const QPoint &anchor, const QString &text, int node = NoNode);
    void addObstacle(const QRect &rect);
    void addLine(const QPoint &from, const QPoint &to);
    void setNeedsPlacement() { m_needsPlacement = true; }
    bool needsPlacement() const { return m_needsPlacement; }
    // Whether the labels are placed and were measured with the fonts of
    // `props` on a device of the kind of `device` (null: the one-pixel image
    // place() measures on without a painter). Text measures differently on
    // another kind of device, so such a placement is no placement for it.
    bool placedFor(const DrawProps &props, const QPaintDevice *device) const;
    // Frees the search index kept for placing the same labels again (a
    // placement put aside until its options are chosen again, or one made
    // elsewhere for a huge page, where the index would double what the page
    // holds). Placing again builds it anew.
    void releaseIndex();
    // Whether a search index is kept for placing the same labels again.
    bool holdsIndex() const { return m_grid != nullptr; }

    // Places the pending labels when needed; without a painter the text is
    // measured on a one-pixel image.
    virtual void place(const DrawProps &props, QPainter *painter);
    // A flag that stops a placement under way (set from any thread; null
    // for none): checked every few hundred labels, it leaves the labels
    // unplaced (needsPlacement()) and nothing half placed to show.
    void setCancel(const std::atomic_bool *cancel) { m_cancel = cancel; }
    bool cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
    // The rectangle all placed labels cover (placing them first).
    QRect genBoundingRect(const DrawProps &props, QPainter *painter);
    void drawLabels(QPainter *painter, const DrawProps &props);
    // Draws only the placed labels at these positions of the placed lists
    // (in order), for a repaint of part of a page too large to keep as a
    // picture; the labels must be placed already.
    void drawLabels(QPainter *painter, const DrawProps &props, const QList<int> &names, const QList<int> &roles);

    // How conflicts are found. Indexed looks only at the obstacles, lines and
    // placed labels near a candidate; Scan tests every one of them for every
    // candidate, which costs labels times obstacles and serves as the
    // reference the index is checked against. Both place identically.
    enum class Search { Indexed, Scan };
    void setSearch(Search search) { m_search = search; }
    Search search() const { return m_search; }

    struct PendingLabel {
        QPoint anchor;
        QString text;
        int node = NoNode;
    };
    struct PlacedLabel {
        QRect rect;
        QString text;
    };
    // How many labels of the last placement found no free spot (and lie
    // below what was in their way), for a summary.
    int unplacedCount() const { return m_unplaced; }
    const QList<PlacedLabel> &placedNameLabels() const { return m_placedNames; }
    const QList<PlacedLabel> &placedRoleLabels() const { return m_placedRoles; }

    const QList<PendingLabel> &pendingNameLabels() const { return m_pendingNames; }
    const QList<PendingLabel> &pendingRoleLabels() const { return m_pendingRoles; }
    const QList<QRect> &obstacles() const { return m_obstacles; }
    const QList<QLine> &lines() const { return m_lines; }

private:
    class ConflictFinder;
    class ScanFinder;
    class GridFinder;
    // The centred rectangles of one list of pending labels, with what they
    // were measured with. Placing the same labels again with the same font
    // on the same kind of device (after a change of options, or on the
    // screen after an export) measures nothing again.
    struct Measured {
        QList<QRect> rects;
        QFont font;
        QList<qreal> device;
        bool valid = false;
    };
    // False when cancelled on the way.
    // `nodeExtents` holds, for each node, its body and its labels placed
    // so far.
    bool placeList(const QList<PendingLabel> &pending, QList<PlacedLabel> *placed, bool roles,
                   QPainter *painter, ConflictFinder *finder, Measured *measured,
                   std::vector<QRect> *nodeExtents);
    void drawList(QPainter *painter, const QList<PlacedLabel> &labels, const QList<int> *only) const;
    void drawAll(QPainter *painter, const DrawProps &props, const QList<int> *names, const QList<int> *roles);

    QList<PendingLabel> m_pendingNames;
    QList<PendingLabel> m_pendingRoles;
    QList<PlacedLabel> m_placedNames;
    QList<PlacedLabel> m_placedRoles;
    QList<QLine> m_lines;
    QList<QRect> m_obstacles;
    // The body of each node registered with addNode().
    std::vector<QRect> m_nodeBodies;
    Measured m_measuredNames;
    Measured m_measuredRoles;
    bool m_needsPlacement = false;
    // What the current placement was measured with (see placedFor).
    QList<qreal> m_placedDevice;
    QFont m_placedNameFont;
    QFont m_placedRoleFont;
    int m_unplaced = 0;
    Search m_search = Search::Indexed;
    const std::atomic_bool *m_cancel = nullptr;
    // The index of the last indexed placement and the obstacles and lines
    // it holds. Placing again among the same ones (after a change of
    // options, or once more for a drawing after an export), even when they
    // were registered anew, takes back its labels instead of building it
    // again: on a page of long lines the building is most of the search.
    std::unique_ptr<LabelGrid> m_grid;
    QList<QRect> m_gridObstacles;
    QList<QLine> m_gridLines;
};

} // namespace marula
