#pragma once
// The editor's playback fan-out: one counted delegate that hands every playback event to
// two others, the first and then the second. A panel that must register one listener but
// feeds two displays hands the proxy one of these.
//
// Not the engine's list of the same name (plugin::PlaybackEventMulticaster): this one
// holds exactly two and never changes.
//
// Thread roles: made and released on the UI thread; the call [any], allocating nothing.
#include "base/Delegate.h"
#include "guitar/PlaybackEvent.h"

namespace Zorvanta {

class PlaybackEventMulticaster : public Delegate1<SPlaybackEvent>, public Object {
public:
    using Listener = Delegate1<SPlaybackEvent>;

    // Keeps a reference on each; either may be null.
    PlaybackEventMulticaster(Listener* first, Listener* second) : mFirst(first), mSecond(second) {}

    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }

    void operator()(SPlaybackEvent e) override
    {
        if (mFirst)
            (*mFirst)(e);
        if (mSecond)
            (*mSecond)(e);
    }

private:
    Ref<Listener> mFirst;
    Ref<Listener> mSecond;
};

} // namespace Zorvanta
