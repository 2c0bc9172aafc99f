/*
 * Paints the song timeline from a SongTrackView, and the preview strip from a PreviewStripState.
 * DrawSongTrack chooses one palette, fills the background and then paints the pattern lane, the
 * chord lane, the cursor and the frames, so later layers cover earlier ones. Fragments pass
 * through collectPatternDrawInfo into parallel vectors and then through createPatternShape; the
 * drag clip takes the same path because it reads like a track. Ticks become columns through
 * TickToX, so Layout, the scroll and the visible ticks must be set before anything is drawn. The
 * chord lane also produces the hit boxes.
 */
#include "editor/SongTrackDrawing.h"

#include "base/LogFile.h"
#include "base/StreamBuffer.h"
#include "editor/EventPainter.h"
#include "looper/CLooper.h"
#include "looper/ChordTrack.h"
#include "ui/Bitmap.h"
#include "ui/ChordView.h"
#include "ui/GraphicsContext.h"

#include <algorithm>

namespace Zorvanta {

namespace {

constexpr int kSongPatternMode = 2;
constexpr int kChamfer = 3;
constexpr int kDragLift = 4;
constexpr int kChordTextWidth = 100;
// One quarter note on either side of the visible span, so a chord that starts just left of the
// view still shows the rest of its name.
constexpr long kChordMargin = 960;
// Bounds the outline of a long fragment with a tiny loop: at most 6 * 4096 + 8 = 24584 points are
// reserved.
constexpr long kMostNotches = 4096;

const Color kSelectionFill(255, 255, 204);
const Color kDragFill(245, 245, 194);
const Color kSelectedOutline(64, 64, 64);
const Color kOutline(128, 128, 128);

struct Palette {
    Color background;
    Color outerFrame;
    Color innerFrame;
    LooperEventPainter::Colors painter;
};

// The base colours, dimmed or faded, and the painter's over them.
Palette MakePalette(bool dimmed, bool faded)
{
    Palette p;
    p.background = Color(221, 221, 170);
    p.outerFrame = Color(119, 119, 102);
    p.innerFrame = Color(204, 204, 170);
    Color grid(204, 204, 153);
    // Dimming wins over fading. Both callers compute faded as false when dimmed is true, so the
    // two never add up.
    if (dimmed) {
        p.outerFrame.MultiplyBrightness(0.9f);
        p.innerFrame.MultiplyBrightness(0.75f);
        p.background.MultiplyBrightness(0.7f);
        grid.MultiplyBrightness(0.75f);
    } else if (faded) {
        p.background.MultiplyBrightness(0.95f);
    }
    // Copied only after the adjustments above, so the painter's background is the same colour as
    // the pane's.
    p.painter.background = p.background;
    p.painter.grid = grid;
    for (int g = 0; g < 6; ++g) {
        for (int c = 0; c < 4; ++c) {
            // A table entry packs its colour as 0xRRGGBB; 0x804020, for instance, would become
            // Color(128, 64, 32).
            const uint32_t v = colorEvent[g][c];
            Color color((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
            if (dimmed)
                color.MultiplyBrightness(0.75f);
            // Faded notes are mixed with the background after it was itself faded, so they recede
            // towards the colour really behind them.
            if (faded)
                color.MixWithColor(p.background, 0.5f);
            p.painter.notes[g][c] = color;
        }
    }
    return p;
}

// One pass of a fragment's pattern in song ticks: its whole bars at the loop's own
// resolution, so half and double tempo and any meter keep their true length.
long LoopLength(const CMidiTrack& loop)
{
    // Avoids dividing by zero. The 0 tells collectPatternDrawInfo to keep the outline and drop the
    // events.
    if (loop.mTPQ <= 0)
        return 0;
    // Multiplies before dividing, so nothing is lost to rounding early. Two bars of 1920 loop
    // ticks at 480 per quarter give 2 * 1920 * 960 / 480 = 7680 song ticks.
    return loop.numberOfBars() * loop.barLength() * 960 / static_cast<long>(loop.mTPQ);
}

void FillShape(GraphicsContext& gc, const std::vector<Point>& shape, const Color& color)
{
    Ref<Brush> brush = Brush::Create(color);
    gc.FillPolygon(shape.data(), static_cast<int>(shape.size()), brush.get());
}

void OutlineShape(GraphicsContext& gc, const std::vector<Point>& shape, const Color& color)
{
    Ref<Pen> pen = Pen::Create(color);
    gc.DrawPolygon(shape.data(), static_cast<int>(shape.size()), pen.get());
}

// A meter track for the beat bars and the grid: no events, the knobs' meter.
CMidiTrack MeterTrack(const SongTrackView& view, const std::vector<CMidiTrack>& laidOut)
{
    CMidiTrack meter;
    if (!laidOut.empty()) {
        // A laid-out track lends its other settings; its events go, or the last fragment would be
        // painted a second time with the beat bars.
        meter = laidOut.back();
        meter.Clear();
        meter.mEvents.clear();
    } else if (view.songTrack) {
        view.songTrack->ProcessToTrack(meter, view.scroll, view.scroll + view.visibleTicks);
    }
    // Song ticks, whatever the copied track's resolution.
    meter.mTPQ = 960;
    meter.mNumerator = static_cast<int16_t>(view.meterNumerator);
    meter.mDenominator = static_cast<int16_t>(view.meterDenominator);
    meter.mMeter3 = meter.mDenominator;
    return meter;
}

// Without a song track: what the song player plays over the visible bars, read back from
// the Standard MIDI File it writes.
void DrawPlayerTrack(LooperEventPainter& painter, const SongTrackView& view)
{
    if (!view.songPlayer)
        return;
    // A whole note is 3840 ticks, so 6/8 gives 3840 / 8 * 6 = 2880 per bar, and 15360 visible
    // ticks hold 5 whole bars. The max and the bar > 0 test keep both divisions away from zero.
    const long bar = 3840L / std::max(view.meterDenominator, 1) * view.meterNumerator;
    const int bars = bar > 0 ? static_cast<int>(view.visibleTicks / bar) : 0;
    StreamBuffer buffer;
    MemoryStream out(buffer);
    if (!view.songPlayer->SaveTrack(out, bars))
        return;
    CMidiTrack track;
    try {
        // The bytes just written are wrapped in a second buffer, so that loading has its own
        // stream and begins at the start of the file.
        StreamBuffer written(buffer.GetBuffer(), buffer.GetSize());
        MemoryStream in(written);
        if (track.Load(in, nullptr, nullptr) != 0)
            return;
    } catch (const StreamBufferException&) {
        // An unreadable file leaves the lane without events; the exception must not escape into
        // the rest of the paint.
        return;
    }
    painter.Draw(track, view.grid);
}

// Paints selection fills first, then beat bars and events, then outlines, and the drag image over
// all of it. infos, laidOut, loops and shapes share one index per fragment.
void DrawPatternLane(GraphicsContext& gc, const SongTrackView& view, const Palette& palette, bool faded)
{
    const Rect& P = view.patternLane;
    LooperEventPainter painter(gc, P, palette.painter);
    painter.SetScaleRect(view.track);
    painter.SetLocators(view.scroll, static_cast<int>(view.visibleTicks));
    if (!view.songTrack) {
        DrawPlayerTrack(painter, view);
        return;
    }
    const MutablePatternTrack& track = *view.songTrack;
    // Takes the largest row count over the whole song, not just the visible fragments, and at
    // least 6, so the minimum stays the same while scrolling.
    int rows = 6;
    for (size_t i = 0; i < track.FragmentCount(); ++i)
        rows = std::max(rows, painter.CalcNumRows(track.GetFragment(i)));
    painter.SetMinimumNumberOfLines(rows);

    const long from = view.scroll;
    const long to = view.scroll + view.visibleTicks;
    std::vector<PatternDrawInfo> infos;
    std::vector<CMidiTrack> laidOut;
    std::vector<CMidiTrack> loops;
    collectPatternDrawInfo(track, from, to, view.patternSelection, infos, laidOut, loops);
    std::vector<std::vector<Point>> shapes;
    shapes.reserve(infos.size());
    for (const PatternDrawInfo& info : infos)
        shapes.push_back(createPatternShape(view, info, 0));
    // In the faded state a selected fragment is told apart by its darker outline alone.
    if (!faded) {
        for (size_t i = 0; i < infos.size(); ++i) {
            if (infos[i].selected)
                FillShape(gc, shapes[i], kSelectionFill);
        }
    }
    // The event-free meter track puts down the beat bars and grid once. The fragments follow with
    // DrawNoBarBeats, which would otherwise repaint the bars over events already drawn.
    painter.Draw(MeterTrack(view, laidOut), view.grid);
    for (const CMidiTrack& events : laidOut)
        painter.DrawNoBarBeats(events);
    for (size_t i = 0; i < infos.size(); ++i)
        OutlineShape(gc, shapes[i], infos[i].selected ? kSelectedOutline : kOutline);

    if (!view.dragClip || view.dragClip->FragmentCount() == 0)
        return;
    LooperEventPainter::Colors dragColors = palette.painter;
    for (auto& group : dragColors.notes) {
        for (Color& c : group)
            c.MixWithColor(palette.background, 0.6f);
    }
    // The events are lifted by the same 4 pixels as the shapes below (yOffset of -kDragLift);
    // change one and the notes leave their outlines. The shared row count keeps both painters on
    // the same minimum.
    LooperEventPainter drag(gc, Rect(P.x, P.y - kDragLift, P.width, P.height), dragColors);
    drag.SetScaleRect(view.track);
    drag.SetLocators(view.scroll, static_cast<int>(view.visibleTicks));
    drag.SetMinimumNumberOfLines(rows);
    // collectPatternDrawInfo appends, so the song's own fragments have to be removed before the
    // clip's are collected.
    infos.clear();
    laidOut.clear();
    loops.clear();
    collectPatternDrawInfo(*view.dragClip, from, to, nullptr, infos, laidOut, loops);
    shapes.clear();
    for (const PatternDrawInfo& info : infos) {
        shapes.push_back(createPatternShape(view, info, -kDragLift));
        FillShape(gc, shapes.back(), kDragFill);
    }
    for (const CMidiTrack& events : laidOut)
        drag.DrawNoBarBeats(events);
    for (const std::vector<Point>& shape : shapes)
        OutlineShape(gc, shape, kOutline);
}

// One chord's name in its text rectangle; r keeps the rectangle.
void DrawChordName(GraphicsContext& gc, const Kord& chord, const Rect& r, const Color& color)
{
    ChordDrawer drawer(false);
    drawer.SetChord(chord);
    drawer.SetTextColor(color);
    Rect extent = r;
    drawer.DrawChord(gc, extent);
}

// Draws chords (from the list's first index `first`) in the lane lifted by yOffset,
// from the last to the first; records their boxes when boxes is given.
void DrawChordRow(GraphicsContext& gc, const SongTrackView& view, const std::vector<std::pair<long, Kord>>& chords,
    int first, int yOffset, bool dragImage, bool dimmed, std::vector<DrawChordInfo>* boxes)
{
    const Rect& K = view.chordLane;
    const Color text = dragImage ? kOutline : Color::Black;
    // The test reads n before the decrement, so the body sees size - 1 down to 0 and an empty list
    // is skipped without the unsigned index wrapping.
    for (size_t n = chords.size(); n-- > 0;) {
        const auto& [tick, chord] = chords[n];
        const int x = view.TickToX(tick);
        const int right = n + 1 < chords.size() ? view.TickToX(chords[n + 1].first) - 1 : K.Right();
        // The name stops before the next chord. With chords at columns 100 and 150, right is 149
        // and the width is min(100, 149 - 101) = 48. Chords in neighbouring columns would give a
        // negative width, hence the floor of 0.
        const int width = std::max(0, std::min(kChordTextWidth, right - (x + 1)));
        const Rect textRect(x + 1, K.y + 1 + yOffset, width, K.height - 2);
        DrawChordName(gc, chord, textRect, text);
        // Reaches 5 pixels above the text and 7 below it. In the example of columns 100 and 150
        // the box is 50 wide and ends where the next one begins, so hit areas do not overlap.
        const Rect box(x, textRect.y - 5, width + 2, textRect.height + 12);
        if (boxes)
            boxes->push_back({static_cast<int>(tick), chord, box, first + static_cast<int>(n)});
        // Chords of the drag image all count as selected. Otherwise the list position plus first
        // is the chord track's index, which is what the selection holds.
        const bool selected = dragImage
            || (view.chordSelection && view.chordSelection->count(first + static_cast<int>(n)) != 0);
        if (!selected)
            continue;
        // A dimmed lane marks the selection with a frame only, so the name drawn above stays
        // visible and is not repeated.
        if (dimmed) {
            gc.DrawRect(box, Color(32, 32, 32));
            continue;
        }
        gc.FillRect(box, dragImage ? kDragFill : kSelectionFill);
        // The fill has just covered the name, so it is drawn again on top.
        DrawChordName(gc, chord, textRect, text);
        gc.DrawRect(box, dragImage ? Color(192, 192, 192) : kOutline);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// SongTrackView

void SongTrackView::Layout(const Rect& b)
{
    bounds = b;
    track = Rect(b.x + 1, b.y + 1, b.width - 2, b.height - 2);
    const Rect& T = track;
    // Shares the height left after 32 pixels of ruler and gaps. A pane 300 high has a track of 298
    // and half = 133: the chord lane covers 19 to 152 and the pattern lane 158 to 291. With an odd
    // remainder the pattern lane gets the extra pixel.
    const int half = (T.height - 32) / 2;
    ruler = Rect(T.x + 12, T.y, T.width - 24, 12);
    chordLane = Rect(T.x + 12, T.y + 18, T.width - 24, half);
    patternLane = Rect(T.x + 12, T.y + 24 + half, T.width - 24, T.height - half - 32);
    origin = T.x + 12;
    width = T.width - 24;
}

int SongTrackView::TickToX(long tick) const
{
    if (visibleTicks == 0)
        return 0;
    // Far-off ticks of a damaged song stay far off instead of wrapping into view.
    constexpr long kFar = 1L << 24;
    constexpr long kFarTicks = 1L << 40;
    // Clamping the tick before the multiplication keeps d * width from overflowing; clamping the
    // result afterwards makes it fit an int.
    const long d = std::clamp<long>(tick, -kFarTicks, kFarTicks) - scroll;
    // With origin 13, width 574, scroll 0 and 15360 visible ticks, tick 960 gives 960 * 574 /
    // 15360 = 35, so column 48. XToTick(48) returns 936: a round trip is only exact to about a
    // pixel, so exact ticks need snapping.
    return static_cast<int>(std::clamp<long>(d * width / visibleTicks + origin, -kFar, kFar));
}

long SongTrackView::XToTick(int x) const
{
    if (width == 0)
        return scroll;
    return static_cast<long>(x - origin) * visibleTicks / width + scroll;
}

bool SongTrackView::Dimmed() const
{
    return songPlayer && (songPlayer->isThru() || !songPlayer->isEnabled());
}

bool SongTrackView::Faded() const
{
    return !Dimmed() && (!hasEngineControl || patternMode != kSongPatternMode);
}

// ---------------------------------------------------------------------------------------
// Fragments

void collectPatternDrawInfo(const APatternTrack& track, long from, long to, const std::set<int>* selection,
    std::vector<PatternDrawInfo>& infos, std::vector<CMidiTrack>& laidOut, std::vector<CMidiTrack>& loops)
{
    const size_t count = track.FragmentCount();
    // FragmentAt gives the first index to look at; when it is not below the count, nothing is
    // collected.
    for (size_t i = track.FragmentAt(from, nullptr); i < count; ++i) {
        const APatternTrack::FragmentInfo f = track.GetFragmentInfo(i);
        CMidiTrack loop = track.GetFragment(i);
        PatternDrawInfo info;
        info.start = f.begin;
        info.end = f.begin + f.length;
        info.loopLength = LoopLength(loop);
        info.selected = selection && selection->count(static_cast<int>(i)) != 0;
        info.velocityOffset = f.velop;
        CMidiTrack events;
        track.GetFragmentCopy(i, events);
        if (info.loopLength <= 0) {
            // A damaged or empty pattern: its outline alone shows where it lies.
            events.mEvents.clear();
#ifndef NDEBUG
            zv_trace("fragment %zu at %ld has no loop length\n", i, f.begin);
#endif
        }
        // Each fragment adds one entry to all three vectors, even without a usable loop, because
        // callers match them by index.
        infos.push_back(info);
        laidOut.push_back(std::move(events));
        loops.push_back(std::move(loop));
        // Tested after the push, so the fragment that crosses the end of the span is included. It
        // relies on fragments being in time order.
        if (info.end > to)
            break;
    }
}

// Runs round the shape once: up the left side, along the top to the right, down, and back along
// the bottom.
std::vector<Point> createPatternShape(const SongTrackView& view, const PatternDrawInfo& info, int yOffset)
{
    const Rect& P = view.patternLane;
    const int top = P.y + yOffset;
    const int bottom = top + P.height;
    const int x1 = view.TickToX(info.start);
    const int x2 = view.TickToX(info.end);
    const long length = info.end - info.start;
    long n = 0;
    bool exact = false;
    if (info.loopLength > 0 && length > 0) {
        // Counts the loop boundaries strictly inside the fragment. Length 7680 with loop 3840
        // gives n = 1 and exact, so 14 points; length 5760 also gives n = 1 but is not exact, so
        // 12 points.
        n = (length - 1) / info.loopLength;
        exact = length % info.loopLength == 0;
        // No more notches than the passes a fragment ever plays.
        if (n > kMostNotches) {
            n = kMostNotches;
            exact = false;
        }
    }
    std::vector<Point> points;
    points.reserve(static_cast<size_t>(6 * n + 8));
    points.emplace_back(x1 + kChamfer, bottom);
    points.emplace_back(x1, bottom - kChamfer);
    points.emplace_back(x1, top + kChamfer);
    points.emplace_back(x1 + kChamfer, top);
    for (long k = 1; k <= n; ++k) {
        const int xk = view.TickToX(info.start + k * info.loopLength);
        points.emplace_back(xk - kChamfer, top);
        points.emplace_back(xk, top + kChamfer);
        points.emplace_back(xk + kChamfer, top);
    }
    if (exact) {
        points.emplace_back(x2 - kChamfer, top);
        points.emplace_back(x2, top + kChamfer);
        points.emplace_back(x2, bottom - kChamfer);
        points.emplace_back(x2 - kChamfer, bottom);
    } else {
        // The fragment stops in the middle of a pass, so its right side is cut straight instead of
        // chamfered.
        points.emplace_back(x2, top);
        points.emplace_back(x2, bottom);
    }
    // Goes from right to left to continue the path from the right edge; in ascending order the
    // outline would cross itself.
    for (long k = n; k >= 1; --k) {
        const int xk = view.TickToX(info.start + k * info.loopLength);
        points.emplace_back(xk + kChamfer, bottom);
        points.emplace_back(xk, bottom - kChamfer);
        points.emplace_back(xk - kChamfer, bottom);
    }
    return points;
}

// ---------------------------------------------------------------------------------------
// Chords

void drawChords(GraphicsContext& gc, const SongTrackView& view, bool dimmed, std::vector<DrawChordInfo>& boxes,
    int& firstDrawnChord)
{
    // Cleared before the early return, so a missing chord track leaves no old boxes to be hit.
    boxes.clear();
    if (!view.chordTrack)
        return;
    const long from = view.scroll - kChordMargin;
    const long to = view.scroll + view.visibleTicks + kChordMargin;
    std::vector<std::pair<long, Kord>> chords;
    firstDrawnChord = view.chordTrack->GetChords(from, to, chords);
    // Names start in the lane and never run into the frame margins.
    Region saved;
    gc.GetClipping(saved);
    // The clip rectangle is shifted by the context's origin, while the drawing calls use pane
    // coordinates as they are.
    gc.IntersectClipping(view.track.Moved(gc.GetOrigin()));
    DrawChordRow(gc, view, chords, firstDrawnChord, 0, false, dimmed, &boxes);
    // The controller hits the boxes in chord order.
    std::reverse(boxes.begin(), boxes.end());

    const bool anySelected = view.chordSelection && !view.chordSelection->empty();
    // The insertion mark shows only while no chord is selected, and a negative position means
    // there is none.
    if (!anySelected && view.emptyChordPosition >= 0) {
        const Rect& K = view.chordLane;
        const Rect box(view.TickToX(view.emptyChordPosition) + 1, K.y + K.height / 4, 20, K.height / 2);
        if (!dimmed)
            gc.FillRect(box, kSelectionFill);
        gc.DrawRect(box, dimmed ? Color(32, 32, 32) : kOutline);
    }
    if (view.dragClip && !view.dragClip->Chords().empty()) {
        std::vector<std::pair<long, Kord>> dragged;
        view.dragClip->GetChords(from, to, dragged);
        // Gets no boxes vector, so dragged chords never become hit areas.
        DrawChordRow(gc, view, dragged, 0, -kDragLift, true, dimmed, nullptr);
    }
    // Needed by the caller: the pane's outer frame, drawn later, lies one pixel outside the track
    // and would be clipped away.
    gc.SetClipping(saved);
}

// ---------------------------------------------------------------------------------------
// The timeline

void DrawSongTrack(
    GraphicsContext& gc, const SongTrackView& view, std::vector<DrawChordInfo>& boxes, int& firstDrawnChord)
{
    const bool dimmed = view.Dimmed();
    const bool faded = view.Faded();
    const Palette palette = MakePalette(dimmed, faded);
    const Rect& T = view.track;
    const Rect& U = view.ruler;

    gc.FillRect(view.bounds, palette.background);
    // Widened by the ruler's height on each side, which matches the 12-pixel margins: a ruler from
    // 13, 574 wide, gives a band from 1, 598 wide, the full track.
    gc.FillRect(Rect(U.x - U.height, U.y, U.width + 2 * U.height, U.height), palette.background.CopyWithBrightness(1.125f));

    DrawPatternLane(gc, view, palette, faded);
    drawChords(gc, view, dimmed, boxes, firstDrawnChord);

    const int x = view.TickToX(view.cursor);
    // The marker is a triangle reaching 7 pixels to the left and 8 to the right, so it is still
    // drawn when the cursor sits just outside the track.
    if (x >= T.x - 7 && x <= T.Right() + 7) {
        Color marker = Color::Black;
        if (faded)
            marker.MixWithColor(palette.background, 0.25f);
        const Point triangle[3] = {Point(x - 7, T.y), Point(x + 8, T.y), Point(x, T.y + 10)};
        Ref<Brush> brush = Brush::Create(marker);
        Ref<Pen> pen = Pen::Create(marker);
        gc.FillPolygon(triangle, 3, brush.get());
        gc.DrawPolygon(triangle, 3, pen.get());
        gc.DrawLine(Point(x, T.y), Point(x, T.y + T.height), marker);
    }
    if (view.flyingTickX >= T.x && view.flyingTickX < T.Right())
        gc.DrawLine(Point(view.flyingTickX, T.y), Point(view.flyingTickX, T.y + T.height), kSelectedOutline);

    gc.DrawRect(view.bounds, palette.outerFrame);
    gc.DrawRect(T, palette.innerFrame);
    // A band whose corners coincide has no area yet and is not shown.
    if (view.bandActive && view.bandCorner != view.bandAnchor) {
        gc.DrawRect(Rect::FromCorners(view.bandAnchor.x, view.bandAnchor.y, view.bandCorner.x, view.bandCorner.y),
            Color(160, 160, 160));
    }
}

// ---------------------------------------------------------------------------------------
// The preview strip

void DrawPreviewStrip(GraphicsContext& gc, Size bounds, const PreviewStripState& state)
{
    AbstractLooper* player = state.player;
    // The same test as SongTrackView::Dimmed, made on the preview player; without a player the
    // strip is never dimmed.
    const bool dimmed = player && (player->isThru() || !player->isEnabled());
    const bool faded = !dimmed && state.inactive;
    const Palette palette = MakePalette(dimmed, faded);
    const Rect b(0, 0, bounds.width, bounds.height);
    gc.FillRect(b, palette.background);
    gc.DrawRect(b, palette.outerFrame);
    const Rect inner(1, 1, bounds.width - 2, bounds.height - 2);
    gc.DrawRect(inner, palette.innerFrame);
    if (!player)
        return;
    LooperEventPainter painter(gc, inner, palette.painter);
    player->DrawEvents(painter);
    if (state.cursorX >= inner.x && state.cursorX < inner.Right())
        gc.DrawLine(Point(state.cursorX, inner.y), Point(state.cursorX, inner.Bottom()), Color::Black);
    if (player->getPattern().IsEmpty()) {
        if (Ref<Bitmap> image = CreateBitmap("select-pattern"))
            gc.DrawBitmap(inner.Origin(), image.get());
    }
}

} // namespace Zorvanta
