/*
 * Holds test pictures as reference-counted cairo surfaces, reads their pixels and compares them
 * with stored PNG files. Load redraws a file into the format that Blank creates, so Argb can read
 * pixels from either in the same way. MatchesGolden builds on these: it either writes the golden
 * file or loads it and compares it channel by channel, saving this run's picture when the golden
 * one can't be loaded or too many pixels differ.
 */
#include "ui/TestImage.h"

#include "ui/TextBackend.h"

#include <cairo.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

namespace kvtest {

// Takes a reference of its own; the caller keeps, and must still release, the one it had.
TestImage::TestImage(cairo_surface_t* surface) : mSurface(surface ? cairo_surface_reference(surface) : nullptr) {}

// A copy shares the surface, so drawing into one image shows in the other.
TestImage::TestImage(const TestImage& other) : TestImage(other.mSurface) {}

TestImage& TestImage::operator=(const TestImage& other)
{
    if (this != &other) {
        cairo_surface_t* keep = other.mSurface ? cairo_surface_reference(other.mSurface) : nullptr;
        if (mSurface)
            cairo_surface_destroy(mSurface);
        mSurface = keep;
    }
    return *this;
}

TestImage::~TestImage()
{
    if (mSurface)
        cairo_surface_destroy(mSurface);
}

TestImage TestImage::Blank(int width, int height)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    TestImage image(s);
    // The constructor took a second reference, so this drops the creator's and leaves image as the
    // sole owner.
    cairo_surface_destroy(s);
    return image;
}

TestImage TestImage::Load(const std::string& path)
{
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // On failure cairo returns a surface in an error state, not null, so it must be destroyed here
    // too.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return TestImage();
    }
    // A PNG may load in another pixel format, for instance one without alpha, so it is redrawn
    // into ARGB32, which Argb relies on.
    TestImage image = Blank(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    cairo_t* cr = cairo_create(image.mSurface);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return image;
}

int TestImage::Width() const { return mSurface ? cairo_image_surface_get_width(mSurface) : 0; }

int TestImage::Height() const { return mSurface ? cairo_image_surface_get_height(mSurface) : 0; }

// Gives the pixel as cairo stores it, 0xAARRGGBB with the colours already multiplied by alpha.
// Outside the image, or without a surface, the answer is 0, the same as a fully transparent pixel.
uint32_t TestImage::Argb(int x, int y) const
{
    if (!mSurface || x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    cairo_surface_flush(mSurface);
    const unsigned char* data = cairo_image_surface_get_data(mSurface);
    const int stride = cairo_image_surface_get_stride(mSurface);
    // The stride is in bytes and may exceed the width times four, so the row is found on the byte
    // pointer before the cast.
    return reinterpret_cast<const uint32_t*>(data + stride * y)[x];
}

Zorvanta::Color TestImage::ColorAt(int x, int y) const
{
    const uint32_t p = Argb(x, y);
    const unsigned a = p >> 24;
    Zorvanta::Color c;
    // Zero alpha holds no colour to recover, and the division below would be by zero.
    if (a == 0) {
        c.SetRGBA(0, 0, 0, 0);
        return c;
    }
    // Undoes the multiplication by alpha: for 0x80400000, red is 64 / 128 = 0.5 and alpha 128 /
    // 255, about 0.502.
    auto un = [a](unsigned v) { return static_cast<float>(v) / static_cast<float>(a); };
    c.SetRGBA(un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF), a / 255.0f);
    return c;
}

// The test receives premultiplied values, as from Argb, so half-transparent white arrives as
// 0x80808080.
int TestImage::Count(const std::function<bool(uint32_t)>& test) const
{
    int n = 0;
    for (int y = 0; y < Height(); ++y) {
        for (int x = 0; x < Width(); ++x) {
            if (test(Argb(x, y)))
                ++n;
        }
    }
    return n;
}

bool TestImage::WritePng(const std::string& path) const
{
    return mSurface && cairo_surface_write_to_png(mSurface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool GoldenFontsAvailable()
{
    struct stat st;
    return ::stat("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", &st) == 0;
}

Zorvanta::TextBackend& GoldenFonts()
{
    // Built on the first call and shared by all later ones. The path is joined at compile time, so
    // the macro must be a string literal.
    static Zorvanta::PangoTextBackend pinned(KAVELIN_UI_GOLDEN_DIR "/fonts.conf");
    return pinned;
}

::testing::AssertionResult MatchesGolden(
    const TestImage& image, const std::string& name, int tolerance, double maxDifferingShare)
{
    const std::string golden = std::string(KAVELIN_UI_GOLDEN_DIR) + "/" + name + ".png";
    // Any value that is not empty and does not begin with 0 turns on update mode, which overwrites
    // the golden file and compares nothing.
    if (const char* update = std::getenv("KAVELIN_UPDATE_GOLDEN"); update && *update && *update != '0') {
        if (!image.WritePng(golden))
            return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionSuccess() << "wrote " << golden;
    }
    const TestImage expected = TestImage::Load(golden);
    const char* tmp = std::getenv("TMPDIR");
    const std::string actual = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + ".actual.png";
    if (expected.Empty()) {
        image.WritePng(actual);
        return ::testing::AssertionFailure() << "no golden image " << golden << " (run with KAVELIN_UPDATE_GOLDEN=1; "
                                             << "this run's image is " << actual << ")";
    }
    // Checked before the pixel loop, since Argb would answer 0 beyond the smaller image and blur a
    // size error into pixel differences.
    if (expected.Width() != image.Width() || expected.Height() != image.Height())
        return ::testing::AssertionFailure() << name << ": size " << image.Width() << "x" << image.Height()
                                             << ", golden " << expected.Width() << "x" << expected.Height();
    int differing = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const uint32_t a = image.Argb(x, y), b = expected.Argb(x, y);
            // Compares the four channels one by one. With a tolerance of 2, 0x80 against 0x82
            // passes and 0x80 against 0x83 differs. The break counts a pixel once, however many of
            // its channels are off.
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
                if (d > tolerance || d < -tolerance) {
                    ++differing;
                    break;
                }
            }
        }
    }
    // A fraction, not a percentage: 5 pixels of a 100 × 50 image give 0.001, printed as 0.1%. A
    // share equal to the limit still passes.
    const double share = double(differing) / (double(image.Width()) * image.Height());
    if (share > maxDifferingShare) {
        image.WritePng(actual);
        std::ostringstream msg;
        msg << name << ": " << differing << " pixels (" << share * 100 << "%) differ from " << golden
            << " by more than " << tolerance << "; this run's image is " << actual;
        return ::testing::AssertionFailure() << msg.str();
    }
    return ::testing::AssertionSuccess();
}

} // namespace kvtest
