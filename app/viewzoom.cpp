/*
 * Turns a page's size at 100% and the viewport's room into a zoom, either a fit or the scale a
 * page opens at.
 */
#include "app/viewzoom.h"

#include <algorithm>

namespace marula {

namespace ViewZoom {

double fitScale(const QSize &page, const QSize &room, bool widthOnly, int scrollBarWidth)
{
    if (page.isEmpty() || room.isEmpty())
        return 1.0;
    double scale = double(room.width()) / page.width();
    if (!widthOnly)
        scale = std::min(scale, double(room.height()) / page.height());
    else if (scale * page.height() > room.height())
        scale = double(std::max(room.width() - scrollBarWidth, 1)) / page.width();
    return std::clamp(scale, MinFit, Max);
}

double openingScale(const QSize &page, const QSize &room, bool fitLarge)
{
    if (fits(page, room) || !fitLarge)
        return 1.0;
    const double whole = fitScale(page, room, false, 0);
    const int shortSide = std::min(page.width(), page.height());
    // Example: page 100000×50 in 1000×600: whole is 0.01 and the short side 0.5 pixels, so the
    // height is fitted instead, 600/50 = 12, clamped to 1.
    if (whole * shortSide >= MinFittedSide)
        return std::min(whole, 1.0);
    const double bySide = page.width() < page.height() ? double(room.width()) / page.width()
                                                       : double(room.height()) / page.height();
    return std::clamp(bySide, MinFit, 1.0);
}

} // namespace ViewZoom

} // namespace marula
