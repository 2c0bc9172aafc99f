// The timeline's view state: pixel and tick conversions, the musical lengths from the
// editor's meter knobs, the scroll bar and the grid it sets, zoom, the play cursor and
// following it while the song plays.
//
// The time axis starts at the pattern lane's left edge (origin) and spans its width for
// V = visible beats × 960 ticks from the scroll position. The scroll position stays in
// 0 … max(song length, V) − V, so a short song still scrolls over the minimum length.
#include "editor/PatternController.h"

#include "editor/LooperViewController.h"
#include "guitar/EditorKnobs.h"
#include "looper/ChordTrack.h"
#include "looper/PatternTrack.h"
#include "ui/Pane.h"
#include "ui/ScrollBar.h"

#include <algorithm>
#include <cmath>

namespace Zorvanta {

namespace {

constexpr int kWholeNote = 3840; // ticks of a 4/4 bar

} // namespace

// --- Conversions ----------------------------------------------------------------------

int PatternController::xToTick(int x) const
{
    // With no width laid out yet there is nothing to divide by, so x is ignored and the left edge
    // of the view is returned.
    if (mAxisWidth <= 0)
        return mScroll;
    // The product is formed in long, since pixels times ticks can outgrow an int before the
    // division brings it down. With 8 visible beats (7680 ticks) on an 800 pixel axis, a point 100
    // pixels right of the origin lies 100 * 7680 / 800 = 960 ticks past mScroll.
    return static_cast<int>(static_cast<long>(x - mAxisOrigin) * VisibleTicks() / mAxisWidth + mScroll);
}

int PatternController::tickToX(long tick) const
{
    const int v = VisibleTicks();
    if (v == 0)
        return 0;
    // The division drops fractions, so several ticks share one pixel and a trip through xToTick
    // does not bring back the exact tick. Zooming uses the floating point pair below for that
    // reason.
    return static_cast<int>((tick - mScroll) * mAxisWidth / v + mAxisOrigin);
}

int PatternController::xToGrid(int x) const
{
    const int grid = std::max(mGrid, 1);
    // Adding half a grid step before the integer division rounds to the nearest line instead of
    // the one before. With a grid of 480, tick 700 gives (700 + 240) / 480 = 1 and so 480, while
    // tick 720 gives 2 and so 960.
    return grid * ((xToTick(x) + grid / 2) / grid);
}

double PatternController::xToTickF(double x) const
{
    if (mAxisWidth <= 0)
        return mScroll;
    return (x - mAxisOrigin) * VisibleTicks() / mAxisWidth + mScroll;
}

double PatternController::tickToXF(double tick) const
{
    const int v = VisibleTicks();
    if (v == 0)
        return 0;
    return (tick - mScroll) * mAxisWidth / v + mAxisOrigin;
}

// --- Musical lengths --------------------------------------------------------------------

namespace {

// A meter knob's value, 4 when the knob is unset or out of its 1 ... 16.
int MeterKnob(const GuitarUI::Knobs* knobs, int knob)
{
    const long v = knobs ? knobs->Par(knob) : 4;
    return (v >= 1 && v <= 16) ? static_cast<int>(v) : 4;
}

} // namespace

int PatternController::BeatLength() const
{
    if (!mKnobs)
        return kTicksPerQuarter;
    // The denominator divides the whole note, so 4 gives 960 ticks and 8 gives 480. MeterKnob
    // never returns 0, which keeps the division defined.
    return kWholeNote / MeterKnob(mKnobs, kKnobMeterDenominator);
}

int PatternController::BarLength() const
{
    if (!mKnobs)
        return kWholeNote;
    // In 6/8 the bar is 480 * 6 = 2880 ticks.
    return BeatLength() * MeterKnob(mKnobs, kKnobMeterNumerator);
}

long PatternController::SongLength() const
{
    // Starting from the visible span means the result is never shorter than the view, so MaxScroll
    // cannot go negative.
    long length = std::max<long>(VisibleTicks(), mMinSongLength);
    if (BasicPatternPlayer* player = SongPlayer())
        length = std::max(length, player->GetLastTick(nullptr));
    // A chord contributes only its start position here, so a full bar is added to leave room for
    // it at the end of the song.
    if (mChordTrack)
        length = std::max(length, mChordTrack->GetLastChordPosition() + BarLength());
    return length;
}

long PatternController::MaxScroll() const
{
    return std::max(SongLength(), static_cast<long>(VisibleTicks())) - VisibleTicks();
}

int PatternController::clampScroll(long scroll) const
{
    return static_cast<int>(std::clamp<long>(scroll, 0, MaxScroll()));
}

// --- Scroll bar and grid ----------------------------------------------------------------

void PatternController::updateScrollBar()
{
    if (!mKnobs)
        return;
    const int v = VisibleTicks();
    // The grid aims at roughly a twenty-fourth of the view. The tests run from coarse to fine:
    // bar, half bar, third of a bar, beat, then parts of a beat. Half and third bars are used only
    // when the numerator divides evenly, so that their lines still fall on beats.
    const int g = v / 24;
    const int bar = BarLength();
    const int beat = BeatLength();
    const int n = MeterKnob(mKnobs, kKnobMeterNumerator);
    if (g >= bar) {
        mGrid = bar;
    } else if (g >= bar / 2 && n % 2 == 0) {
        mGrid = bar / 2;
    } else if (g >= bar / 3 && n % 3 == 0) {
        mGrid = bar / 3;
    } else if (g >= beat) {
        mGrid = beat;
    } else {
        const int d = mKnobs->Par(kKnobTriplets) != 0 ? 3 : 2;
        // The factor m is brought down to 1, 2 or 4, so that beats split evenly. In 4/4 with 8
        // beats visible, g is 320 and m is (960 / 320) / 2 = 1, giving a grid of 480. With
        // triplets on, d is 3, m is again 1 and the grid becomes 320. When m is 0 the beat is
        // still split once, by d.
        int m = (beat / std::max(g, 1)) / d;
        if (m >= 4)
            m = 4;
        else if (m == 2 || m == 3)
            m = 2;
        mGrid = m == 0 ? beat / d : beat / (d * m);
    }
    mGrid = std::max(mGrid, 1);
    // A changed meter, zoom or song length can shrink the scroll range, so the position is brought
    // back into it here, before the return for a missing scroll bar.
    mScroll = clampScroll(mScroll);
    if (!mScrollBar)
        return;
    ScrollBar::Info info;
    info.min = 0;
    info.max = static_cast<int>(std::max(SongLength(), static_cast<long>(v)));
    info.page = v;
    info.step = mGrid;
    mScrollBar->SetInfo(info);
    mScrollBar->SetPosition(mScroll, false);
}

void PatternController::onScroll(ScrollBar* bar)
{
    if (!bar)
        return;
    mScroll = clampScroll(bar->GetPosition());
    repaint();
}

void PatternController::onScrollEnd(ScrollBar* bar)
{
    if (mFollowSuspended && bar) {
        mFollowResume.Start(*bar, kFollowResumeMs);
        return;
    }
    ensurePositionVisible(mScroll);
}

void PatternController::resumeFollowing()
{
    if (mScrollBar)
        mFollowResume.Stop(*mScrollBar);
    // The flag has to be cleared before the call below, because ensurePositionVisible returns at
    // once while following is suspended.
    mFollowSuspended = false;
    ensurePositionVisible(mScroll);
}

// --- Zoom -------------------------------------------------------------------------------

void PatternController::onZoom(int delta, int anchorTick)
{
    const int beats = std::clamp(mVisibleBeats + delta, kMinVisibleBeats, kMaxVisibleBeats);
    // The anchor is held in place only when it can be seen. Otherwise the left edge stays where it
    // is, as far as the new range allows.
    const bool anchored = mScrollBar && anchorTick >= mScroll && anchorTick < mScroll + VisibleTicks();
    if (anchored) {
        // The anchor's pixel is taken at the old zoom, and the scroll position then moves by
        // whatever tick distance separates it from that pixel at the new one. With scroll 0 and
        // 800 pixels, tick 3840 sits at 400 for 8 beats. At 4 beats that pixel shows tick 1920, so
        // the scroll becomes 3840 + 0 - 1920 = 1920 and the anchor is back at 400.
        const double anchorX = tickToXF(anchorTick);
        mVisibleBeats = beats;
        updateScrollBar();
        const double now = xToTickF(anchorX);
        mScroll = clampScroll(std::lround(anchorTick + mScroll - now));
        if (mBandActive)
            mBandAnchor.x = static_cast<int>(tickToXF(mBandAnchorTick) + 0.5);
        mScrollBar->SetPosition(mScroll, false);
    } else {
        mVisibleBeats = beats;
    }
    repaint();
    updateScrollBar();
    // This comes after updateScrollBar, since the snap needs the grid chosen for the new zoom. A
    // negative value is left alone.
    if (mFlyingX >= 0)
        mFlyingX = tickToX(xToGrid(mFlyingX));
}

void PatternController::zoomIn() { onZoom(-kZoomStep, mCursor); }
void PatternController::zoomOut() { onZoom(kZoomStep, mCursor); }

void PatternController::mouseWheel(MouseEvent& e)
{
    if (e.wheelDelta == 0)
        return;
    // Only the direction of the wheel counts, one zoom step per event, and the tick under the
    // pointer is the anchor.
    onZoom(e.wheelDelta >= 1 ? -kZoomStep : kZoomStep, xToTick(e.position.x));
}

// --- Cursor and following ---------------------------------------------------------------

void PatternController::drawPlay()
{
    if (mTrackTimer) {
        if (BasicPatternPlayer* player = SongPlayer())
            drawPlayAt(static_cast<int>(player->getCurrentTick()));
    }
    if (mPreviewTimer && mPreviewStrip)
        mPreviewStrip->drawPlay();
}

void PatternController::drawPlayAt(int tick)
{
    if (!mTrackPane)
        return;
    // Scrolling changes the mapping from ticks to pixels, so it must happen before x is computed.
    ensurePositionVisible(tick);
    const int x = tickToX(tick);
    if (x != mPlayX) {
        const Rect& t = mTrackRect;
        const Rect& u = mRulerRect;
        // Both the old and the new column are invalidated, the first to erase the line and the
        // second to draw it. The ruler strip is wider, one ruler height to each side of the
        // column.
        for (int column : {mPlayX, x}) {
            if (column == -1 && column == mPlayX)
                continue; // nothing drawn yet
            mTrackPane->Invalidate(Rect(column - 1, t.y, 3, t.height));
            mTrackPane->Invalidate(Rect(column - u.height, u.y, 2 * u.height, u.height));
        }
    }
    mPlayX = x;
    mCursor = tick;
}

void PatternController::ensurePositionVisible(int tick)
{
    if (!mScrollBar || mFollowSuspended)
        return;
    // While the user holds the scroll bar the view is not moved under them. Following stays off
    // until resumeFollowing clears the flag.
    if (mScrollBar->IsScrolling()) {
        mFollowSuspended = true;
        return;
    }
    const int x = tickToX(tick);
    int scroll = mScroll;
    // A tick left of the lane becomes the new left edge. One past the right end is placed a
    // quarter note in from the left, so tick 10000 scrolls to 9040 and playback turns the view
    // like a page.
    if (x < mPatternLane.x)
        scroll = tick;
    else if (x >= mPatternLane.Right())
        scroll = tick < kTicksPerQuarter ? 0 : tick - kTicksPerQuarter;
    else
        return;
    mScrollBar->SetPosition(clampScroll(scroll), false);
    // onScroll is called directly to take the bar's new position into mScroll and repaint.
    onScroll(mScrollBar);
}

int PatternController::ensurePositionVisible(int first, int last)
{
    const int v = VisibleTicks();
    if (mScrollBar && !mFollowSuspended && !mScrollBar->IsScrolling()) {
        int scroll = mScroll;
        // The view moves only when the whole range lies outside it; a range that is partly visible
        // stays put.
        if (tickToX(last) < mPatternLane.x)
            scroll = last;
        else if (tickToX(first) >= mPatternLane.Right())
            scroll = first < kTicksPerQuarter ? 0 : first - kTicksPerQuarter;
        if (scroll != mScroll) {
            mScrollBar->SetPosition(clampScroll(scroll), false);
            onScroll(mScrollBar);
        }
    }
    // The result is a tick inside the view even when scrolling was suspended or clamped: the
    // middle of the range, or a point one quarter note in from the edge it lies beyond.
    const int middle = first + (last - first) / 2;
    const int x = tickToX(middle);
    if (x < mPatternLane.x)
        return mScroll + kTicksPerQuarter;
    if (x >= mPatternLane.Right())
        return mScroll + v - kTicksPerQuarter;
    return middle;
}

void PatternController::ensureChordsVisible(int i, int j)
{
    if (!mChordTrack)
        return;
    Kord chord;
    const int first = mChordTrack->GetChordByIndex(chord, i);
    const int last = mChordTrack->GetChordByIndex(chord, j);
    if (first < 0 || last < 0)
        return;
    // The two indexes may come in either order, while the range overload expects the earlier tick
    // first.
    ensurePositionVisible(std::min(first, last), std::max(first, last));
}

void PatternController::changeCursor(int tick)
{
    if (tick == mCursor)
        return;
    mCursor = tick;
    StopChord();
    drawPlayAt(tick);
    repaint();
    if (mContext)
        mContext->SetLocation(tick);
}

// Takes over a location that came from outside. Unlike changeCursor it does not call SetLocation,
// so the location is not sent back to where it came from.
void PatternController::onClientLocation(long tick)
{
    mCursor = static_cast<int>(tick);
    ensurePositionVisible(mCursor);
    drawPlayAt(mCursor);
    repaint();
}

// --- Repainting and selection -----------------------------------------------------------

void PatternController::repaint()
{
    if (mTrackPane)
        mTrackPane->Invalidate();
}

void PatternController::updateView()
{
    repaint();
    updateScrollBar();
}

void PatternController::clearSelection()
{
    mPatternSelection.clear();
    mChordSelection.clear();
    mEmptyChordPos = -1;
    repaint();
}

} // namespace Zorvanta
