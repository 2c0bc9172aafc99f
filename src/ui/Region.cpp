/*
 * Does set arithmetic on pixels through a cairo_region_t that belongs to one Region: the
 * constructors allocate it, Copy and Empty replace it, and the destructor frees it. One-operand
 * operations change the shape in place, while two-operand ones build a local result and copy it in
 * at the end. Statuses that cairo returns for new shapes and set operations go through Checked and
 * Check.
 */
#include "ui/Region.h"

#include "base/Assert.h"

#include <cairo.h>

namespace Zorvanta {

namespace {

cairo_region_t* Checked(cairo_region_t* region)
{
    // When memory runs out, cairo returns a special error region instead of null, so the status is
    // what has to be tested.
    ZV_ASSERT(cairo_region_status(region) == CAIRO_STATUS_SUCCESS);
    return region;
}

void Check(cairo_status_t err) { ZV_ASSERT(err == CAIRO_STATUS_SUCCESS); }

cairo_rectangle_int_t ToCairo(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

} // namespace

Region::Region() : mShape(Checked(cairo_region_create())) {}

Region::Region(const Rect& r, bool)
{
    if (r.IsEmpty()) {
        mShape = Checked(cairo_region_create());
    } else {
        const cairo_rectangle_int_t rect = ToCairo(r);
        mShape = Checked(cairo_region_create_rectangle(&rect));
    }
}

Region::Region(const Region& other) : mShape(Checked(cairo_region_copy(other.mShape))) {}

Region& Region::operator=(const Region& other)
{
    Copy(other);
    return *this;
}

Region::Region(const Point*, int) : Region() {}

Region::~Region() { cairo_region_destroy(mShape); }

void Region::Copy(const Region& other) { Copy(other.mShape); }

void Region::Copy(const cairo_region_t* shape)
{
    // Self-assignment ends here too; mShape stays as it is.
    if (shape == mShape)
        return;
    cairo_region_t* copy = Checked(cairo_region_copy(shape));
    cairo_region_destroy(mShape);
    mShape = copy;
}

void Region::Empty()
{
    cairo_region_destroy(mShape);
    mShape = Checked(cairo_region_create());
}

void Region::Offset(int dx, int dy) { cairo_region_translate(mShape, dx, dy); }

void Region::Union(const Region& other) { Check(cairo_region_union(mShape, other.mShape)); }

void Region::Intersect(const Region& other) { Check(cairo_region_intersect(mShape, other.mShape)); }

void Region::Subtract(const Region& other) { Check(cairo_region_subtract(mShape, other.mShape)); }

void Region::Union(const Region& a, const Region& b)
{
    // Since a or b may be this region, working directly in mShape could overwrite b before it is
    // read.
    Region result(a);
    result.Union(b);
    Copy(result);
}

void Region::Intersection(const Region& a, const Region& b)
{
    Region result(a);
    result.Intersect(b);
    Copy(result);
}

void Region::Difference(const Region& a, const Region& b)
{
    Region result(a);
    result.Subtract(b);
    Copy(result);
}

void Region::Complementation(const Region& a, const Region& b) { Difference(b, a); }

void Region::Xor(const Region& a, const Region& b)
{
    Region result(a);
    Check(cairo_region_xor(result.mShape, b.mShape));
    Copy(result);
}

bool Region::IsEmpty() const { return cairo_region_is_empty(mShape); }

bool Region::Contains(Point p) const { return cairo_region_contains_point(mShape, p.x, p.y); }

bool Region::Intersects(const Rect& r) const
{
    if (r.IsEmpty())
        return false;
    const cairo_rectangle_int_t rect = ToCairo(r);
    // Partial overlap counts: a region of 10 by 10 at (0, 0) and an r of 5 by 5 at (8, 8) share 2
    // by 2 pixels, giving true.
    return cairo_region_contains_rectangle(mShape, &rect) != CAIRO_REGION_OVERLAP_OUT;
}

Rect Region::BoundingRect() const
{
    cairo_rectangle_int_t r;
    cairo_region_get_extents(mShape, &r);
    return Rect(r.x, r.y, r.width, r.height);
}

} // namespace Zorvanta
