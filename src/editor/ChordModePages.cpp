/*
 * Builds the chord mode pages from three page types, each a template over a page base, and ties
 * their controls to engine parameters. Init creates the shared controls once and connects them,
 * then Create places them from a layout picked at compile time. After that a control writes its
 * parameter to the engine, and UpdateParameter sets the controls from the engine's values. Through
 * OnInit and OnCreate a page type adds its own controls; those it lacks stay null. Init has to
 * come before Create.
 */
#include "editor/ChordModePages.h"

#include "editor/PageControls.h"
#include "ui/TooltipViewer.h"
#include "ui/Tooltips.h"

namespace Zorvanta {

namespace chordmode {

// Swaps the first two entries: item 0 stands for value 1 and item 1 for value 0, while other
// numbers pass unchanged.
int AddOnKeysValue(int item)
{
    switch (item) {
    case 0:
        return 1;
    case 1:
        return 0;
    default:
        return item;
    }
}

// The mapping is its own inverse.
int AddOnKeysItem(int value) { return AddOnKeysValue(value); }

namespace {

// Where each family puts what the common part and the types place.
struct Layout {
    Rect positionLabel;
    Rect position;
    Rect chordBass;
    Rect userChords;
    // Only a width, because OnCreate works out the position from the page's right edge.
    int humaniserWidth;
    Rect alterBass;
    Rect bassMono;
    // Controls of different page types may share a spot, as a page holds those of one type only:
    // in the pattern layout upperLabel and countLabel are the same rectangle.
    Rect upperLabel;
    Rect lowerLabel;
    Rect upperField;
    Rect lowerField;
    Rect countLabel;
    Rect countField;
    Rect addOnLabel;
    Rect addOnField;
};

// The fields are cells that create_field shrinks to 23 high.
constexpr Layout kMidi {
    Rect(252, 10, 132, 23), Rect(250, 36, 188, 27), Rect(250, 92, 96, 27), Rect(440, 36, 120, 27), 163,
    Rect(348, 92, 90, 27), Rect(440, 92, 90, 27),
    Rect(430, 64, 80, 27), Rect(430, 92, 80, 27), Rect(510, 64, 50, 27), Rect(510, 92, 50, 27),
    Rect(250, 64, 136, 27), Rect(388, 64, 52, 27),
    Rect(286, 64, 100, 27), Rect(386, 64, 96, 27),
};
constexpr Layout kPatternLayout {
    Rect(592, 10, 184, 23), Rect(590, 36, 188, 27), Rect(590, 64, 94, 27), Rect(685, 64, 93, 27), 165,
    Rect(590, 120, 94, 27), Rect(685, 120, 93, 27),
    Rect(590, 92, 138, 27), Rect(590, 120, 138, 27), Rect(730, 94, 46, 23), Rect(730, 122, 46, 23),
    Rect(590, 92, 138, 27), Rect(730, 94, 46, 23),
    Rect(592, 94, 88, 23), Rect(687, 94, 89, 23),
};

template <class Base>
constexpr const Layout& LayoutOf()
{
    return ChordModePageOf<Base>::kPattern ? kPatternLayout : kMidi;
}

} // namespace

} // namespace chordmode

using namespace chordmode;
using namespace PageControls;

// --- PositionControl -----------------------------------------------------------------

PositionControl::PositionControl(IQel* engine) : mEngine(engine)
{
    // The order is that of the parameter: the text at index i stands for position i + 1, so Kbd is
    // 5.
    static const char* const kTexts[kButtons] = {"I", "II", "III", "IV", "Kbd"};
    for (const char* text : kTexts)
        mButtons.emplace_back(ModePanel::CreateButton(text));
}

PositionControl::~PositionControl() = default;

void PositionControl::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    // Neighbours overlap by 3 pixels, and the four overlaps use up the 12 added here. At width 188
    // each button is 40 wide, they start at 0, 37, 74, 111 and 148, and the last ends at 188.
    const int bw = (Width() + 12) / kButtons;
    int x = 0;
    for (int i = 0; i < kButtons; ++i) {
        ModePanel::TheButton& button = ButtonAt(i);
        button.Create(this, Rect(x, 0, bw, Height()));
        button.SetId(kFirstPositionId + i);
        button.AddCommandListener(this);
        x += bw - 3;
    }
    Update();
}

void PositionControl::operator()(Pane* pane)
{
    if (!pane || !mEngine)
        return;
    // The id yields the index, and the pointer comparison then rejects a pane that merely carries
    // an id in this range.
    const int i = pane->Id() - kFirstPositionId;
    if (i < 0 || i >= kButtons || pane != mButtons[static_cast<size_t>(i)].get())
        return;
    mEngine->SetParCapture(kPosition, true);
    // The buttons are not relit here; Update does that from the value it reads back.
    mEngine->SetPar(kPosition, i + 1);
    mEngine->SetParCapture(kPosition, false);
}

void PositionControl::Update()
{
    // Without an engine, or with a value outside 1 to 5, no index matches and no button is lit.
    mSelected = mEngine ? mEngine->GetPar(kPosition) - 1 : -1;
    for (int i = 0; i < kButtons; ++i)
        ButtonAt(i).setSelected(i == mSelected);
}

// --- StringRangeController -----------------------------------------------------------

StringRangeController::StringRangeController(IQel* engine, RangeControl* upper, RangeControl* lower)
    : mEngine(engine), mUpper(upper), mLower(lower)
{
}

StringRangeController::~StringRangeController()
{
    // A drag cut short by destruction would otherwise leave its parameter captured.
    if (mDragged && mEngine)
        mEngine->SetParCapture(ParameterOf(mDragged), false);
}

EQelPars StringRangeController::ParameterOf(RangeControl* control) const
{
    // Anything but the upper control counts as the lower one, null included, so callers test for
    // null first.
    return control == mUpper ? kUpperString : kLowerString;
}

void StringRangeController::WriteCaptured(EQelPars p, int value)
{
    mEngine->SetParCapture(p, true);
    mEngine->SetPar(p, value);
    mEngine->SetParCapture(p, false);
}

void StringRangeController::BeginNotify(RangeControl* control)
{
    // One drag is tracked at a time, so one still open on the other control is finished first,
    // range correction included.
    if (mDragged && mDragged != control)
        EndNotify(mDragged);
    mDragged = control;
    if (control && mEngine)
        mEngine->SetParCapture(ParameterOf(control), true);
}

void StringRangeController::Notify(RangeControl* control)
{
    if (control && control == mDragged && mEngine)
        mEngine->SetPar(ParameterOf(control), control->GetValue());
}

void StringRangeController::EndNotify(RangeControl* control)
{
    if (!mEngine)
        return;
    if (control && control == mDragged)
        mEngine->SetParCapture(ParameterOf(control), false);
    mDragged = nullptr;
    // Compared only after the release, so the other string stays put while a drag passes it.
    const int upper = mEngine->GetPar(kUpperString);
    const int lower = mEngine->GetPar(kLowerString);
    if (upper <= lower)
        return;
    // The control just released wins and pulls the other along: with lower at 3, releasing upper
    // at 5 writes 5 to lower; with upper at 4, releasing lower at 2 writes 2 to upper.
    if (control == mUpper)
        WriteCaptured(kLowerString, upper);
    else if (control == mLower)
        WriteCaptured(kUpperString, lower);
}

// --- ChordModePageOf -----------------------------------------------------------------

template <class Base>
ChordModePageOf<Base>::ChordModePageOf() = default;

template <class Base>
ChordModePageOf<Base>::~ChordModePageOf() = default;

template <class Base>
void ChordModePageOf<Base>::MakeBassToggles()
{
    // Called from OnInit of the two bass page types; elsewhere both pointers stay null and the
    // shared code skips them.
    mAlterBass.reset(ModePanel::CreateButton("Alter Bass"));
    mBassMono.reset(ModePanel::CreateButton("Bass Mono"));
}

template <class Base>
void ChordModePageOf<Base>::Init(IQel* engine)
{
    Base::Init(engine, 2);
    // A later Init keeps the controls: they work through the page's proxy, which stays.
    if (mMade)
        return;
    mMade = true;
    IQel* proxy = this->Proxy();
    mPosition = std::make_unique<PositionControl>(proxy);
    mChordBass.reset(ModePanel::CreateButton("Chord/Bass", "Chord/Bass"));
    if constexpr (kPattern) {
        mUserChords.reset(ModePanel::CreateButton("USER CHORDS"));
        mUserChords->SetId(kUserChordsId);
    }
    // Has to run before the wiring below, since it creates the bass toggles and number boxes that
    // the null tests look for.
    OnInit();
    const struct {
        ModePanel::TheButton* toggle;
        EQelPars parameter;
    } toggles[] = {{mChordBass.get(), kChordBass}, {mAlterBass.get(), kAlterBass}, {mBassMono.get(), kBassMono}};
    for (const auto& t : toggles) {
        if (!t.toggle)
            continue;
        t.toggle->mClicked.Add(static_cast<Delegate1<ButtonListenerArgs>*>(this));
        t.toggle->AddNotifyListener(Ref<NotifyListener>(new NotifyHandler_for_IQel(proxy, t.parameter)));
    }
    // Only ChordPageOf makes both boxes. They share one controller because it must compare the two
    // values when a drag ends.
    if (mUpperString && mLowerString) {
        mStringRange = Ref<StringRangeController>(new StringRangeController(proxy, mUpperString.get(), mLowerString.get()));
        for (NumberEditor* editor : {mUpperString.get(), mLowerString.get()}) {
            editor->SetRange(6, 1);
            editor->AddListener(mStringRange.get());
        }
    }
}

template <class Base>
void ChordModePageOf<Base>::SetViewer(TooltipHandler& h)
{
    const struct {
        ModePanel::TheButton* toggle;
        const char* name;
    } toggles[] = {{mChordBass.get(), "Chord/Bass"}, {mAlterBass.get(), "Alter Bass"}, {mBassMono.get(), "Bass Mono"}};
    // Covers just the controls that exist by now, so a call before Init would add none of these
    // tooltips.
    for (const auto& t : toggles) {
        if (t.toggle)
            h.AddTooltipNotifier(new ToggleNotifier(t.toggle, t.name));
    }
    const struct {
        NumberEditor* editor;
        const char* name;
    } editors[] = {{mUpperString.get(), "Upper string #"}, {mLowerString.get(), "Lower string #"},
        {mStringCount.get(), "Number of strings"}};
    for (const auto& e : editors) {
        if (e.editor)
            h.AddTooltipNotifier(new NotifyingRangeControl(e.editor, e.name, e.editor, "", 1));
    }
    Base::SetViewer(h);
}

template <class Base>
void ChordModePageOf<Base>::Create(Pane* parent, const Rect& r)
{
    Base::Create(parent, r);
    OnCreate();
    this->UpdateAllParameters();
}

template <class Base>
void ChordModePageOf<Base>::OnCreate()
{
    const Layout& l = LayoutOf<Base>();
    if constexpr (!kPattern) {
        this->getVeloFx()->Create(this, rectVeloEffect);
        mUserChords.reset(ModePanel::CreateButton("USER CHORDS..."));
        mUserChords->SetId(kUserChordsId);
    }
    this->create_label("Chord Position", l.positionLabel, kCentre, kVCentre);
    Place(mPosition.get(), this, l.position);
    // On other pages the page type places this button, directly or through PlaceBassToggles. A new
    // type has to do so too, or the button is never placed.
    if constexpr (kPattern)
        Place(mChordBass.get(), this, l.chordBass);
    Place(mUserChords.get(), this, l.userChords);
    // Starting 170 from the right edge, a width of 163 leaves a margin of 7 pixels and a width of
    // 165 leaves 5.
    this->Humanizer().Create(this, Rect(this->Width() - 170, 148, l.humaniserWidth, 27));
}

template <class Base>
void ChordModePageOf<Base>::PlaceBassToggles()
{
    const Layout& l = LayoutOf<Base>();
    if constexpr (!kPattern)
        Place(mChordBass.get(), this, l.chordBass);
    Place(mAlterBass.get(), this, l.alterBass);
    Place(mBassMono.get(), this, l.bassMono);
}

template <class Base>
void ChordModePageOf<Base>::operator()(ButtonListenerArgs args)
{
    if (!this->Engine())
        return;
    const struct {
        ModePanel::TheButton* toggle;
        EQelPars parameter;
    } toggles[] = {{mChordBass.get(), kChordBass}, {mAlterBass.get(), kAlterBass}, {mBassMono.get(), kBassMono}};
    for (const auto& t : toggles) {
        // Without the null test, a null button in args would match a toggle that this page lacks.
        if (t.toggle && args.button == t.toggle) {
            // Writes the opposite of what the button shows: lit writes 0, unlit writes 1. The
            // button's own state is set in UpdateParameter.
            this->Engine()->SetPar(t.parameter, t.toggle->isSelected() ? 0 : 1);
            return;
        }
    }
}

template <class Base>
void ChordModePageOf<Base>::UpdateParameter(EQelPars p)
{
    // Before Init has made the controls, or without an engine, only the base class handles the
    // update.
    if (mMade && this->Engine()) {
        const int value = Par(p);
        switch (static_cast<int>(p)) {
        case kPosition:
            mPosition->Update();
            break;
        case kChordBass:
            mChordBass->setSelected(value != 0);
            break;
        case kAlterBass:
            // Null on pages without bass toggles. The string controls below need the same test, as
            // each exists on one page type only.
            if (mAlterBass)
                mAlterBass->setSelected(value != 0);
            break;
        case kBassMono:
            if (mBassMono)
                mBassMono->setSelected(value != 0);
            break;
        case kLowerString:
            if (mLowerString)
                mLowerString->SetValue(value);
            break;
        case kUpperString:
            if (mUpperString)
                mUpperString->SetValue(value);
            break;
        case kStringCount:
            if (mStringCount)
                mStringCount->SetValue(value);
            break;
        default:
            break;
        }
    }
    Base::UpdateParameter(p);
}

// --- The three types -----------------------------------------------------------------

template <class Base>
void ChordPageOf<Base>::OnInit()
{
    // Both boxes must be made here: Init attaches the range controller only if it finds the pair.
    this->mUpperString.reset(ModePanel::CreateNumberBox());
    this->mLowerString.reset(ModePanel::CreateNumberBox());
}

template <class Base>
void ChordPageOf<Base>::OnCreate()
{
    ChordModePageOf<Base>::OnCreate();
    const Layout& l = LayoutOf<Base>();
    this->create_label("Upper string: ", l.upperLabel, kRight, kVCentre);
    this->create_label("Lower string: ", l.lowerLabel, kRight, kVCentre);
    this->create_field(this->mUpperString.get(), l.upperField, 23);
    this->create_field(this->mLowerString.get(), l.lowerField, 23);
    if constexpr (!ChordModePageOf<Base>::kPattern)
        this->Place(this->mChordBass.get(), this, l.chordBass);
}

template <class Base>
void BassAndChordPageOf<Base>::OnInit()
{
    this->MakeBassToggles();
    this->mStringCount.reset(ModePanel::CreateNumberBox());
    this->mStringCount->SetRange(2, 5);
    // A plain parameter listener is enough, as the count depends on no second value, unlike the
    // string pair.
    this->mStringCount->AddListener(new RangeControlListener_for_IQel(this->Proxy(), kStringCount));
}

template <class Base>
void BassAndChordPageOf<Base>::OnCreate()
{
    ChordModePageOf<Base>::OnCreate();
    const Layout& l = LayoutOf<Base>();
    this->create_label("Number of strings: ", l.countLabel, kRight, kVCentre);
    this->create_field(this->mStringCount.get(), l.countField, 23);
    // Also places the Chord/Bass button on pages without the pattern layout.
    this->PlaceBassToggles();
}

template <class Base>
BassAndPickPageOf<Base>::~BassAndPickPageOf() = default;

template <class Base>
void BassAndPickPageOf<Base>::OnInit()
{
    mAddOnKeys.reset(ModePanel::CreateComboBox());
    // The order has to agree with AddOnKeysValue: Unison is item 0 and writes 1, Chromatic is item
    // 1 and writes 0. Each name ends in a null character, and the literal's own terminator adds a
    // second one after the last.
    mAddOnKeys->PopulateCombo("Unison\0Chromatic\0Mute\0Harmonics\0Pinch Harm\0");
    // The page listens to buttons as well as combos, and the cast selects the combo side.
    mAddOnKeys->mSelectionChanged.Add(static_cast<Delegate1<Combo*>*>(this));
    this->MakeBassToggles();
}

template <class Base>
void BassAndPickPageOf<Base>::OnCreate()
{
    ChordModePageOf<Base>::OnCreate();
    const Layout& l = LayoutOf<Base>();
    this->create_label("Add-on keys: ", l.addOnLabel, kRight, kVCentre);
    this->create_field(mAddOnKeys.get(), l.addOnField, 23);
    this->PlaceBassToggles();
}

template <class Base>
void BassAndPickPageOf<Base>::SetViewer(TooltipHandler& h)
{
    if (mAddOnKeys)
        h.AddTooltipNotifier(new ComboTooltip(*mAddOnKeys, "Add-on Keys"));
    ChordModePageOf<Base>::SetViewer(h);
}

template <class Base>
void BassAndPickPageOf<Base>::UpdateParameter(EQelPars p)
{
    // The value is turned into a list row first, so a value of 1 shows row 0, Unison.
    if (p == kAddOnKeys && mAddOnKeys && this->Engine())
        ShowItem(*mAddOnKeys, AddOnKeysItem(this->Engine()->GetPar(p)));
    ChordModePageOf<Base>::UpdateParameter(p);
}

template <class Base>
void BassAndPickPageOf<Base>::operator()(Combo* combo)
{
    IQel* engine = this->Engine();
    // A negative selection would otherwise pass through AddOnKeysValue unchanged and reach the
    // engine.
    if (!combo || combo != mAddOnKeys.get() || !engine || combo->GetSelection() < 0)
        return;
    engine->SetParCapture(kAddOnKeys, true);
    engine->SetPar(kAddOnKeys, AddOnKeysValue(combo->GetSelection()));
    engine->SetParCapture(kAddOnKeys, false);
}

// The member definitions sit in this source file, so pages over a further base need their own four
// lines here to link.
template class ChordModePageOf<SequencerPageBase>;
template class ChordPageOf<SequencerPageBase>;
template class BassAndChordPageOf<SequencerPageBase>;
template class BassAndPickPageOf<SequencerPageBase>;
template class ChordModePageOf<PatternMode::PageBase>;
template class ChordPageOf<PatternMode::PageBase>;
template class BassAndChordPageOf<PatternMode::PageBase>;
template class BassAndPickPageOf<PatternMode::PageBase>;

} // namespace Zorvanta
