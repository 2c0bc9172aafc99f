/*
 * Draws a neck and lays the fretboard view over it, with the on-screen keyboard below, both fed by
 * hand with playback events. Create first fills the engine double with key types and lamps, then
 * connects the keyboard to it, then the neck to both, and only then sends the events.
 * BeforeDestroy undoes the connections in the opposite order. The tables of fret and string
 * positions serve both the drawing and the view, so fingers land on the painted strings.
 */
#include "InstrumentPanelsPage.h"

#include "ui/GraphicsContext.h"
#include "ui/Tools.h"

using namespace Zorvanta;

namespace kvgallery {

namespace {

// The editor shell's neck.
constexpr int kFretX[23] = {25, 74, 122, 166, 208, 248, 285, 321, 355, 385, 415, 443, 470, 495, 519, 541, 561,
    582, 600, 618, 635, 650, 666};
// Heights of the six strings at x 0 and, in the next table, at the last fret. They spread from 50
// pixels in all to 70.
constexpr int kYFirst[6] = {22, 32, 42, 52, 62, 72};
constexpr int kYLast[6] = {14, 28, 42, 56, 69, 84};
constexpr Rect kNeck {70, 40, 700, 94};
constexpr Rect kKeys {20, 196, 800, 80};

// Narrows its arguments to bytes, so the fret -1 used for the note below the nut is stored as 255.
SPlaybackEvent Display(int kind, int string, int fret)
{
    return SPlaybackEvent {static_cast<uint8_t>(kind), static_cast<uint8_t>(string), static_cast<uint8_t>(fret), 100};
}

} // namespace

// What the shell's neck picture shows: the fingerboard, the nut, the fret wires and the
// strings spreading from the nut.
class InstrumentPanelsPage::Fretboard : public Pane {
public:
    void DrawSelf(GraphicsContext& gc) override
    {
        const int last = kFretX[22];
        // The board widens towards the last fret: its top edge rises from 8 to 2 and its bottom
        // edge drops from 84 to 92.
        const Point board[] = {Point(kFretX[0], 8), Point(last, 2), Point(last, 92), Point(kFretX[0], 84)};
        gc.FillPolygon(board, 4, Brush::Create(Color(0x4A, 0x30, 0x22)).get());
        gc.FillRect(Rect(kFretX[0] - 4, 8, 4, 78), Color(0xE8, 0xE0, 0xC8));
        // Starts at 1 because entry 0 is the nut, already drawn above.
        for (int f = 1; f < 23; ++f) {
            const int x = kFretX[f];
            // Follows the slanted edges by linear interpolation in whole numbers. For fret 12, x
            // is 470, so top = 8 - 6 * 445 / 641 = 4 and bottom = 84 + 8 * 445 / 641 = 89.
            const int top = 8 - 6 * (x - kFretX[0]) / (last - kFretX[0]);
            const int bottom = 84 + 8 * (x - kFretX[0]) / (last - kFretX[0]);
            gc.FillRect(Rect(x - 1, top, 2, bottom - top), Color(0xB8, 0xB8, 0xB0));
        }
        for (int s = 0; s < 6; ++s) {
            // Each string is a little darker than the one before, from 208 down to 148, with less
            // blue for a warm tint.
            const int shade = 0xD0 - 12 * s;
            gc.DrawLine(Point(0, kYFirst[s]), Point(last, kYLast[s]), Color(shade, shade, shade - 20));
        }
    }
};

InstrumentPanelsPage::InstrumentPanelsPage() : mBoard(std::make_unique<Fretboard>()) {}

// Must be called here: by the time Pane's destructor runs, the members are gone and this class's
// BeforeDestroy would no longer be reached.
InstrumentPanelsPage::~InstrumentPanelsPage() { Destroy(); }

void InstrumentPanelsPage::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    SetBackgroundColor(Color(0x2B, 0x2D, 0x33));

    mBoard->Create(this, kNeck);
    mNeck.Construct(23, 6, kFretX, kYFirst, kYLast, -1, 4);
    // A child of the painted board and of the same size, so the view's coordinates are the
    // board's.
    mNeck.Create(mBoard.get(), Rect(0, 0, kNeck.width, kNeck.height));

    // Below the playing range, two groups of key switches around a function key and the
    // strum-test keys, every other key a playing key.
    for (int note = 0; note < 128; ++note)
        mQel.SetKeyType(note, Keyboard::kPlayingKey);
    // From here on the ranges overwrite the playing-key default, so they have to come after the
    // loop that sets it.
    for (int note = 24; note <= 35; ++note)
        mQel.SetKeyType(note, Keyboard::kOutsideKey);
    for (int note = 36; note <= 40; ++note)
        mQel.SetKeyType(note, Keyboard::kSwitchKey);
    mQel.SetKeyType(41, Keyboard::kFunctionKey);
    for (int note = 42; note <= 47; ++note)
        mQel.SetKeyType(note, Keyboard::kStrumTestKey);
    for (int note = 96; note <= 100; ++note)
        mQel.SetKeyType(note, Keyboard::kSwitchKey);
    // The whole chain of || is the condition: slots 3, 5, 19 and 21 get 0, the others -1. The same
    // four are switched on below.
    for (int slot = 0; slot < kvtest::FakeQel::kSlots; ++slot)
        mQel.SetIndicator(slot, slot == 3 || slot == 5 || slot == 19 || slot == 21 ? 0 : -1);
    for (int slot : {3, 5, 19, 21})
        mQel.FxControl_SetOn(slot, true);
    mQel.Store(kQelMode, 1);

    mKeyboard.CreateWithImage(this, kKeys, nullptr, nullptr);
    mKeyboard.Connect(&mQel);
    mNeck.Connect(&mQel, &mKeyboard);
    for (int note : {52, 55, 60, 64, 73})
        mKeyboard.OnEvent(SPlaybackEvent {11, static_cast<uint8_t>(note), 0, 100});

    // A chord at the third fret in the four styles, one string below the nut, and a capo.
    mNeck.OnEvent(Display(1, 0, 3));
    mNeck.OnEvent(Display(1, 1, 5));
    mNeck.OnEvent(Display(2, 2, 5));
    mNeck.OnEvent(Display(3, 3, 5));
    mNeck.OnEvent(Display(4, 4, 3));
    mNeck.OnEvent(Display(4, 5, -1));
    mNeck.OnEvent(Display(2, 1, 12));
    mNeck.OnEvent(Display(3, 4, 17));
    mNeck.SetCapoEnabled(true, true);
    mNeck.SetCapo(2);
}

void InstrumentPanelsPage::BeforeDestroy()
{
    // Skipped when Create never connected the keyboard. The neck goes first, as it is connected to
    // the keyboard too.
    if (mKeyboard.Engine()) {
        mNeck.Disconnect();
        mKeyboard.Disconnect();
    }
    Pane::BeforeDestroy();
}

void InstrumentPanelsPage::DrawSelf(GraphicsContext& gc)
{
    gc.SetTextColor(Color(0xA0, 0xA4, 0xB0));
    gc.DrawString(Rect(20, 10, 600, 20), "Fretboard: the four finger styles, a note below the nut, the capo", -1, 4);
    gc.DrawString(Rect(20, 166, 800, 20),
        "Keyboard: below the range, key switches with lamps, a function key, strum-test keys, sounding keys", -1, 4);
    // Leaves black as the text colour for whatever is drawn on this context next.
    gc.SetTextColor(Color(0, 0, 0));
}

void BuildEditorInstruments(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    auto page = std::make_unique<InstrumentPanelsPage>();
    page->Create(&root, Rect(0, 0, InstrumentPanelsPage::kWidth, InstrumentPanelsPage::kHeight));
    owned.push_back(std::move(page));
}

} // namespace kvgallery
