/*
 * Holds a table of parameter values in memory and routes a panel's ids either to it or to an IQel.
 * A change enters through SetPar, is clamped by Store and goes on to the listeners only if the
 * stored value moved. TestZuruvoveMaster picks the target by the kind of the id; once Join has run
 * it is a listener as well, so a change written through it comes back to it as an update.
 */
#include "editor/FakeZuruvove.h"

#include "editor/FakeQel.h"

#include <algorithm>

namespace kvtest {

using Zorvanta::Ref;
namespace zv = Zorvanta::Zuruvove;

void FakePatLib::remove(size_t index)
{
    if (index < mNames.size())
        mNames.erase(mNames.begin() + static_cast<long>(index));
}

Zuruvove::PickingPattern_ViewInfo FakePatLib::viewInfo(size_t index) const
{
    Zuruvove::PickingPattern_ViewInfo info;
    if (index < mNames.size())
        info.displayName = mNames[index].c_str();
    return info;
}

FakeZuruvovePars::FakeZuruvovePars() : mValues(Zuruvove::config::kParIdCount, 0) { ResetToDefaults(); }

void FakeZuruvovePars::ResetToDefaults()
{
    // Ids without a knob or not valid hold 0. The values go straight into the table, so a reset is
    // neither logged nor told to the listeners.
    for (int id = 0; id < Zuruvove::config::kParIdCount; ++id) {
        const MXKnobType* k = Zuruvove::BuiltInKnob(id);
        mValues[static_cast<size_t>(id)] = k && Zuruvove::par::IsValid(id) ? static_cast<int>(k->mDef) : 0;
    }
}

void FakeZuruvovePars::Store(Zuruvove::ParId id, int value)
{
    const MXKnobType* k = Zuruvove::par::IsValid(id) ? Zuruvove::BuiltInKnob(id) : nullptr;
    if (!k)
        return;
    // Out-of-range values are pulled to the nearest end: with a range of 0 to 5, a 9 is stored as
    // 5.
    mValues[static_cast<size_t>(id)] = std::clamp(value, static_cast<int>(k->mMin), static_cast<int>(k->mMax));
}

void FakeZuruvovePars::SetPar(Zuruvove::ParId id, int value)
{
    Record("SetPar " + std::to_string(id) + " " + std::to_string(value));
    // Compared after clamping, so asking for more than the maximum when the value is already there
    // notifies nobody. The log keeps the value asked for, the listeners get the one stored.
    const int before = GetPar(id);
    Store(id, value);
    const int after = GetPar(id);
    if (!Zuruvove::par::IsValid(id) || after == before)
        return;
    // Goes by index and reads the size anew on each pass, because a listener may change the list
    // while it is called; hold keeps that listener alive until its call returns.
    for (size_t i = 0; i < mListeners.size(); ++i) {
        Ref<Zuruvove::ParListener> hold = mListeners[i];
        (*hold)(id, after);
    }
}

int FakeZuruvovePars::GetPar(Zuruvove::ParId id) const
{
    return Zuruvove::par::IsValid(id) ? mValues[static_cast<size_t>(id)] : 0;
}

void FakeZuruvovePars::AddParsListener(Zuruvove::ParListener* listener) { AddDelegate(mListeners, listener); }

void FakeZuruvovePars::RemoveParsListener(Zuruvove::ParListener* listener)
{
    RemoveDelegate(mListeners, listener);
}

Zuruvove::IPatLib* FakeZuruvovePars::getPatLib_WithRefresh(bool refresh)
{
    Record(std::string("getPatLib_WithRefresh ") + (refresh ? "1" : "0"));
    refreshes += refresh ? 1 : 0;
    return &patterns;
}

Zuruvove::IZuruvoveParInfo* FakeZuruvovePars::copyParameterInfo(Zuruvove::ParId id) const
{
    Record("copyParameterInfo " + std::to_string(id));
    const MXKnobType* k = Zuruvove::par::IsValid(id) ? Zuruvove::BuiltInKnob(id) : nullptr;
    auto* info = new Zuruvove::ParameterInfo(k ? *k : MXKnobType {});
    // This reference belongs to the caller, who must release it.
    info->keepRef();
    return info;
}

void FakeZuruvovePars::SaveFactoryDefaults() { Record("SaveFactoryDefaults"); }

std::vector<std::string> FakeZuruvovePars::Take() { return std::exchange(mLog, {}); }

void FakeZuruvovePars::SetParOnThread(Zuruvove::ParId id, int value)
{
    // The lambda borrows id and value from this frame, so OnThread must not return before the call
    // is done.
    FakeQel::OnThread("fake-pars", [&] { SetPar(id, value); });
}

TestZuruvoveMaster::TestZuruvoveMaster(Zuruvove::IZuruvovePars* pars, IQel* engine) : mPars(pars), mEngine(engine) {}

TestZuruvoveMaster::~TestZuruvoveMaster()
{
    // The set holds this object without counting it (keepRef does nothing here), so a joined
    // master has to leave before it goes, and the set must outlive it.
    if (mJoined)
        mPars->RemoveParsListener(this);
}

void TestZuruvoveMaster::Join()
{
    mPars->AddParsListener(this);
    mJoined = true;
}

void TestZuruvoveMaster::SetPar(int pid, long value)
{
    switch (zv::ParType(pid)) {
    case zv::kJoystickPars: mPars->SetPar(zv::ParID(pid), static_cast<int>(value)); break;
    case zv::kEditorPars: mEngine->SetPar(static_cast<EQelPars>(zv::ParID(pid)), static_cast<int>(value)); break;
    default: break;
    }
}

long TestZuruvoveMaster::GetPar(int pid)
{
    switch (zv::ParType(pid)) {
    case zv::kJoystickPars: return mPars->GetPar(zv::ParID(pid));
    case zv::kEditorPars: return mEngine->GetPar(static_cast<EQelPars>(zv::ParID(pid)));
    default: return 0;
    }
}

Ref<Zuruvove::IZuruvoveParInfo> TestZuruvoveMaster::CopyParameterInfo(int pid) const
{
    Ref<Zuruvove::IZuruvoveParInfo> info;
    if (zv::ParType(pid) == zv::kJoystickPars) {
        const int id = zv::ParID(pid);
        if (!Zuruvove::par::IsValid(id))
            return info;
        Zuruvove::IZuruvoveParInfo* copy = mPars->copyParameterInfo(id);
        info = copy;
        // info has taken its own reference by now; this gives back the one copyParameterInfo
        // handed over.
        copy->releaseRef();
    } else if (zv::ParType(pid) == zv::kEditorPars) {
        IZVSSExParamInfo::Info i;
        if (mEngine->GetParInfo(static_cast<EQelPars>(zv::ParID(pid)), &i))
            info = new FakeParInfo(static_cast<long>(i.min), static_cast<long>(i.max), static_cast<long>(i.def));
    }
    return info;
}

} // namespace kvtest
