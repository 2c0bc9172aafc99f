/*
 * Draws a looper's MIDI track as a small picture: note bars in rows, controller values as vertical
 * lines, and a grid with bar and beat numbers. DrawLooperEvents chooses the colours, fills the
 * frame and hands a LooperEventPainter to the player. The painter's draw maps ticks to pixels over
 * a window that starts at mFirstTick and is getTickLen long, and takes each note's row from
 * NoteStatistics. Locators, minimum rows and the scale rectangle all shape the result, so they
 * must be set before draw. EventViewController passes drags on the view to its owner.
 */
#include "editor/EventPainter.h"

#include "base/LogFile.h"
#include "editor/LooperLibraryController.h"
#include "looper/CLooper.h"
#include "plugin/IQel.h"
#include "ui/Bitmap.h"
#include "ui/GraphicsContext.h"
#include "ui/Pane.h"

#include <algorithm>
#include <cstdio>

using Zorvanta::CMidiTrack;
using Zorvanta::Color;
using Zorvanta::Point;
using Zorvanta::Rect;

namespace Zorvanta {

// The four columns serve draw as fill, top and left edge, bottom and right edge, and beat tick;
// the six rows are the groups key_color_index returns.
const uint32_t colorEvent[6][4] = {
    {0x666644, 0x999966, 0x333322, 0x555544},
    {0xAA4433, 0xFF9988, 0x772211, 0x993322},
    {0x55AA44, 0xAAFF99, 0x337722, 0x449933},
    {0xAA9955, 0xFFEEAA, 0x776633, 0x998844},
    {0x338822, 0x88DD77, 0x115500, 0x227711},
    {0x44AAAA, 0x99FFFF, 0x227777, 0x339999},
};

} // namespace Zorvanta

// Keys outside 1 to 22 fall to group 0. The result indexes the colour table, so it must stay below
// 6.
int key_color_index(int key)
{
    if (key >= 1 && key <= 5)
        return 2;
    if (key == 6 || key == 7 || key == 19 || key == 20)
        return 1;
    if (key >= 8 && key <= 13)
        return 3;
    if (key >= 14 && key <= 18)
        return 4;
    if (key == 21 || key == 22)
        return 5;
    return 0;
}

NoteStatistics::NoteStatistics(const CMidiTrack& track) : mTrack(track)
{
    for (int k = 0; k < 128; ++k)
        mRows += used(k) ? 1 : 0;
    // Each pair (a, b) shares a's row; b's index is then not a row of its own.
    struct Merge {
        int a1, a2, b;
    };
    static constexpr Merge kMerges[6] = {{4, 4, 6}, {5, 5, 7}, {17, 17, 19}, {18, 18, 20}, {17, 19, 21}, {18, 20, 22}};
    for (int i = 0; i < 6; ++i) {
        const Merge& m = kMerges[i];
        // Merges can add up: with 17, 19 and 21 in use, the third and fifth entries both apply and
        // three keys end up on one row.
        if ((used(m.a1) || used(m.a2)) && used(m.b)) {
            --mRows;
            mMerged[i] = mTrack.GetNumOfKey(m.b);
        }
    }
}

int NoteStatistics::rowOfKey(int key) const
{
    if (key == 6 && used(4))
        key = 4;
    else if (key == 7 && used(5))
        key = 5;
    else if (key == 19 && used(17))
        key = 17;
    else if (key == 20 && used(18))
        key = 18;
    else if (key == 21 && (used(19) || used(17)))
        key = 17;
    else if (key == 22 && (used(20) || used(18)))
        key = 18;
    // By now key is the one whose row is used. If keys 4, 6 and 9 are in use and numbered 0, 1 and
    // 2, key 6 is merged, so key 9 moves from 2 down to row 1.
    const int index = mTrack.GetNumOfKey(key);
    int below = 0;
    for (int merged : mMerged)
        below += merged < index ? 1 : 0;
    return index - below;
}

// Measure and beat count from 1 and tick from 0, with four quarters to the measure whatever the
// track's meter: tick 5000 at 960 per quarter is measure 2, beat 2, tick 200.
MBT::MBT(int64_t t, int ticksPerQuarter)
{
    if (ticksPerQuarter <= 0 || t < 0)
        return;
    const int64_t beats = t / ticksPerQuarter;
    measure = static_cast<int>(beats / 4) + 1;
    beat = static_cast<int>(beats % 4) + 1;
    tick = static_cast<int>(t % ticksPerQuarter);
}

// Keeps the address of colors, so that object must outlive the painter.
LooperEventPainter::LooperEventPainter(Zorvanta::GraphicsContext& gc, const Rect& drawing, const Colors& colors)
    : EventPainter(gc, drawing), mScale(drawing), mColors(&colors)
{
}

void LooperEventPainter::SetScaleRect(const Rect& r) { mScale = Rect::Union(r, mRect); }

void LooperEventPainter::SetLocators(long firstTick, int lengthTicks)
{
    mFirstTick = firstTick;
    mLength = lengthTicks;
}

int LooperEventPainter::CalcNumRows(const CMidiTrack& track) const
{
    return std::max(mMinRows, NoteStatistics(track).rows());
}

// A length of 0 or less means the whole track, and the result is at least one bar: with 3840 ticks
// to the bar, a length of 1000 gives 3840.
int64_t LooperEventPainter::getTickLen(const CMidiTrack& track) const
{
    const int64_t bar = track.barLength();
    const int64_t length = mLength > 0 ? mLength : track.numberOfBars() * bar;
    return std::max(length, bar);
}

void LooperEventPainter::draw(const CMidiTrack& track, bool drawBars, int gridStep)
{
    const int64_t bar = track.barLength();
    const int64_t beatsPerBar = track.numberOfBeatsPerBar();
    const int64_t shown = getTickLen(track);
    if (bar <= 0 || beatsPerBar <= 0 || shown <= 0)
        return; // a malformed meter: the background alone
    const int x = mRect.x, y = mRect.y, w = mRect.width, h = mRect.height;
    // From 72 pixels on, the top eighth is kept free of rows: h = 96 leaves H = 84, which six rows
    // share at 14 each.
    const int band = h >= 72 ? h >> 3 : 0;
    const int H = h - band;
    const NoteStatistics stats(track);
    const int minRows = mMinRows != 0 ? mMinRows : (band ? 6 : 4);
    const int R = std::max(stats.rows(), minRows);
    if (R <= 0)
        return;
    const int r = H / R;
    const int B = y + h - r - (H - r * R) / 2;

    if (drawBars) {
        for (int k = 0; k <= R; ++k) {
            const int Y = B + r - 1 - k * r;
            mGc.DrawLine(Point(x, Y), Point(x + w, Y), mColors->grid);
        }
        drawBeatBars(track, gridStep);
    }

    // Centres the used rows among the R drawn: 3 of 6 are lifted by two rows, leaving one free
    // above them.
    const int lift = ((R - stats.rows() + 1) / 2) * r;
    // Beats are counted from tick 0, so the ones before mFirstTick must be added for k to reach
    // the end of the window.
    const int64_t beatCount = (shown / bar) * beatsPerBar + (beatsPerBar * mFirstTick) / bar;
    for (const MfxEvent& e : track.mEvents) {
        // The product is taken in 64 bits: 1000 pixels times 3 million ticks already exceeds a
        // 32-bit int.
        const int xE = x + static_cast<int>(int64_t(w) * (e.mTime - mFirstTick) / shown);
        int value = 0;
        int range = 127;
        switch (e.mKind) {
        case MfxEvent::Note: {
            const int row = stats.rowOfKey(e.mKey);
            // A note still open runs to the end, not to 32-bit overflow.
            const int L = static_cast<int>(std::min<int64_t>(int64_t(e.mDuration) * w / shown, w));
            const Color* colors = mColors->notes[key_color_index(e.mKey)];
            const int T = B - lift - r * row;
            mGc.FillRect(Rect(xE, T, L, r), colors[0]);
            for (int64_t k = 0; k < beatCount; ++k) {
                const int xb = x + static_cast<int>(int64_t(w) * ((bar * k) / beatsPerBar - mFirstTick) / shown);
                // Strict on both sides, so a beat exactly at the note's start or end gets no tick.
                if (xE < xb && xb < xE + L) {
                    Color tick = colors[3];
                    if (k % beatsPerBar == 0)
                        tick.MultiplyBrightness(0.6f);
                    mGc.DrawLine(Point(xb, T), Point(xb, T + r - 1), tick);
                }
            }
            mGc.DrawLine(Point(xE, T), Point(xE + L, T), colors[1]);
            mGc.DrawLine(Point(xE, T), Point(xE, T + r), colors[1]);
            mGc.DrawLine(Point(xE + L - 1, T + r - 1), Point(xE + L - 1, T), colors[2]);
            mGc.DrawLine(Point(xE + L - 1, T + r - 1), Point(xE, T + r - 1), colors[2]);
            if (mTrace) {
                const MBT at(e.mTime, static_cast<int>(track.mTPQ));
                Zorvanta::zv_trace("%3d:%02d.%03d Note %02X %02X length %u:\t%d .. %d\n", at.measure, at.beat, at.tick,
                    e.mKey, e.mVelocity, e.mDuration, xE, xE + L);
            }
            continue;
        }
        case MfxEvent::KeyAft:
        case MfxEvent::ChanAft:
            value = e.mPressure;
            break;
        case MfxEvent::Control:
            if (e.mTime == mFirstTick)
                continue;
            value = e.mVelocity;
            break;
        case MfxEvent::Patch:
            value = e.mKey;
            break;
        case MfxEvent::Wheel:
            // Pitch wheel values run from -8192 to 8191; the shift makes them 0 to 16383, so a
            // wheel at rest draws a line of half height.
            value = e.mWheel + 8192;
            range = 16383;
            break;
        default:
            continue;
        }
        mGc.DrawLine(Point(xE, y + h - value * H / range), Point(xE, y + h), Color::Black);
    }
}

void LooperEventPainter::drawBeatBars(const CMidiTrack& track, int gridStep)
{
    const int64_t bar = track.barLength();
    const int64_t beatsPerBar = track.numberOfBeatsPerBar();
    const int64_t shown = getTickLen(track);
    // beatsPerBar and shown are divisors here; draw has already returned if either is not
    // positive.
    const int64_t beat = bar / beatsPerBar;
    if (beat <= 0)
        return; // fewer ticks to the bar than beats: no line has a place
    const int64_t N = shown / beat;

    int64_t linesPerBar = beatsPerBar;
    int64_t step = 0;
    if (gridStep != 0) {
        // gridStep counts 960 to the quarter note: 240 at 480 ticks per quarter is 120 ticks, or
        // 16 lines to a bar of 1920. A step that rounds to 0 falls back to beat lines.
        step = int64_t(gridStep) * track.mTPQ / 960;
        if (step != 0)
            linesPerBar = bar / step;
    }
    // A step longer than a bar gives 0, which would be a division by zero in the loop.
    linesPerBar = std::max<int64_t>(linesPerBar, 1);
    const int64_t s = linesPerBar / beatsPerBar;
    const int64_t count = step ? std::max<int64_t>(s, 1) * N : N;
    const int64_t firstLine = step ? mFirstTick / step : 0;

    Color barColor = mColors->grid;
    barColor.MultiplyBrightness(0.6f);
    Color beatColor = mColors->grid;
    beatColor.MultiplyBrightness(0.9f);
    Color subColor = mColors->grid;
    subColor.MultiplyBrightness(1.15f);
    const Color savedText = mGc.TextColor();
    mGc.SetTextColor(barColor.CopyWithBrightness(0.6f));

    // The numbers sit in a strip 12 pixels high at the top of the scale, so they are left out when
    // the drawing starts too close to it.
    const bool numbers = mRect.y > mScale.y + 11;
    const int64_t shownBars = (beatsPerBar - 1 + N) / beatsPerBar;
    for (int64_t i = 0; i <= count; ++i) {
        const int64_t j = i + firstLine;
        const int64_t tick = step ? step * j : bar * j / linesPerBar;
        const int lx = mRect.x + static_cast<int>(int64_t(mRect.width) * (tick - mFirstTick) / shown);
        if (lx < mScale.x || lx > mScale.Right())
            continue;
        const int64_t p = j % linesPerBar;
        const int64_t q = linesPerBar > beatsPerBar && s > 0 ? p % s : 0;
        const Color& color = p == 0 ? barColor : q == 0 ? beatColor : subColor;
        mGc.DrawLine(Point(lx, mScale.y), Point(lx, mScale.Bottom()), color);
        if (!numbers || q != 0)
            continue;
        const int64_t b = tick / beat;
        const int64_t barIndex = b / beatsPerBar;
        const int64_t beatInBar = b % beatsPerBar;
        char text[48];
        // Below nine beats each beat is labelled, the third of bar 2 as "2.3"; from there on just
        // the bars, and above 40 bars every other one: 1, 3, 5.
        if (N < 9)
            std::snprintf(text, sizeof text, "%d.%d", int(barIndex + 1), int(beatInBar + 1));
        else if (beatInBar == 0 && (shownBars <= 40 || barIndex % 2 == 0))
            std::snprintf(text, sizeof text, "%d", int(barIndex + 1));
        else
            continue;
        mGc.DrawString(text, Rect::FromCorners(lx + 2, mScale.y, lx + 80, mScale.y + 12), 4);
    }
    mGc.SetTextColor(savedText);
}

namespace Zorvanta {

void EventViewController::ConnectToView(Pane* view)
{
    // Changing views needs DisconnectFromView first, or the old view would keep this object as its
    // listener.
    ZV_ASSERT(mView == 0);
    mView = view;
    if (mView)
        mView->AddMouseListener(this);
}

void EventViewController::DisconnectFromView()
{
    if (mView)
        mView->RemoveMouseListener(this);
    mView = nullptr;
}

void EventViewController::mouseDrag(MouseEvent&)
{
    if (mOwner)
        mOwner->DoPatternDrag();
}

LooperEventPainter::Colors EventViewColors(bool dimmed, bool faded, Color* outer, Color* inner)
{
    LooperEventPainter::Colors colors;
    colors.background = Color(221, 221, 170);
    colors.grid = Color(204, 204, 153);
    Color outerFrame(119, 119, 102);
    Color innerFrame(204, 204, 170);
    if (dimmed) {
        // Done before the loop below, because the note colours are mixed with this darkened
        // background.
        colors.background.MultiplyBrightness(0.7f);
        outerFrame.MultiplyBrightness(0.9f);
        innerFrame.MultiplyBrightness(0.75f);
        colors.grid.MultiplyBrightness(0.75f);
    }
    for (int g = 0; g < 6; ++g) {
        for (int c = 0; c < 4; ++c) {
            const uint32_t v = colorEvent[g][c];
            Color color((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
            if (dimmed)
                color.MultiplyBrightness(0.75f);
            if (dimmed || faded)
                color.MixWithColor(colors.background, 0.6f);
            colors.notes[g][c] = color;
        }
    }
    if (outer)
        *outer = outerFrame;
    if (inner)
        *inner = innerFrame;
    return colors;
}

void DrawLooperEvents(GraphicsContext& gc, Size bounds, const EventViewState& state)
{
    AbstractLooper* player = state.player;
    const bool dimmed = player && (player->isThru() || !player->isEnabled());
    const bool faded = !dimmed && state.qel
        && state.qel->GetPar(kQelPatternMode) != LooperLibraryController::kLibraryPatternMode;
    Color outer;
    Color inner;
    const LooperEventPainter::Colors colors = EventViewColors(dimmed, faded, &outer, &inner);

    const Rect b(0, 0, bounds.width, bounds.height);
    gc.FillRect(b, colors.background);
    gc.DrawRect(b, outer);
    const Rect inset(1, 1, bounds.width - 2, bounds.height - 2);
    gc.DrawRect(inset, inner);
    if (!player)
        return;
    LooperEventPainter painter(gc, inset, colors);
    player->DrawEvents(painter);
    // The cursor is an offset from the left of the inset; a negative one, or one beyond its width,
    // is not drawn.
    if (state.cursor >= 0 && state.cursor < inset.width)
        gc.DrawLine(Point(inset.x + state.cursor, inset.y), Point(inset.x + state.cursor, inset.Bottom()), Color::Black);
    if (player->getPattern().IsEmpty()) {
        if (Ref<Bitmap> image = CreateBitmap("select-pattern"))
            gc.DrawBitmap(inset.Origin(), image.get());
    }
}

} // namespace Zorvanta
