// The song-track controller's life: construction over the engine's MIDI part, wiring to
// the song view and unwiring, and the engine's notifications with their hand-over to the
// UI thread (see the header).
#include "editor/PatternController.h"

#include "editor/LooperViewController.h"
#include "editor/PaneIds.h"
#include "editor/SongTrackDrawing.h"
#include "editor/SongTrackEditor.h"
#include "guitar/EditorKnobs.h"
#include "looper/CLooper.h"
#include "looper/ChordTrack.h"
#include "looper/PatternTrack.h"
#include "plugin/IQel.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/DeferredCall.h"
#include "ui/Pane.h"
#include "ui/ScrollBar.h"
#include "ui/UiThread.h"

namespace Zorvanta {

namespace PaneId = Layouts::PaneId;

// Depth-first search that tests a pane before its children and takes the last attached child
// first, so of two siblings with the same id the later one wins. An id of -1 finds nothing. The
// excluded pane is skipped with everything below it; a null excluded pane leaves nothing out.
Pane* FindByIdOutside(Pane* root, int id, const Pane* excluded)
{
    if (!root || id == -1 || root == excluded)
        return nullptr;
    if (root->Id() == id)
        return root;
    for (int i = root->AttachedCount() - 1; i >= 0; --i) {
        if (Pane* hit = FindByIdOutside(root->AttachedAt(i), id, excluded))
            return hit;
    }
    return nullptr;
}

namespace {

// Fills a delegate that is itself a member of the object. Events are later given the delegate's
// address, and removal uses that same address, so the delegate must stay where it is while it is
// attached.
template <class T, class M, class A>
void Bind(BaseMemberDelegate1<T, A>& d, T* object, M method)
{
    d.mObject = object;
    d.mMethod = method;
}

} // namespace

PatternController::PatternController(
    IQel* qel, IGuitarSynth* synth, MidiEffect* master, void* hostObject, GuitarUI::Knobs* knobs)
    : mMaster(master), mKnobs(knobs), mSynth(synth), mQel(qel), mHostObject(hostObject)
{
    // get_interface answers by name and the result is cast without a check, so each string must
    // stay paired with its type. A missing master or track skips the lookups that depend on it.
    if (master) {
        if (auto* track = static_cast<MidiEffect*>(master->get_interface("PatternTrack"))) {
            mSongPlayer = static_cast<BasicPatternPlayer*>(track->get_interface("BasicPatternPlayer"));
            mSongTrack = static_cast<MutablePatternTrack*>(track->get_interface("MutablePatternTrack"));
        }
        if (auto* chords = static_cast<MidiEffect*>(master->get_interface("ChordTrack")))
            mChordTrack = static_cast<MidiChordTrack*>(chords->get_interface("MidiChordTrack"));
    }
    mZoomIn = std::make_unique<Repeater>(this, &PatternController::zoomIn);
    mZoomOut = std::make_unique<Repeater>(this, &PatternController::zoomOut);

    Bind(mLocationDelegate, this, &PatternController::onLocationEvent);
    Bind(mPreviewDelegate, this, &PatternController::onPreviewEvent);
    Bind(mPlayStateDelegate, this, &PatternController::onPlayStateEvent);
    Bind(mCommandDelegate, this, &PatternController::onCommand);
    Bind(mScrollDelegate, this, &PatternController::onScroll);
    Bind(mScrollEndDelegate, this, &PatternController::onScrollEnd);
    Bind(mTempoDelegate, this, &PatternController::onTempoSelection);
    Bind(mKnobDelegate, this, &PatternController::OnKnobChanged);
    Bind(mQelDelegate, this, &PatternController::onQelParameter);
    mKeyDelegate = makeDelegate(this, &PatternController::onKey);
    mDragDelegate = makeDelegate(this, &PatternController::onDrag);

    // Attached only after the delegates above are bound, since a knob or parameter event may
    // arrive as soon as the delegate is on the list.
    if (mKnobs)
        mKnobs->KnobChanged().Add(&mKnobDelegate);
    if (mQel)
        mQel->AddParChangedDelegate(&mQelDelegate);
    // Built last, when the rest of the controller is ready to be referred to. mEditor owns the
    // object; mInput is a second pointer to it, through which keys, drags, mouse events and
    // commands are forwarded.
    mEditor = std::make_unique<SongTrackEditor>(*this);
    mInput = mEditor.get();
}

PatternController::~PatternController()
{
    // The outside sources of calls go first, so that no knob or parameter event reaches a
    // half-dismantled controller.
    if (mQel)
        mQel->RemoveParChangedDelegate(&mQelDelegate);
    if (mKnobs)
        mKnobs->KnobChanged().Remove(&mKnobDelegate);
    // Without a song view there is nothing to unwire. With one, this also leaves the player and
    // the context, and leavePlayer() and unsubscribeContext() below then find nothing left to do.
    if (mSongView)
        BeforeDestroyPane();
    leavePlayer();
    mSongPlayer = nullptr;
    unsubscribeContext();
    mPreviewStrip.reset();
    mZoomIn.reset();
    mZoomOut.reset();
}

// --- Wiring --------------------------------------------------------------------------

void PatternController::AfterCreatePane(Pane* songView, int id)
{
    Pane* container = songView ? songView->FindById(id) : nullptr;
    if (!container)
        return;
    Pane* track = container->FindById(PaneId::kEvents);
    // A second call for the pane already wired ends here. Both lookups come before cleanup(), so a
    // view without the expected panes leaves the present wiring as it was.
    if (!track || track == mTrackPane)
        return;
    // 1
    cleanup();
    // Set after cleanup(), which detaches the earlier track pane and clears this member.
    mTrackPane = track;
    // 2
    SetMasterEffect(mMaster);
    // 3
    mSongView = songView;
    // Needed before step 6: startCursorTask() does nothing without a top pane.
    mTopPane = songView->GetTopmostAncestor();
    // 4: the lanes, in the track pane's own coordinates.
    const Rect b = mTrackPane->Bounds();
    mTrackRect = Rect(b.x + 1, b.y + 1, b.width - 2, b.height - 2);
    const Rect& t = mTrackRect;
    // With pane bounds 0, 0, 626 x 135 the track rectangle is 1, 1, 624 x 133. The ruler takes y 1
    // to 13, the chord lane starts at 19 with height (133 - 32) / 2 = 50, and the pattern lane
    // starts at 75 with height 133 - 50 - 32 = 51. The pattern lane thus gets the odd pixel, six
    // pixels part the bands and eight stay free at the bottom.
    mRulerRect = Rect(t.x + 12, t.y, t.width - 24, 12);
    mChordLane = Rect(t.x + 12, t.y + 18, t.width - 24, (t.height - 32) / 2);
    mPatternLane = Rect(t.x + 12, t.y + 24 + (t.height - 32) / 2, t.width - 24, t.height - (t.height - 32) / 2 - 32);
    // The time axis uses the same 12-pixel margins as the ruler and both lanes, so their left and
    // right edges agree.
    mAxisOrigin = t.x + 12;
    mAxisWidth = t.width - 24;
    // 5
    mTrackPane->SetOpaque(true);
    mTrackPane->SetOnDraw(this, &PatternController::onDrawEvents);
    mTrackPane->AddMouseListener(this);
    // 6: the cursor task serves the timeline and the preview strip.
    if (BasicPatternPlayer* player = SongPlayer()) {
        player->AddLooperListener(this);
        // Records the registration, so that leavePlayer() removes the listener only when one was
        // added.
        mListening = true;
    }
    // Outside the player test, because the context's news has to be taken even when there is no
    // song player.
    startCursorTask();
    // 7
    mScrollBar = dynamic_cast<ScrollBar*>(container->FindById(PaneId::kTimelineScroll));
    if (mScrollBar) {
        // The bar is brought up to date before the listeners join it, so they are not told of
        // values set here.
        if (SongPlayer())
            updateScrollBar();
        mScrollBar->AddScrollListener(&mScrollDelegate);
        mScrollBar->AddScrollEndListener(&mScrollEndDelegate);
    }
    // 8
    mZoomIn->Attach(container->FindById(PaneId::kZoomIn));
    mZoomOut->Attach(container->FindById(PaneId::kZoomOut));
    // 9
    wireButton(PaneId::kSongStop);
    wireButton(PaneId::kSongPlay);
    wireButton(PaneId::kPlayPattern);
    if (mPreviewStrip) {
        if (Pane* strip = findInSongView(PaneId::kPreviewStrip))
            mPreviewStrip->AttachView(strip);
    }
    // Step 2 has just looked up mPreviewPlayer. The combo starts on the player's tempo type, not
    // on a choice of its own.
    if (mPreviewPlayer) {
        mTempoCombo = dynamic_cast<Combo*>(findInSongView(PaneId::kTempo));
        if (mTempoCombo) {
            mTempoCombo->mSelectionChanged.Add(&mTempoDelegate);
            mTempoCombo->SetSelection(mPreviewPlayer->TempoType());
        }
    }
    wireButton(PaneId::kAudition);
    updateMode(findInSongView(PaneId::kAudition));
    wireButton(PaneId::kUndo);
    wireButton(PaneId::kRedo);
    wireButton(PaneId::kSaveSong);
    wireButton(PaneId::kLoadSong);
    // 10
    updateUndoRedoState(false);
    mSongView->mKeyEvent.Add(mKeyDelegate);
    mSongView->SetFocus();
    mTrackPane->mDragEvent.Add(mDragDelegate);
    // 11: what the engine did while nothing was wired is read afresh.
    mNews.Clear();
    if (mContext) {
        onClientLocation(mContext->GetLocation());
        // A song already running may have sent its start before the listener was attached. Without
        // this call mTrackTimer would stay false and onPlayingAt() would drop its ticks.
        if (mContext->State() == MidiContext2::kPlay)
            onStartPlaying();
    }
}

// Lets go of the view in the order its parts depend on each other: the strip leaves its pane while
// both exist, SetMasterEffect(nullptr) then destroys the strip and ends the context subscriptions,
// and cleanup() undoes the rest. mMaster is kept, so AfterCreatePane() can wire a new view later.
void PatternController::BeforeDestroyPane()
{
    if (mPreviewStrip)
        mPreviewStrip->DetachView();
    SetMasterEffect(nullptr);
    cleanup();
}

// Undoes AfterCreatePane() and may be called with nothing wired, as the blocks below test their
// pointer first and clear it afterwards. The zoom repeaters are not tested and must exist.
void PatternController::cleanup()
{
    if (mEditor)
        mEditor->Unwire();
    mZoomIn->Detach();
    mZoomOut->Detach();
    if (mTrackPane) {
        // This and stopCursorTask() need mTopPane, which is therefore cleared only at the end.
        stopTrackTimer();
        stopCursorTask();
        leavePlayer();
        mTrackPane->RemoveMouseListener(this);
        // An empty reference takes out the draw handler, which is bound to this controller and
        // must not outlast it.
        mTrackPane->SetOnDraw(Ref<Delegate2<Pane*, GraphicsContext&, void>>());
        mTrackPane->mDragEvent.Remove(mDragDelegate);
        mTrackPane = nullptr;
    }
    if (mScrollBar) {
        // Stopping needs the scroll bar, so it happens before the pointer is cleared.
        if (mFollowResume.Running())
            mFollowResume.Stop(*mScrollBar);
        mScrollBar->RemoveScrollListener(&mScrollDelegate);
        mScrollBar->RemoveScrollEndListener(&mScrollEndDelegate);
        mScrollBar = nullptr;
    }
    mFollowSuspended = false;
    if (mTempoCombo) {
        mTempoCombo->mSelectionChanged.Remove(&mTempoDelegate);
        mTempoCombo = nullptr;
    }
    if (mSongView) {
        // The same ids that AfterCreatePane() passes to wireButton(); a button added there has to
        // be added here too. The lookup goes through mSongView, so this runs before that is
        // cleared.
        for (int id : {PaneId::kSongStop, PaneId::kSongPlay, PaneId::kPlayPattern, PaneId::kAudition, PaneId::kUndo,
                 PaneId::kRedo, PaneId::kSaveSong, PaneId::kLoadSong}) {
            if (auto* button = dynamic_cast<Button*>(findInSongView(id)))
                button->RemoveCommandListener(&mCommandDelegate);
        }
        mSongView->mKeyEvent.Remove(mKeyDelegate);
    }
    mPlayX = -1;
    mTopPane = nullptr;
    mSongView = nullptr;
}

// Switches the context and the preview player without touching mMaster. The strip was built over
// the old mPreviewPlayer and goes first, and the delegates leave the old context before its
// pointer is dropped. A null master stops after that teardown, which is what BeforeDestroyPane()
// relies on.
void PatternController::SetMasterEffect(MidiEffect* master)
{
    mPreviewStrip.reset();
    unsubscribeContext();
    mContext = nullptr;
    mPreviewPlayer = nullptr;
    if (!master)
        return;
    mContext = static_cast<MidiContext2*>(master->get_interface("Zorvanta::MidiContext2"));
    subscribeContext();
    mPreviewPlayer = static_cast<CLooper*>(master->get_interface("PreviewLooper"));
    if (mPreviewPlayer)
        mPreviewStrip = std::make_unique<LooperViewController>(this, mPreviewPlayer);
}

// The handlers behind these delegates only store a value or post a bit for takeNews(); they touch
// no pane. unsubscribeContext() must name the same delegates.
void PatternController::subscribeContext()
{
    if (!mContext)
        return;
    mContext->mLocationEvent.Add(&mLocationDelegate);
    mContext->mPlayStateEvent.Add(&mPlayStateDelegate);
    mContext->mPreviewEvent.Add(&mPreviewDelegate);
}

void PatternController::unsubscribeContext()
{
    if (!mContext)
        return;
    mContext->mLocationEvent.Remove(&mLocationDelegate);
    mContext->mPlayStateEvent.Remove(&mPlayStateDelegate);
    mContext->mPreviewEvent.Remove(&mPreviewDelegate);
}

// Joins a button of the song view to onCommand; a pane that is not a button is ignored.
void PatternController::wireButton(int id)
{
    if (auto* button = dynamic_cast<Button*>(findInSongView(id)))
        button->AddCommandListener(&mCommandDelegate);
}

// The song view's own panes: the embedded looper view repeats some of their ids and
// belongs to the looper's controller.
Pane* PatternController::findInSongView(int id) const
{
    if (!mSongView)
        return nullptr;
    // If there is no looper view, FindById gives null, nothing is excluded and the whole song view
    // is searched.
    return FindByIdOutside(mSongView, id, mSongView->FindById(PaneId::kSongLooper));
}

ScrollBar* PatternController::TimelineScrollBar() const { return mScrollBar; }

// mListening is cleared even when SongPlayer() returns null, since a player that is gone needs no
// removal. A repeated call then returns at once.
void PatternController::leavePlayer()
{
    if (!mListening)
        return;
    mListening = false;
    if (BasicPatternPlayer* player = SongPlayer())
        player->RemoveLooperListener(this);
}

// --- The cursor task ------------------------------------------------------------------

void PatternController::startCursorTask()
{
    // The running test keeps a second call from starting the task twice.
    if (mTopPane && !mCursorTask.Running())
        mCursorTask.Start(*mTopPane, kCursorPeriodMs);
}

void PatternController::stopCursorTask()
{
    if (mTopPane && mCursorTask.Running())
        mCursorTask.Stop(*mTopPane);
}

// Only raises a flag; no timer of its own is started. onPlayingAt() draws while the flag is up.
void PatternController::startTrackTimer()
{
    if (!mTopPane || mTrackTimer)
        return;
    mTrackTimer = true;
}

void PatternController::stopTrackTimer()
{
    if (!mTopPane || !mTrackTimer)
        return;
    mTrackTimer = false;
}

// Like startTrackTimer(), this only marks a state and schedules nothing. Without a top pane the
// call is ignored.
void PatternController::PreviewStarted()
{
    if (!mTopPane || mPreviewTimer)
        return;
    mPreviewTimer = true;
}

void PatternController::PreviewStopped()
{
    if (!mTopPane || !mPreviewTimer)
        return;
    mPreviewTimer = false;
}

// News comes first, so that the strip and the play cursor are handled after the engine's latest
// changes and not one period behind them.
void PatternController::cursorTick()
{
    takeNews();
    if (mPreviewStrip)
        mPreviewStrip->Poll();
    drawPlay();
}

// Does what the engine's threads left.
void PatternController::takeNews()
{
    // Starts and stops go to the two callbacks; what else was posted comes back as bits. A
    // location has one slot, so 100, 120 and 140 posted within one period lead to a single
    // onClientLocation(140).
    const uint32_t bits = mNews.Take([this] { onStartPlaying(); }, [this] { onStopPlaying(); });
    if (bits & kNewsLocation)
        onClientLocation(mNewsLocation.load());
    if (bits & kNewsPlayState)
        onPlayState(mNewsPlayState.load());
    // The extra test keeps a tick posted before a stop from moving the cursor away from where
    // onStopPlaying() put it.
    if ((bits & PlayingNews::kPlayingAt) && mNews.Playing())
        onPlayingAt(mNews.LastTick());
    // Both kept: a preview that started and ended within one period is told in order.
    if (bits & kNewsPreviewOn)
        onPreviewState(true);
    if (bits & kNewsPreviewOff)
        onPreviewState(false);
    // onLoaded() ends in a repaint, so a repaint bit beside it is already served.
    if (bits & kNewsLoaded)
        onLoaded();
    else if (bits & kNewsRepaint)
        repaint();
}

// --- Song-player notifications ------------------------------------------------------

void PatternController::startPlaying() { mNews.Started(); }
// Does no drawing itself: the tick is left in mNews, and takeNews() passes the last one to
// onPlayingAt().
void PatternController::playingAt(int tick) { mNews.PlayingAt(tick); }
void PatternController::stopPlaying() { mNews.Stopped(); }
void PatternController::programChange(int) { mNews.Post(kNewsRepaint); }

// RunOnUiThread() gets both the handler and the news bit for which takeNews() does the same work,
// so either route ends alike. The repaint notifications below follow the same pattern.
void PatternController::loaded() { RunOnUiThread(this, &PatternController::onLoaded, mNews, kNewsLoaded); }
void PatternController::update() { RunOnUiThread(this, &PatternController::onRepaint, mNews, kNewsRepaint); }
void PatternController::patternsChanged()
{
    RunOnUiThread(this, &PatternController::onRepaint, mNews, kNewsRepaint);
}
void PatternController::patternSelected()
{
    RunOnUiThread(this, &PatternController::onRepaint, mNews, kNewsRepaint);
}
void PatternController::stateChanged() { RunOnUiThread(this, &PatternController::onRepaint, mNews, kNewsRepaint); }

void PatternController::disconnect()
{
    // The player has emptied its list and goes away: it is never called again.
    mSongPlayerGone.store(true);
    // Unlike the others this names no news bit, and takeNews() has no case for it: a disconnect
    // does not pass through the cursor task, which onDisconnected() itself stops when a view is
    // wired.
    RunOnUiThread(this, &PatternController::onDisconnected);
}

void PatternController::onStartPlaying()
{
    // Raised first, because onPlayingAt() accepts ticks only from here on.
    startTrackTimer();
    setPlayPauseButton(PaneId::kSongPlay, true);
    drawPlay();
}

// The resting place comes from the context, not from the last tick played, and goes to both
// mCursor and the song track. With no context mCursor keeps its value. The button follows the
// context's state instead of assuming a stop, because the context may still be in kPlay when the
// song player stops.
void PatternController::onStopPlaying()
{
    if (mContext)
        mCursor = static_cast<int>(mContext->GetLocation());
    if (mSongTrack)
        mSongTrack->setCurrentTick(mCursor);
    drawPlayAt(mCursor);
    setPlayPauseButton(PaneId::kSongPlay, mContext && mContext->State() == MidiContext2::kPlay);
    stopTrackTimer();
}

void PatternController::onPlayingAt(int tick)
{
    // A tick that arrives after onStopPlaying() has lowered the flag is ignored.
    if (mTrackTimer)
        drawPlayAt(tick);
}

// Reads the scroll bar and the tempo choice afresh, since loading can change what both show. Each
// is skipped when its player is missing; the repaint happens in any case.
void PatternController::onLoaded()
{
    if (SongPlayer())
        updateScrollBar();
    if (mPreviewPlayer && mTempoCombo)
        mTempoCombo->SetSelection(mPreviewPlayer->TempoType());
    repaint();
}

void PatternController::onRepaint() { repaint(); }

// The null test ends a repeated call. With a view wired the whole view is unwired, not only the
// player's listener; without one just the track flag and the registration are dropped.
void PatternController::onDisconnected()
{
    if (!mSongPlayer)
        return;
    mSongPlayerGone.store(true);
    if (mSongView) {
        BeforeDestroyPane();
    } else {
        stopTrackTimer();
        leavePlayer();
    }
    // The pointer is cleared before the flag is lowered. In the other order there would be a
    // moment when a departed player was no longer marked as gone.
    mSongPlayer = nullptr;
    mSongPlayerGone.store(false);
}

// --- MIDI-context events ----------------------------------------------------------------

void PatternController::onLocationEvent(long tick)
{
    // Stored before the bit is posted, so a takeNews() that sees the bit reads this location or a
    // newer one.
    mNewsLocation.store(tick);
    mNews.Post(kNewsLocation);
}

void PatternController::onPlayStateEvent(MidiContext2::PlayState state)
{
    // Value first, then bit, for the same reason as in onLocationEvent().
    mNewsPlayState.store(state);
    mNews.Post(kNewsPlayState);
}

void PatternController::onPreviewEvent(bool on) { mNews.Post(on ? kNewsPreviewOn : kNewsPreviewOff); }

void PatternController::onPlayState(int state) { setPlayPauseButton(PaneId::kSongPlay, state == MidiContext2::kPlay); }

void PatternController::onPreviewState(bool on)
{
    repaint();
    setPlayPauseButton(PaneId::kPlayPattern, on);
    // A preview that ends while the context is in kPlay hands over to the song. When a preview
    // starts, or ends with the context not playing, the mode is left alone.
    if (!on && mContext && mContext->State() == MidiContext2::kPlay)
        toSongMode();
}

// --- Knobs and engine parameters ------------------------------------------------------

void PatternController::OnKnobChanged(int knob)
{
    // On the UI thread the work is done at once; from another thread it is queued with the knob
    // number as its argument. The handler's name differs from this one only in the case of its
    // first letter.
    if (UiThread::IsCurrent()) {
        onKnobChanged(knob);
        return;
    }
    UiTaskQueue::Post(DeferredCall(this, &PatternController::onKnobChanged, knob));
}

void PatternController::onKnobChanged(int knob)
{
    switch (knob) {
    case kKnobTriplets:
    case kKnobMeterNumerator:
    case kKnobMeterDenominator:
        // onDrawEvents() reads the meter from the knobs at each draw, so nothing is stored here.
        // The scroll bar needs its own update.
        repaint();
        updateScrollBar();
        break;
    case kKnobAuditionVelocity:
        if (mChordTrack && mKnobs)
            mChordTrack->SetAuditionVelo(static_cast<int>(mKnobs->Par(kKnobAuditionVelocity)));
        break;
    case kKnobAuditionMode:
        updateMode(findInSongView(PaneId::kAudition));
        break;
    default:
        break;
    }
}

void PatternController::onQelParameter(EQelPars p)
{
    if (p != kQelPatternMode || !mContext)
        return;
    PlayChord(Kord());
    if (!mSongView)
        return;
    const bool library = mQel && mQel->GetPar(kQelPatternMode) == kLibraryPlayMode;
    // Leaving library mode ends a running preview, and the button is then switched off without
    // asking the context. In library mode the button shows whether the context is previewing.
    if (!library) {
        if (mContext->IsPreviewing())
            mContext->StopPreview();
        setPlayPauseButton(PaneId::kPlayPattern, false);
    } else {
        setPlayPauseButton(PaneId::kPlayPattern, mContext->IsPreviewing());
    }
    if (mPreviewStrip)
        mPreviewStrip->SetInactive(!library);
    repaint();
}

void PatternController::onTempoSelection(Combo* combo)
{
    // TempoType sets the value when given an argument and reads it when given none, as in
    // onLoaded().
    if (mPreviewPlayer && combo)
        mPreviewPlayer->TempoType(combo->GetSelection());
}

void PatternController::toSongMode()
{
    // Written only when different, so a repeated call in song mode does not write the parameter
    // again.
    if (mQel && mQel->GetPar(kQelPatternMode) != kSongPlayMode)
        mQel->SetPar(kQelPatternMode, kSongPlayMode);
}

// --- Seams ----------------------------------------------------------------------------

bool PatternController::onKey(const KeyEvent& e, Pane* pane) { return mInput && mInput->onKey(e, pane); }
// Without an input handler the answer is false, as for onKey().
bool PatternController::onDrag(Pane* pane, DragEvent& e) { return mInput && mInput->onDrag(pane, e); }

void PatternController::handleCommand(int id, int tick, int chord, int fragment, const Point* at)
{
    if (mInput)
        mInput->handleCommand(id, tick, chord, fragment, at);
}

void PatternController::showContextMenu(const Point& at, int chord, int fragment)
{
    if (mInput)
        mInput->showContextMenu(at, chord, fragment);
}

void PatternController::DoPatternDrag()
{
    if (mInput)
        mInput->DoPatternDrag();
}

void PatternController::onDrawEvents(Pane* pane, GraphicsContext& gc)
{
    if (!pane)
        return;
    // A fresh description of the track is built for each draw. It lives on the stack and borrows
    // pointers to the controller's data, so DrawSongTrack() must not keep it.
    SongTrackView view;
    view.Layout(pane->Bounds());
    view.visibleTicks = VisibleTicks();
    view.scroll = mScroll;
    view.grid = mGrid;
    // Without knobs the meter stays at whatever SongTrackView starts with.
    if (mKnobs) {
        view.meterNumerator = static_cast<int>(mKnobs->Par(kKnobMeterNumerator));
        view.meterDenominator = static_cast<int>(mKnobs->Par(kKnobMeterDenominator));
    }
    view.cursor = mCursor;
    view.flyingTickX = mFlyingX;
    view.bandActive = mBandActive;
    view.bandAnchor = mBandAnchor;
    view.bandCorner = mBandCorner;
    view.patternSelection = &mPatternSelection;
    view.chordSelection = &mChordSelection;
    view.emptyChordPosition = mEmptyChordPos;
    // An empty clip is passed as null, so the drawing code sees one form of having no clip.
    // mDragClip itself must not be null here.
    view.dragClip = mDragClip->empty() ? nullptr : mDragClip.get();
    view.songPlayer = SongPlayer();
    view.songTrack = mSongTrack;
    view.chordTrack = mChordTrack;
    view.hasEngineControl = mQel != nullptr;
    // The mode is 0 when there is no mQel; hasEngineControl tells that apart from a real mode of
    // 0.
    view.patternMode = mQel ? mQel->GetPar(kQelPatternMode) : 0;
    DrawSongTrack(gc, view, mChordBoxes, mFirstDrawnChord);
}

// This and the mouse handlers below keep no state of their own: mInput decides what an event
// means, and without it the event is dropped.
void PatternController::mouseDown(MouseEvent& e)
{
    if (mInput)
        mInput->mouseDown(e);
}
void PatternController::mouseUp(MouseEvent& e)
{
    if (mInput)
        mInput->mouseUp(e);
}
void PatternController::mouseDrag(MouseEvent& e)
{
    if (mInput)
        mInput->mouseDrag(e);
}
void PatternController::mouseMove(MouseEvent& e)
{
    if (mInput)
        mInput->mouseMove(e);
}
void PatternController::mouseEnter(MouseEvent& e)
{
    if (mInput)
        mInput->mouseEnter(e);
}
void PatternController::mouseLeave(MouseEvent& e)
{
    if (mInput)
        mInput->mouseLeave(e);
}

// Acts when the gesture ends, so a velocity drag through many values adds one action here. The id
// is read through Pane, so a control that is not also a Pane is ignored.
void PatternController::EndNotify(RangeControl* control)
{
    auto* pane = dynamic_cast<Pane*>(control);
    if (!pane)
        return;
    const int v = control->GetValue();
    if (pane->Id() == PaneId::kPatternVelocity) {
        if (!mSongTrack)
            return;
        // One fragment takes the value; several step by the change since the last value.
        if (mPatternSelection.size() == 1)
            mHistory.AddAction(new PropertiyChangeAction(kVelocitySet, v, this), true);
        else
            mHistory.AddAction(new PropertiyChangeAction(kVelocityStep, v - mLastVelocity, this), true);
        // The base for the next step, kept up to date for a single fragment too. With three
        // selected and a last value of 80, a gesture ending at 92 adds a step of 12, and the next
        // one ending at 85 a step of -7.
        mLastVelocity = v;
        updateUndoRedoState(true);
    } else if (pane->Id() == PaneId::kSongLength) {
        // The control counts in units of BarLength(): a value of 8 with a bar length of 1920
        // stores 15360.
        mMinSongLength = v * BarLength();
        updateView();
    }
}

} // namespace Zorvanta
