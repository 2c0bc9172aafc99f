#pragma once
// Vector paths for panes that draw shapes the toolkit has no primitive for (the chord
// wheel's sectors and caps): a path records arcs, ellipses and figure closes, and replays
// them onto a cairo_t to fill or stroke them, to test a point or to measure them, so that
// drawing and hit testing share one shape.
//
// Angles are degrees counter-clockwise on screen from +x, so the point at angle θ on a
// circle of radius r about (cx, cy) is (cx + r cos θ, cy − r sin θ). A positive sweep runs
// counter-clockwise on screen. (Cairo's angles run clockwise on screen: θ is replayed as
// −θ, and a positive sweep is cairo_arc_negative.)
//
// An arc continues the current figure with a straight line from where it stands; a close
// ends the figure with a straight line back to its first point, and the next arc starts
// a new one. An ellipse is a closed figure of its own, a line an open one.
//
// Thread roles: plain values, [any]; drawing happens on the UI thread.

#include "ui/Color.h"
#include "ui/Geometry.h"

#include <vector>

typedef struct _cairo cairo_t;

namespace Zorvanta {

class GraphicsContext;

struct RectF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    constexpr RectF() = default;
    constexpr RectF(float px, float py, float w, float h) : x(px), y(py), width(w), height(h) {}
    explicit constexpr RectF(const Rect& r)
        : x(static_cast<float>(r.x)), y(static_cast<float>(r.y)), width(static_cast<float>(r.width)),
          height(static_cast<float>(r.height))
    {
    }
    // The square of side 2r about (cx, cy).
    static constexpr RectF AroundCentre(float cx, float cy, float r) { return RectF(cx - r, cy - r, 2 * r, 2 * r); }

    // Every field truncated towards zero.
    Rect ToRect() const
    {
        return Rect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
    }
    float CentreX() const { return x + width / 2; }
    float CentreY() const { return y + height / 2; }
};

class GraphicsPath {
public:
    GraphicsPath() = default;

    // Empties the path.
    void Reset() { mOps.clear(); }
    bool Empty() const { return mOps.empty(); }
    // The arc of the circle centred in r with radius r.width / 2, from startDegrees over
    // sweepDegrees.
    void AddArc(const RectF& r, float startDegrees, float sweepDegrees);
    // The ellipse inscribed in r, as a closed figure.
    void AddEllipse(const RectF& r);
    // A straight segment as an open figure of its own (for outlines).
    void AddLine(float x1, float y1, float x2, float y2);
    // The figures of other, after this path's (never joined to its open figure).
    void AddPath(const GraphicsPath& other);
    void CloseFigure();

    // Whether (x, y) lies inside the path under the non-zero winding rule.
    bool IsVisible(float x, float y) const;
    // The extents of the filled path; an empty path gives an empty rectangle.
    void GetBounds(RectF* bounds) const;

    // Appends the path to cr's current path, in cr's user space.
    void AppendTo(cairo_t* cr) const;
    // Fill and outline in the context's coordinates (its origin applies), clipped to its
    // clip region; the cairo state is saved and restored. A context that rasterises
    // nothing draws nothing.
    void Fill(GraphicsContext& gc, const Color& color) const;
    // A one-pixel outline.
    void Outline(GraphicsContext& gc, const Color& color) const;

private:
    enum class Kind { kArc, kEllipse, kLine, kClose, kFigure };
    struct Op {
        Kind kind;
        RectF rect;
        float start = 0;
        float sweep = 0;
    };
    void paint(GraphicsContext& gc, const Color& color, bool fill) const;

    std::vector<Op> mOps;
};

// The path's bounds, each field truncated towards zero.
Rect BoundingRect(const GraphicsPath& path);

// The sector between radii inner < outer about (cx, cy) from fromDegrees to toDegrees:
// the inner arc from one angle to the other, the outer arc back, closed.
GraphicsPath SectorPath(float cx, float cy, float inner, float outer, float fromDegrees, float toDegrees);

} // namespace Zorvanta
