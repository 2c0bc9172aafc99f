/*
 * Runs the chord bank editor: a chord picked in the chord editor, the bank list or the library
 * list, or sent by the engine, becomes mChord with its frets in mEdited, and ShowFingering then
 * draws it on the neck and hands it to the synth. Listeners that may run on other threads only
 * store a chord or post a bit to mHandOff, and OnHandOff does the work on the panes. Connect has
 * to succeed before Create, because filling the lists uses the manager without a null check.
 * Destroy silences the synth and unbinds again, which the destructor asserts.
 */
#include "editor/UcmView.h"

#include "base/Assert.h"
#include "base/ModuleTexts.h"
#include "base/SoftSynth.h"
#include "guitar/EditorKnobs.h"
#include "guitar/IGuitarSynth.h"
#include "joystick/Parameters.h"
#include "ui/Bitmap.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"
#include "ui/Menu.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Zorvanta {

namespace ucm::Kavel {
namespace {
// Fret positions across the board picture, in its pixels. Create subtracts the board's left edge
// to get neck coordinates, while DrawSelf uses them as they are.
constexpr int32_t kFretX[] = {
    20, 64, 110, 154, 196, 235, 272, 306, 339, 370, 399, 426, 453, 477, 500, 522, 542, 562, 580, 597, 614, 629, 645};
constexpr int32_t kStringY[] = {60, 73, 87, 100, 114, 127};
} // namespace
// Both counts come from the arrays, so the loops in Create and DrawSelf stay inside them when an
// entry is added. kStringY is passed for both string tables, so y1 and y2 in Create come out equal
// for each string.
const FretBoardDescription description {"ucm-kavel.png", static_cast<int32_t>(std::size(kFretX)),
    static_cast<int32_t>(std::size(kStringY)), kFretX, kStringY, kStringY, 4, 659, 53, 135, nullptr};
} // namespace ucm::Kavel

namespace {

constexpr EQelPars kCapoPar = static_cast<EQelPars>(14);
constexpr EQelPars kPositionPar = static_cast<EQelPars>(40);
constexpr EQelPars kBaritonePar = static_cast<EQelPars>(111);
// ApplyBassRule leaves the bass choice enabled for these two types and disables it for the rest.
constexpr int kMajorType = 0;
constexpr int kMinorType = 36;
constexpr const char* kNewBankName = "My Bank";

// The chord editor's chord as a standard chord; all -1 for anything but a regular chord.
StdChord ToStdChord(const Kord& k)
{
    if (!k.isRegularKord())
        return StdChord(-1, -1, -1, -1);
    return StdChord(k.root(), k.type(), k.bass(), k.position());
}

// A StdChord has no sign fields, so both are set to 0; a chord that goes through ToStdChord and
// back loses its signs.
Kord ToKord(const StdChord& c) { return Kord(c.root, c.type, c.bass, c.position, 0, 0); }

// The mailbox form of an engine chord: its six regular fields, the MIDI flag and a mark
// that the box is full.
constexpr uint64_t kFullMark = uint64_t {1} << 63;
// The six fields fill bits 0 to 47, so the two marks at 62 and 63 cannot collide with them. The
// full mark is needed because a chord whose fields are all 0 would otherwise look like an empty
// box.
constexpr uint64_t kMidiMark = uint64_t {1} << 62;

// Puts the whole chord into one 64-bit word, so that a single atomic store publishes it and a
// reader can never see half of one chord and half of another.
uint64_t Pack(const Kord& k, bool midi)
{
    // The step through uint8_t stops sign extension: -1 becomes 0xFF, where a direct cast to
    // uint64_t would set all 64 bits and wipe out the neighbouring fields.
    const auto byte = [](int v) { return static_cast<uint64_t>(static_cast<uint8_t>(v)); };
    return byte(k.root()) | byte(k.type()) << 8 | byte(k.bass()) << 16 | byte(k.position()) << 24
        | byte(k.sign() & 3) << 32 | byte(k.bassSign() & 3) << 40 | (midi ? kMidiMark : 0) | kFullMark;
}

// Reverses Pack for the six fields and ignores the two marks, which the caller has to test on the
// raw word.
Kord Unpack(uint64_t v)
{
    // The cast to int8_t brings the sign back, so 0xFF reads as -1 again. Fields therefore survive
    // the trip only within -128 to 127.
    const auto field = [v](int shift) { return static_cast<int8_t>((v >> shift) & 0xFF); };
    return Kord(field(0), field(8), field(16), field(24), field(32), field(40));
}

// False without a joystick or with it switched off, whatever play mode is stored. Unbind uses the
// answer to leave the capo alone, and SetCurrentChord to pass the position on to the joystick.
bool SoloPlayMode(::Zuruvove::IZuruvovePars* joy)
{
    if (!joy || joy->GetPar(UcmView::kJoyOn) == 0)
        return false;
    const int mode = joy->GetPar(UcmView::kJoyPlayMode);
    return mode == 5 || mode == 6;
}

} // namespace

// --- Listeners -------------------------------------------------------------------------

class UcmView::ChordListener : public Object_<Delegate1<const Kord&>> {
public:
    // Two instances exist per view, one for each synth listener list; the flag is the only thing
    // that tells OnEngineChord later which of them a chord came from.
    ChordListener(UcmView* view, bool midi) : mView(view), mMidi(midi) {}
    // [any] The audio thread among others.
    void operator()(const Kord& chord) override { mView->TakeEngineChord(chord, mMidi); }
    // Compares by identity: a second listener with the same view and flag is still a different
    // one, so the object that was registered must also be the one given for removal.
    bool equals_to(const AbstractDelegate& other) const override
    {
        return static_cast<const AbstractDelegate*>(this) == &other;
    }

private:
    UcmView* mView;
    bool mMidi;
};

// Turns manager events into hand-off bits and touches nothing of the view, since the call may come
// on any thread. The event itself is replayed later by OnHandOff.
class UcmView::ManagerListener : public Object_<Delegate1<EUserChordMapEvent>> {
public:
    explicit ManagerListener(UiHandOff* handOff) : mHandOff(handOff) {}
    // [any]
    void operator()(EUserChordMapEvent e) override
    {
        switch (e) {
        case kUserChordMapListChanged:
            mHandOff->Post(kLibraryChangedBit);
            break;
        case kUserChordMapReplaced:
            mHandOff->Post(kMapReplacedBit);
            break;
        case kUserChordMapContentChanged:
            mHandOff->Post(kContentChangedBit);
            break;
        }
    }
    bool equals_to(const AbstractDelegate& other) const override
    {
        return static_cast<const AbstractDelegate*>(this) == &other;
    }

private:
    UiHandOff* mHandOff;
};

// Posts only that a knob moved, not its value. OnHandOff reads the knob afresh, so several quick
// changes may merge into one bit without leaving an old value on show. Other knobs are ignored.
class UcmView::KnobListener : public Object_<Delegate1<int>> {
public:
    explicit KnobListener(UiHandOff* handOff) : mHandOff(handOff) {}
    // [any]
    void operator()(int knob) override
    {
        if (knob == kFlatsKnob)
            mHandOff->Post(kFlatsBit);
        else if (knob == kAutoPlayKnob)
            mHandOff->Post(kAutoPlayBit);
    }
    bool equals_to(const AbstractDelegate& other) const override
    {
        return static_cast<const AbstractDelegate*>(this) == &other;
    }

private:
    UiHandOff* mHandOff;
};

// --- Buttons ---------------------------------------------------------------------------

void PlayButton::HandleMouse(MouseEvent& e)
{
    // Worked out before the base class handles the event, as that handling may change the button's
    // state. mPressed then fires on the press itself, so the chord sounds without waiting for the
    // release.
    const bool down = e.type == kMouseDown && e.button == MouseButtons::Left && IsEnabled();
    Zuruvove::TheButton::HandleMouse(e);
    if (down)
        mPressed(this);
}

void UcmCloseButton::DrawSelf(GraphicsContext& gc)
{
    const Rect b = Bounds();
    const Color ink = colorTable.get_color(is_pushed() ? ModePanel::Palette::kHiliteText : ModePanel::Palette::kText);
    const int m = 7;
    // Two pixels wide: each stroke beside itself.
    for (int d = 0; d < 2; ++d) {
        // With a 24 by 24 button and m = 7 the first pass runs from (7, 7) to (17, 17), and the
        // second pass one pixel further right.
        gc.DrawLine(Point(b.x + m + d, b.y + m), Point(b.x + b.width - m + d, b.y + b.height - m), ink);
        // The extra -1 keeps the mirrored stroke level with the other one: in a 24 pixel button it
        // starts at x = 16 and then 17, both inside the right margin.
        gc.DrawLine(Point(b.x + b.width - m + d - 1, b.y + m), Point(b.x + m + d - 1, b.y + b.height - m), ink);
    }
}

// --- Construction and binding ------------------------------------------------------------

UcmView::UcmView(const FretBoardDescription& description)
    : mNeck("fingerEdit.png")
    , mChordEdit(reinterpret_cast<const signed char*>(gChordIndex), kChordTypes)
    , mDescription(description)
    , mHandOff(MemberDelegate(this, &UcmView::OnHandOff).get())
{
    // The four listeners are made once and kept across bindings. Connect registers them and Unbind
    // removes the very same objects, which their identity comparison relies on.
    mManListener = new ManagerListener(&mHandOff);
    mKnobListener = new KnobListener(&mHandOff);
    mMidiChords = new ChordListener(this, true);
    mJoyChords = new ChordListener(this, false);

    ModePanel::InitStyleComboBox(&mCombo);
    mMenuButton.setIcon(CreateBitmap("ucm-menu.png").get());
    mSaveBank.setIcon(CreateBitmap("ucm-save.png").get());
    mDeleteBank.setIcon(CreateBitmap("ucm-delete.png").get());
    mPlay.setIcon(CreateBitmap("ucm-play.png").get());
    mAutoPlay.setIcon(CreateBitmap("ucm-pm.png").get());
    mApply.setText("Add");
    mCompare.setText("Compare");
    mDelete.setText("Delete");

    const Color frame = colorTable.get_color(ModePanel::Palette::kFace);
    mChordEdit.setFrameColor(frame, frame);
    mChordEdit.setEmbossedTextColor(colorTable.get_color(ModePanel::Palette::kEmbossed));
    mChordEdit.setTriangle(CreateBitmap("ce-combo-triangle").get());
    mChordEdit.noRootText = "";
    mChordEdit.noBassText = "no";

    for (Zuruvove::TheButton* b : {&mApply, &mDelete, &mCompare, &mAutoPlay, &mDeleteBank, &mSaveBank})
        b->mClicked.Add(MemberDelegate(this, &UcmView::OnClicked).get());
    // Play listens to the press and not the click, unlike the buttons above; both ways end in
    // OnCommand.
    mPlay.mPressed.Add(MemberDelegate(this, &UcmView::OnCommand).get());
    mMenuButton.mClicked.Add(MemberDelegate(this, &UcmView::OnMenuButton).get());
    mCombo.mTextQuery.Add(MemberDelegate(this, &UcmView::OnComboText).get());
    mChordEdit.chordChanged.Add(MemberDelegate(this, &UcmView::OnChordEdited).get());
}

UcmView::~UcmView()
{
    // The view must already be out of its parent and unbound: Destroy does both, and Detach clears
    // the service pointers without calling the services.
    ZV_ASSERT(!Parent() && "!HasParent()");
    ZV_ASSERT(!mMan && "!ucm_man");
    ZV_ASSERT(!mEngine && "!engine");
    // Stopped before anything else is taken down, since its callback uses the panes and lists of
    // this view.
    mHandOff.Stop();
    for (Zuruvove::TheButton* b : {&mApply, &mDelete, &mCompare, &mAutoPlay, &mDeleteBank, &mSaveBank})
        b->mClicked.Remove(MemberDelegate(this, &UcmView::OnClicked).get());
    mPlay.mPressed.Remove(MemberDelegate(this, &UcmView::OnCommand).get());
    mMenuButton.mClicked.Remove(MemberDelegate(this, &UcmView::OnMenuButton).get());
    mCombo.mTextQuery.Remove(MemberDelegate(this, &UcmView::OnComboText).get());
    mChordEdit.chordChanged.Remove(MemberDelegate(this, &UcmView::OnChordEdited).get());
}

// Gives back what Connect took and restores the knob and capo it changed. Each pointer is tested
// on its own because Connect also comes here after failing half-way, with only the first few set.
void UcmView::Unbind()
{
    if (mSynth) {
        // Has to run while mSynth is still set, or the note-off would not be sent.
        Stop();
        // The flag is set only near the end of Connect. After an earlier failure mSavedKnob holds
        // nothing read from this synth and must not be written to it.
        if (mKnobSaved)
            mSynth->SetPar(kSynthKnob, mSavedKnob);
        mKnobSaved = false;
        mSynth->RemoveChordRecognizeListener(mMidiChords);
        mSynth->RemoveZuruvoveChordListener(mJoyChords);
        mSynth = nullptr;
    }
    mSounding = false;
    if (mKnobs) {
        mKnobs->KnobChanged().Remove(mKnobListener.get());
        mKnobs = nullptr;
    }
    if (mMan) {
        mMan->removeChangeListener(mManListener);
        mMan = nullptr;
    }
    if (mEngine) {
        // The saved capo goes back unless the joystick is in a solo play mode. The test needs
        // mJoy, so the joystick is let go after the engine.
        if (!SoloPlayMode(mJoy))
            mEngine->SetPar(kCapoPar, mSavedCapo);
        mNeck.Disconnect();
        mEngine = nullptr;
    }
    if (mJoy) {
        mJoy->SetPar(kJoyEditorOpen, 0);
        mJoy = nullptr;
    }
}

// Binds the view to the host's services, dropping an earlier binding first. A null host just
// unbinds and counts as success; if one service is missing, the whole binding is undone and the
// result is false.
bool UcmView::Connect(IZorvantaHost* host)
{
    Unbind();
    mHost = host;
    if (!host)
        return true;

    const auto fail = [this] {
        // Calling Connect again with null runs Unbind over whatever was fetched so far and clears
        // mHost too, so a failed bind leaves nothing half connected.
        Connect(nullptr);
        return false;
    };
    mEngine = static_cast<IQel*>(host->get_interface("IQel"));
    if (!mEngine)
        return fail();
    mNeck.Connect(mEngine, nullptr);
    // Read before the next line overwrites it with 0; Unbind writes the value back.
    mSavedCapo = mEngine->GetPar(kCapoPar);
    mEngine->SetPar(kCapoPar, 0);
    // Read when binding, and then used for the bank lookups, inserts, removals and enumerations
    // that follow.
    mBaritone = mEngine->GetPar(kBaritonePar) != 0;

    mJoy = static_cast<::Zuruvove::IZuruvovePars*>(host->get_interface("IZuruvovePars"));
    if (!mJoy)
        return fail();
    mJoy->SetPar(kJoyEditorOpen, 1);

    mMan = static_cast<IUserChordMapsMan*>(host->get_interface("IUserChordMapsMan"));
    if (!mMan)
        return fail();
    mMan->addChangeListener(mManListener);

    mSynth = static_cast<IGuitarSynth*>(host->get_interface("IGuitarSynth"));
    if (!mSynth)
        return fail();

    mKnobs = static_cast<GuitarUI::Knobs*>(host->get_interface("GuitarUI::Knobs"));
    if (!mKnobs)
        return fail();
    mKnobs->KnobChanged().Add(mKnobListener.get());
    mSynth->AddChordRecognizeListener(mMidiChords);
    mSynth->AddZuruvoveChordListener(mJoyChords);
    // Saved before it is set to 1. The flag tells Unbind that there is a real value to restore.
    mSavedKnob = mSynth->GetPar(kSynthKnob);
    mKnobSaved = true;
    mSynth->SetPar(kSynthKnob, 1);
    Kord chord;
    // The view starts from the chord the synth holds now. If that is not a regular chord,
    // ToStdChord yields -1 in all fields, and SetCurrentChord stores it without sending a
    // position.
    mSynth->GetStdChord(chord);
    SetCurrentChord(ToStdChord(chord));
    return true;
}

// Drops the service pointers without restoring the knob or capo and without removing listeners,
// unlike Unbind. A later Destroy or Connect(nullptr) then finds nothing left to call.
void UcmView::Detach()
{
    mHandOff.Stop();
    mNeck.Forget();
    mHost = nullptr;
    mEngine = nullptr;
    mSynth = nullptr;
    mMan = nullptr;
    mJoy = nullptr;
    mKnobs = nullptr;
    mKnobSaved = false;
    mSounding = false;
}

Size UcmView::GetPreferredSize() const
{
    Ref<Bitmap> image = CreateBitmap(mDescription.image);
    int w = kWidth;
    int h = kHeight;
    // The picture can only enlarge the view: a smaller or missing one leaves kWidth by kHeight.
    if (Bitmap_isValid(image.get())) {
        w = std::max(w, image->Width());
        h = std::max(h, image->Height());
    }
    return Size(w, h);
}

namespace {
// Passes playback events to the neck through a plain pointer. The neck is a member of the view, so
// a forwarder must not be called once the view is gone.
class NeckForwarder : public Object_<Delegate1<SPlaybackEvent>> {
public:
    explicit NeckForwarder(GuitarNeck* neck) : mNeck(neck) {}
    void operator()(SPlaybackEvent e) override { mNeck->OnEvent(e); }
    bool equals_to(const AbstractDelegate& other) const override
    {
        return static_cast<const AbstractDelegate*>(this) == &other;
    }

private:
    GuitarNeck* mNeck;
};
} // namespace

// Each call makes a new forwarder, and forwarders are equal only to themselves. A caller that
// wants to unregister must keep the one it got here.
Ref<Delegate1<SPlaybackEvent>> UcmView::NeckPlaybackListener()
{
    return Ref<Delegate1<SPlaybackEvent>>(new NeckForwarder(&mNeck));
}

// --- Opening, closing, drawing -------------------------------------------------------------

void UcmView::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    mBackground = CreateBitmap(mDescription.image);
    const FretBoardDescription& d = mDescription;
    // A negative count is raised to 0 before the cast, since -1 as size_t would ask for an
    // enormous vector.
    std::vector<int> fretX(static_cast<size_t>(std::max(d.frets, 0)));
    std::vector<int> y1(static_cast<size_t>(std::max(d.strings, 0)));
    std::vector<int> y2(y1.size());
    // The tables are in picture coordinates, but the neck pane starts at (left, top), so its
    // corner is taken off. With left = 4, a fret at 20 becomes 16.
    for (size_t i = 0; i < fretX.size(); ++i)
        fretX[i] = d.fretX[i] - d.left;
    for (size_t i = 0; i < y1.size(); ++i) {
        y1[i] = d.stringY[i] - d.top;
        y2[i] = d.stringY2[i] - d.top;
    }
    mNeck.Construct(d.frets, d.strings, fretX.data(), y1.data(), y2.data(), -1, 0);
    mNeck.SetEditMode(true);
    mNeck.fingeringChanged.Add(MemberDelegate(this, &UcmView::OnFingering).get());
    mNeck.stringAuditioned.Add(MemberDelegate(this, &UcmView::OnAudition).get());
    mNeck.Create(this, Rect::FromCorners(d.left, d.top, d.right, d.bottom));
    mNeck.flats = Flats() ? 1 : 0;

    mCombo.Create(this, Rect(40, 225, 213, 20));
    mSaveBank.Create(this, Rect(252, 223, 24, 24));
    mDeleteBank.Create(this, Rect(273, 223, 24, 24));
    mMenuButton.Create(this, Rect(294, 223, 24, 24));
    mBankList.Create(this, Rect(40, 246, 276, 172));
    mLibList.Create(this, Rect(349, 163, 276, 255));
    mChordEdit.Create(this, Rect(Point(45, 163), ChordEdit::PreferredSize()));
    mChordEdit.SetBemoles(Flats());
    mChordEdit.SetChord(ToKord(mChord));
    // Quiet, so opening the editor shows the fingering but makes no sound even with auto-play on.
    OnChordEditChange(ChordEdit::RootChanged | ChordEdit::TypeChanged | ChordEdit::BassChanged, true);

    mApply.Create(this, Rect(60, 192, 76, 27));
    mCompare.Create(this, Rect(140, 192, 76, 27));
    mDelete.Create(this, Rect(220, 192, 76, 27));
    mPlay.Create(this, Rect(272, 161, 27, 27));
    // OnChordEditChange ran this once before the four buttons were created; now their windows
    // exist and get their state.
    RefreshChordButtons();
    mAutoPlay.Create(this, Rect(296, 161, 17, 27));
    mAutoPlay.setSelected(AutoPlay());

    // These handlers live as long as the window, not the view: BeforeDestroy removes them, so that
    // the next Create adds each of them once.
    mCombo.mTextChanged.Add(MemberDelegate(this, &UcmView::OnComboRenamed).get());
    mCombo.mItemChosen.Add(MemberDelegate(this, &UcmView::OnComboChosen).get());
    mCombo.mMenuOpening.Add(MemberDelegate(this, &UcmView::OnComboOpening).get());
    mBankList.mSelectionChanged.Add(MemberDelegate(this, &UcmView::OnBankRow).get());
    mLibList.mSelectionChanged.Add(MemberDelegate(this, &UcmView::OnLibraryRow).get());
    for (UcmListView* list : {&mBankList, &mLibList}) {
        list->SetFlats(Flats());
        list->SetBaritone(mBaritone);
    }
    mClose.Create(this, Rect(r.width - 24, 2, 24, 24));

    FillBankList();
    BuildLibraryList();
    // Opens with the bank list active, even if OnChordEditChange found no stored chord and chose
    // the chord editor as the source.
    SetSource(kBankList);
    mBankList.SelectItem(mChord);
    mLibList.SelectItem(mChord);
    // Started last, because a delivery may refill the lists and update buttons, which must all
    // exist by then.
    mHandOff.Start(this);
}

void UcmView::BeforeDestroy()
{
    // Comes first so that no engine or manager news is worked on while the panes are being taken
    // apart.
    mHandOff.Stop();
    mNeck.fingeringChanged.Remove(MemberDelegate(this, &UcmView::OnFingering).get());
    mNeck.stringAuditioned.Remove(MemberDelegate(this, &UcmView::OnAudition).get());
    mCombo.mTextChanged.Remove(MemberDelegate(this, &UcmView::OnComboRenamed).get());
    mCombo.mItemChosen.Remove(MemberDelegate(this, &UcmView::OnComboChosen).get());
    mCombo.mMenuOpening.Remove(MemberDelegate(this, &UcmView::OnComboOpening).get());
    mBankList.mSelectionChanged.Remove(MemberDelegate(this, &UcmView::OnBankRow).get());
    mLibList.mSelectionChanged.Remove(MemberDelegate(this, &UcmView::OnLibraryRow).get());
    Pane::BeforeDestroy();
}

void UcmView::Destroy()
{
    // Reached also when the pop-up holding the editor is destroyed by any route.
    Stop();
    Pane::Destroy();
    // Unbinds only after the panes are gone, and leaves the service pointers null as the
    // destructor demands.
    Connect(nullptr);
}

void UcmView::Draw(GraphicsContext& gc)
{
    // The text colour is set for the view and its children alike and put back, so that whatever is
    // drawn next with the same context is not affected.
    const Color previous = gc.TextColor();
    gc.SetTextColor(colorTable.get_color(ModePanel::Palette::kText));
    Pane::Draw(gc);
    gc.SetTextColor(previous);
}

void UcmView::DrawSelf(GraphicsContext& gc)
{
    if (Bitmap_isValid(mBackground.get())) {
        gc.DrawBitmap(Bounds(), mBackground.get());
        return;
    }
    // Without its picture the fretboard is still drawn, so that fingers can be read.
    gc.FillRect(Bounds(), colorTable.get_color(ModePanel::Palette::kNameStrip));
    const FretBoardDescription& d = mDescription;
    const Color line = colorTable.get_color(ModePanel::Palette::kFace);
    // Uses the tables without subtracting left and top, since this draws in the view itself and
    // not in the neck pane.
    for (int i = 0; i < d.frets; ++i)
        gc.DrawLine(Point(d.fretX[i], d.top), Point(d.fretX[i], d.bottom), line);
    for (int i = 0; i < d.strings; ++i)
        gc.DrawLine(Point(d.left, d.stringY[i]), Point(d.right, d.stringY[i]), line);
}

// --- The engine's chords ---------------------------------------------------------------------

void UcmView::TakeEngineChord(const Kord& chord, bool fromMidi)
{
    // While HandToEngine selects a chord, mOwnChord is true and chords reported back are dropped;
    // otherwise the view would answer its own selection. A chord that another thread reports in
    // that short time is dropped too.
    if (mOwnChord.load(std::memory_order_acquire) || !chord.isRegularKord())
        return;
    // Stored before the bit is posted, so the delivery finds it. The box holds one chord: if C and
    // then G arrive before OnEngineChord runs, G overwrites C and only G is shown.
    mMailbox.store(Pack(chord, fromMidi), std::memory_order_release);
    mHandOff.Post(kEngineChordBit);
}

void UcmView::OnEngineChord()
{
    // Taking the chord and emptying the box is one atomic step, so a chord stored at this moment
    // is either taken now or left for its own bit. A box without the full mark has nothing new in
    // it.
    const uint64_t box = mMailbox.exchange(0, std::memory_order_acq_rel);
    if (!(box & kFullMark) || !mSynth)
        return;
    mEngineChord = Unpack(box);
    mEngineChordFromMidi = (box & kMidiMark) != 0;
    mChordEdit.SetChord(mEngineChord);
    OnChordEditChange(ChordEdit::RootChanged | ChordEdit::TypeChanged | ChordEdit::BassChanged, false);
    // The call above sounds the chord only with auto-play on; one that came from MIDI is sounded
    // in either case. HandToEngine sends a note-off first, so with auto-play on the chord starts
    // again and does not pile up.
    if (mEngineChordFromMidi)
        HandToEngine(true);
}

// Works through the posted bits, which may be several at once. Manager changes come first and the
// engine's chord last, so that the chord is looked up in the new bank and selected in lists
// already refilled.
void UcmView::OnHandOff(uint64_t bits)
{
    // Bits posted before an unbind may still arrive after it, and the handlers below use both
    // pointers.
    if (!mMan || !mSynth)
        return;
    if (bits & kLibraryChangedBit)
        OnManagerEvent(kUserChordMapListChanged);
    if (bits & kMapReplacedBit)
        OnManagerEvent(kUserChordMapReplaced);
    if (bits & kContentChangedBit)
        OnManagerEvent(kUserChordMapContentChanged);
    if (bits & kFlatsBit)
        OnFlatsChanged();
    if (bits & kAutoPlayBit)
        mAutoPlay.setSelected(AutoPlay());
    if (bits & kEngineChordBit)
        OnEngineChord();
}

// --- Chords and fingerings ---------------------------------------------------------------------

IUserChordMap* UcmView::Bank() const { return mMan ? mMan->getCurrentMap() : nullptr; }
// Without knobs this and AutoPlay answer false, so they can be called while the view is unbound.
bool UcmView::Flats() const { return mKnobs && mKnobs->Par(kFlatsKnob) != 0; }
bool UcmView::AutoPlay() const { return mKnobs && mKnobs->Par(kAutoPlayKnob) != 0; }
bool UcmView::Ask(const char* question) { return Alert(GetModuleName(), question, 1) != 0; }

// True only with a chooser present, a file chosen and a path that is not empty; callers read path
// only then.
bool UcmView::ChooseFile(bool open, const char* title, const char* extension, const char* defaultName, String& path)
{
    return mFiles && mFiles->Choose(systemWindow(), open, title, extension, defaultName, path) && !path.IsEmpty();
}

void UcmView::SetCurrentChord(const StdChord& chord)
{
    // Stored even when invalid, since an invalid mChord is how the buttons and HandToEngine know
    // that there is no chord. Only a valid chord with a position of 1 or more goes on to the
    // engine.
    mChord = chord;
    if (!Valid(chord) || chord.position < 1)
        return;
    if (mEngine)
        mEngine->SetPar(kPositionPar, chord.position);
    if (SoloPlayMode(mJoy))
        mJoy->SetPar(kJoyPosition, chord.position);
}

void UcmView::ReleaseStrings()
{
    for (int s = UserChord::kStrings - 1; s >= 0; --s)
        mNeck.noteOff(s);
}

// The one way a fingering gets onto the neck: clears the old notes, makes frets the edited
// fingering and passes it to the synth. mChord must be set beforehand, because HandToEngine
// selects that chord.
void UcmView::ShowFingering(const UserChord& frets, bool sound)
{
    ReleaseStrings();
    Stop();
    mEdited = frets;
    for (int s = UserChord::kStrings - 1; s >= 0; --s)
        if (frets[s] >= 0)
            mNeck.noteOn(s, frets[s], false);
    HandToEngine(sound);
}

// Sends the chord in two steps: mChord by name, then the frets in mEdited, so the edited fingering
// is what is set last. Without sound the synth is only loaded and no note-on follows.
void UcmView::HandToEngine(bool sound)
{
    Stop();
    if (!mSynth || !Valid(mChord))
        return;
    // Raised just for the SelectChord call, so that TakeEngineChord ignores the chord if the synth
    // reports it back.
    mOwnChord.store(true, std::memory_order_release);
    mSynth->SelectChord(ToKord(mChord));
    mOwnChord.store(false, std::memory_order_release);
    Kord fingering;
    fingering.setFretKord(mEdited[0], mEdited[1], mEdited[2], mEdited[3], mEdited[4], mEdited[5], "");
    mSynth->SetChordSafe(fingering);
    if (sound) {
        mSynth->OnMidiEventSafe(kNoteOn);
        mSounding = true;
    }
}

void UcmView::Stop()
{
    mSounding = false;
    // Sent whatever mSounding says, so calling Stop on a silent synth is a normal case.
    if (mSynth)
        mSynth->OnMidiEventSafe(kNoteOff);
}

void UcmView::ApplyBassRule()
{
    const Kord k = mChordEdit.Chord();
    const bool bass = k.isRegularKord() && (k.type() == kMajorType || k.type() == kMinorType);
    mChordEdit.SetBassEnabled(bass);
    // The chord is read from the editor again, because switching the bass off may have changed it;
    // mChord must follow what the editor now holds.
    if (!bass && ChordIsValid(mChordEdit.Chord()))
        SetCurrentChord(ToStdChord(mChordEdit.Chord()));
}

// Takes over the chord now in the chord editor: finds its fingering, shows it, and brings lists
// and buttons in line. An invalid chord stops half-way and leaves the shown fingering and selected
// rows as they were.
void UcmView::OnChordEditChange(int kind, bool quiet)
{
    if (!mMan)
        return;
    if (kind & ChordEdit::TypeChanged)
        ApplyBassRule();
    StdChord chord = ToStdChord(mChordEdit.Chord());
    // Compares the whole value and does not test one bit: only a change of the root alone drops
    // the bass, which belonged to the old root. A call with root, type and bass together keeps the
    // bass.
    if (kind == ChordEdit::RootChanged && Valid(chord)) {
        chord.bass = -1;
        mChordEdit.SetChord(ToKord(chord));
    }
    if (!Valid(chord))
        return;
    UserChord frets;
    // The bank's own fingering wins; only a chord it lacks gets one from the manager's convert.
    // The source shows which of the two it was.
    if (Bank()->find(chord, frets, mBaritone)) {
        SetSource(kBankList);
    } else {
        SetSource(kChordEditor);
        mMan->convert(chord, frets);
    }
    SetCurrentChord(chord);
    ShowFingering(frets, AutoPlay() && !quiet);
    mBankList.SelectItem(chord);
    mLibList.SelectItem(chord);
    // Must follow ShowFingering, which sets mEdited. The two being equal means that there is
    // nothing to compare yet.
    mStored = mEdited;
    RefreshBankButtons();
    RefreshChordButtons();
}

// Serves both lists. The row's own frets are shown and not looked up again, so a library row keeps
// its fingering even when the bank stores another one for the same chord.
void UcmView::OnRowChosen(UcmListView& list, UcmListView& other, Source source, int index)
{
    const UcmListItem* item = list.ItemAt(index);
    if (!item || !mMan)
        return;
    const UcmListItem row = *item; // the list may be refilled below
    SetSource(source);
    SetCurrentChord(row.chord);
    ShowFingering(row.frets, AutoPlay());
    other.SelectItem(row.chord);
    mStored = mEdited;
    mChordEdit.SetChord(ToKord(row.chord));
    ApplyBassRule();
    RefreshBankButtons();
    RefreshChordButtons();
}

void UcmView::OnFingering(GuitarNeck::Fingering fingering)
{
    UserChord frets;
    for (int s = 0; s < UserChord::kStrings; ++s) {
        int fret = fingering[static_cast<size_t>(s)];
        if (fret >= 0 && mSynth)
            mSynth->Fret2PitchX(s, fret);
        frets[s] = static_cast<int8_t>(fret);
    }
    // With Compare on, the two fingerings are swapped. Say A was stored and B edited: mEdited is A
    // and mStored is B. Swapping back makes A the stored one again before the new frets replace B,
    // so later comparisons still go against A.
    if (mCompare.isSelected()) {
        std::swap(mEdited, mStored);
        mCompare.setSelected(false);
    }
    // Frets can be kept only under a chord, so without one the notes just made are taken off the
    // neck again.
    if (!Valid(mChord)) {
        ReleaseStrings();
        return;
    }
    ShowFingering(frets, false);
    RefreshChordButtons();
}

// --- Commands and buttons -------------------------------------------------------------------------

void UcmView::OnClicked(ButtonListenerArgs args) { OnCommand(args.button); }

void UcmView::OnCommand(Pane* button)
{
    IUserChordMap* bank = Bank();
    if (!bank || !mKnobs)
        return;
    if (button == &mApply) {
        if (!Valid(mChord))
            return;
        // Bank 0 is renamed and saved as a new bank before the insert. The pointer is then fetched
        // again, since the current map may be another object after the save.
        if (mMan->getCurrentMapIdx() == 0) {
            // The built-in empty bank is never written into.
            bank->setName(kNewBankName);
            mMan->saveWithUniqueName();
            bank = Bank();
        }
        bank->insert(mChord, mEdited, mBaritone);
        SetSource(kBankList);
        mBankList.SelectItem(mChord);
        // The applied fingering becomes the one to compare with, so the refresh below switches
        // Compare off.
        mStored = mEdited;
        SetCurrentChord(mChord);
        ShowFingering(mEdited, false);
        RefreshChordButtons();
        RefreshBankButtons();
    } else if (button == &mDelete) {
        if (Valid(mChord) && Ask("Are you sure you want to delete current chord?"))
            bank->remove(mChord, mBaritone);
    } else if (button == &mCompare) {
        // Each click swaps the shown and the stored fingering, so a second click brings back the
        // first state. It sounds each time, with auto-play on or off.
        mCompare.setSelected(!mCompare.isSelected());
        std::swap(mEdited, mStored);
        ShowFingering(mEdited, true);
        RefreshChordButtons();
    } else if (button == &mPlay) {
        HandToEngine(true);
    } else if (button == &mAutoPlay) {
        const bool on = !AutoPlay();
        mKnobs->SetPar(kAutoPlayKnob, on ? 1 : 0);
        mAutoPlay.setSelected(on);
    } else if (button == &mDeleteBank) {
        if (Ask("Are you sure to delete current chord bank?"))
            mMan->removeCurrentMap();
    } else if (button == &mSaveBank) {
        mMan->saveCurrentMap();
    }
}

void UcmView::RefreshChordButtons()
{
    if (!mMan || !Valid(mChord)) {
        mApply.setText("Add");
        for (Button* b : {static_cast<Button*>(&mApply), static_cast<Button*>(&mDelete),
                 static_cast<Button*>(&mPlay), static_cast<Button*>(&mCompare)})
            b->SetEnabled(false);
        mCompare.setSelected(false);
        return;
    }
    // The fingering the chord has without any edits: the bank's, or the converted one if the bank
    // lacks the chord.
    UserChord reference;
    const bool inBank = Bank()->find(mChord, reference, mBaritone);
    if (!inBank)
        mMan->convert(mChord, reference);
    mApply.setText(inBank ? "Apply" : "Add");
    // Enabled only for a real difference. A chord missing from the bank thus cannot be added while
    // its frets still equal the converted ones.
    mApply.SetEnabled(!(mEdited == reference));
    mDelete.SetEnabled(inBank);
    mPlay.SetEnabled(true);
    const bool differs = !(mEdited == mStored);
    mCompare.SetEnabled(differs);
    // OnFingering takes a selected Compare to mean swapped fingerings, so it must not stay
    // selected once both are equal.
    if (!differs)
        mCompare.setSelected(false);
}

void UcmView::RefreshBankButtons()
{
    if (!mMan)
        return;
    // Excludes bank 0, the built-in one, and also -1, when the current bank has no index in the
    // list.
    mDeleteBank.SetEnabled(mMan->getCurrentMapIdx() > 0);
    mSaveBank.SetEnabled(mBankList.ItemCount() > 0 && mMan->isModified());
}

// --- The bank combo ---------------------------------------------------------------------------------

String UcmView::BankNameText() const
{
    IUserChordMap* bank = Bank();
    if (!bank)
        return String();
    // The star goes on before the brackets: a changed bank "Jazz" with index -1 reads "(Jazz *)".
    std::string text = bank->Name().c_str();
    if (mMan->isModified())
        text += " *";
    if (mMan->getCurrentMapIdx() == -1)
        text = "(" + text + ")";
    return String(text.c_str());
}

void UcmView::UpdateNameDisplay()
{
    mCombo.setDefaultText(BankNameText());
    mCombo.Invalidate();
}

// Answers the combo's query with the bare name, without star or brackets, so that those marks do
// not end up in a bank name when the text is edited.
void UcmView::OnComboText(String& text)
{
    if (IUserChordMap* bank = Bank())
        text = bank->Name();
}

void UcmView::OnComboOpening(Combo*)
{
    mCombo.ResetContent();
    for (int i = 0; i < mMan->size(); ++i)
        mCombo.AddString(mMan->name(i).c_str());
    // A changed bank has no entry marked. Choosing its own name then counts as a real choice, and
    // OnComboChosen goes on to set that index again.
    if (!mMan->isModified())
        mCombo.setSelection(mMan->getCurrentMapIdx(), false);
}

void UcmView::OnComboChosen(int)
{
    // Read before the reset, which empties the list that the selection refers to.
    const int index = mCombo.GetSelection();
    mCombo.ResetContent();
    if (index == mMan->getCurrentMapIdx() && !mMan->isModified()) {
        UpdateNameDisplay();
        return;
    }
    // Answering no does not cancel the change of bank: the chosen index is set all the same.
    if (mMan->isModified() && Ask("The user chord bank is not saved. Do you want to save it?"))
        mMan->saveCurrentMap();
    mMan->setCurrentMapIdx(index);
    UpdateNameDisplay();
}

void UcmView::OnComboRenamed()
{
    std::string name = mCombo.DefaultText().c_str();
    const auto notBlank = name.find_first_not_of(" \t");
    if (notBlank == std::string::npos) {
        // A blank name would store a bank nobody can tell apart.
        UpdateNameDisplay();
        return;
    }
    name.erase(0, notBlank);
    // Cannot fail to find a character, as blank names have returned above. Together with the line
    // before, "  Jazz " becomes "Jazz".
    name.erase(name.find_last_not_of(" \t") + 1);
    const int existing = mMan->find(name.c_str());
    if (existing >= 0) {
        // The unchanged current bank under its own name needs no save. If it has changes, the name
        // counts as taken and the question is asked before it is overwritten.
        const bool same = existing == mMan->getCurrentMapIdx() && !mMan->isModified();
        if (same || !Ask("A user chord bank with this name already exists. Replace it?")) {
            UpdateNameDisplay();
            return;
        }
    }
    Bank()->setName(name.c_str());
    mMan->saveCurrentMap();
    UpdateNameDisplay();
}

// --- The bank menu ------------------------------------------------------------------------------------

void UcmView::OnMenuButton(ButtonListenerArgs)
{
    if (!mMan || !mKnobs)
        return;
    MenuItemListImpl items;
    items.Add(MenuItem("Clear Bank", kClearBank));
    items.Add(MenuSeparator());
    items.Add(MenuItem("Import Bank...", kImportBank));
    items.Add(MenuItem("Export Bank...", kExportBank));
    items.Add(MenuItem("Import Lib...", kImportLib));
    items.Add(MenuItem("Export Lib...", kExportLib));
    items.Add(MenuSeparator());
    // The label names what a click will bring, not what is shown now.
    items.Add(MenuItem(Flats() ? "Show sharps (#)" : "Show flats (b)", kFlats));
    items.Add(MenuSeparator());
    items.Add(MenuItem("Set as Default", kSetDefault)).SetChecked(mMan->getCurrentMapIdx() == mMan->GetDefaultIdx());
    Rect r = mMenuButton.Frame();
    peerShowMenuReturnId(items, r, MemberDelegate(this, &UcmView::OnMenuChosen));
}

void UcmView::OnMenuChosen(int id)
{
    // Tested again because the choice comes back through a delegate, and the view may have been
    // unbound since the menu was built.
    if (!mMan || !mKnobs)
        return;
    String path;
    switch (id) {
    case kExportBank:
        if (ChooseFile(false, "Chord Bank", "chbank", Bank()->Name().c_str(), path))
            mMan->ExportPreset(path.c_str());
        break;
    case kImportBank:
        if (ChooseFile(true, "Chord Bank", "chbank", nullptr, path))
            mMan->ImportPreset(path.c_str());
        break;
    case kExportLib:
        if (ChooseFile(false, "Chord Library", "chlib", nullptr, path))
            mMan->ExportBank(path.c_str());
        break;
    case kImportLib:
        if (ChooseFile(true, "Chord Library", "chlib", nullptr, path))
            mMan->ImportBank(path.c_str());
        break;
    case kSetDefault:
        mMan->SetDefaultIdx(mMan->getCurrentMapIdx());
        break;
    case kClearBank:
        if (Ask("Are you sure you want to clear current chord bank?"))
            Bank()->clear();
        break;
    case kFlats:
        // Only turns the knob; the neck, editor and lists change in OnFlatsChanged once the knob
        // listener's bit is delivered.
        mKnobs->SetPar(kFlatsKnob, Flats() ? 0 : 1);
        break;
    default:
        break;
    }
}

// --- Manager events and the lists ----------------------------------------------------------------------

void UcmView::OnManagerEvent(int event)
{
    switch (event) {
    case kUserChordMapListChanged:
        // The name is enough here, as OnComboOpening reads the list of banks afresh each time.
        UpdateNameDisplay();
        break;
    case kUserChordMapReplaced:
        // Another bank is current now, so the shown chord no longer comes from a row in it. The
        // library is rebuilt too, because it leaves out the current bank.
        SetSource(kChordEditor);
        FillBankList();
        BuildLibraryList();
        mBankList.SelectItem(mChord);
        RefreshChordButtons();
        break;
    case kUserChordMapContentChanged:
        // The library holds only the other banks and so stays as it is.
        FillBankList();
        mBankList.SelectItem(mChord);
        RefreshChordButtons();
        break;
    default:
        break;
    }
}

namespace {
// Wraps a lambda as the delegate that a map's Enumerate asks for.
template <class F>
class Visitor : public Object_<ChordVisitor> {
public:
    explicit Visitor(F f) : mF(std::move(f)) {}
    void operator()(StdChord c, UserChord u) override { mF(c, u); }
    bool equals_to(const AbstractDelegate& other) const override
    {
        return static_cast<const AbstractDelegate*>(this) == &other;
    }

private:
    F mF;
};
template <class F>
void Enumerate(IUserChordMap* map, bool baritone, F f)
{
    // The Ref keeps the visitor alive for the duration of the call. Lambdas passed in may hold
    // references to the caller's locals, so they must not be called after it returns.
    Ref<ChordVisitor> visitor(new Visitor<F>(std::move(f)));
    map->Enumerate(visitor.get(), baritone);
}
} // namespace

void UcmView::FillBankList()
{
    UpdateNameDisplay();
    mBankList.SetRefreshSuspended(true);
    mBankList.Clear();
    Enumerate(Bank(), mBaritone, [this](StdChord c, UserChord u) { mBankList.AddItem(UcmListItem(c, u)); });
    mBankList.SetRefreshSuspended(false);
    mCombo.Invalidate();
    // Comes after the fill, because the save button depends on the number of rows.
    RefreshBankButtons();
}

void UcmView::BuildLibraryList()
{
    mLibrary.clear();
    const int current = mMan->getCurrentMapIdx();
    for (int i = 0; i < mMan->size(); ++i) {
        // The current bank has its own list. With an index of -1 nothing is skipped.
        if (i == current)
            continue;
        // The library's maps are read only; a copy can be enumerated.
        const IUserChordMap* stored = mMan->getMap(i);
        if (!stored)
            continue;
        UserChordMap copy(*stored->GetUserChordMap());
        const std::string name = mMan->name(i).c_str();
        Enumerate(&copy, mBaritone, [this, &name](StdChord c, UserChord u) {
            // Equal items from several banks share one entry, which starts with an empty text. If
            // "Jazz" and "Blues" both hold it, the row reads "Jazz, Blues".
            String& names = mLibrary[MapListItem(UcmListItem(c, u))];
            std::string joined = names.c_str();
            joined += joined.empty() ? name : ", " + name;
            names = joined.c_str();
        });
    }
    mLibList.SetRefreshSuspended(true);
    mLibList.Clear();
    for (const auto& [key, value] : mLibrary)
        mLibList.AddItem(UcmListItem(key.chord, key.frets, value.c_str()));
    mLibList.SetRefreshSuspended(false);
}

void UcmView::OnFlatsChanged()
{
    const bool flats = Flats();
    mNeck.flats = flats ? 1 : 0;
    mNeck.Invalidate();
    mChordEdit.SetBemoles(flats);
    mChordEdit.Invalidate();
    for (UcmListView* list : {&mBankList, &mLibList}) {
        list->SetFlats(flats);
        list->Invalidate();
    }
}

// Marks which list, if any, the shown chord came from. The chord editor has no list, so switching
// to it only makes the old one inactive; setting the same source again does nothing and does not
// move the focus.
void UcmView::SetSource(Source source)
{
    if (source == mSource)
        return;
    const auto listOf = [this](Source s) -> UcmListView* {
        return s == kBankList ? &mBankList : s == kLibraryList ? &mLibList : nullptr;
    };
    if (UcmListView* old = listOf(mSource)) {
        old->SetActive(false);
        old->Invalidate();
    }
    mSource = source;
    if (UcmListView* now = listOf(source)) {
        now->SetActive(true);
        now->Invalidate();
        now->SetFocus();
    }
}

} // namespace Zorvanta
