#pragma once
// The song editor's timeline and preview strip, drawn from what the song-track
// controller knows: its geometry, zoom and scroll, cursor, selection, drag clip and the
// engine's tracks, handed over in a SongTrackView that the controller fills for each
// paint. The chord lane's drawing leaves the chord boxes that the controller keeps as
// the lane's hit-test table.
//
// Everything is in the track pane's own coordinates: bounds is (0, 0, width, height) of
// the pane, and the lanes are derived from it by Layout. Ticks are song ticks, 960 to the
// quarter note; only what lies in the visible span (chords with a beat's margin) is
// collected and drawn.
//
// Thread roles: [UI].

#include "base/MidiTrack.h"
#include "editor/SongClipTrack.h"
#include "ui/Color.h"
#include "ui/Geometry.h"

#include <set>
#include <vector>

class AbstractLooper;
class AbstractPatternPlayer;

namespace Zorvanta {

class GraphicsContext;
class MidiChordTrack;

struct SongTrackView {
    // The pane's bounds and, from Layout: the track rectangle T, ruler U, chord lane K,
    // pattern lane P, and the time axis (origin, width).
    Rect bounds;
    Rect track;
    Rect ruler;
    Rect chordLane;
    Rect patternLane;
    int origin = 0;
    int width = 0;

    // Zoom and scroll: the visible ticks V (visible beats x 960) from the scroll position.
    long visibleTicks = 16 * 960;
    long scroll = 0;
    int grid = 960;
    // Meter from the editor knobs 11 and 12.
    int meterNumerator = 4;
    int meterDenominator = 4;

    int cursor = 0; // tick
    int flyingTickX = -1; // column, -1 hidden
    bool bandActive = false;
    Point bandAnchor;
    Point bandCorner;

    const std::set<int>* patternSelection = nullptr;
    const std::set<int>* chordSelection = nullptr;
    int emptyChordPosition = -1; // tick, -1 none
    const SongClipTrack* dragClip = nullptr; // the items being dragged, may be null

    // The engine, each possibly missing.
    AbstractPatternPlayer* songPlayer = nullptr;
    MutablePatternTrack* songTrack = nullptr;
    MidiChordTrack* chordTrack = nullptr;
    bool hasEngineControl = false;
    int patternMode = 0; // engine parameter 99; 2 is Song

    // Sets bounds and the lanes from the pane's bounds.
    void Layout(const Rect& paneBounds);
    // Integer conversions of the time axis; TickToX is 0 when nothing is visible.
    int TickToX(long tick) const;
    long XToTick(int x) const;

    // The pattern lane is dimmed while the song player passes MIDI through or is
    // disabled; faded, when not dimmed, unless the engine plays the song.
    bool Dimmed() const;
    bool Faded() const;
};

// The timeline: ruler band, pattern lane with fragments, selection and drag image,
// chord lane, cursor marker, flying tick, frames and rubber band. Rebuilds boxes and
// firstDrawnChord from the chord lane.
void DrawSongTrack(
    GraphicsContext& gc, const SongTrackView& view, std::vector<DrawChordInfo>& boxes, int& firstDrawnChord);

// The fragments of track overlapping [from, to]: for each, its draw info (selected
// when its index is in selection, which may be null), its laid-out events and its loop.
// A fragment whose loop gives no length keeps a loop length of 0 or less and no events.
void collectPatternDrawInfo(const APatternTrack& track, long from, long to, const std::set<int>* selection,
    std::vector<PatternDrawInfo>& infos, std::vector<CMidiTrack>& laidOut, std::vector<CMidiTrack>& loops);

// The closed outline of a fragment in the pattern lane (moved down by yOffset): 3-pixel
// chamfers, a notch on both edges at every inner loop boundary, chamfered right corners
// when the length is a whole number of loops. 6n + 8 points for n boundaries, 6n + 6
// when not whole; a plain 6-point shape without a loop length.
std::vector<Point> createPatternShape(const SongTrackView& view, const PatternDrawInfo& info, int yOffset);

// The chord lane (with the drag clip's chords 4 pixels higher); boxes and
// firstDrawnChord as for DrawSongTrack. Nothing without a chord track.
void drawChords(GraphicsContext& gc, const SongTrackView& view, bool dimmed, std::vector<DrawChordInfo>& boxes,
    int& firstDrawnChord);

// The song editor's preview strip: the preview player's pattern in the inner rectangle,
// the play cursor column (pane x, -1 none) and, without a pattern, "select-pattern".
struct PreviewStripState {
    AbstractLooper* player = nullptr; // null: frames only
    bool inactive = false; // the engine is not in Library mode
    int cursorX = -1;
};
void DrawPreviewStrip(GraphicsContext& gc, Size bounds, const PreviewStripState& state);

} // namespace Zorvanta
