#pragma once
// Zorvanta::PatternController: the controller of the song view's timeline, the editor of
// the engine's song (the song track of pattern fragments and the chord track). It keeps
// the view's zoom, scroll position, grid, cursor and selections; plays, stops and
// previews through the MIDI part (MidiContext2); auditions chords through the guitar
// engine; follows the play position; and drives the preview strip (LooperViewController).
//
// Time is in ticks, 960 to the quarter note. The visible span V is visible beats × 960
// ticks over the time axis (the pattern lane's width); the lanes sit inside the track
// pane's bounds (see Geometry in the .cpp).
//
// Threads
// -------
// Everything here runs on the UI thread except the engine's notifications:
//   * The song player's startPlaying, playingAt, stopPlaying and programChange come on
//     the audio thread, and so may the MIDI context's location, play-state and preview
//     events. There they only store atomics (EngineNews below): no allocation, no lock,
//     no pane (PlayingNews). The cursor task, a 33 ms periodic task on the top pane that runs while a
//     view is wired, does the work on the UI thread at its next tick (so a playingAt
//     while the task runs moves nothing; the next tick does). Starting and stopping the
//     "track timer" is a flag that the task reads.
//   * The other player notifications (loaded, update, patternsChanged, patternSelected,
//     stateChanged) and knob changes come from control threads: they run at once on the
//     UI thread and are posted to the UI task queue from any other thread. A posted call
//     is dropped when the controller is gone by then (LifeTracked). The engine enables and
//     disables the song player inside its block too: a notification on the audio thread
//     only leaves news for the cursor task.
//   * disconnect (the player goes away) may come from any thread: the player is marked
//     gone at once and never called again; the unwiring runs on the UI thread.
//
// The song-track input (keys, mouse gestures, the context menu, drags, save and load)
// lives in its own object, reached through SongTrackInput; without one those operations
// do nothing.
//
// Thread roles: [ui] everything, except the Listener notifications and the MIDI-context
// event handlers, which are [any] as described above.
#include "base/String.h"
#include "chords/Kord.h"
#include "editor/IChordAudition.h"
#include "editor/PlayingNews.h"
#include "editor/SongActions.h"
#include "editor/SongClipTrack.h"
#include "looper/PatternPlayer.h"
#include "plugin/MidiContext2.h"
#include "plugin/QelPars.h"
#include "ui/Events.h"
#include "ui/Geometry.h"
#include "ui/LifeTracked.h"
#include "ui/RangeControl.h"
#include "ui/ViewDelegates.h"
#include "ui/WidgetDelegates.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class IQel;
class IGuitarSynth;
class CLooper;
class MutablePatternTrack;

namespace GuitarUI {
class Knobs;
}

namespace Zorvanta {

class ChordSelector;
class Combo;
class GraphicsContext;
class MidiChordTrack;
class MidiEffect;
class Pane;
class ScrollBar;
class LooperViewController;
class SongTrackEditor;
class UcmFileChooser;

// The song editor's library as the timeline and the preview strip use it (the library
// controller implements it and registers itself with SetLibraryController).
class SongLibraryLink {
public:
    // Steps the preview to the previous (up) or next pattern of the list.
    virtual void AdvanceToNextPattern(bool up) = 0;
    // Shows a pattern ("style\pattern") in the style tree.
    virtual void RevealPatternInTree(const String& pattern, const char* style, bool select) = 0;

protected:
    ~SongLibraryLink() = default;
};

// The song-track gestures that the input object handles: keys, the mouse on
// the timeline (except the wheel, which zooms here), the context menu, drags onto the
// timeline and out of the preview strip, and the save and load buttons. Every operation
// is [ui].
class SongTrackInput {
public:
    virtual bool onKey(const KeyEvent& e, Pane* pane) = 0;
    virtual void mouseDown(MouseEvent& e) = 0;
    virtual void mouseUp(MouseEvent& e) = 0;
    virtual void mouseDrag(MouseEvent& e) = 0;
    virtual void mouseMove(MouseEvent& e) = 0;
    virtual void mouseEnter(MouseEvent& e) = 0;
    virtual void mouseLeave(MouseEvent& e) = 0;
    virtual bool onDrag(Pane* pane, DragEvent& e) = 0;
    virtual void handleCommand(int id, int tick, int chord, int fragment, const Point* at) = 0;
    virtual void showContextMenu(const Point& at, int chord, int fragment) = 0;
    virtual void DoPatternDrag() = 0;
    virtual void ShowSaveMenu(Pane* button) = 0;
    virtual void ShowLoadDialog() = 0;

protected:
    ~SongTrackInput() = default;
};

// Finds the pane with that id under root, as Pane::FindById does (root, then the subpanes
// from the last added, depth first), without looking into the subtree of excluded (the
// excluded pane itself included). Null when there is none; a null root finds nothing.
Pane* FindByIdOutside(Pane* root, int id, const Pane* excluded);

class PatternController : public PatternPlayerNotifier::Listener,
                          public Inner_delegate<RangeControlListener>,
                          public MouseHandlerImp,
                          public IChordAudition,
                          public SongEditHost,
                          public LifeTracked {
public:
    using ClipTrack = SongClipTrack;
    using PatternDrawInfo = Zorvanta::PatternDrawInfo;
    using DrawChordInfo = Zorvanta::DrawChordInfo;
    static constexpr unsigned long kHistoryLimit = 30;

    // Time and zoom.
    static constexpr int kTicksPerQuarter = 960;
    static constexpr int kDefaultVisibleBeats = 16;
    static constexpr int kMinVisibleBeats = 4;
    static constexpr int kMaxVisibleBeats = 200;
    static constexpr int kZoomStep = 4;
    static constexpr int kMinimumSongLength = 384000; // 100 bars of 4/4
    static constexpr unsigned kCursorPeriodMs = 33;
    static constexpr unsigned kFollowResumeMs = 2000;
    // The engine's pattern play mode (parameter 99): the song, and the library preview.
    static constexpr int kSongPlayMode = 2;
    static constexpr int kLibraryPlayMode = 3;
    // The audition packets: a strum of the current chord at key 0xA1.
    static constexpr unsigned kAuditionOn = 0x96;
    static constexpr unsigned kAuditionOff = 0x86;
    static constexpr unsigned kAuditionKey = 0xA1;
    // Editor knobs.
    static constexpr int kKnobTriplets = 9;
    static constexpr int kKnobAuditionVelocity = 10;
    static constexpr int kKnobMeterNumerator = 11;
    static constexpr int kKnobMeterDenominator = 12;
    static constexpr int kKnobAuditionMode = 15;
    // The play and preview buttons' captions.
    static constexpr const char* kPauseCaption = " || ";
    static constexpr const char* kPlayCaption = " > ";

    // A held button that repeats an operation: at once on the press, again after 500 ms,
    // then every 100 ms until the button is released or the pointer leaves it.
    class Repeater : public MouseHandlerImp, public LifeTracked {
    public:
        static constexpr unsigned kDelayMs = 500;
        static constexpr unsigned kPeriodMs = 100;
        using Operation = void (PatternController::*)();

        Repeater(PatternController* owner, Operation operation);
        ~Repeater() override;
        Repeater(const Repeater&) = delete;
        Repeater& operator=(const Repeater&) = delete;

        // Listens to button's mouse (detaching from a previous one); null only detaches.
        void Attach(Pane* button);
        void Detach();
        Pane* Button() const { return mButton; }
        bool IsRepeating() const { return mRepeating; }

        void mouseDown(MouseEvent& e) override;
        void mouseUp(MouseEvent& e) override;
        void mouseLeave(MouseEvent& e) override;

    private:
        void started();
        void repeat();
        void stop();

        PatternController* mOwner;
        Operation mOperation;
        Pane* mButton = nullptr;
        PaneTimer mStart {this, &Repeater::started};
        PaneTimer mRepeat {this, &Repeater::repeat};
        bool mRepeating = false;
    };

    PatternController(IQel* qel, IGuitarSynth* synth, MidiEffect* master, void* hostObject, GuitarUI::Knobs* knobs);
    ~PatternController() override;
    PatternController(const PatternController&) = delete;
    PatternController& operator=(const PatternController&) = delete;

    // --- PatternPlayerNotifier::Listener, in slot order ---------------------------------
    void disconnect() override;
    void loaded() override;
    void update() override;
    void startPlaying() override;
    void playingAt(int tick) override;
    void stopPlaying() override;
    void patternsChanged() override;
    void programChange(int program) override;
    void patternSelected() override;
    void stateChanged() override;
    // The engine loaded a saved state: the history belongs to the song it replaced.
    void stateLoadedFromSave() override;

    // --- IChordAudition ---------------------------------------------------------------
    void PlayChord(const Kord& chord) override;
    void StopChord() override;

    // --- RangeControlListener (the property pop-ups' controls) ------------------------
    // The end of a change of the pattern pop-up's velocity (144) records it; of the song
    // length (140), sets the minimum song length in bars.
    void BeginNotify(RangeControl*) override {}
    void Notify(RangeControl*) override {}
    void EndNotify(RangeControl* control) override;

    // --- MouseListener of the track pane ----------------------------------------------
    void mouseDown(MouseEvent& e) override;
    void mouseUp(MouseEvent& e) override;
    void mouseDrag(MouseEvent& e) override;
    void mouseMove(MouseEvent& e) override;
    void mouseEnter(MouseEvent& e) override;
    void mouseLeave(MouseEvent& e) override;
    void mouseWheel(MouseEvent& e) override;

    // --- Lifecycle --------------------------------------------------------------------
    // Wires the song view: id names the container of the timeline (134). Nothing when the
    // container is missing or already wired.
    void AfterCreatePane(Pane* songView, int id);
    void BeforeDestroyPane();
    // Drops the MIDI context, the preview player and the preview strip, and takes them
    // from master (null: only drops).
    void SetMasterEffect(MidiEffect* master);
    void SetLibraryController(SongLibraryLink* library) { mLibrary = library; }
    SongLibraryLink* LibraryController() const { return mLibrary; }
    void SetInput(SongTrackInput* input) { mInput = input; }
    // The library the clips find their patterns in again (the song editor's library).
    void SetPatternSource(SongPatternSource* source) { mPatternSource = source; }
    SongTrackInput* Input() const { return mInput; }

    // --- Input, handed to SongTrackInput (nothing without one) --------------------------
    bool onKey(const KeyEvent& e, Pane* pane);
    bool onDrag(Pane* pane, DragEvent& e);
    void handleCommand(int id, int tick, int chord, int fragment, const Point* at);
    void showContextMenu(const Point& at, int chord, int fragment);
    void DoPatternDrag();
    // The song editor's input (keys, gestures, menus, pop-ups, the wheel, drops, files),
    // made with the controller and installed as its input.
    SongTrackEditor& Editor() { return *mEditor; }
    // Where the save and load dialogs ask for a path (none: they do nothing).
    void SetFileChooser(UcmFileChooser* files);
    // A library pattern at the cursor rounded to the grid / at a tick (length 0: its own),
    // as an undoable paste; nothing when the library does not hold it.
    void InsertPattern(const char* style, const char* pattern, int tempoType);
    void InsertPattern(long tick, const char* style, const char* pattern, int tempoType, int length);
    // Forgets the undo history, both selections and the drag, then updates the undo and
    // redo buttons: for a song replaced by a load.
    void ForgetHistory();
    // The timeline's drawing; the chord boxes it leaves are the chord lane's hit areas.
    void onDrawEvents(Pane* pane, GraphicsContext& gc);

    // --- Commands, cursor, preview ----------------------------------------------------
    // The song view's buttons 95 ... 158.
    void onCommand(Pane* button);
    void PreviewStarted();
    void PreviewStopped();
    // A press on the preview strip.
    void ActivatePreview(MouseEvent& e);
    void changeCursor(int tick);
    void onClientLocation(long tick);
    void drawPlay();
    void drawPlayAt(int tick);
    void ensurePositionVisible(int tick);
    // Scrolls when [first, last] lies outside the lane; answers a tick in view near it.
    int ensurePositionVisible(int first, int last);
    void ensureChordsVisible(int i, int j);

    // --- View -------------------------------------------------------------------------
    void updateView() override;
    void updateScrollBar();
    void onZoom(int delta, int anchorTick);
    void zoomIn();
    void zoomOut();
    void clearSelection() override;
    void updateUndoRedoState(bool repaint);
    // Inserts (or replaces) the chord at the cursor rounded to the grid / at a tick, as
    // an undoable change, and selects it.
    void InsertChord(const Kord& chord);
    void InsertChord(int tick, const Kord& chord);

    // --- Chord lane -------------------------------------------------------------------
    int getChordPos() const;
    void setChordPos(int tick);
    void onChordChanged(ChordSelector* selector, bool play);
    void handleBeatScroll(bool backward, int step, bool repeat, bool extend);

    // --- Geometry and conversions -----------------------------------------------------
    int VisibleTicks() const { return mVisibleBeats * kTicksPerQuarter; }
    int xToTick(int x) const;
    int tickToX(long tick) const;
    int xToGrid(int x) const;
    double xToTickF(double x) const;
    double tickToXF(double tick) const;
    int BarLength() const;
    int BeatLength() const;
    long SongLength() const;
    // The largest scroll position: max(song length, V) − V.
    long MaxScroll() const;

    // --- State, read by the drawing and the gestures ----------------------------------
    MidiEffect* Master() const { return mMaster; }
    BasicPatternPlayer* SongPlayer() const { return mSongPlayerGone.load() ? nullptr : mSongPlayer; }
    MidiChordTrack* ChordTrack() const { return mChordTrack; }
    MutablePatternTrack* SongTrack() const { return mSongTrack; }
    MidiContext2* Context() const { return mContext; }
    CLooper* PreviewPlayer() const { return mPreviewPlayer; }
    LooperViewController* PreviewStrip() const { return mPreviewStrip.get(); }
    GuitarUI::Knobs* Knobs() const { return mKnobs; }
    IGuitarSynth* Synth() const { return mSynth; }
    IQel* Qel() const { return mQel; }
    // Kept for the creator; nothing here reads it.
    void* HostObject() const { return mHostObject; }
    Pane* SongView() const { return mSongView; }
    Pane* TrackPane() const { return mTrackPane; }
    Pane* TopPane() const { return mTopPane; }
    ScrollBar* TimelineScrollBar() const;
    Repeater& ZoomInRepeater() { return *mZoomIn; }
    Repeater& ZoomOutRepeater() { return *mZoomOut; }

    int VisibleBeats() const { return mVisibleBeats; }
    int ScrollPosition() const { return mScroll; }
    int Cursor() const { return mCursor; }
    int Grid() const override { return mGrid; }
    int PlayCursorX() const { return mPlayX; }
    int FlyingTickX() const { return mFlyingX; }
    void SetFlyingTickX(int x) { mFlyingX = x; }
    int MinimumSongLength() const { return mMinSongLength; }
    // The tick of the last press in the pattern lane (or the fragment reached by keys),
    // for split, chop and the pattern pop-up; -1 none.
    int PatternTick() const { return mPatternTick; }
    void SetPatternTick(int tick) { mPatternTick = tick; }
    // The velocity the pattern pop-up opened with; its steps are recorded from it.
    int LastVelocityValue() const { return mLastVelocity; }
    void SetLastVelocityValue(int v) { mLastVelocity = v; }
    void SetMinimumSongLength(int ticks) { mMinSongLength = ticks; }
    bool TrackTimerOn() const { return mTrackTimer; }
    bool PreviewTimerOn() const { return mPreviewTimer; }
    bool CursorTaskRunning() const { return mCursorTask.Running(); }
    bool ChordSounding() const { return mChordSounding; }
    bool FollowSuspended() const { return mFollowSuspended; }
    const Rect& TrackRect() const { return mTrackRect; }
    const Rect& RulerRect() const { return mRulerRect; }
    const Rect& ChordLane() const { return mChordLane; }
    const Rect& PatternLane() const { return mPatternLane; }
    int AxisOrigin() const { return mAxisOrigin; }
    int AxisWidth() const { return mAxisWidth; }

    // SongEditHost
    MidiChordTrack* EditChordTrack() const override { return mChordTrack; }
    MutablePatternTrack* EditSongTrack() const override { return mSongTrack; }
    SongPatternSource* EditPatternSource() const override { return mPatternSource; }
    std::set<int>& PatternSelection() override { return mPatternSelection; }
    std::set<int>& ChordSelection() override { return mChordSelection; }

    ActionManager& History() { return mHistory; }
    ClipTrack& Clipboard() { return *mClipboard; }
    ClipTrack& DragClip() { return *mDragClip; }
    int DragClipStart() const { return mDragClipStart; }
    void SetDragClipStart(int tick) { mDragClipStart = tick; }
    const std::vector<DrawChordInfo>& ChordBoxes() const { return mChordBoxes; }
    int FirstDrawnChord() const { return mFirstDrawnChord; }
    int EmptyChordPosition() const { return mEmptyChordPos; }
    void SetEmptyChordPosition(int tick) { mEmptyChordPos = tick; }

    // The rubber band's anchor (pixels, ticks), kept in its column across zooms.
    bool BandActive() const { return mBandActive; }
    void SetBand(bool active, Point anchor, int anchorTick)
    {
        mBandActive = active;
        mBandAnchor = anchor;
        mBandCorner = anchor;
        mBandAnchorTick = anchorTick;
    }
    void SetBandCorner(Point corner) { mBandCorner = corner; }
    Point BandAnchor() const { return mBandAnchor; }
    Point BandCorner() const { return mBandCorner; }

private:
    friend class SongTrackEditor;

    // The MIDI context's news, beside the player's (PlayingNews.h).
    static constexpr uint32_t kNewsRepaint = PlayingNews::kFirstFree << 0;
    static constexpr uint32_t kNewsLocation = PlayingNews::kFirstFree << 1;
    static constexpr uint32_t kNewsPlayState = PlayingNews::kFirstFree << 2;
    static constexpr uint32_t kNewsPreviewOn = PlayingNews::kFirstFree << 3;
    static constexpr uint32_t kNewsPreviewOff = PlayingNews::kFirstFree << 4;
    static constexpr uint32_t kNewsLoaded = PlayingNews::kFirstFree << 5;

    // The MIDI context's three events, as delegates owned by the controller.
    void onLocationEvent(long tick);
    void onPlayStateEvent(MidiContext2::PlayState state);
    void onPreviewEvent(bool on);
    void subscribeContext();
    void unsubscribeContext();

    // The cursor task and what it hands over.
    void cursorTick();
    void takeNews();
    void onStartPlaying();
    void onStopPlaying();
    void onPlayingAt(int tick);
    void onPlayState(int state);
    void onPreviewState(bool on);
    void startTrackTimer();
    void stopTrackTimer();
    void startCursorTask();
    void stopCursorTask();

    // Control-thread notifications, on the UI thread.
    void onLoaded();
    void onRepaint();
    void onDisconnected();
    void onKnobChanged(int knob);
    void OnKnobChanged(int knob);
    void onQelParameter(EQelPars p);
    void onTempoSelection(Combo* combo);

    void onScroll(ScrollBar* bar);
    void onScrollEnd(ScrollBar* bar);
    void resumeFollowing();
    void repaint();
    void updateMode(Pane* button);
    void setPlayPauseButton(int id, bool on);
    void toSongMode();
    void undoOrRedo(bool undo);
    void cleanup();
    void wireButton(int id);
    Pane* findInSongView(int id) const;
    void leavePlayer();
    int clampScroll(long scroll) const;

    // Engine interfaces (not owned).
    MidiEffect* mMaster;
    BasicPatternPlayer* mSongPlayer = nullptr;
    MidiChordTrack* mChordTrack = nullptr;
    MutablePatternTrack* mSongTrack = nullptr;
    MidiContext2* mContext = nullptr;
    CLooper* mPreviewPlayer = nullptr;
    SongLibraryLink* mLibrary = nullptr;
    GuitarUI::Knobs* mKnobs;
    IGuitarSynth* mSynth;
    IQel* mQel;
    void* mHostObject;
    SongTrackInput* mInput = nullptr;
    SongPatternSource* mPatternSource = nullptr;
    std::atomic<bool> mSongPlayerGone {false};
    bool mListening = false; // joined the song player's listeners

    // Panes (not owned).
    Pane* mSongView = nullptr;
    Pane* mTrackPane = nullptr;
    Pane* mTopPane = nullptr;
    ScrollBar* mScrollBar = nullptr;
    Combo* mTempoCombo = nullptr;

    PaneTimer mCursorTask {this, &PatternController::cursorTick};
    PaneTimer mFollowResume {this, &PatternController::resumeFollowing};
    int mPlayX = -1;
    int mFlyingX = -1;
    int mVisibleBeats = kDefaultVisibleBeats;
    int mMinSongLength = kMinimumSongLength;
    int mScroll = 0;
    int mCursor = 0;
    bool mTrackTimer = false;
    bool mPreviewTimer = false;
    int mPatternTick = -1;
    int mLastVelocity = 0;
    std::set<int> mPatternSelection;
    std::set<int> mChordSelection;
    int mEmptyChordPos = -1;
    int mGrid = kTicksPerQuarter;
    bool mChordSounding = false;
    bool mFollowSuspended = false;
    ActionManager mHistory {kHistoryLimit};
    std::unique_ptr<LooperViewController> mPreviewStrip;
    std::vector<DrawChordInfo> mChordBoxes;
    int mFirstDrawnChord = 0;
    std::unique_ptr<Repeater> mZoomIn;
    std::unique_ptr<Repeater> mZoomOut;
    Rect mTrackRect, mRulerRect, mChordLane, mPatternLane;
    int mAxisOrigin = 0;
    int mAxisWidth = 0;
    bool mBandActive = false;
    Point mBandAnchor;
    Point mBandCorner;
    int mBandAnchorTick = 0;
    std::unique_ptr<ClipTrack> mClipboard = std::make_unique<ClipTrack>();
    std::unique_ptr<ClipTrack> mDragClip = std::make_unique<ClipTrack>();
    int mDragClipStart = 0;

    PlayingNews mNews;
    std::atomic<long> mNewsLocation {0};
    std::atomic<int> mNewsPlayState {0};

    // Delegates held by value: they live exactly as long as the controller.
    BaseMemberDelegate1<PatternController, long> mLocationDelegate;
    BaseMemberDelegate1<PatternController, bool> mPreviewDelegate;
    BaseMemberDelegate1<PatternController, MidiContext2::PlayState> mPlayStateDelegate;
    BaseMemberDelegate1<PatternController, Pane*> mCommandDelegate;
    BaseMemberDelegate1<PatternController, ScrollBar*> mScrollDelegate;
    BaseMemberDelegate1<PatternController, ScrollBar*> mScrollEndDelegate;
    BaseMemberDelegate1<PatternController, Combo*> mTempoDelegate;
    BaseMemberDelegate1<PatternController, int> mKnobDelegate;
    BaseMemberDelegate1<PatternController, EQelPars> mQelDelegate;
    Ref<Delegate2<const KeyEvent&, Pane*, bool>> mKeyDelegate;
    Ref<Delegate2<Pane*, DragEvent&, bool>> mDragDelegate;
    // Last: it goes first, while everything it uses is still there.
    std::unique_ptr<SongTrackEditor> mEditor;
};

} // namespace Zorvanta
