#include "ui/GraphicsContext.h"

#include <cairo.h>

namespace Zorvanta {

GraphicsContext::GraphicsContext(cairo_t* cr, bool ownsContext) : mContext(cr), mOwnsContext(ownsContext)
{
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

Point GraphicsContext::ChangeOrigin(const Point& origin)
{
    const Point previous = mOrigin;
    mOrigin = origin;
    return previous;
}

void GraphicsContext::IntersectClipping(const Rect& r) { mClip.Intersect(Region(r)); }

void GraphicsContext::ExcludeClipping(const Rect& r) { mClip.Subtract(Region(r)); }

bool GraphicsContext::Visible(const Rect& r) const { return mClip.Intersects(r.Moved(mOrigin)); }

Ref<Pen> GraphicsContext::SetPen(Pen* pen)
{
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
    return Ref<Font>(new Font());
}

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

Color GraphicsContext::TextColor() { return mTextColor; }
void GraphicsContext::SetTextColor(Color color) { mTextColor = color; }
RasterOperation GraphicsContext::Rop() { return mRop; }
void GraphicsContext::SetRop(RasterOperation rop) { mRop = rop; }

// Families: the colour form makes a temporary tool, the bare form takes the context's.

void GraphicsContext::DrawLine(const Point& from, const Point& to) { DrawLine(from, to, &get_pen()); }
void GraphicsContext::DrawLine(const Point& from, const Point& to, Color color)
{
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

void GraphicsContext::DrawStringAt(const Point& baseline, const char* text, int length, Font* font)
{
    AutoTool<Font> select(*this, font);
    DrawStringAt(baseline, text, length);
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

// Rasterising operations: filled in by the cairo drawing layer.

void GraphicsContext::DrawLine(const Point&, const Point&, Pen*) {}
void GraphicsContext::DrawPolyline(const Point*, unsigned long, Pen*) {}
void GraphicsContext::DrawRect(const Rect&, Pen&) {}
void GraphicsContext::FillRect(const Rect&, Brush&) {}
void GraphicsContext::DrawOval(const Rect&, Pen&) {}
void GraphicsContext::FillOval(const Rect&, Brush&) {}
void GraphicsContext::DrawPolygon(const Point*, int, Pen*) {}
void GraphicsContext::FillPolygon(const Point*, int, Brush*) {}
void GraphicsContext::DrawStringAt(const Point&, const char*, int) {}
void GraphicsContext::DrawString(const Rect&, const char*, int, int) {}
Size GraphicsContext::CalcStringDimentions(const char*, int) { return Size(); }
void GraphicsContext::DrawBitmap(const Rect&, Bitmap*) {}
void GraphicsContext::DrawBitmap(Point, Bitmap*) {}
void GraphicsContext::DrawBitmap(Point, Bitmap*, const Rect&) {}

} // namespace Zorvanta
