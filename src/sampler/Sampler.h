#pragma once
// Zorvanta::Sampler: the sampler front object. One instance renders the guitar from the
// MIDI the guitar performance engine produces: 64 channels into up to four stereo buses,
// each bus through its equalisers, its wah-wah and its effect unit into the host's float
// or double buffers. The plug-in front object reaches it as IZorvantaSamplerEngine (made
// only by the creation exports, SamplerExports.h), the editor as ISampler and IGuitar.
//
// Control thread and audio thread: the handshake
// ------------------------------------------------
// Everything that changes the sampler's structure - a state or preset being applied, an
// instrument selected, Reset, a channel's bank or program, Suspend and Resume, the rate,
// the block size, the outputs and the precision - runs under the structure lock (a
// recursive mutex; StructureChange below). The audio thread never waits for it:
//   * each processing call only tries the lock. When it cannot have it, the call writes
//     silence (the replacing variants zero the host's buffers, Process adds nothing) and
//     keeps the MIDI events of that block for the next one, where they take effect at
//     their own offsets, in the order they came (none before an earlier one). No note-on
//     or note-off is lost that way, only delayed by a block.
//   * ProcessEvent tries the lock too and handles the message at once when it has it
//     and no older message waits; otherwise the message joins the waiting ones. That
//     queue is fixed-size (kPendingEvents); when full, further messages are dropped,
//     except messages that end notes: they have places of their own and, past those,
//     take the place of the oldest waiting note-on, so a busy spell leaves no note
//     hanging.
// The control side holds the lock only briefly: file access (opening a bank for its
// preset, the channels' banks, their program requests and program data, listing banks)
// happens before it takes the lock, and storages let go of while it is held (by
// channels or by voices cut) are released after it is given back
// (SamplerEngine::DeferRelease), since a storage's destruction may wait for its bank's
// loading thread.
// Scalar parameters (ISampler::SetPar and SetState, the channels' working values, the
// bus effect settings) need no lock: each is a relaxed atomic word, or a coefficient set
// handed over whole, and the audio thread reads the old or the new value.
// Storages whose last reference goes on the audio thread (a voice ending after its
// channel switched programs) are destroyed by the bank database's reaper thread.
//
// The audio path allocates nothing, takes no blocking lock and does no I/O: channels,
// voices, mixer buffers and the event queue exist before processing starts.
//
// Notifications. Parameter changes that MIDI controllers make on the audio thread only
// mark their number as pending (LockedEvent); the pending numbers are delivered at the
// next [control] call of the sampler (any operation of ISampler or IGuitar marked
// [control], the life cycle, the rate), or by DeliverNotifications.
//
// Rendering: a host call of more frames than the block size is rendered in sub-blocks of
// at most the block size (the call's events belong to the first), so every frame of the
// host's buffers is written. Rates below 1 Hz are ignored; requests for fewer than two
// outputs are refused with the current output count.
//
// State and presets. The sampler state (GetState, SetState: the chunk list "ZVDF"/"lupt"
// with the instrument as bank name, program number and index, and the stored sampler
// parameters; the older flat "ZVWv" is still read) is what the host keeps in its plug-in
// state. The sampler preset ("ZVDF"/"lspt": global modes, global parameters, the 64
// channel set-ups, bank name and program number; the older flat "Prst" is still read) is
// what a bank stores per instrument and what getChunk and setChunk carry.
// No exception leaves these calls. Host data is taken whole or not at all: a state or
// tree-form preset that does not fit in the data given, or whose chunks do not nest
// properly, is refused before anything changes, and a failure while a state is applied
// puts the previous parameters back. (The flat "Prst" form is read as it comes: when it
// ends before its last channel, what was read stays and nothing is re-applied.)
// A state loaded before the banks are listed keeps the instrument it names as the current
// one, and the first listing selects it.
// Applying a state or preset changes structure: its steps take the structure lock, and
// the banks' loading threads are paused while a preset is applied, so that no program is
// loaded for a half-applied channel.
//
// Thread roles are given per function.
#include "base/CriticalSection.h"
#include "base/Delegate.h"
#include "base/String.h"
#include "sampler/BankDiscovery.h"
#include "sampler/BankItem.h"
#include "sampler/Channel.h"
#include "sampler/IGuitar.h"
#include "sampler/ISampler.h"
#include "sampler/SamplerEngine.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Zorvanta {

class InputChunkData;
class OutputChunkData;
class StreamBuffer;

class Sampler final : public SamplerEngine, public ISampler, public IGuitar {
public:
    static constexpr int kChannels = _Globals::kChannels;
    static constexpr int kMidiChannels = 16;
    // MIDI messages that can wait for a block the sampler could not render, and how many
    // of those places only messages that end notes may take (note-offs, note-ons of
    // velocity 0, controllers 120, 121 and 123, the sustain pedal let go).
    static constexpr int kPendingEvents = 1024;
    static constexpr int kPendingForNoteEnds = 64;

    // [control] 64 channels with their class gains, the engine settings from the
    // preferences, registered for storage notices. Without a storage factory the sampler
    // has no channels (HasChannels() false): it renders silence and plays nothing.
    Sampler(int veryDefaults, const char* folder, int outputFormat, int voices, const char* bankTag);
    // [control] Leaves the registry first, then deletes the channels.
    ~Sampler() override;

    // Holds the structure lock for a scope (control side). Storages let go of meanwhile
    // are released when the outermost one ends.
    class StructureChange {
    public:
        explicit StructureChange(Sampler& sampler);
        ~StructureChange();
        StructureChange(const StructureChange&) = delete;
        StructureChange& operator=(const StructureChange&) = delete;

    private:
        Sampler& mSampler;
    };

    // IZorvantaSoftSynth
    void Suspend() override; // [control] every voice cut, not resumed
    void Resume() override; // [control] banks searched when the rate changed
    void Destroy() override; // [control] deletes the sampler
    void SetSampleRate(float rate) override; // [control] ignored outside 1 Hz to 768 kHz
    void SetBlockSize(int frames) override; // [control] 1..16384
    void ProcessEvent(const char* message, int deltaFrames) override; // [audio]
    void Process(float** outputs, int frames) override; // [audio] adds
    void ProcessReplacing(float** outputs, int frames) override; // [audio]
    void Process64BitReplacing(double** outputs, int frames) override; // [audio]
    // [control] The sampler state, written at the stream's position (nothing when the
    // stream is null; nothing is left there when writing fails), and read from it (the
    // stream is left after the state; a refused one leaves it where it was).
    void GetState(OutputRandomAccessStream* stream) override;
    void SetState(InputRandomAccessStream* stream) override;
    void GetEditorSize(int& width, int& height) override; // [control] 0, 0
    bool OpenEditor(void* parent) override; // [control] false: no editor of its own
    bool CloseEditor() override; // [control] false
    void DrawEditor(ERect* rect) override; // [control] nothing
    int MouseEditor(int x, int y) override; // [control] 0
    void* QueryExtendedInterface(IZVSSExID id) override; // [control] null
    void SetCurrentProcessLevel(ZVSS_CPL level) override; // [any]
    bool SetProcessPrecision(ZVSS_PCSN precision) override; // [control] only while suspended
    int SetMaxOutputs(int count) override; // [control] only while suspended; -1 otherwise
    // IZorvantaSamplerEngine
    bool IsEditorOpened() override; // [any] false
    // [control] The sampler preset as a blob the sampler keeps: its size, and its bytes in
    // *data, valid until the next getChunk or the sampler's end; 0 (data untouched) when
    // data is null or writing fails. The flag is not used.
    int getChunk(void** data, bool flag) override;
    // [control] Applies a preset blob in either form. False for null data, fewer than 8
    // bytes, a declared length below size - 8, another kind of data, or data refused as
    // damaged. The flag is not used.
    int setChunk(void* data, int size, bool flag) override;
    IGuitar* GetIGuitar() override; // [any]
    ISampler* GetISampler() override; // [any]
    // SamplerEngine: [any] (the storage's threads) loading steps, memory figures; touches
    // only atomic figures and the parameter-changed event. The loading progress is held
    // to 0..1000 per mille: the call that announces the steps counts as a step itself, and
    // steps of a load announced before the counters were reset still arrive.
    void KickBack(int status, ISamplerStorage* storage, unsigned a, unsigned b) override;

    // IGuitar [control]
    int GetNumInstruments() override;
    void GetInstrumentInfo(int index, SInstrumentInfo& info) override;
    int GetCurrentInstrument() override;
    int SetCurrentInstrument(int index) override;
    void AddCurInstrChangedDelegate(Delegate* d) override;
    void RemoveCurInstrChangedDelegate(Delegate* d) override;
    void EnumInstruments() override;
    void ForceEnumInstruments() override;
    void SetUIDelegate(UIDelegate* delegate) override;
    bool CanLocateBanks() const override;
    // ISampler (roles in ISampler.h)
    void SetParCapture(int par, bool capture) override;
    void SetPar(int par, int value) override;
    int GetPar(int par) override;
    bool GetParInfo(int par, tagSamplerParamInfo* info, unsigned long size) const override;
    bool IsCheckBox(int par) const override;
    void AddParChangedDelegate(Delegate1<int>* d) override;
    void RemoveParChangedDelegate(Delegate1<int>* d) override;
    void AddAllParsChangedDelegate(Delegate* d) override;
    void RemoveAllParsChangedDelegate(Delegate* d) override;
    void SetState(int par, bool on) override;
    bool GetState(int par) override;
    void Reset() override;

    // [control] Presets: applies the preset of a bank entry (opening its bank), or a
    // preset chunk tree ("ZVDF"/"lspt") as the bank's `item`. SetSamplerPreset is false
    // when the tree has no list "lspt". GetSamplerPreset writes the tree; false when the
    // writer fails. setPresetData reads the flat "Prst" form; false when it is not there
    // or ends before its last channel.
    void LoadPreset(const BankItem& item);
    bool SetSamplerPreset(InputChunkData& in, const BankItem& item);
    bool GetSamplerPreset(OutputChunkData& out);
    bool setPresetData(InputRandomAccessStream& in, const BankItem* item);
    // [control] What the sampler plays now, kept so that it can go back to it at once:
    // every stored sampler and global parameter and mode with their kinds, the
    // instrument, and each channel's set-up with the storage it plays from (held, so that
    // its program stays loaded). Make it with KeepSnapshot; it lets its storages go when
    // it is destroyed (on the control thread).
    class Snapshot {
    public:
        Snapshot() = default;
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

    private:
        friend class Sampler;
        int mKind = 0;
        ParameterCopy mSampler;
        ParameterCopy mModes;
        ParameterCopy mGlobal;
        BankItem mCurrent;
        Channel::Setup mChannels[kChannels];
    };
    void KeepSnapshot(Snapshot& out);
    // [control] Back to a snapshot of this sampler: every voice stopped at once, the
    // controllers at rest, and what was kept put back, the channels' kept storages taken
    // again (no bank is opened and no program asked for). Values are applied anew, as a
    // preset's are, only where they changed. The effect units, the equalisers' histories
    // and the engine clock are not part of it. The storages let go of are released before
    // it returns.
    void RestoreSnapshot(const Snapshot& snapshot);
    // [control] The instrument kind of a bank name (0 acoustic, 1 electric; the
    // sampler's default kind for names it does not know).
    int GetDefaults(const String& bankName) const;
    // [control] The first instrument of that bank name and number, or -1.
    int GetInstrumentAsPreset(const String& bankName, int number) const;
    // [control] Searches the banks for the current rate.
    void EnumBanks();
    // [control] Delivers the notifications the audio thread left pending.
    void DeliverNotifications();

    // [any] The folder that holds the application: the engine bundle's folder less
    // three levels (the engine in an application bundle's PlugIns folder).
    static String GetAppFolder();

    // [any] Inspection.
    bool HasChannels() const noexcept { return mChannelCount == kChannels; }
    Channel* GetChannel(int index) const noexcept;
    const BankItem& CurrentBankItem() const noexcept { return mCurrent; }
    int VeryDefaults() const noexcept { return mVeryDefaults; }
    int LoadProgress() const noexcept { return mPerMille.load(std::memory_order_relaxed); }
    // True while a bank manager this sampler started (to create a bank) runs.
    bool IsBankManagerRunning() const { return mDiscovery->IsBankManagerRunning(); }
    // [audio] Messages waiting for a block, and those dropped because the queue was full
    // (a note-on that made room for a message ending notes counts as dropped).
    int PendingEvents() const noexcept { return mPendingCount; }
    int DroppedEvents() const noexcept { return mDroppedEvents; }

private:
    // Which host call renders.
    enum class Output { kAddFloat, kReplaceFloat, kReplaceDouble };

    struct PendingEvent {
        std::uint8_t bytes[3];
        std::int32_t frame;
    };

    class DiscoveryHost final : public BankDiscovery::Host {
    public:
        explicit DiscoveryHost(Sampler& sampler)
            : mSampler(sampler)
        {
        }
        float GetDiscoveryRate() override;
        std::unique_ptr<BankCatalog> CreateBankCatalog() override;
        void ReselectCurrentInstrument() override;
        void BankManagerFinished() override;

    private:
        Sampler& mSampler;
    };

    void Render(void** outputs, int frames, Output kind) noexcept;
    void RenderBlock(void** outputs, int offset, int frames, Output kind) noexcept;
    void ZeroHost(void** outputs, int buses, int offset, int frames, Output kind) const noexcept;
    // [audio] The frames bus b runs on after its last sound.
    int BusTailFrames(int b) const noexcept;
    // [audio] Bus b has stopped: its wah's histories and its chorus lines are emptied.
    void StopBus(int b) noexcept;
    void Dispatch(const PendingEvent& e) noexcept;
    void ReplayPending() noexcept; // under the lock
    void Keep(const PendingEvent& e) noexcept;
    static bool EndsNotes(const PendingEvent& e) noexcept;
    void DispatchController(int c, const PendingEvent& e) noexcept;
    static ControlItem ControlItemOf(const PendingEvent& e) noexcept;
    // The event to every channel of MIDI channel c whose flags word is 0.
    void SendController(int c, const PendingEvent& e) noexcept;
    void RebuildMidiLists() noexcept;
    void NoteOn(int c, int key, int velocity, int frame) noexcept;
    void StopAll(int frame) noexcept;
    void ResetProgress() noexcept;
    bool EnumerateIfNeeded();
    // State reading (SamplerState.cpp). The bytes of one whole state, already checked,
    // and the instrument read from them then.
    void ApplyStateTree(
        const std::vector<std::uint8_t>& bytes, const String& bankName, std::uint32_t program, std::uint32_t saved);
    void ApplyOldState(const std::vector<std::uint8_t>& bytes);
    bool ApplyPresetBlob(const void* data, std::size_t size);
    // The channels' banks and programs of a flat preset at the stream's position, made
    // ready without the structure lock.
    void PrepareFlatChannels(InputRandomAccessStream& in, const BankItem* item, Channel::Prepared* prepared);
    // The instrument at index, or null outside the list.
    const BankItem* InstrumentAt(int index) const;

    Channel* mMidiLists[kMidiChannels] = {};
    int mChannelCount = 0;
    BankItem mCurrent;
    String mBankTag;
    Event mInstrumentChanged;
    Event mAllParsChanged;
    String mFolder;
    int mVeryDefaults = 0;
    bool mBanksEnumerated = false;
    std::atomic<bool> mRescanWanted {false};
    std::atomic<std::int32_t> mStepsDone {0};
    std::atomic<std::int32_t> mStepsAnnounced {0};
    std::atomic<std::int32_t> mPerMille {0};
    // Audio thread: frames each bus still runs after its last sound; 0 once it has
    // stopped, -1 once its wah and chorus lines have been emptied since.
    int mBusTails[config::kMaxBuses] = {};
    // What the audio thread needs before it has the lock: the block size that bounds
    // event offsets, and the output buses to silence in a busy block.
    std::atomic<int> mEventBlock {config::kDefaultBlockFrames};
    std::atomic<int> mHostBuses {1};
    CriticalSection mStructure;
    int mStructureDepth = 0; // under mStructure
    PendingEvent mPending[kPendingEvents];
    int mPendingCount = 0; // audio thread
    int mDroppedEvents = 0; // audio thread
    DiscoveryHost mDiscoveryHost;
    std::unique_ptr<BankDiscovery> mDiscovery;
    StreamBuffer* mChunkBuffer = nullptr; // getChunk's bytes, made on first use
};

} // namespace Zorvanta
