/*
 * Builds the two Solo pages and ties the controls of the larger one to engine parameters. Init
 * makes the controls once, SetViewer registers their tooltips, Create places them as children, and
 * Destroy undoes the links made there. User input goes through the page's listener methods into
 * SetPar, while UpdateParameter carries engine values back to the controls. The key-switch window
 * lives inside a pop-up, and the two are opened and closed together with the state of the button.
 * Most methods test mMade or Engine() first, so they can be called before Init.
 */
#include "editor/SoloPage.h"

#include "editor/ModePanel.h"
#include "editor/ParameterBinders.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"
#include "editor/PageControls.h"
#include "ui/TooltipViewer.h"
#include "ui/Tooltips.h"

namespace Zorvanta {

namespace solo {

// Maps a combo item to the value written for kDrop. The six-string kinds give 0, 2, 4 for items 0
// to 2, then 7 and 12. For kEightStringKind items 1 and 2 give 5 and 12, and other items give 0.
int LowerKeyValue(int item, int instrumentKind)
{
    if (instrumentKind == kEightStringKind) {
        switch (item) {
        case 1:
            return 5;
        case 2:
            return 12;
        default:
            return 0;
        }
    }
    if (item < 3)
        return 2 * item;
    return item == 3 ? 7 : 12;
}

// Inverse of LowerKeyValue, for showing an engine value. On the six-string kinds values between
// two items also find one: 3 / 2 gives item 1, 5 to 7 give item 3, and larger values item 4. For
// kEightStringKind only 0, 5 and 12 match an item.
int LowerKeyItem(int value, int instrumentKind)
{
    if (instrumentKind == kEightStringKind) {
        switch (value) {
        case 0:
            return 0;
        case 5:
            return 1;
        case 12:
            return 2;
        default:
            return -1;
        }
    }
    if (value <= 4)
        return value / 2;
    return value <= 7 ? 3 : 4;
}

namespace {

// Items are separated by a zero character. The last item's explicit zero plus the literal's own
// terminator leave two zeros at the end of the list.
constexpr const char kSixStringKeys[] = "E1\0D1\0C1\0";
constexpr const char kEightStringKeys[] = "E0\0B-1\0";
// These counts must match the lists above and differ from each other: ShowLowerKey compares them
// with the combo's item count to tell which list it holds.
constexpr int kSixStringKeyCount = 3;
constexpr int kEightStringKeyCount = 2;

// A check takes the size of one frame of its strip, keeping its centre.
void SizeCheckToImage(ModePanel::CheckMark& check)
{
    Bitmap* strip = check.image();
    // Without a usable strip the check keeps the frame it was placed with.
    if (!strip || strip->Width() <= 0)
        return;
    const Rect& f = check.Frame();
    const int w = strip->Width() / ModePanel::kCheckFrames;
    const int h = strip->Height();
    // Half the size difference goes to each side. A frame at (231, 82) of 23 x 23 with a 13 x 13
    // image moves to (236, 87).
    check.SetBounds(Rect(f.x + (f.width - w) / 2, f.y + (f.height - h) / 2, w, h));
}

} // namespace

} // namespace solo

using namespace solo;
using namespace PageControls;

SoloPage::SoloPage()
{
    // The key-switch button and the pop-up have delegates of their own because the page's
    // operator()(Pane*) already serves the toggles, which write parameters.
    mOnKeySwitchCommand.mObject = this;
    mOnKeySwitchCommand.mMethod = &SoloPage::OnKeySwitchCommand;
    mOnPopupClosed.mObject = this;
    mOnPopupClosed.mMethod = &SoloPage::OnPopupClosed;
}

SoloPage::~SoloPage()
{
    // The pop-up goes first, while the window and the button that OnPopupClosed uses still exist.
    DestroyPopup();
    mKeySwitchWindow.reset();
}

void SoloPage::Init(IQel* engine)
{
    SequencerPageBase::Init(engine, 0);
    // A later Init keeps the controls: they work through the page's proxy, which stays.
    if (mMade)
        return;
    mMade = true;
    IQel* proxy = Proxy();
    mVeloUpFx = std::make_unique<FxControl>(proxy, kVeloUpSlot);
    mVeloDownFx = std::make_unique<FxControl>(proxy, kVeloDownSlot);
    mPedalFx = std::make_unique<FxControl>(proxy, kPedalSlot);
    mPermanentFx = std::make_unique<FxManual>(proxy);
    mModulationFx = std::make_unique<FxControl>(proxy, kModulationSlot);

    mPedalMono.reset(ModePanel::CreateCheckButton());
    mPedalToggle.reset(ModePanel::CreateCheckButton());
    mPedalSustain.reset(ModePanel::CreateCheckButton());

    mLowerKey.reset(ModePanel::CreateComboBox());
    // This is only the starting list; ShowLowerKey swaps it when the engine later reports a kind
    // with the other list.
    mLowerKey->PopulateCombo(Par(kInstrumentKind) == kEightStringKind ? kEightStringKeys : kSixStringKeys);
    mLowerKey->mSelectionChanged.Add(static_cast<Delegate1<Combo*>*>(this));
    mUpperKey.SetRange(40, 76);

    mBassZone.reset(ModePanel::CreateButton("Bass Zone"));
    mBassZone->AddCommandListener(static_cast<Delegate1<Pane*>*>(this));
    mBassZone->AddNotifyListener(Ref<NotifyListener>(new NotifyHandler_for_IQel(proxy, kBassZone)));
    mUpperKey.AddListener(static_cast<RangeControlListener*>(this));

    mSlideToCapo.reset(ModePanel::CreateComboBox());
    // The item index itself is the engine value: 0 for Fixed, 1 for Ignore, 2 for Move. Reordering
    // the items would change what is written and shown.
    mSlideToCapo->PopulateCombo("Fixed\0Ignore\0Move\0");
    mSlideToCapo->mSelectionChanged.Add(static_cast<Delegate1<Combo*>*>(this));

    for (NumberEditor* threshold : {&mVeloUp, &mVeloDown}) {
        threshold->SetRange(1, 127);
        threshold->AddListener(static_cast<RangeControlListener*>(this));
    }
    mHammerOn.reset(ModePanel::CreateButton("H.O."));
    mHammerOn->AddCommandListener(static_cast<Delegate1<Pane*>*>(this));
    mSteps.SetRange(1, 12);
    mSteps.AddListener(static_cast<RangeControlListener*>(this));
    mLegato.reset(ModePanel::CreateButton("Legato"));
    mLegato->AddCommandListener(static_cast<Delegate1<Pane*>*>(this));

    mKeySwitchButton.reset(ModePanel::CreateButton("KEY SWITCHES..."));
    mKeySwitchButton->AddCommandListener(&mOnKeySwitchCommand);
}

void SoloPage::SetViewer(TooltipHandler& h)
{
    // The notifiers refer to controls that Init makes, so a viewer set before Init gets only the
    // base's tooltips.
    if (mMade) {
        h.AddTooltipNotifier(new ToggleNotifier(mBassZone.get(), "Bass Zone"));
        h.AddTooltipNotifier(new ComboTooltip(*mLowerKey, "Bass Zone lower key"));
        h.AddTooltipNotifier(mUpperKey.CreateTooltip("Bass Zone upper key"));
        h.AddTooltipNotifier(new ComboTooltip(*mSlideToCapo, "Slide > Capo"));
        h.AddTooltipNotifier(new ToggleNotifier(mLegato.get(), "1-2 Legato"));
        h.AddTooltipNotifier(new ToggleNotifier(mHammerOn.get(), "Hammer-On"));
        h.AddTooltipNotifier(new NotifyingRangeControl(&mSteps, "Hammer-On", &mSteps, " steps", 1));
        h.AddTooltipNotifier(CreateRangeControlTooltip(&mVeloDown, "Velo down", nullptr, 1));
        h.AddTooltipNotifier(CreateRangeControlTooltip(&mVeloUp, "Velo up", nullptr, 1));
        // The casts give the FxControl and FxManual pointers one common type, which the braced
        // list needs to compile.
        for (SoloFx* chooser : {static_cast<SoloFx*>(mVeloDownFx.get()), static_cast<SoloFx*>(mVeloUpFx.get()),
                 static_cast<SoloFx*>(mPermanentFx.get()), static_cast<SoloFx*>(mPedalFx.get()),
                 static_cast<SoloFx*>(mModulationFx.get())})
            chooser->AddToTooltipHandler(&h);
        h.AddTooltipNotifier(new ToggleTooltip(mPedalToggle.get(), "Pedal FX toggle"));
        h.AddTooltipNotifier(new ToggleTooltip(mPedalSustain.get(), "Pedal FX sustain"));
        h.AddTooltipNotifier(new ToggleTooltip(mPedalMono.get(), "1-2 steps mono"));
    }
    SequencerPageBase::SetViewer(h);
}

void SoloPage::Place(Pane* pane, const Rect& r) { pane->Create(this, r); }

void SoloPage::Create(Pane* parent, const Rect& r)
{
    // The page's own pane has to exist before the controls can be created as its children.
    SequencerPageBase::Create(parent, r);
    if (mMade) {
        Place(mKeySwitchButton.get(), SelButtonRect(10, 150, 144, 23));
        create_label("Velocity FX", Rect(10, 5, 80, 23), kLeft, kVCentre);
        Place(mVeloUpFx.get(), Rect(10, 28, 144, 42));
        Place(&mVeloUp, Rect(111, 75, 43, 23));
        create_label("< velo <", Rect(53, 75, 58, 23), kCentre, kVCentre);
        Place(&mVeloDown, Rect(10, 75, 43, 23));
        Place(mVeloDownFx.get(), Rect(10, 103, 144, 42));
        create_label("Permanent FX", Rect(164, 5, 86, 23), kLeft, kVCentre);
        Place(mPermanentFx.get(), Rect(164, 28, 144, 42));
        create_label("Pedal FX", Rect(169, 80, 60, 23), kLeft, kVCentre);
        Place(mPedalFx.get(), Rect(164, 103, 144, 42));
        Place(mPedalMono.get(), Rect(231, 82, 23, 23));
        SizeCheckToImage(*mPedalMono);
        create_label("1-2 Mono", Rect(254, 80, 70, 23), kLeft, kVCentre);
        Place(mPedalToggle.get(), Rect(308, 105, 23, 23));
        SizeCheckToImage(*mPedalToggle);
        create_label("Toggle", Rect(331, 103, 70, 23), kLeft, kVCentre);
        Place(mPedalSustain.get(), Rect(308, 123, 23, 23));
        SizeCheckToImage(*mPedalSustain);
        create_label("Sustain", Rect(331, 121, 70, 23), kLeft, kVCentre);
        create_label("Modulation FX", Rect(407, 145, 90, 23), kLeft, kVCentre);
        Place(mModulationFx.get(), Rect(407, 103, 144, 42));
        create_label("Slide > Capo:", Rect(318, 10, 76, 23), kCentre, kVCentre);
        Place(mSlideToCapo.get(), Rect(326, 38, 60, 23));
        Place(mLegato.get(), SelButtonRect(408, 38, 80, 23));
        Place(mHammerOn.get(), SelButtonRect(408, 66, 38, 23));
        Place(&mSteps, Rect(450, 66, 38, 23));
        Place(mBassZone.get(), SelButtonRect(498, 38, 80, 23));
        Place(mLowerKey.get(), Rect(498, 66, 38, 23));
        Place(&mUpperKey, Rect(540, 66, 38, 23));

        // The pedal chooser gets its two checks only after they are placed; Destroy takes them
        // back before the base tears the page down.
        mPedalFx->SetToggleButton(mPedalToggle.get());
        mPedalFx->SetPedalButton(mPedalSustain.get());
        mPedalMono->AddCommandListener(static_cast<Delegate1<Pane*>*>(this));
    }
    // Anchored to the right edge with a margin of 7 pixels: a page 600 wide puts it at x 430,
    // ending at 593.
    Humanizer().Create(this, Rect(Width() - 170, 148, 163, 27));
    // Comes last so that the newly created controls take on the engine's present values.
    UpdateAllParameters();
}

void SoloPage::SetVisible(bool visible)
{
    if (!visible)
        DestroyPopup();
    SequencerPageBase::SetVisible(visible);
}

void SoloPage::Destroy()
{
    // The window is a child of the pop-up and the pop-up a child of the page, so both are ended
    // before the base destroys the page.
    DestroyPopup();
    CloseKeySwitches();
    if (mMade) {
        mPedalFx->SetToggleButton(nullptr);
        mPedalFx->SetPedalButton(nullptr);
    }
    SequencerPageBase::Destroy();
}

// --- The engine's lists --------------------------------------------------------------

void SoloPage::SetVeloUpEffects(int count, const int* ids)
{
    // Before Init there is no chooser, so a list given then is dropped. The same holds for the
    // four setters that follow, but not for SetKeySwitchEffects, which needs no control.
    if (mMade)
        mVeloUpFx->SetEffects(count, ids, -1);
}

void SoloPage::SetVeloDownEffects(int count, const int* ids)
{
    if (mMade)
        mVeloDownFx->SetEffects(count, ids, -1);
}

void SoloPage::SetManualEffects(int count, const int* ids)
{
    if (mMade)
        mPermanentFx->SetEffects(count, ids, -1);
}

void SoloPage::SetSustainEffects(int count, const int* ids)
{
    if (mMade)
        mPedalFx->SetEffects(count, ids, -1);
}

void SoloPage::SetModulationEffects(int count, const int* ids)
{
    if (mMade)
        mModulationFx->SetEffects(count, ids, -1);
}

void SoloPage::SetKeySwitchEffects(int count, const int* ids)
{
    if (count <= 0 || !ids) {
        mKeySwitchEffects.clear();
        return;
    }
    // Copied, so the caller may reuse its array. OpenKeySwitches reads the list the next time the
    // window is opened.
    mKeySwitchEffects.assign(ids, ids + count);
}

// --- Handlers ------------------------------------------------------------------------

void SoloPage::operator()(Pane* pane)
{
    if (!mMade || !Engine())
        return;
    struct Toggle {
        ToggleButton* button;
        EQelPars parameter;
    };
    // The pedal's toggle and sustain checks are not in this table: Create hands them to the pedal
    // chooser.
    const Toggle toggles[] = {{mBassZone.get(), kBassZone}, {mHammerOn.get(), kHammerOn}, {mLegato.get(), kLegato},
        {mPedalMono.get(), kPedalMono}};
    for (const Toggle& t : toggles) {
        if (pane == t.button) {
            // Relies on the button still showing the state from before the click. An unselected
            // Legato writes 1, and UpdateParameter selects it once that value is reported.
            Engine()->SetPar(t.parameter, t.button->isSelected() ? 0 : 1);
            return;
        }
    }
}

void SoloPage::operator()(Combo* combo)
{
    if (!mMade || !Engine())
        return;
    // The kind is read at the moment of the choice, as the same item means different values: item
    // 1 writes 2 on the six-string kinds and 5 on kEightStringKind.
    if (combo == mLowerKey.get())
        Engine()->SetPar(kDrop, LowerKeyValue(combo->GetSelection(), Par(kInstrumentKind)));
    else if (combo == mSlideToCapo.get())
        Engine()->SetPar(kSlideToCapo, combo->GetSelection());
}

EQelPars SoloPage::EditorParameter(RangeControl* control) const
{
    if (control == &mUpperKey)
        return kBassUpperKey;
    if (control == &mVeloUp)
        return kVeloUpThreshold;
    if (control == &mVeloDown)
        return kVeloDownThreshold;
    if (control == &mSteps)
        return kHammerSteps;
    // Not a parameter but a marker; the three notify methods test for it before they touch the
    // engine.
    return static_cast<EQelPars>(-1);
}

// Opens the capture that EndNotify releases. Both find the parameter through EditorParameter, so
// the same control opens and closes the same capture; the writes of a drag fall between them in
// Notify.
void SoloPage::BeginNotify(RangeControl* control)
{
    const EQelPars p = EditorParameter(control);
    if (p != static_cast<EQelPars>(-1) && Engine())
        Engine()->SetParCapture(p, true);
}

void SoloPage::Notify(RangeControl* control)
{
    const EQelPars p = EditorParameter(control);
    if (p == static_cast<EQelPars>(-1) || !Engine())
        return;
    const int value = control->GetValue();
    Engine()->SetPar(p, value);
    // Hammer-ons and pull-offs step alike.
    if (p == kHammerSteps)
        Engine()->SetPar(kHammerStepsDown, value);
}

void SoloPage::EndNotify(RangeControl* control)
{
    const EQelPars p = EditorParameter(control);
    if (p != static_cast<EQelPars>(-1) && Engine())
        Engine()->SetParCapture(p, false);
}

// --- Following the engine ------------------------------------------------------------

void SoloPage::ShowLowerKey()
{
    const int kind = Par(kInstrumentKind);
    // An instrument of the other kind came in: offer its keys.
    const int count = kind == kEightStringKind ? kEightStringKeyCount : kSixStringKeyCount;
    // The item count stands for the kind: 3 items mean the six-string list, 2 the other. Refilling
    // only on a difference spares the combo a reset at each update.
    if (mLowerKey->GetCount() != count) {
        mLowerKey->ResetContent();
        mLowerKey->PopulateCombo(kind == kEightStringKind ? kEightStringKeys : kSixStringKeys);
    }
    const bool bassMode = Par(kBassMode) != 0;
    mLowerKey->SetEnabled(!bassMode);
    // Bass mode substitutes the value 0, which is item 0 for both kinds. Only the display changes;
    // kDrop in the engine keeps its value.
    ShowItem(*mLowerKey, LowerKeyItem(bassMode ? 0 : Par(kDrop), kind));
}

void SoloPage::UpdateParameter(EQelPars p)
{
    if (mMade && Engine()) {
        switch (static_cast<int>(p)) {
        case kLegato:
            mLegato->setSelected(Par(p) != 0);
            break;
        case kPedalMono:
            mPedalMono->setSelected(Par(p) != 0);
            break;
        case kHammerOn:
            mHammerOn->setSelected(Par(p) != 0);
            break;
        case kBassZone:
            mBassZone->setSelected(Par(p) != 0);
            break;
        // One editor stands for both step parameters, so a report of either shows kHammerSteps.
        // Notify writes the same number to both.
        case kHammerSteps:
        case kHammerStepsDown:
            mSteps.SetValue(Par(kHammerSteps));
            break;
        case kBassUpperKey:
            mUpperKey.SetValue(Par(p));
            break;
        // The kind picks the list, kDrop the item and kBassMode whether the combo is enabled, so a
        // change of any one recomputes all three.
        case kInstrumentKind:
        case kDrop:
        case kBassMode:
            ShowLowerKey();
            break;
        case kSlideToCapo:
            ShowItem(*mSlideToCapo, Par(p));
            break;
        case kVeloUpThreshold:
            mVeloUp.SetValue(Par(p));
            break;
        case kVeloDownThreshold:
            mVeloDown.SetValue(Par(p));
            break;
        default:
            break;
        }
    }
    // The base gets every parameter, including those handled above, and also when the controls are
    // not made yet.
    SequencerPageBase::UpdateParameter(p);
}

void SoloPage::UpdateAllParameters()
{
    SequencerPageBase::UpdateAllParameters();
    // No case of UpdateParameter reaches the permanent chooser, so a full update refreshes it
    // here.
    if (mMade)
        mPermanentFx->Refresh();
}

void SoloPage::DrawSelf(GraphicsContext& gc)
{
    SequencerPageBase::DrawSelf(gc);
    // Until Create has placed the choosers there are no frames to draw between.
    if (!mMade || !mVeloUpFx->Parent())
        return;
    const Color line = colorTable.get_color(3);
    const Rect up = mVeloUp.Frame();
    const Rect upFx = mVeloUpFx->Frame();
    // With the places set in Create this is a vertical line at x 111 + 43 / 2 = 132, from the
    // chooser's bottom edge down to the editor at y 75. The velocity-down line mirrors it, from
    // editor to chooser, at x 31.
    gc.DrawLine(Point {up.x + up.width / 2, upFx.Bottom()}, Point {up.x + up.width / 2, up.y}, line);
    const Rect down = mVeloDown.Frame();
    const Rect downFx = mVeloDownFx->Frame();
    gc.DrawLine(Point {down.x + down.width / 2, down.Bottom()}, Point {down.x + down.width / 2, downFx.y}, line);
    const Rect pedal = mPedalFx->Frame();
    // Reaches 23 pixels above the chooser to take in its heading and 80 to the right for the
    // checks: (164, 103, 144, 42) becomes (164, 80, 224, 65).
    gc.DrawRect(Rect(pedal.x, pedal.y - 23, pedal.width + 80, pedal.height + 23), line);
    const Rect mod = mModulationFx->Frame();
    // Uses the controller panel's real left edge once that panel is created, and otherwise the
    // inset where it is expected.
    const int panelX = getControllers() && getControllers()->Parent() ? getControllers()->Frame().x
                                                                      : Width() - PageFurniture::kPanelInset;
    gc.DrawLine(Point {mod.Right(), mod.y + 6}, Point {panelX + 6, mod.y + 6}, line);
}

// --- The key-switch window -----------------------------------------------------------

void SoloPage::OnKeySwitchCommand(Pane* pane)
{
    if (pane != mKeySwitchButton.get())
        return;
    if (mKeySwitchButton->isSelected()) {
        DestroyPopup();
        CloseKeySwitches();
    } else {
        OpenKeySwitches();
    }
    // Set from the result, not from the click: if MakeKeySwitchWindow returned null, the button
    // stays unselected.
    mKeySwitchButton->setSelected(mKeySwitchWindow != nullptr);
}

void SoloPage::OpenKeySwitches()
{
    // A pop-up closed by the toolkit is still held by mKeySwitchPopup, so leftovers are cleared
    // before new ones are made.
    DestroyPopup();
    CloseKeySwitches();
    mKeySwitchWindow.reset(MakeKeySwitchWindow(
        Proxy(), static_cast<int>(mKeySwitchEffects.size()), mKeySwitchEffects.data()));
    if (!mKeySwitchWindow)
        return;
    int ww = 0;
    int wh = 0;
    // The window is made and measured before the pop-up, whose rectangle depends on its size.
    GetKeySwitchWindowBounds(mKeySwitchWindow.get(), &ww, &wh);
    mKeySwitchPopup = std::make_unique<PopupPane>();
    mKeySwitchPopup->mClosed.Add(&mOnPopupClosed);
    const Rect button = mKeySwitchButton->Frame();
    // Centred across the page with its lower edge on the button's top. A 400 x 200 window on a
    // page 600 wide, with the button at y 150, lands at (100, -50), above the page's own top.
    mKeySwitchPopup->Create(this, Rect((Width() - ww) / 2, button.y - wh, ww, wh));
    mKeySwitchWindow->Create(mKeySwitchPopup.get(), mKeySwitchPopup->ContentRect());
}

void SoloPage::CloseKeySwitches()
{
    // Callers may come here twice for one closing, for example through OnPopupClosed and then
    // directly, so a second call does nothing.
    if (!mKeySwitchWindow)
        return;
    mKeySwitchWindow->SetVisible(false);
    mKeySwitchWindow->Destroy();
    mKeySwitchWindow.reset();
}

void SoloPage::OnPopupClosed(Pane*)
{
    // Only the window is released. The pop-up is the one reporting, so its object is kept until
    // the next DestroyPopup or the page's end.
    CloseKeySwitches();
    if (mKeySwitchButton)
        mKeySwitchButton->setSelected(false);
}

void SoloPage::DestroyPopup()
{
    if (!mKeySwitchPopup)
        return;
    // A pop-up that has already closed is only freed. For an open one the delegate stays attached
    // during Destroy, so a reported close still reaches OnPopupClosed, which ends the window and
    // deselects the button.
    if (mKeySwitchPopup->IsOpen())
        mKeySwitchPopup->Destroy();
    mKeySwitchPopup->mClosed.Remove(&mOnPopupClosed);
    mKeySwitchPopup.reset();
}

// --- PatternMode::SoloPage -----------------------------------------------------------

namespace PatternMode {

// Creates the base first, since the humaniser needs the page as its parent and Width() for its
// place at the right edge; the values are filled in last.
void SoloPage::Create(Pane* parent, const Rect& r)
{
    PageBase::Create(parent, r);
    Humanizer().Create(this, Rect(Width() - 170, 148, 163, 27));
    UpdateAllParameters();
}

} // namespace PatternMode

} // namespace Zorvanta
