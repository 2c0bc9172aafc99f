#pragma once
// Zorvanta::GraphicsContext: the surface panes paint on, over a cairo_t.
//
// Every drawing operation takes pane-local coordinates; the context adds its origin (the
// painted pane's world position, set by Pane::Draw) to reach root coordinates, in which
// the clip region is held. The drawing operations are virtual, so a test can record what
// a pane draws instead of rasterising it.
//
// Tool rules shared by each family of operations: a form with a Color makes a temporary
// pen or brush of that colour; a form without a tool (or with a null pen or brush) uses
// the context's, creating a black one of width 1 the first time.
//
// Pixel rules: each operation saves and restores the cairo state. Rectangles, ovals, text
// and bitmaps are clipped to the clip region; lines, polylines and polygons to its
// bounding box. A fill of (x, y, w, h) covers pixels x to x + w − 1 and y to y + h − 1
// exactly. Outlines are stroked on the path inset by half a pixel, so a one-pixel pen
// paints the outermost ring inside the rectangle. Lines run through pixel centres with
// square ends, and DrawLine leaves out its end pixel whichever way it runs. Everything
// is anti-aliased.
//
// Text: toolkit text is UTF-8. Invalid sequences are drawn as U+FFFD; a length that cuts
// a character ends before it. One line is laid out per call, by the context's
// TextBackend (Pango unless a test installs another).
//
// Thread roles: UI thread only; a context belongs to one paint.

#include "base/Object.h"
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Region.h"
#include "ui/Tools.h"

#include <cstdint>
#include <string>

typedef struct _cairo cairo_t;

namespace Zorvanta {

class Bitmap;
class TextBackend;

// Stored and handed to bitmap copies, which ignore it.
using RasterOperation = int32_t;

class GraphicsContext {
public:
    // Over cr (which may be null: then nothing is rasterised), with an empty clip region;
    // ownsContext releases cr with the context.
    GraphicsContext(cairo_t* cr, bool ownsContext);
    // The same with the clip region covering clip.
    GraphicsContext(cairo_t* cr, const Rect& clip, bool ownsContext = false);
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    virtual void DrawLine(const Point& from, const Point& to);
    virtual void DrawLine(const Point& from, const Point& to, Color color);
    virtual void DrawLine(const Point& from, const Point& to, Pen* pen);
    virtual void DrawPolyline(const Point* points, unsigned long count);
    virtual void DrawPolyline(const Point* points, unsigned long count, Pen* pen);
    virtual void DrawRect(const Rect& r);
    virtual void DrawRect(const Rect& r, Color color);
    virtual void DrawRect(const Rect& r, Pen& pen);
    virtual void FillRect(const Rect& r);
    virtual void FillRect(const Rect& r, Color color);
    virtual void FillRect(const Rect& r, Brush& brush);
    virtual void DrawOval(const Rect& r);
    virtual void DrawOval(const Rect& r, Color color);
    virtual void DrawOval(const Rect& r, Pen& pen);
    virtual void FillOval(const Rect& r);
    virtual void FillOval(const Rect& r, Color color);
    virtual void FillOval(const Rect& r, Brush& brush);
    virtual void DrawPolygon(const Point* points, int count);
    virtual void DrawPolygon(const Point* points, int count, Pen* pen);
    virtual void FillPolygon(const Point* points, int count);
    virtual void FillPolygon(const Point* points, int count, Brush* brush);
    // Regions are neither outlined nor filled.
    virtual void DrawRegion(const Region& region);
    virtual void DrawRegion(const Region& region, Pen* pen);
    virtual void DrawRegion(const Region& region, Color color);
    virtual void FillRegion(const Region& region);
    virtual void FillRegion(const Region& region, Brush* brush);
    virtual void FillRegion(const Region& region, Color color);
    // A negative length means the text runs to its terminating zero.
    virtual void DrawStringAt(const Point& baseline, const char* text, int length);
    virtual void DrawStringAt(const Point& baseline, const char* text, int length, Font* font);
    virtual void DrawString(const Rect& r, const char* text, int length, int flags);
    virtual void DrawString(const Rect& r, const char* text, int length, Font* font, int flags);
    virtual void DrawString(const char* text, const Rect& r, int flags);
    virtual void DrawString(const char* text, const Rect& r, Font* font, int flags);
    virtual Size CalcStringDimentions(const char* text, int length);
    virtual Rect CalcStringRect(const char* text, int length);
    virtual Rect CalcStringRect(const char* text, Font* font, int length);
    // A null bitmap draws nothing.
    virtual void DrawBitmap(const Rect& destination, Bitmap* bitmap);
    virtual void DrawBitmap(Point topLeft, Bitmap* bitmap);
    virtual void DrawBitmap(Point topLeft, Bitmap* bitmap, const Rect& source);
    virtual Color TextColor();
    virtual void SetTextColor(Color color);
    virtual RasterOperation Rop();
    virtual void SetRop(RasterOperation rop);
    // The current font, possibly none.
    virtual void GetTool(Font*& font);
    virtual void SetTool(Font* font);
    virtual ~GraphicsContext();
    // Draws the source part of bitmap's image (image pixels, inside the image) scaled onto
    // destination (pane coordinates), with the given opacity. Bitmaps draw through this.
    virtual void DrawImage(Bitmap& bitmap, const Rect& source, const Rect& destination, float alpha);

    // Origin, added to every pane-local coordinate.
    void SetOrigin(int x, int y) { mOrigin = Point(x, y); }
    Point GetOrigin() const { return mOrigin; }
    // Sets the origin and answers the previous one.
    Point ChangeOrigin(const Point& origin);

    // Clip region, in root coordinates: the origin does not apply to these.
    void GetClipping(Region& out) const { out.Copy(mClip); }
    void SetClipping(const Region& clip) { mClip.Copy(clip); }
    void IntersectClipping(const Rect& r);
    void ExcludeClipping(const Rect& r);
    const Region& Clipping() const { return mClip; }
    // Whether r, moved by the origin, meets the clip region.
    bool Visible(const Rect& r) const;

    // Tools. Each setter answers the tool it replaced.
    void SetTool(Pen* pen) { mPen = pen; }
    void SetTool(Brush* brush) { mBrush = brush; }
    Ref<Pen> SetPen(Pen* pen);
    Ref<Brush> SetBrush(Brush* brush);
    Ref<Font> SetFont(Font* font);
    // The current font, or when none is set a default one that is not stored.
    Ref<Font> GetFont();
    Pen* CurrentPen() const { return mPen; }
    Brush* CurrentBrush() const { return mBrush; }

    // Clips the cairo_t to the clip region (root coordinates), for callers that draw
    // paths themselves; they save and restore the cairo state around it.
    void ApplyClipping();
    void apply_clip_no_translate() { ApplyClipping(); }

    // The backend that measures and draws text; none set means TextBackend::Default().
    void SetTextBackend(TextBackend* backend) { mTextBackend = backend; }
    TextBackend& GetTextBackend();

    bool IsFlipped() const { return mFlipped; }
    void SetFlipped(bool flipped) { mFlipped = flipped; }
    // The cairo context, for callers that draw paths themselves; null when the context
    // rasterises nothing.
    cairo_t* PlatformContext() const { return mContext; }

protected:
    // The context's pen or brush, made black on first use.
    Pen& get_pen();
    Brush& get_brush();
    // The given tool, or the context's when it is null.
    Pen& pen_or_default(Pen* pen) { return pen ? *pen : get_pen(); }
    Brush& brush_or_default(Brush* brush) { return brush ? *brush : get_brush(); }
    // The context's font, set to the default one first when it has none.
    Font& ensure_font();

private:
    class Scope;
    // Draws one cleaned line with its baseline starting at (x, y), pane coordinates.
    void drawLine(double x, double y, const std::string& utf8);
    void clipTo(bool boundingBoxOnly);

    Ref<Pen> mPen;
    Ref<Brush> mBrush;
    Ref<Font> mFont;
    RasterOperation mRop = 0;
    cairo_t* mContext;
    Color mTextColor;
    Point mOrigin;
    Region mClip;
    bool mOwnsContext;
    bool mFlipped = true;
    TextBackend* mTextBackend = nullptr;
};

// Selects a tool into a context for the length of a scope, and the one that was current
// again afterwards (also when that was none). A null tool selects nothing.
template <class T>
class AutoTool {
public:
    AutoTool(GraphicsContext& gc, T* tool) : mContext(gc), mSelected(tool)
    {
        mPrevious = Current(gc);
        if (tool)
            gc.SetTool(tool);
    }
    ~AutoTool()
    {
        if (mSelected)
            mContext.SetTool(mPrevious.get());
    }
    AutoTool(const AutoTool&) = delete;
    AutoTool& operator=(const AutoTool&) = delete;

private:
    static Ref<T> Current(GraphicsContext& gc);

    GraphicsContext& mContext;
    Ref<T> mPrevious;
    Ref<T> mSelected;
};

template <>
inline Ref<Pen> AutoTool<Pen>::Current(GraphicsContext& gc)
{
    return Ref<Pen>(gc.CurrentPen());
}

template <>
inline Ref<Brush> AutoTool<Brush>::Current(GraphicsContext& gc)
{
    return Ref<Brush>(gc.CurrentBrush());
}

template <>
inline Ref<Font> AutoTool<Font>::Current(GraphicsContext& gc)
{
    Font* f = nullptr;
    gc.GetTool(f);
    return Ref<Font>(f);
}

} // namespace Zorvanta
