#pragma once
// Zorvanta::Channel: one of the sampler's 64 playing parts. A channel listens to one MIDI
// channel (four channels per MIDI channel by default), has its own bank and program
// (through a storage of its own), its own articulation, key translation and channel
// equalisers, and mixes into one output bus.
//
// A note-on becomes sound here: the key is translated (KeyLayout), the storage is asked
// for the layers of the sample key at a velocity class, and one oscillator per layer is
// taken from the engine's pool; when the pool is empty the remaining layers do not play
// (no voice is stolen). The oscillators of one note form a group: the first layer's
// oscillator is in the channel's list, the other layers and clones hang behind it.
// Controllers are kept in the articulation's controller state and forwarded to the
// sounding oscillators as events stamped with their frame; Mix runs the oscillators,
// returns finished ones to the pool and mixes the filtered channel sum into its bus.
//
// Sample key 255 means "not played": such a note starts nothing, even when the bank has
// a region reaching key 255. The sustain-pedal re-strike and note-offs compare keys as
// received, never the translated sample key.
//
// Threads. Note, controller and mix operations are [audio]; bank, program, preset, state
// and parameter operations are [control]. Both kinds run only while the caller holds the
// sampler's structure lock (Sampler.h), so the two never overlap. Nothing on the audio
// path allocates or blocks. Storages the channel lets go of are handed to the engine's
// release list, so that no storage is destroyed while the lock is held.
#include "bankdb/SamplerStorage.h"
#include "base/FifoList.h"
#include "sampler/Articulation.h"
#include "sampler/BankItem.h"
#include "sampler/ControlItem.h"
#include "sampler/EqFilter.h"
#include "sampler/KeyLayout.h"
#include "sampler/NoteRecords.h"

#include <atomic>
#include <cstdint>

namespace Zorvanta {

class InputChunkData;
class OutputChunkData;
class InputRandomAccessStream;
class Mixer;
class Oscillator;
class SamplerEngine;
class _Globals;

class Channel {
public:
    static constexpr int kDefaultCloneDelayMs = 64;
    static constexpr int kMaxClassGains = 4;

    // [control] Channel `index` (0..63) of `engine`, choosing banks from `banks`.
    Channel(int index, SamplerEngine& engine, FifoList<BankItem>& banks);
    // [control] Reset, then lets go of the storage.
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // The next channel listening to the same MIDI channel (the sampler's lists).
    Channel* next = nullptr;

    // [audio] The sample key for a note (also stored in it), 255 when the key does not
    // play. Call before StartOscillator.
    int LayoutNote(ExtNote& note) noexcept;
    // [audio] Starts one oscillator per layer of the note's sample key; returns how many
    // started (0 without storage, without layers, for sample key 255 or an empty pool).
    int StartOscillator(const ExtNote& note) noexcept;
    // [audio] Note-off of one key, and all notes off, at a frame of the block.
    void StopOscillator(const KeyAt& key) noexcept;
    void StopOscillator(long frame) noexcept;
    // [audio] Controller 87: clones of every held group; returns how many started.
    int CloneOscillators(int value, int frame) noexcept;
    // [audio] Keeps the controller state and forwards events. 0 when an option made the
    // message be ignored, else 1.
    int SendController(const ControlItem& item) noexcept;
    // [audio] Puts one controller back to its rest value.
    void ResetController(const ControlItem& item) noexcept;
    // [audio] Controllers 80..85: the three bytes of the message.
    void SetNoteAttr(const char* message) noexcept;
    // [audio] Runs the oscillators and mixes the channel into its bus.
    void Mix() noexcept;

    // [any] Channel parameter 0..41 (stored clamped and applied); InChnl also makes the
    // sampler rebuild its MIDI channel lists.
    void SetParameter(int index, int value) noexcept;
    // [any] Channel option 0..11.
    void SetOption(int index, bool on) noexcept;
    // [any] The row of channel parameter 0..41; a zero row for any other index.
    tagSamplerParamInfo GetParInfo(int index) const noexcept;

    // [control] Equalisers and times for the engine's rate; MIDI lists rebuilt.
    void ApplySampleRate() noexcept;
    // [control] Every oscillator stopped at once (no release) and given back, controllers
    // at rest, the key times forgotten.
    void Reset() noexcept;
    // Key translation: play layout and layout window.
    void SetLayout(int layout) noexcept;
    void SetLayoutPos(int position) noexcept;

    // Which file a bank path named when its storage was opened: a file written or put in
    // its place since then is another (size -1: not known).
    struct FileStamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = -1;
        std::int64_t modified = 0; // nanoseconds
        static FileStamp Of(const String& path);
        bool Known() const noexcept { return size >= 0; }
        bool operator==(const FileStamp&) const = default;
    };

    // A bank and program made ready without the structure lock: the bank list's entry
    // found, a new storage opened on it (or a reference to the channel's own, when it
    // holds that program of that very file at that rate already), the program requested
    // and the program data read. It owns that storage until a channel takes it; one never
    // taken is let go of when the object goes (keep it outside the structure lock's scope).
    class Prepared {
    public:
        Prepared() = default;
        ~Prepared();
        Prepared(const Prepared&) = delete;
        Prepared& operator=(const Prepared&) = delete;
        // What it was made for (`flat`: by the old stream form's PrepareLoad).
        bool Matches(const BankItem& wanted, int program, int resample, bool flat) const;

    private:
        friend class Channel;
        enum class Result { kNone, kNoBank, kNoStorage, kNoProgram, kReady };
        void Clear() noexcept;
        // The program data of the storage's requested program, when it has any.
        void ReadProgram();

        Result mResult = Result::kNone;
        bool mFlat = false;
        BankItem mWanted;
        int mProgram = -1;
        int mResample = 0;
        unsigned mRate = 0; // what the program was asked at (0: its own rate)
        FileStamp mFile;
        ISamplerStorage* mStorage = nullptr;
        BankItem mBank;
        bool mHasData = false;
        std::int32_t mDetune = 0;
        std::int32_t mKind = 0;
    };

    // What a preset leaves in a channel: its stored options and parameters (with their
    // kinds, name and stored flags), key layout, clone delay and program detune, and its bank,
    // program and storage, of which the set-up holds a reference of its own (released
    // when it goes: keep it outside the structure lock's scope).
    class Setup {
    public:
        Setup() = default;
        ~Setup();
        Setup(const Setup&) = delete;
        Setup& operator=(const Setup&) = delete;

    private:
        friend class Channel;
        ParameterCopy mOptions;
        ParameterCopy mPars;
        String mName;
        std::uint32_t mFlags = 0;
        KeyLayout mLayout;
        int mCloneDelay = kDefaultCloneDelayMs;
        std::int32_t mDetune = 0;
        BankItem mBank;
        int mProgram = -1;
        unsigned mRate = 0;
        FileStamp mFile;
        ISamplerStorage* mStorage = nullptr;
    };
    // [control] Keeps the channel's set-up.
    void KeepSetup(Setup& out) const;
    // [control, under the structure lock] Back to a kept set-up: every oscillator stopped
    // at once and the controllers at rest (Reset), then what was kept, the kept storage
    // taken again (no bank opened, no program asked for). The stored values are applied
    // anew, as a preset's are, only when they changed (what they are applied as depends on
    // nothing else but the rate, and a new rate applies them itself). True when anything
    // but the oscillators and controllers changed.
    bool RestoreSetup(const Setup& setup);

    // [control] Banks and programs; see the functions for their results.
    // 1 when the bank equal to `bank` (of the bank list) is selected now.
    int SelectBank(const BankItem& bank);
    // 1 when the program of the selected bank is requested (-1: none).
    int LoadProgram(int program, int resample);
    // 1 when the bank is found, opened through a new storage and the program requested
    // (the storage in use serves again when it holds that program of that bank file, still
    // in place unchanged, at that rate); a failure after the bank was found keeps the old storage and program.
    int SelectPreset(const BankItem& bank, int program, int resample);
    // [control] SelectPreset in two steps: Prepare does its file work and touches nothing
    // of the channel (no lock needed); TakePrepared, under the structure lock, selects
    // what was prepared with SelectPreset's result.
    void Prepare(const BankItem& bank, int program, int resample, Prepared& out) const;
    int TakePrepared(Prepared& prepared);
    // Reads the program data (detune, layout kind) and releases the container.
    void GetProgData(IData* data);
    // The programs of the selected bank inserted into out by number; returns the
    // current program number.
    int GetProgramInfo(FifoList<ProgItem>* out);

    // [control] Stored forms. The chunk-list form is the list "chn " with "chop", "chpr"
    // and "chpg" ("bnum", "pnum", "play", optional "snam"); the old stream form (chunk
    // "Chan") is only read.
    // PrepareLoad reads the list Load would read next, changing nothing of the channel,
    // and prepares the bank and program Load would select (without the structure lock);
    // Load then takes what was prepared when it matches, and selects by itself otherwise.
    bool Save(OutputChunkData& out);
    void PrepareLoad(InputChunkData& in, const BankItem& bank, int kind, Prepared& out) const;
    int Load(InputChunkData& in, const BankItem& bank, int kind, Prepared* prepared = nullptr);
    int Skip(InputChunkData& in);
    // The stream form's PrepareLoad is false where Load would be 0 (a damaged chunk).
    bool PrepareLoad(InputRandomAccessStream& in, const BankItem* bank, int kind, Prepared& out) const;
    int Load(InputRandomAccessStream& in, const BankItem* bank, int kind, Prepared* prepared = nullptr);
    int Skip(InputRandomAccessStream& in);

    // The classes whose gains scale this channel (up to four, null-terminated).
    void SetClassGains(const std::atomic<double>* const* gains, int count) noexcept;

    // [any] Inspection.
    int Index() const noexcept { return mArt.Index(); }
    int MidiChannel() const noexcept { return mArt.InputChannel(); }
    int MinVelocity() const noexcept { return mArt.MinVelocity(); }
    int Program() const noexcept { return mProgram; }
    int CloneDelay() const noexcept { return mCloneDelay; }
    void SetCloneDelay(int milliseconds) noexcept { mCloneDelay = milliseconds < 0 ? 0 : milliseconds; }
    void SetTranspose(int semitones) noexcept;
    const BankItem& Bank() const noexcept { return mBank; }
    ISamplerStorage* Storage() const noexcept { return mStorage; }
    _Articulation& Articulation() noexcept { return mArt; }
    const KeyLayout& Layout() const noexcept { return mLayout; }
    // [audio or under the lock] Oscillators and groups in the list.
    int SoundingOscillators() const noexcept;
    int Groups() const noexcept;
    const Oscillator* FirstGroup() const noexcept { return mHead; }

private:
    int StopFrame(int frame) const noexcept;
    void Forward(ControlItem item) noexcept;
    void AppendGroup(Oscillator* head) noexcept;
    // This channel's bit in the globals' soundingChannels.
    std::uint64_t SoundingBit() const noexcept { return std::uint64_t {1} << (Index() & 63); }
    void ReleaseStorage() noexcept;
    void KeepStorage(ISamplerStorage* storage) noexcept;
    const BankItem* FindBank(const BankItem& bank) const;
    void ApplyEqualisers() noexcept;
    // The program data's detune and layout kind (0 when absent); releases the container.
    static void ReadProgData(IData* data, std::int32_t& detune, std::int32_t& kind);
    // The stream form's selection: SelectBank of the names' banks, then LoadProgram.
    static BankItem FlatKey(const BankItem* bank, const String& text, int number);
    void PrepareFlat(
        const BankItem* bank, const String& text, int number, int program, int resample, Prepared& out) const;
    void TakeFlat(Prepared& prepared);
    void ApplyProgData(std::int32_t detune, std::int32_t kind) noexcept;

    _Articulation mArt;
    EqFilter mLowEq;
    EqFilter mHighEq;
    BankItem mBank;
    Oscillator* mHead = nullptr;
    Oscillator* mTail = nullptr;
    ISamplerStorage* mStorage = nullptr;
    int mProgram = -1;
    unsigned mRate = 0; // the rate mProgram was asked at (0: its own)
    FileStamp mFile; // the bank file mStorage opened, when a preset selected it
    int mCloneDelay = kDefaultCloneDelayMs;
    KeyLayout mLayout;
    SamplerEngine& mEngine;
    _Globals& mGlobals;
    Mixer& mMixer;
    FifoList<BankItem>& mBanks;
    const std::atomic<double>* mClassGains[kMaxClassGains + 1] = {};
    // The equaliser rows last applied (gain, frequency, quality of low then high band);
    // -1 forces the next Mix to apply them.
    std::int32_t mEqRows[6] = {-1, -1, -1, -1, -1, -1};
};

} // namespace Zorvanta
