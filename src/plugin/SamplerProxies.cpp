/*
 * Sits between callers and one or two samplers, translating instrument indexes and fanning calls
 * out to the engines. Every index a caller sees is a position in a filtered list that is refilled
 * when the count or the current instrument is asked for, so one of those calls has to come before
 * an index is used. With two samplers, a change notice from A leads to a search of B's list by
 * name, and the outcome is kept in one atomic flag that the event and render calls read. Writes
 * that must keep the pair alike go to both samplers, while reads and listeners use A alone.
 */
#include "plugin/SamplerProxies.h"

#include "plugin/Config.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace plugin {

namespace {

// Knob 1838 (QdMd): whether sampler B plays a twin.
constexpr int kKnobSecondSampler = 1838;

// The last byte of the name is forced to zero before the conversion, so a source that fills the
// whole array still yields a string that ends inside it.
std::string NameOf(IGuitar& guitar, int index)
{
    SInstrumentInfo info {};
    guitar.GetInstrumentInfo(index, info);
    info.name[SInstrumentInfo::kNameSize - 1] = 0;
    return info.name;
}

// The length must exceed two, so a bare " R" is not a twin of an empty name. For "Lead R" the size
// is 6 and the comparison starts at offset 4, on " R"; "Lead r" matches too, because case is
// ignored.
bool EndsInTwinMark(const std::string& name)
{
    return name.size() > 2 && strcasecmp(name.c_str() + name.size() - 2, " R") == 0;
}

} // namespace

// --- VisibleInstruments -------------------------------------------------------------------

int VisibleInstruments::Rebuild(IGuitar& source)
{
    const int count = source.GetNumInstruments();
    // Cleared before the count is checked, so a source with nothing to list leaves an empty map
    // rather than stale indexes.
    mIndexes.clear();
    if (count < 1)
        return count;
    for (int i = 0; i < count; ++i) {
        // With the " R" filter, a source list of "Lead", "Lead R", "Bass" gives mIndexes {0, 2}:
        // visible 1 is source 2, and source 1 has no visible index. Indexes are pushed in rising
        // order, so the visible list keeps the source's order.
        if (!mHidden(NameOf(source, i).c_str()))
            mIndexes.push_back(i);
    }
    return static_cast<int>(mIndexes.size());
}

int VisibleInstruments::ToSource(int visible) const
{
    // The cast to size_t happens only after the check against zero, so a negative index cannot
    // turn into a huge one.
    return visible >= 0 && visible < static_cast<int>(mIndexes.size()) ? mIndexes[static_cast<size_t>(visible)] : -1;
}

int VisibleInstruments::ToVisible(int source) const
{
    // A source with no current instrument may report a negative index; it maps to -1 without a
    // search.
    if (source < 0)
        return -1;
    const auto it = std::find(mIndexes.begin(), mIndexes.end(), source);
    return it == mIndexes.end() ? -1 : static_cast<int>(it - mIndexes.begin());
}

// --- SamplerProxy -------------------------------------------------------------------------

void SamplerProxy::SetParCapture(int par, bool capture)
{
    // Goes to the owner even when no target is set. The owner pointer is not checked, so it must
    // be valid for as long as the proxy is used.
    mOwner->SamplerSetParCapture(par, capture);
}

void SamplerProxy::SetPar(int par, int value)
{
    if (mTarget)
        mTarget->SetPar(par, value);
}

int SamplerProxy::GetPar(int par)
{
    // Without a target the value reads as 0, which a caller cannot tell from a real 0.
    return mTarget ? mTarget->GetPar(par) : 0;
}

bool SamplerProxy::GetParInfo(int par, Zorvanta::tagSamplerParamInfo* info, unsigned long size) const
{
    return mTarget && mTarget->GetParInfo(par, info, size);
}

bool SamplerProxy::IsCheckBox(int par) const
{
    return mTarget && mTarget->IsCheckBox(par);
}

void SamplerProxy::AddParChangedDelegate(Zorvanta::Delegate1<int>* d)
{
    // The delegate is handed to the current target and not remembered here. SetTarget does not
    // carry it over, so listeners have to be removed before a target is replaced and added again
    // afterwards.
    if (mTarget)
        mTarget->AddParChangedDelegate(d);
}

void SamplerProxy::RemoveParChangedDelegate(Zorvanta::Delegate1<int>* d)
{
    if (mTarget)
        mTarget->RemoveParChangedDelegate(d);
}

void SamplerProxy::AddAllParsChangedDelegate(Zorvanta::Delegate* d)
{
    if (mTarget)
        mTarget->AddAllParsChangedDelegate(d);
}

void SamplerProxy::RemoveAllParsChangedDelegate(Zorvanta::Delegate* d)
{
    if (mTarget)
        mTarget->RemoveAllParsChangedDelegate(d);
}

void SamplerProxy::SetState(int par, bool on)
{
    if (mTarget)
        mTarget->SetState(par, on);
}

bool SamplerProxy::GetState(int par)
{
    return mTarget && mTarget->GetState(par);
}

void SamplerProxy::Reset()
{
    if (mTarget)
        mTarget->Reset();
}

// --- IGuitarProxy -------------------------------------------------------------------------

bool IGuitarProxy::IsQuad(const char* name)
{
    // Matches anywhere in the name and is case-sensitive: "Lead Quad" is hidden, "Lead quad" is
    // not.
    return std::strstr(name, "Quad") != nullptr;
}

// The target is used without a null check by the forwarding methods, so it must be non-null and
// outlive the proxy.
IGuitarProxy::IGuitarProxy(IGuitar* target)
    : mTarget(target)
    , mVisible(&IGuitarProxy::IsQuad)
{
}

int IGuitarProxy::GetNumInstruments()
{
    // This refill is what gives meaning to the indexes passed to GetInstrumentInfo and
    // SetCurrentInstrument; they refer to the latest rebuild.
    return mVisible.Rebuild(*mTarget);
}

void IGuitarProxy::GetInstrumentInfo(int index, SInstrumentInfo& info)
{
    // An index outside the visible list, or any index before the first rebuild, reaches the target
    // as -1.
    mTarget->GetInstrumentInfo(mVisible.ToSource(index), info);
}

int IGuitarProxy::GetCurrentInstrument()
{
    // Rebuilt first because the source list may have changed since the last count. A hidden
    // current instrument then comes back as -1.
    mVisible.Rebuild(*mTarget);
    return mVisible.ToVisible(mTarget->GetCurrentInstrument());
}

int IGuitarProxy::SetCurrentInstrument(int index)
{
    return mTarget->SetCurrentInstrument(mVisible.ToSource(index));
}

void IGuitarProxy::AddCurInstrChangedDelegate(Zorvanta::Delegate* d)
{
    // The notice carries no index, so the target can call the listener directly; a listener that
    // needs the index should ask this proxy, which translates it.
    mTarget->AddCurInstrChangedDelegate(d);
}

void IGuitarProxy::RemoveCurInstrChangedDelegate(Zorvanta::Delegate* d)
{
    mTarget->RemoveCurInstrChangedDelegate(d);
}

void IGuitarProxy::EnumInstruments()
{
    // The visible map is not refreshed here; it follows at the next count or current-instrument
    // query.
    mTarget->EnumInstruments();
}

void IGuitarProxy::ForceEnumInstruments()
{
    mTarget->ForceEnumInstruments();
}

void IGuitarProxy::SetUIDelegate(UIDelegate* delegate)
{
    mTarget->SetUIDelegate(delegate);
}

bool IGuitarProxy::CanLocateBanks() const
{
    return mTarget->CanLocateBanks();
}

// --- DoubleSamplerProxy: choosing B's instrument --------------------------------------------

bool DoubleSamplerProxy::IsTwin(const char* name)
{
    return EndsInTwinMark(name);
}

DoubleSamplerProxy::DoubleSamplerProxy(ISamplerOwner* owner)
    : mOwner(owner)
    , mVisible(&DoubleSamplerProxy::IsTwin)
{
    // Both samplers are still null at this point, so the call only passes the inherited block size
    // to the base and sizes the work buffers to match.
    SetBlockSize(mBlockSize);
}

DoubleSamplerProxy::~DoubleSamplerProxy()
{
    // Removes the delegate from A's guitar, so A must still be alive here unless Disconnect,
    // SetSampler or Destroy has already dropped it. The samplers themselves are not destroyed.
    Disconnect();
}

void DoubleSamplerProxy::SetSampler(IZorvantaSamplerEngine* a, IZorvantaSamplerEngine* b)
{
    // Has to run before the pointers are replaced, since it unregisters from the old mGuitarA.
    Disconnect();
    mA = a;
    mB = b;
    mSamplerA = a ? a->GetISampler() : nullptr;
    mSamplerB = b ? b->GetISampler() : nullptr;
    mGuitarA = a ? a->GetIGuitar() : nullptr;
    mGuitarB = b ? b->GetIGuitar() : nullptr;
    if (mGuitarA) {
        // The delegate is kept in mFollow because the same object is needed to unregister it.
        // Registering does not choose B's instrument; that waits for A's next change notice or a
        // direct call to OnGuitarChanged.
        mFollow = Zorvanta::MemberDelegate(this, &DoubleSamplerProxy::OnGuitarChanged);
        mGuitarA->AddCurInstrChangedDelegate(mFollow);
    }
}

void DoubleSamplerProxy::Disconnect()
{
    // Clearing mFollow afterwards makes repeated calls harmless, which matters because SetSampler,
    // Destroy and the destructor all come through here.
    if (mGuitarA && mFollow)
        mGuitarA->RemoveCurInstrChangedDelegate(mFollow);
    mFollow = nullptr;
}

void DoubleSamplerProxy::OnGuitarChanged()
{
    if (!mGuitarA || !mGuitarB)
        return;
    // This is A's own source index, not a visible one, so it is valid for NameOf and for the
    // fallback at the end.
    const int current = mGuitarA->GetCurrentInstrument();
    // No instrument on A means no twin: B drops out of processing and keeps whatever instrument it
    // had.
    if (current < 0) {
        mUseSecond.store(false);
        mOwner->SetQBPar(kKnobSecondSampler, 0);
        return;
    }
    const std::string name = NameOf(*mGuitarA, current);
    const int count = mGuitarB->GetNumInstruments();
    for (int i = 0; i < count; ++i) {
        const std::string twin = NameOf(*mGuitarB, i);
        // The twin must be A's exact name plus two characters. For "Lead" (4) the candidate "Lead
        // R" (6) passes: the first 4 characters match, and the rest is the mark. The base name is
        // compared with case, the mark without, so "lead R" fails and "Lead r" passes.
        if (twin.size() == name.size() + 2 && twin.compare(0, name.size(), name) == 0 && EndsInTwinMark(twin)) {
            // B is switched to the twin before the flag goes up, so events and rendering are not
            // directed to B until the selection call has returned.
            mGuitarB->SetCurrentInstrument(i);
            mUseSecond.store(true);
            mOwner->SetQBPar(kKnobSecondSampler, 1);
            return;
        }
    }
    // The reverse order of the twin case: the flag goes down first, and only then is B moved to
    // A's index.
    mUseSecond.store(false);
    mOwner->SetQBPar(kKnobSecondSampler, 0);
    mGuitarB->SetCurrentInstrument(current);
}

// --- DoubleSamplerProxy: ISampler ---------------------------------------------------------

void DoubleSamplerProxy::SetParCapture(int par, bool capture)
{
    mOwner->SamplerSetParCapture(par, capture);
}

void DoubleSamplerProxy::SetPar(int par, int value)
{
    // B is written even while it is silent, so its parameters already agree with A's when a twin
    // instrument brings it in.
    if (mSamplerA)
        mSamplerA->SetPar(par, value);
    if (mSamplerB)
        mSamplerB->SetPar(par, value);
}

int DoubleSamplerProxy::GetPar(int par)
{
    // A answers for the pair, as SetPar and SetState write both.
    return mSamplerA ? mSamplerA->GetPar(par) : 0;
}

bool DoubleSamplerProxy::GetParInfo(int par, Zorvanta::tagSamplerParamInfo* info, unsigned long size) const
{
    return mSamplerA && mSamplerA->GetParInfo(par, info, size);
}

bool DoubleSamplerProxy::IsCheckBox(int par) const
{
    return mSamplerA && mSamplerA->IsCheckBox(par);
}

void DoubleSamplerProxy::AddParChangedDelegate(Zorvanta::Delegate1<int>* d)
{
    // Listening to A alone gives one source of notices for a write that reaches both samplers.
    if (mSamplerA)
        mSamplerA->AddParChangedDelegate(d);
}

void DoubleSamplerProxy::RemoveParChangedDelegate(Zorvanta::Delegate1<int>* d)
{
    if (mSamplerA)
        mSamplerA->RemoveParChangedDelegate(d);
}

void DoubleSamplerProxy::AddAllParsChangedDelegate(Zorvanta::Delegate* d)
{
    if (mSamplerA)
        mSamplerA->AddAllParsChangedDelegate(d);
}

void DoubleSamplerProxy::RemoveAllParsChangedDelegate(Zorvanta::Delegate* d)
{
    if (mSamplerA)
        mSamplerA->RemoveAllParsChangedDelegate(d);
}

void DoubleSamplerProxy::SetState(int par, bool on)
{
    if (mSamplerA)
        mSamplerA->SetState(par, on);
    if (mSamplerB)
        mSamplerB->SetState(par, on);
}

bool DoubleSamplerProxy::GetState(int par)
{
    return mSamplerA && mSamplerA->GetState(par);
}

void DoubleSamplerProxy::Reset()
{
    if (mSamplerA)
        mSamplerA->Reset();
    if (mSamplerB)
        mSamplerB->Reset();
}

// --- DoubleSamplerProxy: IGuitar ----------------------------------------------------------

int DoubleSamplerProxy::GetNumInstruments()
{
    // The list is built from A. B's list is only searched by name in OnGuitarChanged.
    return mGuitarA ? mVisible.Rebuild(*mGuitarA) : 0;
}

void DoubleSamplerProxy::GetInstrumentInfo(int index, SInstrumentInfo& info)
{
    if (mGuitarA)
        mGuitarA->GetInstrumentInfo(mVisible.ToSource(index), info);
}

int DoubleSamplerProxy::GetCurrentInstrument()
{
    if (!mGuitarA)
        return -1;
    mVisible.Rebuild(*mGuitarA);
    // When A plays a twin directly, its index is hidden and the result is -1.
    return mVisible.ToVisible(mGuitarA->GetCurrentInstrument());
}

int DoubleSamplerProxy::SetCurrentInstrument(int index)
{
    // B is not touched here. A's change notice runs OnGuitarChanged, which picks B's instrument.
    return mGuitarA ? mGuitarA->SetCurrentInstrument(mVisible.ToSource(index)) : 0;
}

void DoubleSamplerProxy::AddCurInstrChangedDelegate(Zorvanta::Delegate* d)
{
    if (mGuitarA)
        mGuitarA->AddCurInstrChangedDelegate(d);
}

void DoubleSamplerProxy::RemoveCurInstrChangedDelegate(Zorvanta::Delegate* d)
{
    if (mGuitarA)
        mGuitarA->RemoveCurInstrChangedDelegate(d);
}

void DoubleSamplerProxy::EnumInstruments()
{
    if (mGuitarA)
        mGuitarA->EnumInstruments();
}

void DoubleSamplerProxy::ForceEnumInstruments()
{
    if (mGuitarA)
        mGuitarA->ForceEnumInstruments();
}

void DoubleSamplerProxy::SetUIDelegate(UIDelegate* delegate)
{
    if (mGuitarA)
        mGuitarA->SetUIDelegate(delegate);
}

bool DoubleSamplerProxy::CanLocateBanks() const
{
    return mGuitarA && mGuitarA->CanLocateBanks();
}

// --- DoubleSamplerProxy: the soft synth -----------------------------------------------------

void DoubleSamplerProxy::Suspend()
{
    // A stops first here and starts last in Resume, so with both present B is running whenever A
    // is.
    if (mA)
        mA->Suspend();
    if (mB)
        mB->Suspend();
}

void DoubleSamplerProxy::Resume()
{
    if (mB)
        mB->Resume();
    if (mA)
        mA->Resume();
}

void DoubleSamplerProxy::Destroy()
{
    // Must come before A is destroyed, because it calls into A's guitar.
    Disconnect();
    if (mA)
        mA->Destroy();
    if (mB)
        mB->Destroy();
    // With the pointers cleared, later calls take their null branches and the destructor finds
    // nothing to unregister.
    mA = mB = nullptr;
    mSamplerA = mSamplerB = nullptr;
    mGuitarA = mGuitarB = nullptr;
    // The buffers are empty from here on, so samplers set later need a SetBlockSize call before B
    // can render in 64-bit.
    mWork64 = {};
}

void DoubleSamplerProxy::SetSampleRate(float rate)
{
    IZorvantaSoftSynth::SetSampleRate(rate);
    if (mA)
        mA->SetSampleRate(rate);
    if (mB)
        mB->SetSampleRate(rate);
}

void DoubleSamplerProxy::SetBlockSize(int frames)
{
    // A size of 0 would keep the block loop in Process64BitReplacing from advancing, and a
    // negative one would become a huge buffer size in the cast below.
    if (frames < 1)
        return;
    IZorvantaSoftSynth::SetBlockSize(frames);
    if (mA)
        mA->SetBlockSize(frames);
    if (mB)
        mB->SetBlockSize(frames);
    // One stretch of frames per channel, laid end to end: 512 frames give 1024 doubles, with
    // channel 1 starting at 512. The assignment may reallocate, so it must not overlap a 64-bit
    // render that is using the buffers.
    mWork64.assign(static_cast<size_t>(frames) * kOutputsPerSampler, 0.0);
}

void DoubleSamplerProxy::ProcessEvent(const char* message, int deltaFrames)
{
    if (mA)
        mA->ProcessEvent(message, deltaFrames);
    // B receives the same message at the same offset, but only while it plays a twin; otherwise it
    // would sound A's fallback instrument index.
    if (mB && UsesSecond())
        mB->ProcessEvent(message, deltaFrames);
}

void DoubleSamplerProxy::ProcessReplacing(float** outputs, int frames)
{
    if (!mA)
        return;
    // A overwrites the outputs and B then adds to them. The order cannot be swapped, or A would
    // erase B's sound. Without A the outputs are left untouched.
    mA->ProcessReplacing(outputs, frames);
    if (mB && UsesSecond())
        mB->Process(outputs, frames);
}

void DoubleSamplerProxy::Process(float** outputs, int frames)
{
    if (!mA)
        return;
    // Both calls add here, so what the outputs already held is kept.
    mA->Process(outputs, frames);
    if (mB && UsesSecond())
        mB->Process(outputs, frames);
}

void DoubleSamplerProxy::Process64BitReplacing(double** outputs, int frames)
{
    if (!mA)
        return;
    mA->Process64BitReplacing(outputs, frames);
    if (!mB || !UsesSecond())
        return;
    // B has no adding double path: it renders into the work buffers, block by block.
    const int block = mBlockSize;
    // The host may ask for more frames than the work buffers hold, so B is rendered in pieces.
    // With a block of 512 and 1200 frames the passes take 512, 512 and 176.
    for (int done = 0; done < frames; done += block) {
        const int n = std::min(block, frames - done);
        double* work[kOutputsPerSampler];
        for (int c = 0; c < kOutputsPerSampler; ++c)
            work[c] = mWork64.data() + static_cast<size_t>(c) * static_cast<size_t>(block);
        // B writes at the start of the work buffers on each pass; only the position in the outputs
        // moves on, by done.
        mB->Process64BitReplacing(work, n);
        for (int c = 0; c < kOutputsPerSampler; ++c) {
            double* out = outputs[c] + done;
            for (int i = 0; i < n; ++i)
                out[i] += work[c][i];
        }
    }
}

void DoubleSamplerProxy::GetState(Zorvanta::OutputRandomAccessStream* stream)
{
    // B's settings are not stored, since SetState rebuilds them from A.
    if (mA)
        mA->GetState(stream);
}

void DoubleSamplerProxy::SetState(Zorvanta::InputRandomAccessStream* stream)
{
    if (!mA)
        return;
    // A must load first, because the loop below reads the restored values back from it. B's
    // instrument is not copied there; OnGuitarChanged chooses it.
    mA->SetState(stream);
    if (!mSamplerA || !mSamplerB)
        return;
    for (int par = 0; par < ISampler::kParCount; ++par) {
        mSamplerB->SetPar(par, mSamplerA->GetPar(par));
        mSamplerB->SetState(par, mSamplerA->GetState(par));
    }
}

void DoubleSamplerProxy::SetCurrentProcessLevel(ZVSS_CPL level)
{
    if (mA)
        mA->SetCurrentProcessLevel(level);
    if (mB)
        mB->SetCurrentProcessLevel(level);
}

bool DoubleSamplerProxy::SetProcessPrecision(ZVSS_PCSN precision)
{
    // If A refuses, B is not asked. The result is true only when both samplers are present and
    // accept.
    if (!mA || !mA->SetProcessPrecision(precision))
        return false;
    return mB && mB->SetProcessPrecision(precision);
}

int DoubleSamplerProxy::SetMaxOutputs(int)
{
    int outputs = 0;
    // With both samplers answering 2 the sum is 4; with A alone it is 2.
    if (mA)
        outputs += mA->SetMaxOutputs(kOutputsPerSampler);
    if (mB)
        outputs += mB->SetMaxOutputs(kOutputsPerSampler);
    return outputs;
}

// The rest goes to A.

void DoubleSamplerProxy::GetEditorSize(int& width, int& height)
{
    // Set first so that the caller gets 0 by 0, not uninitialised values, when there is no A.
    width = height = 0;
    if (mA)
        mA->GetEditorSize(width, height);
}

bool DoubleSamplerProxy::OpenEditor(void* parent)
{
    return mA && mA->OpenEditor(parent);
}

bool DoubleSamplerProxy::CloseEditor()
{
    return mA && mA->CloseEditor();
}

void DoubleSamplerProxy::DrawEditor(ERect* rect)
{
    if (mA)
        mA->DrawEditor(rect);
}

int DoubleSamplerProxy::MouseEditor(int x, int y)
{
    return mA ? mA->MouseEditor(x, y) : 0;
}

const char* DoubleSamplerProxy::CompanyName()
{
    return mA ? mA->CompanyName() : IZorvantaSoftSynth::CompanyName();
}

const char* DoubleSamplerProxy::ProductName()
{
    return mA ? mA->ProductName() : "";
}

int DoubleSamplerProxy::ProductVersion()
{
    return mA ? mA->ProductVersion() : 0;
}

uint32_t DoubleSamplerProxy::ProductID()
{
    return mA ? mA->ProductID() : 0;
}

const char* DoubleSamplerProxy::OutputName()
{
    return mA ? mA->OutputName() : "";
}

int DoubleSamplerProxy::MaxDataSize()
{
    return mA ? mA->MaxDataSize() : 0;
}

int DoubleSamplerProxy::GetParamNum()
{
    // Reporting no parameters without A leaves a caller nothing to index.
    return mA ? mA->GetParamNum() : 0;
}

float DoubleSamplerProxy::GetParam(int index)
{
    return mA ? mA->GetParam(index) : 0.0f;
}

void DoubleSamplerProxy::SetParam(int index, float value)
{
    if (mA)
        mA->SetParam(index, value);
}

void DoubleSamplerProxy::GetParamLabel(int index, char* text, int size)
{
    // The base class handles the text when A is absent, so the call is still answered; the display
    // and name calls do the same.
    if (mA)
        mA->GetParamLabel(index, text, size);
    else
        IZorvantaSoftSynth::GetParamLabel(index, text, size);
}

void DoubleSamplerProxy::GetParamDisplay(int index, char* text, int size)
{
    if (mA)
        mA->GetParamDisplay(index, text, size);
    else
        IZorvantaSoftSynth::GetParamDisplay(index, text, size);
}

void DoubleSamplerProxy::GetParamName(int index, char* text, int size)
{
    if (mA)
        mA->GetParamName(index, text, size);
    else
        IZorvantaSoftSynth::GetParamName(index, text, size);
}

void* DoubleSamplerProxy::QueryExtendedInterface(IZVSSExID id)
{
    return mA ? mA->QueryExtendedInterface(id) : nullptr;
}

} // namespace plugin
