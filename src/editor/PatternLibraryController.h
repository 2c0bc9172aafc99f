#pragma once
// Zorvanta::PatternLibraryController: the song editor's pattern library. It shows the
// library browser (style tree, pattern list, name label) beside the library filter over
// the engine's preview player: a selected pattern is loaded into the preview player, the
// preview button plays and stops it, the list's menu inserts the pattern into the song
// track or adds it to the favourites, and the song-track controller asks it to reveal,
// step through and resolve patterns (SongLibraryLink, SongPatternSource).
//
// The editor root makes one per editor when the MIDI part answers "PreviewLooper", links
// it with the song-track controller (SetPatternController) and attaches it to container
// 129 of the song view or of the library pop-up, detaching from the previous container
// first. It has no event view, so the end of a library update is never delayed.
//
// Threads
// -------
// Everything runs on the UI thread except what the engine sends:
//   * the preview player's startPlaying, playingAt and stopPlaying come on the audio
//     thread and only set or clear the playing flag (an atomic);
//   * the player's disconnect may come from any thread: the player is marked gone at
//     once and forgotten on the UI thread;
//   * stateLoadedFromSave comes from the thread that restored the engine's state: its
//     work (the filter's reload, the song editor's history) runs on the UI thread;
//   * the MIDI part's preview-state event fires on the thread that started or stopped
//     the preview, the audio thread included. Its listener is counted on its own and
//     keeps the latest state in an atomic; on the UI thread the button shows it at once,
//     from a control thread a task is posted to the UI task queue, and from the audio
//     thread (no allocation, no lock) the attached controller's 10 ms tick takes it.
//
// Thread roles: [UI], except the Listener notifications named above ([audio] / [any]).

#include "base/String.h"
#include "chords/Kord.h"
#include "editor/IChordAudition.h"
#include "editor/LibraryBrowser.h"
#include "editor/LibraryFilterController.h"
#include "editor/PatternController.h"
#include "editor/PatternLibrary.h"
#include "editor/SongClipTrack.h"
#include "looper/Pattern.h"
#include "looper/PatternPlayer.h"
#include "looper/PatternTree.h"
#include "ui/Events.h"
#include "ui/LifeTracked.h"
#include "ui/WidgetDelegates.h"

#include <atomic>
#include <memory>

class APatternTrack;
class CLooper;
class IQel;
namespace GuitarUI {
class Knobs;
}

namespace Zorvanta {

class Button;
class MidiChordTrack;
class MidiContext2;
class MidiEffect;
class Pane;

class PatternLibraryController : public PatternPlayerNotifier::Listener,
                                 public PatternLibraryOwner,
                                 public IFavoritesLibraryController,
                                 public MouseHandlerImp,
                                 public LifeTracked {
public:
    // The preview button of the library container, looked up there; the layouts have
    // none (the song view's own preview button belongs to the song-track controller).
    static constexpr int kPreviewButtonId = 97;
    static constexpr int kNameLabelId = LibraryController::kNameLabelId;

    // master is required; preview, knobs and chordAudition may be null (no preview
    // player: no filter either). hostObject is kept, not used.
    PatternLibraryController(IQel* qel, MidiEffect* master, CLooper* preview, void* hostObject,
        GuitarUI::Knobs* knobs, IChordAudition* chordAudition);
    ~PatternLibraryController() override;
    PatternLibraryController(const PatternLibraryController&) = delete;
    PatternLibraryController& operator=(const PatternLibraryController&) = delete;

    // Links the song-track controller both ways: it keeps this controller as its library
    // and its pattern source. Null unlinks.
    void SetPatternController(PatternController* controller);
    PatternController* SongController() const;

    // Attaches to the container pane with that id in page (nothing without either),
    // detaching first.
    void AfterCreatePane(Pane* page, int containerId);
    void BeforeDestroyPane();

    // --- LooperLibraryController --------------------------------------------------------
    void selectStyle(Tree* style) override;
    // Remembers both and loads the pattern into the preview player.
    void selectStyleAndPattern(String stylePath, String patternPath) override;
    void AddPattern() override;
    void DeletePattern() override;
    // The song-track controller builds the drag from its own preview player.
    void DoPatternDrag() override;
    void OnHideLibrary(Pane*) override {}
    void onLibraryButton(Pane*) override {}
    bool ShowDeepList() const override { return true; }

    // --- IFavoritesLibraryController ----------------------------------------------------
    void AddPatternToFavorites(const String& style, const String& pattern) override;
    void InsertPatternIntoTrack(const String& style, const String& pattern) override;
    void InsertCurrentPatternIntoTrack() override;
    void InsertChordIntoTrack(int position, const Kord& chord) override;

    // --- PatternPlayerNotifier::Listener ------------------------------------------------
    void disconnect() override;
    void startPlaying() override { mPlaying.store(true); }
    void playingAt(int) override { mPlaying.store(true); }
    void stopPlaying() override { mPlaying.store(false); }
    // The filter reloads its whole state; the song editor forgets its history and
    // selections, which belonged to the song before.
    void stateLoadedFromSave() override;

    // --- The song editor's operations ---------------------------------------------------
    void InsertPattern(const Pattern& pattern, const String& style, const String& name);
    void InsertChord(const Kord& chord);
    // False without a filter; else the filter's answer for the normalised address.
    bool RevealPatternInTree(String style, String pattern, bool allowFilterOff);
    // With a filter: the previous (up) or next pattern. Always false.
    bool AdvanceToNextPattern(bool up);
    // Whether the remembered pattern lies in style t and the preview player's library
    // holds it there too.
    bool testSelectedPattern(Tree* t);
    // The pattern within the style in the preview player's library; not valid when
    // either is missing.
    PatternIterator PatternFromTree(const String& style, const String& pattern);

    // The preview button's command: with the MIDI part's control, stops a chord
    // audition while the host is stopped, then starts or stops the preview.
    void RunLooperAudition();
    // [UI] The preview button shows on.
    void onPreview(bool on);
    // The styled title in label 93, and the player's pattern revealed in the browser.
    void updateView();

    // --- State ----------------------------------------------------------------------------
    CLooper* PreviewPlayer() const { return mPlayerGone.load() ? nullptr : mPreview; }
    APatternTrack* SongTrack() const { return mSongTrack; }
    MidiChordTrack* ChordTrack() const { return mChordTrack; }
    MidiContext2* Context() const { return mContext; }
    MidiEffect* Master() const { return mMasterMidi; }
    void* HostObject() const { return mHostObject; }
    LibraryFilterController* Filter() const { return mFilter.get(); }
    StyleTreeController& StyleTree() { return mStyles; }
    PatternListController& PatternList() { return mPatterns; }
    Pane* Page() const { return mPage; }
    Pane* RootPane() const { return mRoot; }
    bool IsPlaying() const { return mPlaying.load(); }
    const String& RememberedStyle() const { return mStyle; }
    const String& RememberedPattern() const { return mPattern; }

private:
    class PreviewListener;
    // The seams of the song-track controller and of the filter, on this controller.
    class Link final : public SongLibraryLink {
    public:
        explicit Link(PatternLibraryController& owner) : mOwner(owner) {}
        void AdvanceToNextPattern(bool up) override { mOwner.AdvanceToNextPattern(up); }
        void RevealPatternInTree(const String& pattern, const char* style, bool select) override
        {
            mOwner.RevealPatternInTree(String(style ? style : ""), pattern, select);
        }

    private:
        PatternLibraryController& mOwner;
    };
    class Source final : public SongPatternSource {
    public:
        explicit Source(PatternLibraryController& owner) : mOwner(owner) {}
        const Pattern* PatternFromTree(const String& style, const String& pattern) override;

    private:
        PatternLibraryController& mOwner;
        Pattern mFound;
    };
    class Actions final : public FilterLibraryActions {
    public:
        explicit Actions(PatternLibraryController& owner) : mOwner(owner) {}
        void InsertPatternIntoTrack(DirectoryTrees::LeafIterator& pattern) override;
        void InsertChordIntoTrack(const Kord& chord) override { mOwner.InsertChord(chord); }
        void StartPatternDrag(const String& style, const String& pattern) override;

    private:
        PatternLibraryController& mOwner;
    };

    PatternController* song() const;
    void insertRemembered();
    void showPreviewState();
    void takeStateLoaded();
    void finishDisconnect();
    void onPreviewButton(Pane* button);

    // Fields in the order the song editor's library keeps them; mQel is the owner base's.
    CLooper* mPreview;
    APatternTrack* mSongTrack = nullptr;
    PatternController* mSong = nullptr;
    Ref<AliveFlag> mSongAlive;
    MidiEffect* mMasterMidi;
    MidiContext2* mContext = nullptr;
    void* mHostObject;
    Pane* mPage = nullptr;
    Pane* mRoot = nullptr;
    std::atomic<bool> mPlaying {false};
    std::atomic<bool> mPlayerGone {false};
    PatternListController mPatterns;
    StyleTreeController mStyles;
    LibraryController mLibrary;
    std::unique_ptr<LibraryFilterController> mFilter;
    String mStyle;
    String mPattern;

    MidiChordTrack* mChordTrack = nullptr;
    Link mLink {*this};
    Source mSource {*this};
    Actions mActions {*this};
    Ref<PreviewListener> mPreviewListener;
    bool mPreviewSubscribed = false;
    PaneTimer mPreviewTick {this, &PatternLibraryController::showPreviewState};
    Ref<Delegate1<Pane*>> mPreviewCommand;
    Button* mPreviewButton = nullptr;
};

} // namespace Zorvanta
