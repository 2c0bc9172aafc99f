/*
 * Gives toolkit-drawn windows a cairo image to paint into and copies that image to the screen.
 * Repaint is the centre: it opens a drawing context on the back buffer, lets the derived class's
 * Paint fill it and presents the result at once. Window events for exposure and resizing are dealt
 * with here, and the rest go on to OnEvent.
 */
#include "ui/linux/PaintedWindow.h"

#include "ui/GraphicsContext.h"
#include "ui/TextBackend.h"

#include <cairo.h>

#include <cstring>
#include <cmath>

using namespace Zorvanta;

namespace zorvanta::x11 {

BackBuffer::~BackBuffer() { Resize(0, 0); }

// The old image is dropped, not copied, so the owner has to paint again afterwards. With a zero or
// negative side no image is made, and the drawing methods then do nothing.
void BackBuffer::Resize(int width, int height)
{
    if (mImage)
        cairo_surface_destroy(mImage);
    mImage = nullptr;
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    if (mWidth > 0 && mHeight > 0)
        mImage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mWidth, mHeight);
}

// The caller must release the returned context with cairo_destroy. An empty clip list clips
// everything away.
cairo_t* BackBuffer::Begin(const std::vector<Rect>& clip)
{
    if (!mImage)
        return nullptr;
    cairo_t* cr = cairo_create(mImage);
    for (const Rect& r : clip)
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    return cr;
}

uint32_t BackBuffer::Pixel(int x, int y) const
{
    if (!mImage || x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return 0;
    cairo_surface_flush(mImage);
    const uint8_t* row = cairo_image_surface_get_data(mImage) + static_cast<std::size_t>(y) * cairo_image_surface_get_stride(mImage);
    uint32_t value = 0;
    // ARGB32 is stored as a native-endian 32-bit word, so opaque red reads as 0xFFFF0000 on any
    // machine.
    std::memcpy(&value, row + static_cast<std::size_t>(x) * 4, 4);
    return value;
}

void BackBuffer::Present(WindowSystem& system, WindowId window, const std::vector<Rect>& rects)
{
    if (!mImage)
        return;
    // Cairo requires a flush before the image's memory is read directly, so that pending drawing
    // is in it.
    cairo_surface_flush(mImage);
    const uint8_t* pixels = cairo_image_surface_get_data(mImage);
    const int stride = cairo_image_surface_get_stride(mImage);
    for (const Rect& r : rects)
        system.Present(window, pixels, stride, mWidth, mHeight, WinRect {r.x, r.y, r.width, r.height});
}

PaintedWindow::PaintedWindow(WindowSystem& system, WindowKind kind, const Rect& screenRect, const char* title)
    : mSystem(system)
{
    mWindow = system.CreateWindow(kind, 0, WinRect {screenRect.x, screenRect.y, screenRect.width, screenRect.height},
        title, this);
    // Nothing is painted yet: the derived part, and with it Paint, does not exist during this
    // constructor. Show does the first painting.
    mBuffer.Resize(screenRect.width, screenRect.height);
}

PaintedWindow::~PaintedWindow()
{
    if (mWindow)
        mSystem.DestroyWindow(mWindow);
}

void PaintedWindow::Show()
{
    mSystem.ShowWindow(mWindow);
    Repaint();
}

void PaintedWindow::MoveTo(int screenX, int screenY)
{
    mSystem.SetGeometry(mWindow, WinRect {screenX, screenY, mBuffer.Width(), mBuffer.Height()});
}

void PaintedWindow::Repaint()
{
    const std::vector<Rect> all {Rect(0, 0, mBuffer.Width(), mBuffer.Height())};
    cairo_t* cr = mBuffer.Begin(all);
    if (!cr)
        return;
    {
        // The inner braces end the font selection and the graphics context before the cairo
        // context under them is destroyed.
        GraphicsContext gc(cr, all[0]);
        Ref<Font> standard = Font::Create("Helvetica Neue", "9pt", Font::Style(-1));
        AutoTool<Font> font(gc, standard.get());
        Paint(gc);
    }
    cairo_destroy(cr);
    mBuffer.Present(mSystem, mWindow, all);
}

void PaintedWindow::OnWindowEvent(WindowId, WindowEvent& e)
{
    switch (e.kind) {
    case WindowEvent::kExpose:
        if (e.type == 0)
            Repaint();
        return;
    case WindowEvent::kResized:
        // The buffer must take the new size first, because Repaint derives its area from it.
        mBuffer.Resize(e.area.width, e.area.height);
        Repaint();
        return;
    default:
        OnEvent(e);
        return;
    }
}

int StandardTextWidth(const char* text, bool bold, double pixels)
{
    Ref<Font> font = Font::Create("Helvetica Neue", static_cast<float>(pixels), bold ? Font::kBold : Font::Style(-1),
        Font::kPixels);
    // Rounded up so that the text fits the answer: an advance of 41.2 gives 42. Null measures as
    // empty text.
    return static_cast<int>(std::ceil(TextBackend::Default().Advance(*font, text ? text : "")));
}

} // namespace zorvanta::x11
