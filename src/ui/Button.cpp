/*
 * Draws the button widgets and turns mouse events into clicks, commands and selection changes.
 * Button::HandleMouse keeps the pressed and pointer-over bits in one flag word, which drawing
 * reads back through the virtual IsHilited. A completed click fires mClicked; once a command
 * listener is registered this leads on to DoCommand, where a toggle may flip its state before
 * firing mCommand. The selectable buttons paint a stretched face first and put an icon, image or
 * caption on top.
 */
#include "ui/Button.h"

#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

#include <algorithm>

namespace Zorvanta {

// Stretching.

std::vector<ImageSlice> StretchSlices(int pane, int image, int edge, int middle)
{
    std::vector<ImageSlice> out;
    if (pane <= 0 || image <= 0)
        return out;
    if (pane == image) {
        out.push_back({0, image, 0});
        return out;
    }
    if (pane < image) {
        // An odd pixel goes to the second half: pane 5 over image 20 gives source 0 to 1 at 0 and
        // source 17 to 19 at 2. A pane of 1 shows just the image's last pixel.
        const int first = pane / 2;
        if (first > 0)
            out.push_back({0, first, 0});
        out.push_back({image - (pane - first), pane - first, first});
        return out;
    }
    // The middle is settled first because it bounds the edge; with image at least 1 here, both
    // clamps get a lower limit no greater than the upper one.
    middle = std::clamp(middle, 1, image);
    edge = std::clamp(edge, 0, image - middle);
    if (edge > 0)
        out.push_back({0, edge, 0});
    int x = edge;
    // The pixels that repeats of the middle must add. Pane 50, image 20, edge 8, middle 4: 30 are
    // needed, so eight copies run from 8 to 39 and leave -2; the end piece then takes source 10 to
    // 19 and fills 40 to 49. The overshoot is at most middle - 1, so the end piece is never empty.
    int remainder = pane - image;
    while (remainder > 0) {
        out.push_back({edge, middle, x});
        x += middle;
        remainder -= middle;
    }
    // remainder is now zero or negative: the end piece starts that much further left in
    // the image, so it ends at the pane's end.
    out.push_back({edge - remainder, image - edge + remainder, x});
    return out;
}

void DrawStretched(GraphicsContext& gc, Bitmap* image, const Rect& area, int edge)
{
    if (!Bitmap_isValid(image))
        return;
    const int H = image->Height();
    const int W = image->Width();
    const auto bands = StretchSlices(area.height, H, H / 4, H - 2 * (H / 4));
    // An image too narrow for two edges makes this middle zero or negative, and StretchSlices
    // raises it to one pixel: width 10 with edge 8 repeats column 8 alone.
    const auto strips = StretchSlices(area.width, W, edge, W - 2 * edge);
    for (const ImageSlice& band : bands) {
        for (const ImageSlice& strip : strips)
            gc.DrawBitmap(Point(area.x + strip.destination, area.y + band.destination), image,
                Rect(strip.source, band.source, strip.length, band.length));
    }
}

// Notify listeners.

void NotifyMulticaster::BeginNotify(Pane* pane)
{
    First()->BeginNotify(pane);
    Second()->BeginNotify(pane);
}

void NotifyMulticaster::EndNotify(Pane* pane)
{
    // Ends run in the same order as begins, not in reverse.
    First()->EndNotify(pane);
    Second()->EndNotify(pane);
}

// Button.

Button::Button() = default;

Button::~Button() = default;

bool Button::IsHilited() const { return pressedOver(); }

void Button::DoCommand() { mCommand(this); }

bool Button::isSelected() const { return false; }

void Button::onEnabled(bool) {}

Rect Button::textRect() const
{
    Rect r = Bounds();
    if (mButtonFlags & kPushButton) {
        r = Rect(r.x + 2, r.y + 2, r.width - 4, r.height - 4);
        // Tests the press alone, not pressedOver, so the caption stays lowered while the button is
        // held and the pointer has moved off.
        if (is_pushed())
            r.Offset(0, 1);
    }
    return r;
}

void Button::setButtonFlag(uint32_t flag, bool on)
{
    mButtonFlags = on ? (mButtonFlags | flag) : (mButtonFlags & ~flag);
}

void Button::setText(const char* text)
{
    mText = text ? text : "";
    Invalidate();
}

void Button::setTextColor(const Color& c)
{
    mTextColor = c;
    // The bit makes captionColor prefer this colour to the table's; the colour setters only ever
    // set their bits, so a colour once given stays in force.
    setButtonFlag(kTextColorSet, true);
    Invalidate();
}

void Button::setHiliteTextColor(const Color& c)
{
    mHiliteTextColor = c;
    setButtonFlag(kHiliteColorSet, true);
    Invalidate();
}

void Button::setGrayedTextColor(const Color& c)
{
    mGrayedTextColor = c;
    setButtonFlag(kGrayedColorSet, true);
    Invalidate();
}

void Button::setEmbossedTextColor(const Color& c)
{
    mEmbossedTextColor = c;
    setButtonFlag(kEmbossed, true);
    Invalidate();
}

void Button::setTextBold(bool bold)
{
    setButtonFlag(kBold, bold);
    Invalidate();
}

void Button::setHiliteTextBold(bool bold)
{
    setButtonFlag(kBoldWhileHilited, bold);
    Invalidate();
}

void Button::setFontSize(float size, Font::Unit unit)
{
    mFontSize = size;
    mFontUnit = unit;
    setButtonFlag(kExplicitFontSize, true);
    Invalidate();
}

void Button::setTextAlignment(unsigned horizontal, unsigned vertical)
{
    // In the combined value 1 is the horizontal centre bit, so vertical centring needs a bit of
    // its own: (1, 1) is stored as 5, the same as the initial flags 0x1600 hold.
    if (vertical == 1)
        vertical = 4;
    // Cut to eight bits so that the value cannot spill out of its field into higher flag bits.
    const uint32_t alignment = (horizontal | vertical) & 0xFFu;
    mButtonFlags = (mButtonFlags & ~kAlignmentMask) | (alignment << kAlignmentShift);
    Invalidate();
}

void Button::setPushButton(bool push)
{
    setButtonFlag(kPushButton, push);
    Invalidate();
}

void Button::AddCommandListener(Delegate1<Pane*>* listener)
{
    if (!listener)
        return;
    // The click hook goes in with the first command listener only; adding it each time would run
    // DoCommand several times per click. It also means that a click on a button without command
    // listeners does not reach DoCommand, so auto-toggle does not act on it.
    if (mCommand.null())
        mClicked.Add(MemberDelegate(this, &Button::OnClickDoCommand).get());
    mCommand.Add(listener);
}

void Button::RemoveCommandListener(Delegate1<Pane*>* listener)
{
    if (!listener)
        return;
    mCommand.Remove(listener);
    // With the last command listener gone the hook goes too. The delegate is built anew here, so
    // Remove has to match it with the one added earlier.
    if (mCommand.null())
        mClicked.Remove(MemberDelegate(this, &Button::OnClickDoCommand).get());
}

void Button::OnClickDoCommand(ButtonListenerArgs args)
{
    if (args.mouseButton == 1)
        DoCommand();
}

void Button::AddNotifyListener(Ref<NotifyListener> listener)
{
    mNotify = NotifyMulticaster::combine(mNotify, listener);
}

void Button::RemoveNotifyListener(Ref<NotifyListener> listener)
{
    mNotify = NotifyMulticaster::exclude(mNotify, listener);
}

void Button::HandleMouse(MouseEvent& e)
{
    switch (e.type) {
    case kMouseEnter:
        setButtonFlag(kMoused, true);
        Invalidate();
        break;
    case kMouseLeave:
        setButtonFlag(kMoused, false);
        Invalidate();
        break;
    case kMouseDown:
        if (e.button == MouseButtons::Left) {
            setButtonFlag(kPressed, true);
            Invalidate();
            // The local reference keeps the listener alive through the call even if it removes
            // itself from the button meanwhile.
            if (Ref<NotifyListener> l = mNotify)
                l->BeginNotify(this);
        }
        break;
    case kMouseUp:
        if (e.button == MouseButtons::Left) {
            // Read before the bit is cleared, since the click test below needs the state from
            // before the release.
            const bool wasPressed = is_pushed();
            setButtonFlag(kPressed, false);
            Invalidate();
            // The press is already cleared, so click listeners see the button released. They run
            // before EndNotify, which keeps their changes inside the bracket; pressing, moving off
            // and releasing skips the click but still ends the notification. The button is used
            // after the listeners return and must outlive them.
            if (is_moused() && wasPressed)
                mClicked(ButtonListenerArgs {this, 1, static_cast<int>(e.modifiers)});
            if (Ref<NotifyListener> l = mNotify)
                l->EndNotify(this);
        }
        break;
    default:
        break;
    }
    // The base class gets each event last, after the flags and listeners have been dealt with.
    Pane::HandleMouse(e);
}

Color Button::captionColor() const
{
    // Disabled wins over hilited, and hilited over normal; in each case a colour that was set
    // replaces the table entry.
    if (!IsEnabled())
        return (mButtonFlags & kGrayedColorSet) ? mGrayedTextColor : colorTable.get_color(2);
    if (IsHilited())
        return (mButtonFlags & kHiliteColorSet) ? mHiliteTextColor : colorTable.get_color(10);
    return (mButtonFlags & kTextColorSet) ? mTextColor : colorTable.get_color(1);
}

void Button::drawCaption(GraphicsContext& gc, const Rect& r, const char* caption)
{
    const bool bold = (mButtonFlags & kBold) || ((mButtonFlags & kBoldWhileHilited) && IsHilited());
    const Font::Style style = bold ? Font::kBold : Font::kRegular;
    // Stays null when there is neither an explicit size nor bold; an explicit size creates a font
    // for the regular style too.
    Ref<Font> font;
    if (mButtonFlags & kExplicitFontSize)
        font = Font::Create(gc, mFontSize, style, mFontUnit);
    else if (bold)
        font = Font::Create(gc, Font::kBold);
    AutoTool<Font> selected(gc, font.get());
    const Color previous = gc.TextColor();
    const int alignment = static_cast<int>(textAlignment());
    // The shadow goes down first, one pixel right and down, so the caption covers it where they
    // overlap.
    if (mButtonFlags & kEmbossed) {
        gc.SetTextColor(mEmbossedTextColor);
        gc.DrawString(r.Moved(Point(1, 1)), caption, -1, alignment);
    }
    gc.SetTextColor(captionColor());
    gc.DrawString(r, caption, -1, alignment);
    gc.SetTextColor(previous);
}

void Button::DrawSelf(GraphicsContext& gc)
{
    Pane::DrawSelf(gc);
    if (mText.IsEmpty())
        return;
    drawCaption(gc, textRect(), mText);
}

// ToggleButton.

bool ToggleButton::IsHilited() const { return pressedOver() ? !isSelected() : isSelected(); }

void ToggleButton::DoCommand()
{
    // Toggling comes first so that command listeners read the new state. It goes through the
    // virtual setSelected, so a SelectableButton fires mSelectionChanged before mCommand.
    if (mAutoToggle)
        toggle();
    mCommand(this);
}

bool ToggleButton::storeSelected(bool selected)
{
    if (mSelected == selected)
        return false;
    mSelected = selected;
    Invalidate();
    return true;
}

void ToggleButton::setSelected(bool selected) { storeSelected(selected); }

void ToggleButton::SizeToContent() {}

// SelectableButton.

void SelectableButton::setSelected(bool selected)
{
    // Stops the event when nothing changes, so a listener that sets the same state again does not
    // start a loop. The state is stored before the event fires.
    if (isSelected() == selected)
        return;
    storeSelected(selected);
    mSelectionChanged(this);
}

Size SelectableButton::imagesSize() const
{
    Size s;
    // Width and height are taken separately: images of 30 by 10 and 20 by 15 give 30 by 15, a size
    // neither may have.
    for (Bitmap* b : {mNormal.get(), mSelected.get()}) {
        if (b) {
            s.width = std::max(s.width, b->Width());
            s.height = std::max(s.height, b->Height());
        }
    }
    return s;
}

void SelectableButton::SizeToContent()
{
    const Size s = imagesSize();
    if (s == Frame().GetSize())
        return;
    const Rect& f = Frame();
    // Half the difference goes to each side: x 10 and width 40 shrunk to 30 gives x 15.
    SetBounds(Rect(f.x + (f.width - s.width) / 2, f.y + (f.height - s.height) / 2, s.width, s.height));
}

bool SelectableButton::canMeasure() const { return mNormal || mSelected; }

void SelectableButton::onMeasure(int, int)
{
    const Size s = imagesSize();
    setMeasuredDimension(s.width, s.height);
}

void SelectableButton::setImages(Bitmap* normal, Bitmap* selected)
{
    mNormal = normal;
    // The fallback gives the hilited state a face to draw; a missing normal image is not replaced
    // by the selected one.
    mSelected = selected ? selected : normal;
    Invalidate();
}

void SelectableButton::setIcon(Bitmap* icon)
{
    mIcon = icon;
    Invalidate();
}

void SelectableButton::DrawSelf(GraphicsContext& gc)
{
    const Size size = Frame().GetSize();
    // For a toggle IsHilited is the opposite of the selection while pressed, so the face already
    // shows the state that toggling would bring.
    DrawStretched(gc, IsHilited() ? mSelected.get() : mNormal.get(), Bounds(), 8);
    if (Bitmap_isValid(mIcon)) {
        // Six frames stacked; rows beyond six whole frames are never shown.
        const int frameHeight = mIcon->Height() / 6;
        // Frames 0 to 2 are off, on and disabled, and 3 to 5 the same while pressed. Selected and
        // pressed is frame 4: in an icon 120 high that is rows 80 to 99.
        int frame = !IsEnabled() ? 2 : (isSelected() ? 1 : 0);
        if (pressedOver())
            frame += 3;
        if (frameHeight > 0)
            gc.DrawBitmap(Point((size.width - mIcon->Width() + 1) / 2, (size.height - frameHeight + 1) / 2),
                mIcon.get(), Rect(0, frame * frameHeight, mIcon->Width(), frameHeight));
        // A valid icon replaces the caption even when it is under six pixels high and nothing of
        // it was drawn.
        return;
    }
    Button::DrawSelf(gc);
}

// SelectableTextButton.

SelectableTextButton::SelectableTextButton(const char* caption)
{
    // The temporary references last until setImages returns, and by then the members hold the
    // images. SeqPageButton asks for these names without the extension, so it looks for a .bmp
    // first and uses separate cache entries.
    setImages(CreateBitmap("buttonNormal.png"), CreateBitmap("buttonPressed.png"));
    if (caption)
        setText(caption);
}

Rect SelectableTextButton::textRect() const
{
    // The inset adds to that of the push-button style: bounds of 60 by 20 at the origin become 52
    // by 10 at (4, 5), then move to (5, 5) when selected or (4, 4) when not. A press lowers either
    // by one more.
    Rect r = Button::textRect();
    r = Rect(r.x + 2, r.y + 3, r.width - 4, r.height - 6);
    r.Offset(isSelected() ? Point(1, 0) : Point(0, -1));
    return r;
}

// SeqPageButton.

SeqPageButton::SeqPageButton() { setImages(CreateBitmap("buttonNormal"), CreateBitmap("buttonPressed")); }

void SeqPageButton::setTextImages(Bitmap* normal, Bitmap* selected)
{
    mTextNormal = normal;
    mTextSelected = selected;
    Invalidate();
}

void SeqPageButton::setDisabledImage(Bitmap* image)
{
    mDisabled = image;
    Invalidate();
}

// Hides Button::setText, which is not virtual: a call through a Button pointer fills the base
// caption instead, and that one is drawn by Button::DrawSelf.
void SeqPageButton::setText(const char* text)
{
    mCaption = text ? text : "";
    Invalidate();
}

void SeqPageButton::DrawSelf(GraphicsContext& gc)
{
    SelectableButton::DrawSelf(gc);
    // The stored state, not IsHilited: during a press the face changes but the caption image waits
    // for the selection itself.
    const bool selected = isSelected();
    Bitmap* image = selected ? mTextSelected.get() : mTextNormal.get();
    // The disabled image overrides both selection images; without one, a disabled tab keeps its
    // usual image.
    if (!IsEnabled() && mDisabled)
        image = mDisabled;
    const Size size = Frame().GetSize();
    if (image) {
        gc.DrawBitmap(Point((size.width - image->Width()) / 2,
                          (size.height - image->Height() - 1) / 2 + (selected ? 1 : 0)),
            image);
        return;
    }
    if (mCaption.IsEmpty())
        return;
    Rect r(4, 2, size.width - 8, size.height - 4);
    r.Offset(selected ? Point(1, 2) : Point(0, 1));
    // The alignment is fixed at 5, centred both ways, and the colour is whatever the context
    // holds; the button's own text settings play no part.
    gc.DrawString(r, mCaption, -1, 5);
}

// SetupPageButton.

SetupPageButton::SetupPageButton() { setImages(CreateBitmap("setupButtonN.png"), CreateBitmap("setupButtonP.png")); }

void SetupPageButton::setTextImages(Bitmap* normal, Bitmap* selected)
{
    mTextNormal = normal;
    mTextSelected = selected;
    Invalidate();
}

void SetupPageButton::setText(const char* text)
{
    mCaption = text ? text : "";
    Invalidate();
}

void SetupPageButton::DrawSelf(GraphicsContext& gc)
{
    SelectableButton::DrawSelf(gc);
    Bitmap* image = isSelected() ? mTextSelected.get() : mTextNormal.get();
    const Size size = Frame().GetSize();
    // Moves the image or caption one pixel right and down during a press; selection alone does not
    // move it.
    const int pressed = pressedOver() ? 1 : 0;
    if (image) {
        // An image larger than the pane starts at the corner instead of a negative offset: width
        // 50 in a pane of 40 gives 0, not -5.
        gc.DrawBitmap(Point(std::max(0, (size.width - image->Width()) / 2) + pressed,
                          std::max(0, (size.height - image->Height()) / 2) + pressed),
            image);
        return;
    }
    if (mCaption.IsEmpty())
        return;
    // The previous colour is put back so that the black does not carry over into later drawing on
    // this context.
    const Color previous = gc.TextColor();
    gc.SetTextColor(Color::Black);
    gc.DrawString(Rect(4 + pressed, 3 + pressed, size.width - 8, size.height - 4), mCaption, -1, 5);
    gc.SetTextColor(previous);
}

// OnOffButton.

OnOffButton::OnOffButton(const char* text, int alignment)
    : mLamp(CreateBitmap("lightBall.png")), mLampText(text ? text : ""), mAlignment(alignment)
{
}

void OnOffButton::setText(const char* text, int alignment)
{
    mLampText = text ? text : "";
    mAlignment = alignment;
    Invalidate();
}

void OnOffButton::DrawSelf(GraphicsContext& gc)
{
    const Size size = Frame().GetSize();
    // Each of the two frames is half the image wide; a missing lamp counts as width 0, and the
    // text is still drawn.
    const int frameWidth = mLamp ? mLamp->Width() / 2 : 0;
    const Rect source(IsHilited() ? frameWidth : 0, 0, frameWidth, mLamp ? mLamp->Height() : 0);
    if (mLampText.IsEmpty()) {
        if (frameWidth > 0)
            gc.DrawBitmap(Point(0, 0), mLamp.get(), source);
        return;
    }
    Rect text = Bounds();
    int lampX = 0;
    // Either of the low two alignment bits puts the lamp on the right: pane width 100 and frame
    // width 16 give a lamp at 84 and 82 pixels of text, leaving a gap of 2.
    if (mAlignment & 3) {
        lampX = size.width - frameWidth;
        text.width = lampX - 2;
    } else {
        text.x = frameWidth + 2;
    }
    if (frameWidth > 0)
        gc.DrawBitmap(Point(lampX, 0), mLamp.get(), source);
    gc.DrawString(mLampText, text, mAlignment);
}

// BitmapToggleButton.

BitmapToggleButton::BitmapToggleButton(const char* imageName) : mImage(CreateBitmap(imageName)) {}

void BitmapToggleButton::DrawSelf(GraphicsContext& gc)
{
    if (!mImage)
        return;
    // The row offset uses the pane's height, so the pane must be exactly one frame high: at height
    // 24, not selected and pressed is frame 3, from row 72. Another height would show parts of two
    // frames or the wrong one.
    const int frame = (isSelected() ? 0 : 2) + (pressedOver() ? 1 : 0);
    const Size size = Frame().GetSize();
    gc.DrawBitmap(Point(0, 0), mImage.get(), Rect(0, frame * size.height, size.width, size.height));
}

// LightButton.

void LightButton::DrawSelf(GraphicsContext& gc)
{
    Bitmap* image;
    // An enabled lamp follows IsHilited and so reacts to a press; a disabled one goes by the
    // stored selection alone, and when off looks like an enabled one.
    if (IsEnabled())
        image = IsHilited() ? getOnStateImage() : getOffStateImage();
    else
        image = isSelected() ? getGrayedStateImage() : getOffStateImage();
    if (!image)
        return;
    // Centring uses the square at the pane's top-left, so in a wide pane the lamp sits at the
    // left: 60 by 20 with a 12 by 12 image gives s 20 and offsets of 4. An image larger than the
    // square starts at 0.
    const int s = std::min(Width(), Height());
    const int x = s > image->Width() ? (s - image->Width() + 1) / 2 : 0;
    const int y = s > image->Height() ? (s - image->Height() + 1) / 2 : 0;
    gc.DrawBitmap(Point(x, y), image);
}

void LightButton::SizeToContent(unsigned alignment)
{
    Size s;
    for (Bitmap* b : {getOnStateImage(), getOffStateImage(), getGrayedStateImage()}) {
        if (b) {
            s.width = std::max(s.width, b->Width());
            s.height = std::max(s.height, b->Height());
        }
    }
    Rect f = Frame();
    // Negative when the pane has to grow, which moves the origin left or up. With x 10, width 40
    // and an image 30 wide, bit 1 gives x 15, bit 2 gives 20 and neither leaves 10; the centre bit
    // wins if both are set.
    const int dx = f.width - s.width;
    const int dy = f.height - s.height;
    if (alignment & 4)
        f.y += dy / 2;
    else if (alignment & 8)
        f.y += dy;
    if (alignment & 1)
        f.x += dx / 2;
    else if (alignment & 2)
        f.x += dx;
    SetBounds(Rect(f.x, f.y, s.width, s.height));
}

// Light.

Light::Light()
    : mOn(CreateBitmap("smallLightOn.png")), mOff(CreateBitmap("smallLightOff.png")),
      mGrayed(CreateBitmap("smallLightGrayed.png"))
{
}

} // namespace Zorvanta
