/*
 * Keeps the list of listeners and turns the start, stop and loop calls of playback into
 * notifications for them, while get_interface hands out the object's facets by name.
 */
#include "looper/PatternPlayer.h"

#include <cstring>

void BasicPatternPlayer::AddLooperListener(Listener* listener)
{
    mListeners.add(listener);
}

bool BasicPatternPlayer::RemoveLooperListener(Listener* listener)
{
    return mListeners.removeLast(listener);
}

void BasicPatternPlayer::processStart(long)
{
    start_playing();
}

void BasicPatternPlayer::processStop(long)
{
    stop_playing();
}

void BasicPatternPlayer::processLoop(long from, long to)
{
    processStop(to);
    processStart(from);
}

void* BasicPatternPlayer::get_interface(const char* name)
{
    if (!name)
        return nullptr;
    // The casts matter because each base may sit at its own address: a caller must cast the void*
    // back to exactly the type it named.
    if (std::strcmp(name, "AbstractPatternPlayer") == 0)
        return static_cast<AbstractPatternPlayer*>(this);
    if (std::strcmp(name, "PatternPlayerNotifier") == 0)
        return static_cast<PatternPlayerNotifier*>(this);
    if (std::strcmp(name, "BasicPatternPlayer") == 0)
        return this;
    return nullptr;
}

void BasicPatternPlayer::disconnectListeners()
{
    for (Listener* l : mListeners.takeAll())
        l->disconnect();
}
