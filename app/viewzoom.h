#pragma once

#include <QSize>

namespace marula {

// The zoom rules of the viewer: the steps of Zoom In and Zoom Out, the fit
// commands, and the zoom a page opens at. Sizes are in screen pixels.
namespace ViewZoom {

// Zoom In and Zoom Out step by this factor and stay within the two limits.
constexpr double Step = 1.5;
constexpr double MinStep = 0.1;
constexpr double Max = 10.0;
// Fitting may go below the steps' limit, so that any page fits: a page a
// million units wide fits at a ten-thousandth. Nothing is drawn below this.
constexpr double MinFit = 1e-6;

// The zoom at which a page of `page` pixels at 100% fills `room` (the
// viewport without scroll bars): whole, or by its width alone, where a page
// taller than the room then leaves `scrollBarWidth` of the width to the
// vertical scroll bar. Between MinFit and Max; 1 for an empty page.
double fitScale(const QSize &page, const QSize &room, bool widthOnly, int scrollBarWidth);

// A page fitted whole is a line when its short side gets fewer pixels than
// this: nothing of it can be seen.
constexpr int MinFittedSide = 8;

// The zoom a page opens at: 100% when it fits the room at 100%, else fitted
// to the room when `fitLarge` (the preference), else 100%. A strip so long
// that, fitted whole, it would be a line (a row of thousands of nodes)
// opens with its short side fitted instead, so that its start is seen.
double openingScale(const QSize &page, const QSize &room, bool fitLarge);

// Whether a page of `page` pixels lies wholly in `room`.
inline bool fits(const QSize &page, const QSize &room)
{
    return page.width() <= room.width() && page.height() <= room.height();
}

} // namespace ViewZoom

} // namespace marula
