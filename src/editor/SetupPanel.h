#pragma once
// The setup panel (248 × 124): the keyboard-range limits, the chord detect time, sharps or
// flats for chord names, the pitch-bend and modulation-wheel switch, quick load, reset,
// and the output-mode and MIDI-channel combos. It binds the keyboard range, the detect
// time, the sharps choice and reset itself; the editor root finds the rest by pane id
// (kQuickLoad, kOutputMode, kMidiChannel, kPitchBendSwitch) and binds them.
//
// The panel registers itself with the engine (its parameter and all-parameters delegates):
// unbind it with SetQel_Sampler(null, null) before it is deleted.
//
// The reset handler ("Reset") is the base's; it fires the base's mSharpsChosen.
//
// Thread roles: [ui] the UI thread only; the engine's calls reach it through the editor's
// proxy, already on that thread.
#include "base/Ptr.h"
#include "editor/BaseGuitarView.h"
#include "editor/ModePanel.h"
#include "editor/ParameterBinders.h"
#include "plugin/IQel.h"
#include "sampler/ISampler.h"
#include "ui/Combo.h"
#include "ui/NumEditor.h"
#include "ui/Pane.h"
#include "ui/ViewDelegates.h"

#include <vector>

namespace Zorvanta {

// Octave names by octave index: 1 is "C0" … 8 is "C7".
extern const char* const Cnames[11];

class SetupPanel : public BaseSetupPanel, public Inner_delegate<Delegate1<EQelPars>>, public Inner_delegate<Delegate> {
public:
    // Pane ids, a contract with the editor root.
    static constexpr int kQuickLoad = 65;
    static constexpr int kOutputMode = 66;
    static constexpr int kMidiChannel = 67;
    static constexpr int kReset = 68;
    static constexpr int kPitchBendSwitch = 70;
    static constexpr int kDetectTime = 71;
    static constexpr int kLeftLimit = 72;
    static constexpr int kRightLimit = 73;
    static constexpr int kFlats = 74;
    static constexpr int kSharps = 75;
    static constexpr Size kSize {248, 124};

    SetupPanel();
    ~SetupPanel() override;
    SetupPanel(const SetupPanel&) = delete;
    SetupPanel& operator=(const SetupPanel&) = delete;

    // Unbinds from the engine bound before (its delegates and the detect-time listener),
    // then binds to engine; null unbinds.
    void SetQel_Sampler(IQel* engine, ISampler* sampler) override;
    // Nothing when unchanged; else shows the choice and fires mSharpsChosen.
    void SetDisplayMode(bool sharps) override;
    // The engine's parameter and all-parameters calls.
    void operator()(EQelPars id) override;
    void operator()() override;

    void Create(Pane* parent, const Rect& bounds) override;
    // A caption: flag bit 0 stands for the vertical-centre flag 4; palette 1, embossed 14.
    ALabel* create_label(const char* text, const Rect& r, unsigned align, unsigned flags);

    void OnButtonCommand(Pane* button);
    void changeKeyboardLeftLimit(Combo* combo);
    void changeKeyboardRightLimit(Combo* combo);
    void updateKeyboard();
    void updateChordDisplayMode();

    bool Sharps() const { return mSharps; }
    IQel* Engine() const { return mEngine; }
    ISampler* Sampler() const { return mSampler; }
    int LabelCount() const { return static_cast<int>(mLabels.size()); }
    ALabel* LabelAt(int k) const { return mLabels[static_cast<size_t>(k)].get(); }

private:
    ptr_<NumberEditor> mDetectTime;
    ptr_<Combo> mLeft;
    ptr_<Combo> mRight;
    int mLeftBase = 2;
    int mRightBase = 6;
    ptr_<ModePanel::TheButton> mFlats;
    ptr_<ModePanel::TheButton> mSharpsButton;
    ptr_<ModePanel::TheButton> mReset;
    ptr_<ModePanel::CheckMark> mPitchBend;
    ptr_<ModePanel::TheButton> mQuickLoad;
    ptr_<Combo> mOutputMode;
    ptr_<Combo> mMidiChannel;
    IQel* mEngine = nullptr;
    ISampler* mSampler = nullptr;
    bool mSharps = false;
    std::vector<ptr_<ALabel>> mLabels;

    Ref<RangeControlListener_for_IQel> mDetectListener;
    Ref<Delegate1<Pane*>> mOnButton;
    Ref<Delegate1<Combo*>> mOnLeft;
    Ref<Delegate1<Combo*>> mOnRight;
};

} // namespace Zorvanta
