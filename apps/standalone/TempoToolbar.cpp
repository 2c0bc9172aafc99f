/*
 * Draws the toolbar and carries the tempo both ways between its slider and the host object. A move
 * of the slider reaches TempoSliderAction through SliderListener, which writes the host's tempo;
 * ShowHostTempo goes the other way and leaves the host unchanged. The preferences button goes
 * through its own delegate to the command callback. Both delegates point back to the toolbar, so
 * the destructor detaches them before the items go.
 */
#include "TempoToolbar.h"

#include "AppCommands.h"
#include "ZVHost.h"

#include "ui/ViewDelegates.h"
#include "ui/WidgetDelegates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace standalone {

using namespace Zorvanta;

ImageButton::ImageButton(const char* image) : mImage(CreateBitmap(image)) {}

void ImageButton::DrawSelf(GraphicsContext& gc)
{
    if (!mImage)
        return;
    const Size size = Frame().GetSize();
    const Point at((size.width - mImage->Width()) / 2, (size.height - mImage->Height()) / 2);
    if (pressedOver())
        mImage->AlphaBlt(gc, at, Rect(0, 0, mImage->Width(), mImage->Height()), 0.55f);
    else
        gc.DrawBitmap(at, mImage.get());
}

// Live tracking: every step of a slide sets the tempo.
class TempoToolbar::SliderListener : public Object_<RangeControlListener> {
public:
    explicit SliderListener(TempoToolbar* toolbar) : mToolbar(toolbar) {}
    bool equals_to(const AbstractDelegate& other) const override
    {
        // Equality is identity: both sides are compared as AbstractDelegate pointers, so two
        // listeners for the same toolbar still differ.
        return static_cast<const AbstractDelegate*>(this) == &other;
    }
    void BeginNotify(RangeControl*) override { }
    void Notify(RangeControl*) override
    {
        if (mToolbar)
            mToolbar->TempoSliderAction();
    }
    void EndNotify(RangeControl*) override { }
    // The toolbar pointer is not owned. Once it is cleared, a notification that still arrives does
    // nothing instead of reaching a destroyed toolbar.
    void Forget() { mToolbar = nullptr; }

private:
    TempoToolbar* mToolbar;
};

TempoToolbar::TempoToolbar(CZVHost& host, std::function<void(uint32_t)> command)
    : mHost(host)
    , mCommand(std::move(command))
    , mPreferences(kPreferencesImage)
    , mListener(new SliderListener(this))
    , mPreferencesCall(MakeLiveCall(this, &TempoToolbar::OnPreferences))
{
}

TempoToolbar::~TempoToolbar()
{
    mListener->Forget();
    mSlider.RemoveListener(mListener);
    mPreferences.RemoveCommandListener(mPreferencesCall.get());
    // The items are members: they leave the tree before they go.
    for (Pane* item : {static_cast<Pane*>(&mText), static_cast<Pane*>(&mSlider), static_cast<Pane*>(&mPreferences)}) {
        if (item->Parent())
            item->Destroy();
    }
}

// The items get provisional positions at 0, 0 that LayoutItems replaces, so it runs after all
// three exist. ShowHostTempo comes after SetRange because the slider clamps to its range.
void TempoToolbar::Create(Pane* parent, const Rect& bounds)
{
    Pane::Create(parent, bounds);
    mText.Create(this, Rect(0, 0, kTextWidth, kItemHeight));
    mText.SetTextAlignment(1);
    mSlider.Create(this, Rect(0, 0, kSliderWidth, kItemHeight));
    mSlider.SetRange(kMinimumTempo, kMaximumTempo);
    mSlider.SetDefaultValue(static_cast<int>(CZVHost::kDefaultTempo));
    mSlider.AddListener(mListener);
    mPreferences.Create(this, Rect(0, 0, kButtonSize, kButtonSize));
    mPreferences.setHelpText("Preferences");
    mPreferences.AddCommandListener(mPreferencesCall.get());
    LayoutItems();
    ShowHostTempo();
}

void TempoToolbar::LayoutItems()
{
    const Size size = Frame().GetSize();
    const int fixed = kTextWidth + kGap + kSliderItemWidth + kGap + kButtonSize + kGap;
    // The fixed widths add up to 338, so a toolbar 638 wide leaves 150 on the left: text at 150,
    // slider item at 188, slider at 216.
    const int flexible = std::max(0, (size.width - fixed) / 2);
    int x = flexible;
    const int itemTop = (size.height - kItemHeight) / 2;
    mText.SetBounds(x, itemTop, kTextWidth, kItemHeight);
    x += kTextWidth + kGap;
    // The slider sits in the middle of its wider item.
    mSlider.SetBounds(x + (kSliderItemWidth - kSliderWidth) / 2, itemTop, kSliderWidth, kItemHeight);
    x += kSliderItemWidth + kGap;
    // Pins the button to the right edge with one gap (602 at width 638). In a toolbar too narrow
    // for everything it stays right of the slider item and runs past the edge rather than cover
    // the slider.
    x = std::max(x, size.width - kButtonSize - kGap);
    mPreferences.SetBounds(x, (size.height - kButtonSize) / 2, kButtonSize, kButtonSize);
}

void TempoToolbar::DrawSelf(GraphicsContext& gc)
{
    const Size size = Frame().GetSize();
    gc.FillRect(Rect(0, 0, size.width, size.height), Color(214, 214, 214));
    gc.FillRect(Rect(0, size.height - 1, size.width, 1), Color(150, 150, 150));
}

// A tempo that is not finite puts the slider at its minimum. The clamp comes before the cast
// because converting a double outside int's range is undefined. The text rounds where the slider
// truncates: 127.9 gives 127 on the slider and "128" in the text.
void TempoToolbar::ShowHostTempo()
{
    const double tempo = mHost.Tempo();
    // Slider::SetValue clamps to the range and tells no listener, so the host keeps a
    // tempo outside it until the user moves the slider.
    mSlider.SetValue(std::isfinite(tempo) ? static_cast<int>(std::clamp(tempo, -1e6, 1e6)) : kMinimumTempo);
    ShowTempoText(tempo);
}

void TempoToolbar::TempoSliderAction()
{
    const double tempo = mSlider.GetValue();
    mHost.SetTempo(tempo);
    ShowTempoText(tempo);
}

void TempoToolbar::ShowTempoText(double tempo)
{
    char text[32];
    std::snprintf(text, sizeof text, "%3.0f", tempo);
    mText.SetText(text);
}

void TempoToolbar::OnPreferences(Pane*)
{
    if (mCommand)
        mCommand(command::kPreferences);
}

} // namespace standalone
