/*
 * Records a shape as a list of drawing operations and replays them into cairo whenever the shape
 * is needed. The Add methods and CloseFigure only append to mOps, so their order decides how
 * figures join. AppendTo turns the list into a cairo path, for painting on a GraphicsContext and
 * equally for hit tests and bounds on a throwaway context. Coordinates stay relative to the path
 * until painting shifts them by the context's origin.
 */
#include "editor/GraphicsPath.h"

#include "ui/GraphicsContext.h"

#include <cairo.h>

#include <numbers>

namespace Zorvanta {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// A scratch context for containment and extents: cairo answers both from the path alone,
// so one pixel of surface is enough.
class ScratchContext {
public:
    ScratchContext()
        : mSurface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)), mContext(cairo_create(mSurface))
    {
    }
    ~ScratchContext()
    {
        cairo_destroy(mContext);
        cairo_surface_destroy(mSurface);
    }
    // Not copyable: a copy would destroy the same two cairo handles a second time.
    ScratchContext(const ScratchContext&) = delete;
    ScratchContext& operator=(const ScratchContext&) = delete;
    cairo_t* get() const { return mContext; }

private:
    // Must stay declared before mContext, which is created from it during member initialisation.
    cairo_surface_t* mSurface;
    cairo_t* mContext;
};

} // namespace

void GraphicsPath::AddArc(const RectF& r, float startDegrees, float sweepDegrees)
{
    mOps.push_back(Op {Kind::kArc, r, startDegrees, sweepDegrees});
}

void GraphicsPath::AddEllipse(const RectF& r) { mOps.push_back(Op {Kind::kEllipse, r}); }

void GraphicsPath::AddLine(float x1, float y1, float x2, float y2)
{
    // The rectangle carries the start point and a signed offset: (10, 20) to (4, 25) is kept as x
    // 10, y 20, width -6, height 5.
    mOps.push_back(Op {Kind::kLine, RectF(x1, y1, x2 - x1, y2 - y1)});
}

void GraphicsPath::AddPath(const GraphicsPath& other)
{
    if (other.mOps.empty())
        return;
    // The marker stops the other path's first arc from being joined by a line to an arc left open
    // here.
    mOps.push_back(Op {Kind::kFigure, RectF()});
    mOps.insert(mOps.end(), other.mOps.begin(), other.mOps.end());
}

void GraphicsPath::CloseFigure() { mOps.push_back(Op {Kind::kClose, RectF()}); }

void GraphicsPath::AppendTo(cairo_t* cr) const
{
    // True while the next arc must start its own figure. Consecutive arcs leave it false, and
    // cairo then links the end of one to the start of the next with a straight line.
    bool newFigure = true;
    for (const Op& op : mOps) {
        switch (op.kind) {
        case Kind::kArc: {
            if (newFigure)
                cairo_new_sub_path(cr);
            newFigure = false;
            // Arcs are circular: the height only affects the centre. A radius of zero adds no
            // points.
            const double radius = op.rect.width / 2.0;
            if (radius <= 0)
                break;
            // Angles are given counter-clockwise, but cairo's grow clockwise because y points
            // down, hence the negation. Start 90, sweep 90 runs from -90 to -180 degrees, from the
            // top to the left, with decreasing angles and so cairo_arc_negative.
            const double from = -op.start * kRadiansPerDegree;
            const double to = -(op.start + op.sweep) * kRadiansPerDegree;
            if (op.sweep >= 0)
                cairo_arc_negative(cr, op.rect.CentreX(), op.rect.CentreY(), radius, from, to);
            else
                cairo_arc(cr, op.rect.CentreX(), op.rect.CentreY(), radius, from, to);
            break;
        }
        case Kind::kEllipse:
            cairo_new_sub_path(cr);
            if (op.rect.width > 0 && op.rect.height > 0) {
                // The scaling shapes a unit circle into the ellipse and is undone at once, so an
                // outline's pen keeps an even width.
                cairo_save(cr);
                cairo_translate(cr, op.rect.CentreX(), op.rect.CentreY());
                cairo_scale(cr, op.rect.width / 2.0, op.rect.height / 2.0);
                cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
                cairo_restore(cr);
                cairo_close_path(cr);
            }
            newFigure = true;
            break;
        case Kind::kLine:
            cairo_move_to(cr, op.rect.x, op.rect.y);
            cairo_line_to(cr, op.rect.x + op.rect.width, op.rect.y + op.rect.height);
            newFigure = true;
            break;
        case Kind::kClose:
            cairo_close_path(cr);
            newFigure = true;
            break;
        case Kind::kFigure:
            newFigure = true;
            break;
        }
    }
}

bool GraphicsPath::IsVisible(float x, float y) const
{
    ScratchContext scratch;
    // The same winding rule as a filled paint, so hits agree with what Fill covers.
    cairo_set_fill_rule(scratch.get(), CAIRO_FILL_RULE_WINDING);
    AppendTo(scratch.get());
    return cairo_in_fill(scratch.get(), x, y);
}

void GraphicsPath::GetBounds(RectF* bounds) const
{
    if (!bounds)
        return;
    ScratchContext scratch;
    AppendTo(scratch.get());
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Measures the geometry alone, without line width; an empty path gives a zero rectangle.
    cairo_path_extents(scratch.get(), &x1, &y1, &x2, &y2);
    *bounds = RectF(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1),
        static_cast<float>(y2 - y1));
}

void GraphicsPath::paint(GraphicsContext& gc, const Color& color, bool fill) const
{
    cairo_t* cr = gc.PlatformContext();
    if (!cr || mOps.empty())
        return;
    cairo_save(cr);
    gc.ApplyClipping();
    cairo_translate(cr, gc.GetOrigin().x, gc.GetOrigin().y);
    // cairo_save does not cover the current path, so leftovers from earlier drawing would
    // otherwise be painted too.
    cairo_new_path(cr);
    AppendTo(cr);
    cairo_set_source_rgba(cr, color.RedValue(), color.GreenValue(), color.BlueValue(), color.AlphaValue());
    if (fill) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    } else {
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void GraphicsPath::Fill(GraphicsContext& gc, const Color& color) const { paint(gc, color, true); }

void GraphicsPath::Outline(GraphicsContext& gc, const Color& color) const { paint(gc, color, false); }

Rect BoundingRect(const GraphicsPath& path)
{
    RectF bounds;
    path.GetBounds(&bounds);
    return bounds.ToRect();
}

GraphicsPath SectorPath(float cx, float cy, float inner, float outer, float fromDegrees, float toDegrees)
{
    GraphicsPath path;
    path.AddArc(RectF::AroundCentre(cx, cy, inner), fromDegrees, toDegrees - fromDegrees);
    // Runs backwards so the joining line and the closing line form the two straight sides: for 30
    // to 60 degrees, the inner arc sweeps +30 and the outer one starts at 60 and sweeps -30.
    path.AddArc(RectF::AroundCentre(cx, cy, outer), toDegrees, fromDegrees - toDegrees);
    path.CloseFigure();
    return path;
}

} // namespace Zorvanta
