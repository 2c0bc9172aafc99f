/*
 * Checks what LooperEventPainter draws for a MIDI track, from row layout to colours. Small
 * builders make a track in memory, Paint runs the painter against a context that records its
 * drawing calls, and the filters below pick out calls whose coordinates, colours and texts the
 * tests compare with hand-computed values. The later tests load a real CLooper, or leave it
 * without a pattern, and draw it through DrawLooperEvents, into a pane for a picture or into the
 * recorder. Tracks from the builders use 240 ticks to the quarter, so a 4/4 bar is 960 ticks.
 */
#include "editor/EditorPictures.h"
#include "editor/FakeQel.h"
#include "SmfKit.h"
#include "TempDir.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"

#include "base/MidiTrack.h"
#include "base/StreamBuffer.h"
#include "editor/EventPainter.h"
#include "looper/CLooper.h"
#include "ui/Pane.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Zorvanta;
using kvtest::DrawCall;
using kvtest::RecordingGraphicsContext;

namespace {

// The default length of 120 ticks is half a quarter at the 240 ticks that Track sets. The key is
// narrowed to a byte, so pass 0 to 127.
MfxEvent NoteAt(int32_t time, int key, uint32_t duration = 120)
{
    MfxEvent e;
    e.mTime = time;
    e.mKind = MfxEvent::Note;
    e.mKey = static_cast<uint8_t>(key);
    e.mVelocity = 100;
    e.mDuration = duration;
    return e;
}

// The value lands in the member that belongs to the kind: a signed wheel position, a pressure or a
// patch number. Control, like a kind not named here, falls to the last branch and becomes
// controller 7 with the value in mVelocity.
MfxEvent EventAt(int32_t time, int kind, int value)
{
    MfxEvent e;
    e.mTime = time;
    e.mKind = kind;
    if (kind == MfxEvent::Wheel)
        e.mWheel = static_cast<int16_t>(value);
    else if (kind == MfxEvent::KeyAft || kind == MfxEvent::ChanAft)
        e.mPressure = static_cast<uint8_t>(value);
    else if (kind == MfxEvent::Patch)
        e.mKey = static_cast<uint8_t>(value);
    else {
        e.mKey = 7;
        e.mVelocity = static_cast<uint8_t>(value);
    }
    return e;
}

// Numerator and denominator are stored unchecked, which lets the malformed meter test pass zero
// and negative ones.
CMidiTrack Track(std::initializer_list<MfxEvent> events, int numerator = 4, int denominator = 4)
{
    CMidiTrack t;
    t.mTPQ = 240;
    t.mNumerator = static_cast<int16_t>(numerator);
    t.mDenominator = static_cast<int16_t>(denominator);
    for (const MfxEvent& e : events)
        t.insert(e);
    return t;
}

// The same object serves for painting and for the expected values, so the tests compare against
// the palette in use and not against copied numbers.
const LooperEventPainter::Colors& TestColors()
{
    static const LooperEventPainter::Colors colors = EventViewColors(false, false);
    return colors;
}

// An empty scale rectangle means that SetScaleRect is not called at all, which is how the tests
// paint without bar numbers. The grid step goes to Draw unchanged, and its default of 0 asks for
// no subdivisions.
std::vector<DrawCall> Paint(const CMidiTrack& track, Rect r, Rect scale = Rect(), int gridStep = 0)
{
    RecordingGraphicsContext gc;
    LooperEventPainter painter(gc, r, TestColors());
    if (!scale.IsEmpty())
        painter.SetScaleRect(scale);
    painter.Draw(track, gridStep);
    return gc.calls;
}

// The recorded order is kept, so an index into the result still tells which call came first.
std::vector<DrawCall> Of(const std::vector<DrawCall>& calls, DrawCall::Kind kind)
{
    std::vector<DrawCall> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out), [&](const DrawCall& c) { return c.kind == kind; });
    return out;
}

// A line counts when it has the grid colour and both ends at the same height. Rows have a line on
// both sides, so n rows give n + 1.
int HorizontalGridLines(const std::vector<DrawCall>& calls)
{
    int n = 0;
    for (const DrawCall& c : Of(calls, DrawCall::kLine))
        n += c.color == TestColors().grid && c.points[0].y == c.points[1].y ? 1 : 0;
    return n;
}

std::vector<std::string> Labels(const std::vector<DrawCall>& calls)
{
    std::vector<std::string> texts;
    for (const DrawCall& c : Of(calls, DrawCall::kString))
        texts.push_back(c.text);
    return texts;
}

// Controller events and the play cursor are both drawn in black, so a test that counts these lines
// must know which of the two its input can produce.
std::vector<DrawCall> BlackLines(const std::vector<DrawCall>& calls)
{
    std::vector<DrawCall> out;
    for (const DrawCall& c : Of(calls, DrawCall::kLine))
        if (c.color == Color::Black)
            out.push_back(c);
    return out;
}

} // namespace

// Keys 4 and 6 fall into one row although they sound at different times, while key 2 keeps its
// own, so three keys need two rows. In the second track 17, 19 and 21 collapse into row 1 between
// key 1 below and key 30 above, so five keys need three.
TEST(NoteRows, PairsAndTriplesThatPlayTogetherShareARow)
{
    const CMidiTrack pair = Track({NoteAt(0, 2), NoteAt(0, 4), NoteAt(240, 6)});
    NoteStatistics p(pair);
    EXPECT_EQ(p.rows(), 2);
    EXPECT_EQ(p.rowOfKey(2), 0);
    EXPECT_EQ(p.rowOfKey(4), 1);
    EXPECT_EQ(p.rowOfKey(6), 1);

    const CMidiTrack triple = Track({NoteAt(0, 1), NoteAt(0, 17), NoteAt(0, 19), NoteAt(0, 21), NoteAt(0, 30)});
    NoteStatistics t(triple);
    EXPECT_EQ(t.rows(), 3);
    EXPECT_EQ(t.rowOfKey(17), 1);
    EXPECT_EQ(t.rowOfKey(19), 1);
    EXPECT_EQ(t.rowOfKey(21), 1);
    EXPECT_EQ(t.rowOfKey(30), 2);
}

// The cases sit on the edges of the ranges: 1 and 5 give group 2, 6 and 7 group 1, 8 and 13 group
// 3. Group 1 comes back for 19 and 20, and 0 as well as 23 and 127 give group 0, so the mapping
// does not rise with the key.
TEST(NoteRows, KeysMapToTheirColourGroups)
{
    const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {5, 2}, {6, 1}, {7, 1}, {8, 3}, {13, 3}, {14, 4}, {18, 4},
        {19, 1}, {20, 1}, {21, 5}, {22, 5}, {23, 0}, {127, 0}};
    for (auto [key, group] : cases)
        EXPECT_EQ(key_color_index(key), group) << key;
}

// One used row is still laid out as four, which gives 64 / 4 = 16 pixels a row. The note lasts 240
// of the 960 ticks in the bar, hence 400 * 240 / 960 = 100 pixels.
TEST(PianoRoll, AOneRowPatternSitsInTheThirdSlotFromTheBottom)
{
    const auto calls = Paint(Track({NoteAt(0, 23, 240)}), Rect(0, 0, 400, 64));
    const auto fills = Of(calls, DrawCall::kFillRect);
    ASSERT_EQ(fills.size(), 1u);
    // Four rows of 16: slots at 48, 32, 16, 0.
    EXPECT_EQ(fills[0].rect, Rect(0, 16, 100, 16)); // a quarter of the one bar shown
    EXPECT_EQ(fills[0].color, TestColors().notes[0][0]);
}

// One pixel of height changes the layout: 71 pixels hold four rows and no band, 72 hold six rows
// and the band. The grid line counts of 5 and 7 show this, being one more than the rows.
TEST(PianoRoll, TheControllerBandStartsAtSeventyTwoPixels)
{
    const CMidiTrack one = Track({NoteAt(0, 3)});
    EXPECT_EQ(HorizontalGridLines(Paint(one, Rect(0, 0, 400, 71))), 5); // 4 rows, no band
    const auto tall = Paint(one, Rect(0, 0, 400, 72));
    EXPECT_EQ(HorizontalGridLines(tall), 7); // 6 rows above a band of 9
    // Rows of (72 - 9) / 6 = 10 pixels; the bottom line lies at B + r - 1 = 72 - 10 - 1 + 10 - 1.
    int lowest = 0;
    for (const DrawCall& c : Of(tall, DrawCall::kLine))
        if (c.color == TestColors().grid && c.points[0].y == c.points[1].y)
            lowest = std::max(lowest, c.points[0].y);
    // Six rows of 10 use 60 of the 63 pixels above the band. Half of the 3 left over, rounded down
    // to 1, shifts the rows up, so the lowest line lies at 72 - 10 - 1 + 10 - 1 = 70.
    EXPECT_EQ(lowest, 72 - 10 - (63 - 60) / 2 + 10 - 1);
}

// The second note ends at 1900 + 20 = 1920 ticks, exactly two bars, so no third bar is opened.
// Eight beats plus the closing line make nine, and the closing line carries the label 3.1. A line
// counts as a beat line here when it spans the whole rectangle from y 20 to 80.
TEST(PianoRoll, TwoBarsDrawNineBeatLinesNumberedOnlyBelowATallerScale)
{
    const CMidiTrack two = Track({NoteAt(0, 3), NoteAt(1900, 3, 20)});
    const Rect r(0, 20, 400, 60);
    const auto plain = Paint(two, r);
    int vertical = 0;
    for (const DrawCall& c : Of(plain, DrawCall::kLine))
        vertical += c.points[0].x == c.points[1].x && c.points[0].y == 20 && c.points[1].y == 80 ? 1 : 0;
    EXPECT_EQ(vertical, 9);
    EXPECT_TRUE(Labels(plain).empty());

    const auto labelled = Paint(two, r, Rect(0, 0, 400, 20));
    EXPECT_EQ(Labels(labelled), (std::vector<std::string> {"1.1", "1.2", "1.3", "1.4", "2.1", "2.2", "2.3", "2.4", "3.1"}));
}

// A last note that starts at 15 * 960 and lasts 960 fills bar 16, so the labels run to 17 for the
// closing line. The second track has 42 bars and therefore 43 bar lines, of which the odd numbers
// 1 to 43 are written, 22 in all.
TEST(PianoRoll, LongPatternsNumberBarStartsAndPastFortyBarsOnlyEveryOther)
{
    const CMidiTrack sixteen = Track({NoteAt(0, 3), NoteAt(15 * 960, 3, 960)});
    std::vector<std::string> bars;
    for (int i = 1; i <= 17; ++i)
        bars.push_back(std::to_string(i));
    EXPECT_EQ(Labels(Paint(sixteen, Rect(0, 20, 800, 60), Rect(0, 0, 800, 20))), bars);

    const CMidiTrack many = Track({NoteAt(0, 3), NoteAt(41 * 960, 3, 960)});
    const auto labels = Labels(Paint(many, Rect(0, 20, 800, 60), Rect(0, 0, 800, 20)));
    ASSERT_EQ(labels.size(), 22u); // 1, 3 ... 43
    EXPECT_EQ(labels[0], "1");
    EXPECT_EQ(labels[1], "3");
    EXPECT_EQ(labels.back(), "43");
}

// One bar of 960 ticks spans 400 pixels, so the event at tick 240 stands at x 100 and the wheel at
// tick 480 at x 200. The full value 127 reaches the height H = 70 and starts at y 80 - 70 = 10,
// while the lowest wheel value of -8192 shrinks to a point on the bottom edge.
TEST(PianoRoll, ControllerLikeEventsDrawLinesFromTheBottom)
{
    const CMidiTrack t = Track({NoteAt(0, 3, 960), EventAt(0, MfxEvent::Control, 100), EventAt(240, MfxEvent::Control, 127),
        EventAt(480, MfxEvent::Wheel, -8192), EventAt(720, MfxEvent::ChanAft, 0)});
    const auto lines = BlackLines(Paint(t, Rect(0, 0, 400, 80)));
    ASSERT_EQ(lines.size(), 3u); // nothing for the controller at the first tick
    const int H = 80 - 10;
    EXPECT_EQ(lines[0].points[0], Point(100, 80 - H));
    EXPECT_EQ(lines[1].points[0], lines[1].points[1]); // the lowest wheel: no length
    EXPECT_EQ(lines[1].points[0], Point(200, 80));
}

TEST(PianoRoll, MalformedMetersDrawNothingSoTheBackgroundShows)
{
    struct Case {
        int numerator, denominator, tpq;
    };
    // A zero or negative numerator, a zero denominator and a zero resolution leave no usable bar
    // length. The grid step of 120 is passed as well, so the subdivision code must cope with them
    // too.
    for (const Case c : {Case {0, 4, 240}, Case {4, 0, 240}, Case {-3, 4, 240}, Case {4, 4, 0}}) {
        CMidiTrack t = Track({NoteAt(0, 3), EventAt(10, MfxEvent::Control, 10)}, c.numerator, c.denominator);
        t.mTPQ = c.tpq;
        EXPECT_TRUE(Paint(t, Rect(0, 0, 400, 80), Rect(), 120).empty()) << c.numerator << "/" << c.denominator;
    }
    // Fewer ticks to the bar than beats: notes, no beat lines, no division by zero.
    CMidiTrack tiny = Track({NoteAt(0, 3, 1)}, 4, 16);
    // With one tick to the quarter, a 4/16 bar is 4 * 1 * 4 / 16 = 1 tick long but has four beats,
    // so a beat length in whole ticks comes to zero.
    tiny.mTPQ = 1;
    const auto calls = Paint(tiny, Rect(0, 0, 400, 80), Rect(0, -20, 400, 100), 960);
    EXPECT_EQ(Of(calls, DrawCall::kFillRect).size(), 1u);
    EXPECT_TRUE(Labels(calls).empty());
    // An empty track with an empty range shows one bar.
    RecordingGraphicsContext gc;
    LooperEventPainter empty(gc, Rect(0, 0, 400, 80), TestColors());
    // Locators of 0 and 0 give no range and the track has no events, so the length falls back to
    // one bar, 4 * 240 = 960 ticks.
    empty.SetLocators(0, 0);
    EXPECT_EQ(empty.getTickLen(Track({})), 960);
}

// The step is given in units of 960 to the quarter whatever the track's resolution, so 240 becomes
// 240 * 240 / 960 = 60 ticks. That makes 16 steps in the bar, and the closing line brings the
// count to 17. Lines on the beats are included, since the count ignores colour.
TEST(PianoRoll, AGridStepDrawsSubdivisionsInALighterColour)
{
    const CMidiTrack one = Track({NoteAt(0, 3, 960)});
    // Sixteenths: 960 ticks of 960 to the quarter / 4 = 60 ticks at 240 to the quarter.
    const auto calls = Paint(one, Rect(0, 0, 320, 60), Rect(), 240);
    int vertical = 0;
    for (const DrawCall& c : Of(calls, DrawCall::kLine))
        vertical += c.points[0].x == c.points[1].x && c.points[0].y == 0 && c.points[1].y == 60 ? 1 : 0;
    EXPECT_EQ(vertical, 17);
}

namespace {

// The looper panel's event view over a real player.
class EventViewPane : public Pane {
public:
    // The player is borrowed and read at each paint, so it must outlive the pane.
    explicit EventViewPane(AbstractLooper* player) : mPlayer(player) {}
    void DrawSelf(GraphicsContext& gc) override
    {
        EventViewState state;
        state.player = mPlayer;
        state.cursor = 90;
        DrawLooperEvents(gc, Size(Bounds().width, Bounds().height), state);
    }

private:
    AbstractLooper* mPlayer;
};

// Builds two bars of four beats at 480 ticks to the quarter. A beat is a note of 300 ticks
// followed 180 ticks later by controller 1, and 300 + 180 = 480 keeps the next note on the beat.
// The controller climbs through 20, 32, 44 and 56 in each bar, and the eighth note wraps round to
// the first key.
std::string PatternFile()
{
    smfkit::Track t;
    t.meter(0, 4, 2);
    const int keys[] = {1, 3, 6, 9, 14, 21, 24};
    for (int bar = 0; bar < 2; ++bar) {
        for (int beat = 0; beat < 4; ++beat) {
            const int key = keys[(bar * 4 + beat) % 7];
            t.on(beat == 0 && bar == 0 ? 0 : 0, 0, key, 100).off(300, 0, key);
            t.raw(180, {0xB0, 1, 20 + 12 * beat});
        }
    }
    t.end();
    return smfkit::Header(0, 1, 480) + t.chunk();
}

} // namespace

TEST(EventViewPictures, ThePlayersPatternIsDrawnAsAPianoRoll)
{
    kvtest::GeneratedImages images;
    kvtest::TempDir dir;
    CLooper player;
    player.InitWithPath(dir.path().c_str());
    const std::string smf = PatternFile();
    StreamBuffer buffer(smf.data(), smf.size());
    MemoryStream in(buffer);
    ASSERT_TRUE(player.LoadTrack(in, "Funk"));
    EventViewPane view(&player);
    kvtest::TestRootPane root(Rect(0, 0, 420, 120));
    view.Create(&root, Rect(10, 10, 400, 100));
    const kvtest::TestImage image = root.Paint();
    EXPECT_TRUE(kvtest::WriteEditorPicture(image, "event-view"));
    // A player not yet enabled is shown dimmed: the outer frame at 0.9.
    const Color frame = image.ColorAt(10, 10);
    EXPECT_EQ(frame.R(), 107);
    EXPECT_EQ(frame.B(), 92);
    // Two points inside the view must differ, which a pane filled with a single colour would fail.
    EXPECT_NE(image.ColorAt(60, 60), image.ColorAt(400, 15));
}

// No track is loaded, so the hint bitmap replaces the piano roll and is the one bitmap drawn. Its
// origin of (1, 1) leaves room for the frame.
TEST(EventViewPictures, WithoutAPatternTheHintImageSitsAtTheInsetCorner)
{
    kvtest::GeneratedImages images;
    kvtest::TempDir dir;
    CLooper player;
    player.InitWithPath(dir.path().c_str());
    RecordingGraphicsContext gc;
    EventViewState state;
    state.player = &player;
    DrawLooperEvents(gc, Size(300, 80), state);
    const auto bitmaps = Of(gc.calls, DrawCall::kBitmap);
    ASSERT_EQ(bitmaps.size(), 1u);
    EXPECT_EQ(bitmaps[0].rect.Origin(), Point(1, 1));
    EXPECT_TRUE(BlackLines(gc.calls).empty()); // no cursor offset, no cursor

    EventViewPane view(&player);
    kvtest::TestRootPane root(Rect(0, 0, 320, 100));
    view.Create(&root, Rect(10, 10, 300, 80));
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "event-view-select-pattern"));
}

TEST(EventViewColours, NotesFadeOutsideLibraryModeAndDimWhilePassingThrough)
{
    const auto plain = EventViewColors(false, false);
    EXPECT_EQ(plain.notes[2][0], Color(85, 170, 68));
    const auto faded = EventViewColors(false, true);
    Color mixed(85, 170, 68);
    mixed.MixWithColor(Color(221, 221, 170), 0.6f);
    EXPECT_EQ(faded.notes[2][0], mixed);
    EXPECT_EQ(faded.background, plain.background);
    // The order of the steps matters: the note is darkened first and then mixed with a background
    // that has itself been darkened. Mixing with the plain background would give another colour.
    // Fading, by contrast, mixes the plain note colour and leaves the background as it was.
    const auto dimmed = EventViewColors(true, false);
    Color dark(85, 170, 68);
    dark.MultiplyBrightness(0.75f);
    Color background(221, 221, 170);
    background.MultiplyBrightness(0.7f);
    dark.MixWithColor(background, 0.6f);
    EXPECT_EQ(dimmed.notes[2][0], dark);
    EXPECT_EQ(dimmed.background, background);

    // The engine's pattern mode decides the fading.
    kvtest::TempDir dir;
    CLooper player;
    player.InitWithPath(dir.path().c_str());
    kvtest::FakeQel qel;
    EventViewState state;
    state.player = &player;
    state.qel = &qel;
    qel.SetPar(kQelPatternMode, 3);
    RecordingGraphicsContext library;
    DrawLooperEvents(library, Size(200, 60), state);
    qel.SetPar(kQelPatternMode, 1);
    RecordingGraphicsContext pattern;
    DrawLooperEvents(pattern, Size(200, 60), state);
    // A player not enabled is dimmed either way: same background, frame first.
    ASSERT_FALSE(library.calls.empty());
    EXPECT_EQ(library.calls[0].color, pattern.calls[0].color);
}
