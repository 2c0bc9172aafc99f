#pragma once
// The piano-roll painter: a pattern track (whose keys are the pattern player's stroke and
// string numbers, not pitches) drawn into a rectangle, one row per used key with the key
// pairs and triples that play together merged, notes as bevelled bars coloured by key
// group, beat and bar lines with numbers, and controller-like events as lines from the
// bottom. The painter lives on the caller's stack for one drawing and allocates nothing
// but the number texts.
//
// A track whose meter or resolution gives no bar length (a malformed file) draws nothing,
// so the caller's background shows; no value of a track divides by zero.
//
// Thread roles: [UI].

#include "base/Delegate.h"
#include "base/MidiTrack.h"
#include "ui/Color.h"
#include "ui/Events.h"
#include "ui/Geometry.h"

#include <cstdint>

class AbstractLooper;
class IQel;

namespace Zorvanta {
class GraphicsContext;
class Pane;
class LooperLibraryController;

// The default note colours: six key groups of fill, light edge, dark edge and beat tick,
// 0xRRGGBB.
extern const uint32_t colorEvent[6][4];

// A caller-owned painter handed to CLooper::DrawEvents; not reference counted.
class EventPainter : public Delegate1<const CMidiTrack&> {
public:
    EventPainter(GraphicsContext& gc, const Rect& rect) : mGc(gc), mRect(rect) {}
    int32_t keepRef() override { return 1; }
    int32_t releaseRef() override { return 1; }

protected:
    GraphicsContext& mGc;
    Rect mRect;
};

} // namespace Zorvanta

// The colour group of a pattern key: 0 to 5.
int key_color_index(int key);

// The rows a track's used keys take: keys 4 and 6, 5 and 7, 17 and 19, 18 and 20 share a
// row, and 21 joins 17 or 19, 22 joins 18 or 20.
class NoteStatistics {
public:
    explicit NoteStatistics(const Zorvanta::CMidiTrack& track);
    int rows() const { return mRows; }
    // Row 0 is the bottom one.
    int rowOfKey(int key) const;

private:
    bool used(int key) const { return mTrack.GetNumOfKey(key) >= 0; }

    const Zorvanta::CMidiTrack& mTrack;
    int mRows = 0;
    int mMerged[6] = {128, 128, 128, 128, 128, 128};
};

// A tick as measure, beat (both from 1, four beats to the measure) and tick in the beat.
struct MBT {
    MBT(int64_t tick, int ticksPerQuarter);
    int measure = 1;
    int beat = 1;
    int tick = 0;
};

class LooperEventPainter : public Zorvanta::EventPainter {
public:
    struct Colors {
        Zorvanta::Color background;
        Zorvanta::Color grid;
        // Per group: fill, light edge, dark edge, beat tick.
        Zorvanta::Color notes[6][4];
    };

    LooperEventPainter(Zorvanta::GraphicsContext& gc, const Zorvanta::Rect& drawing, const Colors& colors);

    // The scale rectangle (where lines and numbers reach) becomes r joined with the
    // drawing rectangle.
    void SetScaleRect(const Zorvanta::Rect& r);
    void SetLocators(long firstTick, int lengthTicks);
    void SetMinimumNumberOfLines(int n) { mMinRows = n; }
    void SetDebugTrace(bool on) { mTrace = on; }

    void operator()(const Zorvanta::CMidiTrack& track) override { draw(track, true, 0); }
    // gridStep in ticks of 960 to the quarter; 0 for beat lines only.
    void Draw(const Zorvanta::CMidiTrack& track, int gridStep) { draw(track, true, gridStep); }
    void DrawNoBarBeats(const Zorvanta::CMidiTrack& track) { draw(track, false, 0); }

    int CalcNumRows(const Zorvanta::CMidiTrack& track) const;
    // The locator length when positive, else the track's whole bars; at least one bar.
    int64_t getTickLen(const Zorvanta::CMidiTrack& track) const;

private:
    void draw(const Zorvanta::CMidiTrack& track, bool drawBars, int gridStep);
    void drawBeatBars(const Zorvanta::CMidiTrack& track, int gridStep);

    Zorvanta::Rect mScale;
    const Colors* mColors;
    int64_t mFirstTick = 0;
    int32_t mLength = 0;
    int32_t mMinRows = 0;
    bool mTrace = false;
};

namespace Zorvanta {

// The looper panel's event view: a drag over it starts the owner's pattern drag.
class EventViewController : public MouseHandlerImp {
public:
    void InitWithController(LooperLibraryController* owner) { mOwner = owner; }
    void ConnectToView(Pane* view);
    void DisconnectFromView();
    void mouseDrag(MouseEvent&) override;

private:
    LooperLibraryController* mOwner = nullptr;
    Pane* mView = nullptr;
};

// What the looper panel's event view shows of its player.
struct EventViewState {
    AbstractLooper* player = nullptr; // null: frame only
    IQel* qel = nullptr; // null for the Pattern-mode panel: never faded
    int cursor = -1; // play cursor offset in the inset rectangle, -1 for none
};

// Draws the event view into bounds (0, 0, width, height): frame, the player's current
// track, the play cursor and, without a pattern, the "select-pattern" image.
void DrawLooperEvents(GraphicsContext& gc, Size bounds, const EventViewState& state);
// The colours of step 1-3: dimmed when passing through or disabled, faded when the
// engine is not in Library mode.
LooperEventPainter::Colors EventViewColors(bool dimmed, bool faded, Color* outer = nullptr, Color* inner = nullptr);

} // namespace Zorvanta
