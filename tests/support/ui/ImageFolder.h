#pragma once
// A resources folder of the test's own: images are PNG files of given sizes, drawn by
// the test, and the bitmap cache is emptied when the folder comes and goes so that no
// test sees another's images. Without images of their own, widgets find none.

#include "ui/Bitmap.h"
#include "ui/TestImage.h"
#include "ui/UiResources.h"

#include "TempDir.h"

#include <cairo.h>

#include <string>

namespace kvtest {

class ImageFolder {
public:
    ImageFolder()
    {
        Zorvanta::UiResources::SetFolder(mDir.path().c_str());
        Zorvanta::ClearBitmapCache();
    }
    ~ImageFolder()
    {
        Zorvanta::ClearBitmapCache();
        Zorvanta::UiResources::SetFolder(nullptr);
    }
    ImageFolder(const ImageFolder&) = delete;
    ImageFolder& operator=(const ImageFolder&) = delete;

    // An opaque grey image of w × h named file (written before anything loads that name);
    // answers it as the cache gives it.
    Zorvanta::Ref<Zorvanta::Bitmap> Put(const std::string& file, int w, int h)
    {
        TestImage image = TestImage::Blank(w, h);
        cairo_t* cr = cairo_create(image.Surface());
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_paint(cr);
        cairo_destroy(cr);
        image.WritePng(mDir.file(file));
        return Zorvanta::CreateBitmap(file.c_str());
    }

private:
    TempDir mDir;
};

} // namespace kvtest
