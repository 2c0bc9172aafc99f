/*
 * Joins a plug-in's engines to the panes that show and edit them. Engine notices may come from
 * other threads: those only set marks or queue entries, which ProcessPlaybackEvents later handles
 * on the UI thread, where direct notices are handled at once. Parameter notices go through the
 * mQel proxy to its listeners, which update buttons, chord, mode pages and neck. connectToPlugin
 * has to come before Create, since Create builds pages and adds listeners only for the interfaces
 * it finds bound; OnDestroy takes the same listeners off again.
 */
#include "editor/BaseGuitarView.h"

#include "guitar/EditorKnobs.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

#include <cstdarg>
#include <cstring>

namespace Zorvanta {

namespace {

constexpr EQelPars Par(int id) { return static_cast<EQelPars>(id); }

constexpr int kMode = 0;
constexpr int kKbdLeft = 3;
constexpr int kKbdRight = 4;
constexpr int kAutoFret = 15;
constexpr int kHold = 31;
constexpr int kChdType = 33;
constexpr int kChdRoot = 34;
constexpr int kChdBass = 35;
constexpr int kChdPos = 36;
constexpr int kChdSgn = 37;
constexpr int kChdBSgn = 38;
constexpr int kChdUser = 39;
constexpr int kSlKeyHld = 58;
constexpr int kSilent = 62;
constexpr int kDrop = 86;
constexpr int kPattrn = 99;
constexpr int kOctave = 102;
constexpr int kBassMode = 103;
constexpr int kStrKeys = 120;

constexpr int kTextPalette = 8;
constexpr unsigned kComboTextFormat = 5;
// The sampler parameters whose state reset() writes back besides their value.
constexpr int kParamsWithState[] = {10, 11, 12, 19, 21};

// The program part of "bank::program": the text after the last ':', or all of it.
String ProgramName(const SInstrumentInfo& info)
{
    const char* name = info.name;
    const char* colon = std::strrchr(name, ':');
    return String(colon ? colon + 1 : name);
}

} // namespace

// The modes in which updateAllButMode leaves automatic fret position and the capo available.
bool mode_has_FretPosition(int mode)
{
    return mode == 1 || mode == 2 || mode == 9;
}

// --- BaseSetupPanel ---------------------------------------------------------------------

void BaseSetupPanel::SetResetHandler(Delegate* handler)
{
    mResetHandler = handler;
}

// Does nothing here. SetSetupPanel calls it with the proxies for a new panel and with nulls before
// a panel is replaced; a panel that listens to them has to let go on null.
void BaseSetupPanel::SetQel_Sampler(IQel*, ISampler*) {}

void BaseSetupPanel::SetDisplayMode(bool) {}

void BaseSetupPanel::DrawSelf(GraphicsContext& gc)
{
    // Drawn before the panes inside, so that they appear on top of it.
    if (mBackground)
        gc.DrawBitmap(Point(0, 0), mBackground.get());
    Pane::DrawSelf(gc);
}

// --- IGuitarDelegate --------------------------------------------------------------------

bool IGuitarDelegate::GetFile(const char* title, const char* typeName, const char* extension, String& path)
{
    // One dialog at a time: a request made while another is up is refused. The caller gets the
    // same false as for a cancelled choice.
    if (mBusy)
        return false;
    // Without a title the prompt is made from the type name, so "Bank" gives "Load Bank"; a null
    // type name leaves just "Load ".
    String prompt = title && *title ? String(title) : String("Load ") + (typeName ? typeName : "");
    mBusy = true;
    const bool chosen = mRoot->chooseFile(prompt.c_str(), extension, path);
    mBusy = false;
    return chosen;
}

bool IGuitarDelegate::ShowYesNo(const char* message, const char* caption)
{
    // A refusal reads as No, so a question should be worded so that No changes nothing.
    if (mBusy)
        return false;
    mBusy = true;
    const int answer = mRoot->Alert(caption, message, 1);
    mBusy = false;
    return answer != 0;
}

void IGuitarDelegate::ShowOk(const char* message, const char* caption)
{
    if (mBusy)
        return;
    mBusy = true;
    mRoot->Alert(caption, message, 0);
    mBusy = false;
}

bool IGuitarDelegate::ShowWithButtons(
    const char* message, const char* caption, Delegate1<int>* result, const char* button, ...)
{
    // On a refusal result is neither kept nor called; the false returned is all the caller gets.
    if (mBusy)
        return false;
    std::vector<String> buttons;
    va_list more;
    va_start(more, button);
    // The button texts end at the first null or empty string, so the caller must close the list
    // with one; otherwise va_arg reads past the arguments.
    for (const char* b = button; b && *b; b = va_arg(more, const char*))
        buttons.emplace_back(b);
    va_end(more);
    mResult = result;
    // Stays up after the return, until the answer arrives in operator().
    mBusy = true;
    // No timeout: -1.
    mRoot->AsyncAlert(caption, message, -1, this, buttons);
    return true;
}

void IGuitarDelegate::operator()(int index)
{
    // The handler is moved out and the busy flag cleared before the call, so the handler may open
    // the next dialog itself. The local reference holds it until the call is over.
    Ref<Delegate1<int>> result = std::move(mResult);
    mResult = nullptr;
    mBusy = false;
    if (result)
        (*result)(index);
}

// --- BaseGuitarView: construction and binding -------------------------------------------

BaseGuitarView::BaseGuitarView()
    : mDialogs(new IGuitarDelegate(this))
    , mStrokes(new StrokeNameRing)
{
    // These two listen to the proxy, not to an engine, so they stay in place through every connect
    // and disconnect and are removed in the destructor.
    mParDelegate = MemberDelegate(this, &BaseGuitarView::sequencerParameterChanged);
    mAllParsDelegate = MemberDelegate(this, &BaseGuitarView::sequencerAllParametersChanged);
    mQel.AddParChangedDelegate(mParDelegate.get());
    mQel.AddAllParsChangedDelegate(mAllParsDelegate.get());
    mController.setup(&mSampler);
}

BaseGuitarView::~BaseGuitarView()
{
    // Owned panes are taken down before they are deleted.
    if (mUcmPopup)
        onUcmDestroyed();
    // release() gives up ownership first, so the pane is not deleted a second time when the member
    // goes.
    DestroyAndDelete(mZuruvoveView.release());
    DestroyAndDelete(mSetupPanel.release());
    for (auto& page : mModePages)
        DestroyAndDelete(page.release());
    for (auto& button : mModeButtons)
        DestroyAndDelete(button.release());
    DestroyAndDelete(mCombo.release());
    DestroyAndDelete(mMemoryLabel.release());
    DestroyAndDelete(mVoicesLabel.release());
    DestroyAndDelete(mHoldButton.release());
    DestroyAndDelete(mAutoButton.release());
    DestroyAndDelete(mGModeButton.release());
    DestroyAndDelete(mUcmButton.release());
    DestroyAndDelete(mMidiGuitarButton.release());
    DestroyAndDelete(mModeContainer.release());
    // The proxies call back into this object: they are unbound before it goes.
    mConnected.store(false, std::memory_order_release);
    mQel.RemoveParChangedDelegate(mParDelegate.get());
    mQel.RemoveAllParsChangedDelegate(mAllParsDelegate.get());
    // The controller lets go of the sampler proxy before the proxy itself is unbound.
    mController.setup(nullptr);
    mQel.Init(nullptr);
    mGuitar.Init(nullptr);
    mSampler.Init(nullptr);
}

// Fetches each engine interface by name and binds the proxies. A null host is refused with nothing
// changed; a plug-in may lack an interface, so the optional ones are tested for null where they
// are used.
bool BaseGuitarView::connectToPlugin(IZorvantaHost* host)
{
    if (!host)
        return false;
    mHost = host;
    mMidiEffect = static_cast<MidiEffect*>(host->get_interface("Zorvanta::MidiEffect"));
    mZuruvovePars = static_cast<::Zuruvove::IZuruvovePars*>(host->get_interface("IZuruvovePars"));
    mChordMaps = static_cast<IUserChordMapsMan*>(host->get_interface("IUserChordMapsMan"));
    mKnobs = static_cast<GuitarUI::Knobs*>(host->get_interface("GuitarUI::Knobs"));
    mGuitar.Init(static_cast<IGuitar*>(host->get_interface("IGuitar")));
    mSampler.Init(static_cast<ISampler*>(host->get_interface("ISampler")));
    // Raised before mQel is bound, so a notice that comes during the binding is not thrown away.
    mConnected.store(true, std::memory_order_release);
    mQel.Init(static_cast<IQel*>(host->get_interface("IQel")));
    init_all();
    return true;
}

void BaseGuitarView::disconnectFromPlugin()
{
    // A late engine call finds the flag down and does nothing.
    mConnected.store(false, std::memory_order_release);
    if (mSetupPanel)
        mSetupPanel->SetQel_Sampler(nullptr, nullptr);
    if (mKnobs) {
        // Listeners are removed while the interface is still known; once the pointer is null there
        // would be nothing to remove them from.
        if (mKnobDelegate)
            mKnobs->KnobChanged().Remove(mKnobDelegate.get());
        mKnobs = nullptr;
    }
    mChordMaps = nullptr;
    if (mZuruvovePars) {
        if (mZuruvoveListener)
            mZuruvovePars->RemoveParsListener(mZuruvoveListener.get());
        mZuruvovePars = nullptr;
    }
    mGuitar.Init(nullptr);
    mSampler.Init(nullptr);
    mQel.Init(nullptr);
    mHost = nullptr;
    // Marks left from this engine must not be acted on after the next connect. init_all then runs
    // against unbound proxies.
    ClearPending();
    init_all();
}

// Slot i belongs to mode i + 1, as HandleQelMode has it. Set the count before Create, which makes
// pages for the slots it finds, and before SetModeButton, which ignores an index outside them.
void BaseGuitarView::SetModeCount(int n)
{
    mModeButtons.resize(static_cast<std::size_t>(n));
    mModePages.resize(static_cast<std::size_t>(n));
}

void BaseGuitarView::SetModeButton(int i, SelectableButton* button)
{
    if (i >= 0 && i < static_cast<int>(mModeButtons.size()))
        mModeButtons[static_cast<std::size_t>(i)] = button;
}

// --- Pane -------------------------------------------------------------------------------

void BaseGuitarView::Create(Pane* parent, const Rect& bounds)
{
    // Created again after a Destroy: the next Destroy must tear this build down too.
    SetFlag(kBeingDestroyed, false);
    Pane::Create(parent, bounds);
    mInstrumentDelegate = MemberDelegate(this, &BaseGuitarView::updateInstrument);
    // updateInstrument runs whenever the current instrument changes, whoever changed it.
    mGuitar.AddCurInstrChangedDelegate(mInstrumentDelegate.get());

    mCombo = new Combo;
    mCombo->mItemChosen.Add(MemberDelegate(this, &BaseGuitarView::changeInstrument));
    mCombo->mMenuOpening.Add(MemberDelegate(this, &BaseGuitarView::onInstrumentList));
    mCombo->setTextColor(colorTable.get_color(kTextPalette));
    mCombo->setTextFormat(kComboTextFormat);

    mFirstDrawPending = true;

    mModeContainer = new Pane;
    mModeContainer->SetOpaque(true);
    mModeContainer->SetBackgroundColor(Color(52, 52, 52));

    for (std::size_t i = 0; i < mModePages.size(); ++i) {
        // A kind not built yet has no page; nor has an engine without its editor
        // interface, whose pages would ask an unbound proxy for their knobs.
        SequencerPage* page = mQel.Engine() ? SequencerPage::CreatePage(static_cast<SequencerPage::PageType>(i)) : nullptr;
        mModePages[i] = page;
        if (!page)
            continue;
        page->Init(&mQel);
        page->SetViewer(mViewer);
        // Pages start hidden; HandleQelMode shows the one that belongs to the mode.
        page->SetVisible(false);
    }

    OnCreate();
    // Comes after OnCreate, because tooltips are added only for buttons that exist by then.
    connectViewer();

    if (mZuruvovePars) {
        mZuruvoveListener = makeDelegate(this, &BaseGuitarView::onZuruvovePars);
        mZuruvovePars->AddParsListener(mZuruvoveListener.get());
    }
    if (mKnobs) {
        mKnobDelegate = MemberDelegate(this, &BaseGuitarView::OnGuitarKnobChanged);
        mKnobs->KnobChanged().Add(mKnobDelegate.get());
        // Brings the display in line at once, as the listener just added hears only later changes.
        UpdateDisplayChordWithDieses();
    }
    // mPlaybackEvent is the one point from which an event reaches the keyboard and the neck,
    // whether it came directly or through the ring.
    mKeyboardPlayback = MemberDelegate(&mKeyboard, &Keyboard::OnEvent);
    mNeckPlayback = MemberDelegate(&mNeck, &GuitarNeck::OnEvent);
    mPlaybackEvent.Add(mKeyboardPlayback.get());
    mPlaybackEvent.Add(mNeckPlayback.get());
    mPlaybackDelegate = MemberDelegate(this, &BaseGuitarView::OnPlaybackEvent);
    mQel.AddPlaybackEventListener(mPlaybackDelegate.get());
    // Started last, when the pages and listeners are in place.
    mDrain.Start(*this, kDrainMs);
}

void BaseGuitarView::BeforeDestroy()
{
    // Runs before the base class takes the pane down, while the child panes are still there to be
    // detached.
    OnDestroy();
    Pane::BeforeDestroy();
}

void BaseGuitarView::OnDestroy()
{
    // The timers stop first, so no tick reaches what is dismantled below. The tests for null let
    // this run on a view that never got all its interfaces or buttons.
    mDrain.Stop(*this);
    mVoicesPoll.Stop(*this);
    mPeakDrop.Stop(*this);
    mFirstRefresh.Stop(*this);
    if (mPlaybackDelegate)
        mQel.RemovePlaybackEventListener(mPlaybackDelegate.get());
    if (mInstrumentDelegate)
        mGuitar.RemoveCurInstrChangedDelegate(mInstrumentDelegate.get());
    if (mKeyboardPlayback)
        mPlaybackEvent.Remove(mKeyboardPlayback.get());
    if (mNeckPlayback)
        mPlaybackEvent.Remove(mNeckPlayback.get());
    if (mZuruvovePars && mZuruvoveListener)
        mZuruvovePars->RemoveParsListener(mZuruvoveListener.get());
    if (mKnobs && mKnobDelegate)
        mKnobs->KnobChanged().Remove(mKnobDelegate.get());
    if (mUcmPopup)
        mUcmPopup->Destroy();
    // The guitar must not ask for dialogs through a view that is going away.
    mGuitar.SetUIDelegate(nullptr);
    for (auto& page : mModePages)
        if (page)
            page->Destroy();
    disconnectViewer();
    ClearPending();
}

void BaseGuitarView::Draw(GraphicsContext& gc)
{
    // The dialog delegate is handed over at the first draw and the instrument list is filled a
    // little later, so no dialog can come up before the view has been on screen.
    if (mFirstDrawPending) {
        mFirstDrawPending = false;
        mGuitar.SetUIDelegate(mDialogs.get());
        mFirstRefresh.Start(*this, kFirstRefreshMs);
    }
    Pane::Draw(gc);
}

void BaseGuitarView::firstRefresh()
{
    // Makes the repeating timer a one-shot.
    mFirstRefresh.Stop(*this);
    updateInstrument();
}

bool BaseGuitarView::chooseFile(const char*, const char*, String&)
{
    // The base has no file chooser and answers as if the user had cancelled.
    return false;
}

void BaseGuitarView::connectViewer()
{
    mBinder.SetViewer(mViewer);
    mViewer.AddTooltipNotifier(new StrokeNotifier(&mViewer, &mStrokeSource));
    if (mAutoButton)
        mViewer.AddTooltipNotifier(new ToggleTooltip(mAutoButton.get(), "Auto fret position"));
    if (mHoldButton)
        mViewer.AddTooltipNotifier(new ToggleTooltip(mHoldButton.get(), "Hold mode"));
}

// --- Engine notices ---------------------------------------------------------------------

void BaseGuitarView::OnInstrumentChanged()
{
    if (!Connected())
        return;
    if (onUiThread())
        return onInstrumentChanged();
    // The mark tells only that something changed; onInstrumentChanged runs on the UI thread at the
    // next drain. Many notices between two drains become one call.
    mInstrumentMark.store(true, std::memory_order_release);
}

void BaseGuitarView::OnSamplerParameterChanged(int id)
{
    if (!Connected())
        return;
    if (onUiThread())
        return onSamplerParameterChanged(id);
    // An id without a mark of its own asks for a full refresh, so the change costs more work but
    // is not lost.
    if (id >= 0 && id < kMarkedSamplerIds)
        Mark(mSamplerMarks.data(), id);
    else
        mSamplerAllMark.store(true, std::memory_order_release);
}

void BaseGuitarView::OnSamplerAllParametersChanged()
{
    if (!Connected())
        return;
    if (onUiThread())
        return onSamplerAllParametersChanged();
    mSamplerAllMark.store(true, std::memory_order_release);
}

void BaseGuitarView::OnQelParameterChanged(EQelPars id)
{
    if (!Connected())
        return;
    if (onUiThread())
        return onQelParameterChanged(id);
    // Same rule as for the sampler: an id outside the marks becomes a refresh of everything.
    const int i = static_cast<int>(id);
    if (i >= 0 && i < kQelPars)
        Mark(mQelMarks.data(), i);
    else
        mQelAllMark.store(true, std::memory_order_release);
}

void BaseGuitarView::OnQelAllParametersChanged()
{
    if (!Connected())
        return;
    if (onUiThread())
        return onQelAllParametersChanged();
    mQelAllMark.store(true, std::memory_order_release);
}

void BaseGuitarView::OnStroke(const char* name)
{
    if (!Connected() || !name)
        return;
    if (onUiThread())
        return onStrokeName(String(name));
    mStrokes->Post(name);
}

void BaseGuitarView::OnPlaybackEvent(SPlaybackEvent e)
{
    if (!Connected())
        return;
    // Direct delivery only while the ring is empty; otherwise this event would overtake older ones
    // that still wait, and a note's end could come before its start.
    if (onUiThread() && mRing.Empty())
        return mPlaybackEvent(e);
    // When the ring is full the event is dropped and counted, so the engine's thread never waits
    // for the UI.
    if (!mRing.Push(e))
        mPlaybackDropped.fetch_add(1, std::memory_order_relaxed);
}

void BaseGuitarView::onZuruvovePars(::Zuruvove::ParId id, int value)
{
    if (id != ::Zuruvove::par::kOn || !Connected())
        return;
    if (onUiThread())
        return HandleZuruvoveOn(value != 0);
    // The value is not kept: the drain reads the current one, so after quick changes the last one
    // counts.
    mZuruvoveMark.store(true, std::memory_order_release);
}

void BaseGuitarView::onQelParameterChanged(EQelPars id)
{
    // Calls the proxy's listeners, sequencerParameterChanged among them, before the key types are
    // worked out again.
    mQel.FireParameterChanged(id);
    switch (static_cast<int>(id)) {
    case kKbdLeft:
    case kKbdRight:
    case kDrop:
    case kOctave:
    case kBassMode:
    case kStrKeys:
        mKeyboard.UpdateKeyTypes();
        break;
    default:
        break;
    }
}

// Forgets everything that other threads have left for the UI. The stroke ring is emptied by taking
// each name until none is left.
void BaseGuitarView::ClearPending()
{
    mRing.Clear();
    for (auto& w : mQelMarks)
        w.store(0);
    for (auto& w : mSamplerMarks)
        w.store(0);
    mQelAllMark.store(false);
    mSamplerAllMark.store(false);
    mInstrumentMark.store(false);
    mZuruvoveMark.store(false);
    String name;
    while (mStrokes->Take(name)) {
    }
}

void BaseGuitarView::ProcessPlaybackEvents()
{
    // Entries queued before a disconnect are thrown away rather than played into unbound proxies.
    if (!Connected()) {
        ClearPending();
        return;
    }
    SPlaybackEvent e;
    while (mRing.Pop(e))
        mPlaybackEvent(e);
    // Each mark is cleared by the same exchange that reads it, before its handler runs. A change
    // that comes during the handler sets it again and is handled at the next drain.
    if (mInstrumentMark.exchange(false, std::memory_order_acq_rel))
        onInstrumentChanged();
    if (mSamplerAllMark.exchange(false, std::memory_order_acq_rel))
        onSamplerAllParametersChanged();
    // One bit per id, 64 to a word: bit 6 of word 1 is id 70. The lowest set bit is handled first,
    // and bits &= bits - 1 then removes it, so each marked id is handled once however often it
    // changed.
    for (std::size_t w = 0; w < mSamplerMarks.size(); ++w)
        for (uint64_t bits = mSamplerMarks[w].exchange(0, std::memory_order_acq_rel); bits; bits &= bits - 1)
            onSamplerParameterChanged(static_cast<int>(w * 64) + __builtin_ctzll(bits));
    if (mQelAllMark.exchange(false, std::memory_order_acq_rel))
        onQelAllParametersChanged();
    for (std::size_t w = 0; w < mQelMarks.size(); ++w)
        for (uint64_t bits = mQelMarks[w].exchange(0, std::memory_order_acq_rel); bits; bits &= bits - 1)
            onQelParameterChanged(Par(static_cast<int>(w * 64) + __builtin_ctzll(bits)));
    String name;
    // Names are taken in a loop, so several strokes since the last drain are all shown in turn.
    while (mStrokes->Take(name))
        onStrokeName(name);
    if (mZuruvoveMark.exchange(false, std::memory_order_acq_rel) && mZuruvovePars)
        HandleZuruvoveOn(mZuruvovePars->GetPar(::Zuruvove::par::kOn) != 0);
}

// --- Parameter reactions ----------------------------------------------------------------

void BaseGuitarView::sequencerParameterChanged(EQelPars id)
{
    switch (static_cast<int>(id)) {
    case kMode:
        // Put off until this notice is over, since updateMode can set parameters itself and would
        // otherwise do so in the middle of the round of listeners.
        DeferTask(this, &BaseGuitarView::updateMode);
        break;
    case kAutoFret:
        updateAutoButton();
        break;
    case kHold:
    case kSlKeyHld:
        updateHoldButton();
        break;
    // The chord's root, type, bass and the rest do not redraw it by themselves; the change of
    // kChdUser does. It therefore has to be set after them.
    case kChdUser:
        showChord();
        break;
    default:
        break;
    }
    // Only the page on show hears of single changes; the others are brought up to date in full
    // when they are shown. In mode 0 the page is -1 and none is told.
    if (mCurrentPage >= 0 && mCurrentPage < PageCount())
        if (SequencerPage* page = Page(mCurrentPage))
            page->updateParameter(id);
}

void BaseGuitarView::updateAutoButton()
{
    if (mAutoButton)
        mAutoButton->setSelected(mQel.GetPar(Par(kAutoFret)) != 0);
}

void BaseGuitarView::updateHoldButton()
{
    if (!mHoldButton)
        return;
    // In mode 1 with kSilent at 0 the button shows kSlKeyHld, in all other cases kHold.
    // updateAllButMode clears kHold in that same case, so the two do not compete.
    const bool keyHold = mQel.GetPar(Par(kMode)) == 1 && mQel.GetPar(Par(kSilent)) == 0;
    mHoldButton->setSelected(mQel.GetPar(Par(keyHold ? kSlKeyHld : kHold)) != 0);
}

void BaseGuitarView::showChord()
{
    const int user = mQel.GetPar(Par(kChdUser));
    const Kord chord(mQel.GetPar(Par(kChdRoot)), mQel.GetPar(Par(kChdType)), mQel.GetPar(Par(kChdBass)), mQel.GetPar(Par(kChdPos)),
        mQel.GetPar(Par(kChdSgn)), mQel.GetPar(Par(kChdBSgn)));
    // Bit 0 of kChdUser goes to the chord view and bit 1 holds back mChordEvent: a value of 1
    // shows the chord and fires the event, 3 shows it without firing.
    mChordView.SetChord(chord, (user & 1) != 0);
    if (!(user & 2))
        mChordEvent(chord);
}

void BaseGuitarView::updateMode()
{
    HandleQelMode(mQel.GetPar(Par(kMode)));
}

void BaseGuitarView::HandleQelMode(int mode)
{
    // Mode 3 selects button and page 2. Mode 0 gives -1, which matches no index, so every button
    // is released and every page hidden.
    mCurrentPage = mode - 1;
    for (int i = 0; i < static_cast<int>(mModeButtons.size()); ++i)
        if (SelectableButton* b = ModeButton(i))
            b->setSelected(i == mCurrentPage);
    for (int i = 0; i < PageCount(); ++i)
        if (SequencerPage* page = Page(i)) {
            page->SetVisible(i == mCurrentPage);
            // A page missed the changes made while it was hidden, so it reads all parameters on
            // being shown.
            if (i == mCurrentPage)
                page->updateAllParameters();
        }
    updateAllButMode();
}

// Does more than refresh the display: it also writes to the engine, turning off settings that the
// mode cannot use.
void BaseGuitarView::updateAllButMode()
{
    const int mode = mQel.GetPar(Par(kMode));
    const bool fretted = mode_has_FretPosition(mode);
    if (mAutoButton) {
        mAutoButton->SetEnabled(fretted);
        if (!fretted)
            mAutoButton->setSelected(false);
    }
    // Switched off in the engine too, so the setting does not come back by itself with the next
    // fretted mode.
    if (!fretted)
        mQel.SetPar(Par(kAutoFret), 0);
    mNeck.SetCapoEnabled(fretted && mQel.GetPar(Par(kPattrn)) <= 1, true);
    // In mode 1 with kSilent at 0 holding is done by kSlKeyHld, the parameter the hold button then
    // shows, so a kHold left from another mode is cleared.
    if (mode == 1 && mQel.GetPar(Par(kHold)) != 0 && mQel.GetPar(Par(kSilent)) == 0)
        mQel.SetPar(Par(kHold), 0);
}

// --- Instrument combo -------------------------------------------------------------------

void BaseGuitarView::updateInstrument()
{
    // The hook runs even without a combo, so a derived view can follow the instrument in its own
    // way.
    onUpdateInstrument();
    if (!mCombo)
        return;
    const int n = mGuitar.GetNumInstruments();
    // Cleared to a plain state first; each case below then changes only what differs.
    mCombo->ResetContent();
    mCombo->ShowArrow(false);
    mCombo->setSelection(-1, true);
    mCombo->SetEnabled(true);
    SInstrumentInfo info {};
    if (n < 1) {
        // With nothing to list the combo shows a text in place of a selection, and the guitar is
        // asked to look for instruments.
        mCombo->setDefaultText(mGuitar.CanLocateBanks() ? kLocateBankText : kNoBankText);
        mGuitar.EnumInstruments();
    } else if (n > 1) {
        for (int i = 0; i < n; ++i) {
            mGuitar.GetInstrumentInfo(i, info);
            mCombo->AddString(ProgramName(info).c_str());
        }
        mCombo->setDefaultText(kSelectGuitarText);
        // Rows were added in the guitar's own order, so its instrument index is also the row
        // index.
        mCombo->SetSelection(mGuitar.GetCurrentInstrument());
        mCombo->ShowArrow(true);
    } else {
        mGuitar.GetInstrumentInfo(0, info);
        mCombo->setDefaultText(ProgramName(info));
        // A single instrument leaves nothing to choose: its name is shown as fixed text and it is
        // made current if it is not.
        mCombo->SetEnabled(false);
        if (mGuitar.GetCurrentInstrument() != 0)
            mGuitar.SetCurrentInstrument(0);
    }
    mCombo->Invalidate();
}

void BaseGuitarView::changeInstrument(int index)
{
    // Choosing what is already current does nothing; setting it again could call updateInstrument,
    // which listens for that change.
    if (mGuitar.GetCurrentInstrument() != index)
        mGuitar.SetCurrentInstrument(index);
}

void BaseGuitarView::onInstrumentList(Combo* combo)
{
    // Opening an empty list searches again, but only for a host that offers "Sampler1".
    if (combo && combo->GetCount() == 0 && mHost && mHost->get_interface("Sampler1"))
        mGuitar.ForceEnumInstruments();
}

// --- Readouts ---------------------------------------------------------------------------

void BaseGuitarView::createLoadAmount(Pane* parent, const Rect& r)
{
    mMemoryLabel = new ALabel;
    mMemoryLabel->SetTextColor(colorTable.get_color(kTextPalette));
    mMemoryLabel->Create(parent, r);
    mController.OnParamAdd(kLoadProgress, MemberDelegate(this, &BaseGuitarView::updateLoadProgress).get());
    mController.OnParamAdd(kMemoryInUse, MemberDelegate(this, &BaseGuitarView::updateLoadAmount).get());
}

void BaseGuitarView::updateLoadProgress()
{
    // The text viewer may not be on screen yet; mLastProgress is left alone, so the value is shown
    // once it is.
    if (!mViewer.Parent())
        return;
    const long v = mSampler.GetPar(kLoadProgress);
    // Progress counts in tenths of a percent and the text shows whole percents, so 431 after 437
    // changes nothing while 440 shows "Loading 44%". From 1000 on the text is "Loaded".
    if (v / 10 == mLastProgress / 10)
        return;
    mLastProgress = v;
    if (v <= 999) {
        String text;
        text.Format("Loading %d%%", static_cast<int>(v / 10));
        mViewer.SetText(text);
    } else {
        mViewer.SetTextWithTimeout("Loaded", kLoadedShownMs);
    }
}

void BaseGuitarView::updateLoadAmount()
{
    if (!mMemoryLabel)
        return;
    const int v = mSampler.GetPar(kMemoryInUse);
    if (v == mLastMemory)
        return;
    mLastMemory = v;
    String text;
    // The value is in megabytes. 1536 gives 1 and (512 * 10 + 5) / 1024 = 5, so "1.5 GB"; 1000
    // gives "0.9 GB". The digit after the point cannot reach 10, since the largest remainder,
    // 1023, gives 9.
    if (v <= 999)
        text.Format(" %d MB", v);
    else
        text.Format("%d.%d GB", v / 1024, ((v % 1024) * 10 + 5) / 1024);
    mMemoryLabel->SetText(text.c_str());
}

void BaseGuitarView::createOscillatorsInUse(Pane* parent, const Rect& r)
{
    mVoicesLabel = new ALabel;
    mVoicesLabel->SetTextColor(colorTable.get_color(kTextPalette));
    mVoicesLabel->Create(parent, r);
    mVoicesNow = 0;
    mVoicesPeak = 0;
    mVoicesLabel->SetText("v:  0");
    mVoicesPoll.Start(*this, kVoicesPollMs);
}

void BaseGuitarView::updateOscillatorsInUse()
{
    if (!mVoicesLabel)
        return;
    mVoicesNow = mSampler.GetPar(kVoicesInUse);
    // A new peak shows at once, a lower count only after kPeakHoldMs. With 12 voices, then 5, then
    // 8, the label stays at 12 until the hold ends and then shows 8.
    if (mVoicesNow > mVoicesPeak) {
        mVoicesPeak = mVoicesNow;
        mPeakDrop.Stop(*this);
        String text;
        text.Format("v:%3ld", mVoicesPeak);
        mVoicesLabel->SetText(text.c_str());
    } else if (mVoicesNow < mVoicesPeak && !mPeakDrop.Running()) {
        mPeakDrop.Start(*this, kPeakHoldMs);
    }
}

void BaseGuitarView::dropOscillatorsInUsePeak()
{
    mPeakDrop.Stop(*this);
    if (!mVoicesLabel)
        return;
    // Falls to the last count polled, from which the next peak is measured.
    mVoicesPeak = mVoicesNow;
    String text;
    text.Format("v:%3ld", mVoicesPeak);
    mVoicesLabel->SetText(text.c_str());
}

// --- Sharps and flats, setup panel, reset -----------------------------------------------

void BaseGuitarView::UpdateDisplayChordWithDieses()
{
    if (!mKnobs)
        return;
    // Knob 0 holds the choice: 0 for sharps, anything else for flats.
    const bool sharps = mKnobs->Par(0) == 0;
    if (mSetupPanel)
        mSetupPanel->SetDisplayMode(sharps);
    SetDisplayChordWithDieses(sharps);
}

void BaseGuitarView::SetDisplayChordWithDieses(bool sharps)
{
    mChordView.DisplayChordWithDieses(sharps);
    mNeck.flats = sharps ? 0 : 1;
    mNeck.Invalidate();
}

void BaseGuitarView::OnDisplayChordWithDieses(bool sharps)
{
    // With knobs only the knob is set, and the display follows through OnGuitarKnobChanged, so the
    // stored choice and the screen agree. Without them the display is changed directly.
    if (mKnobs)
        mKnobs->SetPar(0, sharps ? 0 : 1);
    else
        SetDisplayChordWithDieses(sharps);
}

void BaseGuitarView::OnGuitarKnobChanged(int id)
{
    if (id == 0)
        UpdateDisplayChordWithDieses();
}

// Takes ownership of the panel and replaces the one before; null just removes it. Giving the same
// panel again keeps it and only renews its binding.
void BaseGuitarView::SetSetupPanel(BaseSetupPanel* panel)
{
    // Taken off first, or the same panel given twice would report each choice twice.
    if (mSetupPanel && mSharpsDelegate)
        mSetupPanel->mSharpsChosen.Remove(mSharpsDelegate.get());
    if (mSetupPanel && mSetupPanel.get() != panel) {
        // It listens to the engine proxy, which outlives it.
        mSetupPanel->SetQel_Sampler(nullptr, nullptr);
        DestroyAndDelete(mSetupPanel.release());
    }
    mSetupPanel = panel;
    if (!panel)
        return;
    panel->SetQel_Sampler(&mQel, &mSampler);
    panel->SetResetHandler(MemberDelegate(this, &BaseGuitarView::reset).get());
    mSharpsDelegate = MemberDelegate(this, &BaseGuitarView::OnDisplayChordWithDieses);
    panel->mSharpsChosen.Add(mSharpsDelegate.get());
    UpdateDisplayChordWithDieses();
}

void BaseGuitarView::reset()
{
    if (mSampler.Sampler()) {
        mSampler.Reset();
        // Writes each value back to itself, so it passes through SetPar once more, with the
        // capture held around it as around a user's edit.
        for (int id = 0; id < kSamplerPars; ++id) {
            mSampler.SetParCapture(id, true);
            mSampler.SetPar(id, mSampler.GetPar(id));
            mSampler.SetParCapture(id, false);
        }
        for (int id : kParamsWithState)
            mSampler.SetState(id, mSampler.GetState(id));
    }
    if (mQel.Engine()) {
        for (int id = 0; id < kQelPars; ++id) {
            mQel.SetParCapture(Par(id), true);
            mQel.SetPar(Par(id), mQel.GetPar(Par(id)));
            mQel.SetParCapture(Par(id), false);
        }
        mQel.ResetPars();
    }
}

// --- Joystick switch --------------------------------------------------------------------

void BaseGuitarView::SetGModeButton(SelectableButton* button)
{
    mGModeButton = button;
    // Without the interface the button is kept but not wired, and nothing is read from it.
    if (!button || !mZuruvovePars)
        return;
    button->AddCommandListener(MemberDelegate(this, &BaseGuitarView::onGModeCommand).get());
    button->mSelectionChanged.Add(MemberDelegate(this, &BaseGuitarView::onGModeChanged));
    // Takes over the state the engine already has, which may be on before the button exists.
    HandleZuruvoveOn(mZuruvovePars->GetPar(::Zuruvove::par::kOn) != 0);
}

void BaseGuitarView::onGModeCommand(Pane*)
{
    if (mGModeButton)
        mGModeButton->toggle();
}

void BaseGuitarView::onGModeChanged(SelectableButton* button)
{
    // The button only sets the parameter; the view changes when the engine's notice comes back
    // through onZuruvovePars. A change made elsewhere so takes the same path.
    if (mZuruvovePars && button)
        mZuruvovePars->SetPar(::Zuruvove::par::kOn, button->isSelected() ? 1 : 0);
}

void BaseGuitarView::HandleZuruvoveOn(bool on)
{
    if (on) {
        // Built when first switched on and destroyed when switched off. A derived view may give
        // none, and then only the mode pages are hidden.
        if (!mZuruvoveView)
            mZuruvoveView = CreateZuruvoveView();
        if (mZuruvoveView)
            mZuruvoveView->SetVisible(true);
        if (mModeContainer)
            mModeContainer->SetVisible(false);
        // Set only when it differs: the selection change sets the parameter, whose notice leads
        // back here.
        if (mGModeButton && !mGModeButton->isSelected())
            mGModeButton->setSelected(true);
    } else {
        if (mGModeButton && mGModeButton->isSelected())
            mGModeButton->setSelected(false);
        if (mModeContainer)
            mModeContainer->SetVisible(true);
        if (mZuruvoveView) {
            mZuruvoveView->SetVisible(false);
            DestroyAndDelete(mZuruvoveView.release());
        }
        // The mode may have changed while the pages were hidden, so button and page are set anew.
        updateMode();
    }
    Invalidate();
}

// --- Chord-map pop-up and MIDI-guitar button --------------------------------------------

void BaseGuitarView::SetUcmButton(SelectableButton* button)
{
    mUcmButton = button;
    if (button)
        button->AddCommandListener(MemberDelegate(this, &BaseGuitarView::ucmButtonCommand).get());
}

void BaseGuitarView::ucmButtonCommand(Pane* source)
{
    // One pop-up at a time. The pointer stays set until onUcmDestroyed, so a click before the old
    // one is fully gone does nothing.
    if (mUcmPopup)
        return;
    UcmEditorView* view = CreateUcmView();
    // The view has no parent yet, so it is deleted here; deleting null is harmless. The button is
    // disabled because another click would fail the same way.
    if (!view || !view->Connect(mHost)) {
        delete view;
        if (source)
            source->SetEnabled(false);
        return;
    }
    const Size size = view->PreferredSize();
    const int keyboardTop = mKeyboard.Parent() ? mKeyboard.Frame().y : Height();
    auto* popup = new ModalPopupPane;
    popup->SetModalRect(Rect(0, 0, Width(), keyboardTop));
    mUcmPopup = popup;
    // Centred, with its lower edge on the keyboard's top so the keys stay free: a 600 by 300 view
    // in a width of 1000 with the keyboard at 500 goes to x 200, y 200.
    popup->Create(this, Rect((Width() - size.width) / 2, keyboardTop - size.height, size.width, size.height));
    mUcmView = view;
    view->Create(popup, Rect(0, 0, size.width, size.height));
    view->mCloseClicked.Add(MemberDelegate(this, &BaseGuitarView::onUcmClose));
    popup->mClosed.Add(MemberDelegate(this, &BaseGuitarView::onUcmDestroy));
    // The editor's neck follows playback as well, until onUcmDestroy takes its listener off.
    mPlaybackEvent.Add(view->NeckPlaybackListener());
}

void BaseGuitarView::onUcmClose()
{
    if (mUcmPopup)
        mUcmPopup->Destroy();
}

void BaseGuitarView::onUcmDestroy(Pane*)
{
    // The listener comes off at once, so no event reaches a closed view. Deleting is put off,
    // because this call comes from the pop-up itself, which must outlive it.
    if (mUcmView)
        mPlaybackEvent.Remove(mUcmView->NeckPlaybackListener());
    DeferTask(this, &BaseGuitarView::onUcmDestroyed);
}

void BaseGuitarView::onUcmDestroyed()
{
    // Runs deferred after a close, or directly from the destructor. Both pointers are set to null,
    // so a second run finds nothing to do.
    if (mUcmView) {
        // A view still attached is destroyed before it is deleted, and goes before the pop-up that
        // is its parent.
        if (mUcmView->Parent())
            mUcmView->Destroy();
        delete mUcmView;
    }
    mUcmView = nullptr;
    delete mUcmPopup;
    mUcmPopup = nullptr;
}

void BaseGuitarView::SetMidiGuitarButton(SelectableButton* button)
{
    mMidiGuitarButton = button;
    if (button)
        button->AddCommandListener(MemberDelegate(this, &BaseGuitarView::onMidiGuitarCommand).get());
}

} // namespace Zorvanta
