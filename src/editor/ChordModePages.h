#pragma once
// The pages of the Chords, BassChord and BassPick play modes (page types 2, 3 and 4): one
// hand holds a chord, the other strums, picks or plays bass notes. Every one has a
// five-button selector of the chord position on the neck (editor parameter 40, 1 to 5), a
// "Chord/Bass" toggle (79), the "USER CHORDS" button (pane 90, which the shell connects to
// its user-chord view) and the humaniser. Per type:
//   * Chord: the range of strings a chord uses, upper (54) and lower (53), 1 to 6, kept so
//     that the upper string's number is no greater than the lower one's;
//   * BassAndChord: the number of chord strings (55, 2 to 5) and the "Alter Bass" (48) and
//     "Bass Mono" (50) toggles;
//   * BassAndPick: the add-on keys (52) and the same two toggles.
// The MIDI family adds the velocity-effect chooser at the left and the MIDI-controller
// panel at the right; the Pattern family sits beside the looper view, with no chooser and
// no panel.
//
// Following the engine: a toggle writes the opposite of what it shows and shows the new
// state when the engine reports it back; the position buttons, editors and the combo show
// only what the engine reports.
//
// Both families are one template over the family's base: ChordModePageOf<SequencerPageBase>
// is ChordModePage, ChordModePageOf<PatternMode::PageBase> is PatternMode::ChordModePage.
//
// Thread roles: [ui] everything.
#include "editor/ModePanel.h"
#include "editor/PageBase.h"
#include "editor/ParameterBinders.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace Zorvanta {

namespace chordmode {
inline constexpr EQelPars kPosition = static_cast<EQelPars>(40);
inline constexpr EQelPars kAlterBass = static_cast<EQelPars>(48);
inline constexpr EQelPars kBassMono = static_cast<EQelPars>(50);
inline constexpr EQelPars kAddOnKeys = static_cast<EQelPars>(52);
inline constexpr EQelPars kLowerString = static_cast<EQelPars>(53);
inline constexpr EQelPars kUpperString = static_cast<EQelPars>(54);
inline constexpr EQelPars kStringCount = static_cast<EQelPars>(55);
inline constexpr EQelPars kChordBass = static_cast<EQelPars>(79);
inline constexpr int kUserChordsId = 90;
inline constexpr int kFirstPositionId = 184;

// The add-on keys: the combo lists "Unison" before "Chromatic", the engine counts them the
// other way round (0 keeps a string key's shift, 1 drops it); the rest match.
int AddOnKeysValue(int item);
int AddOnKeysItem(int value);
} // namespace chordmode

// The chord position: five buttons "I", "II", "III", "IV", "Kbd" side by side, each
// (width + 12) / 5 wide, neighbours overlapping by 3 pixels, panes 184 to 188. A click
// writes its position (1 to 5) to 40, captured; a button shows selected only when the
// engine reports its position.
class PositionControl : public Pane, public Inner_delegate<Delegate1<Pane*>> {
public:
    static constexpr int kButtons = 5;

    explicit PositionControl(IQel* engine);
    ~PositionControl() override;

    void Create(Pane* parent, const Rect& r) override;
    // Shows parameter 40: button 40 - 1 selected, none for a value outside 1..5.
    virtual void Update();
    // A button's command; panes that are not its buttons are ignored.
    void operator()(Pane* pane) override;

    int Selected() const { return mSelected; }
    ModePanel::TheButton& ButtonAt(int i) { return *mButtons[static_cast<size_t>(i)]; }

private:
    IQel* mEngine;
    int mSelected = -1;
    std::vector<std::unique_ptr<ModePanel::TheButton>> mButtons;
};

// Keeps the upper string's number (54) no greater than the lower one's (53): the string
// just dragged wins and the other follows it at the end of the drag. A drag is captured
// from its start to its end; a controller let go of in mid-drag releases the capture.
class StringRangeController : public BinderObject<RangeControlListener> {
public:
    StringRangeController(IQel* engine, RangeControl* upper, RangeControl* lower);
    ~StringRangeController() override;

    void BeginNotify(RangeControl* control) override;
    void Notify(RangeControl* control) override;
    void EndNotify(RangeControl* control) override;

    RangeControl* Dragged() const { return mDragged; }

private:
    EQelPars ParameterOf(RangeControl* control) const;
    void WriteCaptured(EQelPars p, int value);

    IQel* mEngine;
    RangeControl* mUpper;
    RangeControl* mLower;
    RangeControl* mDragged = nullptr;
};

namespace PatternMode {
using PositionControl = Zorvanta::PositionControl;
using StringRangeController = Zorvanta::StringRangeController;
} // namespace PatternMode

template <class Base>
class ChordModePageOf : public Base, public Inner_delegate<Delegate1<ButtonListenerArgs>> {
public:
    static constexpr bool kPattern = std::is_base_of_v<PatternMode::PageBase, Base>;
    // The four velocity effects the MIDI pages offer: slow strums on higher and lower
    // velocities, slide up and slide down.
    static constexpr int kVeloFx[4] = {9, 10, 0, 1};

    ChordModePageOf();
    ~ChordModePageOf() override;

    // Panel variant 2 (MIDI) or none (Pattern); makes the position selector and the
    // toggles, then the type's own controls (OnInit), and binds them.
    void Init(IQel* engine) override;
    void SetViewer(TooltipHandler& handler) override;
    void Create(Pane* parent, const Rect& r) override;
    void UpdateParameter(EQelPars p) override;

    int getVeloFxCount() const override { return kPattern ? 0 : 4; }
    const int* getVeloFxTable() const override { return kPattern ? nullptr : kVeloFx; }

    virtual void OnInit() {}
    // The common part: the chooser (MIDI), the "Chord Position" label and selector, the
    // user-chords button and the humaniser; in the Pattern family the "Chord/Bass" toggle.
    virtual void OnCreate();

    // A toggle's click: writes the opposite of what it shows.
    void operator()(ButtonListenerArgs args) override;

    // x, y, width, 27 high; and x + 2, y + 2, width - 4, 23 high.
    static Rect ButtonRect(int x, int y, int width) { return Rect(x, y, width, 27); }
    static Rect BoxRect(int x, int y, int width) { return Rect(x + 2, y + 2, width - 4, 23); }

    PositionControl* Position() const { return mPosition.get(); }
    ModePanel::TheButton* ChordBass() const { return mChordBass.get(); }
    ModePanel::TheButton* AlterBass() const { return mAlterBass.get(); }
    ModePanel::TheButton* BassMono() const { return mBassMono.get(); }
    ModePanel::TheButton* UserChords() const { return mUserChords.get(); }
    NumberEditor* UpperString() const { return mUpperString.get(); }
    NumberEditor* LowerString() const { return mLowerString.get(); }
    NumberEditor* StringCount() const { return mStringCount.get(); }
    StringRangeController* StringRange() const { return mStringRange.get(); }

protected:
    // The family's place for the "Chord/Bass" toggle's row of bass toggles.
    void PlaceBassToggles();
    void MakeBassToggles();
    static void Place(Pane* control, Pane* page, const Rect& r)
    {
        if (control)
            control->Create(page, r);
    }
    int Par(EQelPars p) { return this->Engine() ? this->Engine()->GetPar(p) : 0; }

    std::unique_ptr<PositionControl> mPosition;
    std::unique_ptr<ModePanel::TheButton> mChordBass;
    std::unique_ptr<ModePanel::TheButton> mAlterBass;
    std::unique_ptr<ModePanel::TheButton> mBassMono;
    std::unique_ptr<ModePanel::TheButton> mUserChords;
    std::unique_ptr<NumberEditor> mUpperString;
    std::unique_ptr<NumberEditor> mLowerString;
    std::unique_ptr<NumberEditor> mStringCount;
    Ref<StringRangeController> mStringRange;
    bool mMade = false;
};

// Type 2: the range of strings a chord uses. Its list holds twelve velocity effects, of
// which it offers the first four, as the other chord-mode pages do.
template <class Base>
class ChordPageOf : public ChordModePageOf<Base> {
public:
    static constexpr int kVeloFxList[12] = {9, 10, 0, 1, 2, 3, 4, 5, 6, 12, 13, 14};

    const int* getVeloFxTable() const override { return ChordModePageOf<Base>::kPattern ? nullptr : kVeloFxList; }
    void OnInit() override;
    void OnCreate() override;
};

// Type 3: the number of chord strings with the two bass toggles.
template <class Base>
class BassAndChordPageOf : public ChordModePageOf<Base> {
public:
    void OnInit() override;
    void OnCreate() override;
};

// Type 4: the add-on keys with the two bass toggles; three velocity effects.
template <class Base>
class BassAndPickPageOf : public ChordModePageOf<Base>, public Inner_delegate<Delegate1<Combo*>> {
public:
    static constexpr int kVeloFx[3] = {9, 10, 0};

    ~BassAndPickPageOf() override;
    void OnInit() override;
    void OnCreate() override;
    void SetViewer(TooltipHandler& handler) override;
    void UpdateParameter(EQelPars p) override;
    int getVeloFxCount() const override { return ChordModePageOf<Base>::kPattern ? 0 : 3; }
    const int* getVeloFxTable() const override { return ChordModePageOf<Base>::kPattern ? nullptr : kVeloFx; }

    // The combo's choice: written to 52, captured.
    void operator()(Combo* combo) override;
    using ChordModePageOf<Base>::operator();

    Combo* AddOnKeys() const { return mAddOnKeys.get(); }

private:
    std::unique_ptr<Combo> mAddOnKeys;
};

using ChordModePage = ChordModePageOf<SequencerPageBase>;
using ChordPage = ChordPageOf<SequencerPageBase>;
using BassAndChordPage = BassAndChordPageOf<SequencerPageBase>;
using BassAndPickPage = BassAndPickPageOf<SequencerPageBase>;

namespace PatternMode {
using ChordModePage = ChordModePageOf<PageBase>;
using ChordPage = ChordPageOf<PageBase>;
using BassAndChordPage = BassAndChordPageOf<PageBase>;
using BassAndPickPage = BassAndPickPageOf<PageBase>;
} // namespace PatternMode

extern template class ChordModePageOf<SequencerPageBase>;
extern template class ChordPageOf<SequencerPageBase>;
extern template class BassAndChordPageOf<SequencerPageBase>;
extern template class BassAndPickPageOf<SequencerPageBase>;
extern template class ChordModePageOf<PatternMode::PageBase>;
extern template class ChordPageOf<PatternMode::PageBase>;
extern template class BassAndChordPageOf<PatternMode::PageBase>;
extern template class BassAndPickPageOf<PatternMode::PageBase>;

} // namespace Zorvanta
