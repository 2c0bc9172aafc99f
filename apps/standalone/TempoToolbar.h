#pragma once
// The main window's toolbar, left to right: a flexible space, the tempo text, the tempo
// slider, a flexible space and the preferences button.
//
// The slider runs from 25 to 250 and shows the host object's tempo truncated to an
// integer, so a restored tempo outside the range shows clamped while the host object
// keeps it; only a move of the slider changes the host's tempo (TempoSliderAction),
// which the engine reads on its own. The text shows the host's tempo as "%3.0f".
//
// Threads: [main] everything, on the UI thread. The host object's tempo is an atomic
// that the audio thread reads.
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Pane.h"
#include "ui/Slider.h"

#include <cstdint>
#include <functional>

namespace Zorvanta {
class CZVHost;
} // namespace Zorvanta

namespace standalone {

// A button that shows one image of the resources, centred, dimmed while pressed.
class ImageButton : public Zorvanta::Button {
public:
    explicit ImageButton(const char* image);
    void DrawSelf(Zorvanta::GraphicsContext& gc) override;
    Zorvanta::Bitmap* Image() const { return mImage; }

private:
    Zorvanta::Ref<Zorvanta::Bitmap> mImage;
};

class TempoToolbar : public Zorvanta::Pane {
public:
    static constexpr int kHeight = 34;
    static constexpr int kMinimumTempo = 25;
    static constexpr int kMaximumTempo = 250;
    static constexpr int kTextWidth = 30;
    static constexpr int kItemHeight = 22;
    static constexpr int kSliderWidth = 200;
    static constexpr int kSliderItemWidth = 256;
    static constexpr int kButtonSize = 28;
    static constexpr int kGap = 8;
    // The preferences button's image.
    static constexpr const char* kPreferencesImage = "tb7";

    // command is told the preferences button's command 'pref'.
    TempoToolbar(Zorvanta::CZVHost& host, std::function<void(uint32_t)> command);
    ~TempoToolbar() override;

    void Create(Zorvanta::Pane* parent, const Zorvanta::Rect& bounds) override;
    void DrawSelf(Zorvanta::GraphicsContext& gc) override;
    // Places the items for the toolbar's width.
    void LayoutItems();

    // The host's tempo into the slider (clamped) and the text.
    void ShowHostTempo();
    // The slider's value becomes the host's tempo, and the text shows it.
    void TempoSliderAction();

    Zorvanta::ALabel& TempoText() { return mText; }
    Zorvanta::HSlider& TempoSlider() { return mSlider; }
    ImageButton& PreferencesButton() { return mPreferences; }

private:
    class SliderListener;

    void ShowTempoText(double tempo);
    void OnPreferences(Zorvanta::Pane*);

    Zorvanta::CZVHost& mHost;
    std::function<void(uint32_t)> mCommand;
    Zorvanta::ALabel mText;
    Zorvanta::HSlider mSlider;
    ImageButton mPreferences;
    Zorvanta::Ref<SliderListener> mListener;
    Zorvanta::Ref<Zorvanta::Delegate1<Zorvanta::Pane*>> mPreferencesCall;
};

} // namespace standalone
