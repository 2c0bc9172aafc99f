/*
 * Builds rectangles from corners or from other rectangles, and converts between the integer and
 * double forms.
 */
#include "ui/Geometry.h"

#include <algorithm>
#include <cstdlib>

namespace Zorvanta {

Rect Rect::FromCorners(int x1, int y1, int x2, int y2)
{
    // Corners (10,5) and (4,9) give x 4, y 5, width 6, height 4.
    return Rect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
}

Rect Rect::Intersection(const Rect& a, const Rect& b)
{
    const int x = std::max(a.x, b.x);
    const int y = std::max(a.y, b.y);
    return Rect(x, y, std::min(a.Right(), b.Right()) - x, std::min(a.Bottom(), b.Bottom()) - y);
}

Rect Rect::Union(const Rect& a, const Rect& b)
{
    // A default Rect still counts as the point (0,0): its union with (10,10,5,5) is (0,0,15,15).
    const int x = std::min(a.x, b.x);
    const int y = std::min(a.y, b.y);
    return Rect(x, y, std::max(a.Right(), b.Right()) - x, std::max(a.Bottom(), b.Bottom()) - y);
}

RectD RectDFromRect(const Rect& r) { return {double(r.x), double(r.y), double(r.width), double(r.height)}; }

PointD PointDFromPoint(Point p) { return {double(p.x), double(p.y)}; }

Rect RectFromRectD(const RectD& r)
{
    return Rect(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width), static_cast<int>(r.height));
}

} // namespace Zorvanta
