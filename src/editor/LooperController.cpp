/*
 * Connects the looper panel's panes, the pattern library browser and the player. AfterCreatePane
 * attaches to a page and BeforeDestroyPane undoes it; between the two, clicks and editor steps go
 * straight to the player or its parameters. News from the player comes back by two roads:
 * audio-thread calls leave atomics that onCursorTask collects on its periodic tick, the others
 * post a refresh or redraw through the event view. Both roads end in updatePatternName, which
 * brings title, browser and drawing into line, or in a plain repaint. The two pop-ups are opened
 * on demand and report their closing through delegates kept as members.
 */
#include "editor/LooperController.h"

#include "editor/Layouts.h"
#include "editor/PaneIds.h"

#include "base/LogFile.h"
#include "base/RealTime.h"
#include "looper/PatternTree.h"
#include "ui/Combo.h"
#include "ui/Label.h"
#include "ui/LinearLayout.h"
#include "ui/NumEditor.h"
#include "ui/Popup.h"
#include "ui/Tooltips.h"
#include "ui/TooltipViewer.h"
#include "ui/UiThread.h"
#include "ui/WidgetDelegates.h"

#include <cstdint>

namespace Zorvanta {

namespace Id = Layouts::PaneId;

// showToggles, initButtons and onButtonClicked all walk this table and match by pane id, so the
// order of the rows doesn't matter. A new toggle needs a row here and the array size raised here
// and in the header.
const std::array<LooperController::Toggle, 3> LooperController::toggles {{
    {Id::kVelocityViaChord, "Velocity via chord", &PatternPlayParameters::useVelocity,
        &PatternPlayParameters::isVelocityUsed},
    {Id::kVelocityViaPitchBend, "Velocity via pitch-bender wheel", &PatternPlayParameters::usePitchWheel,
        &PatternPlayParameters::isPitchWheelUsed},
    {Id::kRandomVelocity, "Randomize velocity", &PatternPlayParameters::setRandomVelo,
        &PatternPlayParameters::isRandomVelo},
}};

namespace {

// Null for a null pane, a missing id or a pane of another class alike, so callers need one test
// and simply skip a control that the page doesn't have.
template <class T>
T* Find(Pane* in, int id)
{
    return in ? dynamic_cast<T*>(in->FindById(id)) : nullptr;
}

// Range and value of a getter's answer on an editor.
void ShowRange(RangeControl& editor, const PatternPlayParameters::Range& r)
{
    // The limits go in before the value, so the value is never set while the previous limits still
    // stand.
    editor.SetRange(r.lowest, r.highest);
    editor.SetValue(r.value);
}

} // namespace

// mPlayer and mParams are the same object seen through two types; both are null together and
// finishDisconnect clears both.
LooperController::LooperController(CLooper* player, void* hostObject, GuitarUI::Knobs*, IQel* qel)
    : PatternLibraryOwner(qel)
    , mPlayer(player)
    , mParams(player)
    , mHostObject(hostObject)
{
    SetPlayer(player);
    mEventViewController.InitWithController(this);
    mPatterns.InitWithController(this);
    mStyles.InitWithController(this);
    mLibrary.InitWithController(this);
    // These two delegates are members because the object added to a pop-up's mClosed is handed in
    // again to remove it.
    mOnLibraryClosed = MakeLiveCall(this, &LooperController::OnHideLibrary);
    mOnSettingsClosed = MakeLiveCall(this, &LooperController::onSettingsClosed);
}

LooperController::~LooperController()
{
    BeforeDestroyPane();
    // BeforeDestroyPane takes the listener off only when an event view was attached; this call
    // covers the remaining case.
    if (mPlayer)
        mPlayer->RemoveLooperListener(this);
}

// --- Attaching ----------------------------------------------------------------------------

void LooperController::AfterCreatePane(Pane* page)
{
    Pane* events = page ? page->FindById(Id::kEvents) : nullptr;
    // Attaching again to the same event view changes nothing, so the listener and the cursor task
    // aren't registered a second time.
    if (events && events == mEventView)
        return;
    // Runs before the test below, so a page without an event view still detaches the controller
    // from the previous one.
    BeforeDestroyPane();
    if (!events)
        return;
    mPage = page;
    mEventView = events;
    // Needed before startCursorTask, which does nothing while mRoot is null.
    mRoot = page->GetTopmostAncestor();
    SetEventView(mEventView);
    mEventView->SetOnDraw(makeDelegate(this, &LooperController::onDrawEvents));
    if (mPlayer) {
        // The playing state is reset before AddLooperListener; done afterwards, it could wipe out
        // a start that the player has just reported.
        mAudioState.store(kAudioStopped, std::memory_order_relaxed);
        mPlayedSinceTick.store(false, std::memory_order_relaxed);
        mPlaying = false;
        startCursorTask();
        mPlayer->AddLooperListener(this);
    }
    updatePatternName();
    showToggles(page);
    bindVelocity(page);
    mEventViewController.ConnectToView(mEventView);
    if (Pane* library = page->FindById(Id::kLibrary)) {
        connectLibrary(library);
        // The first call filled the panel's label while the browser was still unconnected; this
        // one lets the connected browser show the title and reveal the current pattern.
        updatePatternName();
    }
}

// The page pointers are cleared last because the steps before need them: stopCursorTask works
// through mRoot, the drawing delegate is taken off mEventView, and OnHideLibrary looks up panes in
// mPage.
void LooperController::BeforeDestroyPane()
{
    mLibrary.DestroyView();
    closeSettings();
    mEventViewController.DisconnectFromView();
    if (mEventView) {
        // The folder watch comes back now rather than never.
        EndPendingUpdate();
        SetEventView(nullptr);
        if (mPlayer) {
            stopCursorTask();
            mPlayer->RemoveLooperListener(this);
        }
        mEventView->SetOnDraw(nullptr);
    }
    disconnectLibrary();
    unbindVelocity();
    mEventView = nullptr;
    mPage = nullptr;
    mRoot = nullptr;
    mPlaying = false;
}

// Without a player each toggle is shown as off.
void LooperController::showToggles(Pane* page)
{
    for (const Toggle& t : toggles) {
        if (auto* button = Find<ToggleButton>(page, t.id))
            button->setSelected(mParams && (mParams->*t.get)());
    }
}

void LooperController::bindVelocity(Pane* page)
{
    auto* editor = Find<NumEditor>(page, Id::kVelocity);
    if (!editor || !mParams)
        return;
    // Drops an earlier binding first, so there is one velocity listener at a time and
    // unbindVelocity can find it again.
    unbindVelocity();
    // The editor is filled before its listener is added, so showing the current value can't call
    // setVeloPlus.
    ShowRange(*editor, mParams->getVeloPlus());
    mVelocityListener = LooperRangeListener(mParams, &PatternPlayParameters::setVeloPlus);
    mVelocityEditor = editor;
    editor->AddListener(mVelocityListener.get());
}

// mVelocityEditor is a raw pointer into the page, so this has to run while that page's panes still
// exist.
void LooperController::unbindVelocity()
{
    if (mVelocityEditor && mVelocityListener)
        mVelocityEditor->RemoveListener(mVelocityListener.get());
    mVelocityEditor = nullptr;
    mVelocityListener = nullptr;
}

// Serves both the page's own library column and the pop-up, one at a time: callers go through
// disconnectLibrary before they connect another view.
void LooperController::connectLibrary(Pane* view)
{
    mStyles.ConnectToView(view);
    mPatterns.ConnectToView(view);
    mLibrary.ConnectToView(view);
}

void LooperController::disconnectLibrary()
{
    mStyles.DisconnectFromView();
    mPatterns.DisconnectFromView();
    mLibrary.DisconnectFromView();
}

// --- Buttons ------------------------------------------------------------------------------

void LooperController::initButtons(Pane* page, TooltipHandler* tooltips)
{
    if (!page)
        return;
    // Bound again (a page shown anew), a button still calls once per click.
    Ref<Delegate1<Pane*>> clicked = MemberDelegate(this, &LooperController::onButtonClicked);
    // clicked is a new object on each initButtons call, so the removal relies on it comparing
    // equal to the delegate of an earlier call.
    auto listen = [&clicked](Button* button) {
        button->RemoveCommandListener(clicked.get());
        button->AddCommandListener(clicked.get());
    };
    for (const Toggle& t : toggles) {
        auto* button = Find<ToggleButton>(page, t.id);
        if (!button)
            continue;
        listen(button);
        if (tooltips)
            tooltips->AddTooltipNotifier(new ToggleTooltip(button, t.tooltip));
        button->setSelected(mParams && (mParams->*t.get)());
    }
    if (auto* library = Find<Button>(page, Id::kLibraryButton)) {
        listen(library);
        if (tooltips)
            tooltips->AddTooltipNotifier(new TooltipNotifier(library, "Show Pattern Library"));
    }
    if (auto* more = Find<Button>(page, Id::kMoreSettings)) {
        listen(more);
        if (tooltips)
            tooltips->AddTooltipNotifier(new TooltipNotifier(more, "Show additional settings"));
    }
    if (auto* tempo = Find<Combo>(page, Id::kTempo)) {
        Ref<Delegate1<Combo*>> chosen = MemberDelegate(this, &LooperController::onTempo);
        // The same remove-then-add as for the buttons, so a page bound twice still reports one
        // tempo change once.
        tempo->mSelectionChanged.Remove(chosen.get());
        tempo->mSelectionChanged.Add(chosen.get());
        if (tooltips)
            tooltips->AddTooltipNotifier(new ComboTooltip(*tempo, "Pattern tempo"));
        if (mPlayer)
            tempo->SetSelection(mPlayer->TempoType());
    }
}

void LooperController::onButtonClicked(Pane* pane)
{
    auto* button = dynamic_cast<Button*>(pane);
    if (!button)
        return;
    const int id = button->Id();
    for (const Toggle& t : toggles) {
        if (t.id != id)
            continue;
        if (mParams) {
            (mParams->*t.set)(!button->isSelected());
            // The button shows what the getter answers, not what was asked for. An unselected
            // button calls the setter with true, then takes its state from the parameters.
            if (auto* toggle = dynamic_cast<ToggleButton*>(button))
                toggle->setSelected((mParams->*t.get)());
        }
        // Leaves even when there is no player, so a toggle's id never reaches the pop-up branches
        // below.
        return;
    }
    if (id == Id::kMoreSettings)
        onRandomParameters(button);
    else if (id == Id::kLibraryButton || id == Id::kLibraryClose)
        onLibraryButton(button);
}

void LooperController::onTempo(Combo* combo)
{
    // A negative selection is not passed on; index 0 is a valid tempo type.
    if (combo && mPlayer && combo->GetSelection() >= 0)
        mPlayer->TempoType(combo->GetSelection());
}

// --- Library --------------------------------------------------------------------------------

void LooperController::selectStyle(Tree* style) { mPatterns.SetSelectedTree(style); }

void LooperController::selectStyleAndPattern(String stylePath, String patternPath)
{
    if (mPlayer)
        mPlayer->ChangePattern(stylePath.c_str(), patternPath.c_str());
}

void LooperController::AddPattern()
{
    if (Tree* style = mPatterns.GetSelectedTree())
        AddPatternTo(StylePathOf(style));
}

// Needs both a listed style and a selected pattern; with either one missing nothing is deleted.
void LooperController::DeletePattern()
{
    Tree* style = mPatterns.GetSelectedTree();
    Leaf* leaf = mPatterns.GetSelectedLeaf();
    if (style && leaf)
        DeletePatternFrom(StylePathOf(style), leaf->Name());
}

// A path that the library doesn't hold leaves the pattern list as it was. An empty pattern name
// lists the style without selecting a pattern in it.
void LooperController::revealStyle(const String& stylePath, const String& patternName)
{
    mStyles.Expand(stylePath);
    Tree* style = nullptr;
    if (PatternTree* library = Library()) {
        PatternTree::Reader reading(*library);
        if (library->Root())
            style = library->Root()->FindTree(stylePath);
    }
    if (!style)
        return;
    mPatterns.SetSelectedTree(style);
    if (!patternName.IsEmpty())
        mPatterns.SetSelectedPattern(patternName);
}

void LooperController::onLibraryButton(Pane* button)
{
    // A connected browser counts as open, so this one handler serves as opener and closer, and the
    // close button can be routed here too.
    if (mLibrary.IsConnectedToView()) {
        mLibrary.DestroyView();
        return;
    }
    if (!button || !button->GetTopmostAncestor())
        return;
    // The width comes from the looper root if the page has one, else from the track area, else
    // from the default.
    int width = kLibraryDefaultWidth;
    if (Pane* looper = mPage ? mPage->FindById(Id::kLooperRoot) : nullptr)
        width = looper->Width();
    else if (Pane* area = mPage ? mPage->FindById(Id::kTrackArea) : nullptr)
        width = area->Width();

    LinearLayout* view = Layouts::loadPatternLibraryView();
    auto* popup = new ModalPopupPane;
    popup->SetWillBeDeletedOnDestroy(true);
    // Places the pop-up's bottom edge level with the button's: for a button 20 high, y is 20 - 240
    // = -220, and -220 + 240 is 20 again.
    const Rect r(-2, button->Height() - kLibraryHeight, width, kLibraryHeight);
    popup->SetModalRect(r);
    popup->Create(button, r);
    view->measure(0, 0);
    view->Create(popup, Rect(0, 0, width, kLibraryHeight));
    mLibraryPopup = popup;
    mLibraryView = view;
    popup->mClosed.Add(mOnLibraryClosed.get());
    if (auto* arrow = Find<SelectableButton>(mPage, Id::kLibraryButton))
        arrow->setImages(CreateBitmap("sm-btn-dn-normal").get(), CreateBitmap("sm-btn-dn-pressed").get());
    // A library column of the page gives way to the pop-up while it is open.
    disconnectLibrary();
    connectLibrary(popup);
    mStyles.InitSource(Library(), nullptr);
    // Run again because the browser is now connected to the pop-up's panes and has yet to show the
    // title and the current pattern.
    updatePatternName();
}

// A null popup means whichever one is open; a different pop-up is ignored. A second call finds
// mLibraryPopup null and returns.
void LooperController::OnHideLibrary(Pane* popup)
{
    if (!mLibraryPopup || (popup && popup != mLibraryPopup))
        return;
    mLibraryPopup->mClosed.Remove(mOnLibraryClosed.get());
    // The browser controllers let go of the panes before the view that holds them is destroyed.
    disconnectLibrary();
    if (auto* arrow = Find<SelectableButton>(mPage, Id::kLibraryButton))
        arrow->setImages(CreateBitmap("sm-btn-up-normal").get(), CreateBitmap("sm-btn-up-pressed").get());
    // The pop-up deletes itself once its closing is over; the view is ours.
    DestroyAndDelete(mLibraryView);
    mLibraryView = nullptr;
    mLibraryPopup = nullptr;
    if (mPage) {
        // The page's own library column, set aside while the pop-up was open, is connected again.
        if (Pane* library = mPage->FindById(Id::kLibrary))
            connectLibrary(library);
    }
}

// --- Additional settings ------------------------------------------------------------------

void LooperController::onRandomParameters(Pane* button)
{
    if (!button || !button->GetTopmostAncestor())
        return;
    // Keeps it to one settings pop-up, since mSettingsPopup can track only one.
    closeSettings();
    LinearLayout* view = Layouts::loadRandomParametersView();
    view->measure(0, 0);
    const int w = view->MeasuredWidth();
    const int h = view->MeasuredHeight();
    auto* popup = new PopupPane;
    popup->SetWillBeDeletedOnDestroy(true);
    // Right-aligned with the button and standing on its top edge: with a button 20 wide and a view
    // 180 wide, x is -160, and the right edge falls at 20.
    popup->Create(button, Rect(button->Width() - w, -h, w, h));
    popup->AddSubpane(view, -1, popup->ContentRect());
    mSettingsPopup = popup;
    popup->mClosed.Add(mOnSettingsClosed.get());
    // Without a player the pop-up still opens, but its controls stay unbound.
    if (!mParams)
        return;
    if (auto* random = Find<ToggleButton>(view, Id::kRandomVelocity)) {
        random->setSelected(mParams->isRandomVelo());
        // The page's own random toggle is passed as the mirror, so a click in the pop-up flips
        // both buttons that stand for this parameter.
        random->AddCommandListener(LooperToggleListener(mParams, &PatternPlayParameters::setRandomVelo,
            Find<ToggleButton>(mPage, Id::kRandomVelocity))
                                       .get());
    }
    struct Row {
        int id;
        PatternPlayParameters::Range (PatternPlayParameters::*get)();
        void (PatternPlayParameters::*set)(int);
    };
    static constexpr Row kRows[] = {
        {Id::kRandomMinimum, &PatternPlayParameters::getRandomVeloMin, &PatternPlayParameters::setRandomVeloMin},
        {Id::kRandomMaximum, &PatternPlayParameters::getRandomVeloMax, &PatternPlayParameters::setRandomVeloMax},
        {Id::kRandomStrength, &PatternPlayParameters::getRandomVeloStrength,
            &PatternPlayParameters::setRandomVeloStrength},
        {Id::kDropRepeat, &PatternPlayParameters::getDnDRepeat, &PatternPlayParameters::setDnDRepeat},
    };
    // As with the velocity editor, the value is shown before the listener is added, so opening the
    // pop-up writes nothing to the parameters.
    for (const Row& row : kRows) {
        if (auto* editor = Find<NumEditor>(view, row.id)) {
            ShowRange(*editor, (mParams->*row.get)());
            editor->AddListener(LooperRangeListener(mParams, row.set).get());
        }
    }
}

// The delegate and the member are cleared before Destroy, so closing from here doesn't come back
// through onSettingsClosed; the local pointer carries the pop-up over to the last step.
void LooperController::closeSettings()
{
    if (BasicPopupPane* popup = mSettingsPopup) {
        popup->mClosed.Remove(mOnSettingsClosed.get());
        mSettingsPopup = nullptr;
        popup->Destroy();
    }
}

void LooperController::onSettingsClosed(Pane* popup)
{
    // The comparison keeps a late report about an earlier pop-up from clearing the pointer to a
    // newer one.
    if (popup == mSettingsPopup)
        mSettingsPopup = nullptr;
}

// --- Title, reveal, drag ------------------------------------------------------------------

void LooperController::updatePatternName()
{
    // With no player the title is empty, which clears the label after a disconnect.
    const String title = mPlayer ? mPlayer->getStyledPatternTitle() : String();
    if (auto* label = Find<ALabel>(mPage, Id::kPatternName))
        label->SetText(title.c_str());
    mLibrary.UpdatePatternName(title);
    // While an update is under way only the browser's reveal is skipped; the title is already set
    // and the event view is still repainted below.
    if (IsUpdating()) {
        zv_trace("%s calld in handler.\n", "updatePatternName");
    } else if (PatternTree* library = Library(); library && mPlayer) {
        Tree* style = nullptr;
        {
            PatternTree::Reader reading(*library);
            if (library->Root())
                style = library->Root()->FindTree(mPlayer->getStyle());
        }
        // The selection moves only when the browser opened the very node found in the library;
        // otherwise the pattern list keeps what it shows.
        if (style && mStyles.Expand(mPlayer->getStyle()) == style) {
            mPatterns.SetSelectedTree(style);
            mPatterns.SetSelectedPattern(mPlayer->getPattern());
        }
    }
    if (mEventView)
        mEventView->Invalidate();
}

void LooperController::DoPatternDrag()
{
    if (!mPlayer || !mEventView)
        return;
    // The player writes into a folder of this process's own, created exclusively.
    const String path = mPlayer->processEventsToTempFile();
    // An empty path means that no file was produced, so no drag begins.
    if (!path.IsEmpty())
        mEventView->DragFile(path.c_str());
}

void LooperController::onDrawEvents(Pane* view, GraphicsContext& gc)
{
    if (!view)
        return;
    EventViewState state;
    state.player = mPlayer;
    state.qel = mQel;
    state.cursor = mCursor;
    DrawLooperEvents(gc, view->Bounds().GetSize(), state);
}

// --- Notifications --------------------------------------------------------------------------

void LooperController::refresh() { updatePatternName(); }

void LooperController::redraw()
{
    if (mEventView)
        mEventView->Invalidate();
}

void LooperController::disconnect()
{
    // With no event view there is nothing to post through, so the work is done at once on the
    // calling thread.
    if (UiThread::IsCurrent() || !mEventView) {
        finishDisconnect();
        return;
    }
    // Another thread's: the player lives on, disconnected and silent; the UI thread forgets
    // it at its next tick and moves no cursor meanwhile.
    mGone.store(true, std::memory_order_release);
    mEventView->DeferTask(this, &LooperController::finishDisconnect);
}

// The settings pop-up and the velocity listener hold the parameters as raw pointers, so both go
// before the player is forgotten. The refresh at the end then finds no player and shows an empty
// title.
void LooperController::finishDisconnect()
{
    // The player has emptied its list already.
    closeSettings();
    unbindVelocity();
    stopCursorTask();
    if (mPlayer)
        mPlayer->RemoveLooperListener(this);
    mPlayer = nullptr;
    mParams = nullptr;
    SetPlayer(nullptr);
    if (mEventView)
        mEventView->InvokeTask(this, &LooperController::refresh);
}

void LooperController::loaded()
{
    // The engine enables the player and switches it to thru inside its block: there the
    // cursor task refreshes, as posting allocates.
    if (IsAudioThread()) {
        // A flag, not a count: several notifications between two ticks lead to one refresh.
        mProgramChanged.store(true, std::memory_order_release);
        return;
    }
    if (mEventView)
        mEventView->InvokeTask(this, &LooperController::refresh);
}

void LooperController::update() { loaded(); }

void LooperController::patternSelected() { loaded(); }

void LooperController::patternsChanged() { loaded(); }

void LooperController::programChange(int)
{
    // The audio thread's: the cursor task refreshes.
    mProgramChanged.store(true, std::memory_order_release);
}

// Asks for a repaint only; title and browser selection don't depend on this notification.
void LooperController::stateChanged()
{
    if (IsAudioThread()) {
        mRedrawPending.store(true, std::memory_order_release);
        return;
    }
    if (mEventView)
        mEventView->InvokeTask(this, &LooperController::redraw);
}

void LooperController::startPlaying()
{
    // A start carries no position, so the cursor task asks the player for its tick in this state.
    mAudioState.store(kAudioStarted, std::memory_order_release);
    mPlayedSinceTick.store(true, std::memory_order_release);
}

void LooperController::playingAt(int tick)
{
    // Stored before the exchange below, whose release makes the tick visible to the task once it
    // reads kAudioAt. The exchange succeeds only from kAudioStopped, so a state that already says
    // playing is left alone.
    mAudioTick.store(tick, std::memory_order_relaxed);
    mPlayedSinceTick.store(true, std::memory_order_release);
    int stopped = kAudioStopped;
    // A position while playing is only news for the cursor task's next tick.
    mAudioState.compare_exchange_strong(stopped, kAudioAt, std::memory_order_release, std::memory_order_relaxed);
}

void LooperController::stopPlaying() { mAudioState.store(kAudioStopped, std::memory_order_release); }

// --- Play cursor ----------------------------------------------------------------------------

void LooperController::startCursorTask()
{
    // The running flag keeps the task from being registered twice on the root.
    if (!mRoot || mCursorTaskRunning)
        return;
    // Made once and reused, so StopPeriodic receives the same object that StartPeriodic was given.
    if (!mCursorTask)
        mCursorTask = MakeLiveCall(this, &LooperController::onCursorTask);
    mRoot->StartPeriodic(mCursorTask.get(), kCursorIntervalMs);
    mCursorTaskRunning = true;
}

void LooperController::stopCursorTask()
{
    if (mRoot && mCursorTask && mCursorTaskRunning)
        mRoot->StopPeriodic(mCursorTask.get());
    mCursorTaskRunning = false;
    mPlaying = false;
}

void LooperController::onCursorTask()
{
    if (!mPlayer || !mEventView || mGone.load(std::memory_order_acquire))
        return;
    // The exchange reads and clears in one step, so a notification that arrives during the refresh
    // sets the flag again and is handled at the next tick.
    if (mProgramChanged.exchange(false, std::memory_order_acquire))
        refresh();
    if (mRedrawPending.exchange(false, std::memory_order_acquire))
        redraw();
    // A play that began and ended between two ticks still leaves the cursor where it stopped.
    const bool played = mPlayedSinceTick.exchange(false, std::memory_order_acquire);
    // Read after mPlayedSinceTick was taken: a play that begins in between leaves that flag set,
    // so the next tick still sees it.
    const int state = mAudioState.load(std::memory_order_acquire);
    if (state == kAudioStopped) {
        // One last draw at the player's position after a stop; later ticks find both conditions
        // false and do nothing.
        if (mPlaying || played) {
            drawPlay();
            mPlaying = false;
        }
        return;
    }
    // Playing first noticed through a position, with no start before it, draws at the reported
    // tick; from the next tick on the player is asked.
    if (!mPlaying && state == kAudioAt) {
        mPlaying = true;
        drawPlayAt(mAudioTick.load(std::memory_order_relaxed));
        return;
    }
    mPlaying = true;
    drawPlay();
}

void LooperController::drawPlay()
{
    if (mPlayer)
        drawPlayAt(mPlayer->getCurrentLoopTick());
}

void LooperController::drawPlayAt(long tick)
{
    if (!mEventView || !mPlayer)
        return;
    const long length = mPlayer->GetLastTick(nullptr);
    // An empty or damaged pattern has no length to divide by: the cursor stays.
    if (length <= 0)
        return;
    const Rect b = mEventView->Bounds();
    const Rect inner(b.x + 1, b.y + 1, b.width - 2, b.height - 2);
    // The column inside the one-pixel border: for a view 202 wide inner.width is 200, and tick 960
    // of 3840 gives 960 * 200 / 3840 = 50. The product is 64-bit because long may have 32 bits,
    // which tick 2,000,000 times width 1,200 would overflow.
    const int c = static_cast<int>(static_cast<int64_t>(tick) * inner.width / length);
    // Neighbouring ticks often fall on the same column, and then nothing needs repainting.
    if (c == mCursor)
        return;
    // Repaints a strip three pixels wide around the old column and another around the new one, not
    // the whole roll. Column 50 with inner.x 1 covers x 50 to 52. Before the first draw mCursor is
    // -1 and there is no old strip.
    if (mCursor >= 0)
        mEventView->Invalidate(Rect(mCursor + inner.x - 1, inner.y, 3, inner.height));
    mCursor = c;
    mEventView->Invalidate(Rect(c + inner.x - 1, inner.y, 3, inner.height));
}

} // namespace Zorvanta
