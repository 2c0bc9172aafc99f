/*
 * Finds images by name, decodes them into cairo surfaces and draws parts of them, clipped to the
 * image. CreateBitmap asks a process-wide map first; on a miss Bitmap::Create settles the file
 * name, Load reads and decodes the file, and an ImageBitmap takes a share of the surface. The two
 * unscaled blits share one path through AlphaBlt, while the scaled one works out its own target
 * size.
 */
#include "ui/Bitmap.h"

#include "ui/ImageDecoders.h"
#include "ui/UiResources.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace Zorvanta {

namespace {

// Image files beyond this size are not read.
constexpr std::size_t kMaxImageFileBytes = 64u << 20;

std::map<std::string, Ref<Bitmap>>& ImageMap()
{
    static std::map<std::string, Ref<Bitmap>> map;
    return map;
}

cairo_surface_t* Load(const std::string& file)
{
    std::string bytes;
    if (!UiResources::ReadFile(file.c_str(), bytes, kMaxImageFileBytes))
        return nullptr;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // The content decides the format, not the extension: PNG is tried first, then BMP on the same
    // bytes.
    if (cairo_surface_t* png = DecodePng(data, bytes.size()))
        return png;
    return DecodeBmp(data, bytes.size());
}

} // namespace

Ref<Bitmap> Bitmap::Create(const char* name)
{
    if (!name || !*name)
        return {};
    cairo_surface_t* image = nullptr;
    if (std::strchr(name, '.')) {
        image = Load(name);
    } else {
        for (const char* ext : {".bmp", ".png"}) {
            const std::string file = std::string(name) + ext;
            if (UiResources::Exists(file.c_str())) {
                image = Load(file); // the first file found is the one used
                break;
            }
        }
    }
    if (!image)
        return {};
    Ref<Bitmap> bitmap(new ImageBitmap(image, name));
    // The ImageBitmap holds its own reference by now, so this gives up the one Load returned;
    // without it the surface would leak.
    cairo_surface_destroy(image);
    return bitmap;
}

ImageBitmap::ImageBitmap(cairo_surface_t* image, const char* name)
    : Bitmap(cairo_image_surface_get_width(image), cairo_image_surface_get_height(image)),
      mImage(cairo_surface_reference(image)), mName(name ? name : "")
{
}

ImageBitmap::~ImageBitmap() { cairo_surface_destroy(mImage); }

void ImageBitmap::BitBlt(GraphicsContext& gc, Point destination, const Rect& source, RasterOperation)
{
    AlphaBlt(gc, destination, source, 1.0f);
}

void ImageBitmap::AlphaBlt(GraphicsContext& gc, Point destination, const Rect& source, float alpha)
{
    const Rect inside = Rect::Intersection(source, Rect(0, 0, mWidth, mHeight));
    if (inside.IsEmpty())
        return;
    // Taken from the unclipped source so the clipped part keeps its place: source x -3 drawn at 10
    // gives a shift of 13, and column 0 lands at 13.
    const Point shift = destination - source.Origin();
    gc.DrawImage(*this, inside, inside.Moved(shift), alpha);
}

void ImageBitmap::BitBlt(GraphicsContext& gc, const Rect& destination, const Rect& source)
{
    const Rect inside = Rect::Intersection(source, Rect(0, 0, mWidth, mHeight));
    // An empty source would make the divisions below divide by zero.
    if (inside.IsEmpty() || source.IsEmpty())
        return;
    const double sx = double(destination.width) / source.width;
    const double sy = double(destination.height) / source.height;
    const Rect onto(destination.x, destination.y, static_cast<int>(std::lround(inside.width * sx)),
        static_cast<int>(std::lround(inside.height * sy)));
    gc.DrawImage(*this, inside, onto, 1.0f);
}

Ref<Bitmap> CreateBitmap(const char* name)
{
    if (!name || !*name)
        return {};
    auto& map = ImageMap();
    auto it = map.find(name);
    if (it != map.end())
        return it->second;
    Ref<Bitmap> bitmap = Bitmap::Create(name);
    // The key is the name as given, so the same file asked for with and without its extension is
    // held twice.
    if (bitmap)
        map.emplace(name, bitmap);
    return bitmap;
}

void ClearBitmapCache() { ImageMap().clear(); }

bool Bitmap_isValid(Bitmap* bitmap) { return bitmap && bitmap->Width() >= 1 && bitmap->Height() >= 1; }

} // namespace Zorvanta
