// The soft-synth object's construction and destruction, lifecycle calls, product strings,
// instrument reactions and the answers to its host and effect. Block processing is in
// QelSoftSynthProcess.cpp.
#include "plugin/QelSoftSynth.h"

#include "base/LogFile.h"
#include "base/Module.h"
#include "base/UsageLog.h"
#include "guitar/GuitarKnobs.h"
#include "joystick/Zuruvove.h"
#include "plugin/HostParams.h"
#include "plugin/EditorView.h"
#include "plugin/PluginFiles.h"
#include "plugin/ExportEngine.h"
#include "plugin/QelMidi.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

using namespace plugin::config;

namespace Zorvanta {

namespace {

// Sampler parameters the pitch-bend range sets.
constexpr int kSamplerPitchBendRange = 28; // PtBRange
constexpr int kSamplerSlideBendRange = 29; // SpBRange
constexpr int kSamplerPitchFilter = 30; // PtFilter

// Knobs the pitch-bend range reads.
constexpr long kKnobBendPitchUp = 641;
constexpr long kKnobBendPitchDown = 642;
constexpr long kKnobWheelPitch = 634;
// updatePBRange does not read this knob but writes its computed range there.
constexpr long kKnobBendRange = 646;


// Counts what a state writer would write, seeks included.
class CountingRandomAccessStream final : public OutputRandomAccessStream {
public:
    // Keeps no bytes and reports the full count, so a writer carries on as if the write had
    // succeeded. The end only moves when a write passes it: 100 bytes, a seek to 0 and 4 more
    // bytes leave the size at 100.
    size_t Write(const void*, size_t count) override
    {
        mPosition += count;
        mEnd = std::max(mEnd, mPosition);
        return count;
    }
    // Origin 0 counts from the start, 1 from the current position and any other value from the
    // end. A seek past the end does not grow the size until something is written there.
    size_t Seek(size_t offset, int origin) override
    {
        const size_t base = origin == 0 ? 0 : origin == 1 ? mPosition : mEnd;
        // From position 10, an offset of -4 wraps around in size_t and gives 6.
        mPosition = base + offset; // a backward move arrives as its two's complement
        return mPosition;
    }
    // Cuts the stream at the current position, which is the one way the counted size can shrink.
    size_t EndAtPos() override
    {
        mEnd = mPosition;
        return mEnd;
    }
    size_t Size() const { return mEnd; }

private:
    size_t mPosition = 0;
    size_t mEnd = 0;
};

bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal, so callers need no length check for this
    // test.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

// --- The application object ---------------------------------------------------------------

QelSoftSynthApp::QelSoftSynthApp()
{
    Module::Init("Kavelin", "4");
    InitInstance();
}

// The caller's default is ignored too: a setting whose default is not 0 still reads 0.
int QelSoftSynthApp::GetInt(const char*, const char*, int)
{
    return 0;
}

int QelSoftSynthApp::WriteInt(const char*, const char*, int)
{
    return 0;
}

const char* QelSoftSynthApp::GetHostDocSuffix()
{
    return "osx";
}

const char* QelSoftSynthApp::GetHostDocVerSuffix()
{
    return "";
}

QelEffectApp* QelSoftSynthApp::Ensure()
{
    static std::mutex lock;
    // Held over both the creation and the late initialisation, so two synths constructed at once
    // cannot do either twice. The mutex is not recursive: nothing reached from the constructor or
    // InitInstance may call Ensure again.
    std::lock_guard<std::mutex> hold(lock);
    // Made by the first construction rather than when the library loads, so that loading
    // the library reads no files. It lives as long as the process.
    static QelSoftSynthApp* made = nullptr;
    // An application object that already exists is kept, whoever made it.
    if (!MXApp::theApp && !made)
        made = new QelSoftSynthApp;
    QelEffectApp* app = QelEffectApp::Instance();
    if (app && !app->IsInitialised()) {
        zv_trace("WARNING: Kavelin 4.0 is inited from ctor!\n");
        app->InitInstance();
    }
    return app;
}

// --- Construction -------------------------------------------------------------------------

QelSoftSynth::QelSoftSynth(plugin::SoftSynthParts parts)
    : mParts(std::move(parts))
    , mSamplerProxy(this)
    , mDoubleSampler(this)
{
    // A part the caller left empty gets a default here. The MIDI part has to be settled first,
    // because the default state object further down is built from its scheduler.
    if (!mParts.midi)
        mParts.midi = std::make_unique<QelMidi>();
    mParts.midi->Attach(&mMidiOwner);
    mZuruvove = std::make_unique<Zuruvove::Zuruvove>(std::move(mParts.joystick));
    if (!mParts.midiState) {
        // A MIDI part without a scheduler answers null here and gets the state object for having
        // no MIDI part.
        if (QelMidi* scheduler = mParts.midi->Scheduler())
            mParts.midiState = std::make_unique<plugin::SchedulerState>(*scheduler);
        else
            mParts.midiState = std::make_unique<plugin::NoMidiPartState>();
    }
    // The launcher is a borrowed pointer, so nothing in this class deletes it.
    if (!mParts.worker)
        mParts.worker = &plugin::WorkerLauncher::Process();
    mView = mParts.view ? std::move(mParts.view) : std::make_unique<plugin::GuitarView>();
    // Both work buffers get the initial block size now, so they are not empty if processing starts
    // before the first SetBlockSize.
    mMonoBuffer.assign(static_cast<size_t>(mBlockSize), 0.0f);
    mMonoBuffer64.assign(static_cast<size_t>(mBlockSize), 0.0);
    QelSoftSynthApp::Ensure();
}

QelSoftSynth::~QelSoftSynth()
{
    // Also correct when Construct failed or was not called: mOK is then false, so the
    // unsubscribing is skipped, and DestroyBuilt passes over whatever is null.
    Destruct();
    // Both hold the guitar engine and the effect's events, which go with the bases.
    mZuruvove.reset();
    mParts.midi.reset();
}

IZorvantaSamplerEngine* QelSoftSynth::CreateSamplerEngine(bool flag, int count, const char* folder)
{
    // Tries up to three factories, from the most specific to the plainest, and returns the first
    // engine made. A missing factory and one that returns null are treated alike: traced, then the
    // next is tried. The result is null only when none worked. The count is doubled on each path,
    // so 32 asks for 64. The caller owns the engine and gives it back through Destroy.
    const plugin::SamplerFactories& f = mParts.samplers;
    IZorvantaSamplerEngine* sampler = nullptr;
    if (!f.withParams)
        zv_trace("WARNING: Kavelin failed to load sampler with path!\n");
    else if (!(sampler = f.withParams(folder, flag, 2 * count, 1)))
        zv_trace("WARNING: Kavelin failed to create sampler with path!\n");
    // The second attempt exists only to pass the folder, so without one it is skipped.
    if (!sampler && folder) {
        if (!f.withPath)
            zv_trace("WARNING: Kavelin failed to load sampler with path!\n");
        else if (!(sampler = f.withPath(folder, flag, 2 * count)))
            zv_trace("WARNING: Kavelin failed to create sampler with path!\n");
    }
    // The last resort loses the folder, and its failure leaves no sampler, hence ERROR in the
    // trace where the earlier attempts give warnings.
    if (!sampler) {
        if (!f.plain)
            zv_trace("ERROR: Kavelin failed to load sampler!\n");
        else if (!(sampler = f.plain(flag, 2 * count)))
            zv_trace("ERROR: Kavelin failed to create sampler!\n");
    }
    return sampler;
}

int QelSoftSynth::Construct(bool flag, int count, int layout, const char* folder)
{
    mParts.worker->LaunchOnce(plugin::WorkerLauncher::WorkerPath());

    mOutputLayout = layout;
    // Layout 0 gives 1 output of 2 channels, 3 gives 3 mono outputs, and 20 (16 + 4) gives 4
    // stereo outputs, which is 8 channels and two samplers.
    mNumOutputs = (layout & 7) != 0 ? (layout & 7) : 1;
    mChannelsPerOutput = layout == 0 || (layout & 16) != 0 ? 2 : 1;
    mNumChannels = mNumOutputs * mChannelsPerOutput;
    mFourOutputs = (layout & 7) == 4;

    mSampler1 = CreateSamplerEngine(flag, count, folder);
    // The second engine is tried only when the first exists, since it is attached to the first as
    // its master.
    if (mFourOutputs && mSampler1) {
        mSampler2 = CreateSamplerEngine(flag, count, folder);
        if (mSampler2)
            mSampler2->SetMasterEngine(mSampler1);
    }
    // One sampler out of two counts as failure. DestroyBuilt accepts this half-built state and
    // frees the one that was made.
    if (!mSampler1 || (mFourOutputs && !mSampler2)) {
        DestroyBuilt();
        return kConstructFailed;
    }

    // mSynth is a borrowed pointer, either to the proxy member or to the first sampler, and must
    // not be deleted through. The branch also prepares what GetIGuitar and GetISampler hand out,
    // which the subscriptions below depend on.
    if (mFourOutputs) {
        mDoubleSampler.SetSampler(mSampler1, mSampler2);
        mSynth = &mDoubleSampler;
    } else {
        mSynth = mSampler1;
        mSamplerProxy.SetTarget(mSampler1->GetISampler());
        mGuitarProxy = std::make_unique<plugin::IGuitarProxy>(mSampler1->GetIGuitar());
    }

    mContext = std::make_unique<QelSoftSynthContext>(true, mSynth);
    mContext->Init(this, &mEngine);
    // The timer has not been started yet, so this failure path can go through DestroyBuilt without
    // an EndTimer.
    if (!QelEffect::Init(mContext.get())) {
        zv_trace("ERROR: Kavelin failed to start engine. %s\n", "The context will be destroyed!");
        DestroyBuilt();
        return kConstructFailed;
    }

    SetIntRealTime(true);
    // Paired with EndTimer in Destruct, which runs only once mOK is set. A new failure return
    // placed after this line would have to end the timer and remove the subscriptions itself.
    mContext->BeginTimer();

    // The delegates are kept in members because Destruct has to remove the very same objects it
    // finds here.
    mSamplerParListener = MemberDelegate(this, &QelSoftSynth::OnSamplerParChanged);
    GetISampler()->AddParChangedDelegate(mSamplerParListener);
    mGuitarListener = MemberDelegate(this, &QelSoftSynth::OnGuitarChanged);
    GetIGuitar()->AddCurInstrChangedDelegate(mGuitarListener);
    mQelParListener = MemberDelegate(this, &QelSoftSynth::OnQelParChanged);
    AddParChangedDelegate(mQelParListener);

    // Called by hand because an instrument selected before the subscription sends no event. It
    // must stay after the subscription: with no current instrument it selects number 0 and relies
    // on the event to bring it back.
    OnGuitarChanged();
    for (int i = 0; i < kCtrlFxKnobs; ++i)
        mCtrlFxKnobs[i] = static_cast<int32_t>(mKnobs->GetDefKnobValue(kCtrlFirstKnob + i));

    mZuruvove->SetSynth(&mEngine);
    mZuruvove->SetSong(this, nullptr);
    SubscribeHostParams();
    // The default song is loaded last, so its changes reach the handlers subscribed above. A
    // missing file, or one that does not load, does not make construction fail.
    const String song = DefaultSongPath();
    if (!song.IsEmpty() && plugin::IsReadableFile(song))
        Load(song.c_str());

    // Set only at the end, so IsOK still answers false while the default song is loading.
    mOK = mSynth && mContext;
    return mOK ? 0 : kConstructFailed;
}

void QelSoftSynth::DestroyBuilt()
{
    // Undoes any stage of Construct, and a second call finds only nulls. The effect and the
    // context go first because the context was built over mSynth, so the samplers must outlive it.
    if (mContext) {
        if (GetGuitarKnobs())
            QelEffect::DeInit();
        mContext->DeInit();
        mContext.reset();
    }
    // The proxies let go of the samplers before the engines are destroyed below, so none is left
    // pointing at a dead engine. After Destruct with four outputs this is the second Disconnect in
    // a row.
    mDoubleSampler.Disconnect();
    mGuitarProxy.reset();
    mSamplerProxy.SetTarget(nullptr);
    mSynth = nullptr;
    if (mSampler1)
        mSampler1->Destroy();
    if (mSampler2)
        mSampler2->Destroy();
    // Cleared so that a repeated call destroys nothing twice and GetIGuitar and GetISampler answer
    // null again.
    mSampler1 = mSampler2 = nullptr;
}

void QelSoftSynth::Destruct()
{
    // These steps need the samplers, the effect and the context still alive, so they come before
    // DestroyBuilt. A construction that failed did not get as far as the subscriptions and skips
    // them.
    if (mOK) {
        mParts.midi->Reset(); // its parameter reactions leave the effect
        if (mQelParListener)
            RemoveParChangedDelegate(mQelParListener);
        if (mGuitarListener)
            GetIGuitar()->RemoveCurInstrChangedDelegate(mGuitarListener);
        if (mSamplerParListener)
            GetISampler()->RemoveParChangedDelegate(mSamplerParListener);
        mQelParListener = nullptr;
        mGuitarListener = nullptr;
        mSamplerParListener = nullptr;
        UnsubscribeHostParams();
        // Must follow the removals above: with four outputs GetIGuitar and GetISampler return this
        // proxy, and the delegates are taken off through it.
        if (mFourOutputs)
            mDoubleSampler.Disconnect();
        // The editor learns that the engine goes away.
        mNotificationEvent();
        if (mView)
            mView->Destroy();
        if (mSynth && mContext)
            mContext->EndTimer();
    }
    DestroyBuilt();
    mOK = false;
    // The pointer the audio thread logs through is cleared before the logger behind it is freed.
    mLoggerRt.store(nullptr);
    mLogger.reset();
    FreeControllerLists();
}

void QelSoftSynth::Destroy()
{
    // The object must have been made with new, and the caller may not touch it afterwards.
    delete this;
}

// --- Lifecycle ----------------------------------------------------------------------------

void QelSoftSynth::ResetNrpn()
{
    // 127 in both halves is MIDI's null parameter number, meaning that no parameter is selected.
    mNrpnHigh = 127;
    mNrpnLow = 127;
    mNrpnDataHigh = 0;
    mNrpnDataLow = 0;
}

void QelSoftSynth::Suspend()
{
    // A default thread id equals that of no running thread, so OnRenderThread answers false to
    // every caller until a processing call records its thread again.
    mRenderThread.store(std::thread::id(), std::memory_order_relaxed);
    ResetNrpn();
    mParts.midi->Reset();
    mEngine.Reset();
    if (mSynth)
        mSynth->Suspend();
    mZuruvove->Suspend();
    // The engine lets go of every key.
    std::memset(mSentKeys, 0, sizeof mSentKeys);
    // The count has to fall to 0 together with the table of sent keys, or it would go on including
    // keys whose entries are gone.
    SetKeysHeld(0);
}

void QelSoftSynth::Resume()
{
    ResetNrpn();
    mZuruvove->Resume();
    mParts.midi->Resume();
    if (mSynth)
        mSynth->Resume();
    // Sent again at each resume, so the sampler's bend range and filter match the knobs as they
    // stand now.
    updatePBRange();
}

void QelSoftSynth::SetSampleRate(float rate)
{
    // The clock and the frame stamps divide by it, and the sampler takes no other.
    if (!(rate >= kZVSSMinSampleRate && rate <= kZVSSMaxSampleRate)) {
        zv_trace("SetSampleRate: %g Hz refused\n", static_cast<double>(rate));
        return;
    }
    // The clock goes on from where it stands, at the new rate.
    mClockBaseMs = ClockMs(mClockFrames);
    // The frames counted so far are now part of the base, so the count restarts; keeping it would
    // count them twice.
    mClockFrames = 0;
    // Must come after the clock has been moved. 96000 frames played at 48000 Hz are 2000 ms;
    // converted at a new rate of 96000 Hz they would be 1000 ms and the clock would jump back.
    IZorvantaSoftSynth::SetSampleRate(rate);
    if (mSynth)
        mSynth->SetSampleRate(rate);
    mParts.midi->SetSampleRate(rate);
    mZuruvove->SetSampleRate(static_cast<int>(rate));
}

void QelSoftSynth::SetBlockSize(int frames)
{
    // A refused size leaves the old block size and buffers in force. Zero would also leave nothing
    // to cut longer calls into.
    if (frames < 1)
        return;
    IZorvantaSoftSynth::SetBlockSize(frames);
    if (mSynth)
        mSynth->SetBlockSize(frames);
    // Both buffers follow the size, whichever precision is in use, so a change of precision needs
    // no allocation later.
    mMonoBuffer.assign(static_cast<size_t>(frames), 0.0f);
    mMonoBuffer64.assign(static_cast<size_t>(frames), 0.0);
    mParts.midi->SetBlockSize(frames);
}

void QelSoftSynth::SetCurrentProcessLevel(ZVSS_CPL level)
{
    if (!mSynth)
        return;
    // Stored before AllDisplayNotesOff, which tests it: the display is cleared on a change to any
    // level except offline.
    mProcessLevel.store(level);
    AllDisplayNotesOff();
    zv_trace("%s: cpl = %d\n", "SetCurrentProcessLevel", static_cast<int>(level));
    mSynth->SetCurrentProcessLevel(level);
}

bool QelSoftSynth::SetProcessPrecision(ZVSS_PCSN precision)
{
    return mSynth && mSynth->SetProcessPrecision(precision);
}

int QelSoftSynth::SetMaxOutputs(int count)
{
    return mSynth ? mSynth->SetMaxOutputs(count) : 0;
}

void QelSoftSynth::AllNotesOff()
{
    // Suspends the sampler side only. The object's own Suspend would also forget the render
    // thread, the keys held and the NRPN selection.
    if (mSynth) {
        mSynth->Suspend();
        mSynth->Resume();
    }
    QelEffect::AllNotesOff();
}

// --- Product strings and state ------------------------------------------------------------

const char* QelSoftSynth::ProductName()
{
    return "Kavelin";
}

int QelSoftSynth::ProductVersion()
{
    const char* v = kVersionText;
    // The digits are read at fixed places 0, 2 and 4, so the text must have the form "d.d.d":
    // "4.0.0" gives 4000 and "4.1.2" would give 4120. A two-digit part, as in "4.10.0", changes
    // the length and gives 1000.
    if (std::strlen(v) != 5)
        return 1000;
    return (v[0] - '0') * 1000 + (v[2] - '0') * 100 + (v[4] - '0') * 10;
}

uint32_t QelSoftSynth::ProductID()
{
    return MXFourCC("ZvKn");
}

const char* QelSoftSynth::OutputName()
{
    return "KV";
}

int QelSoftSynth::MaxDataSize()
{
    // A host that sizes its buffer by this must be able to hold the whole state.
    CountingRandomAccessStream counter;
    // Runs the whole state writer, so the call costs about as much as a save, and the answer holds
    // only until the state grows. 60000 bytes counted answer 102400, 150000 answer 150000.
    GetState(&counter);
    return static_cast<int>(std::max<size_t>(kMinStateSize, counter.Size()));
}

void QelSoftSynth::GetEditorSize(int& width, int& height)
{
    mView->GetSize(width, height);
}

bool QelSoftSynth::OpenEditor(void* parent)
{
    // The editor fetches the chain's interfaces by name as soon as it is created.
    mParts.midi->EnsurePluginsLoaded();
    // The editor gets the object as IZorvantaHost, and get_interface answers what it asks for by
    // name.
    mView->Create(parent, static_cast<IZorvantaHost*>(this));
    return true;
}

bool QelSoftSynth::CloseEditor()
{
    mView->Destroy();
    return true;
}

// --- Host connection and interfaces -------------------------------------------------------

void QelSoftSynth::Connect(IZorvantaHost* host)
{
    // A second host first takes the place of the first.
    if (mHost)
        Disconnect();
    mHost = host;
    mParts.midi->SetSampleRate(static_cast<float>(GetSampleRate()));
    mParts.midi->SetMidiHost(host);
    // The host answers with an untyped pointer, so the cast must name exactly the interface asked
    // for. Without a host the output is null, which clears the previous one in the context.
    IMidiOut* out = host ? static_cast<IMidiOut*>(host->get_interface("IMidiOut")) : nullptr;
    if (mContext)
        mContext->SetIMidiOut(out);
    // Init again only hands over the host's answers: the controllers are opened once.
    if (Zuruvove::Zuruvove* joystick = JoystickFront())
        joystick->Init(!host || host->get_interface("no tarnel") == nullptr, out);
    // Disconnect keeps the logger, so a later connection does not start a second log. A connection
    // made before Construct has succeeded starts none.
    if (mOK && !mLogger) {
        mLogger = std::make_unique<ZV_Logging::Logger>();
        mLogger->setWorkingFolder(
            Module::GetPathCreateSubfolder(Module::kUserCommonData, Module::GetAppSubfolder().c_str()).c_str());
        // "Unknown" remains when the host offers no adapter interface; an adapter that has no name
        // is logged with an empty one.
        const char* adapter = "Unknown";
        const char* adapterVersion = "";
        if (auto* a = host ? static_cast<ISoftSynthAdapter*>(host->get_interface("ISoftSynthAdapter")) : nullptr) {
            adapter = a->Name() ? a->Name() : "";
            adapterVersion = a->Version() ? a->Version() : "";
        }
        mLogger->log_start(ProductName(), kUsageLogVersion, adapter, adapterVersion);
        // Published only after log_start, with release order, so a thread that acquires the
        // pointer finds a log already started.
        mLoggerRt.store(mLogger.get(), std::memory_order_release);
        mLogger->log_rt("Mode", plugin::PlayModeLogName(static_cast<int>(Knob(kKnobMode))));
        mLogger->log_rt("Pattern Mode", plugin::PatternModeLogName(static_cast<int>(Knob(kKnobPatternMode))));
    }
}

void QelSoftSynth::Disconnect()
{
    // Runs without harm when no host is connected. The log is stopped but the object stays,
    // because mLoggerRt still points to it.
    if (mLogger) {
        mLogger->Stop();
        mLogger->log("Stop", "");
    }
    mHost = nullptr;
    mParts.midi->SetMidiHost(nullptr);
    if (mContext)
        mContext->SetIMidiOut(nullptr);
}

void* QelSoftSynth::get_interface(const char* name)
{
    if (!name)
        return nullptr;
    // Names must match exactly, case included. The object has many bases at different offsets, so
    // each face is cast to its interface before it becomes void*; returning plain this would give
    // the caller a wrong address.
    const std::string n = name;
    if (n == "ISampler")
        return GetISampler();
    if (n == "IGuitar")
        return GetIGuitar();
    if (n == "IQel")
        return static_cast<IQel*>(this);
    if (n == "zorvanta::macosx::cocoa::ViewInfo")
        return static_cast<zorvanta::macosx::cocoa::ViewInfo*>(&mCocoaViewInfo);
    if (n == "Zorvanta::INotificationSink")
        return static_cast<INotificationSink*>(this);
    if (n == "Zorvanta::MidiEffect")
        return mParts.midi->Effect();
    if (n == "IZuruvove")
        return QueryExtendedInterface(ZVSSEx_Zuruvove);
    if (n == "IZuruvovePars") {
        Zuruvove::Zuruvove* joystick = JoystickFront();
        return joystick ? joystick->GetIZuruvovePars() : nullptr;
    }
    if (n == "IGuitarSynth")
        return static_cast<IGuitarSynth*>(&mEngine);
    if (n == "IUserChordMapsMan")
        return static_cast<IUserChordMapsMan*>(&mChordMaps);
    if (n == "GuitarUI::Knobs")
        return static_cast<GuitarUI::Knobs*>(&mGuitarKnobs);
    // The one name passed on to the host; without a host it gives null and no trace.
    if (n == "Zorvanta::ITranslatorControl")
        return mHost ? mHost->get_interface(name) : nullptr;
    // Null before Construct, and "Sampler2" stays null except in the four-output layout.
    if (n == "Sampler1")
        return mSampler1;
    if (n == "Sampler2")
        return mSampler2;
    if (n == "IZVSSExDurnhelm")
        return QueryExtendedInterface(ZVSSEx_Durnhelm);
    zv_trace("%s (%s): not found\n", "get_interface", name);
    return nullptr;
}

void QelSoftSynth::AddNotificationListener(Ref<Delegate> listener)
{
    mNotificationEvent.Add(listener);
}

void QelSoftSynth::RemoveNotificationListener(Ref<Delegate> listener)
{
    mNotificationEvent.Remove(listener);
}

// --- The transport the Joystick mode gets -----------------------------------------------

unsigned QelSoftSynth::GetSamplePos()
{
    return 0;
}

void QelSoftSynth::SetSamplePos(unsigned) { }

int QelSoftSynth::GetSampleRate()
{
    return static_cast<int>(mSampleRate);
}

int QelSoftSynth::GetTempo()
{
    // The fixed tempo stands in until Construct has made the context, and again after
    // DestroyBuilt.
    return mContext ? mContext->GetTempo() : kContextTempo;
}

bool QelSoftSynth::isPlaying()
{
    return false;
}

void QelSoftSynth::AddTrasportEventListener(Listener*) { }

void QelSoftSynth::RemoveTrasportEventListener(Listener*) { }

void QelSoftSynth::doCommand(enCommands) { }

// --- What the effect asks of its host -----------------------------------------------------

void QelSoftSynth::SendII(const unsigned long&, long) { }

bool QelSoftSynth::isBuffered() const
{
    return false;
}

void QelSoftSynth::midiOutShortMsg(const MXMidiPkt&) { }

long QelSoftSynth::GetRealTime() const
{
    return mContext ? static_cast<long>(mContext->mCurrTick) : 0;
}

long QelSoftSynth::GetTPQ() const
{
    return mContext ? mContext->GetTPQ() : kContextTPQ;
}

void QelSoftSynth::SetCurrTick(long) { }

bool QelSoftSynth::StopStart() const
{
    return false;
}

bool QelSoftSynth::PutToRTBuf(const MXMidiPkt& pkt, int ring)
{
    return mContext && mContext->PutToRTBuf(pkt, ring);
}

void QelSoftSynth::runTrackToTime(long) { }

int QelSoftSynth::GetInitialTempo()
{
    return mContext ? mContext->GetTempo() : kContextTempo;
}

void QelSoftSynth::GetInitialMeter(int& numerator, int& denominator)
{
    // Set first, so the caller gets 4/4 when there is no context.
    numerator = 4;
    denominator = 4;
    if (mContext)
        mContext->GetMeter(numerator, denominator);
}

int QelSoftSynth::GetParamFormFlag()
{
    return 0;
}

void QelSoftSynth::SetIntRealTime(bool)
{
    QelEffect::SetIntRealTime(true);
}

IGuitar* QelSoftSynth::GetIGuitar()
{
    // The double proxy is a member and exists even without engines, so the first sampler is what
    // tells whether it can be used.
    if (mFourOutputs)
        return mSampler1 ? static_cast<IGuitar*>(&mDoubleSampler) : nullptr;
    return mGuitarProxy.get();
}

ISampler* QelSoftSynth::GetISampler()
{
    if (mFourOutputs)
        return mSampler1 ? static_cast<ISampler*>(&mDoubleSampler) : nullptr;
    // The same test for one sampler: the proxy object is there throughout, and its target shows
    // whether an engine stands behind it.
    return mSamplerProxy.Target() ? &mSamplerProxy : nullptr;
}

bool QelSoftSynth::KnownKnob(long knob, const char* call) const
{
    if (mKnobs && mKnobs->GetKnobType(knob))
        return true;
    zv_trace("%s: no knob %ld\n", call, knob);
    return false;
}

bool QelSoftSynth::NumberKnob(long knob, const char* call) const
{
    // Passing this check also means that mKnobs and the knob's type are not null, which the next
    // test uses without asking.
    if (!KnownKnob(knob, call))
        return false;
    // A text knob's value is the address of its text, which no host's number can be.
    if (!mKnobs->GetKnobType(knob)->IsText())
        return true;
    zv_trace("%s: knob %ld holds a text\n", call, knob);
    return false;
}

void QelSoftSynth::SetQBPar(int knob, int value)
{
    if (NumberKnob(knob, "SetQBPar"))
        SetKnobFrom(knob, value);
}

int QelSoftSynth::GetQBPar(int knob)
{
    return NumberKnob(knob, "GetQBPar") ? static_cast<int>(Knob(knob)) : 0;
}

// --- Display events -------------------------------------------------------------------------

void QelSoftSynth::OnEvent(SPlaybackEvent e)
{
    if (mProcessLevel.load(std::memory_order_relaxed) != ZVSS_CPL_Offline)
        QelEffect::OnEvent(e);
}

void QelSoftSynth::OnStroke(const char* name)
{
    if (mProcessLevel.load(std::memory_order_relaxed) != ZVSS_CPL_Offline)
        QelEffect::OnStroke(name);
}

void QelSoftSynth::AllDisplayNotesOff()
{
    if (mProcessLevel.load(std::memory_order_relaxed) != ZVSS_CPL_Offline)
        QelEffect::AllDisplayNotesOff();
}

// --- Output settings ----------------------------------------------------------------------

int QelSoftSynth::OutputParameter(int i)
{
    // Without a context parameter 1 reads 1 and the others 0, the same as a context with no MIDI
    // output.
    if (!mContext)
        return i == 1;
    switch (i) {
    case 0:
        return mContext->HasMidiOut() ? 1 : 0;
    case 1:
        // Bit 0 is inverted: it is set while the output is not MIDI only. Bit 1 is set while MIDI
        // output is enabled. Enabled along with the sampler reads 3, enabled and MIDI only reads
        // 2.
        return (mContext->IsMidiOutOnly() ? 0 : 1) + (mContext->IsMidiOutEnabled() ? 2 : 0);
    case 2:
        return mContext->GetMidiOutChannel();
    default:
        return 0;
    }
}

void QelSoftSynth::SetOutputParameter(int i, int value)
{
    if (!mContext || !mContext->HasMidiOut())
        return;
    // An unchanged value is dropped, so listeners hear of changes only and one that writes the
    // value back does not start a loop.
    if (i == 1 && value != OutputParameter(1)) {
        mContext->SetMidiOutEnabled((value & 2) != 0);
        mContext->SetMidiOutOnly((value & 1) == 0);
        invoke_callbacks(0, 1, value);
    } else if (i == 2 && value != OutputParameter(2)) {
        mContext->SetMidiOutChannel(value);
        // The channel is read back from the context, so listeners get the one it kept and not the
        // one asked for.
        invoke_callbacks(0, 2, mContext->GetMidiOutChannel());
    }
}

int QelSoftSynth::AddOutputEventListener(void* data, OutputEventCallback callback)
{
    std::lock_guard<std::mutex> hold(mOutputListenersLock);
    // The set holds pairs, so adding the same pair twice registers it once, while one callback
    // with two data pointers is called for each.
    mOutputListeners.emplace(data, callback);
    return 1;
}

int QelSoftSynth::RemoveOutputEventListener(void* data, OutputEventCallback callback)
{
    std::lock_guard<std::mutex> hold(mOutputListenersLock);
    // Both the data pointer and the callback must match. Removing a pair that is not there changes
    // nothing and still answers 1.
    mOutputListeners.erase({data, callback});
    return 1;
}

void QelSoftSynth::invoke_callbacks(int event, ...)
{
    std::vector<std::pair<void*, OutputEventCallback>> listeners;
    {
        // The lock covers only the copying. A callback may therefore add or remove listeners
        // without blocking itself, but one removed by another thread meanwhile can still be called
        // once more.
        std::lock_guard<std::mutex> hold(mOutputListenersLock);
        listeners.assign(mOutputListeners.begin(), mOutputListeners.end());
    }
    va_list args;
    va_start(args, event);
    for (const auto& [data, callback] : listeners) {
        va_list copy;
        // Reading a va_list uses it up, so each callback gets its own copy. The arguments passed
        // here are ints and must be read as such.
        va_copy(copy, args);
        callback(data, event, copy);
        va_end(copy);
    }
    va_end(args);
}

// --- Files, knobs and song track ----------------------------------------------------------

bool QelSoftSynth::ExportTrackToMidi(const char* path)
{
    QelMidi* midi = mParts.midi->Scheduler();
    return midi && midi->ExportTrackToMidi(path);
}

std::unique_ptr<plugin::IExportEngine> QelSoftSynth::MidiOwner::MakeExportEngine(ExportContext& context)
{
    // Inside MidiOwner, mSynth is the reference to the whole QelSoftSynth, not that class's
    // pointer to the sampler.
    return plugin::MakeGuitarExportEngine(context, mSynth);
}

int QelSoftSynth::Fret2Pitch(int string, int fret)
{
    return mEngine.Fret2Pitch(string, fret);
}

bool QelSoftSynth::KnobType(long knob, MXKnobType& type)
{
    const MXKnobType* found = mKnobs ? mKnobs->GetKnobType(knob) : nullptr;
    // On false the caller's type is left untouched.
    if (!found)
        return false;
    type = *found;
    return true;
}

long QelSoftSynth::KnobValue(long knob)
{
    return KnownKnob(knob, "KnobValue") ? Knob(knob) : 0;
}

void QelSoftSynth::SetKnobValue(long knob, long value)
{
    if (KnownKnob(knob, "SetKnobValue"))
        SetKnob(knob, value);
}

bool QelSoftSynth::GetParInfo(EQelPars p, IZVSSExParamInfo::Info* info)
{
    if (!IsQelPar(p))
        return false;
    // With a null info the call only answers whether the parameter exists.
    if (!info)
        return true;
    info->min = static_cast<float>(GetParMinVal(p));
    info->max = static_cast<float>(GetParMaxVal(p));
    info->def = static_cast<float>(GetDefVal(p));
    info->type = HasParamTextValues(p) ? IZVSSExParamInfo::Info::kTextList : IZVSSExParamInfo::Info::kInteger;
    return true;
}

// --- Instrument and pitch-bend range ------------------------------------------------------

void QelSoftSynth::OnGuitarChanged()
{
    IGuitar* guitar = GetIGuitar();
    if (!guitar)
        return;
    const int count = guitar->GetNumInstruments();
    const int current = guitar->GetCurrentInstrument();
    // Selecting an instrument calls this method again with the new one, so this run stops here and
    // leaves the work to that call.
    if (count > 0 && current < 0) {
        guitar->SetCurrentInstrument(0); // the change comes back through the subscription
        return;
    }
    SInstrumentInfo info {};
    if (current >= 0)
        guitar->GetInstrumentInfo(current, info);
    // Forces an end to the name, so a name filling the whole array cannot be read past it.
    info.name[SInstrumentInfo::kNameSize - 1] = 0;
    const std::string name = info.name;
    // No instrument, or one without a name, counts as electric. The channel count keeps its
    // previous value.
    if (name.empty()) {
        SetPar(kQelElectric, 1);
        return;
    }
    // Something must follow the prefix: "Electric Lead" and "El::A" count as electric, "Electric"
    // or "El::" alone do not.
    const bool electric = (name.size() > 8 && StartsWith(name, "Electric")) || (name.size() >= 5 && StartsWith(name, "El::"));
    SetPar(kQelElectric, electric ? 1 : 0);
    const int channels = name.find("Double") != std::string::npos ? 2 : 1;
    // Capped by the layout: a "Double" instrument with a single output plays on one channel.
    mInstrumentChannels.store(std::min(channels, mNumOutputs));
}

void QelSoftSynth::updatePBRange()
{
    ISampler* sampler = GetISampler();
    if (!sampler || !mKnobs)
        return;
    int range;
    int filter;
    // Electric mode uses fixed values and ignores the bend knobs.
    if (Knob(kKnobElectric) != 0) {
        range = 12;
        filter = -10;
    } else {
        // Finds the deepest downward bend, starting from 0 so that upward bends do not count. Knob
        // 642 is left out when below -10. With values -1, -5 and -2 the lowest is -5 and the range
        // becomes 7.
        long lowest = 0;
        if (Knob(kKnobBendPitchUp) < 0)
            lowest = Knob(kKnobBendPitchUp);
        if (Knob(kKnobBendPitchDown) >= -10 && Knob(kKnobBendPitchDown) < lowest)
            lowest = Knob(kKnobBendPitchDown);
        if (Knob(kKnobWheelPitch) < lowest)
            lowest = Knob(kKnobWheelPitch);
        range = static_cast<int>(2 - lowest);
        // The range is at least 2, because lowest is at most 0. Between the two limits the filter
        // rises in whole-number steps: 3 gives 50 / 3 = 16, less 40, so -24; 4 gives -7; 5 gives
        // 10, already the upper limit.
        if (range <= 2)
            filter = -40;
        else if (range >= 6)
            filter = 10;
        else
            filter = (range * 50 - 100) / 3 - 40;
    }
    sampler->SetPar(kSamplerPitchFilter, filter);
    sampler->SetPar(kSamplerPitchBendRange, range);
    sampler->SetPar(kSamplerSlideBendRange, range);
    // Shows the result to readers of the knob set. No calculation above reads this knob, so the
    // write cannot alter the next result.
    SetKnob(kKnobBendRange, range);
}

} // namespace Zorvanta
