/*
 * Implements the spinner and the editors that draw its value as a number or a note name. The value
 * lives only in the ScrollButton; NumEditor reads and sets it there. A press goes through
 * HandleMouse to step, which fires mChanged; NumEditor receives that in operator(), repaints and
 * tells its listeners. Values set by code go through SetPosition or SetRange, which do not fire
 * mChanged, so listeners hear of user steps only.
 */
#include "ui/NumEditor.h"

#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

#include <algorithm>

namespace Zorvanta {

// ScrollButton.

ScrollButton::ScrollButton() = default;

void ScrollButton::BeforeDestroy()
{
    // The timers call back into this pane, so they stop before the base class tears it down.
    stopRepeating();
    Pane::BeforeDestroy();
}

void ScrollButton::SetRange(int a, int b)
{
    // SetRange(10, 1) gives position 10, bounds 1 and 10, and mReversed true. The old position is
    // dropped even if it lies within the new bounds.
    mPosition = a;
    mReversed = a > b;
    mMinimum = std::min(a, b);
    mMaximum = std::max(a, b);
    Invalidate();
}

void ScrollButton::SetPosition(int position)
{
    position = std::clamp(position, mMinimum, mMaximum);
    if (position == mPosition)
        return;
    mPosition = position;
    Invalidate();
}

bool ScrollButton::step(int direction)
{
    // Direction is +1 or -1, so this test is enough to keep the position within the bounds. The
    // false result also tells HandleMouse not to start a repeat.
    if (direction > 0 ? mPosition >= mMaximum : mPosition <= mMinimum)
        return false;
    mPosition += direction;
    Invalidate();
    mChanged(this);
    return true;
}

void ScrollButton::startRepeatingScroll()
{
    if (mDirection == 0)
        return;
    mRepeating = true;
    mRepeat.Start(*this, kRepeatPeriodMs);
    // These timers fire periodically, so the starter would come round again after another 500 ms
    // if it were left running.
    mStarter.Stop(*this);
    repeatScroll();
}

void ScrollButton::repeatScroll()
{
    if (mRepeating && mDirection != 0)
        step(mDirection);
}

void ScrollButton::stopRepeating()
{
    mStarter.Stop(*this);
    mRepeating = false;
    mRepeat.Stop(*this);
    // With direction 0 neither timer callback steps the value.
    mDirection = 0;
}

void ScrollButton::HandleMouse(MouseEvent& e)
{
    if (e.type == kMouseDown) {
        // The upper half is the rising arrow, unless the range is reversed.
        const bool upper = e.position.y <= Height() / 2;
        // At height 20 a press at y = 10 counts as upper: +1 in a normal range, -1 in a reversed
        // one.
        const int direction = (upper != mReversed) ? +1 : -1;
        if (step(direction)) {
            mDirection = direction;
            mStarter.Start(*this, kRepeatDelayMs);
        }
    } else if (e.type == kMouseUp || e.type == kMouseLeave) {
        stopRepeating();
    }
    Pane::HandleMouse(e);
}

void ScrollButton::DrawSelf(GraphicsContext& gc)
{
    const int w = Width();
    const int h = Height();
    // These two stand for the upper and the lower arrow, not for the sign of the step. After
    // SetRange(10, 1) the upper arrow is active, since 10 can go down, and the lower is greyed.
    const bool upActive = canRise();
    const bool downActive = canFall();
    if (!mArrows)
        mArrows = CreateBitmap("up-down-arrows");
    if (Bitmap_isValid(mArrows)) {
        // The bitmap holds four frames: up arrows above down arrows, active ones on the left and
        // inactive ones on the right.
        const int fw = mArrows->Width() / 2;
        const int fh = mArrows->Height() / 2;
        const int x = (w - fw + 2) / 2;
        gc.DrawBitmap(Point(x, 3), mArrows.get(), Rect(upActive ? 0 : fw, 0, fw, fh));
        gc.DrawBitmap(Point(x, h - fh - 3), mArrows.get(), Rect(downActive ? 0 : fw, fh, fw, fh));
        return;
    }
    const bool live = IsEnabled() && (upActive || downActive);
    const Color up = live && upActive ? mNormal : mGreyed;
    const Color down = live && downActive ? mNormal : mGreyed;
    // Rounding up keeps the triangles mirrored at odd heights: for h = 17 the upper one spans y 6
    // to 3 and the lower one 11 to 14.
    const int y0 = (h + 1) / 2;
    const Point upTriangle[] = {{w - 7, h / 2 - 2}, {w - 4, h / 2 - 5}, {w - 1, h / 2 - 2}};
    const Point downTriangle[] = {{w - 7, y0 + 2}, {w - 4, y0 + 5}, {w - 1, y0 + 2}};
    for (const auto& [points, color] : {std::pair {upTriangle, up}, std::pair {downTriangle, down}}) {
        Ref<Brush> brush = Brush::Create(color);
        Ref<Pen> pen = Pen::Create(color);
        gc.FillPolygon(points, 3, brush.get());
        gc.DrawPolygon(points, 3, pen.get());
    }
}

// NumEditor.

NumEditor::NumEditor(bool viewOnly)
    : mEmbossedColor(colorTable.get_color(14)), mTextColor(colorTable.get_color(1)),
      mGreyedTextColor(colorTable.get_color(2)), mViewOnly(viewOnly)
{
    mSpinner.SetNormalColor(mTextColor);
    mSpinner.SetGreyedColor(mGreyedTextColor);
    mSpinner.SetPosition(0);
    mSpinner.mChanged.Add(this);
    if (viewOnly)
        mSpinner.SetVisible(false);
}

NumEditor::~NumEditor()
{
    mSpinner.mChanged.Remove(this);
    // The spinner is a member: it must not outlive its place in the tree.
    if (mSpinner.Parent())
        mSpinner.Parent()->RemovePane(&mSpinner);
}

void NumEditor::SetValue(int value)
{
    if (value == GetValue())
        return;
    // The spinner clamps: 150 in the default range 0 to 99 is stored as 99.
    mSpinner.SetPosition(value);
    Invalidate();
}

void NumEditor::applySpinnerRule()
{
    mSpinner.SetVisible(Minimum() != Maximum() && !mViewOnly);
}

void NumEditor::SetRange(int a, int b)
{
    mSpinner.SetRange(a, b);
    // A hidden editor must not bring up its spinner; SetVisible(true) applies the rule later.
    if (IsVisible())
        applySpinnerRule();
    Invalidate();
}

void NumEditor::Create(Pane* parent, const Rect& bounds)
{
    Pane::Create(parent, bounds);
    // An editor of 60 by 20 gets its spinner at x 45, 13 wide and 16 high, which leaves 2 pixels
    // on the right.
    mSpinner.Create(this, Rect(bounds.width - 15, 2, 13, bounds.height - 4));
    applySpinnerRule();
}

void NumEditor::SetVisible(bool visible)
{
    Pane::SetVisible(visible);
    if (visible)
        applySpinnerRule();
}

void NumEditor::operator()(ScrollButton*)
{
    Invalidate();
    mListeners.Begin(this);
    mListeners.Notify(this);
    mListeners.End(this);
}

void NumEditor::SetTextColor(Color normal, Color greyed)
{
    mTextColor = normal;
    mGreyedTextColor = greyed;
    mSpinner.SetNormalColor(normal);
    mSpinner.SetGreyedColor(greyed);
    Invalidate();
}

void NumEditor::setEmbossedTextColor(const Color& c)
{
    mEmbossedColor = c;
    mEmbossed = true;
    Invalidate();
}

void NumEditor::SetUnits(String units)
{
    mUnits = units;
    Invalidate();
}

void NumEditor::SetViewOnly(bool viewOnly)
{
    mViewOnly = viewOnly;
    mSpinner.SetVisible(!viewOnly);
}

Rect NumEditor::TextArea() const
{
    Rect r(2, 2, Width() - 4, Height() - 4);
    // At 60 by 20 the text is 56 wide, or 43 beside a visible spinner.
    if (mSpinner.IsVisible())
        r.width -= mSpinner.Width();
    return r;
}

void NumEditor::drawValueText(GraphicsContext& gc, const char* text, const Color& color)
{
    const Rect area = TextArea();
    if (mEmbossed) {
        gc.SetTextColor(mEmbossedColor);
        // The embossing is a copy one pixel down and right, drawn first so that the real text
        // covers it.
        gc.DrawString(area.Moved(Point(1, 1)), text, -1, 6);
    }
    gc.SetTextColor(color);
    gc.DrawString(area, text, -1, 6);
}

void NumEditor::DrawSelf(GraphicsContext& gc)
{
    Pane::DrawSelf(gc);
    String text;
    if (mUnits.IsEmpty())
        text.Format("%d", GetValue());
    else
        text.Format("%d %s", GetValue(), mUnits.c_str());
    drawValueText(gc, text, IsEnabled() ? mTextColor : mGreyedTextColor);
}

// NumberEditor and NoteNumEditor.

void NumberEditor::DrawSelf(GraphicsContext& gc)
{
    // The glass goes first so that the text lies on top of it.
    GlassPane::DrawSelf(gc);
    NumEditor::DrawSelf(gc);
}

String NoteName(int value)
{
    static const char kLetters[] = "CCDDEFFGGAAB";
    // The clamp keeps the octave between -2 and 8, so one digit is enough. 61 gives n = 1 and
    // octave 3, "C#3"; 0 gives "C-2" and 127 gives "G8".
    value = std::clamp(value, 0, 127);
    const int n = value % 12;
    const int octave = value / 12 - 2;
    String name;
    name += kLetters[n];
    if (n == 1 || n == 3 || n == 6 || n == 8 || n == 10)
        name += '#';
    if (octave < 0)
        name += '-';
    name += char('0' + (octave < 0 ? -octave : octave));
    return name;
}

String NoteNumEditor::GetTextValue() const { return NoteName(GetValue()); }

void NoteNumEditor::DrawSelf(GraphicsContext& gc)
{
    // Calls the glass directly, because NumberEditor::DrawSelf would also draw the plain number
    // under the note name.
    GlassPane::DrawSelf(gc);
    drawValueText(gc, GetTextValue(), colorTable.get_color(1));
}

} // namespace Zorvanta
