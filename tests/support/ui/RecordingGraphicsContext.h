#pragma once
// A drawing context that records what panes draw instead of rasterising it: each call
// with its resolved arguments (root coordinates, colour, text and font, bitmap and
// source rectangle) and the clip in force. Text is measured with fixed metrics
// (FakeTextBackend), so widget tests never depend on fonts.

#include "ui/FakeTextBackend.h"
#include "ui/GraphicsContext.h"

#include <string>
#include <vector>

namespace kvtest {

struct DrawCall {
    enum Kind {
        kLine,
        kPolyline,
        kFrameRect,
        kFillRect,
        kFrameOval,
        kFillOval,
        kPolygon,
        kFillPolygon,
        kStringAt,
        kString,
        kBitmap,
    };
    Kind kind;
    // Root coordinates: the points of lines and polygons, the rectangle of the others
    // (the destination of a bitmap, the layout rectangle of a DrawString, the baseline
    // point of a DrawStringAt as an empty rectangle).
    std::vector<Zorvanta::Point> points;
    Zorvanta::Rect rect;
    // The pen's or brush's colour; the text colour for text.
    Zorvanta::Color color;
    std::string text;
    std::string fontFace;
    double fontSize = 0;
    int fontStyle = 0;
    int flags = 0;
    Zorvanta::Bitmap* bitmap = nullptr;
    Zorvanta::Rect source;
    float alpha = 1.0f;
    // The clip region's bounding rectangle, and whether the region is that rectangle.
    Zorvanta::Rect clip;
    bool clipIsRect = true;
};

class RecordingGraphicsContext : public Zorvanta::GraphicsContext {
public:
    RecordingGraphicsContext();
    explicit RecordingGraphicsContext(const Zorvanta::Rect& clip);

    using GraphicsContext::DrawLine;
    using GraphicsContext::DrawOval;
    using GraphicsContext::DrawPolygon;
    using GraphicsContext::DrawPolyline;
    using GraphicsContext::DrawRect;
    using GraphicsContext::DrawString;
    using GraphicsContext::DrawStringAt;
    using GraphicsContext::FillOval;
    using GraphicsContext::FillPolygon;
    using GraphicsContext::FillRect;

    void DrawLine(const Zorvanta::Point& from, const Zorvanta::Point& to, Zorvanta::Pen* pen) override;
    void DrawPolyline(const Zorvanta::Point* points, unsigned long count, Zorvanta::Pen* pen) override;
    void DrawRect(const Zorvanta::Rect& r, Zorvanta::Pen& pen) override;
    void FillRect(const Zorvanta::Rect& r, Zorvanta::Brush& brush) override;
    void DrawOval(const Zorvanta::Rect& r, Zorvanta::Pen& pen) override;
    void FillOval(const Zorvanta::Rect& r, Zorvanta::Brush& brush) override;
    void DrawPolygon(const Zorvanta::Point* points, int count, Zorvanta::Pen* pen) override;
    void FillPolygon(const Zorvanta::Point* points, int count, Zorvanta::Brush* brush) override;
    void DrawStringAt(const Zorvanta::Point& baseline, const char* text, int length) override;
    void DrawString(const Zorvanta::Rect& r, const char* text, int length, int flags) override;
    // Every bitmap drawing ends here: the destination in root coordinates, the source
    // part of the image and the opacity.
    void DrawImage(Zorvanta::Bitmap& bitmap, const Zorvanta::Rect& source, const Zorvanta::Rect& destination,
        float alpha) override;

    std::vector<DrawCall> calls;
    FakeTextBackend text;
    // The calls of one kind, in order.
    std::vector<DrawCall> Of(DrawCall::Kind kind) const;

private:
    DrawCall Begin(DrawCall::Kind kind) const;
    void Text(DrawCall::Kind kind, const Zorvanta::Rect& r, const char* text, int length, int flags);
    void Area(DrawCall::Kind kind, const Zorvanta::Rect& r, const Zorvanta::Color& color);
    void Shape(DrawCall::Kind kind, const Zorvanta::Point* points, std::size_t count, const Zorvanta::Color& c);
};

} // namespace kvtest
