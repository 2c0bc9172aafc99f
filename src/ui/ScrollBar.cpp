/*
 * Turns presses, drags, wheel turns and timer ticks into a position that stays within the range.
 * SetInfo first makes the range consistent, and the geometry and clamping rely on that. A press on
 * a button or the track moves once through moveOnce and, if that changed anything, starts
 * mStarter, which hands over to mRepeat; the release ends both. Since ticks carry no event, they
 * work from the direction, the pressed button and the last pointer position that HandleMouse left
 * behind.
 */
#include "ui/ScrollBar.h"

#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

#include <algorithm>
#include <cstdint>

namespace Zorvanta {

ScrollBar::ScrollBar()
{
    mColors.c[0] = colorTable.get_color(1);
    mColors.c[1] = colorTable.get_color(2);
    mColors.c[2] = Color::Black;
    mColors.c[3] = colorTable.get_color(4);
    mColors.c[4] = colorTable.get_color(3);
    mColors.c[5] = Color::Black;
    mColors.c[6] = colorTable.get_color(2);
    mColors.c[7] = Color::Black;
}

// Stops both timers while the pane still exists. This also raises the scroll-end event, even when
// nothing was repeating, so end listeners may be called during destruction.
void ScrollBar::BeforeDestroy()
{
    endRepeatingScroll();
    Pane::BeforeDestroy();
}

// Range and position.

int ScrollBar::snap(int p) const
{
    const int step = mInfo.step;
    // Multiples count from 0, not from min: with a step of 20, 29 gives 20 and 30 gives 40. The
    // 64-bit sum keeps a position near the int limit from overflowing.
    return static_cast<int>((int64_t(p) + step / 2) / step * step);
}

int ScrollBar::clamp(int p) const
{
    if (p < mInfo.min)
        return mInfo.min;
    // SetInfo keeps the page within max − min, so this result is not below min.
    if (int64_t(p) + mInfo.page > mInfo.max)
        return mInfo.max - mInfo.page;
    return p;
}

int ScrollBar::validatePosition(int position, bool snapIt) const
{
    // Clamping comes last so that the end stays reachable even off the step grid: with max 120,
    // page 90 and step 20, position 35 snaps to 40 and is clamped to 30.
    return clamp(snapIt ? snap(position) : position);
}

void ScrollBar::SetInfo(const Info& info)
{
    mInfo = info;
    // Snapping divides by the step.
    mInfo.step = std::max(1, mInfo.step);
    const int step = mInfo.step;
    // The order matters: max is rounded with the corrected step, the page is cut to the new range,
    // and the position is checked against both. With a step of 20, max 105 becomes 120.
    mInfo.max = static_cast<int>(int64_t(step) * ((int64_t(mInfo.max) + step - 1) / step));
    if (mInfo.max < mInfo.min + step)
        mInfo.max = mInfo.min + step;
    if (mInfo.page > mInfo.max - mInfo.min)
        mInfo.page = mInfo.max - mInfo.min;
    mPosition = validatePosition(mPosition, true);
    Invalidate();
}

void ScrollBar::SetPosition(int position, bool snapIt)
{
    const int p = validatePosition(position, snapIt);
    if (p == mPosition)
        return;
    mPosition = p;
    Invalidate();
}

// Takes the position as given, so callers validate it first. It is stored before the event so that
// listeners read the new value from GetPosition.
void ScrollBar::store(int position)
{
    mPosition = position;
    mScroll(this);
    Invalidate();
}

void ScrollBar::EnsureVisible(int p)
{
    if (mPosition <= p) {
        if (int64_t(p) + mInfo.step <= int64_t(mPosition) + mInfo.page)
            return;
        // Puts the end of the step at the end of the page: with step 20 and page 100, showing 120
        // from position 0 scrolls to 40.
        mPosition = validatePosition(p + mInfo.step - mInfo.page, true);
    } else {
        mPosition = validatePosition(p, true);
    }
    mScroll(this);
    Invalidate();
}

void ScrollBar::SetColors(const Colors& colors)
{
    mColors = colors;
    Invalidate();
}

// Geometry.

Rect ScrollBar::buttonUpRect() const
{
    const int s = std::min(Width(), Height());
    return Rect(0, 0, s, s);
}

Rect ScrollBar::buttonDownRect() const
{
    const int w = Width();
    const int h = Height();
    return IsHorizontal() ? Rect(w - h, 0, h, h) : Rect(0, h - w, w, w);
}

// The length pos2pixel scales to. A bar 17 wide and 100 high gives 68, two more than dragLength;
// thumbRect starts the thumb on the up button's last pixel row.
int ScrollBar::trackLength() const { return IsHorizontal() ? Width() - 2 * Height() + 2 : Height() - 2 * Width() + 2; }

int ScrollBar::dragLength() const { return IsHorizontal() ? Width() - 2 * Height() : Height() - 2 * Width(); }

int ScrollBar::pos2pixel(int position) const
{
    const int L = trackLength();
    const int64_t range = int64_t(mInfo.max) - mInfo.min;
    if (range <= 0)
        return 0;
    return static_cast<int>(std::min<int64_t>(L, (int64_t(position) - mInfo.min) * L / range));
}

Rect ScrollBar::thumbRect() const
{
    const int w = Width();
    const int h = Height();
    const int a = pos2pixel(mPosition);
    const int b = pos2pixel(mPosition + mInfo.page);
    // The minimum keeps the thumb usable in a long range, and the cap below keeps it off the far
    // button. On a 17 by 100 bar with max 2000, page 100 and position 1900, the thumb would be 4
    // pixels long at 80; it becomes 15 long at 68 and ends at 83, where the button begins.
    const int t = std::max(b - a, kMinimumThumb);
    if (IsHorizontal())
        return Rect(std::min(a + h - 1, w - h - t), 0, t, h);
    return Rect(0, std::min(a + w - 1, h - w - t), w, t);
}

int ScrollBar::directionTo(Point p) const
{
    const Rect thumb = thumbRect();
    const int start = IsHorizontal() ? thumb.x : thumb.y;
    const int size = IsHorizontal() ? thumb.width : thumb.height;
    const int c = along(p);
    if (c < start)
        return -1;
    if (c >= start + size)
        return +1;
    return 0;
}

// Mouse and repeats.

bool ScrollBar::moveOnce()
{
    const int amount = mArrowPress ? mInfo.step : mInfo.page;
    const int p = validatePosition(static_cast<int>(int64_t(mPosition) + int64_t(amount) * mDirection), true);
    // At the end of the range this answer keeps a press from starting the repeat.
    if (p == mPosition)
        return false;
    store(p);
    return true;
}

void ScrollBar::HandleMouse(MouseEvent& e)
{
    // Kept for repeatScroll, which runs from a timer and has no event to ask.
    mLastPoint = e.position;
    switch (e.type) {
    case kMouseDown:
        // A bar too short for its buttons has no length to drag the thumb along.
        if (thumbRect().Contains(e.position) && dragLength() > 0) {
            mDragging = true;
            mDragStartPosition = mPosition;
            mDragStartPoint = e.position;
            break;
        }
        mDirection = 0;
        mArrowPress = false;
        if (buttonUpRect().Contains(e.position)) {
            mDirection = -1;
            mArrowPress = true;
            mPressedButton = buttonUpRect();
        } else if (buttonDownRect().Contains(e.position)) {
            mDirection = +1;
            mArrowPress = true;
            mPressedButton = buttonDownRect();
        } else {
            mDirection = directionTo(e.position);
        }
        if (mDirection != 0) {
            // endRepeatingScroll clears mDirection, so the direction is put back from this copy
            // before the new repeat starts.
            const int direction = mDirection;
            if (moveOnce()) {
                if (mRepeating)
                    endRepeatingScroll();
                mDirection = direction;
                mRepeating = true;
                mStarter.Start(*this, kRepeatDelayMs);
            }
        }
        break;
    case kMouseDrag:
        if (mDragging) {
            const int L = dragLength();
            if (L > 0) {
                const int d = along(e.position) - along(mDragStartPoint);
                // Measured from the press rather than the last event, so rounding does not add up.
                // With a drag length of 66 and a range of 1320, 10 pixels move the position by
                // 200.
                const int64_t moved = int64_t(d) * (int64_t(mInfo.max) - mInfo.min) / L;
                const int p = clamp(static_cast<int>(
                    std::clamp<int64_t>(mDragStartPosition + moved, INT32_MIN, INT32_MAX)));
                if (p != mPosition)
                    store(p);
            }
        }
        break;
    case kMouseUp:
        if (mDragging) {
            mDragging = false;
            // The drag left the position unsnapped; with a step of 20, a release at 247 settles at
            // 240.
            const int p = validatePosition(mPosition, true);
            if (p != mPosition)
                store(p);
            mScrollEnd(this);
        }
        if (mRepeating)
            endRepeatingScroll();
        break;
    case kMouseWheel:
        // SetPosition is silent, so both events are raised by hand, even when the position was
        // already at its limit.
        SetPosition(static_cast<int>(int64_t(mPosition) + int64_t(e.wheelDelta) * mInfo.step), true);
        mScroll(this);
        mScrollEnd(this);
        break;
    default:
        break;
    }
    Pane::HandleMouse(e);
}

void ScrollBar::startRepeatingScroll()
{
    if (mDirection == 0)
        return;
    // The first repeat comes at once, so a held press moves at 0, 500, 600 and 700 ms. Stopping
    // mStarter makes it fire once per press.
    mRepeat.Start(*this, kRepeatPeriodMs);
    mStarter.Stop(*this);
    repeatScroll();
}

void ScrollBar::repeatScroll()
{
    if (!mRepeating || mDirection == 0)
        return;
    // Returning leaves the timer running, so scrolling resumes when the pointer comes back onto
    // the arrow or leaves the thumb.
    if (mArrowPress ? !mPressedButton.Contains(mLastPoint) : thumbRect().Contains(mLastPoint))
        return;
    // On the track the direction follows the pointer to the other side of the thumb; a 0 keeps the
    // previous direction.
    if (const int d = directionTo(mLastPoint))
        mDirection = d;
    moveOnce();
}

void ScrollBar::endRepeatingScroll()
{
    // The release may come before or after the first delay, so either timer may be the one
    // running.
    mStarter.Stop(*this);
    mRepeat.Stop(*this);
    mRepeating = false;
    mDirection = 0;
    mScrollEnd(this);
}

// Drawing.

void ScrollBar::DrawSelf(GraphicsContext& gc)
{
    const bool horizontal = IsHorizontal();
    const int s = std::min(Width(), Height());
    const bool canScroll = mInfo.min < mPosition || mPosition + mInfo.page < mInfo.max;
    const bool live = IsEnabled() && canScroll;
    const Color& upColor = mColors.c[live && mInfo.min < mPosition ? 0 : 1];
    const Color& downColor = mColors.c[live && mPosition + mInfo.page < mInfo.max ? 0 : 1];

    gc.FillRect(Bounds(), mColors.c[3]);
    if (mBackground)
        gc.DrawBitmap(horizontal ? Point(0, 1) : Point(1, 0), mBackground.get());
    gc.DrawRect(Bounds(), mColors.c[5]);

    auto arrow = [&](const Rect& button, bool first, const Color& color) {
        gc.FillRect(button, mColors.c[4]);
        gc.DrawRect(button, mColors.c[5]);
        const Rect inset(button.x + 1, button.y + 1, button.width - 2, button.height - 2);
        gc.DrawRect(inset, mColors.c[6]);
        const int cx = inset.x + (s - 2) / 2;
        // One pixel high, because the second pass draws one lower: on a 17-pixel up button the tip
        // is at y 5 for the shadow and 6 for the arrow.
        const int cy = inset.y - 1 + (s - 2) / 2;
        Point t[3];
        if (horizontal && first)
            t[0] = {cx + 1, cy - 3}, t[1] = {cx - 2, cy}, t[2] = {cx + 1, cy + 3};
        else if (horizontal)
            t[0] = {cx - 1, cy - 3}, t[1] = {cx + 2, cy}, t[2] = {cx - 1, cy + 3};
        else if (first)
            t[0] = {cx - 3, cy + 1}, t[1] = {cx, cy - 2}, t[2] = {cx + 3, cy + 1};
        else
            t[0] = {cx - 3, cy - 1}, t[1] = {cx, cy + 2}, t[2] = {cx + 3, cy - 1};
        for (int pass = 0; pass < 2; ++pass) {
            const Color& c = pass == 0 ? mColors.c[2] : color;
            Ref<Brush> brush = Brush::Create(c);
            Ref<Pen> pen = Pen::Create(c);
            gc.FillPolygon(t, 3, brush.get());
            gc.DrawPolygon(t, 3, pen.get());
            for (Point& p : t)
                p.y += 1; // the arrow itself sits one pixel below its shadow
        }
    };
    arrow(buttonUpRect(), true, upColor);
    arrow(buttonDownRect(), false, downColor);

    // Drawn after the buttons because the thumb can overlap the first one's edge by a pixel.
    const Rect thumb = thumbRect();
    gc.FillRect(thumb, mColors.c[7]);
    gc.DrawRect(thumb, mColors.c[5]);
    gc.DrawRect(Rect(thumb.x + 1, thumb.y + 1, thumb.width - 2, thumb.height - 2), mColors.c[6]);
}

} // namespace Zorvanta
