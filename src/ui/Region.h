#pragma once
// Zorvanta::Region: a set of pixel rectangles with set operations, over a
// cairo_region_t. The drawing context holds its clip as one (in root coordinates).
//
// Thread roles: a value used by one thread at a time [any].

#include "ui/Geometry.h"

typedef struct _cairo_region cairo_region_t;

namespace Zorvanta {

class Region {
public:
    Region();
    // Covers r; an empty r gives an empty region. The flag is accepted and not used.
    explicit Region(const Rect& r, bool unused = false);
    Region(const Region& other);
    Region& operator=(const Region& other);
    // Polygon regions are not built: the result is empty and the points are ignored.
    Region(const Point* points, int count);
    ~Region();

    void Copy(const Region& other);
    void Copy(const cairo_region_t* shape);
    void Empty();
    void Offset(int dx, int dy);
    void Union(const Region& other);
    void Intersect(const Region& other);
    void Subtract(const Region& other);

    // This region becomes the result of a and b (which may be this region).
    void Union(const Region& a, const Region& b);
    void Intersection(const Region& a, const Region& b);
    // a − b.
    void Difference(const Region& a, const Region& b);
    // b − a.
    void Complementation(const Region& a, const Region& b);
    // The points in exactly one of a and b.
    void Xor(const Region& a, const Region& b);

    bool IsEmpty() const;
    bool Contains(Point p) const;
    // True when the region covers any pixel of r.
    bool Intersects(const Rect& r) const;
    Rect BoundingRect() const;
    cairo_region_t* Shape() const { return mShape; }

private:
    cairo_region_t* mShape;
};

} // namespace Zorvanta
