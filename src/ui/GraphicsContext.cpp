/*
 * Draws shapes, text and bitmaps through cairo, using a movable origin, a clip region and a
 * current pen, brush and font. The overloads narrow down to a few methods that check for a
 * context, open a Scope, set the source and then stroke, fill or paint. The Scope applies the clip
 * and origin for that one operation and restores the cairo state afterwards, so changes to mClip
 * or mOrigin affect later drawing without touching cairo at once. Text goes through drawLine to
 * the text backend, and pens, brushes and fonts that were never set are created when first needed.
 */
#include "ui/GraphicsContext.h"

#include "ui/Bitmap.h"
#include "ui/TextBackend.h"
#include "ui/TextEncoding.h"

#include <cairo.h>

#include <cstring>
#include <numbers>

namespace Zorvanta {

namespace {

void SetSource(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.RedValue(), c.GreenValue(), c.BlueValue(), c.AlphaValue()); }

void SetStroke(cairo_t* cr, const Pen& pen)
{
    SetSource(cr, pen.GetColor());
    cairo_set_line_width(cr, pen.Width());
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
}

// Adds the ellipse inscribed in (x, y, w, h) as a closed subpath.
void Ellipse(cairo_t* cr, double x, double y, double w, double h)
{
    // The unit circle is scaled to the wanted size, then the matrix is restored before the caller
    // strokes. The path survives the restore because cairo keeps it outside the saved state,
    // already transformed.
    cairo_save(cr);
    cairo_translate(cr, x + w / 2.0, y + h / 2.0);
    cairo_scale(cr, w / 2.0, h / 2.0);
    // Without a new subpath, cairo_arc would draw a line from the current point, if there is one,
    // to the start of the arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * std::numbers::pi);
    cairo_close_path(cr);
    cairo_restore(cr); // the stroke width stays in pixels
}

} // namespace

// One drawing operation: the cairo state is saved, the clip applied in root coordinates,
// and the origin made the user-space origin; all undone at the end.
class GraphicsContext::Scope {
public:
    // The context must not be null, so the drawing methods test mContext before they open a Scope.
    // The clip has to come before the translation: mClip is in root coordinates and would
    // otherwise be shifted by the origin.
    Scope(GraphicsContext& gc, bool boundingBoxOnly) : mCr(gc.mContext)
    {
        cairo_save(mCr);
        gc.clipTo(boundingBoxOnly);
        cairo_translate(mCr, gc.mOrigin.x, gc.mOrigin.y);
    }
    ~Scope() { cairo_restore(mCr); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    cairo_t* mCr;
};

GraphicsContext::GraphicsContext(cairo_t* cr, bool ownsContext) : mContext(cr), mOwnsContext(ownsContext)
{
    // This save pairs with the restore in the destructor, so a borrowed cairo context gets back
    // the state it had before, including any clip left by ApplyClipping.
    if (mContext)
        cairo_save(mContext);
}

GraphicsContext::GraphicsContext(cairo_t* cr, const Rect& clip, bool ownsContext)
    : mContext(cr), mClip(clip), mOwnsContext(ownsContext)
{
    if (mContext)
        cairo_save(mContext);
}

GraphicsContext::~GraphicsContext()
{
    if (mContext) {
        cairo_restore(mContext);
        if (mOwnsContext)
            cairo_destroy(mContext);
    }
}

// Origin and clip.

Point GraphicsContext::ChangeOrigin(const Point& origin)
{
    // Replaces the origin rather than adding to it; the returned value lets the caller put the old
    // one back.
    const Point previous = mOrigin;
    mOrigin = origin;
    return previous;
}

// Here and in ExcludeClipping, r is taken in root coordinates and is not moved by mOrigin, whereas
// Visible takes a rectangle relative to the origin and moves it first.
void GraphicsContext::IntersectClipping(const Rect& r) { mClip.Intersect(Region(r)); }

void GraphicsContext::ExcludeClipping(const Rect& r) { mClip.Subtract(Region(r)); }

bool GraphicsContext::Visible(const Rect& r) const { return mClip.Intersects(r.Moved(mOrigin)); }

void GraphicsContext::clipTo(bool boundingBoxOnly)
{
    // The bounding box also covers holes cut by ExcludeClipping, so operations that ask for it can
    // paint there; the other branch follows the region rectangle by rectangle.
    if (boundingBoxOnly) {
        const Rect b = mClip.BoundingRect();
        cairo_rectangle(mContext, b.x, b.y, b.width, b.height);
    } else {
        const int n = cairo_region_num_rectangles(mClip.Shape());
        for (int i = 0; i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(mClip.Shape(), i, &r);
            cairo_rectangle(mContext, r.x, r.y, r.width, r.height);
        }
    }
    // cairo_clip intersects with the clip already in force and then clears the path, so the clip
    // can only shrink until a restore, and the rectangles do not leak into the next shape.
    cairo_clip(mContext); // an empty path leaves nothing visible
}

void GraphicsContext::ApplyClipping()
{
    // No Scope is opened here, so the clip stays in force after the call, for code that draws on
    // the cairo context directly.
    if (mContext)
        clipTo(false);
}

// Tools.

Ref<Pen> GraphicsContext::SetPen(Pen* pen)
{
    // The copy is taken before SetTool replaces the member, so the old pen is still held when it
    // is returned. The brush and font setters work the same way.
    Ref<Pen> previous = mPen;
    SetTool(pen);
    return previous;
}

Ref<Brush> GraphicsContext::SetBrush(Brush* brush)
{
    Ref<Brush> previous = mBrush;
    SetTool(brush);
    return previous;
}

Ref<Font> GraphicsContext::SetFont(Font* font)
{
    Ref<Font> previous = mFont;
    SetTool(font);
    return previous;
}

Ref<Font> GraphicsContext::GetFont()
{
    if (mFont)
        return mFont;
    // This font is not stored, so two calls without a font set return two different objects.
    // ensure_font, in contrast, keeps the one it makes, and GetFont returns that one from then on.
    return Ref<Font>(new Font());
}

Font& GraphicsContext::ensure_font()
{
    if (!mFont)
        mFont = new Font();
    return *mFont;
}

// Gives the bare pointer, which is null when no font has been set; no default is created here.
void GraphicsContext::GetTool(Font*& font) { font = mFont.get(); }

void GraphicsContext::SetTool(Font* font) { mFont = font; }

Pen& GraphicsContext::get_pen()
{
    if (!mPen)
        mPen = new Pen(Color());
    return *mPen;
}

Brush& GraphicsContext::get_brush()
{
    if (!mBrush)
        mBrush = new Brush(Color());
    return *mBrush;
}

TextBackend& GraphicsContext::GetTextBackend() { return mTextBackend ? *mTextBackend : TextBackend::Default(); }

Color GraphicsContext::TextColor() { return mTextColor; }
void GraphicsContext::SetTextColor(Color color) { mTextColor = color; }
RasterOperation GraphicsContext::Rop() { return mRop; }
void GraphicsContext::SetRop(RasterOperation rop) { mRop = rop; }

// Families: the colour form makes a temporary tool, the bare form takes the context's.

void GraphicsContext::DrawLine(const Point& from, const Point& to) { DrawLine(from, to, &get_pen()); }
void GraphicsContext::DrawLine(const Point& from, const Point& to, Color color)
{
    // The local Ref keeps the pen alive during the call, which receives only a bare pointer. The
    // context's own pen stays as it was.
    Ref<Pen> pen = Pen::Create(color);
    DrawLine(from, to, pen.get());
}
void GraphicsContext::DrawPolyline(const Point* points, unsigned long count)
{
    DrawPolyline(points, count, &get_pen());
}
void GraphicsContext::DrawRect(const Rect& r) { DrawRect(r, get_pen()); }
void GraphicsContext::DrawRect(const Rect& r, Color color)
{
    Ref<Pen> pen = Pen::Create(color);
    DrawRect(r, *pen);
}
void GraphicsContext::FillRect(const Rect& r) { FillRect(r, get_brush()); }
void GraphicsContext::FillRect(const Rect& r, Color color)
{
    Ref<Brush> brush = Brush::Create(color);
    FillRect(r, *brush);
}
void GraphicsContext::DrawOval(const Rect& r) { DrawOval(r, get_pen()); }
void GraphicsContext::DrawOval(const Rect& r, Color color)
{
    Ref<Pen> pen = Pen::Create(color);
    DrawOval(r, *pen);
}
void GraphicsContext::FillOval(const Rect& r) { FillOval(r, get_brush()); }
void GraphicsContext::FillOval(const Rect& r, Color color)
{
    Ref<Brush> brush = Brush::Create(color);
    FillOval(r, *brush);
}
void GraphicsContext::DrawPolygon(const Point* points, int count) { DrawPolygon(points, count, &get_pen()); }
void GraphicsContext::FillPolygon(const Point* points, int count) { FillPolygon(points, count, &get_brush()); }

void GraphicsContext::DrawRegion(const Region&) {}
void GraphicsContext::DrawRegion(const Region&, Pen*) {}
void GraphicsContext::DrawRegion(const Region&, Color) {}
void GraphicsContext::FillRegion(const Region&) {}
void GraphicsContext::FillRegion(const Region&, Brush*) {}
void GraphicsContext::FillRegion(const Region&, Color) {}

// Shapes.

void GraphicsContext::DrawLine(const Point& from, const Point& to, Pen* pen)
{
    Pen& p = pen_or_default(pen);
    if (!mContext)
        return;
    // With a one-pixel pen, (0,0) to (10,0) becomes 0.5 to 9.5, and the square caps add half a
    // pixel at each end, so exactly pixels 0 to 9 are covered. Adding 0.5 puts the line on pixel
    // centres, which keeps it sharp.
    Point a = from, b = to;
    // The end pixel is left out, whichever way the line runs.
    if (a.x != b.x)
        (a.x > b.x ? a.x : b.x) -= 1;
    if (a.y != b.y)
        (a.y > b.y ? a.y : b.y) -= 1;
    Scope scope(*this, true);
    SetStroke(mContext, p);
    cairo_move_to(mContext, a.x + 0.5, a.y + 0.5);
    cairo_line_to(mContext, b.x + 0.5, b.y + 0.5);
    cairo_stroke(mContext);
}

void GraphicsContext::DrawPolyline(const Point* points, unsigned long count, Pen* pen)
{
    Pen& p = pen_or_default(pen);
    if (!mContext || !points || count < 2)
        return;
    // Unlike DrawLine, no end pixel is dropped: points (0,0) and (10,0) cover pixels 0 to 10 with
    // a one-pixel pen. The segments form one path, so the corners get miter joins.
    Scope scope(*this, true);
    SetStroke(mContext, p);
    cairo_move_to(mContext, points[0].x + 0.5, points[0].y + 0.5);
    for (unsigned long i = 1; i < count; ++i)
        cairo_line_to(mContext, points[i].x + 0.5, points[i].y + 0.5);
    cairo_stroke(mContext);
}

void GraphicsContext::DrawPolygon(const Point* points, int count, Pen* pen)
{
    Pen& p = pen_or_default(pen);
    if (!mContext || !points || count < 2)
        return;
    Scope scope(*this, true);
    SetStroke(mContext, p);
    for (int i = 0; i < count; ++i) {
        const Point& a = points[i];
        // The modulo leads the last point back to the first, which closes the outline. Each side
        // is a subpath of its own, so corners are formed by overlapping square caps, not by miter
        // joins.
        const Point& b = points[(i + 1) % count];
        cairo_move_to(mContext, a.x + 0.5, a.y + 0.5);
        cairo_line_to(mContext, b.x + 0.5, b.y + 0.5);
    }
    cairo_stroke(mContext);
}

void GraphicsContext::FillPolygon(const Point* points, int count, Brush* brush)
{
    Brush& b = brush_or_default(brush);
    if (!mContext || !points || count < 2)
        return;
    Scope scope(*this, true);
    SetSource(mContext, b.GetColor());
    // The same half-pixel shift as in DrawPolygon, so the filled edge runs along the middle of a
    // line drawn through the same points.
    cairo_move_to(mContext, points[0].x + 0.5, points[0].y + 0.5);
    for (int i = 1; i < count; ++i)
        cairo_line_to(mContext, points[i].x + 0.5, points[i].y + 0.5);
    cairo_close_path(mContext);
    cairo_fill(mContext);
}

void GraphicsContext::DrawRect(const Rect& r, Pen& pen)
{
    if (!mContext || r.IsEmpty())
        return;
    Scope scope(*this, false);
    SetStroke(mContext, pen);
    // A one-pixel stroke reaches half a pixel to each side of its path, so the path is inset by
    // that much. For (0,0,10,10) it runs from 0.5 to 9.5 and the stroke covers pixels 0 to 9,
    // inside the rectangle.
    cairo_rectangle(mContext, r.x + 0.5, r.y + 0.5, r.width - 1.0, r.height - 1.0);
    cairo_stroke(mContext);
}

void GraphicsContext::FillRect(const Rect& r, Brush& brush)
{
    if (!mContext || r.IsEmpty())
        return;
    Scope scope(*this, false);
    SetSource(mContext, brush.GetColor());
    // A fill has no stroke width to allow for, so it uses the whole-pixel edges and covers the
    // same pixels as a one-pixel DrawRect outline and its inside.
    cairo_rectangle(mContext, r.x, r.y, r.width, r.height);
    cairo_fill(mContext);
}

void GraphicsContext::DrawOval(const Rect& r, Pen& pen)
{
    if (!mContext || r.IsEmpty())
        return;
    Scope scope(*this, false);
    SetStroke(mContext, pen);
    Ellipse(mContext, r.x + 0.5, r.y + 0.5, r.width - 1.0, r.height - 1.0);
    cairo_stroke(mContext);
}

void GraphicsContext::FillOval(const Rect& r, Brush& brush)
{
    if (!mContext || r.IsEmpty())
        return;
    Scope scope(*this, false);
    SetSource(mContext, brush.GetColor());
    Ellipse(mContext, r.x, r.y, r.width, r.height);
    cairo_fill(mContext);
}

// Text.

void GraphicsContext::drawLine(double x, double y, const std::string& utf8)
{
    // Fetched before the checks, so a font is created and kept even when there is nothing to draw.
    Font& font = ensure_font();
    if (!mContext || utf8.empty())
        return;
    Scope scope(*this, false);
    // Moving to the baseline point first makes the text turn about that point. The second shift
    // then runs along the rotated axes: at size 12 it is 8 units back and 12 up.
    cairo_translate(mContext, x, y);
    if (font.FontAngle() != 0.0) {
        cairo_rotate(mContext, font.FontAngle());
        cairo_translate(mContext, -2.0 * font.FontSize() / 3.0, -font.FontSize());
    }
    GetTextBackend().Draw(mContext, font, utf8, mTextColor);
}

void GraphicsContext::DrawStringAt(const Point& baseline, const char* text, int length)
{
    ensure_font();
    if (!text)
        return;
    drawLine(baseline.x, baseline.y, CleanUtf8(text, length));
}

void GraphicsContext::DrawStringAt(const Point& baseline, const char* text, int length, Font* font)
{
    AutoTool<Font> select(*this, font);
    DrawStringAt(baseline, text, length);
}

void GraphicsContext::DrawString(const Rect& r, const char* text, int length, int flags)
{
    Font& font = ensure_font();
    if (!text)
        return;
    // A negative length means the text runs to its terminator; the overloads without a length pass
    // -1.
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    // Splits the text over two lines at the first space at or after the middle. "Open the file"
    // has 13 bytes, so the search starts at 6, finds the space at 8 and gives "Open the" and
    // "file". The flag is cleared for the nested calls, so neither half is split again; without
    // such a space the text stays on one line.
    if (flags & 0x20) {
        const char* space = static_cast<const char*>(std::memchr(text + length / 2, ' ', length - length / 2));
        const int oneLine = flags & ~0x20;
        if (!space) {
            DrawString(r, text, length, oneLine);
            return;
        }
        const int first = static_cast<int>(space - text);
        const int half = r.height / 2;
        DrawString(Rect(r.x, r.y, r.width, half), text, first, oneLine);
        // The lower half takes the odd pixel: a height of 25 is divided into 12 and 13.
        DrawString(Rect(r.x, r.y + half, r.width, r.height - half), space + 1, length - first - 1, oneLine);
        return;
    }
    const std::string line = CleanUtf8(text, length);
    TextBackend& backend = GetTextBackend();
    const int width = static_cast<int>(backend.Advance(font, line) + 0.5);
    const double size = font.FontSize();
    double a = size, d = size;
    double ascent = 0, descent = 0;
    if (backend.Metrics(font, ascent, descent)) {
        // Scales ascent and descent so that together they equal the font size. With size 12,
        // ascent 0.9 and descent 0.3, a is 9 and d is 3. If the backend has no metrics, both stay
        // at the full size.
        a = size * ascent / (ascent + descent);
        d = size * descent / (ascent + descent);
    }
    int x = r.x;
    // The low two bits place the text horizontally: 1 centres it, 2 aligns it right, and other
    // values start at the left edge. Text wider than r is not clamped and starts left of it when
    // centred or right-aligned.
    switch (flags & 3) {
    case 1:
        x = r.x + (r.width - width) / 2;
        break;
    case 2:
        x = r.x + r.width - width;
        break;
    default:
        break;
    }
    double y = r.y + a;
    // y is the baseline, not the top of the text. With a 9, d 3, size 12 and a height of 20, the
    // default puts it 9 below the top edge, 4 gives 13 and 8 gives 17; 12 puts it on the top edge
    // itself.
    switch (flags & 12) {
    case 4:
        y = r.y + a + (r.height - size) / 2.0;
        break;
    case 8:
        y = r.y + static_cast<int>(r.height - d);
        break;
    case 12:
        y = r.y;
        break;
    default:
        break;
    }
    drawLine(x, y, line);
}

void GraphicsContext::DrawString(const Rect& r, const char* text, int length, Font* font, int flags)
{
    AutoTool<Font> select(*this, font);
    DrawString(r, text, length, flags);
}

void GraphicsContext::DrawString(const char* text, const Rect& r, int flags) { DrawString(r, text, -1, flags); }

void GraphicsContext::DrawString(const char* text, const Rect& r, Font* font, int flags)
{
    DrawString(r, text, -1, font, flags);
}

Size GraphicsContext::CalcStringDimentions(const char* text, int length)
{
    Font& font = ensure_font();
    // The width is truncated here, while DrawString rounds it to the nearest pixel, so the two can
    // differ by one. The height is the font size, not the backend's metrics, and null text still
    // has that height.
    const int width = text ? static_cast<int>(GetTextBackend().Advance(font, CleanUtf8(text, length))) : 0;
    return Size(width, static_cast<int>(font.FontSize()));
}

Rect GraphicsContext::CalcStringRect(const char* text, int length)
{
    const Size s = CalcStringDimentions(text, length);
    return Rect(0, 0, s.width, s.height);
}

Rect GraphicsContext::CalcStringRect(const char* text, Font* font, int length)
{
    AutoTool<Font> select(*this, font);
    return CalcStringRect(text, length);
}

// Bitmaps.

void GraphicsContext::DrawBitmap(const Rect& destination, Bitmap* bitmap)
{
    // The whole bitmap is fitted to the destination. This form passes no raster operation, while
    // the two that take a point pass mRop.
    if (bitmap)
        bitmap->BitBlt(*this, destination, Rect(0, 0, bitmap->Width(), bitmap->Height()));
}

void GraphicsContext::DrawBitmap(Point topLeft, Bitmap* bitmap)
{
    if (bitmap)
        bitmap->BitBlt(*this, topLeft, mRop);
}

void GraphicsContext::DrawBitmap(Point topLeft, Bitmap* bitmap, const Rect& source)
{
    if (bitmap)
        bitmap->BitBlt(*this, topLeft, source, mRop);
}

void GraphicsContext::DrawImage(Bitmap& bitmap, const Rect& source, const Rect& destination, float alpha)
{
    cairo_surface_t* image = bitmap.ImageRef();
    if (!mContext || !image || source.IsEmpty() || destination.IsEmpty())
        return;
    Scope scope(*this, false);
    // Painting covers everything inside the clip, and the padding set below extends the edge
    // pixels without limit, so the destination rectangle must be clipped first.
    cairo_rectangle(mContext, destination.x, destination.y, destination.width, destination.height);
    cairo_clip(mContext);
    cairo_translate(mContext, destination.x, destination.y);
    // A source 10 wide and a destination 20 wide give a scale of 2. The source offset on the next
    // line is in source pixels, so it must follow the scaling; it brings the source's top left
    // corner to the destination's.
    cairo_scale(mContext, double(destination.width) / source.width, double(destination.height) / source.height);
    cairo_set_source_surface(mContext, image, -source.x, -source.y);
    // Scaling samples beyond the image's edges: repeat the edge pixels there rather than
    // fade the border into transparency.
    cairo_pattern_set_extend(cairo_get_source(mContext), CAIRO_EXTEND_PAD);
    if (alpha >= 1.0f)
        cairo_paint(mContext);
    else
        cairo_paint_with_alpha(mContext, alpha);
}

} // namespace Zorvanta
