/*
 * Tests the BMP and PNG decoders, the lookup of bitmap files by name and the cache in front of it.
 * Decoder tests build a good file as a byte string, then cut or patch it and expect no surface.
 * Lookup tests write such files into a temporary folder that the Resources fixture sets as the
 * resource folder. Folder and cache outlive a single test, so the fixture resets both.
 */
#include "ui/Bitmap.h"
#include "ui/ImageDecoders.h"
#include "ui/TestImage.h"
#include "ui/UiResources.h"
#include "ui/ImageFiles.h"

#include "TempDir.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::TestImage;

namespace {

// Red follows x and green follows y, so a flipped image or swapped channels show up: (2, 1) gives
// 0xFF502807. Coordinates must stay at 6 or below, as 7 × 40 = 280 no longer fits in a byte.
uint32_t Gradient(int x, int y) { return 0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 40) << 8 | 7; }

// The pixels are all transparent; the tests tell these images apart by their size. The bytes make
// a detour through a file because WritePng writes to a path.
std::string Png(int w, int h)
{
    TestImage image = TestImage::Blank(w, h);
    kvtest::TempDir dir;
    image.WritePng(dir.file("x.png"));
    return kvtest::ReadFileBytes(dir.file("x.png"));
}

uint32_t PixelOf(cairo_surface_t* s, int x, int y)
{
    // TestImage holds a reference of its own, so the caller still has to destroy s.
    TestImage image(s);
    return image.Argb(x, y);
}

// Resources in a fresh folder, the cache emptied before and after.
struct Resources : ::testing::Test {
    // Each test gets a new fixture object from gtest and with it an empty folder.
    kvtest::TempDir dir;
    void SetUp() override
    {
        UiResources::SetFolder(dir.path().c_str());
        ClearBitmapCache();
    }
    void TearDown() override
    {
        ClearBitmapCache();
        UiResources::SetFolder(nullptr);
    }
    void Put(const std::string& name, const std::string& bytes) { kvtest::WriteFileBytes(dir.file(name), bytes); }
};

} // namespace

TEST(BmpDecoder, ReadsTwentyFourAndThirtyTwoBitAndPalettedImagesEitherWayUp)
{
    struct Case {
        int bits;
        bool topDown;
    };
    for (const Case c : {Case {24, false}, Case {24, true}, Case {32, false}, Case {32, true}}) {
        // Three 24-bit pixels take 9 bytes, and BMP pads rows to a multiple of 4, here 12. Reading
        // the second row correctly therefore depends on the padding as well as on the row order.
        const std::string bytes = kvtest::BmpFile(3, 2, c.bits, &Gradient, c.topDown);
        cairo_surface_t* s = DecodeBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ASSERT_NE(s, nullptr) << c.bits;
        EXPECT_EQ(cairo_image_surface_get_width(s), 3);
        EXPECT_EQ(cairo_image_surface_get_height(s), 2);
        EXPECT_EQ(PixelOf(s, 2, 1), Gradient(2, 1)) << c.bits << (c.topDown ? " top-down" : "");
        EXPECT_EQ(PixelOf(s, 0, 0), Gradient(0, 0));
        cairo_surface_destroy(s);
    }
    // A 32-bit image whose fourth bytes are all zero is opaque; one with alpha keeps it.
    const std::string clear = kvtest::BmpFile(2, 2, 32, [](int, int) -> uint32_t { return 0x00102030; });
    cairo_surface_t* s = DecodeBmp(reinterpret_cast<const uint8_t*>(clear.data()), clear.size());
    EXPECT_EQ(PixelOf(s, 1, 1), 0xFF102030u);
    cairo_surface_destroy(s);
    // Half alpha on full red: 255 × 128 / 255 = 128, so the red channel comes out as 0x80, equal
    // to the alpha.
    const std::string half = kvtest::BmpFile(1, 1, 32, [](int, int) -> uint32_t { return 0x80FF0000; });
    s = DecodeBmp(reinterpret_cast<const uint8_t*>(half.data()), half.size());
    EXPECT_EQ(PixelOf(s, 0, 0), 0x80800000u); // premultiplied
    cairo_surface_destroy(s);

    // The four pixels hold the indices 0, 3, 6 and 9 in a palette of 8 colours. Pixel 2 uses index
    // 6, whose entry is the grey 0x060606.
    const std::string grey = kvtest::BmpFile(4, 1, 8, [](int x, int) -> uint32_t { return uint32_t(x * 3); }, false, 8);
    s = DecodeBmp(reinterpret_cast<const uint8_t*>(grey.data()), grey.size());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(PixelOf(s, 2, 0), 0xFF060606u);
    EXPECT_EQ(PixelOf(s, 3, 0), 0xFF000000u); // index 9 beyond the 8 colours: black
    cairo_surface_destroy(s);
}

TEST(BmpDecoder, DamagedOrUnsupportedFilesGiveNone)
{
    const std::string good = kvtest::BmpFile(5, 4, 24, &Gradient);
    std::vector<std::string> bad;
    // The cuts leave nothing, the two signature bytes, part of the headers, one byte less than the
    // 54 bytes of both headers, and a file lacking just its last pixel byte.
    for (size_t cut : {size_t(0), size_t(2), size_t(20), size_t(53), good.size() - 1})
        bad.push_back(good.substr(0, cut));
    // Overwrites a little-endian field in a copy of the good file and leaves its length alone, so
    // each case is wrong in that one field only.
    auto patched = [&](size_t at, uint32_t v, int bytes) {
        std::string s = good;
        std::string le;
        kvtest::AppendLe(le, v, bytes);
        s.replace(at, size_t(bytes), le);
        return s;
    };
    bad.push_back(patched(0, 'X', 1)); // not BM
    bad.push_back(patched(10, 0xFFFFFFF0u, 4)); // pixels beyond the file
    bad.push_back(patched(14, 12, 4)); // an old 12-byte header
    bad.push_back(patched(18, 0, 4)); // width 0
    bad.push_back(patched(18, 100000, 4)); // too wide
    // A negative height means rows from the top down, but this value has no positive counterpart
    // in 32 bits, so negating it would overflow.
    bad.push_back(patched(22, 0x80000000u, 4)); // the most negative height
    bad.push_back(patched(28, 16, 2)); // 16 bits
    bad.push_back(patched(30, 1, 4)); // run-length compressed
    bad.push_back(patched(26, 2, 2)); // two planes
    for (const std::string& b : bad)
        EXPECT_EQ(DecodeBmp(reinterpret_cast<const uint8_t*>(b.data()), b.size()), nullptr) << b.size();
    // The pixels use the valid index 1; what is wrong is the palette of 300 colours, more than the
    // 256 that an 8-bit index can reach.
    const std::string palette = kvtest::BmpFile(2, 2, 8, [](int, int) -> uint32_t { return 1; }, false, 300);
    EXPECT_EQ(DecodeBmp(reinterpret_cast<const uint8_t*>(palette.data()), palette.size()), nullptr);
}

TEST(PngDecoder, ATruncatedOrHugeFileGivesNone)
{
    const std::string good = Png(6, 5);
    cairo_surface_t* s = DecodePng(reinterpret_cast<const uint8_t*>(good.data()), good.size());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cairo_image_surface_get_format(s), CAIRO_FORMAT_ARGB32);
    cairo_surface_destroy(s);
    // 8 bytes are just the PNG signature, and 30 end inside the header chunk, which runs to byte
    // 33. The last cut drops a single byte from the end.
    for (size_t cut : {size_t(0), size_t(8), size_t(30), good.size() / 2, good.size() - 1}) {
        const std::string b = good.substr(0, cut);
        EXPECT_EQ(DecodePng(reinterpret_cast<const uint8_t*>(b.data()), b.size()), nullptr) << cut;
    }
    std::string huge = good;
    // PNG stores the width with its highest byte first, so this turns 6 into 0x7F000006.
    huge[16] = 0x7F; // width in the image header
    EXPECT_EQ(DecodePng(reinterpret_cast<const uint8_t*>(huge.data()), huge.size()), nullptr);
}

TEST_F(Resources, TheCacheGivesOneObjectPerNameAndRetriesWhatWasMissing)
{
    // Asked for before the file exists, so that the lookup after Put shows that a miss is not
    // remembered.
    EXPECT_EQ(CreateBitmap("glass").get(), nullptr);
    EXPECT_EQ(CreateBitmap("").get(), nullptr);
    EXPECT_EQ(CreateBitmap(nullptr).get(), nullptr);
    Put("glass.png", Png(7, 3));
    Ref<Bitmap> first = CreateBitmap("glass"); // looked up again: now found
    ASSERT_TRUE(first);
    EXPECT_EQ(CreateBitmap("glass").get(), first.get());
    EXPECT_EQ(first->Width(), 7);
    EXPECT_TRUE(Bitmap_isValid(first));
    ClearBitmapCache();
    Ref<Bitmap> again = CreateBitmap("glass");
    // The comparison means something because first is still held: its address cannot have been
    // reused for the new bitmap.
    EXPECT_NE(again.get(), first.get());
    EXPECT_EQ(first->Height(), 3); // a holder keeps its bitmap after the cache is emptied
}

TEST_F(Resources, ABmpWinsOverAPngAndANameWithADotLooksForThatFileOnly)
{
    // The two files differ in size, so the width tells which one was loaded: 2 for the BMP, 9 for
    // the PNG.
    Put("knob.bmp", kvtest::BmpFile(2, 2, 24, &Gradient));
    Put("knob.png", Png(9, 9));
    Ref<Bitmap> plain = Bitmap::Create("knob");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Width(), 2);
    EXPECT_EQ(Bitmap::Create("knob.png")->Width(), 9);
    Put("only.png", Png(4, 4));
    EXPECT_EQ(Bitmap::Create("only.bmp").get(), nullptr);
    EXPECT_TRUE(Bitmap::Create("only"));
    Put("broken.bmp", "BM");
    // A good PNG under the same name, which would load if the lookup moved on after the BMP failed
    // to decode.
    Put("broken.png", Png(4, 4));
    EXPECT_EQ(Bitmap::Create("broken").get(), nullptr); // the first file found is the one used
    EXPECT_EQ(Bitmap::Create("x", nullptr, 0).get(), nullptr);
}

TEST(Bitmap, ABitmapWithoutPixelsIsInvalid)
{
    // A stub whose drawing does nothing, so that only the size passed to the base separates the
    // valid bitmap from the invalid ones: either side being 0 is enough to fail.
    struct Empty : Bitmap {
        Empty(int w, int h) : Bitmap(w, h) {}
        void BitBlt(GraphicsContext&, Point, const Rect&, RasterOperation) override {}
        void AlphaBlt(GraphicsContext&, Point, const Rect&, float) override {}
        void BitBlt(GraphicsContext&, const Rect&, const Rect&) override {}
    };
    Ref<Bitmap> zeroWide(new Empty(0, 5)), zeroHigh(new Empty(5, 0)), one(new Empty(1, 1));
    EXPECT_FALSE(Bitmap_isValid(zeroWide));
    EXPECT_FALSE(Bitmap_isValid(zeroHigh));
    EXPECT_FALSE(Bitmap_isValid(nullptr));
    EXPECT_TRUE(Bitmap_isValid(one));
    // A valid size does not imply a surface: the stub leaves ImageRef as the base has it, which
    // answers null.
    EXPECT_EQ(one->ImageRef(), nullptr);
}
