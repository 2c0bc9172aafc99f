#pragma once
// Zorvanta::LooperViewController: the song view's preview strip (pane 157). It shows the
// preview player's current pattern with a play cursor, plays it from a press (the
// engine's library play mode), reveals it in the library on a double click, and drags it
// out.
//
// The preview player's startPlaying, playingAt, stopPlaying and programChange come on the
// audio thread: they only store atomics, which the owner's cursor task hands over with
// Poll on the UI thread (one 33 ms task serves the timeline and the strip). The other
// notifications run at once on the UI thread, are left for Poll on the audio thread (the
// engine enables the player inside its block), else are posted to the UI task queue;
// disconnect marks the player gone at once.
//
// Thread roles: [ui] everything, except the Listener notifications [any].
#include "base/Delegate.h"
#include "editor/PlayingNews.h"
#include "looper/PatternPlayer.h"
#include "ui/Events.h"
#include "ui/LifeTracked.h"

#include <atomic>
#include <cstdint>

class CLooper;

namespace Zorvanta {

class GraphicsContext;
class KeyEvent;
class Pane;
class PatternController;

class LooperViewController : public PatternPlayerNotifier::Listener, public MouseHandlerImp, public LifeTracked {
public:
    LooperViewController(PatternController* owner, CLooper* player);
    ~LooperViewController() override;
    LooperViewController(const LooperViewController&) = delete;
    LooperViewController& operator=(const LooperViewController&) = delete;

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

    // Shows the strip on pane (leaving a previous one): opaque, drawn here, its mouse and
    // keys taken, the player's listeners joined.
    virtual void AttachView(Pane* pane);
    virtual void DetachView();

    void mouseDown(MouseEvent& e) override;
    void mouseDrag(MouseEvent& e) override;

    // [ui] Hands over what the audio thread left; called by the owner's cursor task.
    void Poll();
    void drawPlay();
    void drawPlayAt(int tick);
    void SetInactive(bool inactive);
    bool IsInactive() const { return mInactive; }
    Pane* StripPane() const { return mPane; }
    CLooper* Player() const { return mPlayerGone.load() ? nullptr : mPlayer; }
    int CursorX() const { return mCursorX; }
    // The strip's area inside its one-pixel frame.
    Rect Inner() const;

private:
    static constexpr uint32_t kRepaint = PlayingNews::kFirstFree;

    bool onKey(const KeyEvent& e, Pane* pane);
    void onDraw(Pane* pane, GraphicsContext& gc);
    void onStarted();
    void onStopped();
    void onRepaint();
    void onDisconnected();
    void leavePlayer();

    PatternController* mOwner;
    CLooper* mPlayer;
    std::atomic<bool> mPlayerGone {false};
    bool mListening = false;
    Pane* mPane = nullptr;
    int mCursorX = -1;
    bool mInactive = false;
    PlayingNews mNews;
    Ref<Delegate2<const KeyEvent&, Pane*, bool>> mKeyDelegate;
};

} // namespace Zorvanta
