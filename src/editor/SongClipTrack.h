#pragma once
// The song editor's own piece of a song: chords and pattern fragments copied out of the
// engine's chord track and song track. It serves as the clipboard, the drag image and
// the undo snapshot, and reads like a song track (APatternTrack), so the timeline
// drawing collects fragments from the engine's track and from a clip alike.
//
// The song-track controller holds these as PatternController::ClipTrack,
// PatternController::PatternDrawInfo and PatternController::DrawChordInfo:
//
//     using ClipTrack = SongClipTrack;
//     using PatternDrawInfo = Zorvanta::PatternDrawInfo;
//     using DrawChordInfo = Zorvanta::DrawChordInfo;
//
// and implements SongEditHost (below), through which the edit actions and the clip's
// paste reach the engine's tracks and the controller's selection.
//
// Ticks are song ticks, 960 to the quarter note. Thread roles: [UI].

#include "base/Delegate.h"
#include "base/MidiTrack.h"
#include "base/String.h"
#include "chords/Kord.h"
#include "looper/PatternTrack.h"
#include "ui/Geometry.h"

#include <set>
#include <utility>
#include <vector>

namespace Zorvanta {

class MidiChordTrack;
class Pattern;
class SongClipTrack;

// The library's side of a clip: patterns are inserted into the song track by reference
// to the library's leaf, found again by style and pattern path. The song editor's
// library controller implements it.
class SongPatternSource {
public:
    // The pattern of that style path and pattern path, or null when the library no longer
    // holds it. The reference stays valid until the next call or a change of the library.
    virtual const Pattern* PatternFromTree(const String& style, const String& pattern) = 0;

protected:
    ~SongPatternSource() = default;
};

// One fragment as the timeline draws it.
struct PatternDrawInfo {
    long start = 0;
    long end = 0;
    // One pass of the fragment's pattern in song ticks; 0 or less for a pattern without
    // a usable length, which is drawn as a plain shape.
    long loopLength = 0;
    bool selected = false;
    int velocityOffset = 0;
};

// One chord of the last drawing of the chord lane: its box is the chord's hit area.
struct DrawChordInfo {
    int tick = 0;
    Kord chord;
    Rect box;
    int index = 0; // in the chord track
};

class SongClipTrack : public APatternTrack {
public:
    // A fragment's description with its pattern as one loop (what GetFragment gives) and
    // its events laid out on the song's time line (GetFragmentCopy); either may be empty
    // in a clip taken without MIDI.
    struct FragmentType : APatternTrack::FragmentInfo {
        CMidiTrack loop;
        CMidiTrack laidOut;
    };
    using Chord = std::pair<long, Kord>;
    using Selection = std::set<int>;

    SongClipTrack() = default;
    // Copies share nothing; a copy's change event is its own.
    SongClipTrack(const SongClipTrack& other);
    SongClipTrack& operator=(const SongClipTrack& other);
    virtual ~SongClipTrack() = default;

    // APatternTrack
    size_t FragmentCount() const override { return mFragments.size(); }
    size_t FragmentAt(long tick, bool* inGap) const override;
    long FragmentBegin(size_t index) const override;
    long FragmentEnd(size_t index) const override;
    FragmentInfo GetFragmentInfo(size_t index) const override;
    CMidiTrack GetFragment(size_t index) const override;
    void GetFragmentCopy(size_t index, CMidiTrack& out) const override;
    // Nothing raises it: a clip is edited only by its owner.
    Event& Changed() override { return mChanged; }

    bool empty() const { return mChords.empty() && mFragments.empty(); }
    void clear();
    // The earliest chord tick or fragment start; 0 when empty.
    long BeginTime() const;
    // The chords with from <= tick <= to, in order.
    void GetChords(long from, long to, std::vector<Chord>& out) const;
    // This clip becomes the other's chords and fragment descriptions, without MIDI.
    void CopyStripMidi(const SongClipTrack& other);
    // Appends a fragment with velocity offset 0 and no MIDI.
    void InsertFragmentInfo(long tick, long length, const String& style, const String& pattern, int tempoType);
    // Adds a chord in tick order; a chord already at tick is replaced.
    void InsertChord(long tick, const Kord& chord);
    // Shifts everything so that the begin time moves by delta, not below 0, and with a
    // snap other than 0 onto the nearest multiple of snap; answers the shift applied.
    long Move(long delta, int snap);

    // Replace the chords / fragments by those selected in an engine track. False
    // without the track. Chord indexes without a chord are skipped; so are fragments
    // whose pattern the library cannot resolve (all of them without a library).
    bool collectChords(MidiChordTrack* chords, const Selection& selection);
    bool collectPatterns(
        const APatternTrack* track, SongPatternSource* library, const Selection& selection, bool withoutMidi);

    // The engine's indexes of this clip's items: chords at the clip's chord ticks
    // (shifted by tick - BeginTime() unless tick is -1); fragments that contain the
    // clip fragments' starts; fragments overlapping the clip fragments' spans (added).
    void chordsSelection(MidiChordTrack* chords, Selection& out, int tick = -1) const;
    void patternsSelection(const APatternTrack* track, Selection& out) const;
    void patternsSelectionEx(MutablePatternTrack* track, Selection& out) const;

    // Write the clip into the engine's tracks with its begin time at tick; out becomes
    // the indexes written. Fragments whose pattern left the library are left out.
    void injectChords(MidiChordTrack* chords, int tick, Selection* out) const;
    void injectPatterns(SongPatternSource* library, MutablePatternTrack* track, int tick, Selection* out) const;

    const std::vector<Chord>& Chords() const { return mChords; }
    const std::vector<FragmentType>& Fragments() const { return mFragments; }
    // Whether it holds chords and fragments, only chords, or only fragments: the
    // suffix of the edit names ("", " Chords", " Patterns").
    const char* ContentSuffix() const;

private:
    std::vector<Chord> mChords;
    std::vector<FragmentType> mFragments;
    Event mChanged;
};

// What the edit actions and the clip's paste need of the song-track controller.
// The first group is the controller's own; the second has working defaults over the
// first, which the controller may keep.
class SongEditHost {
public:
    // Each may be null (the engine did not answer): operations needing it do nothing.
    virtual MidiChordTrack* EditChordTrack() const = 0;
    virtual MutablePatternTrack* EditSongTrack() const = 0;
    virtual SongPatternSource* EditPatternSource() const = 0;
    virtual std::set<int>& PatternSelection() = 0;
    virtual std::set<int>& ChordSelection() = 0;
    // The current grid in ticks.
    virtual int Grid() const = 0;
    // Repaints the track pane and updates the scroll bar.
    virtual void updateView() = 0;
    // Empties both selections and the empty chord position, and repaints.
    virtual void clearSelection() = 0;
    virtual void PlayChord(const Kord& chord) = 0;

    // Deletes the selected fragments and chords (not recorded) and empties both
    // selections; then updateView().
    virtual void deleteSelection();
    // Injects the clip at tick: patterns, then chords; the injected items become the
    // selection. Not recorded.
    virtual void paste(SongClipTrack& clip, int tick);
    // The clip becomes the selected chords and fragments, their MIDI included.
    virtual void clipSelection(SongClipTrack& clip);

protected:
    ~SongEditHost() = default;
};

} // namespace Zorvanta
