#include "editor/Keyboard.h"

#include "editor/EditorPictures.h"
#include "editor/FakeQel.h"

#include "ui/ImageFolder.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Zorvanta;
using kvtest::FakeQel;
using kvtest::TestImage;
using kvtest::TestRootPane;

namespace {

constexpr int kLeft = 10;
constexpr int kTop = 10;
constexpr int kSolo = 1;
constexpr int kDirect = 6;

// The x of the middle of white key w of an 800-wide keyboard, in the root.
constexpr int WhiteMiddle(int whiteIndex) { return kLeft + 16 * whiteIndex + 8; }

// A keyboard centred on an 800 × 80 area of the root, connected to the fake engine. The
// generated images are in place unless a test asks for none; every key plays (type 5)
// until the test lays out others.
struct KeyboardTest : ::testing::Test {
    std::optional<kvtest::GeneratedImages> images;
    std::optional<kvtest::ImageFolder> noImages;
    FakeQel qel;
    Keyboard kbd;
    TestRootPane root {Rect(0, 0, 820, 100)};

    void Make(bool withImages, Rect area = Rect(kLeft, kTop, 800, 80))
    {
        if (withImages)
            images.emplace();
        else
            noImages.emplace();
        for (int note = 0; note < 128; ++note)
            qel.SetKeyType(note, Keyboard::kPlayingKey);
        kbd.CreateWithImage(&root, area, nullptr, nullptr);
        kbd.Connect(&qel);
        qel.Take();
    }
    void SetUp() override {}
    void TearDown() override
    {
        if (kbd.Engine())
            kbd.Disconnect();
        kbd.Destroy();
    }
    std::vector<std::string> Keys() { return qel.Take({"OnKey"}); }

    // Two groups of key switches around the playing range: notes 24-35 below the range,
    // 36-40 key switches (slots 3-7), 41 a function key, 42-47 strum-test keys, 48-50
    // key switches again (slots 19-21); slots 3 and 19 on, slot 4 without an attribute.
    void LayOutBands()
    {
        for (int note = 24; note <= 35; ++note)
            qel.SetKeyType(note, Keyboard::kOutsideKey);
        for (int note = 36; note <= 40; ++note)
            qel.SetKeyType(note, Keyboard::kSwitchKey);
        qel.SetKeyType(41, Keyboard::kFunctionKey);
        for (int note = 42; note <= 47; ++note)
            qel.SetKeyType(note, Keyboard::kStrumTestKey);
        for (int note = 48; note <= 50; ++note)
            qel.SetKeyType(note, Keyboard::kSwitchKey);
        qel.FxControl_SetOn(3, true);
        qel.FxControl_SetOn(19, true);
        qel.SetIndicator(4, -1);
        for (int slot = 5; slot < FakeQel::kSlots; ++slot)
            qel.SetIndicator(slot, slot == 19 ? 0 : -1);
        qel.Store(kQelMode, kSolo);
    }
    Color At(const TestImage& image, int x, int y) const { return image.ColorAt(kLeft + x, kTop + y); }
};

bool Same(Color a, Color b) { return a.R() == b.R() && a.G() == b.G() && a.B() == b.B(); }

#define EXPECT_COLOUR(image, x, y, r, g, b) \
    EXPECT_TRUE(Same(At(image, x, y), Color(r, g, b))) << "at (" << (x) << ", " << (y) << ")"

bool IsLampLit(Color c) { return c.R() > 200 && c.G() < 170 && c.B() < 120; }

} // namespace

TEST_F(KeyboardTest, TheGeneratedImageSizesThePaneCentredInItsArea)
{
    Make(true, Rect(0, 0, 820, 100));
    EXPECT_EQ(kbd.Frame(), Rect(10, 10, 800, 80));
    EXPECT_EQ(kbd.naturalKeyWidth(), 16);
}

TEST_F(KeyboardTest, AShortAreaGetsTheShortImages)
{
    Make(true, Rect(10, 10, 800, 60));
    EXPECT_EQ(kbd.Frame(), Rect(10, 10, 800, 60));
}

TEST_F(KeyboardTest, WithoutImagesThePaneTakesItsArea)
{
    Make(false, Rect(10, 10, 700, 80));
    EXPECT_EQ(kbd.Frame(), Rect(10, 10, 700, 80));
    EXPECT_EQ(kbd.naturalKeyWidth(), 14);
}

TEST_F(KeyboardTest, TheHitTestFindsKeysByTheirBandsAndEdges)
{
    Make(true);
    const struct {
        int x, y, key;
    } cases[] = {
        {20, 2, -1}, // above the keys
        {20, 3, -1},
        {16, 60, -1}, // the boundary column between C and D, below the black keys
        {14, 20, 1}, // 2 pixels left of C's right edge, in the black band: C sharp
        {14, 48, 1},
        {14, 49, 0}, // the same lower: C
        {18, 20, 1}, // D's left edge reaches back to C sharp
        {24, 20, 2},
        {46, 20, 4}, // E has no black key to its right
        {50, 20, 5}, // nor F to its left
        {8, 70, 0},
        {0, 70, -1},
        {16 * 49 + 8, 70, 84}, // the top C
        {16 * 49 + 15, 20, 84}, // its right edge has no neighbour
        {16 * 49 + 2, 20, 84}, // nor to its left
        {16 * 48 + 14, 20, 83}, // B's right edge
        {16 * 48 + 2, 20, 82}, // B's left edge: B flat
        {799, 79, 84},
        {800, 70, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kbd.getKey(Point(c.x, c.y)), c.key) << c.x << ", " << c.y;
}

// A width that is not a multiple of 50 leaves a sliver right of the top C.
TEST_F(KeyboardTest, TheSliverRightOfTheTopCIsNoKey)
{
    noImages.emplace();
    kbd.Create(&root, Rect(0, 0, 810, 80));
    EXPECT_EQ(kbd.naturalKeyWidth(), 16);
    for (int x : {800, 804, 809})
        for (int y : {20, 70})
            EXPECT_EQ(kbd.getKey(Point(x, y)), -1) << x << ", " << y;
    EXPECT_EQ(kbd.getKey(Point(799, 20)), 84);
}

TEST_F(KeyboardTest, ADragAlongTheKeysPlaysAGlissandoReleasingEachKeyItLeaves)
{
    Make(true);
    const int y = kTop + 70;
    root.Press(WhiteMiddle(0), y);
    root.DragTo(WhiteMiddle(0) + 3, y); // still on C: nothing
    root.DragTo(WhiteMiddle(1), y);
    root.DragTo(kLeft + 32, y); // the boundary column: nothing
    root.DragTo(WhiteMiddle(2), y);
    EXPECT_EQ(Keys(), (std::vector<std::string> {"OnKey 1 24", "OnKey 0 24", "OnKey 1 26", "OnKey 0 26", "OnKey 1 28"}));
    root.Release(WhiteMiddle(2), y);
    EXPECT_EQ(Keys(), (std::vector<std::string> {"OnKey 0 28"}));
    EXPECT_EQ(kbd.CurrentKey(), -1);
    for (int k : {0, 2, 4})
        EXPECT_EQ(kbd.HoldCount(k), 0);
}

TEST_F(KeyboardTest, ShiftLatchesTheKeysAndAPlainClickReleasesThemAllInAscendingOrder)
{
    Make(true);
    const int y = kTop + 70;
    root.Press(WhiteMiddle(2), y, MouseButtons::Left, kModShift);
    root.DragTo(WhiteMiddle(1), y, MouseButtons::Left, kModShift);
    root.DragTo(WhiteMiddle(0), y, MouseButtons::Left, kModShift);
    root.Release(WhiteMiddle(0), y, MouseButtons::Left, kModShift);
    EXPECT_EQ(Keys(), (std::vector<std::string> {"OnKey 1 28", "OnKey 1 26", "OnKey 1 24"}));
    for (int k : {0, 2, 4})
        EXPECT_EQ(kbd.HoldCount(k), 1);

    root.Click(WhiteMiddle(4), y); // G
    EXPECT_EQ(Keys(),
        (std::vector<std::string> {"OnKey 1 31", "OnKey 0 24", "OnKey 0 26", "OnKey 0 28", "OnKey 0 31"}));
}

TEST_F(KeyboardTest, AShiftClickOnALatchedKeyReleasesItAndARightClickStrikesTheHeldKeysAgain)
{
    Make(true);
    const int y = kTop + 70;
    root.Click(WhiteMiddle(0), y, MouseButtons::Left, kModShift);
    root.Click(WhiteMiddle(2), y, MouseButtons::Left, kModShift);
    root.Click(WhiteMiddle(5), y, MouseButtons::Left, kModShift);
    EXPECT_EQ(Keys(), (std::vector<std::string> {"OnKey 1 24", "OnKey 1 28", "OnKey 1 33"}));

    root.Click(WhiteMiddle(5), y, MouseButtons::Left, kModShift);
    EXPECT_EQ(Keys(), (std::vector<std::string> {"OnKey 0 33"}));
    EXPECT_EQ(kbd.HoldCount(9), 0);

    root.Click(WhiteMiddle(9), y, MouseButtons::Right);
    EXPECT_EQ(Keys(), (std::vector<std::string> {"OnKey 0 24", "OnKey 1 24", "OnKey 0 28", "OnKey 1 28"}));
    EXPECT_EQ(kbd.HoldCount(0), 1);
    EXPECT_EQ(kbd.HoldCount(4), 1);
}

TEST_F(KeyboardTest, AKeySwitchWithItsEffectOnStaysDownWhenReleased)
{
    Make(true);
    qel.Store(kQelMode, kSolo);
    qel.SetKeyType(36, Keyboard::kSwitchKey);
    qel.FxControl_SetOn(12 + 3, true);
    qel.Take();
    root.Click(WhiteMiddle(7), kTop + 70);
    EXPECT_EQ(Keys(), (std::vector<std::string> {"OnKey 1 36"}));
    EXPECT_EQ(kbd.HoldCount(12), 1);
}

TEST_F(KeyboardTest, KeyEventsLightAndUnlightKeysAndAllOffKeepsOnlyTheMouseHeldKeys)
{
    Make(true);
    root.Click(WhiteMiddle(0), kTop + 70, MouseButtons::Left, kModShift); // C held
    root.invalidated.clear();
    kbd.OnEvent(SPlaybackEvent {11, 60, 0, 100});
    kbd.OnEvent(SPlaybackEvent {11, 24, 0, 100});
    EXPECT_TRUE(kbd.IsLit(36));
    EXPECT_EQ(root.invalidated.size(), 2u);
    kbd.OnEvent(SPlaybackEvent {10, 60, 0, 0});
    EXPECT_FALSE(kbd.IsLit(36));
    kbd.OnEvent(SPlaybackEvent {11, 64, 0, 100});
    kbd.OnEvent(SPlaybackEvent {255, 0, 0, 0});
    EXPECT_FALSE(kbd.IsLit(40));
    EXPECT_TRUE(kbd.IsLit(0));
    EXPECT_EQ(root.invalidated.size(), 5u);

    // Out of range or of no kind this pane knows: nothing changes, nothing repaints.
    root.invalidated.clear();
    for (SPlaybackEvent e : {SPlaybackEvent {11, 20, 0, 100}, SPlaybackEvent {11, 110, 0, 100},
             SPlaybackEvent {10, 23, 0, 0}, SPlaybackEvent {11, 109, 0, 0}, SPlaybackEvent {1, 60, 0, 100}})
        kbd.OnEvent(e);
    EXPECT_TRUE(root.invalidated.empty());
    for (int k = 1; k < Keyboard::kKeys; ++k)
        EXPECT_FALSE(kbd.IsLit(k)) << k;
}

TEST_F(KeyboardTest, EffectNoticesRepaintOnTheUiThreadOnlyForSwitchesAndTheManualLamps)
{
    Make(true);
    EXPECT_EQ(qel.FxListeners(), 1);
    const struct {
        IQel::FxListenerArgs notice;
        bool repaints;
    } cases[] = {
        {{2147483647, 0, 1}, true},
        {{7, 1, 0}, true},
        {{40, 0, 0}, true},
        {{41, 0, 0}, true},
        {{12, 0, 0}, false},
        {{39, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice.slot);
        root.invalidated.clear();
        // From an engine thread the notice only posts ...
        FakeQel::OnThread("engine", [&] { qel.FireFx(c.notice); });
        EXPECT_TRUE(root.invalidated.empty());
        // ... and the repaint happens at the UI thread's next tick.
        root.Tick();
        EXPECT_EQ(!root.invalidated.empty(), c.repaints);
        root.invalidated.clear();
        qel.FireFx(c.notice);
        EXPECT_EQ(!root.invalidated.empty(), c.repaints);
    }
    kbd.Disconnect();
    EXPECT_EQ(qel.FxListeners(), 0);
}

TEST_F(KeyboardTest, ConnectingTwiceOrDisconnectingNothingStops)
{
    Make(true);
    EXPECT_DEATH(kbd.Connect(&qel), "this->model == 0");
    Keyboard other;
    EXPECT_DEATH(other.Connect(nullptr), "engine != 0");
    EXPECT_DEATH(other.Disconnect(), "this->model != 0");
}

// The layout's bands, lamps and lit keys on the generated images, and again drawn by
// code without any image.
class KeyboardPicture : public KeyboardTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KeyboardPicture, BandsLampsAndLitKeysShowInTheirColours)
{
    const bool withImages = GetParam();
    Make(withImages);
    LayOutBands();
    kbd.OnEvent(SPlaybackEvent {11, 60, 0, 100}); // C of octave 3, an ordinary key
    kbd.OnEvent(SPlaybackEvent {11, 61, 0, 100});
    const TestImage image = root.Paint();
    kvtest::WriteEditorPicture(image, withImages ? "keyboard" : "keyboard-without-images");

    EXPECT_COLOUR(image, 7, 55, 128, 128, 128); // note 24, a white key below the range
    EXPECT_COLOUR(image, 16, 20, 80, 80, 80); // note 25, its black key
    EXPECT_COLOUR(image, 114, 50, 160, 224, 255); // note 36, key switch of slot 3, set attribute
    EXPECT_COLOUR(image, 127, 20, 40, 40, 40); // note 37, slot 4 without an attribute
    EXPECT_COLOUR(image, 16 * 10 + 7, 50, 160, 160, 160); // note 41, a function key
    EXPECT_COLOUR(image, 16 * 11 + 7, 50, 140, 140, 140); // note 43, a strum-test key
    EXPECT_COLOUR(image, 16 * 10 + 16, 20, 0, 0, 0); // note 42, a black strum-test key
    EXPECT_COLOUR(image, 16 * 14 + 7, 50, 160, 224, 255); // note 48, slot 19
    EXPECT_TRUE(IsLampLit(At(image, 120, 55))); // slot 3 on
    EXPECT_FALSE(IsLampLit(At(image, 128, 23))); // slot 4 off
    EXPECT_TRUE(IsLampLit(At(image, 16 * 14 + 8, 55))); // slot 19 on
    EXPECT_COLOUR(image, 16 * 21 + 2, 61, 0, 255, 0); // note 60 lit
    EXPECT_COLOUR(image, 16 * 21 + 8 + 6, 30, 0, 255, 0); // note 61 lit
    EXPECT_FALSE(Same(At(image, 16 * 22 + 2, 61), Color(0, 255, 0))); // note 62 not

    // Direct mode: no bands, no lamps, the lit keys still.
    qel.Store(kQelMode, kDirect);
    kbd.UpdateKeyTypes();
    const TestImage direct = root.Paint();
    kvtest::WriteEditorPicture(direct, withImages ? "keyboard-direct" : "keyboard-direct-without-images");
    EXPECT_GT(At(direct, 7, 55).R(), 200);
    EXPECT_FALSE(IsLampLit(At(direct, 120, 55)));
    EXPECT_COLOUR(direct, 16 * 21 + 2, 61, 0, 255, 0);
}

INSTANTIATE_TEST_SUITE_P(, KeyboardPicture, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Images" : "NoImages"; });

// The pictures' black keys are where the bands and the hit test put them.
TEST(KeyboardImages, BlackKeysSpanTheirBandColumnsAndTheBlackKeyHeight)
{
    const struct {
        const char* file;
        int height, blackHeight;
    } images[] = {{"kbd.png", 80, 47}, {"kbd2.png", 60, 38}};
    for (const auto& i : images) {
        SCOPED_TRACE(i.file);
        const TestImage image = TestImage::Load(std::string(KAVELIN_UI_RESOURCES_DIR) + i.file);
        ASSERT_EQ(image.Height(), i.height);
        auto dark = [&](int x, int y) { return image.ColorAt(x, y).R() < 100; };
        for (int k = 0; k < Keyboard::kKeys; ++k) {
            if (!Keyboard::IsBlack(k))
                continue;
            const int s = k % 12;
            const int b = 16 * ((s + 1) / 2 + 7 * (k / 12)) + ((s == 6 || s == 8 || s == 10) ? 8 : -8);
            EXPECT_TRUE(dark(b + 3, 10) && dark(b + 12, 10) && dark(b + 8, i.blackHeight - 1)) << k;
            EXPECT_FALSE(dark(b + 2, 10) || dark(b + 13, 10) || dark(b + 8, i.blackHeight)) << k;
        }
    }
}
