#pragma once
// The status line and the stroke names.
//
// TooltipViewer is the one-line status pane: it owns the notifiers handed to it and shows
// their texts, warnings in red, optionally only for a while (any new text cancels a
// pending timeout). A text starting with a carriage return is drawn centred on two lines,
// one starting with a tab left-aligned at the bottom, any other centred at the bottom.
//
// StrokeNotifier shows the name of every stroke the engine plays. How the names cross
// from the audio thread to the UI thread:
//   - the engine calls a StrokeNameRing (registered through StrokeNameSource, the two
//     stroke-name operations of the engine's control interface) on the audio thread; the
//     ring copies the name into one of a fixed number of slots, cut to a fixed length at
//     a character boundary, without allocating or locking, and drops it when the slots are
//     full or another caller is posting at that moment;
//   - the notifier's own 10 ms task on the root's timer list drains the ring on the UI
//     thread and shows the names in the order posted;
//   - the destructor removes the ring from the engine first, then stops the task; the
//     ring is counted, so a call the engine is still making lands in a ring nobody reads,
//     and nothing of the notifier runs afterwards.
//
// Thread roles: UI thread only, except StrokeNameRing::Post and the ring's call, which
// are [audio] (or any one producer thread at a time; a second one is dropped).

#include "base/Delegate.h"
#include "base/String.h"
#include "ui/Config.h"
#include "ui/Pane.h"
#include "ui/Tooltips.h"
#include "ui/WidgetDelegates.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

namespace Zorvanta {

class TooltipHandler {
public:
    // Takes the notifier over and shows its texts; nothing for none.
    virtual void AddTooltipNotifier(TooltipNotifier* notifier) = 0;
    // Deletes every notifier taken over, the last first.
    virtual void RemoveAllTooltipNotifiers() = 0;

protected:
    ~TooltipHandler() = default;
};

class TooltipViewer : public Pane, public TooltipHandler {
public:
    TooltipViewer();
    ~TooltipViewer() override;

    void AddTooltipNotifier(TooltipNotifier* notifier) override;
    void RemoveAllTooltipNotifiers() override;
    void BeforeDestroy() override;
    void DrawSelf(GraphicsContext& gc) override;

    // Shows text until another replaces it.
    void SetText(String text) { do_tooltip(text); }
    // Shows text and clears the line after ms milliseconds; nothing for 0 or less.
    void SetTextWithTimeout(String text, long ms);
    void do_tooltip(String text) { update_tooltip(text, false); }
    void do_warning(String text) { update_tooltip(text, true); }
    void update_tooltip(String text, bool warning);
    void do_clear_tooltip();

    const String& Text() const { return mText; }
    bool IsWarning() const { return mWarning; }
    int NotifierCount() const { return static_cast<int>(mNotifiers.size()); }

private:
    std::vector<TooltipNotifier*> mNotifiers;
    PaneTimer mClear {this, &TooltipViewer::do_clear_tooltip};
    String mText;
    bool mWarning = false;
};

// The two stroke-name operations of the engine's control interface.
class StrokeNameSource {
public:
    virtual void AddStrokeNameListener(Delegate1<const char*>* listener) = 0;
    virtual void RemoveStrokeNameListener(Delegate1<const char*>* listener) = 0;

protected:
    ~StrokeNameSource() = default;
};

// Any engine interface with those two operations (the editor's IQel) as a source.
template <class Engine>
class StrokeNamesOf : public StrokeNameSource {
public:
    explicit StrokeNamesOf(Engine* engine) : mEngine(engine) {}
    void AddStrokeNameListener(Delegate1<const char*>* l) override
    {
        if (mEngine)
            mEngine->AddStrokeNameListener(l);
    }
    void RemoveStrokeNameListener(Delegate1<const char*>* l) override
    {
        if (mEngine)
            mEngine->RemoveStrokeNameListener(l);
    }

private:
    Engine* mEngine;
};

// The fixed ring the engine posts stroke names into.
class StrokeNameRing : public Delegate1<const char*>, public Object {
public:
    static constexpr std::size_t kSlots = uiconfig::kStrokeNameSlots;
    static constexpr std::size_t kBytes = uiconfig::kStrokeNameBytes;

    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    // Equal only to itself.
    bool equals_to(const AbstractDelegate& other) const override
    {
        return static_cast<const AbstractDelegate*>(this) == &other;
    }
    // [audio] Posts the name.
    void operator()(const char* name) override { Post(name); }

    // [audio] Copies name into a free slot; false (and counted) when it was dropped.
    bool Post(const char* name);
    // [UI] Takes the oldest name into out; false when none waits.
    bool Take(String& out);
    // [any]
    std::size_t Dropped() const { return mDropped.load(std::memory_order_relaxed); }

private:
    std::array<std::array<char, kBytes>, kSlots> mSlots {};
    std::atomic<std::size_t> mHead {0}; // written by the producer
    std::atomic<std::size_t> mTail {0}; // written by the UI thread
    std::atomic<bool> mPosting {false};
    std::atomic<std::size_t> mDropped {0};
};

class StrokeNotifier : public TooltipNotifier, public Inner_delegate<Delegate1<const char*>>, public LifeTracked {
public:
    // Watches pane (whose root runs the drain) and registers with the engine when given.
    StrokeNotifier(Pane* pane, StrokeNameSource* engine);
    ~StrokeNotifier() override;

    // Hovering the pane shows and clears nothing.
    void mouseEnter(MouseEvent&) override {}
    void mouseLeave(MouseEvent&) override {}
    // [audio] A stroke name from the engine.
    void operator()(const char* name) override { mRing->Post(name); }
    // The last text.
    String generateTooltip() override { return mLast; }
    // The text becomes a tab and the name, and goes to the tooltip listeners.
    void notify(String name);
    // Starts the drain on the pane's root; the constructor does when the pane is in a
    // root already, a caller that attaches it later calls this.
    void Start();

    StrokeNameRing& Ring() { return *mRing; }

private:
    void drain();

    StrokeNameSource* mEngine;
    Ref<StrokeNameRing> mRing;
    String mLast;
    PaneTimer mDrain {this, &StrokeNotifier::drain};
    Pane* mRoot = nullptr;
    Ref<AliveFlag> mRootAlive;
};

} // namespace Zorvanta
