/*
 * Draws and measures text labels, runs the in-place editor of an editable label and paints the
 * glass image. ALabel's setters store a value and invalidate; the stored values take effect when
 * DrawSelf or onMeasure next runs, and both must choose the font in the same way or the measured
 * size stops matching the drawing. EditLabel holds a pointer to its editor from a left press until
 * the focus goes, the label is destroyed or the editor reports its end. Drawing code that changes
 * the context's text colour puts the previous one back.
 */
#include "ui/Label.h"

#include "ui/Button.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

#include <memory>

namespace Zorvanta {

// ALabel.

ALabel& ALabel::SetText(const char* text)
{
    mText = text ? text : "";
    Invalidate();
    return *this;
}

ALabel& ALabel::SetTextAlignment(int alignment)
{
    mAlignment = alignment;
    Invalidate();
    return *this;
}

ALabel& ALabel::SetTextFont(Font* font)
{
    mFont = font;
    Invalidate();
    return *this;
}

ALabel& ALabel::SetTextColor(Color c)
{
    mTextColor = c;
    mHasTextColor = true;
    Invalidate();
    return *this;
}

ALabel& ALabel::ClearTextColor()
{
    // The stored colour stays but is ignored; DrawSelf falls back to the context's colour.
    mHasTextColor = false;
    Invalidate();
    return *this;
}

ALabel& ALabel::SetTextAngle(float degrees)
{
    mAngle = degrees;
    Invalidate();
    return *this;
}

ALabel& ALabel::SetTextAttributeBold(bool bold)
{
    mBold = bold;
    Invalidate();
    return *this;
}

ALabel& ALabel::SetEmbossedColor(Color c)
{
    mEmbossedColor = c;
    mEmbossed = true;
    Invalidate();
    return *this;
}

ALabel& ALabel::ClearEmbossedColor()
{
    mEmbossed = false;
    Invalidate();
    return *this;
}

// Takes only the angle and boldness from the label; a font given to SetTextFont plays no part in
// turned text.
Ref<Font> ALabel::rotatedFont() const
{
    return Ref<Font>(new Font("Helvetica-Light", 9.0f, mAngle, mBold ? Font::kBold : Font::kRegular, Font::kPoints));
}

void ALabel::drawText(GraphicsContext& gc, const Rect& r)
{
    if (mAngle != 0.0f) {
        AutoTool<Font> own(gc, mFont.get());
        Ref<Font> turned = rotatedFont();
        // The baseline starts two thirds along the bottom edge: a width of 90 gives r.x + 60. The
        // alignment is not used here.
        gc.DrawStringAt(Point(r.x + r.width - r.width / 3, r.y + r.height), mText, -1, turned.get());
        return;
    }
    if (!mBold) {
        gc.DrawString(r, mText, -1, mFont.get(), mAlignment);
        return;
    }
    // The label's font is selected before Font::Create receives the context. The selections unwind
    // in reverse, so the context ends with the font it came with.
    AutoTool<Font> own(gc, mFont.get());
    Ref<Font> bold = Font::Create(gc, Font::kBold);
    AutoTool<Font> boldened(gc, bold.get());
    gc.DrawString(r, mText, -1, mAlignment);
}

void ALabel::DrawSelf(GraphicsContext& gc)
{
    const Color previous = gc.TextColor();
    const Rect r = Bounds();
    if (mEmbossed) {
        gc.SetTextColor(mEmbossedColor);
        // The shadow goes one pixel right and down, and first, so that the text proper covers it.
        drawText(gc, r.Moved(Point(1, 1)));
    }
    // The disabled colour wins over the label's own. Without an own colour, previous must be set
    // again because the shadow pass may have changed it.
    if (!IsEnabled())
        gc.SetTextColor(colorTable.get_color(2));
    else
        gc.SetTextColor(mHasTextColor ? mTextColor : previous);
    drawText(gc, r);
    gc.SetTextColor(previous);
}

void ALabel::onMeasure(int widthSpec, int heightSpec)
{
    std::unique_ptr<GraphicsContext> gc(create_graphics());
    if (!gc) {
        setMeasuredDimension(widthSpec, heightSpec);
        return;
    }
    Font* current = nullptr;
    gc->GetTool(current);
    // Gives the measurement a font when the new context has none.
    if (!current)
        gc->SetFont(Font::Create("Helvetica Neue", "9pt", Font::kRegular).get());
    Size s;
    {
        // Same precedence as drawText: an angle beats bold. When chosen stays null, select changes
        // nothing and the label's or context's font is measured.
        AutoTool<Font> own(*gc, mFont.get());
        Ref<Font> chosen;
        if (mAngle != 0.0f)
            chosen = rotatedFont();
        else if (mBold)
            chosen = Font::Create(*gc, Font::kBold);
        AutoTool<Font> select(*gc, chosen.get());
        s = gc->CalcStringDimentions(mText, -1);
    }
    // Room for the shadow's one-pixel offset.
    if (mEmbossed) {
        ++s.width;
        ++s.height;
    }
    setMeasuredDimension(s.width, s.height);
}

// APatternLabel.

void APatternLabel::SetText(const char* prefix, const char* name)
{
    mPatternName = name ? name : "";
    String text(prefix ? prefix : "");
    text += mPatternName;
    // The qualified call reaches the one-argument setter, which stores the joined text and
    // repaints; the name alone stays in mPatternName.
    ALabel::SetText(text);
}

// ATextLabel.

void ATextLabel::SetText(const char* text)
{
    mText = text ? text : "";
    Invalidate();
}

void ATextLabel::DrawSelf(GraphicsContext& gc)
{
    const Color previous = gc.TextColor();
    gc.SetTextColor(colorTable.get_color(8));
    gc.DrawString(Bounds(), mText, -1, 5);
    gc.SetTextColor(previous);
}

// EditLabel.

void EditLabel::HandleMouse(MouseEvent& e)
{
    if (e.type != kMouseDown || e.button != MouseButtons::Left) {
        Pane::HandleMouse(e);
        return;
    }
    SetFocus();
    // A further press while editing only takes the focus and keeps the open editor.
    if (mEditor)
        return;
    mEditor = TextEditor::NewEditor(this);
    // Only the part of the label that its parent shows.
    Rect shown = Frame();
    if (Parent())
        shown.Intersect(Parent()->Bounds());
    // Inset by one pixel on each side: a shown part of 80 by 20 gives an editor of 78 by 18.
    mEditor->CreateEditor(this, Rect(1, 1, shown.width - 2, shown.height - 2));
}

void EditLabel::closeEditor()
{
    // The member is cleared before Destroy, so a callback arriving during that call finds no
    // editor and cannot destroy it twice.
    if (TextEditor* editor = std::exchange(mEditor, nullptr))
        editor->Destroy();
}

void EditLabel::OnFocusChanged(bool focused)
{
    if (!focused)
        closeEditor();
}

void EditLabel::BeforeDestroy()
{
    // The editor has this label as its host, so it goes before the base class tears down.
    closeEditor();
    ALabel::BeforeDestroy();
}

void EditLabel::EndEdit()
{
    // Only forgets the editor and does not destroy it; the label's text is left as it was.
    mEditor = nullptr;
    Invalidate();
}

void EditLabel::CancelEdit()
{
    mEditor = nullptr;
    Invalidate();
}

Font* EditLabel::GetFont()
{
    // Made on first use and kept in the member, which keeps the returned raw pointer valid.
    if (!mEditFont)
        mEditFont = Font::Create("Helvetica Neue", "9pt", Font::kRegular);
    return mEditFont;
}

// Glass.

void DrawGlass(GraphicsContext& gc, Bitmap* glass, Size pane)
{
    if (!Bitmap_isValid(glass))
        return;
    const int w = pane.width;
    const int h = pane.height;
    const int W = glass->Width();
    if (w == W) {
        gc.DrawBitmap(Point(0, 0), glass, Rect(0, 0, w, h));
    } else if (w < W) {
        // Cropped at the image's own positions; an odd middle column stays unpainted.
        gc.DrawBitmap(Point(0, 0), glass, Rect(0, 0, w / 2, h));
        // With w = 51 the left half covers columns 0 to 24 and the right half 26 to 50; with w =
        // 50 they meet at 25.
        gc.DrawBitmap(Point((w + 1) / 2, 0), glass, Rect((w + 1) / 2, 0, w / 2, h));
    } else {
        // Four columns at each end are kept and the W − 8 between them repeat.
        for (const ImageSlice& s : StretchSlices(w, W, 4, W - 8))
            gc.DrawBitmap(Point(s.destination, 0), glass, Rect(s.source, 0, s.length, glass->Height()));
    }
}

GlassBackground::GlassBackground() : mGlass(CreateBitmap("glass")) {}

void GlassBackground::Draw(GraphicsContext& gc, Pane* pane)
{
    // Only the frame's size is used, since drawing is in pane coordinates starting at (0, 0).
    if (pane)
        DrawGlass(gc, mGlass, pane->Frame().GetSize());
}

GlassPane::GlassPane() : mGlass(CreateBitmap("glass")) {}

void GlassPane::Draw(GraphicsContext& gc)
{
    const Color previous = gc.TextColor();
    Pane::Draw(gc);
    gc.SetTextColor(previous);
}

void GlassPane::DrawSelf(GraphicsContext& gc)
{
    // Checked here as well because DrawGlass silently paints nothing for a missing image, which
    // would leave the pane without a background.
    if (Bitmap_isValid(mGlass))
        DrawGlass(gc, mGlass, Frame().GetSize());
    else
        gc.FillRect(Bounds(), colorTable.get_color(3));
}

} // namespace Zorvanta
