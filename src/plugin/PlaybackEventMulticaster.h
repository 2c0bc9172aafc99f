#pragma once
// The editor's playback-event listeners as one delegate: calling it calls each of them in
// the order added. The effect object holds one (made with the first listener) and guards
// it with its playback lock (QelEffect.h).
//
// Thread roles: add and remove [control], under the owner's lock; the call [any],
// allocating nothing; counting [any].
#include "base/Delegate.h"
#include "guitar/PlaybackEvent.h"

#include <vector>

namespace plugin {

class PlaybackEventMulticaster : public Zorvanta::Delegate1<SPlaybackEvent>, public Zorvanta::Object {
public:
    using Listener = Zorvanta::Delegate1<SPlaybackEvent>;

    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }

    // Calls every listener with e, in order.
    void operator()(SPlaybackEvent e) override;

    // Appends d; null is ignored.
    void add(Listener* d);
    // Erases the first listener that is d or equals it; true when one was.
    bool remove(Listener* d);
    bool empty() const { return mListeners.empty(); }

    // m when given, else a new multicaster, with d added.
    static Zorvanta::Ref<PlaybackEventMulticaster> combine(PlaybackEventMulticaster* m, Listener* d);

private:
    std::vector<Zorvanta::Ref<Listener>> mListeners;
};

} // namespace plugin
