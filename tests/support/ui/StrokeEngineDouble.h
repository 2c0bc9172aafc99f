#pragma once
// The engine side of the stroke names in the UI tests: it keeps the listeners it is given
// (with a reference, as the engine does) and plays a stroke by calling each of them.

#include "ui/TooltipViewer.h"

#include <mutex>
#include <vector>

namespace kvtest {

class StrokeEngineDouble : public Zorvanta::StrokeNameSource {
public:
    void AddStrokeNameListener(Zorvanta::Delegate1<const char*>* l) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mListeners.emplace_back(l);
        ++adds;
    }
    void RemoveStrokeNameListener(Zorvanta::Delegate1<const char*>* l) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto it = mListeners.begin(); it != mListeners.end(); ++it) {
            if (it->get() == l) {
                mListeners.erase(it);
                break;
            }
        }
        ++removes;
    }
    // [audio] Tells every listener. Holds the lock only while it copies nothing: the
    // listeners are called under it, as the engine's audio path does with its try-lock.
    void Stroke(const char* name)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto& l : mListeners)
            (*l)(name);
    }
    std::size_t Listeners()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mListeners.size();
    }

    int adds = 0;
    int removes = 0;

private:
    std::mutex mMutex;
    std::vector<Zorvanta::Ref<Zorvanta::Delegate1<const char*>>> mListeners;
};

} // namespace kvtest
