#pragma once
// The humaniser's two faces, both editing the engine's humanise knobs 1251 to 1300 (a
// master switch 1251, the strength 1252, the preset knob 1253 and eleven elements of a
// switch, two or three values and a deviation bar each):
//
//   * HumanizerPanel, the full 772 × 434 panel: the master switch, "Strength:", a preset
//     box of kind-3 presets with delete and reset buttons, and the eleven elements in a
//     three-column grid, their bars pulsing when the engine reports a deviation;
//   * HumanizerMini, the compact switch with a "HUMANIZE..." button that opens the panel
//     in a pop-up directly above it.
//
// Knob notices and threads
// ------------------------
// The engine calls knob-changed delegates on the thread that changed the knob: the UI
// thread for the panel's own edits, but also a host's state load, a preset, and the audio
// thread (host automation, the bars' deviations). So the delegates touch no pane: each
// posts one bit per knob (bit k for knob 1251 + k) to its owner's UiHandOff, which hands
// the bits to the owner on the UI thread (at once when posted there), and the owner reads
// each knob's current value then. The delegate is counted: a notice still running on
// another thread after the owner removed it only sets bits in a hand-off that nobody
// delivers any more.
//
// Preset-list notices become a deferred task of the panel. The busy flag keeps the
// panel's own preset operations from marking the preset modified or rebuilding the list
// while the engine reports their effects.
//
// Thread roles: [ui] everything, except the knob delegates' calls [any].
#include "base/Ptr.h"
#include "base/String.h"
#include "editor/ModePanel.h"
#include "editor/UiHandOff.h"
#include "plugin/IQel.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/Popup.h"
#include "ui/Slider.h"
#include "ui/ViewDelegates.h"
#include "ui/WidgetDelegates.h"

#include <map>

namespace Zorvanta {

class TooltipHandler;

namespace humanizer {

inline constexpr long kFirstKnob = 1251;
inline constexpr long kLastKnob = 1300;
inline constexpr long kMasterKnob = 1251;
inline constexpr long kStrengthKnob = 1252;
inline constexpr long kPresetKnob = 1253;
inline constexpr int kPresetKind = 3;
inline constexpr int kElements = 11;
inline constexpr int kWidth = 772;
inline constexpr int kHeight = 434;
// Pane ids beside the knob ids.
inline constexpr int kEditorIdOffset = 1000;
inline constexpr int kChoiceIdOffset = 2000;
inline constexpr int kDeleteId = 2253;
inline constexpr int kResetId = 2254;
// The bars' pulse.
inline constexpr int kPulseSteps = 10;
inline constexpr unsigned kPulsePeriodMs = 25;

// One element's knobs (0: none).
struct Element {
    long onOff, value1, value2, bar, extra;
    const char* name;
    const char* unit; // of value 1
};
extern const Element elements[kElements];

// The bit a knob's notice posts, 0 for a knob outside 1251..1300.
constexpr uint64_t KnobBit(long knob)
{
    return knob >= kFirstKnob && knob <= kLastKnob ? uint64_t(1) << (knob - kFirstKnob) : 0;
}

} // namespace humanizer

// The colour whose red, green and blue are (a + b) / 2 each, truncated.
Color mean_color(const Color& a, const Color& b);
// The rectangle spanning both corner points, both included.
Rect MakeRect(Point p1, Point p2);

// A knob-changed delegate that only posts the knob's bit to the hand-off it owns.
class KnobNoticePoster : public Object_<Delegate2<long, long, void>> {
public:
    explicit KnobNoticePoster(Delegate1<uint64_t>* handler) : handOff(handler) {}
    // [any]
    void operator()(long knob, long) override { handOff.Post(humanizer::KnobBit(knob)); }
    // Each poster is its own: removing the panel's leaves the compact control's.
    bool equals_to(const AbstractDelegate& other) const override
    {
        return static_cast<const AbstractDelegate*>(this) == &other;
    }

    UiHandOff handOff;
};

// One element's box.
class ElementView : public Pane {
public:
    ElementView();
};

// A square cross on the face colour.
class DeleteButton : public Button {
public:
    void DrawSelf(GraphicsContext& gc) override;
};

// A caption on the face colour.
class ResetButton : public Button {
public:
    void DrawSelf(GraphicsContext& gc) override;
};

// A bar showing how far a value lies from its default, as a fill between the two; the
// user cannot drag it. Each change away from the default restarts a pulse: the fill
// starts at full brightness and dims, over ten 25 ms steps, to √(1/3) of it.
class ProgressBar : public HSlider0 {
public:
    ProgressBar();
    void Destroy() override;
    void DrawSelf(GraphicsContext& gc) override;
    void SetValue(int value) override;
    // The periodic step.
    void Tick();
    int Pulse() const { return mPulse; }
    bool Pulsing() const { return mTimer.Running(); }
    // The fill colour at a pulse.
    static Color FillColor(int pulse);

private:
    PaneTimer mTimer {this, &ProgressBar::Tick};
    int mPulse = 0;
};

// Fills a preset box with the engine's names, selecting the current one.
class HumPresetCollector : public Object_<Delegate1<const char*>> {
public:
    // Empties the box.
    HumPresetCollector(Combo& box, const char* current);
    void operator()(const char* name) override;
    const String& Found() const { return mFound; }

private:
    Combo& mBox;
    String mCurrent;
    String mFound;
};

// Tells whether a name is among the engine's.
class HumPresetComparator : public Object_<Delegate1<const char*>> {
public:
    explicit HumPresetComparator(const char* name) : mName(name) {}
    void operator()(const char* name) override;
    bool Found() const { return mFound; }

private:
    String mName;
    bool mFound = false;
};

class HumanizerPanel : public PaneControllingSubpanes<Pane>,
                       public Inner_delegate<RangeControlListener>,
                       public Inner_delegate<IQel::PresetListener> {
public:
    // qel must not be null.
    explicit HumanizerPanel(IQel* qel);
    ~HumanizerPanel() override;

    static Rect PreferredBounds() { return Rect(0, 0, humanizer::kWidth, humanizer::kHeight); }
    // Builds the panel from the engine's knobs and presets and starts listening.
    void Create(Pane* parent, const Rect& r) override;
    // Stops listening, then destroys the panes.
    void Destroy() override;
    // With the toolkit's sans-serif font at 9 points for every subpane.
    void Draw(GraphicsContext& gc) override;

    // Knob and control events.
    void OnElementChange(long knob, long value);
    void OnSwitch(Pane* pane);
    void BeginNotify(RangeControl*) override {}
    void Notify(RangeControl* control) override;
    void EndNotify(RangeControl*) override {}

    // Preset events.
    void OnSelectPreset(Combo* box);
    void OnEditPreset();
    void OnDeletePreset(Pane* button);
    void OnResetSettings(Pane* button);
    void PresetChanged() override;
    void AllPresetsChanged() override;

    void UpdatePresets();
    // True when any element's switch is on.
    static bool isAnyEffectTurnedOn(IQel* qel);

    EditCombo& PresetBox() { return *mPresetBox; }
    const String& CurrentPreset() const { return mPresetName; }
    bool Busy() const { return mBusy; }
    UiHandOff& HandOff() { return mPoster->handOff; }

private:
    // The hand-off's bits: each knob's current value is shown.
    void OnKnobBits(uint64_t bits);
    void updateElement(long knob, long value);
    void create_element(long knob, Pane* parent, const Rect& sliderRect, const Rect& editorRect, const char* unit);
    void createElementView(int element, int x, int& y, Pane* background);
    ALabel* addLabel(Pane* parent, const Rect& r, const char* text, int alignment);
    template <class T>
    T* add(T* pane, Pane* parent, const Rect& r, int id = -1)
    {
        AddSubpane(pane, id);
        pane->Create(parent, r);
        return pane;
    }
    void saveCurrentPreset();
    bool compareCurrentPreset() const;
    void showPresetName();

    IQel* mQel;
    std::map<long, long> mSnapshot;
    String mPresetName;
    bool mBusy = false;
    EditCombo* mPresetBox = nullptr;
    Ref<KnobNoticePoster> mPoster;
    Ref<Delegate1<Pane*>> mOnSwitch;
    Ref<Delegate1<Combo*>> mOnSelect;
    Ref<Delegate> mOnEdit;
    Ref<Delegate1<Pane*>> mOnDelete;
    Ref<Delegate1<Pane*>> mOnReset;
    bool mListening = false;
};

class HumanizerMini : public Pane {
public:
    HumanizerMini();
    ~HumanizerMini() override;

    void Init(IQel* qel);
    void Create(Pane* parent, const Rect& r) override;
    void SetViewer(TooltipHandler& handler);
    void Update();
    void show(bool open);
    void hide();
    void BeforeDestroy() override;

    void buttonClicked(Pane*);
    void onClicked(Pane*);
    void onElementChange(long knob, long value);
    void onDestroy(Pane*);

    BitmapToggleButton* Switch() const { return mSwitch; }
    ModePanel::TheButton* HumanizeButton() const { return mButton; }
    HumanizerPanel* Panel() const { return mPanel; }
    PopupPane* Popup() const { return mPopup; }
    UiHandOff* HandOff() { return mPoster ? &mPoster->handOff : nullptr; }

private:
    void OnKnobBits(uint64_t bits);

    BitmapToggleButton* mSwitch = nullptr;
    Ref<KnobNoticePoster> mPoster;
    ModePanel::TheButton* mButton = nullptr;
    HumanizerPanel* mPanel = nullptr;
    PopupPane* mPopup = nullptr;
    IQel* mQel = nullptr;
    Ref<Delegate1<Pane*>> mOnButton;
    Ref<Delegate1<Pane*>> mOnSwitch;
    Ref<Delegate1<Pane*>> mOnPopupClosed;
};

} // namespace Zorvanta
