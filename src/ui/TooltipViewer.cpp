/*
 * Shows status texts in a pane and brings stroke names from the engine's thread to the UI.
 * Notifiers reach the viewer through member delegates that end in update_tooltip, and DrawSelf
 * picks the layout from the text's first character. A stroke name takes a longer path: Post copies
 * it into the ring, the timed drain takes it out, and notify puts a tab in front and passes it to
 * the listeners. The ring's two counters divide the slots between producer and consumer, so
 * neither waits for the other.
 */
#include "ui/TooltipViewer.h"

#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"
#include "ui/RootPane.h"

#include <cstring>

namespace Zorvanta {

// TooltipViewer.

TooltipViewer::TooltipViewer() = default;

TooltipViewer::~TooltipViewer() { RemoveAllTooltipNotifiers(); }

void TooltipViewer::AddTooltipNotifier(TooltipNotifier* notifier)
{
    if (!notifier)
        return;
    // The viewer now owns the notifier and will delete it once per entry, so the same one must not
    // be added twice.
    mNotifiers.push_back(notifier);
    notifier->AddTooltipListener(MemberDelegate(this, &TooltipViewer::do_tooltip).get());
    notifier->AddWarningListener(MemberDelegate(this, &TooltipViewer::do_warning).get());
}

void TooltipViewer::RemoveAllTooltipNotifiers()
{
    std::vector<TooltipNotifier*> notifiers;
    // The member list is emptied before any destructor runs, so code called from one finds no
    // half-deleted entries.
    notifiers.swap(mNotifiers);
    for (auto it = notifiers.rbegin(); it != notifiers.rend(); ++it)
        delete *it;
}

void TooltipViewer::BeforeDestroy()
{
    mClear.Stop(*this);
    Pane::BeforeDestroy();
}

void TooltipViewer::SetTextWithTimeout(String text, long ms)
{
    if (ms <= 0)
        return;
    // Must come before Start: update_tooltip stops the timer and would cancel the new timeout.
    do_tooltip(text);
    mClear.Start(*this, static_cast<unsigned>(ms));
}

void TooltipViewer::update_tooltip(String text, bool warning)
{
    // Without this, a text set 3 seconds into a 5-second timeout would vanish after 2.
    mClear.Stop(*this);
    mText = text;
    mWarning = warning;
    Invalidate();
}

void TooltipViewer::do_clear_tooltip()
{
    mText.Empty();
    mWarning = false;
    // The timer repeats, as the stroke drain relies on, so a single clear has to stop it.
    mClear.Stop(*this);
    Invalidate();
}

void TooltipViewer::DrawSelf(GraphicsContext& gc)
{
    if (mText.IsEmpty())
        return;
    const Color previous = gc.TextColor();
    gc.SetTextColor(mWarning ? Color::Red : colorTable.get_color(8));
    const char* text = mText.c_str();
    switch (text[0]) {
    case '\r': // centred on two lines, from the top
        gc.DrawString(Bounds(), text + 1, -1, 0x21);
        break;
    case '\t': // left, at the bottom
        gc.DrawString(Bounds(), text + 1, -1, 8);
        break;
    default: // centred, at the bottom
        gc.DrawString(Bounds(), text, -1, 9);
        break;
    }
    gc.SetTextColor(previous);
}

// StrokeNameRing.

bool StrokeNameRing::Post(const char* name)
{
    // One producer at a time; a second one drops its name rather than wait.
    if (mPosting.exchange(true, std::memory_order_acquire)) {
        mDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    const std::size_t head = mHead.load(std::memory_order_relaxed);
    // Pairs with the release in Take: a slot counts as free only once its reader has finished with
    // it.
    const std::size_t tail = mTail.load(std::memory_order_acquire);
    bool posted = false;
    // Both counters only grow, and their difference is the number of names waiting: head 5 and
    // tail 3 mean two. The remainder by kSlots picks the slot.
    if (head - tail < kSlots) {
        char* slot = mSlots[head % kSlots].data();
        std::size_t n = 0;
        if (name) {
            while (n < kBytes - 1 && name[n])
                ++n;
            // A name cut short loses the whole character the cut falls into.
            if (name[n])
                while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
                    --n;
            std::memcpy(slot, name, n);
        }
        slot[n] = '\0';
        // Publishes the slot, so it must follow the last byte written; Take's acquire load then
        // sees the whole name.
        mHead.store(head + 1, std::memory_order_release);
        posted = true;
    } else {
        mDropped.fetch_add(1, std::memory_order_relaxed);
    }
    mPosting.store(false, std::memory_order_release);
    return posted;
}

bool StrokeNameRing::Take(String& out)
{
    const std::size_t tail = mTail.load(std::memory_order_relaxed);
    if (tail == mHead.load(std::memory_order_acquire))
        return false;
    // The slot must be read before mTail advances, because the producer may overwrite it from then
    // on.
    out = mSlots[tail % kSlots].data();
    mTail.store(tail + 1, std::memory_order_release);
    return true;
}

// StrokeNotifier.

StrokeNotifier::StrokeNotifier(Pane* pane, StrokeNameSource* engine)
    : TooltipNotifier(pane, String()), mEngine(engine), mRing(new StrokeNameRing)
{
    if (mEngine)
        mEngine->AddStrokeNameListener(mRing.get());
    // Does nothing while the pane has no root. Names posted meanwhile wait in the ring until it is
    // full, and later ones are dropped.
    Start();
}

StrokeNotifier::~StrokeNotifier()
{
    // The engine first, so no more names arrive; then the drain, so none is shown.
    if (mEngine)
        mEngine->RemoveStrokeNameListener(mRing.get());
    if (mRoot && Alive(mRootAlive))
        mDrain.Stop(*mRoot);
}

void StrokeNotifier::Start()
{
    Pane* pane = WatchedPane();
    if (!pane || mDrain.Running())
        return;
    Pane* top = pane->GetTopmostAncestor();
    if (!dynamic_cast<RootPane*>(top))
        return;
    mRoot = top;
    // The token is kept beside the raw pointer so that the destructor can tell whether the root
    // still exists before stopping the timer on it.
    mRootAlive = top->AliveToken();
    mDrain.Start(*top, uiconfig::kStrokeDrainMilliseconds);
}

void StrokeNotifier::drain()
{
    String name;
    while (mRing->Take(name))
        notify(name);
}

void StrokeNotifier::notify(String name)
{
    String text("\t");
    text += name;
    mLast = text;
    notifyTooltipListeners(text);
}

} // namespace Zorvanta
