#pragma once

#include "model/arc.h"
#include "model/connectable.h"
#include "model/net.h"
#include "render/drawprops.h"

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <atomic>
#include <memory>
#include <vector>

class QPainter;

namespace marula {

// A huge page seen from far out, drawn once: its nodes as marks and its arcs
// as hairlines, no labels, in a few pictures of halving resolution. A frame
// of the screen at such a zoom copies and scales pixels of the picture
// nearest in resolution, so that it costs what the window holds, not what
// the page holds: fitting, zooming and panning a page of hundreds of
// thousands of nodes stay as quick as on a small one.
//
// Made on any thread from the model alone (the model must not change
// meanwhile); its pictures are QImages, which any thread may paint.
class PageSketch
{
public:
    // Below this many pixels across a node's shape cannot be made out: it
    // is drawn as a mark of this size.
    static constexpr double MinNodePixels = 3.0;
    // The size of a place, the smallest node as a rule.
    static constexpr int TypicalNodeSize = 20;

    // Whether the screen shows the page simplified at the props' zoom:
    // nodes as marks, arcs as hairlines, no labels.
    static bool simplifies(const DrawProps &props);
    // One node or arc the simplified way: a node too small to be made out
    // as a square mark in the default pen's colour, others as they are;
    // an arc as a grey hairline without heads.
    static void drawNode(QPainter *painter, const Connectable &node, const DrawProps &props);
    static void drawArc(QPainter *painter, const Arc &arc);
    // A node in the sketch: a solid mark at least MinNodePixels across.
    static void drawMark(QPainter *painter, const Connectable &node, const DrawProps &props);

    // The sketch of `net` over `extent` (net units: what its nodes and
    // arcs cover), its finest picture made for up to `finestScale` pixels
    // a unit and no larger than the limits below. Null when `cancel` was
    // set meanwhile or the extent is empty.
    static std::unique_ptr<PageSketch> make(const Net &net, const QRect &extent, const DrawProps &props,
                                            double finestScale, const std::atomic_bool *cancel = nullptr);

    // Whether a drawing of `pixelsPerUnit` device pixels a net unit can be
    // copied from the sketch without enlarging its finest picture more than
    // twice.
    bool serves(double pixelsPerUnit) const;
    // Whether the sketch was drawn with the colours and options of `props`.
    bool madeWith(const DrawProps &props) const;
    // Paints the sketch through the painter's transformation (net units to
    // the device), at `pixelsPerUnit` device pixels a unit, over what the
    // painter's clip leaves.
    void draw(QPainter *painter, double pixelsPerUnit) const;

    const QRect &extent() const { return m_extent; }
    // The pictures' resolutions, finest first, in pixels a net unit.
    std::vector<double> scales() const;
    qint64 bytes() const;

private:
    PageSketch() = default;
    static QByteArray lookOf(const DrawProps &props);

    struct Level {
        double scale = 1.0;
        QImage image;
    };
    // The level whose picture a drawing of `pixelsPerUnit` is copied from.
    const Level &levelFor(double pixelsPerUnit) const;

    QRect m_extent;
    QByteArray m_look;
    std::vector<Level> m_levels;
};

} // namespace marula
