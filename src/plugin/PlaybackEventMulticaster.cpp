/*
 * Holds counted references to listeners and passes each playback event to them in turn.
 */
#include "plugin/PlaybackEventMulticaster.h"

#include <utility>

namespace plugin {

void PlaybackEventMulticaster::operator()(SPlaybackEvent e)
{
    for (size_t i = 0; i < mListeners.size(); ++i)
        (*mListeners[i])(e);
}

void PlaybackEventMulticaster::add(Listener* d)
{
    if (d)
        mListeners.emplace_back(d);
}

bool PlaybackEventMulticaster::remove(Listener* d)
{
    if (!d)
        return false;
    for (auto it = mListeners.begin(); it != mListeners.end(); ++it) {
        // Equality counts as well as identity, so a caller can remove a listener with a separately
        // made but equal delegate.
        if (it->get() == d || (*it)->equals_to(*d)) {
            // Keeps the reference until return, so a listener destroyed by its release goes only
            // after the list is consistent again.
            Zorvanta::Ref<Listener> dropped = std::move(*it);
            mListeners.erase(it);
            return true;
        }
    }
    return false;
}

Zorvanta::Ref<PlaybackEventMulticaster> PlaybackEventMulticaster::combine(PlaybackEventMulticaster* m, Listener* d)
{
    Zorvanta::Ref<PlaybackEventMulticaster> target = m ? Zorvanta::Ref<PlaybackEventMulticaster>(m)
                                                       : Zorvanta::Ref<PlaybackEventMulticaster>(new PlaybackEventMulticaster);
    target->add(d);
    return target;
}

} // namespace plugin
