#pragma once
// The looper panel's controller: the pattern's title, the event view with the piano roll
// of the player's current pattern and its play cursor, the toggles and number editors of
// the player's play parameters, the pattern tempo combo, the pop-up of additional
// settings and the pop-up of the pattern library browser. The editor root makes two: one
// over the Pattern-mode player ("CLooper", no engine control) and one over the song
// view's preview player ("PreviewLooper", with the engine's IQel, which fades the notes
// unless the engine previews the library).
//
// The controller listens to its player exactly while an event view is attached.
//
// Threads. The player notifies on its own threads. startPlaying, playingAt, stopPlaying
// and programChange come on the audio thread: they only store atomics, and the cursor
// task (every 40 ms on the root pane while a view is attached) does their work on the UI
// thread. The other notifications arrive on the thread that changed the pattern or the
// library and hand their work to the UI thread (Pane::InvokeTask on the event view: at
// once when called there); update and stateChanged also come on the audio thread (the
// engine enables the player and switches it to thru inside its block), and there they
// are flags for the cursor task too. The event view is set before the controller registers with
// the player and forgotten only after it is removed, so a notification always finds it.
//
// A disconnect on another thread than the UI thread (the player stays alive, disconnected)
// stops the cursor at once and is taken in at the UI thread's next tick.
//
// Thread roles: [UI], except the PatternPlayerNotifier::Listener operations [any] (the
// playing ones and programChange [audio]).

#include "editor/EventPainter.h"
#include "editor/LibraryBrowser.h"
#include "editor/PatternLibrary.h"
#include "looper/CLooper.h"
#include "ui/Button.h"
#include "ui/LifeTracked.h"
#include "ui/RangeControl.h"

#include <array>
#include <atomic>
#include <cstdint>

class IQel;
namespace GuitarUI {
class Knobs;
}

namespace Zorvanta {

class BasicPopupPane;
class Combo;
class GraphicsContext;
class ModalPopupPane;
class Pane;
class TooltipHandler;

namespace detail {

// A listener counted for itself, equal only to itself (so removing one of two alike keeps
// the other).
template <class Base>
class OwnListener : public Base, public Object {
public:
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    bool equals_to(const AbstractDelegate& other) const override
    {
        return static_cast<const AbstractDelegate*>(this) == &other;
    }
};

} // namespace detail

// A button's command listener: toggles the clicked button, the mirror button too (when
// there is one, it still lives and it is not the clicked one), then hands the clicked
// button's new state to the setter.
template <class P>
class ALooperToggleListener : public detail::OwnListener<Delegate1<Pane*>> {
public:
    using Setter = void (P::*)(bool);
    ALooperToggleListener(P* parameters, Setter setter, ToggleButton* mirror)
        : mParameters(parameters), mSetter(setter), mMirror(mirror),
          mMirrorAlive(mirror ? mirror->AliveToken() : Ref<AliveFlag>())
    {
    }
    void operator()(Pane* clicked) override
    {
        auto* button = dynamic_cast<ToggleButton*>(clicked);
        if (!button)
            return;
        button->toggle();
        if (mMirror && mMirror != button && mMirrorAlive->IsAlive())
            mMirror->toggle();
        if (mParameters && mSetter)
            (mParameters->*mSetter)(button->isSelected());
    }

private:
    P* mParameters;
    Setter mSetter;
    ToggleButton* mMirror;
    Ref<AliveFlag> mMirrorAlive;
};

template <class P>
Ref<Delegate1<Pane*>> LooperToggleListener(P* parameters, void (P::*setter)(bool), ToggleButton* mirror)
{
    return Ref<Delegate1<Pane*>>(new ALooperToggleListener<P>(parameters, setter, mirror));
}

// A range control's listener: every step hands the editor's value to the setter.
template <class P>
class ALooperRangeListener : public detail::OwnListener<RangeControlListener> {
public:
    using Setter = void (P::*)(int);
    ALooperRangeListener(P* parameters, Setter setter) : mParameters(parameters), mSetter(setter) {}
    void BeginNotify(RangeControl*) override {}
    void Notify(RangeControl* control) override
    {
        if (control && mParameters && mSetter)
            (mParameters->*mSetter)(control->GetValue());
    }
    void EndNotify(RangeControl*) override {}

private:
    P* mParameters;
    Setter mSetter;
};

template <class P>
Ref<RangeControlListener> LooperRangeListener(P* parameters, void (P::*setter)(int))
{
    return Ref<RangeControlListener>(new ALooperRangeListener<P>(parameters, setter));
}

class LooperController : public PatternLibraryOwner, public PatternPlayerNotifier::Listener, public LifeTracked {
public:
    // The playing-parameter toggles of the panel.
    struct Toggle {
        int id;
        const char* tooltip;
        void (PatternPlayParameters::*set)(bool);
        bool (PatternPlayParameters::*get)() const;
    };
    static const std::array<Toggle, 3> toggles;

    static constexpr unsigned kCursorIntervalMs = 40;
    static constexpr int kLibraryHeight = 240;
    static constexpr int kLibraryDefaultWidth = 554;

    // player may be null (a controller that does nothing with a player); knobs is not used.
    LooperController(CLooper* player, void* hostObject, GuitarUI::Knobs* knobs, IQel* qel);
    ~LooperController() override;

    // Attaching to a page whose pane 94 is the event view, and detaching.
    void AfterCreatePane(Pane* page);
    void BeforeDestroyPane();
    // Binds the page's toggles, library and settings buttons and tempo combo; tooltips
    // only with a handler.
    void initButtons(Pane* page, TooltipHandler* tooltips);
    void initButtons(Pane* page, TooltipHandler& tooltips) { initButtons(page, &tooltips); }

    // LooperLibraryController
    void selectStyle(Tree* style) override;
    void selectStyleAndPattern(String stylePath, String patternPath) override;
    void AddPattern() override;
    void DeletePattern() override;
    void DoPatternDrag() override;
    void OnHideLibrary(Pane* popup) override;
    void onLibraryButton(Pane* button) override;

    // PatternPlayerNotifier::Listener
    void disconnect() override;
    void loaded() override;
    void update() override;
    void programChange(int program) override;
    void patternSelected() override;
    void patternsChanged() override;
    void stateChanged() override;
    void startPlaying() override;
    void playingAt(int tick) override;
    void stopPlaying() override;

    // The event view's drawing.
    void onDrawEvents(Pane* view, GraphicsContext& gc);
    // A command of the page's buttons, by id.
    void onButtonClicked(Pane* button);
    void onTempo(Combo* combo);
    // Opens the additional settings above button.
    void onRandomParameters(Pane* button);
    // The title in the panel and the library, the browser's reveal, the event view
    // redrawn.
    void updatePatternName();
    // The cursor at the player's position (what each tick of the cursor task does while
    // playing).
    void drawPlay();

    CLooper* Player() const { return mPlayer; }
    void* HostObject() const { return mHostObject; }
    Pane* Page() const { return mPage; }
    Pane* EventView() const { return mEventView; }
    // The play cursor's x in the event view's inner rectangle; −1 until first drawn.
    int CursorOffset() const { return mCursor; }
    bool IsPlaying() const { return mPlaying; }
    // The open pop-ups, or null.
    ModalPopupPane* LibraryPopup() const { return mLibraryPopup; }
    BasicPopupPane* SettingsPopup() const { return mSettingsPopup; }
    StyleTreeController& StyleTree() { return mStyles; }
    PatternListController& PatternList() { return mPatterns; }

protected:
    // After the browser's own change: the style opened and listed, the pattern selected.
    void revealStyle(const String& stylePath, const String& patternName) override;

private:
    // What the audio thread last said about playing.
    enum AudioState : int { kAudioStopped = 0, kAudioStarted = 1, kAudioAt = 2 };

    void onCursorTask();
    void finishDisconnect();
    void drawPlayAt(long tick);
    void startCursorTask();
    void stopCursorTask();
    void refresh();
    void redraw();
    void showToggles(Pane* page);
    void bindVelocity(Pane* page);
    void unbindVelocity();
    void closeSettings();
    void onSettingsClosed(Pane* popup);
    void connectLibrary(Pane* view);
    void disconnectLibrary();

    CLooper* mPlayer;
    PatternPlayParameters* mParams;
    void* mHostObject;
    Pane* mPage = nullptr;
    Pane* mEventView = nullptr;
    Pane* mRoot = nullptr;
    Ref<Delegate> mCursorTask;
    int mCursor = -1;
    bool mPlaying = false;
    bool mCursorTaskRunning = false;
    EventViewController mEventViewController;
    PatternListController mPatterns;
    StyleTreeController mStyles;
    LibraryController mLibrary;
    ModalPopupPane* mLibraryPopup = nullptr;
    Pane* mLibraryView = nullptr;
    BasicPopupPane* mSettingsPopup = nullptr;
    Ref<Delegate1<Pane*>> mOnLibraryClosed;
    Ref<Delegate1<Pane*>> mOnSettingsClosed;
    // The range listener on the page's "Velo add: " editor and that editor.
    RangeControl* mVelocityEditor = nullptr;
    Ref<RangeControlListener> mVelocityListener;

    std::atomic<int> mAudioState {kAudioStopped};
    std::atomic<int> mAudioTick {0};
    // Left by the audio thread for the cursor task: a refresh, a redraw.
    std::atomic<bool> mProgramChanged {false};
    std::atomic<bool> mRedrawPending {false};
    std::atomic<bool> mPlayedSinceTick {false};
    // Set by a disconnect from another thread until the UI thread has taken it in.
    std::atomic<bool> mGone {false};
};

} // namespace Zorvanta
