/*
 * Turns each drawing call into a DrawCall appended to calls, and paints nothing. The public
 * overrides pick the kind and resolve the colour, then pass through Shape, Area or Text; DrawImage
 * fills its record itself. All of these start from Begin, which captures the clip, and add the
 * current origin to the coordinates. A record therefore keeps the state at the time of the call,
 * whatever the pane changes afterwards.
 */
#include "ui/RecordingGraphicsContext.h"

#include <cstring>

using namespace Zorvanta;

namespace kvtest {

// The backend is set in the body because the base class is constructed before the member text
// exists.
RecordingGraphicsContext::RecordingGraphicsContext() : GraphicsContext(nullptr, false) { SetTextBackend(&text); }

RecordingGraphicsContext::RecordingGraphicsContext(const Rect& clip) : GraphicsContext(nullptr, clip, false)
{
    SetTextBackend(&text);
}

std::vector<DrawCall> RecordingGraphicsContext::Of(DrawCall::Kind kind) const
{
    std::vector<DrawCall> out;
    for (const DrawCall& c : calls) {
        if (c.kind == kind)
            out.push_back(c);
    }
    return out;
}

// Starts a record with the clip in force. The clip is compared with its own bounding rectangle by
// Xor: an L-shaped clip leaves the missing corner in rest, so clipIsRect is false, while a plain
// rectangle leaves nothing.
DrawCall RecordingGraphicsContext::Begin(DrawCall::Kind kind) const
{
    DrawCall c {};
    c.kind = kind;
    c.clip = Clipping().BoundingRect();
    Region bounding(c.clip);
    Region rest;
    rest.Xor(bounding, Clipping());
    c.clipIsRect = rest.IsEmpty();
    return c;
}

// A count of zero still records a call, with no points.
void RecordingGraphicsContext::Shape(DrawCall::Kind kind, const Point* points, std::size_t count, const Color& color)
{
    DrawCall c = Begin(kind);
    for (std::size_t i = 0; i < count; ++i)
        c.points.push_back(points[i] + GetOrigin());
    c.color = color;
    calls.push_back(c);
}

void RecordingGraphicsContext::DrawLine(const Point& from, const Point& to, Pen* pen)
{
    const Point pts[] = {from, to};
    Shape(DrawCall::kLine, pts, 2, pen_or_default(pen).GetColor());
}

void RecordingGraphicsContext::DrawPolyline(const Point* points, unsigned long count, Pen* pen)
{
    Shape(DrawCall::kPolyline, points, count, pen_or_default(pen).GetColor());
}

void RecordingGraphicsContext::DrawPolygon(const Point* points, int count, Pen* pen)
{
    // A negative count becomes 0 here; converted straight to size_t it would be a huge number and
    // Shape would read far past the array.
    Shape(DrawCall::kPolygon, points, count > 0 ? std::size_t(count) : 0, pen_or_default(pen).GetColor());
}

void RecordingGraphicsContext::FillPolygon(const Point* points, int count, Brush* brush)
{
    Shape(DrawCall::kFillPolygon, points, count > 0 ? std::size_t(count) : 0, brush_or_default(brush).GetColor());
}

void RecordingGraphicsContext::Area(DrawCall::Kind kind, const Rect& r, const Color& color)
{
    DrawCall c = Begin(kind);
    c.rect = r.Moved(GetOrigin());
    c.color = color;
    calls.push_back(c);
}

void RecordingGraphicsContext::DrawRect(const Rect& r, Pen& pen) { Area(DrawCall::kFrameRect, r, pen.GetColor()); }

void RecordingGraphicsContext::FillRect(const Rect& r, Brush& brush) { Area(DrawCall::kFillRect, r, brush.GetColor()); }

void RecordingGraphicsContext::DrawOval(const Rect& r, Pen& pen) { Area(DrawCall::kFrameOval, r, pen.GetColor()); }

void RecordingGraphicsContext::FillOval(const Rect& r, Brush& brush) { Area(DrawCall::kFillOval, r, brush.GetColor()); }

// A negative length means that text ends with a NUL; otherwise exactly length bytes are taken. A
// null text is recorded as an empty string. Colour and font come from the context, so they must be
// set before the call.
void RecordingGraphicsContext::Text(DrawCall::Kind kind, const Rect& r, const char* text, int length, int flags)
{
    DrawCall c = Begin(kind);
    c.rect = r.Moved(GetOrigin());
    if (text)
        c.text.assign(text, length < 0 ? std::strlen(text) : std::size_t(length));
    c.color = TextColor();
    c.flags = flags;
    Ref<Font> font = GetFont();
    c.fontFace = font->FontFace().c_str();
    c.fontSize = font->FontSize();
    c.fontStyle = font->GetStyle();
    calls.push_back(c);
}

void RecordingGraphicsContext::DrawStringAt(const Point& baseline, const char* text, int length)
{
    // There is no layout rectangle, so the baseline point is kept as the corner of an empty one,
    // and the flags are 0.
    Text(DrawCall::kStringAt, Rect(baseline, Size()), text, length, 0);
}

void RecordingGraphicsContext::DrawString(const Rect& r, const char* text, int length, int flags)
{
    Text(DrawCall::kString, r, text, length, flags);
}

void RecordingGraphicsContext::DrawImage(Bitmap& bitmap, const Rect& source, const Rect& destination, float alpha)
{
    DrawCall c = Begin(DrawCall::kBitmap);
    c.rect = destination.Moved(GetOrigin());
    // Only the address is kept, without a reference, so a test may follow it only while the bitmap
    // lives.
    c.bitmap = &bitmap;
    // The source is in the image's own coordinates, so the origin is not added.
    c.source = source;
    c.alpha = alpha;
    calls.push_back(c);
}

} // namespace kvtest
