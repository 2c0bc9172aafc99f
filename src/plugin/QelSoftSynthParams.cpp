// The soft-synth object's host parameters: conversions, names and texts, the parameter
// descriptions, the notifications to the host with capture, the accent thresholds kept in
// order, the knob-changed registry and the mirror between the controller-effect knobs and
// the Joystick mode's parameters.
#include "plugin/QelSoftSynth.h"

#include "base/LogFile.h"
#include "base/RealTime.h"
#include "base/UsageLog.h"
#include "joystick/Zuruvove.h"
#include "plugin/HostParams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

using namespace plugin::config;
using plugin::HostPar;
using plugin::HostParRecord;

namespace Zorvanta {

namespace {

// Sampler parameters whose order the accent thresholds keep: low, high.
constexpr int kSamplerAccentLow = 5;
constexpr int kSamplerAccentHigh = 6;
// Editor parameters with texts of their own here.
constexpr int kQelBassRangeUp = 78;
constexpr int kQelBassRangeDown = 86;
// Knobs the pitch-bend range follows.
constexpr long kBendKnobs[] = {641, 634, 642};
constexpr int kElectricModeTwelve = 2;

// Indexed by the wah mode, 0 to 3. The host value of that parameter is the mode divided by 3.
const char* const kWahTexts[] = {"MidiCC", "Auto(+)", "Auto(-)", "Modulation"};

// Copies text into a buffer of size bytes, cut and terminated; nothing for no room.
void CopyText(const char* text, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    // A null text counts as empty. One byte is held back for the terminator, so a buffer of 12
    // takes at most 11 characters.
    const size_t n = std::min(std::strlen(text ? text : ""), static_cast<size_t>(size - 1));
    if (n)
        std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

void Empty(char* buffer, int size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
}

// Finds the host parameter of a manual effect slot. A slot can have two records, one for its
// switch and one for its value, and isSwitch picks between them. The result is -1 when the table
// has none.
int HostIndexOfManual(int slot, bool isSwitch)
{
    for (int i = 0; i < kHostParams; ++i) {
        const HostParRecord& r = plugin::gPars[i];
        if (r.kind == plugin::kHostManualFx && r.target == slot && (r.isSwitch != 0) == isSwitch)
            return i;
    }
    return -1;
}

// Entry n of a comma-separated list, at most 31 characters; false when the list is shorter.
bool ListEntry(const char* list, int n, char* out)
{
    // Skips n commas, then copies up to the next comma or the end. For entry 1 of "Off,Soft,Hard"
    // p stops at "Soft,Hard" and four characters are copied. out needs room for 32 bytes.
    const char* p = list;
    for (int i = 0; i < n; ++i) {
        p = std::strchr(p, ',');
        if (!p)
            return false;
        ++p;
    }
    const char* end = std::strchr(p, ',');
    const size_t len = std::min<size_t>(end ? static_cast<size_t>(end - p) : std::strlen(p), 31);
    std::memcpy(out, p, len);
    out[len] = 0;
    return true;
}

float Limit01(float value)
{
    if (!(value > 0.0f))
        return 0.0f; // NaN too
    return value > 1.0f ? 1.0f : value;
}

} // namespace

// The range of a record: minimum and maximum after the overrides, and the target's own
// minimum, which stays the offset.
struct HostRange {
    int min = 0;
    int max = 0;
    int own = 0;
    // For a target running from 1 to 5 the span is 4: host value 0.5 scales to 2 + 1 = 3, and
    // Fraction(3) gives 0.5 again.
    int Span() const { return max - min; }
    // The target's value of a host value in 0..1; the minimum when the span is empty.
    int Scale(float v) const { return Span() == 0 ? min : static_cast<int>(std::lround(Span() * v)) + own; }
    // The host value of a target's value; 0 when the span is empty.
    float Fraction(int value) const
    {
        // Scale rounds to whole steps, so a value need not come back as it was sent. With a range
        // of 0 to 4, 0.3 becomes 1 and is read back as 0.25.
        return Span() == 0 ? 0.0f : static_cast<float>(value - own) / static_cast<float>(Span());
    }
};

namespace {

// A record replaces a limit only when its flag is set, so 0 can be a real override. The offset
// stays the min passed in, whatever the record says.
HostRange ApplyOverrides(const HostParRecord& r, int min, int max)
{
    HostRange range;
    range.own = min;
    range.min = (r.overrides & plugin::kOverrideMin) ? r.min : min;
    range.max = (r.overrides & plugin::kOverrideMax) ? r.max : max;
    return range;
}

bool SamplerInfo(ISampler* sampler, int target, tagSamplerParamInfo& info)
{
    return sampler && sampler->GetParInfo(target, &info, sizeof info);
}

// A sampler record's target: the sampler, the parameter's description, and whether the
// record is the switch of a switchable parameter (its state rather than its value).
struct SamplerTarget {
    ISampler* sampler = nullptr;
    tagSamplerParamInfo info {};
    bool state = false;
};

bool FindSamplerTarget(ISampler* sampler, const HostParRecord& r, SamplerTarget& t)
{
    if (!SamplerInfo(sampler, r.target, t.info))
        return false;
    t.sampler = sampler;
    // A switch record whose parameter is not switchable is treated as a plain value, so both
    // conditions must hold before GetState and SetState are used.
    t.state = r.isSwitch && t.info.switchable;
    return true;
}

} // namespace

// --- The render thread ------------------------------------------------------------------

class QelSoftSynth::HostCall {
public:
    // Marks the calling thread as an audio thread for as long as this object lives, when the host
    // calls on the render thread outside of any audio scope. Code below can then rely on
    // IsAudioThread, for example to leave out traces.
    explicit HostCall(const QelSoftSynth& synth)
    {
        // Host functions call each other, as getInfo does with GetParamName. The inner object
        // finds the scope already open and opens none, so the outermost one ends it.
        if (!IsAudioThread() && synth.OnRenderThread())
            mAudio.emplace();
    }
    // True when this call made the thread an audio thread (not already inside a scope).
    bool Opened() const { return mAudio.has_value(); }

private:
    std::optional<AudioThreadScope> mAudio;
};

// Remembers a value that could not be applied at once. A parameter takes one place in the order
// list however often it is set, so the list cannot outgrow the number of parameters. Setting 3 to
// 0.2, 5 to 0.7 and 3 to 0.9 leaves the order 3, 5 with the values 0.9 and 0.7.
void QelSoftSynth::KeepParam(int index, float value)
{
    if (!HostPar(index))
        return;
    const auto i = static_cast<size_t>(index);
    mKeptParams[i] = value;
    if (!mKeptParamWaiting[i]) {
        mKeptParamWaiting[i] = true;
        mKeptParamOrder[mKeptParamCount++] = index;
    }
}

// Applies the kept values in the order in which their parameters first arrived. It takes no lock
// itself, so the caller must already hold what SetParam tries to get before it calls ApplyParam.
void QelSoftSynth::ApplyKeptParams()
{
    const int count = mKeptParamCount;
    mKeptParamCount = 0;
    for (int k = 0; k < count; ++k) {
        const auto i = static_cast<size_t>(mKeptParamOrder[k]);
        // Cleared before the value is applied, so that the parameter can be queued anew from this
        // point on.
        mKeptParamWaiting[i] = false;
        ApplyParam(mKeptParamOrder[k], mKeptParams[i]);
    }
}

// --- The host callback -------------------------------------------------------------------

void QelSoftSynth::TellHost(int par, int event)
{
    // The callers use event 0 to open a gesture, 1 to report a value and 2 to close the gesture.
    // Indexes outside the table are dropped here, so callers may pass on a failed lookup.
    if (par >= 0 && par < kHostParams && mHostCallback)
        mHostCallback(par, event, mHostCallbackData);
}

// --- Values ---------------------------------------------------------------------------------

int QelSoftSynth::GetParamNum()
{
    return kHostParams;
}

// Reads the target and converts it to the host's scale. ApplyParam compares against the same
// reading, so a change here also alters which host writes count as changes.
float QelSoftSynth::ParamValue(int index)
{
    const HostParRecord* r = HostPar(index);
    if (!r)
        return 0.0f;
    switch (r->kind) {
    case plugin::kHostSamplerPar: {
        SamplerTarget t;
        if (!FindSamplerTarget(GetISampler(), *r, t))
            return 0.0f;
        if (t.state)
            return t.sampler->GetState(r->target) ? 1.0f : 0.0f;
        return ApplyOverrides(*r, t.info.minimum, t.info.maximum).Fraction(t.sampler->GetPar(r->target));
    }
    case plugin::kHostQelPar: {
        const EQelPars p = static_cast<EQelPars>(r->target);
        const HostRange range = ApplyOverrides(*r, GetParMinVal(p), GetParMaxVal(p));
        int value = GetPar(p);
        // Only mode 1 reads as on. The mode 3 that PlayPattern sets is reported to the host as 0.
        if (p == kQelPatternMode)
            return value == 1 ? 1.0f : 0.0f;
        if (p == kQelMode) {
            // A mode the host cannot name (the Joystick modes) reports the one to return to.
            if (value < range.min || value > range.max)
                value = static_cast<int>(Knob(kKnobModeReturn));
            if (range.Span() == 0)
                return static_cast<float>(range.min);
        }
        return range.Fraction(value);
    }
    case plugin::kHostManualFx: {
        if (r->isSwitch)
            return FxManual_IsOn(r->target) ? 1.0f : 0.0f;
        // The four wah modes are spread over 0..1, so mode 2 reads as 0.667.
        const int v = FxManual_Value(r->target, 0);
        const float value = static_cast<float>(v) / 3.0f;
        if (!IsAudioThread())
            zv_trace("FxManual value >> %d >> %f\n", v, static_cast<double>(value));
        return value;
    }
    default:
        return 0.0f;
    }
}

float QelSoftSynth::GetParam(int index)
{
    const HostCall call(*this);
    return ParamValue(index);
}

// Applies the value directly unless this call has just opened the audio scope. In that case the
// thread must not wait: both locks are only tried, and when either is busy the value is kept for
// ApplyKeptParams.
void QelSoftSynth::SetParam(int index, float value)
{
    const HostCall call(*this);
    if (!call.Opened()) {
        ApplyParam(index, value);
        return;
    }
    // Between blocks on the render thread: what a host event needs, only tried.
    CriticalSectionTryLock state(mStateLock);
    if (!state.held()) {
        KeepParam(index, value);
        return;
    }
    // Taken after the state lock. Both are held until the function returns, so ApplyParam runs
    // entirely under them.
    GuitarEngine::AudioSection engine(mEngine);
    if (!engine) {
        KeepParam(index, value);
        return;
    }
    ApplyParam(index, value);
}

// Nothing is written when the target already reads as the given value, which ends the echo of a
// host that sends back what it was told. NaN equals nothing, so it passes this test and Limit01
// turns it into 0.
void QelSoftSynth::ApplyParam(int index, float value)
{
    const HostParRecord* r = HostPar(index);
    if (!r || ParamValue(index) == value)
        return;
    const float v = Limit01(value);
    switch (r->kind) {
    case plugin::kHostSamplerPar: {
        SamplerTarget t;
        if (!FindSamplerTarget(GetISampler(), *r, t))
            return;
        if (t.state) {
            t.sampler->SetState(r->target, v >= 0.5f);
            return;
        }
        // A value that is missing its sampler or its description was already turned away above, so
        // the limits used here come from the sampler itself.
        t.sampler->SetPar(r->target, ApplyOverrides(*r, t.info.minimum, t.info.maximum).Scale(v));
        return;
    }
    case plugin::kHostQelPar: {
        const EQelPars p = static_cast<EQelPars>(r->target);
        const int scaled = ApplyOverrides(*r, GetParMinVal(p), GetParMaxVal(p)).Scale(v);
        // The mode is written only when the host's choice differs from what it now reads as. A
        // pattern running in mode 3 counts as off, so a value that scales to 0 does not disturb
        // it.
        if (p == kQelPatternMode) {
            if ((scaled == 1) != (GetPar(p) == 1))
                SetPar(p, scaled != 0 ? 1 : 0);
            return;
        }
        SetPar(p, scaled);
        return;
    }
    case plugin::kHostManualFx: {
        if (r->isSwitch) {
            FxManual_SetOn(r->target, v >= 0.5f);
            return;
        }
        // Inverse of the division by 3 in ParamValue: 0.667 gives 2, and 0.5 gives 1.5, which
        // rounds to 2.
        const int scaled = static_cast<int>(std::lround(3.0f * v));
        if (!IsAudioThread())
            zv_trace("FxManual setValue: %d << %f\n", scaled, static_cast<double>(value));
        // This reaches the override in this class, which tells the host about the change in turn.
        FxManual_SetValue(r->target, 0, scaled);
        return;
    }
    default:
        return;
    }
}

// The range test has to come first because the controller indexes a table. Controllers that the
// engine uses for its wah-wah are not mapped to a host parameter and give -1.
int QelSoftSynth::Ctrl2Par(int controller)
{
    if (controller < 0 || controller > 127 || mEngine.IsWahWahCtrl(controller))
        return -1;
    return plugin::HostLookups().byController[controller];
}

int QelSoftSynth::Controller2Param(int controller)
{
    return Ctrl2Par(controller);
}

// --- Names and texts ----------------------------------------------------------------------

void QelSoftSynth::GetParamName(int index, char* text, int size)
{
    const HostCall call(*this);
    if (!text || size <= 0)
        return;
    const HostParRecord* r = HostPar(index);
    if (!r) {
        Empty(text, size);
        return;
    }
    // These two names win over the one in the record. After them comes the record's own name, and
    // only a record without one asks the editor parameter or the sampler.
    if (r->kind == plugin::kHostQelPar && r->target == kQelBassRangeUp)
        CopyText("BassRngUp", text, size);
    else if (r->kind == plugin::kHostQelPar && r->target == kQelBassRangeDown)
        CopyText("BassRngDn", text, size);
    else if (r->name[0])
        CopyText(r->name, text, size);
    else if (r->kind == plugin::kHostQelPar)
        GetParName(r->target, text, size);
    else if (r->kind == plugin::kHostSamplerPar) {
        tagSamplerParamInfo info {};
        if (SamplerInfo(GetISampler(), r->target, info)) {
            // One byte longer than the sampler's field and zeroed, so the name is terminated even
            // when it fills the whole field.
            char name[sizeof info.name + 1] = {};
            std::memcpy(name, info.name, sizeof info.name);
            CopyText(name, text, size);
        }
    }
    // Ends the text inside the buffer whatever the functions above have written.
    text[size - 1] = 0;
}

void QelSoftSynth::GetParamLabel(int index, char* text, int size)
{
    const HostCall call(*this);
    if (!text || size <= 0)
        return;
    // Emptied first, so switches and parameters without a unit leave an empty label rather than
    // old contents.
    Empty(text, size);
    const HostParRecord* r = HostPar(index);
    if (!r || r->isSwitch)
        return;
    if (r->kind == plugin::kHostQelPar) {
        GetParLabel(r->target, text, size);
    } else if (r->kind == plugin::kHostSamplerPar) {
        tagSamplerParamInfo info {};
        if (SamplerInfo(GetISampler(), r->target, info))
            CopyText(info.unit, text, size);
    }
}

void QelSoftSynth::GetParamDisplay(int index, char* text, int size)
{
    const HostCall call(*this);
    if (!text || size <= 0)
        return;
    Empty(text, size);
    const HostParRecord* r = HostPar(index);
    if (!r)
        return;
    const auto size_t_size = static_cast<size_t>(size);
    switch (r->kind) {
    case plugin::kHostSamplerPar: {
        SamplerTarget t;
        if (!FindSamplerTarget(GetISampler(), *r, t))
            return;
        if (t.state) {
            CopyText(t.sampler->GetState(r->target) ? "on" : "off", text, size);
            return;
        }
        const int value = t.sampler->GetPar(r->target);
        // The scale is the divisor for the display and also picks the decimals: 25 at scale 10
        // shows "2.5", 250 at scale 100 shows "2.50", and a scale of 1 or less shows the plain
        // number.
        const int s = t.info.scale;
        if (s > 10)
            std::snprintf(text, size_t_size, "%2.2f", static_cast<double>(value) / s);
        else if (s > 1)
            std::snprintf(text, size_t_size, "%2.1f", static_cast<double>(value) / s);
        else
            std::snprintf(text, size_t_size, "%d", value);
        return;
    }
    case plugin::kHostQelPar: {
        const int value = GetPar(static_cast<EQelPars>(r->target));
        if (r->target == kQelBassRangeDown) {
            // The note is the low E lowered by value semitones: 4 below E1 is C1, and in mode 2 of
            // the electric knob 5 below E0 is B-1. In that mode only 0, 5 and 12 have a text.
            // Otherwise values outside 1 to 4 show E1.
            const char* shown;
            if (Knob(kKnobElectric) == kElectricModeTwelve)
                shown = value == 0 ? "E0" : value == 5 ? "B-1" : value == 12 ? "E-1" : "";
            else
                shown = value == 4 ? "C1" : value == 3 ? "C#1" : value == 2 ? "D1" : value == 1 ? "D#1" : "E1";
            CopyText(shown, text, size);
        } else if (r->target == kQelPatternMode) {
            // Shows the 0 or 1 the host knows instead of the raw mode, so mode 3 appears as 0.
            std::snprintf(text, size_t_size, "%d", static_cast<int>(ParamValue(index)));
        } else {
            GetParDisplay(r->target, text, size);
        }
        return;
    }
    case plugin::kHostManualFx:
        if (r->isSwitch) {
            CopyText(FxManual_IsOn(r->target) ? "on" : "off", text, size);
        } else {
            const int v = FxManual_Value(r->target, 0);
            CopyText(v >= 0 && v < 4 ? kWahTexts[v] : "---", text, size);
        }
        return;
    default:
        return;
    }
}

// --- Descriptions -----------------------------------------------------------------------------

bool QelSoftSynth::getInfo(int i, Info* info)
{
    const HostCall call(*this);
    const HostParRecord* r = HostPar(i);
    if (!r || !info)
        return false;
    switch (r->kind) {
    case plugin::kHostSamplerPar: {
        tagSamplerParamInfo s {};
        if (!SamplerInfo(GetISampler(), r->target, s))
            return false;
        // The same test as in FindSamplerTarget, so the description matches how the value is read
        // and written.
        if (r->isSwitch && s.switchable) {
            info->type = Info::kSwitch;
            info->min = 0.0f;
            info->max = 1.0f;
            info->def = s.defState ? 1.0f : 0.0f;
            break;
        }
        // Turns raw sampler steps into the units shown to the host. Raw 10 at scale 2 gives 10,
        // raw 20 at scale 3 gives 4, and raw 25 gives 2.5 at scale 10 but 250 at scale 20.
        const auto convert = [&](int x) -> float {
            switch (s.scale) {
            case 2:
                return std::pow(10.0f, static_cast<float>(x) / 10.0f);
            case 3:
                return std::pow(2.0f, static_cast<float>(x) / 10.0f);
            case 10:
                return static_cast<float>(x) / 10.0f;
            case 20:
                return static_cast<float>(x) * 10.0f;
            default:
                return static_cast<float>(x);
            }
        };
        // Lists exactly the scales that convert treats specially. A scale added there has to be
        // added here too, or its converted values are announced as integers.
        const bool real = s.scale == 2 || s.scale == 3 || s.scale == 10 || s.scale == 20;
        info->type = real ? Info::kReal : Info::kInteger;
        info->min = convert(s.minimum);
        info->max = convert(s.maximum);
        info->def = convert(s.defValue);
        break;
    }
    case plugin::kHostQelPar: {
        const EQelPars p = static_cast<EQelPars>(r->target);
        info->min = static_cast<float>(GetParMinVal(p));
        info->max = static_cast<float>(GetParMaxVal(p));
        info->def = static_cast<float>(GetDefVal(p));
        // A range of 0 to 1 makes a switch only when the record has no texts of its own. With
        // texts, the type depends on HasParamTextValues.
        if (GetParMinVal(p) == 0 && GetParMaxVal(p) == 1 && !r->texts)
            info->type = Info::kSwitch;
        else
            info->type = HasParamTextValues(p) ? Info::kTextList : Info::kInteger;
        break;
    }
    case plugin::kHostManualFx:
        info->type = r->isSwitch ? Info::kSwitch : Info::kTextList;
        info->min = 0.0f;
        info->max = r->isSwitch ? 1.0f : 3.0f;
        info->def = 0.0f;
        break;
    default:
        return false;
    }
    GetParamName(i, info->name, sizeof info->name);
    GetParamLabel(i, info->label, sizeof info->label);
    // The overrides come last, so they win over what each kind has set above. They go in as the
    // record holds them, without passing through convert.
    if (r->overrides & plugin::kOverrideMin)
        info->min = static_cast<float>(r->min);
    if (r->overrides & plugin::kOverrideMax)
        info->max = static_cast<float>(r->max);
    if (r->overrides & plugin::kOverrideDef)
        info->def = static_cast<float>(r->def);
    info->group = r->group;
    return true;
}

bool QelSoftSynth::getEnumText(int i, int value, char* text)
{
    const HostCall call(*this);
    const HostParRecord* r = HostPar(i);
    if (!r || !text)
        return false;
    if (r->kind == plugin::kHostQelPar && r->texts) {
        // The record's own list is asked first, and its first entry belongs to the minimum after
        // overrides: with a minimum of 1, value 3 picks the third text. A value out of range or
        // beyond the list falls back to the editor parameter's text.
        Info info;
        if (getInfo(i, &info) && value >= info.min && value <= info.max
            && ListEntry(r->texts, value - static_cast<int>(info.min), text))
            return true;
        return GetParamTextValue(r->target, value, text, kEnumTextSize);
    }
    if (r->kind == plugin::kHostManualFx && !r->isSwitch && value >= 0 && value < 4) {
        // The 12 bytes hold the longest of these texts, "Modulation", with its terminator.
        CopyText(kWahTexts[value], text, 12);
        return true;
    }
    return false;
}

bool QelSoftSynth::getExtName(int i, char* text)
{
    const char* name = plugin::HostParLongName(i);
    if (!name || !text)
        return false;
    // The caller's buffer must have room for kExtNameSize bytes, since the size is not passed in.
    CopyText(name, text, kExtNameSize);
    return true;
}

bool QelSoftSynth::getExtText(int, int, char*)
{
    return false;
}

bool QelSoftSynth::getClumpName(int group, char* text)
{
    const char* name = plugin::HostParGroupName(group);
    if (!name || !text)
        return false;
    // The whole buffer is cleared first and at most one byte less than its size is copied, so the
    // text is always terminated.
    std::memset(text, 0, kClumpNameSize);
    std::memcpy(text, name, std::min<size_t>(std::strlen(name), kClumpNameSize - 1));
    return true;
}

// --- Notifications and capture ------------------------------------------------------------

void QelSoftSynth::OnQelParChanged(EQelPars p)
{
    // p indexes the lookup table and the capture flags below, so it has to be checked before
    // either is touched.
    if (!IsQelPar(p))
        return;
    const int h = plugin::HostLookups().byQelPar[p];
    if (h < 0)
        return;
    // During a capture SetParCapture has already opened the gesture and will close it, so only the
    // value is reported. Otherwise the change is wrapped in a gesture of its own: 0, 1, 2.
    if (mQelCapture[p].load(std::memory_order_relaxed)) {
        TellHost(h, 1);
        return;
    }
    TellHost(h, 0);
    TellHost(h, 1);
    TellHost(h, 2);
}

void QelSoftSynth::OnSamplerParChanged(int s)
{
    if (s < 0 || s >= kSamplerPars)
        return;
    const int h = plugin::HostLookups().bySamplerPar[s];
    if (h >= 0) {
        const bool captured = mSamplerCapture[s].load(std::memory_order_relaxed);
        // When the lookup gives a switch, the record right after it is taken as the value of the
        // same parameter. The table must keep such pairs next to each other, switch first.
        const bool isSwitch = plugin::gPars[h].isSwitch != 0;
        if (isSwitch && !captured)
            TellHost(h, 0);
        TellHost(h, 1);
        if (isSwitch) {
            TellHost(h + 1, 1);
            if (!captured)
                TellHost(h, 2);
        }
    }
    // The accent thresholds stay in order; setting the other one comes back here once and
    // finds them in order.
    ISampler* sampler = GetISampler();
    if (!sampler)
        return;
    // Moving one threshold past the other pulls the other along. With high at 70, setting low to
    // 90 also sets high to 90. Equal thresholds are in order, so nothing moves further.
    const int low = sampler->GetPar(kSamplerAccentLow);
    const int high = sampler->GetPar(kSamplerAccentHigh);
    if (s == kSamplerAccentLow && low > high)
        sampler->SetPar(kSamplerAccentHigh, low);
    else if (s == kSamplerAccentHigh && high < low)
        sampler->SetPar(kSamplerAccentLow, high);
}

void QelSoftSynth::SamplerSetParCapture(int s, bool capture)
{
    if (s < 0 || s >= kSamplerPars)
        return;
    const int h = plugin::HostLookups().bySamplerPar[s];
    if (h < 0)
        return;
    // Stored before the host hears of it, so a change reported from here on already follows the
    // new state.
    mSamplerCapture[s].store(capture, std::memory_order_relaxed);
    // For a switchable parameter the gesture belongs to the value record behind the switch, since
    // the value is what a user drags.
    TellHost(plugin::gPars[h].isSwitch ? h + 1 : h, capture ? 0 : 2);
}

void QelSoftSynth::SetParCapture(EQelPars p, bool capture)
{
    // The base class hears of the capture first, and also for parameters that the host does not
    // know.
    QelEffect::SetParCapture(p, capture);
    if (!IsQelPar(p))
        return;
    const int h = plugin::HostLookups().byQelPar[p];
    if (h < 0)
        return;
    mQelCapture[p].store(capture, std::memory_order_relaxed);
    TellHost(h, capture ? 0 : 2);
}

void QelSoftSynth::FxManual_SetOn(int slot, bool on)
{
    // Only the wah slot is shown to the host. Any other slot, or a table without a record for it,
    // goes straight to the base class.
    const int h = slot == kWahSlot ? HostIndexOfManual(slot, true) : -1;
    if (h < 0) {
        QelEffect::FxManual_SetOn(slot, on);
        return;
    }
    // The gesture opens before the value changes and closes after it is reported, so the host sees
    // the change inside the gesture.
    TellHost(h, 0);
    QelEffect::FxManual_SetOn(slot, on);
    TellHost(h, 1);
    TellHost(h, 2);
}

bool QelSoftSynth::FxManual_SetValue(int slot, int i, int value)
{
    // Only value 0 of the wah slot, its mode, is a host parameter. Other values are set without
    // telling the host.
    const int h = slot == kWahSlot && i == 0 ? HostIndexOfManual(slot, false) : -1;
    if (h < 0)
        return QelEffect::FxManual_SetValue(slot, i, value);
    if (!IsAudioThread())
        zv_trace("WahWah mode setValue: %d\n", value);
    TellHost(h, 0);
    const bool done = QelEffect::FxManual_SetValue(slot, i, value);
    TellHost(h, 1);
    TellHost(h, 2);
    return done;
}

void QelSoftSynth::NotifyQelParChanged(EQelPars p)
{
    // While the host renders offline, the notifications of the base class are left out.
    if (mProcessLevel.load(std::memory_order_relaxed) == ZVSS_CPL_Offline)
        return;
    QelEffect::NotifyQelParChanged(p);
}

void QelSoftSynth::NotifyAllQelParsChanged()
{
    if (mProcessLevel.load(std::memory_order_relaxed) == ZVSS_CPL_Offline)
        return;
    QelEffect::NotifyAllQelParsChanged();
}

// --- Knobs, the Joystick mirror and the usage log --------------------------------------------

void QelSoftSynth::ResetPars()
{
    Zuruvove::Zuruvove* joystick = JoystickFront();
    if (!joystick) {
        QelEffect::ResetPars();
        return;
    }
    Zuruvove::IZuruvovePars& pars = *joystick->GetIZuruvovePars();
    // Parameter 0 is the Joystick mode's on state. It and parameter 1 are saved because
    // ResetToDefaults may change them, and both are put back at the end.
    const int on = pars.GetPar(0);
    const int kept = pars.GetPar(1);
    // The mode goes off before the base class resets its knobs. While it is on, OnKnobChanged
    // would copy the mirrored knobs into the Joystick parameters.
    pars.SetPar(0, 0);
    QelEffect::ResetPars();
    pars.ResetToDefaults();
    pars.SetPar(0, on);
    pars.SetPar(1, kept);
    // With the mode on again, each controller-effect knob is announced once more, so that the base
    // class, the mirror and the delegates follow its current value.
    if (on)
        for (long k = kCtrlFirstKnob; k <= kCtrlLastKnob; ++k)
            OnKnobChanged(k);
}

void QelSoftSynth::OnKnobChanged(long knob)
{
    QelEffect::OnKnobChanged(knob);
    // This and the log come before the loading test, so the pitch-bend range also follows knobs
    // that change while a state is loaded.
    if (std::find(std::begin(kBendKnobs), std::end(kBendKnobs), knob) != std::end(kBendKnobs))
        updatePBRange();
    if (ZV_Logging::Logger* logger = mLoggerRt.load(std::memory_order_acquire)) {
        if (knob == kKnobMode)
            logger->log_rt("Mode", plugin::PlayModeLogName(static_cast<int>(Knob(kKnobMode))));
        else if (knob == kKnobPatternMode)
            logger->log_rt("Pattern Mode", plugin::PatternModeLogName(static_cast<int>(Knob(kKnobPatternMode))));
    }
    // While loading, the knobs are neither mirrored to the Joystick mode nor reported to
    // delegates.
    if (IsLoading())
        return;
    // Copies a knob to its Joystick parameter while that mode is on. The flag is set while
    // OnGParChanged rewrites the knobs, and without it those writes would run straight back into
    // the parameters they came from.
    if (knob >= kJoyMirrorFirstKnob && knob <= kJoyMirrorLastKnob && !mSyncingFromJoystick.load()) {
        Zuruvove::Zuruvove* joystick = JoystickFront();
        if (joystick && joystick->GetIZuruvovePars()->GetPar(0) != 0)
            joystick->GetIZuruvovePars()->SetPar(static_cast<int>(knob - kJoyMirrorOffset), static_cast<int>(Knob(knob)));
    }
    // Called last, so a delegate finds the mirrored Joystick parameter already up to date.
    CallKnobDelegates(knob);
}

void QelSoftSynth::OnGParChanged(int id, int value)
{
    Zuruvove::Zuruvove* joystick = JoystickFront();
    if (IsLoading() || !joystick || !mKnobs)
        return;
    Zuruvove::IZuruvovePars& pars = *joystick->GetIZuruvovePars();
    // The other direction of the mirror: a Joystick parameter in the mirrored range moves the knob
    // at id plus the offset, where OnKnobChanged subtracts the same offset.
    if (id >= kJoyMirrorFirstKnob - kJoyMirrorOffset && id <= kJoyMirrorLastKnob - kJoyMirrorOffset) {
        if (!mSyncingFromJoystick.load() && pars.GetPar(0) != 0)
            SetKnob(id + kJoyMirrorOffset, value);
        return;
    }
    if (id != 0)
        return;
    // The mode switched: the controller-effect knobs are the Joystick mode's while it is
    // on, and get the guitar's values back when it goes off.
    mSyncingFromJoystick.store(true);
    // This knob stands at 1 for the whole exchange, so code that watches the knobs can tell a mode
    // switch from single changes.
    SetKnob(kKnobModeSwitching, 1);
    if (value == 0) {
        for (int i = 0; i < kCtrlFxKnobs; ++i)
            SetKnob(kCtrlFirstKnob + i, mCtrlFxKnobs[i]);
    } else {
        // The guitar's values must be saved before the loop below overwrites the knobs. They are
        // what the other branch puts back when the mode goes off.
        for (int i = 0; i < kCtrlFxKnobs; ++i)
            mCtrlFxKnobs[i] = static_cast<int32_t>(Knob(kCtrlFirstKnob + i));
        // Mirrored knobs take the Joystick mode's values, and the rest of the range goes to its
        // defaults.
        for (long k = kCtrlFirstKnob; k <= kCtrlLastKnob; ++k) {
            if (k >= kJoyMirrorFirstKnob && k <= kJoyMirrorLastKnob)
                SetKnob(k, pars.GetPar(static_cast<int>(k - kJoyMirrorOffset)));
            else
                SetKnob(k, mKnobs->GetDefKnobValue(k));
        }
    }
    SetKnob(kKnobModeSwitching, 0);
    // Cleared only after the last SetKnob, so that none of the writes above is mirrored.
    mSyncingFromJoystick.store(false);
}

// --- The knob-changed registry ----------------------------------------------------------------

namespace {
// Readings of the registry the calling thread is inside (a delegate that changes the
// registry must not wait for itself).
thread_local int tRegistryReads = 0;
} // namespace

// Replaces the registry without ever making readers wait. The caller holds mKnobRegistryLock. The
// new copy becomes visible first, the old one is set aside, and it is freed only once no reader
// can still be using it.
void QelSoftSynth::PublishKnobRegistry(std::unique_ptr<KnobRegistry> next)
{
    // Sequential order matters here: a reader raises the count before it loads the pointer, and
    // this side stores the pointer before it reads the count. So either the reader is seen below
    // or it already has the new copy.
    mKnobRegistry.store(next.get(), std::memory_order_seq_cst);
    mRetiredKnobRegistries.push_back(std::move(mKnobRegistryOwned));
    mKnobRegistryOwned = std::move(next);
    // A delegate that changes the registry is itself counted as a reader, so waiting here would
    // never end.
    if (tRegistryReads > 0)
        return; // freed by a later change
    // Readers are short (one knob's delegates); a reader that came after the store has the
    // new copy.
    while (mKnobRegistryReaders.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    // Also frees older copies that an earlier change made from inside a delegate had to leave
    // behind.
    mRetiredKnobRegistries.clear();
}

void QelSoftSynth::AddKnobChangedDelegate(Delegate2<long, long, void>* d, const long* knobs, unsigned long count)
{
    if (!d || (!knobs && count))
        return;
    const Ref<Delegate2<long, long, void>> hold(d);
    std::lock_guard<std::mutex> lock(mKnobRegistryLock);
    // A published registry is never altered. The change goes into a full copy, since readers go
    // through the current one without a lock.
    auto next = std::make_unique<KnobRegistry>();
    if (mKnobRegistryOwned)
        next->entries = mKnobRegistryOwned->entries;
    for (unsigned long i = 0; i < count; ++i)
        next->entries.emplace_back(knobs[i], hold);
    // CallKnobDelegates searches by knob and needs the entries sorted. The stable sort keeps
    // delegates of the same knob in the order they were added: with (5, a) and (9, b) present,
    // adding c for 5 gives a, c, b.
    std::stable_sort(next->entries.begin(), next->entries.end(),
        [](const KnobRegistry::Entry& a, const KnobRegistry::Entry& b) { return a.first < b.first; });
    PublishKnobRegistry(std::move(next));
}

void QelSoftSynth::RemoveKnobChangedDelegate(Delegate2<long, long, void>* d)
{
    if (!d)
        return;
    // Keeps d alive until the comparisons are done, even if the registry held the last other
    // reference.
    const Ref<Delegate2<long, long, void>> hold(d);
    std::lock_guard<std::mutex> lock(mKnobRegistryLock);
    if (!mKnobRegistryOwned)
        return;
    auto next = std::make_unique<KnobRegistry>();
    // Drops the delegate for all its knobs at once. An equal delegate counts as the same one, so
    // the caller may pass a newly made copy.
    for (const KnobRegistry::Entry& e : mKnobRegistryOwned->entries)
        if (!(e.second.get() == d || e.second->equals_to(*d)))
            next->entries.push_back(e);
    PublishKnobRegistry(std::move(next));
}

void QelSoftSynth::CallKnobDelegates(long knob)
{
    ++tRegistryReads;
    // Raised before the pointer is loaded. The other way round, a change could free the registry
    // between the load and the count.
    mKnobRegistryReaders.fetch_add(1, std::memory_order_seq_cst);
    if (const KnobRegistry* registry = mKnobRegistry.load(std::memory_order_seq_cst)) {
        auto it = std::lower_bound(registry->entries.begin(), registry->entries.end(), knob,
            [](const KnobRegistry::Entry& e, long k) { return e.first < k; });
        // The knob is read afresh for each delegate, so a later one sees a value that an earlier
        // one has set.
        for (; it != registry->entries.end() && it->first == knob; ++it)
            (*it->second)(knob, Knob(knob));
    }
    // The release makes sure that all reads of the registry are finished before a waiting change
    // sees the count fall and frees it.
    mKnobRegistryReaders.fetch_sub(1, std::memory_order_release);
    --tRegistryReads;
}

void QelSoftSynth::SubscribeHostParams()
{
    plugin::HostLookups(); // built before any processing
    if (Zuruvove::Zuruvove* joystick = JoystickFront()) {
        // The member keeps the listener alive and lets UnsubscribeHostParams hand back the very
        // same pointer.
        mJoystickParListener = makeDelegate(this, &QelSoftSynth::OnGParChanged);
        joystick->GetIZuruvovePars()->AddParsListener(mJoystickParListener.get());
    }
}

void QelSoftSynth::UnsubscribeHostParams()
{
    // Does nothing when no listener was ever added. The listener is taken off the list before the
    // reference to it is dropped.
    if (Zuruvove::Zuruvove* joystick = JoystickFront(); joystick && mJoystickParListener)
        joystick->GetIZuruvovePars()->RemoveParsListener(mJoystickParListener.get());
    mJoystickParListener = nullptr;
}

} // namespace Zorvanta
