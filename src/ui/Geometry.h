#pragma once
// Integer pixel geometry of the pane tree. y grows downwards; a rectangle's right
// (x + width) and bottom (y + height) edges lie outside it.
//
// Thread roles: plain values [any].

namespace Zorvanta {

struct Point {
    int x = 0;
    int y = 0;

    constexpr Point() = default;
    constexpr Point(int px, int py) : x(px), y(py) {}

    friend constexpr Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    constexpr Point& operator+=(Point b)
    {
        x += b.x;
        y += b.y;
        return *this;
    }
    constexpr Point& operator-=(Point b)
    {
        x -= b.x;
        y -= b.y;
        return *this;
    }
    friend constexpr bool operator==(Point a, Point b) = default;
};

struct Size {
    int width = 0;
    int height = 0;

    constexpr Size() = default;
    constexpr Size(int w, int h) : width(w), height(h) {}
    friend constexpr bool operator==(Size a, Size b) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr Rect() = default;
    constexpr Rect(int px, int py, int w, int h) : x(px), y(py), width(w), height(h) {}
    constexpr Rect(Point p, Size s) : x(p.x), y(p.y), width(s.width), height(s.height) {}

    // The rectangle spanned by two corners given in any order; the far corner is outside.
    static Rect FromCorners(int x1, int y1, int x2, int y2);

    constexpr int Right() const { return x + width; }
    constexpr int Bottom() const { return y + height; }
    constexpr Point Origin() const { return {x, y}; }
    constexpr Size GetSize() const { return {width, height}; }
    // True when the rectangle covers no pixel.
    constexpr bool IsEmpty() const { return width <= 0 || height <= 0; }
    // Left and top edges included, right and bottom excluded.
    constexpr bool Contains(Point p) const { return p.x >= x && p.x < Right() && p.y >= y && p.y < Bottom(); }
    // (x + width / 2, y + height / 2), truncating towards zero.
    constexpr Point Center() const { return {x + width / 2, y + height / 2}; }

    // Max of the near edges, min of the far ones. Nothing is clamped: disjoint
    // rectangles give a zero or negative width or height.
    static Rect Intersection(const Rect& a, const Rect& b);
    void Intersect(const Rect& other) { *this = Intersection(*this, other); }
    // Min of the near edges, max of the far ones; empty operands count like any other.
    static Rect Union(const Rect& a, const Rect& b);

    Rect& Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
        return *this;
    }
    Rect& Offset(Point d) { return Offset(d.x, d.y); }
    Rect Moved(Point d) const { return Rect(x + d.x, y + d.y, width, height); }

    friend constexpr bool operator==(const Rect& a, const Rect& b) = default;
};

// Exact conversions to the platform's double-precision forms, and back by truncating
// each field.
struct RectD {
    double x = 0, y = 0, width = 0, height = 0;
};
struct PointD {
    double x = 0, y = 0;
};
RectD RectDFromRect(const Rect& r);
PointD PointDFromPoint(Point p);
Rect RectFromRectD(const RectD& r);

} // namespace Zorvanta
