#pragma once
// Bitmaps: named images of the toolkit's resources, held as cairo ARGB32 image surfaces,
// and the process-wide cache through which the widgets get them.
//
// A name without a dot is looked for as name.bmp, then name.png; a name with a dot as
// that file only (see ui/UiResources.h for the folder). A missing or damaged file gives
// none, and the cache keeps no failures, so a later call looks again.
//
// Blitting places the source part of the image with its top-left corner at the
// destination, unscaled, or scaled onto a destination rectangle; a source partly outside
// the image draws only the part inside. The clip region of the context applies; the
// raster operation is ignored.
//
// Thread roles: UI thread only (the cache is UI-thread state); counting is [any].

#include "base/Object.h"
#include "base/String.h"
#include "ui/GraphicsContext.h"

typedef struct _cairo_surface cairo_surface_t;

namespace Zorvanta {

class Bitmap : public Object {
public:
    Bitmap(int width, int height) : mWidth(width), mHeight(height) {}

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    virtual void BitBlt(GraphicsContext& gc, Point destination, const Rect& source, RasterOperation rop) = 0;
    // The same, drawn with the opacity alpha (0 to 1).
    virtual void AlphaBlt(GraphicsContext& gc, Point destination, const Rect& source, float alpha) = 0;
    // The source part scaled onto the destination rectangle.
    virtual void BitBlt(GraphicsContext& gc, const Rect& destination, const Rect& source) = 0;
    // The image, none for a plain bitmap.
    virtual cairo_surface_t* ImageRef() const { return nullptr; }

    // The whole bitmap.
    void BitBlt(GraphicsContext& gc, const Rect& destination) { BitBlt(gc, destination, Rect(0, 0, mWidth, mHeight)); }
    void BitBlt(GraphicsContext& gc, Point destination, RasterOperation rop)
    {
        BitBlt(gc, destination, Rect(0, 0, mWidth, mHeight), rop);
    }

    // The named image of the resources, none when it cannot be found or read.
    static Ref<Bitmap> Create(const char* name);
    // Not supported: always none.
    static Ref<Bitmap> Create(const char*, Color*, int) { return {}; }

protected:
    int mWidth;
    int mHeight;
};

class ImageBitmap : public Bitmap {
public:
    // Takes a reference on image, an ARGB32 image surface.
    ImageBitmap(cairo_surface_t* image, const char* name);
    ~ImageBitmap() override;
    ImageBitmap(const ImageBitmap&) = delete;
    ImageBitmap& operator=(const ImageBitmap&) = delete;

    using Bitmap::BitBlt;
    void BitBlt(GraphicsContext& gc, Point destination, const Rect& source, RasterOperation rop) override;
    void AlphaBlt(GraphicsContext& gc, Point destination, const Rect& source, float alpha) override;
    void BitBlt(GraphicsContext& gc, const Rect& destination, const Rect& source) override;
    cairo_surface_t* ImageRef() const override { return mImage; }

    const String& Name() const { return mName; }

private:
    cairo_surface_t* mImage;
    String mName;
};

// The cached bitmap of that name (the same object for every caller), loaded on first
// use; none for a null or empty name or an image that cannot be loaded.
Ref<Bitmap> CreateBitmap(const char* name);
// Empties the cache; bitmaps still held elsewhere live on.
void ClearBitmapCache();
// True for a bitmap at least one pixel wide and high.
bool Bitmap_isValid(Bitmap* bitmap);

} // namespace Zorvanta
