#pragma once
// The Harmony pages: six radio items choose the interval at which every played note is
// doubled (editor parameter 57, values 1 to 6; 7 and 8 have no item), beside the common
// furniture. The MIDI page centres the two columns between the velocity-effect chooser and
// the MIDI-controller panel; the Pattern page puts them against its right edge, beside
// the looper view.
//
// A pick writes 57 captured and changes nothing on screen: the items show the choice when
// the engine reports 57 back.
//
// Thread roles: [ui] everything.
#include "editor/PageBase.h"
#include "editor/RadioItem.h"

namespace Zorvanta {

namespace harmony {
// The captions of the six items; item i stands for the value i + 1.
extern const char kCaptions[6][16];
inline constexpr EQelPars kInterval = static_cast<EQelPars>(57);
} // namespace harmony

class HarmonyPage : public SequencerPageBase {
public:
    static constexpr int kVeloFx[2] = {kVeloSlideUp, kVeloSlideDown};

    HarmonyPage();
    ~HarmonyPage() override;

    // Panel variant 1.
    void Init(IQel* engine) override;
    void Create(Pane* parent, const Rect& r) override;
    void Destroy() override;
    void UpdateParameter(EQelPars p) override;

    int getVeloFxCount() const override { return 2; }
    const int* getVeloFxTable() const override { return kVeloFx; }

    // An item's selection: item i writes i + 1 to 57, captured.
    void OnItemSelected(RadioItem* item);
    RadioItem& Item(int i) { return mItems[i]; }

private:
    RadioItem mItems[6];
    BaseMemberDelegate1<HarmonyPage, RadioItem*> mOnItem;
    bool mListening = false;
};

namespace PatternMode {

class HarmonyPage : public PageBase {
public:
    HarmonyPage();
    ~HarmonyPage() override;

    // No panel.
    void Init(IQel* engine) override;
    void Create(Pane* parent, const Rect& r) override;
    void Destroy() override;
    void UpdateParameter(EQelPars p) override;

    void OnItemSelected(Zorvanta::RadioItem* item);
    RadioItem& Item(int i) { return mItems[i]; }

private:
    RadioItem mItems[6];
    BaseMemberDelegate1<HarmonyPage, Zorvanta::RadioItem*> mOnItem;
    bool mListening = false;
};

} // namespace PatternMode

} // namespace Zorvanta
