/*
 * Answers interface lookups from a map of names to untyped pointers, logging each non-null name
 * before looking it up. The constructor fills the map with the host's own doubles, and a test can
 * then replace or clear entries. The notification sink is one of those doubles and calls its
 * listeners when told to go away.
 */
#include "editor/FakeEngineHost.h"

#include <algorithm>

namespace kvtest {

// --- FakeNotificationSink ---------------------------------------------------------------

void FakeNotificationSink::AddNotificationListener(Zorvanta::Ref<Zorvanta::Delegate> listener)
{
    AddDelegate(mListeners, listener.get());
}

void FakeNotificationSink::RemoveNotificationListener(Zorvanta::Ref<Zorvanta::Delegate> listener)
{
    RemoveDelegate(mListeners, listener.get());
}

void FakeNotificationSink::GoingAway()
{
    // The list is emptied before the calls, so a listener that removes itself meanwhile does not
    // disturb the loop, and a second GoingAway does not call the same ones again.
    DelegateList<Zorvanta::Delegate> listeners;
    listeners.swap(mListeners);
    for (auto& l : listeners)
        (*l)();
}

// --- FakeEngineHost ---------------------------------------------------------------------

FakeEngineHost::FakeEngineHost()
    : sampler(*new FakeSampler({"Electric Test::Clean", "Electric Test::Crunch"}))
    , mSampler(&sampler)
{
    Fill();
}

void FakeEngineHost::Fill()
{
    // Each pointer is cast to its interface before it becomes void*, since one object's interfaces
    // may lie at different addresses; the asker must cast back to that same type.
    Set("IQel", static_cast<IQel*>(&qel));
    Set("IGuitar", static_cast<IGuitar*>(&sampler));
    Set("ISampler", static_cast<ISampler*>(&sampler));
    Set("Sampler1", static_cast<IZorvantaSamplerEngine*>(&sampler));
    Set("GuitarUI::Knobs", static_cast<GuitarUI::Knobs*>(&knobs));
    Set("IZuruvovePars", static_cast<Zuruvove::IZuruvovePars*>(&joystick));
    Set("Zorvanta::INotificationSink", static_cast<Zorvanta::INotificationSink*>(&sink));
    Set("Zorvanta::MidiEffect", nullptr);
    Set("IUserChordMapsMan", nullptr);
    Set("IGuitarSynth", nullptr);
}

void FakeEngineHost::Set(const std::string& name, void* p)
{
    mTable[name] = p;
}

void FakeEngineHost::Clear()
{
    mTable.clear();
}

void* FakeEngineHost::get_interface(const char* name)
{
    if (!name)
        return nullptr;
    {
        std::lock_guard<std::mutex> hold(mLogLock);
        mAsked.emplace_back(name);
        mAll.emplace_back(name);
    }
    // Checked before the table, so Set cannot give this name an answer.
    if (std::string(name) == kUnanswered)
        return nullptr;
    auto it = mTable.find(name);
    return it == mTable.end() ? nullptr : it->second;
}

std::vector<std::string> FakeEngineHost::TakeAsked()
{
    std::lock_guard<std::mutex> hold(mLogLock);
    std::vector<std::string> out;
    out.swap(mAsked);
    return out;
}

int FakeEngineHost::Asked(const std::string& name) const
{
    std::lock_guard<std::mutex> hold(mLogLock);
    // Counts in mAll, which TakeAsked leaves alone: a name asked once before and once after a
    // TakeAsked gives 2.
    return static_cast<int>(std::count(mAll.begin(), mAll.end(), name));
}

void FakeEngineHost::OnEngineThread(const std::function<void()>& f, const char* name)
{
    FakeQel::OnThread(name, f);
}

} // namespace kvtest
