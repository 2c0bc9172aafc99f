// The preview strip: attaching to its pane, the player's notifications, the cursor and
// the strip's mouse and keys.
#include "editor/LooperViewController.h"

#include "editor/PatternController.h"
#include "editor/SongTrackDrawing.h"
#include "looper/CLooper.h"
#include "ui/GraphicsContext.h"
#include "ui/Pane.h"

namespace Zorvanta {

namespace {

constexpr int kUpArrow = 126;
constexpr int kDownArrow = 125;

} // namespace

LooperViewController::LooperViewController(PatternController* owner, CLooper* player)
    : mOwner(owner), mPlayer(player)
{
    mKeyDelegate = makeDelegate(this, &LooperViewController::onKey);
}

LooperViewController::~LooperViewController()
{
    // DetachView returns early when no pane is attached. After a real detach mListening is already
    // false, so the second leavePlayer does nothing.
    DetachView();
    leavePlayer();
}

Rect LooperViewController::Inner() const
{
    if (!mPane)
        return Rect();
    const Rect b = mPane->Bounds();
    // The frame takes one pixel on each side, hence 2 off both sizes: bounds of 200 x 40 at (0, 0)
    // give (1, 1, 198, 38).
    return Rect(b.x + 1, b.y + 1, b.width - 2, b.height - 2);
}

void LooperViewController::AttachView(Pane* pane)
{
    // Detaching comes before the null test, so attaching null is a plain detach, and attaching the
    // same pane again does not register the listeners twice.
    DetachView();
    if (!pane)
        return;
    mPane = pane;
    mPane->SetOpaque(true);
    mPane->SetOnDraw(this, &LooperViewController::onDraw);
    // After a disconnect Player() answers null. The strip then attaches without listening, and
    // mListening stays false so that leavePlayer has nothing to undo.
    if (CLooper* player = Player()) {
        player->AddLooperListener(this);
        mListening = true;
    }
    mPane->AddMouseListener(this);
    mPane->mKeyEvent.Add(mKeyDelegate);
    mCursorX = -1;
}

void LooperViewController::DetachView()
{
    if (!mPane)
        return;
    // The owner hears of the stop on every detach from a pane, whether or not the preview was
    // playing.
    mOwner->PreviewStopped();
    leavePlayer();
    mPane->RemoveMouseListener(this);
    mPane->mKeyEvent.Remove(mKeyDelegate);
    // An empty delegate takes the draw callback off the pane, which may outlive this controller.
    // mPane is cleared last because the steps above still need it.
    mPane->SetOnDraw(Ref<Delegate2<Pane*, GraphicsContext&, void>>());
    mPane = nullptr;
}

void LooperViewController::leavePlayer()
{
    if (!mListening)
        return;
    mListening = false;
    // Player() is null once the player has announced its disconnect, so a player that is gone is
    // not called here.
    if (CLooper* player = Player())
        player->RemoveLooperListener(this);
}

// --- Notifications ----------------------------------------------------------------------

void LooperViewController::startPlaying() { mNews.Started(); }
void LooperViewController::stopPlaying() { mNews.Stopped(); }
void LooperViewController::playingAt(int tick) { mNews.PlayingAt(tick); }
// Leaves only a bit for Poll, which does the invalidating on the UI thread.
void LooperViewController::programChange(int) { mNews.Post(kRepaint); }

void LooperViewController::loaded() { RunOnUiThread(this, &LooperViewController::onRepaint, mNews, kRepaint); }
void LooperViewController::update() { RunOnUiThread(this, &LooperViewController::onRepaint, mNews, kRepaint); }
void LooperViewController::patternsChanged() { RunOnUiThread(this, &LooperViewController::onRepaint, mNews, kRepaint); }
void LooperViewController::patternSelected() { RunOnUiThread(this, &LooperViewController::onRepaint, mNews, kRepaint); }
void LooperViewController::stateChanged() { RunOnUiThread(this, &LooperViewController::onRepaint, mNews, kRepaint); }

void LooperViewController::disconnect()
{
    // The flag is set before the UI work is queued, so Player() answers null from here on, even
    // while mPlayer still holds the old pointer until onDisconnected runs.
    mPlayerGone.store(true);
    RunOnUiThread(this, &LooperViewController::onDisconnected);
}

void LooperViewController::Poll()
{
    // Starts and stops are handled first. A tick left over from before a stop would bring back the
    // cursor that onStopped has just removed, so it is drawn only while Playing() holds.
    const uint32_t bits = mNews.Take([this] { onStarted(); }, [this] { onStopped(); });
    if ((bits & PlayingNews::kPlayingAt) && mNews.Playing())
        drawPlayAt(mNews.LastTick());
    if (bits & kRepaint)
        onRepaint();
}

void LooperViewController::onStarted()
{
    drawPlay();
    mOwner->PreviewStarted();
}

void LooperViewController::onStopped()
{
    mOwner->PreviewStopped();
    // A negative tick maps to column -1, so only the old cursor column is repainted.
    drawPlayAt(-1);
}

void LooperViewController::onRepaint()
{
    if (mPane)
        mPane->Invalidate();
}

void LooperViewController::onDisconnected()
{
    // A null mPlayer means the disconnect was already handled, so a repeated one does not report a
    // second stop to the owner.
    if (!mPlayer)
        return;
    mOwner->PreviewStopped();
    mListening = false; // the player emptied its list
    mPlayer = nullptr;
}

// --- Cursor -----------------------------------------------------------------------------

void LooperViewController::drawPlay()
{
    if (CLooper* player = Player())
        drawPlayAt(static_cast<int>(player->getCurrentLoopTick()));
}

void LooperViewController::drawPlayAt(int tick)
{
    CLooper* player = Player();
    if (!mPane || !player)
        return;
    const Rect inner = Inner();
    int x = -1;
    if (tick >= 0) {
        // A pattern without a length (empty or damaged) leaves the cursor where it is.
        const long loop = player->GetLastTick(nullptr);
        if (loop <= 0)
            return;
        // Multiplying before dividing keeps the fraction. With inner.x 1, width 198 and a loop of
        // 1920 ticks, tick 480 gives 1 + 95040 / 1920 = 1 + 49 = column 50.
        x = static_cast<int>(inner.x + static_cast<long>(tick) * inner.width / loop);
    }
    // Neighbouring ticks often fall on the same column, and then nothing needs repainting.
    if (x == mCursorX)
        return;
    // Repaints the column the cursor leaves and the one it enters, each 3 pixels wide, skipping -1
    // (no cursor). mCursorX may change only after the loop, which still reads the old value.
    for (int column : {mCursorX, x}) {
        if (column >= 0)
            mPane->Invalidate(Rect(column, inner.y, 3, inner.height));
    }
    mCursorX = x;
}

void LooperViewController::SetInactive(bool inactive)
{
    if (inactive == mInactive)
        return;
    mInactive = inactive;
    // The flag is kept even without a pane, and a later onDraw picks it up. Focus is taken only
    // when the strip becomes active, so that the arrow keys reach onKey.
    if (mPane) {
        if (!inactive)
            mPane->SetFocus();
        mPane->Invalidate();
    }
}

// --- Mouse, keys, drawing ---------------------------------------------------------------

void LooperViewController::mouseDown(MouseEvent& e) { mOwner->ActivatePreview(e); }

void LooperViewController::mouseDrag(MouseEvent&) { mOwner->DoPatternDrag(); }

bool LooperViewController::onKey(const KeyEvent& e, Pane*)
{
    if (e.type != kKeyDown || (e.key != kUpArrow && e.key != kDownArrow))
        return false;
    // The arrow keys answer true even when there is no library to move in; up passes true and down
    // passes false.
    if (SongLibraryLink* library = mOwner->LibraryController())
        library->AdvanceToNextPattern(e.key == kUpArrow);
    return true;
}

void LooperViewController::onDraw(Pane* pane, GraphicsContext& gc)
{
    if (!pane)
        return;
    PreviewStripState state;
    state.player = Player();
    state.inactive = mInactive;
    state.cursorX = mCursorX;
    DrawPreviewStrip(gc, pane->Bounds().GetSize(), state);
}

} // namespace Zorvanta
