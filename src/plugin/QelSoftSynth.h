#pragma once
// Zorvanta::QelSoftSynth: the object a host creates through the engine library's exports
// and drives as IZorvantaSoftSynth. It is the effect object (QelEffect: knob set, guitar
// engine, editor parameters) and builds around it one sampler (two in the four-output
// layout, behind the DoubleSamplerProxy), the output context that carries the guitar
// engine's packets to the sampler and the host's MIDI output, the MIDI part and the
// Joystick mode. It answers the host's lifecycle calls, renders each block into the
// host's outputs as the layout says, and tells the product strings.
//
// Layouts (the creation record's value): outputs = layout & 7 (0 counts as 1); stereo
// outputs with bit 4, or for layout 0; two samplers only when layout & 7 is 4. An
// instrument whose name contains "Double" plays on two outputs, any other on output 0;
// outputs without an instrument channel are silent. With one stereo output the sampler
// renders straight into the host's buffers.
//
// Audio thread and control threads: the handshake
// ------------------------------------------------
// Construction, destruction and the lifecycle calls (Suspend, Resume, SetSampleRate,
// SetBlockSize, SetCurrentProcessLevel, precision, outputs, Connect, Disconnect) run on a
// control thread, one at a time, while no processing call runs: the host (or the
// standalone application) suspends and stops its audio thread first. They take no lock of
// their own; the samplers, the guitar engine and the context guard what they share with
// the audio thread themselves.
// Processing (ProcessReplacing, Process, Process64BitReplacing, ProcessEvent) runs on the
// audio thread and allocates nothing: the work buffers are sized by SetBlockSize and a
// call longer than the block size is rendered in pieces of the block size. The audio
// thread takes no blocking lock: the context's rings are only tried, the guitar engine
// defers what it cannot do at once (GuitarEngine.h), the sampler keeps events of a block
// it cannot render for the next one (Sampler.h).
// Values the control side sets and the audio thread reads (the instrument's channel count,
// the process level, the host's MIDI output and output flags) are single atomic words.
// Knobs the audio thread writes (the keys-held count, the tempo, the effect slots an NRPN
// sets) are written only while it has the guitar engine's lock, which every writer of the
// knob set holds; a write that finds it busy waits for the next pass.
// PutToRTBuf and OnKey are [any]: other threads reach the audio thread through the
// context's rings. The editor's notifications are handed over as QelEffect.h describes.
//
// Construction fails with a non-zero status when no sampler (or only one in the
// four-output layout) could be made or the effect could not start; whatever was built is
// destroyed again and the creation record gets null faces.
//
// One processing call: a call longer than the block size is worked through in passes of
// at most the block size, each a whole block (the Joystick mode's render, the MIDI part,
// the millisecond clock and timer steps, the sampler), and the host's events wait for the
// pass their frame falls in. The guitar engine's millisecond clock counts the frames
// rendered in 64 bits (its milliseconds never drift from the audio) and steps its timer
// every 2 ms on one continuous grid: a step is due when its time is at most the time
// reached. Processing and ProcessEvent mark the thread as the audio thread
// (AudioThreadScope) and hold the guitar engine for each pass (GuitarEngine::AudioSection).
//
// The render thread. A host calls the parameter slots (SetParam, GetParam, the texts and
// descriptions) from its render thread between processing calls, to automate, and from
// other threads at other times. Every processing call records its thread; a parameter
// call on that thread is an audio-thread call (it opens the AudioThreadScope itself), so
// automation takes the audio path: knob hooks and listener sets only tried, the sampler's
// notifications posted, nothing allocated, no trace printed. A set there also needs the
// state lock and the guitar engine, as a host event does; while either is busy the value
// waits (kHostParams slots, the latest value of each parameter) for the next pass that
// has both. Suspend forgets the thread: until processing starts again every caller is a
// control thread, and a parameter call from any other thread keeps the control path.
//
// Host MIDI (ProcessEvent) first passes the parameter mapping: parameter messages, NRPN
// capture of the effect slots, controllers mapped to host parameters, the pitch-bend
// centre before controller 121, the octave shift (knob 83, remembered per held key so a
// change while a key is down still releases it) and the count of keys held (knob 315,
// never below 0). Message bytes are read unsigned and data bytes held to 7 bits. A
// parameter message or mapped controller that finds the guitar engine busy waits, as a set
// of the render thread does (below).
//
// State (QelSoftSynthState.cpp): GetState writes the blob of version 7; SetState, Load,
// LoadTrack and LoadSetupFrom read their whole input first (the sampler chunk as bytes, the
// IQel block into a value, the MIDI part's, the Joystick mode's and the editor knobs'
// blocks through their owners' check forms) and apply only what read whole: a damaged
// input changes nothing. Applying holds the state lock, which the audio thread only tries
// at the start of each pass and for each host event: while it is busy a pass renders with
// the sampler alone (received events wait in the MIDI part) and host events wait in a fixed
// list (kHeldHostEvents, dropped when full) for the next call that gets the lock. Every
// file is written whole through Zorvanta::ReplaceFileBytes, so a failed save leaves the
// old file as it was.
//
// Seams filled later: the MIDI part's state blocks (MidiPartState.h).
//
// Thread roles are given per function.
#include "base/SoftSynth.h"
#include "guitar/EditorKnobs.h"
#include "looper/HostExtension.h"
#include "plugin/HostExtensions.h"
#include "plugin/NotificationSink.h"
#include "plugin/QelEffect.h"
#include "plugin/QelEffectApp.h"
#include "plugin/QelSoftSynthContext.h"
#include "plugin/SamplerProxies.h"
#include "plugin/SoftSynthParts.h"
#include "joystick/ITransport.h"
#include "joystick/Zuruvove.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ZV_Logging {
class Logger;
}

namespace Zorvanta {

class ILooper;

// The application object of the plug-in build: module "Kavelin" version "4", no settings
// store (every setting reads 0).
class QelSoftSynthApp : public QelEffectApp {
public:
    // [control] Sets the module's name and version and loads the preset masters.
    QelSoftSynthApp();
    int GetInt(const char* section, const char* key, int def) override;
    int WriteInt(const char* section, const char* key, int value) override;
    const char* GetHostDocSuffix() override;
    const char* GetHostDocVerSuffix() override;

    // [control] The process's application object, made at the first call when there is
    // none; one that exists but was not initialised is initialised here.
    static QelEffectApp* Ensure();
};

// The effect comes last among the bases: its guitar engine is over a megabyte, and the
// interfaces handed out stay near the start of the object (where checks of the vtable
// pointer, like the sanitizers', expect a base to lie).
class QelSoftSynth : public IZorvantaSoftSynth,
                     public IZorvantaPlugin,
                     public IZorvantaHost,
                     public ITransport,
                     public INotificationSink,
                     public IZVSSExEnum,
                     public IZVSSExParamInfo,
                     public IZVSSExDurnhelm,
                     public plugin::ISamplerOwner,
                     public QelEffect {
public:
    // Status of a construction whose sampler or effect could not be made.
    static constexpr int kConstructFailed = 1;
    // The version text the product number comes from, and the product's names.
    static constexpr const char* kVersionText = "4.0.0";
    // The version the usage log's start event names.
    static constexpr const char* kUsageLogVersion = "4.0.0.7250";
    static constexpr int kMinStateSize = 102400;
    static constexpr int kCtrlFxKnobs = plugin::config::kCtrlSlots * plugin::config::kCtrlSlotKnobs;

    // [control] Members built; the application object made or initialised when needed.
    explicit QelSoftSynth(plugin::SoftSynthParts parts);
    // [control] Destruct, then the members.
    ~QelSoftSynth() override;
    QelSoftSynth(const QelSoftSynth&) = delete;
    QelSoftSynth& operator=(const QelSoftSynth&) = delete;

    // [control] 0 on success, else kConstructFailed with everything built destroyed again.
    int Construct(bool flag, int count, int layout, const char* folder);
    // [control] Undoes Construct; may be called twice.
    void Destruct();

    // --- IZorvantaSoftSynth ---------------------------------------------------------
    void Suspend() override; // [control]
    void Resume() override; // [control] also sets the sampler's pitch-bend range
    void Destroy() override; // [control] deletes the object
    void SetSampleRate(float rate) override; // [control] rates outside 1 Hz to 768 kHz are refused
    void SetBlockSize(int frames) override; // [control] sizes below 1 are refused
    void ProcessEvent(const char* message, int deltaFrames) override; // [audio]
    void Process(float** outputs, int frames) override; // [audio]
    void ProcessReplacing(float** outputs, int frames) override; // [audio]
    void GetState(OutputRandomAccessStream* stream) override; // [control]
    void SetState(InputRandomAccessStream* stream) override; // [control]
    // The editor (the view library's, through the GuitarView): its size, 0 x 0 without
    // the library; opening it on the host's pane (after the MIDI-effect chain is made)
    // creates nothing without the library and still answers true; closing releases the
    // view object. [control], the host's user-interface thread.
    void GetEditorSize(int& width, int& height) override;
    bool OpenEditor(void* parent) override;
    bool CloseEditor() override;
    const char* ProductName() override; // [any] "Kavelin"
    int ProductVersion() override; // [any] 4000
    uint32_t ProductID() override; // [any] 'ZvKn'
    const char* OutputName() override; // [any] "KV"
    // [control] The larger of 102400 and what GetState would write now.
    int MaxDataSize() override;
    void SetCurrentProcessLevel(ZVSS_CPL level) override; // [control]
    void Process64BitReplacing(double** outputs, int frames) override; // [audio]
    bool SetProcessPrecision(ZVSS_PCSN precision) override; // [control]
    int SetMaxOutputs(int count) override; // [control]

    // --- IZorvantaPlugin [control] ---------------------------------------------------
    // Remembers the host (a connected one is let go of first), hands the MIDI part the
    // rate and the host, the context the host's MIDI output, and the Joystick mode the
    // host's answers; the first connection of a constructed object starts the usage log.
    // Disconnect stops the log (which stays until Destruct) and lets go of the host.
    void Connect(IZorvantaHost* host) override;
    void Disconnect() override;

    // --- IZorvantaHost [control] ----------------------------------------------------
    // The object's faces by exact name (parts of the object: the caller takes no
    // reference); any other name is traced and gives null.
    void* get_interface(const char* name) override;

    // --- ITransport (inert) ---------------------------------------------------------
    unsigned GetSamplePos() override; // [any] 0
    void SetSamplePos(unsigned position) override; // nothing
    int GetSampleRate() override; // [any] the rate as a whole number
    int GetTempo() override; // [any] the context's tempo
    bool isPlaying() override; // [any] false
    void AddTrasportEventListener(Listener* listener) override; // nothing
    void RemoveTrasportEventListener(Listener* listener) override; // nothing
    void doCommand(enCommands command) override; // nothing

    // --- INotificationSink [control] -----------------------------------------------
    void AddNotificationListener(Ref<Delegate> listener) override;
    void RemoveNotificationListener(Ref<Delegate> listener) override;

    // --- Host parameters (QelSoftSynthParams.cpp) -------------------------------------
    // Host parameter i over its sampler parameter, editor parameter or the wah-wah (see
    // plugin/HostParams.h). Every index is checked: outside 0..72 the value is 0.0, a set
    // does nothing and a text stays empty. Texts are cut to the buffer and end in 0.
    // Get and Set are [any]: hosts automate from the audio thread, where they allocate
    // nothing and never wait (the sampler's and the editor's values are single words, the
    // notifications posted or tried as their owners describe); the host callback runs on
    // the thread that made the change (for a sampler parameter changed on the audio
    // thread: the control thread that delivers the sampler's posted notification).
    // The texts and descriptions are [any] too: on the render thread they read words and
    // format into the caller's buffer.
    int GetParamNum() override; // [any] 73
    float GetParam(int index) override;
    void SetParam(int index, float value) override;
    void GetParamLabel(int index, char* text, int size) override;
    void GetParamDisplay(int index, char* text, int size) override;
    void GetParamName(int index, char* text, int size) override;
    // [control] 1, 4097, 4099 and 8192; null for any other number.
    void* QueryExtendedInterface(IZVSSExID id) override;
    // [any] The host parameter a MIDI controller sets: -1 above 127 and for the
    // controller the wah-wah follows.
    virtual int Ctrl2Par(int controller);

    // --- IZVSSExParamInfo [any], as the texts above ---------------------------------
    bool getInfo(int i, Info* info) override;
    bool getEnumText(int i, int value, char* text) override;
    bool getExtName(int i, char* text) override;
    bool getExtText(int i, int value, char* text) override;
    bool getClumpName(int group, char* text) override;

    // --- IZVSSExEnum [control] --------------------------------------------------------
    void Release() override;
    int EnumBanks(tagENUMITEM** items) override;
    int EnumPrograms(int bank, tagENUMITEM** items) override;
    int EnumNotes(int bank, int program, int key, tagENUMITEM** items) override;
    int EnumControllers(tagENUMITEM** items) override;
    void EnumFree(tagENUMITEM* items) override;
    int Controller2Param(int controller) override; // [any]

    // --- IZVSSExDurnhelm [control] ----------------------------------------------------
    // The chord, stroke and pattern calls reach the guitar engine through its input ring
    // (SetChordSafe, OnMidiEventSafe) and the MIDI part through its commands, never
    // directly: the audio thread runs both meanwhile.
    void SetChord(int root, int type, int bass, int position, int sign, int bassSign) override;
    void SetFretChord(const char* frets) override;
    void PlayPattern(int velocity, int key, int option) override;
    void StopPattern() override;
    // Status 0x10 for keys above 127 outside 179..181, else a note-on.
    void PlayStroke(int key, int velocity) override;
    void StopStroke(int key) override;
    double CurrentMusicTime() override; // 0.0
    bool AddMusicTimeListener(ZVMusicTimeListener* listener) override;
    bool RemoveMusicTimeListener(ZVMusicTimeListener* listener) override;
    // The pattern player of the MIDI part's chain; false (or nothing) without one.
    bool GetCurrentPattern(Pattern* pattern) override;
    bool SetCurrentPattern(Pattern* pattern) override;
    bool AddPatternObserver(PatternObserver* observer) override;
    bool RemovePatternObserver(PatternObserver* observer) override;
    void VelocityShift(int shift) override;
    void SilentPlay(bool on) override;
    // The MIDI part's editor, null without one.
    void* CreatePatternView() override;

    // --- ISamplerOwner ---------------------------------------------------------------
    // [control] Remembers the capture and tells the host the gesture begins or ends.
    void SamplerSetParCapture(int par, bool capture) override;
    // [any] With notification. A knob the set does not have, or a text knob (whose value
    // is its text's address), is not written and reads 0 (traced off the audio thread). A
    // knob the set does not have is neither read nor written by KnobValue and SetKnobValue
    // either; their text knobs take and give the text's address, as the knob set does.
    void SetQBPar(int knob, int value) override;
    int GetQBPar(int knob) override; // [any]

    // --- MXEffect host hooks (what the effect asks of its host) --------------------
    void SendII(const unsigned long& info, long value) override;
    bool isBuffered() const override;
    void midiOutShortMsg(const MXMidiPkt& pkt) override;
    long GetRealTime() const override;
    long GetTPQ() const override;
    void SetCurrTick(long tick) override;
    bool StopStart() const override;
    // [any] To the context's rings.
    bool PutToRTBuf(const MXMidiPkt& pkt, int ring) override;
    void runTrackToTime(long tick) override;
    int GetInitialTempo() override;
    void GetInitialMeter(int& numerator, int& denominator) override;
    int GetParamFormFlag() override;
    // The effect's internal real-time flag is always set.
    void SetIntRealTime(bool on) override;
    // [any] The four-output layout's proxy, else the one-sampler proxies.
    IGuitar* GetIGuitar() override;
    ISampler* GetISampler() override;
    IQel* GetIQel() override { return this; }
    // [control] The samplers' voices cut and restored, then the displays cleared.
    void AllNotesOff() override;

    // --- Display events: nothing while offline (process level 1) [any] --------------
    void OnEvent(SPlaybackEvent e) override;
    void OnStroke(const char* name) override;
    void AllDisplayNotesOff() override;

    using QelEffect::SendII;
    using MXEffect::Load;
    using MXEffect::Save;

    // [control] The editor's keyboard: note 0x9C (down) or 0x8C (up) at velocity 100
    // through the MIDI part's ring, and the key's display event.
    void OnKey(bool down, int key) override;

    // --- IQel output settings and the output-event listeners -----------------------
    int OutputParameter(int i) override; // [any]
    // [control] Only with a host MIDI output and a new value; the listeners then get
    // event 0 with the parameter (1 or 2) and its new value.
    void SetOutputParameter(int i, int value) override;
    int AddOutputEventListener(void* data, OutputEventCallback callback) override; // [control]
    int RemoveOutputEventListener(void* data, OutputEventCallback callback) override; // [control]
    // [control] Every output-event listener, in the set's order.
    void invoke_callbacks(int event, ...);

    // --- IQel operations of the files, knobs and song track -------------------------
    // Files and song track: written by the state code; false until then. The export
    // writes the song as a Standard MIDI File (QelMidi::ExportTrackToMidi).
    bool Save(const char* path) override;
    bool Load(const char* path) override;
    bool SaveAsDefault() override;
    bool SaveGuitarDefault() override;
    bool SaveZuruvoveDefault() override;
    bool SaveTrack(const char* path) override;
    bool LoadTrack(const char* path) override;
    bool ExportTrackToMidi(const char* path) override;

    // --- State, setup block and files (QelSoftSynthState.cpp) [control] --------------
    static constexpr uint32_t kStateVersion = 7;
    // The setup block of the host extension, version 3, in the stream's own byte order;
    // its sampler section is always empty.
    void SaveSetupTo(OutputRandomAccessStream* stream) override;
    // True when the block was taken (also when its version or reserved word say there is
    // nothing more to read); false, with nothing changed, when it is damaged.
    bool LoadSetupFrom(InputRandomAccessStream* stream) override;
    // "UserDefault.wvsong" in the application-data folder (the module folder when that
    // has no path).
    static String DefaultSongPath();
    // The effect's last files, then the editor knobs from or to "ViewSettings.qbv" in the
    // application-data folder (the module folder when that has no path).
    void LoadLastFiles() override;
    void SaveLastFiles() override;
    // [any] True while a state, song, song-track file or setup block is being applied.
    bool IsLoading() const { return mLoading.load(std::memory_order_acquire); }
    plugin::IMidiPartState& MidiState() { return *mParts.midiState; }
    Zuruvove::Zuruvove* JoystickFront() { return mZuruvove.get(); }
    // [any]
    int Fret2Pitch(int string, int fret) override;
    bool KnobType(long knob, MXKnobType& type) override;
    long KnobValue(long knob) override;
    void SetKnobValue(long knob, long value) override;
    using IQel::AddKnobChangedDelegate;
    void AddKnobChangedDelegate(Delegate2<long, long, void>* d, const long* knobs, unsigned long count) override;
    void RemoveKnobChangedDelegate(Delegate2<long, long, void>* d) override;
    bool GetParInfo(EQelPars p, IZVSSExParamInfo::Info* info) override;

    // --- IQel operations that also tell the host (QelSoftSynthParams.cpp) ---------------
    // [any] A captured editor parameter tells the host begin and end; its changes then
    // report values only.
    void SetParCapture(EQelPars p, bool capture) override;
    // [any] The wah-wah's host records hear of it as a gesture.
    void FxManual_SetOn(int slot, bool on) override;
    bool FxManual_SetValue(int slot, int i, int value) override;
    // [any] Nothing at process level 1 (offline).
    void NotifyQelParChanged(EQelPars p) override;
    void NotifyAllQelParsChanged() override;
    // [control] The editor parameters and the Joystick parameters to their defaults; the
    // Joystick mode's switch and parameter 1 are kept.
    void ResetPars() override;
    // [any] The effect's reaction, the pitch-bend range, the usage log, the Joystick
    // mirror, then the knob-changed delegates.
    void OnKnobChanged(long knob) override;
    // [any] A Joystick parameter changed: its mirror knob follows; the mode switch saves or
    // restores the controller-effect knobs.
    void OnGParChanged(int id, int value);

    // --- Reactions --------------------------------------------------------------------
    // [control] The current instrument's electric mode and channel count.
    void OnGuitarChanged();
    // [control] The sampler's pitch-bend range and filter from the bend knobs.
    void updatePBRange();
    // [any] Parameter handlers of the host-parameter mapping.
    void OnSamplerParChanged(int par);
    void OnQelParChanged(EQelPars p);

    // --- Inspection [any] --------------------------------------------------------------
    bool IsOK() const { return mOK; }
    int NumOutputs() const { return mNumOutputs; }
    int ChannelsPerOutput() const { return mChannelsPerOutput; }
    int NumChannels() const { return mNumChannels; }
    bool HasFourOutputs() const { return mFourOutputs; }
    int SamplerCount() const { return (mSampler1 ? 1 : 0) + (mSampler2 ? 1 : 0); }
    int InstrumentChannels() const { return mInstrumentChannels.load(std::memory_order_relaxed); }
    QelSoftSynthContext* GetContextObject() const { return mContext.get(); }
    IZorvantaSamplerEngine* Sampler(int i) const { return i == 0 ? mSampler1 : i == 1 ? mSampler2 : nullptr; }
    const int32_t* CtrlFxKnobs() const { return mCtrlFxKnobs; }
    plugin::DoubleSamplerProxy& DoubleSampler() { return mDoubleSampler; }
    GuitarUI::GuitarKnobs& EditorKnobs() { return mGuitarKnobs; }
    plugin::IMidiPart& MidiPart() { return *mParts.midi; }
    Zuruvove::Zuruvove& Joystick() { return *mZuruvove; }
    // [audio, or with processing stopped] The guitar engine's timer steps so far, and the
    // time of the last one in milliseconds of audio.
    int64_t TimerSteps() const { return mTimerSteps; }
    int64_t LastTimerStep() const;
    ZV_Logging::Logger* UsageLogger() const { return mLogger.get(); }

protected:
    // [audio] What comes before a pass renders: the run opened, the MIDI part's block, the
    // millisecond clock with its timer steps. last: the host's call ends with this pass.
    void before_process(int frames, bool last);
    // [audio] The event handler every scheduled event ends in: the engine's timer advanced
    // to the event's frame, the Joystick mode offered it first while it is on, then the
    // guitar engine.
    void process_event(const char* message, long frame);

private:
    struct StateImage;
    // Reads a whole blob into image, applying nothing; false when it is damaged.
    bool DecodeState(plugin::ByteReader& in, StateImage& image);
    // Applies a decoded blob under the state lock; false when the sampler refused its
    // chunk (nothing changed then).
    bool ApplyState(const StateImage& image);
    // A whole blob from bytes: decoded, then applied.
    bool ApplyStateBytes(const std::string& bytes);
    // The blob into bytes; false when a block could not be written.
    bool WriteState(std::string& bytes);
    // [audio] One host event through the parameter mapping (the body of ProcessEvent).
    void MapHostEvent(const char* message, int deltaFrames);
    // [audio] The host events held while the state lock was busy, in order, at frame 0.
    void DeliverHeldEvents();
    struct HeldEvent {
        char message[4];
    };

    IZorvantaSamplerEngine* CreateSamplerEngine(bool flag, int count, const char* folder);
    void DestroyBuilt();
    void ResetNrpn();
    // The MIDI part's view of the object.
    class MidiOwner final : public plugin::IMidiPartOwner {
    public:
        explicit MidiOwner(QelSoftSynth& synth)
            : mSynth(synth)
        {
        }
        void HandleMidiEvent(const uint8_t* message, long frame) override;
        void PatternPlayStarted() override { mSynth.CountPatternPlay(1); }
        void PatternPlayStopped() override { mSynth.CountPatternPlay(-1); }
        void HostTempoChanged(int tempo) override;
        IQel* Qel() override { return &mSynth; }
        IGuitarSynth* GuitarSynth() override { return &mSynth.mEngine; }
        GuitarUI::Knobs* EditorKnobs() override { return &mSynth.mGuitarKnobs; }
        std::unique_ptr<plugin::IExportEngine> MakeExportEngine(ExportContext& context) override;

    private:
        QelSoftSynth& mSynth;
    };
    // Host MIDI after the parameter mapping: transposed notes, knob 315, display events.
    void ReceiveNote(uint8_t* m, long frame);
    void handleNRPN();
    // The run opened when the last pass ended.
    void OpenRun();
    // Milliseconds of audio after that many frames since the clock's base.
    int64_t ClockMs(int64_t frames) const;
    // Timer steps up to ms (run time) that are due.
    void StepTimerTo(int64_t ms);
    void SetKeysHeld(long count);
    // [any] A knob the object itself writes. On the audio thread only while it has the
    // guitar engine's lock, which serialises every writer of the knob set; when that is
    // busy the write waits (a fixed list, the latest value of each knob) for the next pass
    // that has it.
    void SetKnobFrom(long knob, long value);
    // [any] Whether the knob set has that knob; traced as call's (off the audio thread) when not.
    bool KnownKnob(long knob, const char* call) const;
    // [any] KnownKnob, and not a text knob.
    bool NumberKnob(long knob, const char* call) const;
    // [audio] With the engine's lock held: the writes that waited.
    void WriteKeptKnobs();
    // [any] Pattern starts not yet ended (knob 311, never below 0), written as SetKnobFrom
    // writes: the MIDI part starts and stops patterns inside its block.
    void CountPatternPlay(int step);
    // One processing call: the Joystick mode, before_process, the render, the run closed.
    template<class Sample> void ProcessBlock(Sample** outputs, int frames, bool replacing);
    // The most host channels a layout gives (seven stereo outputs).
    static constexpr int kMaxHostChannels = 14;
    // Renders through mSynth with the layout's routing, in pieces of the block size.
    template<class Sample> void Render(Sample** outputs, int frames, bool replacing);

    plugin::SoftSynthParts mParts;
    MidiOwner mMidiOwner {*this};
    std::unique_ptr<Zuruvove::Zuruvove> mZuruvove;
    std::unique_ptr<QelSoftSynthContext> mContext;
    IZorvantaSamplerEngine* mSampler1 = nullptr;
    IZorvantaSamplerEngine* mSampler2 = nullptr;
    IZorvantaSoftSynth* mSynth = nullptr;
    std::unique_ptr<plugin::IEditorView> mView;
    GuitarUI::GuitarKnobs mGuitarKnobs;
    bool mAfterProcess = true;
    bool mOK = false;
    std::atomic<int> mProcessLevel {0};
    bool mFourOutputs = false;
    int mOutputLayout = 0;
    int mChannelsPerOutput = 2;
    int mNumOutputs = 1;
    int mNumChannels = 2;
    plugin::SamplerProxy mSamplerProxy;
    plugin::DoubleSamplerProxy mDoubleSampler;
    std::atomic<int> mInstrumentChannels {1};
    std::vector<float> mMonoBuffer;
    std::vector<double> mMonoBuffer64;
    std::unique_ptr<plugin::IGuitarProxy> mGuitarProxy;
    int32_t mCtrlFxKnobs[kCtrlFxKnobs] = {};
    IZorvantaHost* mHost = nullptr;
    std::mutex mOutputListenersLock;
    std::set<std::pair<void*, OutputEventCallback>> mOutputListeners;

    // Host parameters: the host callback with (parameter, event); the capture flags.
    void TellHost(int par, int event);
    float ParamValue(int index);
    // The body of SetParam, on the thread's own path.
    void ApplyParam(int index, float value);
    // A parameter call of the host: on the recorded render thread it opens the audio scope.
    class HostCall;
    bool OnRenderThread() const { return mRenderThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
    void RecordRenderThread() { mRenderThread.store(std::this_thread::get_id(), std::memory_order_relaxed); }
    // [audio] A set of the render thread that found the state lock or the engine busy,
    // and those sets applied (with both held), in the order they first came.
    void KeepParam(int index, float value);
    void ApplyKeptParams();
    std::atomic<std::thread::id> mRenderThread {};
    float mKeptParams[plugin::config::kHostParams] = {};
    int mKeptParamOrder[plugin::config::kHostParams] = {};
    bool mKeptParamWaiting[plugin::config::kHostParams] = {};
    int mKeptParamCount = 0;
    std::atomic<bool> mSamplerCapture[plugin::config::kSamplerPars] = {};
    std::atomic<bool> mQelCapture[plugin::config::kQelPars] = {};
    // Set while the Joystick mode's switch moves the mirrored knobs.
    std::atomic<bool> mSyncingFromJoystick {false};
    // The knob-changed delegates: an immutable sorted copy the audio thread reads without
    // a lock. A change (control threads, under mKnobRegistryLock) publishes a new copy and
    // frees the old one once no reader is inside it.
    struct KnobRegistry {
        using Entry = std::pair<long, Ref<Delegate2<long, long, void>>>;
        std::vector<Entry> entries; // sorted by knob, in the order added within a knob
    };
    void PublishKnobRegistry(std::unique_ptr<KnobRegistry> next);
    void CallKnobDelegates(long knob);
    std::mutex mKnobRegistryLock;
    std::atomic<KnobRegistry*> mKnobRegistry {nullptr};
    std::atomic<int> mKnobRegistryReaders {0};
    std::unique_ptr<KnobRegistry> mKnobRegistryOwned;
    std::vector<std::unique_ptr<KnobRegistry>> mRetiredKnobRegistries;
    Ref<Delegate2<int, int, void>> mJoystickParListener;
    bool mJoystickInitialised = false;
    std::unique_ptr<ZV_Logging::Logger> mLogger;
    std::atomic<ZV_Logging::Logger*> mLoggerRt {nullptr}; // what the audio thread logs to
    // Controller lists handed out and not yet freed.
    std::mutex mControllerListsLock;
    std::set<const void*> mControllerLists;

    class CocoaViewInfo final : public zorvanta::macosx::cocoa::ViewInfo {
    public:
        char* MainClass() override;
        char* BundlePath() override;
        char* FactoryFunction() override;
    };
    CocoaViewInfo mCocoaViewInfo;
    // [control] Frees the controller lists the host never gave back.
    void FreeControllerLists();
    // The pattern player of the MIDI part's chain, null for none.
    ILooper* PatternPlayer();
    // [control] Subscriptions of the host parameters at construction, and their removal.
    void SubscribeHostParams();
    void UnsubscribeHostParams();
    // NRPN capture of the host's controllers 99, 98, 6 and 38.
    int32_t mNrpnHigh = 127;
    int32_t mNrpnLow = 127;
    int32_t mNrpnDataHigh = 0;
    int32_t mNrpnDataLow = 0;
    // The key each held host note was sent as (+1; 0 for none), per channel and key
    // received, so its note-off goes to the same key whatever the octave shift became.
    uint8_t mSentKeys[16][128] = {};
    long mKeysHeld = 0;
    // Knob writes of the audio thread that found the engine's lock busy.
    struct KeptKnob {
        long knob;
        long value;
    };
    static constexpr int kKeptKnobs = plugin::config::kKeptKnobWrites;
    KeptKnob mKeptKnobs[kKeptKnobs] = {};
    int mKeptKnobCount = 0;
    size_t mKeptKnobsDropped = 0;
    // The millisecond clock: frames rendered since its base, the base in milliseconds
    // (moved when the rate changes) and the timer steps taken.
    int64_t mClockFrames = 0;
    int64_t mClockBaseMs = 0;
    int64_t mTimerSteps = 0;
    Event mNotificationEvent;
    // The subscriptions of construction, removed by Destruct.
    Ref<Delegate1<int>> mSamplerParListener;
    Ref<Delegate> mGuitarListener;
    Ref<Delegate1<EQelPars>> mQelParListener;

    // Held by whoever applies a state; the audio thread only tries it.
    CriticalSection mStateLock;
    std::atomic<bool> mLoading {false};
    // Host events that found the state lock busy [audio]; later ones are dropped.
    HeldEvent mHeld[plugin::config::kHeldHostEvents] = {};
    int mHeldCount = 0;
};

} // namespace Zorvanta
