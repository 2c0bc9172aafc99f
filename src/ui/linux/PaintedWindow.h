#pragma once
// The toolkit's own windows (menus, alerts, the path prompt, the drag image): a window
// of the window system with a back buffer that the subclass paints whole through a
// GraphicsContext, and its input.
//
// BackBuffer is the cairo image every window paints into before its damaged part goes to
// the window (WindowSystem::Present).
//
// Thread roles: UI thread only.

#include "platform/x11/WindowSystem.h"
#include "ui/Geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace Zorvanta {
class GraphicsContext;
}

namespace zorvanta::x11 {

class BackBuffer {
public:
    BackBuffer() = default;
    ~BackBuffer();
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    // A cleared image of the size; a size of 0 frees it.
    void Resize(int width, int height);
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // A context over the image, clipped to the rectangles; release it with cairo_destroy.
    cairo_t* Begin(const std::vector<Zorvanta::Rect>& clip);
    // A pixel of the image (cairo's ARGB32), 0 outside it.
    uint32_t Pixel(int x, int y) const;
    // Sends the rectangles of the image to the window.
    void Present(WindowSystem& system, WindowId window, const std::vector<Zorvanta::Rect>& rects);

private:
    cairo_surface_t* mImage = nullptr;
    int mWidth = 0;
    int mHeight = 0;
};

class PaintedWindow : protected WindowListener {
public:
    PaintedWindow(WindowSystem& system, WindowKind kind, const Zorvanta::Rect& screenRect, const char* title = nullptr);
    virtual ~PaintedWindow();
    PaintedWindow(const PaintedWindow&) = delete;
    PaintedWindow& operator=(const PaintedWindow&) = delete;

    WindowId Window() const { return mWindow; }
    void Show();
    void MoveTo(int screenX, int screenY);
    // Paints the whole window now.
    void Repaint();

protected:
    // Paints the window, with the standard font selected; gc is in window pixels.
    virtual void Paint(Zorvanta::GraphicsContext& gc) = 0;
    // Input; Expose and Resized are handled here.
    virtual void OnEvent(WindowEvent& e) = 0;
    WindowSystem& System() const { return mSystem; }
    Zorvanta::Size ClientSize() const { return Zorvanta::Size(mBuffer.Width(), mBuffer.Height()); }

private:
    void OnWindowEvent(WindowId window, WindowEvent& e) final;

    WindowSystem& mSystem;
    WindowId mWindow = 0;
    BackBuffer mBuffer;
};

// The text backend's width of text in the standard font, for layouts.
int StandardTextWidth(const char* text, bool bold = false, double pixels = 12);

} // namespace zorvanta::x11
