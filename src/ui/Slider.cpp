/*
 * Runs the sliding protocol in the base class and leaves geometry, keys and painting to the
 * horizontal and vertical subclasses. A drag becomes a value through getNewValue and
 * valueForDistance, then goes through slideValue, which stores it, repaints, and tells the site
 * and then the listeners. Arrow keys join at slideValue, with no begin or end call. Values come
 * back from the site through InitialUpdate and UpdateState, which use SetValue and so echo
 * nothing. mStartCoordinate doubles as the flag that a slide is running.
 */
#include "ui/Slider.h"

#include "ui/Button.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

#include <algorithm>

namespace Zorvanta {

namespace {

constexpr int kArrowLeft = 123;
constexpr int kArrowRight = 124;
constexpr int kArrowDown = 125;
constexpr int kArrowUp = 126;

// Narrows the site's long without wrapping: where long has 64 bits, 3000000000 becomes 2147483647.
int ClampToInt(long v) { return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX)); }

} // namespace

// Slider.

Slider::Slider() : mThumb(CreateBitmap("sliderThumb.png")) {}

void Slider::SetValue(int value)
{
    // std::clamp requires a low bound no greater than the high one, so a reversed range collapses
    // to mMinimum: with 10 to 3, every value becomes 10.
    value = std::clamp(value, mMinimum, std::max(mMinimum, mMaximum));
    if (value == mValue)
        return;
    mValue = value;
    Invalidate();
}

void Slider::SetRange(int lo, int hi)
{
    const int64_t oldRange = int64_t(mMaximum) - mMinimum;
    const int64_t newRange = int64_t(hi) - lo;
    // Going from 0..100 to 0..10, a value of 50 becomes 10 * 50 / 100 = 5; going from the initial
    // 0..0 to 0..100 gives 50.
    mValue = static_cast<int>(oldRange != 0 ? newRange * mValue / oldRange : newRange / 2);
    mMinimum = lo;
    mMaximum = hi;
    Invalidate();
}

void Slider::Init(ControlSite* site, int parameter, const char* text1, const char* text2)
{
    mSite = site;
    mParameter = parameter;
    mText1 = text1 ? text1 : "";
    mText2 = text2 ? text2 : "";
    InitialUpdate();
}

void Slider::InitialUpdate()
{
    // Both Init and Create end here, so the slider may be bound to its site before or after it is
    // created.
    if (!mSite)
        return;
    ParameterInfoType info;
    mSite->GetParameterInfo(mParameter, &info);
    mInfoExtra = info.extra;
    // The range comes first: SetValue clamps to it, and a later SetRange would rescale the value
    // just read.
    SetRange(static_cast<int>(info.minimum), static_cast<int>(info.maximum));
    SetDefaultValue(static_cast<int>(info.defaultValue));
    SetValue(ClampToInt(mSite->GetParameter(mParameter)));
}

void Slider::UpdateState()
{
    if (!mSite)
        return;
    const int v = ClampToInt(mSite->GetParameter(mParameter));
    if (v != mValue)
        SetValue(v);
}

void Slider::Create(Pane* parent, const Rect& bounds)
{
    Pane::Create(parent, bounds);
    InitialUpdate();
}

void Slider::startSliding(int coordinate)
{
    // Both start fields stay fixed during the slide, so a drag is computed from the press and
    // rounding does not add up from one drag to the next.
    mStartCoordinate = coordinate;
    mStartValue = mValue;
    if (mSite)
        mSite->SetParameterBegin(mParameter);
    mListeners.Begin(this);
    SetFocus();
}

void Slider::slideValue(int value)
{
    // Clamped here as well as in SetValue, so that the site receives the value the slider holds,
    // even when a drag runs past an end.
    value = std::clamp(value, mMinimum, std::max(mMinimum, mMaximum));
    SetValue(value);
    Invalidate();
    if (mSite)
        mSite->SetParameter(mParameter, value);
    mListeners.Notify(this);
}

void Slider::endSliding()
{
    if (mSite)
        mSite->SetParameterEnd(mParameter);
    mListeners.End(this);
    // Cleared last, so IsSliding still answers true during the end calls above.
    mStartCoordinate = kNoSlide;
}

int Slider::valueForDistance(int distance, int track) const
{
    if (track <= 0)
        return mStartValue;
    // A move of 30 pixels on a track of 120 over 0..100 adds 30 * 100 / 120 = 25, so a slide begun
    // at 40 gives 65.
    const int64_t delta = int64_t(distance) * (int64_t(mMaximum) - mMinimum) / track;
    // Held only to what an int can carry; slideValue clamps to the slider's own range.
    return static_cast<int>(std::clamp<int64_t>(mStartValue + delta, INT_MIN, INT_MAX));
}

void Slider::resetToDefault()
{
    if (mSite) {
        mSite->SetParameterBegin(mParameter);
        mSite->SetParameter(mParameter, mDefault);
        mSite->SetParameterEnd(mParameter);
    } else {
        SetValue(mDefault);
        Invalidate();
    }
    mListeners.Begin(this);
    mListeners.Notify(this);
    mListeners.End(this);
}

void Slider::HandleMouse(MouseEvent& e)
{
    const bool left = e.button == MouseButtons::Left;
    // A press or drag with command held changes nothing here. A slide already running keeps its
    // start fields, so it picks up again at the next drag without command.
    if (!(e.modifiers & kModCommand)) {
        if (e.type == kMouseDown && left) {
            startSliding(getCoord(e.position));
            Invalidate();
        } else if (e.type == kMouseUp && left) {
            // A release that follows a command-click has no slide to end.
            if (IsSliding())
                endSliding();
            Invalidate();
        } else if (e.type == kMouseDrag && (e.buttons & kLeftButtonMask)) {
            if (IsSliding())
                slide(getCoord(e.position));
            Invalidate();
        }
    } else if (e.type == kMouseUp && left) {
        // A plain press released with command held: the slide ends before the reset.
        if (IsSliding())
            endSliding();
        resetToDefault();
    }
    Pane::HandleMouse(e);
}

bool Slider::stepForKey(const KeyEvent& e, int downKey, int upKey)
{
    if (e.type != kKeyDown && e.type != kKeyRepeat)
        return false;
    if (e.key == downKey)
        slideBy(-1);
    else if (e.key == upKey)
        slideBy(+1);
    else
        return false;
    return true;
}

// HSlider0 and VSlider0.

int HSlider0::getNewValue(int x) const
{
    const int thumb = mThumb ? mThumb->Width() : kMissingThumb;
    // The thumb image's width is taken off the track: a pane of 140 and an image of 20 leave 120
    // pixels.
    return valueForDistance(x - mStartCoordinate, Width() - thumb);
}

void HSlider0::HandleKey(KeyEvent& e)
{
    if (!stepForKey(e, kArrowLeft, kArrowRight))
        Pane::HandleKey(e);
}

int VSlider0::getNewValue(int y) const
{
    const int thumb = mThumb ? mThumb->Height() : kMissingThumb;
    // y grows downward, so the difference is reversed: a press at 80 dragged to 50 is a move of
    // +30.
    return valueForDistance(mStartCoordinate - y, Height() - thumb);
}

void VSlider0::HandleKey(KeyEvent& e)
{
    if (!stepForKey(e, kArrowDown, kArrowUp))
        Pane::HandleKey(e);
}

// HSlider.

namespace {

// A thumb frame along the track: its source in the image and the position from the
// value, or the middle for an empty range.
int ThumbOffset(int track, int value, int minimum, int maximum)
{
    if (maximum == minimum)
        return track / 2;
    // A track of 200 with value 0 in -50..50 gives 200 * 50 / 100 = 100.
    return static_cast<int>(int64_t(track) * (int64_t(value) - minimum) / (int64_t(maximum) - minimum));
}

Ref<Bitmap> ValidBitmap(const char* name)
{
    Ref<Bitmap> b = name ? CreateBitmap(name) : Ref<Bitmap>();
    // An invalid image becomes a null Ref, so callers can tell failure by a null test.
    return Bitmap_isValid(b) ? b : Ref<Bitmap>();
}

// The named thumb with its frames when it is a valid image; else one frame of the class's
// own thumb, or the thumb already held when that is missing too. Answers the frames.
int ChooseThumb(Ref<Bitmap>& held, const char* named, int frames, const char* classThumb)
{
    if (Ref<Bitmap> image = ValidBitmap(named)) {
        held = image;
        // Kept at 1 or more because DrawSelf divides by the frame count.
        return std::max(1, frames);
    }
    if (Ref<Bitmap> image = ValidBitmap(classThumb))
        held = image;
    return 1;
}

} // namespace

HSlider::HSlider()
{
    // The Slider constructor has already put an image in mThumb; it stays there when the class's
    // own thumb is not valid.
    chooseThumb(nullptr, 1);
    mTrack = ValidBitmap("sliderSlotH.png");
}

HSlider::HSlider(const char* thumb, int frames)
{
    chooseThumb(thumb, frames);
    mTrack = ValidBitmap("sliderSlotH.png");
}

HSlider::HSlider(const char* track, const char* thumb, int frames)
{
    chooseThumb(thumb, frames);
    mTrack = ValidBitmap(track);
}

void HSlider::chooseThumb(const char* thumb, int frames) { mFrames = ChooseThumb(mThumb, thumb, frames, "sliderThumbH.png"); }

void HSlider::DrawSelf(GraphicsContext& gc)
{
    const int w = Width();
    const int h = Height();
    if (Bitmap_isValid(mTrack)) {
        const int W = mTrack->Width();
        const int H = mTrack->Height();
        const int y = (h - H) / 2;
        for (const ImageSlice& s : StretchSlices(w, W, W / 3, W / 3))
            gc.DrawBitmap(Point(s.destination, y), mTrack.get(), Rect(s.source, 0, s.length, H));
    }
    if (!Bitmap_isValid(mThumb))
        return;
    // An image 40 pixels wide with 2 frames gives f = 20, so the frame shown during a slide starts
    // at source x 20.
    const int f = mThumb->Width() / mFrames;
    const int frame = (IsSliding() && mFrames >= 2) ? 1 : 0;
    const int x = ThumbOffset(w - f, mValue, mMinimum, mMaximum);
    gc.DrawBitmap(Point(x, (h - mThumb->Height()) / 2), mThumb.get(), Rect(frame * f, 0, f, mThumb->Height()));
}

// HSlider3.

void HSlider3::DrawSelf(GraphicsContext& gc)
{
    const int w = Width();
    const int h = Height();
    const Color color = colorTable.get_color(IsEnabled() ? 1 : 2);
    // The track line runs from x 3 to E. For w = 107 and h = 20, E is 103, H2 is 20, t is 15 and c
    // is 9.
    const int E = w - 4;
    const int H2 = (h + 1) / 2 * 2;
    const int t = H2 - 5;
    const int c = (H2 - 1) / 2;
    gc.DrawLine(Point(3, c), Point(E, c), color);
    gc.DrawLine(Point(3, c + 3), Point(3, c - 2), color);
    gc.DrawLine(Point(E, c + 3), Point(E, c - 2), color);
    int thumbX;
    if (mMaximum != mMinimum) {
        const int L = w - 7;
        thumbX = ThumbOffset(L, mValue, mMinimum, mMaximum) + 3;
        const int defaultX = ThumbOffset(L, mDefault, mMinimum, mMaximum) + 3;
        // A default at either end falls on an end tick, at 3 or at L + 3 = E, so it gets no tick
        // of its own.
        if (defaultX > 3 && defaultX < E)
            gc.DrawLine(Point(defaultX, c + 3), Point(defaultX, c - 2), color);
    } else {
        thumbX = (E + 3) / 2;
    }
    gc.DrawRect(Rect(thumbX - 2, c - t / 2, 5, t), color);
}

// VSlider.

VSlider::VSlider()
{
    chooseThumb(nullptr, 1);
    mTrack = ValidBitmap("sliderSlotV.png");
}

VSlider::VSlider(const char* thumb, int frames)
{
    chooseThumb(thumb, frames);
    mTrack = ValidBitmap("sliderSlotV.png");
}

void VSlider::chooseThumb(const char* thumb, int frames) { mFrames = ChooseThumb(mThumb, thumb, frames, "sliderThumbV.png"); }

void VSlider::DrawSelf(GraphicsContext& gc)
{
    const int w = Width();
    const int h = Height();
    const bool thumb = Bitmap_isValid(mThumb);
    const int f = thumb ? mThumb->Width() / mFrames : 0;
    const int thumbHeight = thumb ? mThumb->Height() : kMissingThumb;
    const int x = (w - f + mFrames - 1) / mFrames;
    const int L = h - thumbHeight;
    // ThumbOffset counts from the low end, which is at the bottom here, so it is taken from L:
    // with L = 100 and a value of 25 in 0..100, y is 75.
    const int y = mMaximum == mMinimum ? L / 2 : L - ThumbOffset(L, mValue, mMinimum, mMaximum);
    if (mTrack)
        gc.DrawBitmap(Rect(x + (f - mTrack->Width()) / 2, 3, mTrack->Width(), h - 6), mTrack.get());
    if (!thumb)
        return;
    const int frame = (IsSliding() && mFrames >= 2) ? 1 : 0;
    gc.DrawBitmap(Point(x, y), mThumb.get(), Rect(frame * f, 0, f, mThumb->Height()));
}

// VSlider2.

void VSlider2::DrawSelf(GraphicsContext& gc)
{
    const int w = Width();
    const int h = Height();
    const Color color = Color::Black;
    const int E = h - 4;
    const int W2 = (w + 1) / 2 * 2;
    const int t = W2 - 5;
    const int c = (W2 - 1) / 2;
    gc.DrawLine(Point(c, 3), Point(c, E), color);
    gc.DrawLine(Point(c + 3, 3), Point(c - 2, 3), color);
    gc.DrawLine(Point(c + 3, E), Point(c - 2, E), color);
    int thumbY;
    if (mMaximum != mMinimum) {
        const int L = h - 7;
        thumbY = ThumbOffset(L, mValue, mMinimum, mMaximum) + 3;
        const int defaultY = ThumbOffset(L, mDefault, mMinimum, mMaximum) + 3;
        if (defaultY > 3 && defaultY < E)
            gc.DrawLine(Point(c + 3, defaultY), Point(c - 2, defaultY), color);
    } else {
        thumbY = (E + 3) / 2;
    }
    gc.DrawRect(Rect(c - t / 2, thumbY - 2, t, 5), color);
}

// MutableSlider.

MutableSlider::MutableSlider(LightButton* lamp) : mLamp(lamp) {}

void MutableSlider::Create(Pane* parent, const Rect& bounds)
{
    VSlider::Create(parent, bounds);
    // VSlider::Create reads the range, default and value but not the on/off state, so the lamp is
    // set here.
    UpdateState();
    if (mLamp)
        mLamp->AddCommandListener(this);
}

void MutableSlider::Destroy()
{
    // Pairs with the registration in Create; the lamp is not owned and must still exist at this
    // point.
    if (mLamp)
        mLamp->RemoveCommandListener(this);
    VSlider::Destroy();
}

void MutableSlider::UpdateState()
{
    if (mSite && mLamp)
        mLamp->setSelected(mSite->GetState(mParameter));
    VSlider::UpdateState();
}

void MutableSlider::operator()(Pane*)
{
    // Only asks the site for the opposite state; the lamp itself is set when UpdateState next
    // reads the site.
    if (mSite && mLamp)
        mSite->SetState(mParameter, !mLamp->isSelected());
}

} // namespace Zorvanta
