/*
 * Holds clips of chords and pattern fragments with their ticks, and moves them between memory and
 * the engine's tracks. The collect methods read items by index, the selection methods find a
 * clip's items again by tick, and the inject methods write them back relative to a target tick.
 * The host functions at the end combine these over the live selection: clipSelection fills a clip,
 * deleteSelection removes the selected items, paste writes a clip and selects the result. Both
 * lists must stay in tick order, because BeginTime reads just their first elements and FragmentAt
 * scans from the front.
 */
#include "editor/SongClipTrack.h"

#include "looper/ChordTrack.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace Zorvanta {

namespace {

constexpr long kNoTick = std::numeric_limits<long>::max();

// The audio thread holds the song track's lock only for a lookup; an insertion that
// finds it busy tries again briefly rather than losing the paste.
bool BeginInsertionSoon(MutablePatternTrack& track, int start, int end)
{
    // Up to 200 tries with half a millisecond between them can block the caller for a tenth of a
    // second or more. After true, the caller must close the insertion with EndInsertion.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (track.BeginInsertion(start, end))
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

} // namespace

// The base is built afresh, so only the chords and fragments are taken over.
SongClipTrack::SongClipTrack(const SongClipTrack& other)
    : APatternTrack()
    , mChords(other.mChords)
    , mFragments(other.mFragments)
{
}

SongClipTrack& SongClipTrack::operator=(const SongClipTrack& other)
{
    if (this != &other) {
        mChords = other.mChords;
        mFragments = other.mFragments;
    }
    return *this;
}

size_t SongClipTrack::FragmentAt(long tick, bool* inGap) const
{
    size_t i = 0;
    // A fragment's end is exclusive. With fragments 0 to 960 and 1920 to 2880, tick 960 gives
    // index 1 in a gap; past the last one the index equals the count, also in a gap.
    while (i < mFragments.size() && mFragments[i].begin + mFragments[i].length <= tick)
        ++i;
    if (inGap)
        *inGap = i == mFragments.size() || mFragments[i].begin > tick;
    return i;
}

long SongClipTrack::FragmentBegin(size_t index) const
{
    return index < mFragments.size() ? mFragments[index].begin : kNoTick;
}

long SongClipTrack::FragmentEnd(size_t index) const
{
    return index < mFragments.size() ? mFragments[index].begin + mFragments[index].length : kNoTick;
}

APatternTrack::FragmentInfo SongClipTrack::GetFragmentInfo(size_t index) const
{
    return index < mFragments.size() ? static_cast<const FragmentInfo&>(mFragments[index]) : FragmentInfo();
}

CMidiTrack SongClipTrack::GetFragment(size_t index) const
{
    return index < mFragments.size() ? mFragments[index].loop : CMidiTrack();
}

void SongClipTrack::GetFragmentCopy(size_t index, CMidiTrack& out) const
{
    out = index < mFragments.size() ? mFragments[index].laidOut : CMidiTrack();
}

void SongClipTrack::clear()
{
    mChords.clear();
    mFragments.clear();
}

// An empty clip gives 0, the same as a clip starting at tick 0, so callers that care must ask
// empty().
long SongClipTrack::BeginTime() const
{
    if (mChords.empty())
        return mFragments.empty() ? 0 : mFragments.front().begin;
    if (mFragments.empty())
        return mChords.front().first;
    return std::min(mChords.front().first, mFragments.front().begin);
}

void SongClipTrack::GetChords(long from, long to, std::vector<Chord>& out) const
{
    out.clear();
    for (const Chord& c : mChords) {
        // Both ends count: a chord exactly at to is included.
        if (c.first >= from && c.first <= to)
            out.push_back(c);
    }
}

void SongClipTrack::CopyStripMidi(const SongClipTrack& other)
{
    // Copying onto itself would clear the source first, so here the MIDI is dropped in place.
    if (this == &other) {
        for (FragmentType& f : mFragments) {
            f.loop = CMidiTrack();
            f.laidOut = CMidiTrack();
        }
        return;
    }
    mChords = other.mChords;
    mFragments.clear();
    mFragments.reserve(other.mFragments.size());
    for (const FragmentType& f : other.mFragments) {
        FragmentType stripped;
        static_cast<FragmentInfo&>(stripped) = f;
        mFragments.push_back(std::move(stripped));
    }
}

void SongClipTrack::InsertFragmentInfo(long tick, long length, const String& style, const String& pattern, int tempoType)
{
    FragmentType f;
    f.begin = tick;
    f.length = length;
    f.style = style;
    f.pattern = pattern;
    f.tempoType = tempoType;
    f.velop = 0;
    // Appended without sorting, so the caller has to insert fragments in tick order.
    mFragments.push_back(std::move(f));
}

void SongClipTrack::InsertChord(long tick, const Kord& chord)
{
    auto at = std::lower_bound(
        mChords.begin(), mChords.end(), tick, [](const Chord& c, long t) { return c.first < t; });
    // A chord already at this tick is overwritten; otherwise the new one goes before the first
    // later chord, which keeps the order.
    if (at != mChords.end() && at->first == tick)
        at->second = chord;
    else
        mChords.insert(at, Chord(tick, chord));
}

long SongClipTrack::Move(long delta, int snap)
{
    const long b = BeginTime();
    // The begin is moved, held at 0 or above, then rounded to the nearest multiple of snap. From
    // 100 by 350 with snap 120: 450 plus 60 is 510, minus 30 gives 480, so all items shift by 380
    // and keep their distances.
    long target = std::max<long>(b + delta, 0);
    if (snap != 0) {
        const long s = snap;
        target = target + s / 2 - ((target + s / 2) % s);
    }
    const long shift = target - b;
    if (shift == 0)
        return 0;
    for (FragmentType& f : mFragments) {
        f.begin += shift;
        // Event times in the laid-out copy must follow the fragment's begin; the loop's are left
        // alone.
        for (MfxEvent& e : f.laidOut.mEvents)
            e.mTime += static_cast<decltype(e.mTime)>(shift);
    }
    for (Chord& c : mChords)
        c.first += shift;
    return shift;
}

bool SongClipTrack::collectChords(MidiChordTrack* chords, const Selection& selection)
{
    // Without a track the earlier chords stay; the false return is the sign.
    if (!chords)
        return false;
    mChords.clear();
    for (int index : selection) {
        Kord k;
        const int tick = chords->GetChordByIndex(k, index);
        if (tick >= 0)
            mChords.emplace_back(tick, k);
    }
    std::stable_sort(
        mChords.begin(), mChords.end(), [](const Chord& a, const Chord& b) { return a.first < b.first; });
    return true;
}

bool SongClipTrack::collectPatterns(
    const APatternTrack* track, SongPatternSource* library, const Selection& selection, bool withoutMidi)
{
    if (!track)
        return false;
    mFragments.clear();
    for (int index : selection) {
        if (index < 0 || static_cast<size_t>(index) >= track->FragmentCount())
            continue;
        FragmentType f;
        static_cast<FragmentInfo&>(f) = track->GetFragmentInfo(static_cast<size_t>(index));
        // A fragment whose pattern the library lacks could not be pasted back, so it is left out;
        // without a library none is collected, yet the result is true.
        if (!library || !library->PatternFromTree(f.style, f.pattern))
            continue;
        if (!withoutMidi) {
            f.loop = track->GetFragment(static_cast<size_t>(index));
            track->GetFragmentCopy(static_cast<size_t>(index), f.laidOut);
        }
        mFragments.push_back(std::move(f));
    }
    return true;
}

void SongClipTrack::chordsSelection(MidiChordTrack* chords, Selection& out, int tick) const
{
    out.clear();
    if (!chords)
        return;
    // -1 looks at the chords' own ticks. Otherwise a clip beginning at 480 with tick 1440 is
    // searched 960 later.
    const long shift = tick == -1 ? 0 : tick - BeginTime();
    for (const Chord& c : mChords) {
        Kord k;
        const int index = chords->GetChord(k, c.first + shift);
        if (index >= 0)
            out.insert(index);
    }
}

void SongClipTrack::patternsSelection(const APatternTrack* track, Selection& out) const
{
    out.clear();
    if (!track)
        return;
    // Takes just the fragment lying under each begin tick, where patternsSelectionEx takes those
    // that overlap the whole span.
    for (const FragmentType& f : mFragments) {
        bool inGap = true;
        const size_t index = track->FragmentAt(f.begin, &inGap);
        if (!inGap)
            out.insert(static_cast<int>(index));
    }
}

void SongClipTrack::patternsSelectionEx(MutablePatternTrack* track, Selection& out) const
{
    if (!track)
        return;
    // out is not cleared here, so callers empty it when they want this clip's fragments alone.
    for (const FragmentType& f : mFragments)
        track->FragmentsAt(f.begin, f.begin + f.length, out);
}

void SongClipTrack::injectChords(MidiChordTrack* chords, int tick, Selection* out) const
{
    if (out)
        out->clear();
    if (!chords)
        return;
    // Offsets count from the begin of the whole clip, as in injectPatterns, so chords and patterns
    // keep their distance: a fragment at 960 and a chord at 1440 pasted at 0 land at 0 and 480.
    const long b = BeginTime();
    for (const Chord& c : mChords) {
        const int index = chords->SetChord(c.second, tick + (c.first - b));
        if (out && index >= 0)
            out->insert(index);
    }
}

void SongClipTrack::injectPatterns(SongPatternSource* library, MutablePatternTrack* track, int tick, Selection* out) const
{
    if (out)
        out->clear();
    if (!library || !track || mFragments.empty())
        return;
    // Only the fragments whose pattern the library still holds go in.
    std::vector<const FragmentType*> present;
    for (const FragmentType& f : mFragments) {
        if (library->PatternFromTree(f.style, f.pattern))
            present.push_back(&f);
    }
    if (present.empty())
        return;
    const long b = BeginTime();
    const FragmentType& last = *present.back();
    const long lastStart = tick + last.begin - b;
    // When the track stays busy nothing is written and out remains empty.
    if (!BeginInsertionSoon(*track, static_cast<int>(lastStart), static_cast<int>(lastStart + last.length)))
        return;
    for (const FragmentType* f : present) {
        // Asked again: the reference is only valid until the next call.
        const Pattern* pattern = library->PatternFromTree(f->style, f->pattern);
        if (!pattern)
            continue;
        FragmentInfo info = *f;
        info.begin = f->begin - b;
        const int index = track->InsertPattern(static_cast<int>(tick + (f->begin - b)), *pattern, info, f == present.back());
        if (out && index >= 0)
            out->insert(index);
    }
    // Closes what BeginInsertionSoon opened; no path returns between the two.
    track->EndInsertion();
}

const char* SongClipTrack::ContentSuffix() const
{
    if (!mChords.empty() && !mFragments.empty())
        return "";
    return mChords.empty() ? " Patterns" : " Chords";
}

// ---------------------------------------------------------------------------------------
// SongEditHost

void SongEditHost::deleteSelection()
{
    if (MutablePatternTrack* track = EditSongTrack()) {
        if (!PatternSelection().empty())
            track->DeleteFragments(PatternSelection());
    }
    PatternSelection().clear();
    if (MidiChordTrack* chords = EditChordTrack()) {
        const std::set<int>& selected = ChordSelection();
        // From the highest index down, so a removal does not shift the indices still to be looked
        // up.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            Kord k;
            const int tick = chords->GetChordByIndex(k, *it);
            if (tick >= 0)
                chords->RemoveChord(tick);
        }
    }
    ChordSelection().clear();
    updateView();
}

void SongEditHost::paste(SongClipTrack& clip, int tick)
{
    // Each call replaces its own selection set, so afterwards just the pasted items are selected.
    clip.injectPatterns(EditPatternSource(), EditSongTrack(), tick, &PatternSelection());
    clip.injectChords(EditChordTrack(), tick, &ChordSelection());
}

void SongEditHost::clipSelection(SongClipTrack& clip)
{
    // Nothing of an earlier content stays when a track is missing.
    clip.clear();
    if (MidiChordTrack* chords = EditChordTrack())
        clip.collectChords(chords, ChordSelection());
    if (MutablePatternTrack* track = EditSongTrack())
        clip.collectPatterns(track, EditPatternSource(), PatternSelection(), false);
}

} // namespace Zorvanta
