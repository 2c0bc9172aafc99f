/*
 * Drives a fretboard pane with engine events and mouse input and checks what it paints and what it
 * asks of the engine. The geometry tests call the free functions directly, while the fixture tests
 * go through a root pane, where a fret and string must first be turned into root coordinates. A
 * fake engine logs calls as text, and taking entries from the log leaves later checks with new
 * calls, so the order of statements matters. Time passes when the root is ticked, and painting is
 * recorded as draw calls from which the visible finger frames are read back.
 */
#include "editor/GuitarNeck.h"

#include "editor/EditorPictures.h"
#include "editor/FakeQel.h"
#include "editor/Keyboard.h"

#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using kvtest::DrawCall;
using kvtest::FakeQel;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;

namespace {

// The editor shell's neck: 23 frets, 6 strings spreading along the neck, 4 frets below
// the nut, in a pane at (0, 161, 700, 94) of the root.
constexpr int kFretX[23] = {25, 74, 122, 166, 208, 248, 285, 321, 355, 385, 415, 443, 470, 495, 519, 541, 561,
    582, 600, 618, 635, 650, 666};
// String heights at the first fret line, with the heights at the last line below. Between the two
// they are interpolated: string 0 runs from 22 up to 14, string 5 from 72 down to 84, and string 2
// stays at 42.
constexpr int kYFirst[6] = {22, 32, 42, 52, 62, 72};
constexpr int kYLast[6] = {14, 28, 42, 56, 69, 84};
constexpr int kPaneTop = 161;
// Cast from the raw number, which is also what the fake engine writes into its log, as in "SetPar
// 14 4".
constexpr EQelPars kCapoPar = static_cast<EQelPars>(14);
constexpr EQelPars kBaritonePar = static_cast<EQelPars>(111);
// One root tick counts as 10 ms, so this is the number of ticks for which a stroke shows its first
// frame.
constexpr int kTicksPerPulse = GuitarNeck::kPulseMs / 10;

// Must match the numbers the fixture passes to Construct, because On() aims its clicks with this
// geometry.
NeckGeometry ShellGeometry() { return NeckGeometry(23, 6, kFretX, kYFirst, kYLast, 4); }

// The fields are unsigned bytes, so negative arguments wrap: fret -2 travels as 254 and string -1
// as 255. The neck reads the fret back as signed, which the test of notes below the nut relies on.
SPlaybackEvent Display(int kind, int string, int fret, int velocity = 100)
{
    return SPlaybackEvent {static_cast<uint8_t>(kind), static_cast<uint8_t>(string), static_cast<uint8_t>(fret),
        static_cast<uint8_t>(velocity)};
}

// The root coordinates of the middle of a fret on a string, as the neck's pane sees them.
Point On(int fret, int string)
{
    // The shape is in the neck's own coordinates. The pane starts at x 0, so only y needs
    // shifting: fret 0 on string 0 is (3, 15, 22, 14), its centre (14, 22), and the root point
    // (14, 183).
    const Rect r = getFingerShape(ShellGeometry(), fret, string, Size(22, 14));
    return Point(r.Center().x, r.Center().y + kPaneTop);
}

// Keeps every fingering the neck reports.
struct Shapes : Object_<Delegate1<GuitarNeck::Fingering>> {
    explicit Shapes(std::vector<GuitarNeck::Fingering>* o) : out(o) {}
    // Equality is identity, so Remove takes out this very delegate and not another one of the same
    // type.
    bool equals_to(const AbstractDelegate& other) const override { return &other == this; }
    void operator()(GuitarNeck::Fingering f) override { out->push_back(f); }
    // Not owned: the vector belongs to the test, which removes the delegate before the vector goes
    // out of scope.
    std::vector<GuitarNeck::Fingering>* out;
};

// Members are destroyed in reverse order, so the root goes first. The panes are therefore taken
// down in TearDown, while their parent still exists, and the images and the engine outlive them
// both.
struct NeckTest : ::testing::Test {
    kvtest::GeneratedImages images;
    FakeQel qel;
    Keyboard keyboard;
    GuitarNeck neck;
    TestRootPane root {Rect(0, 0, 820, 360)};

    void SetUp() override
    {
        // Gives all 128 notes the playing type before the keyboard connects, so a test can expect
        // a key to light whichever pitch the neck sounds.
        for (int note = 0; note < 128; ++note)
            qel.SetKeyType(note, Keyboard::kPlayingKey);
        keyboard.CreateWithImage(&root, Rect(10, 270, 800, 80), nullptr, nullptr);
        keyboard.Connect(&qel);
        // Construct has to come before Create, which stops the program on a neck that has no
        // geometry yet.
        neck.Construct(23, 6, kFretX, kYFirst, kYLast, -1, 4);
        neck.Create(&root, Rect(0, kPaneTop, 700, 94));
        neck.Connect(&qel, &keyboard);
        // Drops what connecting logged, so that a test sees the calls it caused itself.
        qel.Take();
    }
    void TearDown() override
    {
        neck.Disconnect();
        keyboard.Disconnect();
        neck.Destroy();
        keyboard.Destroy();
    }
    // Returns the auditions logged since the last call, each as on/off, engine string, fret and
    // velocity: "AuditionNeck 1 1 2 100" starts string 1 at fret 2.
    std::vector<std::string> Auditions() { return qel.Take({"AuditionNeck"}); }
    // The finger frames drawn, as (column, row) of the finger image.
    std::vector<std::pair<int, int>> Frames()
    {
        RecordingGraphicsContext gc;
        root.PaintInto(gc);
        std::vector<std::pair<int, int>> frames;
        const Size frame = neck.FrameSize();
        // The whole root is painted, keyboard included. Finger draws are picked out by an image
        // three frames wide and a source one frame wide; dividing the source position by the frame
        // size then gives the column and row.
        for (const DrawCall& c : gc.Of(DrawCall::kBitmap)) {
            if (c.bitmap && c.bitmap->Width() == 3 * frame.width && c.source.width == frame.width)
                frames.emplace_back(c.source.x / frame.width, c.source.y / frame.height);
        }
        return frames;
    }
};

} // namespace

// The result is the number of fret lines strictly left of x: 74 has one line before it and gives
// 1, 75 has two. Beyond the last line it is 23, one more than the highest fret that can be
// fingered, and callers have to handle that.
TEST(NeckGeometry, FretsCoverTheSpanUpToTheirLine)
{
    const NeckGeometry g = ShellGeometry();
    const struct {
        int x, fret;
    } cases[] = {{-10, 0}, {25, 0}, {26, 1}, {74, 1}, {75, 2}, {350, 8}, {355, 8}, {356, 9}, {666, 22}, {667, 23},
        {900, 23}};
    for (const auto& c : cases)
        EXPECT_EQ(fretFromX(g, c.x), c.fret) << c.x;
    EXPECT_EQ(fretFromX(NeckGeometry(), 100), 0);
}

TEST(NeckGeometry, StringsMeetHalfwayBetweenTheirInterpolatedHeights)
{
    const NeckGeometry g = ShellGeometry();
    // Points above the first string or below the last still belong to the outer strings, as the
    // two rows with y 93 and y 0 show.
    const struct {
        int x, y, string;
    } cases[] = {
        {25, 27, 0}, {25, 28, 1}, // at the first line: (22 + 32) / 2
        {666, 21, 0}, {666, 22, 1}, // at the last: (14 + 28) / 2
        {345, 24, 0}, {345, 25, 1}, // between: 54 - 12 * 320 / 641 = 49
        {25, 67, 4}, {25, 68, 5}, {666, 76, 4}, {666, 77, 5},
        {25, 93, 5}, {25, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringFromPos(g, c.x, c.y), c.string) << c.x << ", " << c.y;
    // Without strings there is no index to return, so the answer is -1, whereas fretFromX gives 0
    // for the same empty neck.
    EXPECT_EQ(stringFromPos(NeckGeometry(), 10, 10), -1);
}

TEST(NeckGeometry, FingersSitBetweenTheLinesAtTheStringsHeightAndTheCapoBeforeItsFret)
{
    const NeckGeometry g = ShellGeometry();
    const Size frame(22, 14);
    // At the nut the frame ends at the first line: x is 25 - 22 = 3, and y is the string's 22 less
    // half of 14.
    EXPECT_EQ(getFingerShape(g, 0, 0, frame), Rect(3, 15, 22, 14));
    EXPECT_EQ(getFingerShape(g, -2, 0, frame), Rect(3, 15, 22, 14)); // below the nut: at the nut
    // A fretted finger is centred between its two lines with integer division: (25 + 74 - 22) / 2
    // = 38.
    EXPECT_EQ(getFingerShape(g, 1, 0, frame), Rect(38, 15, 22, 14));
    EXPECT_EQ(getFingerShape(g, 22, 5, frame), Rect(647, 77, 22, 14));
    // A fret or string past the end gives an empty rectangle rather than one taken from beyond the
    // arrays.
    EXPECT_TRUE(getFingerShape(g, 23, 0, frame).IsEmpty());
    EXPECT_TRUE(getFingerShape(g, 3, 6, frame).IsEmpty());
    const int nearNut[] = {10};
    // 10 - 22 would be -12, so the left edge is held at 0.
    EXPECT_EQ(getFingerShape(NeckGeometry(1, 1, nearNut, kYFirst, kYLast, 0), 0, 0, frame).x, 0); // clamped

    EXPECT_EQ(getCapoPos(g, 0, 14), Point(6, 0));
    EXPECT_EQ(getCapoPos(g, 1, 14), Point(42, 0));
    EXPECT_EQ(getCapoPos(g, 22, 14), Point((666 + 650 - 14) / 2, 0));
    // A fret with no line puts the capo one image width left of the pane, where nothing of it
    // shows.
    EXPECT_EQ(getCapoPos(g, 23, 14), Point(-14, 0));
}

// One fret line, or first and last lines at one x: the strings keep their first heights.
TEST(NeckGeometry, ANeckWithoutSpreadDividesByNothing)
{
    const int one[] = {30};
    const NeckGeometry g(1, 6, one, kYFirst, kYLast, 0);
    EXPECT_EQ(g.Spread(), 0);
    EXPECT_EQ(stringFromPos(g, 200, 27), 0);
    EXPECT_EQ(stringFromPos(g, 200, 28), 1);
    EXPECT_EQ(getFingerShape(g, 0, 5, Size(22, 14)), Rect(8, 65, 22, 14));
    // Two lines at the same x make a span of zero, which must not become a divisor. The height
    // stays at the first value: 72 - 7 = 65.
    const int same[] = {30, 30};
    EXPECT_EQ(getFingerShape(NeckGeometry(2, 6, same, kYFirst, kYLast, 0), 1, 5, Size(22, 14)).y, 65);
    const int twelve[12] = {};
    // A negative fret count becomes 0 and too many strings are cut to the maximum.
    const NeckGeometry clamped(-3, 12, one, twelve, twelve, 0);
    EXPECT_EQ(clamped.frets, 0);
    EXPECT_EQ(clamped.strings, NeckGeometry::kMaxStrings);
}

TEST_F(NeckTest, StrokesShowTheirFirstFrameForOnePulseAndHeldNotesNone)
{
    neck.OnEvent(Display(1, 0, 3));
    neck.OnEvent(Display(2, 1, 3));
    neck.OnEvent(Display(3, 2, 3));
    neck.OnEvent(Display(4, 3, 3));
    // Strokes 1 to 3 use the first column with one row each, while the held note, kind 4, goes
    // straight to the third column.
    EXPECT_EQ(Frames(), (std::vector<std::pair<int, int>> {{0, 0}, {0, 1}, {0, 2}, {2, 0}}));
    root.Tick(kTicksPerPulse - 1);
    // NoteCode takes the fret first and the string second; NoteName takes them the other way
    // round.
    EXPECT_EQ(neck.NoteCode(3, 0), 1);
    root.Tick();
    EXPECT_EQ(Frames(), (std::vector<std::pair<int, int>> {{1, 0}, {1, 1}, {1, 2}, {2, 0}}));
    // After its pulse a stroke rests at code 2 and further time changes nothing. The held note has
    // code 3 throughout.
    root.Tick(3 * kTicksPerPulse);
    EXPECT_EQ(neck.NoteCode(3, 0), 2);
    EXPECT_EQ(neck.NoteCode(3, 3), 3);

    // Kind 0 ends the note at one position, and kind 255 clears the whole neck whatever string and
    // fret it names.
    neck.OnEvent(Display(0, 1, 3));
    EXPECT_EQ(neck.NoteCode(3, 1), 0);
    neck.OnEvent(Display(255, 0, 0));
    EXPECT_TRUE(Frames().empty());
}

TEST_F(NeckTest, NotesBelowTheNutAreKeptDownToTheLowestFretAndEventsOutsideAreDropped)
{
    neck.OnEvent(Display(1, 0, -2));
    EXPECT_EQ(neck.NoteCode(-2, 0), 1);
    EXPECT_EQ(neck.NoteName(0, -2), String("D")); // 64 - 2
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    EXPECT_FALSE(qel.Take({"Fret2Pitch"}).empty());
    bool named = false;
    // The name is drawn in the finger's rectangle at the nut, since frets below the nut have no
    // place of their own.
    for (const DrawCall& c : gc.Of(DrawCall::kString))
        named |= c.text == "D" && c.rect == Rect(3, 15 + kPaneTop, 22, 14);
    EXPECT_TRUE(named);

    root.invalidated.clear();
    // Each event breaks one limit: frets -5 and 23, strings 6 and -1, then kinds 5, 11 and 10. No
    // invalidation means that none of them altered the display.
    for (SPlaybackEvent e : {Display(1, 0, -5), Display(1, 0, 23), Display(1, 6, 3), Display(1, -1, 3),
             Display(5, 0, 3), Display(11, 0, 3), Display(10, 0, 3)})
        neck.OnEvent(e);
    EXPECT_TRUE(root.invalidated.empty());
    EXPECT_EQ(neck.NoteCode(-5, 0), 0);
}

TEST_F(NeckTest, TheBaritoneOffsetShowsEngineStringsOneLowerAndLeavesStringZeroMute)
{
    // With the offset on, neck string n stands for engine string n - 1, so neck string 0 has no
    // engine string and neither shows a name nor sounds.
    qel.SetPar(kBaritonePar, 1);
    neck.OnEvent(Display(1, 0, 5));
    EXPECT_EQ(neck.NoteCode(5, 1), 1);
    EXPECT_EQ(neck.NoteCode(5, 0), 0);
    EXPECT_EQ(neck.NoteName(1, 5), String("A")); // engine string 0: 64 + 5
    EXPECT_TRUE(neck.NoteName(0, 5).IsEmpty());

    qel.Take();
    root.Press(On(5, 0).x, On(5, 0).y);
    root.Release(On(5, 0).x, On(5, 0).y);
    EXPECT_TRUE(Auditions().empty());
    root.Press(On(5, 1).x, On(5, 1).y);
    root.Release(On(5, 1).x, On(5, 1).y);
    EXPECT_EQ(Auditions(), (std::vector<std::string> {"AuditionNeck 1 0 5 100", "AuditionNeck 0 0 5 0"}));

    // A change of the offset clears what is shown.
    qel.FireParChanged(kBaritonePar);
    EXPECT_EQ(neck.NoteCode(5, 1), 0);
}

TEST_F(NeckTest, AClickAuditionsTheStringAtItsFretAndLightsTheKeyOnTheKeyboard)
{
    root.Press(On(2, 1).x, On(2, 1).y);
    EXPECT_EQ(Auditions(), (std::vector<std::string> {"AuditionNeck 1 1 2 100"}));
    // String 1 is 59 when open, so fret 2 is pitch 61; the keyboard counts its keys from pitch 24,
    // giving key 37.
    EXPECT_TRUE(keyboard.IsLit(59 + 2 - 24));
    // Dragging along the string moves the finger and the sound with it.
    root.DragTo(On(3, 1).x, On(3, 1).y);
    // Two pixels further is still fret 3, so this drag must not add an audition. The move before
    // it ends the old note ahead of starting the new one.
    root.DragTo(On(3, 1).x + 2, On(3, 1).y);
    EXPECT_EQ(Auditions(), (std::vector<std::string> {"AuditionNeck 0 1 2 0", "AuditionNeck 1 1 3 100"}));
    EXPECT_FALSE(keyboard.IsLit(59 + 2 - 24));
    EXPECT_TRUE(keyboard.IsLit(59 + 3 - 24));
    root.Release(On(3, 1).x, On(3, 1).y);
    EXPECT_EQ(Auditions(), (std::vector<std::string> {"AuditionNeck 0 1 3 0"}));
    EXPECT_FALSE(keyboard.IsLit(59 + 3 - 24));
    EXPECT_EQ(neck.Finger(1), -1);

    // Right of the last fret line there is no fret to finger.
    root.Click(690, On(0, 2).y);
    EXPECT_TRUE(Auditions().empty());
}

TEST_F(NeckTest, TheRightButtonMovesAShownSettableCapoThroughACapturedParameter)
{
    root.Click(On(4, 2).x, On(4, 2).y, MouseButtons::Right);
    EXPECT_TRUE(qel.Take({"SetPar", "SetParCapture"}).empty()); // not shown

    neck.SetCapoEnabled(true, false);
    root.Click(On(4, 2).x, On(4, 2).y, MouseButtons::Right);
    EXPECT_TRUE(qel.Take({"SetPar", "SetParCapture"}).empty()); // not settable

    neck.SetCapoEnabled(true, true);
    root.invalidated.clear();
    root.Click(On(4, 2).x, On(4, 2).y, MouseButtons::Right);
    // The capture has to enclose the set, and the value is read back afterwards, so the neck shows
    // what the engine holds and not what was clicked.
    EXPECT_EQ(qel.Take({"SetPar", "SetParCapture", "GetPar"}),
        (std::vector<std::string> {"SetParCapture 14 on", "SetPar 14 4", "SetParCapture 14 off", "GetPar 14"}));
    EXPECT_EQ(neck.Capo(), 4);
    EXPECT_FALSE(root.invalidated.empty());

    // Past the last line the capo stops at the last fret, and shows what the engine kept.
    root.Click(690, On(0, 2).y, MouseButtons::Right);
    EXPECT_EQ(qel.Take({"SetPar"}), (std::vector<std::string> {"SetPar 14 22"}));
    EXPECT_EQ(neck.Capo(), qel.GetPar(kCapoPar));
}

TEST_F(NeckTest, ConnectingReadsTheCapoAndACapoImageThatDoesNotLoadKeepsThePreviousOne)
{
    neck.Disconnect();
    qel.SetPar(kCapoPar, 5);
    neck.Connect(&qel, nullptr);
    EXPECT_EQ(neck.Capo(), 5);
    // One listener after connecting again shows that Disconnect removed the earlier registration.
    EXPECT_EQ(qel.ParListeners(), 1);

    Bitmap* before = neck.CapoImage();
    ASSERT_NE(before, nullptr);
    neck.SetCapoImage("no-such-capo.png");
    EXPECT_EQ(neck.CapoImage(), before);
    neck.SetCapoImage("ksLamps.png");
    EXPECT_EQ(neck.CapoImage()->Width(), 12);
}

TEST_F(NeckTest, EditModeEditsTheShapeWithoutSoundAndAuditionsWithTheRightButton)
{
    std::vector<GuitarNeck::Fingering> shapes;
    std::vector<int> auditioned;
    struct Frets : Object_<Delegate1<int8_t>> {
        std::vector<int>* out;
        bool equals_to(const AbstractDelegate& other) const override { return &other == this; }
        void operator()(int8_t f) override { out->push_back(f); }
    };
    Ref<Shapes> onShape(new Shapes(&shapes));
    Ref<Frets> onFret(new Frets);
    onFret->out = &auditioned;
    neck.fingeringChanged.Add(onShape.get());
    neck.stringAuditioned.Add(onFret.get());
    neck.SetEditMode(true);

    root.Click(On(2, 4).x, On(2, 4).y);
    root.Press(On(1, 3).x, On(1, 3).y);
    root.DragTo(On(3, 3).x, On(3, 3).y);
    root.Release(On(3, 3).x, On(3, 3).y);
    // One report each for the click, the press and the drag; the release adds none. The index is
    // the string, so fret 3 is on string 3 and fret 2 on string 4.
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes.back(), (GuitarNeck::Fingering {-1, -1, -1, 3, 2, -1}));
    EXPECT_TRUE(Auditions().empty());
    EXPECT_EQ(Frames(), (std::vector<std::pair<int, int>> {{2, 0}, {2, 0}}));

    // A press on a finger takes it away, and the drag of that press does nothing.
    root.Press(On(3, 3).x, On(3, 3).y);
    root.DragTo(On(5, 3).x, On(5, 3).y);
    root.Release(On(5, 3).x, On(5, 3).y);
    EXPECT_EQ(shapes.size(), 4u);
    EXPECT_EQ(shapes.back(), (GuitarNeck::Fingering {-1, -1, -1, -1, 2, -1}));

    // The right button hears a fingered string; on a bare string it only moves on.
    root.Press(On(7, 4).x, On(7, 4).y, MouseButtons::Right);
    // The event carries the fret under the mouse, 7, while the engine plays the fret that is
    // fingered, 2.
    EXPECT_EQ(auditioned, (std::vector<int> {7}));
    EXPECT_EQ(Auditions(), (std::vector<std::string> {"AuditionNeck 1 4 2 100"}));
    root.Release(On(7, 4).x, On(7, 4).y, MouseButtons::Right);
    EXPECT_EQ(Auditions(), (std::vector<std::string> {"AuditionNeck 0 4 2 0"}));
    root.Click(On(7, 0).x, On(7, 0).y, MouseButtons::Right);
    EXPECT_TRUE(Auditions().empty());
    EXPECT_EQ(auditioned.size(), 1u);

    // The edit mode ignores the baritone offset.
    qel.SetPar(kBaritonePar, 1);
    root.Click(On(2, 4).x, On(2, 4).y, MouseButtons::Right);
    EXPECT_EQ(Auditions(), (std::vector<std::string> {"AuditionNeck 1 4 2 100", "AuditionNeck 0 4 2 0"}));
    // Both delegates write to locals of this test, which end before TearDown runs, so they have to
    // leave the neck's events here.
    neck.fingeringChanged.Remove(onShape.get());
    neck.stringAuditioned.Remove(onFret.get());
}

// The fingering event always carries six frets; a neck with fewer strings reports -1 for
// the strings it does not have.
TEST_F(NeckTest, AFourStringNeckReportsNoFretForItsMissingStrings)
{
    GuitarNeck bass;
    bass.Construct(23, 4, kFretX, kYFirst, kYLast, 0);
    bass.Create(&root, Rect(0, 0, 700, 94));
    bass.Connect(&qel, nullptr);
    bass.SetEditMode(true);
    std::vector<GuitarNeck::Fingering> shapes;
    Ref<Shapes> onShape(new Shapes(&shapes));
    bass.fingeringChanged.Add(onShape.get());
    // This pane sits at the root's origin, so the shape's centre can be clicked without adding
    // kPaneTop as On() does.
    const Rect r = getFingerShape(bass.Geometry(), 2, 3, bass.FrameSize());
    root.Click(r.Center().x, r.Center().y);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0], (GuitarNeck::Fingering {-1, -1, -1, 2, -1, -1}));
    bass.fingeringChanged.Remove(onShape.get());
    bass.Disconnect();
    bass.Destroy();
}

TEST_F(NeckTest, ChordNotesAuditionOneOrAllFingeredStrings)
{
    neck.chordNoteOn(0, 3, false);
    neck.chordNoteOn(2, 2, true);
    // String 0 sounds alone and stops, then sounds again together with string 2, because the last
    // argument of the second call asks for the whole shape.
    EXPECT_EQ(Auditions(), (std::vector<std::string> {"AuditionNeck 1 0 3 100", "AuditionNeck 0 0 3 0",
                               "AuditionNeck 1 0 3 100", "AuditionNeck 1 2 2 100"}));
    neck.chordNoteOff(0);
    neck.auditionAction();
    // Both sounding strings end, but only string 0 loses its finger; the one on string 2 stays on
    // the neck.
    EXPECT_EQ(Auditions(), (std::vector<std::string> {"AuditionNeck 0 0 3 0", "AuditionNeck 0 2 2 0"}));
    EXPECT_EQ(neck.Finger(0), -1);
    EXPECT_EQ(neck.Finger(2), 2);
}

TEST_F(NeckTest, CreatingBeforeConstructingStops)
{
    GuitarNeck bare;
    // The statement runs in a child process and its error output must match "mConstructed". In
    // this process the pane is never created, so there is nothing to destroy.
    EXPECT_DEATH(bare.Create(&root, Rect(0, 0, 10, 10)), "mConstructed");
}
