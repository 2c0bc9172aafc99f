// An image file of the toolkit's resources, loaded by name as the widgets load theirs
// (PNG or BMP, whatever its name says), then drawn whole, in part and scaled.
#include "FuzzKit.h"

#include "ui/Bitmap.h"
#include "ui/UiResources.h"

#include <cairo.h>

using namespace Zorvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::WriteScratch("fuzz.bmp", data, size);
    UiResources::SetFolder(kvfuzz::Scratch().c_str());
    Ref<Bitmap> bitmap = Bitmap::Create("fuzz");
    if (!bitmap)
        return 0;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    {
        GraphicsContext gc(cairo_create(target), Rect(0, 0, 16, 16), true);
        gc.DrawBitmap(Point(0, 0), bitmap.get());
        gc.DrawBitmap(Point(3, 3), bitmap.get(), Rect(1, 1, bitmap->Width(), 2));
        gc.DrawBitmap(Rect(0, 0, 16, 16), bitmap.get());
    }
    cairo_surface_destroy(target);
    return 0;
}
