#include "EngineKit.h"

#include "base/Chunk.h"
#include "base/ChunkData.h"
#include "base/StreamBuffer.h"
#include "sampler/Articulation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Zorvanta;
using kvtest::FakeBankObjects;
using kvtest::FakeEngineBank;

namespace {

// Banks on the fake database by file, made afresh whenever the bank objects are made.
class StateRig {
public:
    StateRig() { FakeBankObjects::Install(); }
    ~StateRig()
    {
        kvtest::FakeEngineStorage::Reap();
        FakeBankObjects::seed = nullptr;
    }
    StateRig(const StateRig&) = delete;
    StateRig& operator=(const StateRig&) = delete;

    // A bank named `name` whose one preset sets channel 0 to listen to MIDI channel
    // `midiChannel` (1..16) with program 0.
    void AddBank(const std::string& folder, const std::string& file, const std::string& name, int midiChannel)
    {
        const std::string path = kit.Path(folder) + "/" + file;
        kvtest::DiscoveryKit::Touch(path);
        auto make = [name, midiChannel] {
            FakeEngineBank bank = kvtest::ToneBank(kvtest::ConstantWave(4000, 0.5));
            bank.name = name;
            bank.preset = kvtest::MinimalSamplerPreset(0, 0, 0, static_cast<uint32_t>(midiChannel));
            return bank;
        };
        m_banks.emplace_back(path, make);
        if (FakeBankObjects::slot)
            FakeBankObjects::slot->banks.emplace(path, make());
        auto banks = m_banks;
        FakeBankObjects::seed = [banks](kvtest::FakeEngineFactory& f) {
            for (const auto& [where, bank] : banks)
                f.banks.emplace(where, bank());
        };
    }
    // Folder "a" as most tests have it: Alpha, whose preset listens to MIDI channel 2,
    // then Beta, listening to 3.
    void AddAlphaAndBeta()
    {
        AddBank("a", "Kavel4_0AC44.zvn", "Electric Alpha", 2);
        AddBank("a", "Kavel4_B_0AC44.zvn", "Electric Beta", 3);
    }
    // A sampler over the folder, at 44100 Hz, resumed: its banks are listed.
    std::unique_ptr<Sampler> Make(const std::string& folder, int veryDefaults = 1, bool resume = true)
    {
        auto s = std::make_unique<Sampler>(veryDefaults, (kit.Path(folder) + "/").c_str(), 0, 16, "Kavel4");
        s->SetSampleRate(44100.0f);
        s->SetBlockSize(256);
        if (resume)
            s->Resume();
        return s;
    }

    kvtest::DiscoveryKit kit;

private:
    std::vector<std::pair<std::string, std::function<FakeEngineBank()>>> m_banks;
};

std::string StateOf(Sampler& s)
{
    StreamBuffer buffer;
    MemoryStream stream(buffer);
    s.GetState(&stream);
    return kvtest::Bytes(buffer);
}

void LoadState(Sampler& s, const std::string& bytes)
{
    StreamBuffer buffer(bytes.data(), bytes.size());
    MemoryStream stream(buffer);
    s.SetState(&stream);
}

std::string BlobOf(Sampler& s)
{
    void* data = nullptr;
    const int size = s.getChunk(&data, false);
    return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

int SetBlob(Sampler& s, std::string bytes)
{
    return s.setChunk(bytes.data(), static_cast<int>(bytes.size()), false);
}

// The stored value and state of every sampler parameter, by interface number.
std::vector<std::pair<int, bool>> ParameterValues(Sampler& s)
{
    std::vector<std::pair<int, bool>> out;
    for (int par = 0; par < ISampler::kParCount; ++par)
        out.emplace_back(s.GetPar(par), s.GetState(par));
    return out;
}

// Moves every stored parameter away from its default and switches its state over.
void ChangeEveryStoredParameter(Sampler& s)
{
    for (int par = 0; par < ISampler::kParCount; ++par) {
        const int row = SamplerPars::RowOf(par);
        const tagSamplerParamInfo& info = SamplerPars::sInfo[row];
        if (info.ItemId() == 0)
            continue; // engine settings live in the preferences
        const int now = s.GetPar(par);
        s.SetPar(par, now < info.maximum ? now + 1 : now - 1);
        s.SetState(par, !s.GetState(par));
    }
}

// A sampler on folder "a" (as AddAlphaAndBeta makes it) playing Beta, with every stored
// parameter moved off its default.
std::unique_ptr<Sampler> ChangedBetaSaver(StateRig& rig)
{
    auto saver = rig.Make("a");
    saver->SetCurrentInstrument(1);
    ChangeEveryStoredParameter(*saver);
    return saver;
}

// The old flat state: "ZVWv" with an instrument index and the parameters' stream form.
std::string OldState(int32_t index, const std::function<void(SamplerPars&)>& set)
{
    StreamBuffer buffer;
    MemoryStream out(buffer);
    OutputChunk chunk(out, "ZVWv");
    chunk.OpenChunk();
    out.WriteInt32(index);
    SamplerPars pars;
    set(pars);
    pars.Save(static_cast<OutputRandomAccessStream&>(out));
    chunk.CloseChunk();
    return kvtest::Bytes(buffer);
}

// The old flat preset: "Prst" with global modes and parameters, `channels` channel
// chunks whose channel listens to MIDI channel `midiChannel` and plays program 0 of bank
// 0 of `bankName`, and "iprs" naming the bank.
std::string OldPreset(
    const std::string& bankName, int channels, int midiChannel, int globalShift = 0, bool withNames = true)
{
    StreamBuffer buffer;
    MemoryStream out(buffer);
    OutputChunk preset(out, "Prst");
    preset.OpenChunk();
    GlobalModes modes;
    modes.Save(static_cast<OutputRandomAccessStream&>(out));
    GlobalParameters globals;
    globals.SetPar(kGlobShifting, globalShift);
    globals.Save(static_cast<OutputRandomAccessStream&>(out));
    for (int n = 0; n < channels; ++n) {
        OutputChunk chan(out, "Chan");
        chan.OpenChunk();
        ChannelOptions options;
        options.Save(static_cast<OutputRandomAccessStream&>(out));
        ChannelParameters pars;
        pars.SetPar(kChInChnl, midiChannel);
        pars.Save(static_cast<OutputRandomAccessStream&>(out));
        out.WriteInt32(0); // not muted
        out.Write(String(bankName.c_str()));
        out.Write(String(""));
        out.WriteInt32(0);
        out.WriteInt32(0); // bank number
        out.WriteInt32(0); // program
        out.WriteInt32(0); // play layout
        chan.CloseChunk();
    }
    if (withNames) {
        OutputChunk names(out, "iprs");
        names.OpenChunk();
        out.Write(String(bankName.c_str()));
        out.WriteInt32(0);
        names.CloseChunk();
    }
    preset.CloseChunk();
    return kvtest::Bytes(buffer);
}

// A stream whose reads fail by throwing, as a host's own stream might.
class ThrowingStream final : public InputRandomAccessStream {
public:
    explicit ThrowingStream(std::string bytes, size_t throwAt)
        : m_bytes(std::move(bytes))
        , m_throwAt(throwAt)
    {
    }
    size_t Read(void* data, size_t count) override
    {
        if (m_pos + count > m_throwAt)
            throw std::runtime_error("the disk went away");
        const size_t n = std::min(count, m_bytes.size() - m_pos);
        std::memcpy(data, m_bytes.data() + m_pos, n);
        m_pos += n;
        return n;
    }
    size_t Seek(size_t offset, int origin) override
    {
        const size_t base = origin == 0 ? 0 : origin == 1 ? m_pos : m_bytes.size();
        m_pos = std::min(base + offset, m_bytes.size());
        return m_pos;
    }
    size_t EndAtPos() override { return m_pos; }

private:
    std::string m_bytes;
    size_t m_throwAt;
    size_t m_pos = 0;
};

} // namespace

TEST(SamplerState, AStateRoundTripSelectsTheInstrumentByBankNameAndProgramAndRestoresEveryParameter)
{
    StateRig rig;
    rig.AddAlphaAndBeta();
    // The same banks the other way round: Beta is first here.
    rig.AddBank("b", "Kavel4_0AC44.zvn", "Electric Beta", 3);
    rig.AddBank("b", "Kavel4_B_0AC44.zvn", "Electric Alpha", 2);
    auto saver = rig.Make("a");
    ASSERT_EQ(saver->GetNumInstruments(), 2);
    saver->SetCurrentInstrument(1);
    ASSERT_STREQ(saver->CurrentBankItem().bankName, "Electric Beta");
    ChangeEveryStoredParameter(*saver);
    const std::string state = StateOf(*saver);

    auto loader = rig.Make("b");
    Ref<kvtest::CallCounter> all(new kvtest::CallCounter);
    loader->AddAllParsChangedDelegate(all);
    LoadState(*loader, state);
    EXPECT_EQ(loader->GetCurrentInstrument(), 0);
    EXPECT_STREQ(loader->CurrentBankItem().bankName, "Electric Beta");
    EXPECT_EQ(loader->GetChannel(0)->MidiChannel(), 2); // Beta's channel set-up
    EXPECT_EQ(loader->GetChannel(0)->Program(), 0);
    EXPECT_EQ(ParameterValues(*loader), ParameterValues(*saver));
    EXPECT_EQ(all->calls, 1);
    loader->RemoveAllParsChangedDelegate(all);
    // Taken back where the banks are in their first order, it saves as the same bytes.
    auto again = rig.Make("a");
    LoadState(*again, StateOf(*loader));
    EXPECT_EQ(StateOf(*again), state);
}

TEST(SamplerState, AStateLoadedBeforeTheBanksAreListedSelectsItsInstrumentWhenTheyAre)
{
    // The host restores its state before it resumes the sampler.
    StateRig rig;
    rig.AddAlphaAndBeta();
    auto saver = ChangedBetaSaver(rig);
    const std::string state = StateOf(*saver);

    auto early = rig.Make("a", 1, /*resume*/ false);
    LoadState(*early, state);
    EXPECT_EQ(early->GetCurrentInstrument(), -1);
    EXPECT_STREQ(early->CurrentBankItem().bankName, "Electric Beta");
    early->Resume();
    EXPECT_EQ(early->GetCurrentInstrument(), 1);
    EXPECT_EQ(early->GetChannel(0)->MidiChannel(), 2);
    EXPECT_EQ(ParameterValues(*early), ParameterValues(*saver));
}

TEST(SamplerState, AnAbsentBankFallsBackToTheSavedIndexAndAnIndexPastTheEndLoadsNothingWithKindZero)
{
    StateRig rig;
    rig.AddAlphaAndBeta();
    rig.AddBank("other", "Kavel4_0AC44.zvn", "Electric Gamma", 4);
    rig.AddBank("other", "Kavel4_B_0AC44.zvn", "Electric Delta", 5);
    rig.AddBank("one", "Kavel4_0AC44.zvn", "Electric Solo", 6);
    auto saver = rig.Make("a");
    saver->SetCurrentInstrument(1);
    saver->SetPar(0, -50);
    const std::string state = StateOf(*saver);

    auto other = rig.Make("other");
    LoadState(*other, state);
    EXPECT_EQ(other->GetCurrentInstrument(), 1); // "inum"
    EXPECT_STREQ(other->CurrentBankItem().bankName, "Electric Delta");
    EXPECT_EQ(other->GetPar(0), -50);

    auto one = rig.Make("one");
    LoadState(*one, state);
    EXPECT_EQ(one->GetCurrentInstrument(), -1);
    EXPECT_EQ(one->GetChannel(0)->Program(), -1); // nothing was loaded
    // The named instrument stays the current one, to be found when its bank appears.
    EXPECT_STREQ(one->CurrentBankItem().bankName, "Electric Beta");
    // Kind 0: the acoustic defaults for what the state does not hold.
    EXPECT_EQ(one->Globals().smplPars.Kind(), 0);
    EXPECT_EQ(one->GetPar(0), -50);
    tagSamplerParamInfo info {};
    ASSERT_TRUE(one->GetParInfo(SamplerPars::NumberOf(kRowAtckTime), &info, sizeof info));
    EXPECT_EQ(info.defValue, 300);
}

TEST(SamplerState, AStateWithoutAnInstrumentKeepsTheCurrentOneAndLoadsWithItsKind)
{
    StateRig rig;
    rig.AddBank("a", "Kavel4_0AC44.zvn", "Acoustic Alpha", 2);
    auto blank = rig.Make("a", /*veryDefaults*/ 1);
    const std::string state = StateOf(*blank); // nothing selected: no name, "inum" -1
    auto loader = rig.Make("a", 1);
    LoadState(*loader, state);
    EXPECT_EQ(loader->GetCurrentInstrument(), -1);
    EXPECT_EQ(loader->Globals().smplPars.Kind(), 1); // the sampler's own default kind

    loader->SetCurrentInstrument(0);
    loader->SetPar(0, -20);
    LoadState(*loader, state);
    EXPECT_EQ(loader->GetCurrentInstrument(), 0);
    EXPECT_EQ(loader->Globals().smplPars.Kind(), 0); // "Acoustic"
    EXPECT_EQ(loader->GetPar(0), 0);
}

TEST(SamplerState, TheOldFlatStateSelectsByIndexAndLoadsTheParametersWithKindZero)
{
    StateRig rig;
    rig.AddAlphaAndBeta();
    auto s = rig.Make("a");
    LoadState(*s, OldState(1, [](SamplerPars& p) { p.SetPar(kRowVolume, -70); }));
    EXPECT_EQ(s->GetCurrentInstrument(), 1);
    EXPECT_EQ(s->Globals().Kind(), 0);
    EXPECT_EQ(s->GetPar(SamplerPars::NumberOf(kRowVolume)), -70);
    EXPECT_EQ(s->Globals().smplPars.Kind(), 0);

    // Parameters whose eleventh item is damaged keep the ten before it, and the rest
    // take the defaults of kind 0; nothing is thrown.
    std::string damaged = OldState(0, [](SamplerPars& p) { p.SetPar(kRowVolume, -90); });
    kvtest::PokeU32(damaged, 8 + 4 + 8 + 10 * Zorvanta::Parameters::kStreamItemBytes + 4, 0x7FFFFFFF);
    s->SetPar(SamplerPars::NumberOf(kRowAtckTime), 1500);
    LoadState(*s, damaged);
    EXPECT_EQ(s->GetCurrentInstrument(), 0);
    EXPECT_EQ(s->GetPar(SamplerPars::NumberOf(kRowVolume)), -90);
    EXPECT_EQ(s->GetPar(SamplerPars::NumberOf(kRowAtckTime)), 300);
}

TEST(SamplerState, StreamsThatAreNotAStateOrThatThrowChangeNothing)
{
    StateRig rig;
    rig.AddBank("a", "Kavel4_0AC44.zvn", "Electric Alpha", 2);
    auto s = rig.Make("a");
    s->SetCurrentInstrument(0);
    s->SetPar(0, -30);
    auto saver = rig.Make("a");
    saver->SetPar(0, -80);
    const std::string state = StateOf(*saver);
    const auto before = ParameterValues(*s);

    s->SetState(static_cast<InputRandomAccessStream*>(nullptr));
    for (const std::string& bytes : {std::string(), std::string("ZV"), std::string("ZVDF\x04\0\0\0", 8),
             std::string("RIFF\x04\0\0\0WAVE", 12), kvtest::MinimalSamplerPreset()})
        LoadState(*s, bytes);
    // A host stream that throws part way: the state is read whole before it is applied.
    for (size_t at : {size_t {0}, size_t {4}, size_t {8}, state.size() / 2, state.size() - 1}) {
        ThrowingStream stream(state, at);
        EXPECT_NO_THROW(s->SetState(&stream)) << at;
        EXPECT_EQ(stream.Tell(), 0u) << at;
    }
    EXPECT_EQ(ParameterValues(*s), before);
    EXPECT_EQ(s->GetCurrentInstrument(), 0);

    // A stream the state does not fit in gets nothing, and no exception.
    std::vector<char> small(40, 'x');
    StreamBuffer fixed(small.data(), small.size());
    MemoryStream out(fixed);
    EXPECT_NO_THROW(s->GetState(&out));
    EXPECT_EQ(out.Tell(), 0u);
}

TEST(SamplerState, EveryTruncationOfAStateIsRefusedAndTheStreamLeftWhereItWas)
{
    StateRig rig;
    rig.AddAlphaAndBeta();
    auto saver = ChangedBetaSaver(rig);
    const std::string state = StateOf(*saver);

    auto s = rig.Make("a");
    s->SetCurrentInstrument(0);
    const auto before = ParameterValues(*s);
    for (size_t n = 0; n < state.size(); ++n) {
        StreamBuffer buffer(state.data(), n);
        MemoryStream stream(buffer);
        s->SetState(&stream);
        ASSERT_EQ(stream.Tell(), 0u) << n;
    }
    EXPECT_EQ(ParameterValues(*s), before);
    EXPECT_EQ(s->GetCurrentInstrument(), 0);

    // Whole, followed by more of the host's data: taken, the stream left after it.
    std::string more = state + "NEXT";
    StreamBuffer buffer(more.data(), more.size());
    MemoryStream stream(buffer);
    s->SetState(&stream);
    EXPECT_EQ(stream.Tell(), state.size());
    EXPECT_EQ(ParameterValues(*s), ParameterValues(*saver));
}

TEST(SamplerState, DamagedStatesAndPresetsNeitherThrowNorCrashAndLeaveValuesInRange)
{
    StateRig rig;
    rig.AddAlphaAndBeta();
    auto saver = ChangedBetaSaver(rig);
    const std::string state = StateOf(*saver);
    const std::string blob = BlobOf(*saver);
    const std::string old = OldPreset("Electric Alpha", 64, 1);
    ASSERT_FALSE(blob.empty());

    auto s = rig.Make("a");
    std::mt19937 random(20240611);
    for (int round = 0; round < 1500; ++round) {
        const std::string& source = round % 3 == 0 ? state : round % 3 == 1 ? blob : old;
        std::string bytes = source;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        if (random() % 4 == 0)
            bytes.resize(random() % bytes.size());
        EXPECT_NO_THROW(LoadState(*s, bytes));
        EXPECT_NO_THROW(SetBlob(*s, bytes));
    }
    for (int par = 0; par < ISampler::kParCount; ++par) {
        const tagSamplerParamInfo& info = SamplerPars::sInfo[SamplerPars::RowOf(par)];
        EXPECT_GE(s->GetPar(par), info.minimum) << par;
        EXPECT_LE(s->GetPar(par), info.maximum) << par;
    }
    EXPECT_EQ(FakeBankObjects::slot->pause, 0); // every pause was ended
    // Still whole: the saved state and preset still apply.
    LoadState(*s, state);
    EXPECT_EQ(s->GetCurrentInstrument(), 1);
    EXPECT_EQ(ParameterValues(*s), ParameterValues(*saver));
}

TEST(SamplerPreset, TheHostBlobCarriesTheChannelSetUpAndTheInstrument)
{
    StateRig rig;
    rig.AddBank("a", "Kavel4_0AC44.zvn", "Electric Alpha", 2);
    rig.AddBank("a", "Kavel4_B_0AC44.zvn", "Acoustic Beta", 3);
    auto saver = rig.Make("a");
    saver->SetCurrentInstrument(1);
    saver->GetChannel(0)->SetParameter(kChVolume, 77);
    saver->Globals().globPars.SetPar(kGlobShifting, 3);
    const std::string blob = BlobOf(*saver);

    auto loader = rig.Make("a");
    loader->SetCurrentInstrument(0);
    EXPECT_EQ(SetBlob(*loader, blob), 1);
    EXPECT_EQ(loader->GetCurrentInstrument(), 1);
    EXPECT_STREQ(loader->CurrentBankItem().bankName, "Acoustic Beta");
    EXPECT_EQ(loader->Globals().Kind(), 0);
    Channel* ch = loader->GetChannel(0);
    EXPECT_EQ(ch->MidiChannel(), 2);
    EXPECT_EQ(ch->Program(), 0);
    // Both files hold a bank record 0: the channel takes the one of the preset's file.
    EXPECT_STREQ(ch->Bank().bankName, "Acoustic Beta");
    EXPECT_EQ(ch->Articulation().chanPars.GetPar(kChVolume), 77);
    EXPECT_EQ(loader->Globals().globPars.GetPar(kGlobShifting), 3);
    // The channels asked for their programs while the loading threads were paused.
    EXPECT_EQ(FakeBankObjects::slot->programsRequestedWhilePaused, FakeBankObjects::slot->programsRequested);
    EXPECT_EQ(FakeBankObjects::slot->pause, 0);
    // And it sounds.
    const char noteOn[3] = {static_cast<char>(0x92), 60, 127};
    loader->ProcessEvent(noteOn, 0);
    EXPECT_EQ(loader->GetPar(ISampler::kStatusVoices), 1);
}

TEST(SamplerPreset, GetChunkReusesItsBufferForTheNewerPreset)
{
    StateRig rig;
    rig.AddBank("a", "Kavel4_0AC44.zvn", "Electric Alpha", 2);
    auto s = rig.Make("a");
    s->SetCurrentInstrument(0);
    void* first = nullptr;
    const int size = s->getChunk(&first, false);
    ASSERT_GT(size, 0);
    const std::string before(static_cast<const char*>(first), static_cast<size_t>(size));
    s->GetChannel(5)->SetParameter(kChVolume, 12);
    void* second = nullptr;
    EXPECT_EQ(s->getChunk(&second, true), size);
    EXPECT_EQ(second, first);
    EXPECT_NE(std::string(static_cast<const char*>(second), static_cast<size_t>(size)), before);
    EXPECT_EQ(s->getChunk(nullptr, false), 0);
}

TEST(SamplerPreset, SetChunkRefusesShortDataTrailingBytesAndOtherKinds)
{
    StateRig rig;
    rig.AddBank("a", "Kavel4_0AC44.zvn", "Electric Alpha", 2);
    auto s = rig.Make("a");
    s->SetCurrentInstrument(0);
    const std::string blob = BlobOf(*s);
    s->GetChannel(0)->SetParameter(kChVolume, 33);

    EXPECT_EQ(SetBlob(*s, blob.substr(0, 7)), 0);
    EXPECT_EQ(s->setChunk(nullptr, 100, false), 0);
    EXPECT_EQ(s->setChunk(const_cast<char*>(blob.data()), -1, false), 0);
    EXPECT_EQ(SetBlob(*s, blob + "xy"), 0); // declared length below size - 8
    EXPECT_EQ(SetBlob(*s, "RIFF" + blob.substr(4)), 0);
    EXPECT_EQ(SetBlob(*s, StateOf(*s)), 0); // a state is no preset
    // Every truncation: the tree does not fit in the data.
    for (size_t n = 8; n < blob.size(); ++n)
        ASSERT_EQ(SetBlob(*s, blob.substr(0, n)), 0) << n;
    EXPECT_EQ(s->GetChannel(0)->Articulation().chanPars.GetPar(kChVolume), 33);
    EXPECT_EQ(FakeBankObjects::slot->pause, 0);
    EXPECT_EQ(SetBlob(*s, blob), 1);
    EXPECT_NE(s->GetChannel(0)->Articulation().chanPars.GetPar(kChVolume), 33);
}

TEST(SamplerPreset, TheOldFlatPresetLoadsAllChannelsAndNamesTheInstrument)
{
    StateRig rig;
    rig.AddBank("a", "Kavel4_0AC44.zvn", "Electric Alpha", 2);
    auto s = rig.Make("a");
    EXPECT_EQ(SetBlob(*s, OldPreset("Electric Alpha", 64, 5, -2)), 1);
    EXPECT_EQ(s->GetCurrentInstrument(), 0);
    EXPECT_EQ(s->Globals().globPars.GetPar(kGlobShifting), -2);
    for (int n : {0, 31, 63}) {
        EXPECT_EQ(s->GetChannel(n)->MidiChannel(), 4) << n;
        EXPECT_EQ(s->GetChannel(n)->Program(), 0) << n;
    }
    EXPECT_EQ(FakeBankObjects::slot->programsRequestedWhilePaused, FakeBankObjects::slot->programsRequested);
    EXPECT_EQ(FakeBankObjects::slot->pause, 0);
}

// Both preset forms open the channels' banks, ask for their programs and read their data
// while the audio thread can still have the structure.
TEST(SamplerPresetThreads, BothPresetFormsReadTheirBanksWhileTheStructureIsFree)
{
    StateRig rig;
    rig.AddBank("a", "Kavel4_0AC44.zvn", "Electric Alpha", 2);
    auto saver = rig.Make("a");
    saver->SetCurrentInstrument(0);
    struct Case {
        std::string blob;
        int playing; // channels that select the bank: an open, a program and its data each
    };
    const Case cases[] = {{BlobOf(*saver), 1}, {OldPreset("Electric Alpha", 64, 5), 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blob.substr(0, 4));
        auto s = rig.Make("a");
        std::atomic<int> accesses {0};
        std::atomic<int> busy {0};
        FakeBankObjects::slot->onBankAccess = [&] {
            ++accesses;
            std::thread audio([&] {
                // A message the sampler ignores, kept only when the structure is busy.
                const char clock[3] = {static_cast<char>(0xF8), 0, 0};
                s->ProcessEvent(clock, 0);
                if (s->PendingEvents() > 0)
                    ++busy;
            });
            audio.join();
        };
        EXPECT_EQ(SetBlob(*s, c.blob), 1);
        FakeBankObjects::slot->onBankAccess = nullptr;
        EXPECT_GE(accesses.load(), 3 * c.playing);
        EXPECT_EQ(busy.load(), 0);
        EXPECT_EQ(s->GetChannel(c.playing - 1)->Program(), 0);
        std::vector<float> l(256), r(256);
        float* outs[2] = {l.data(), r.data()};
        s->ProcessReplacing(outs, 256);
        EXPECT_EQ(s->PendingEvents(), 0);
    }
}

TEST(SamplerPreset, AnOldFlatPresetEndingBeforeItsLastChannelIsRefusedWithNothingReapplied)
{
    StateRig rig;
    rig.AddBank("a", "Kavel4_0AC44.zvn", "Electric Alpha", 2);
    auto s = rig.Make("a");
    s->SetCurrentInstrument(0);
    const BankItem current = s->CurrentBankItem();
    // Ten channels, the chunk's length saying so: the data ends at the eleventh.
    EXPECT_EQ(SetBlob(*s, OldPreset("Electric Alpha", 10, 7, 0, /*withNames*/ false)), 0);
    EXPECT_EQ(s->GetChannel(9)->MidiChannel(), 6); // what was read stays
    EXPECT_EQ(s->GetChannel(10)->MidiChannel(), 10 / 4); // the rest as they were
    EXPECT_EQ(s->CurrentBankItem(), current); // the bank and program were not reached
    EXPECT_EQ(FakeBankObjects::slot->pause, 0);
    // The whole preset cut short is refused before anything is read.
    const std::string whole = OldPreset("Electric Alpha", 64, 9);
    for (size_t n : {size_t {8}, size_t {100}, whole.size() / 2, whole.size() - 1})
        EXPECT_EQ(SetBlob(*s, whole.substr(0, n)), 0) << n;
    EXPECT_EQ(s->GetChannel(20)->MidiChannel(), 20 / 4);
}

namespace {

// What each channel works with (the values its stored ones are applied as), what it
// plays from and whether anything sounds, and the sampler's class gains and flags.
std::vector<double> WorkingValuesOf(Sampler& s)
{
    std::vector<double> v;
    for (int n = 0; n < Sampler::kChannels; ++n) {
        Channel& ch = *s.GetChannel(n);
        const _Articulation& a = ch.Articulation();
        for (double x : {double(a.Level()), double(a.Sustain()), double(a.AttackTime()), double(a.HoldTime()),
                 double(a.DecayTime()), double(a.ReleaseTime()), a.Volume(), double(a.MinVelocity()),
                 double(a.Shift8to7()), double(a.Shift7to6()), double(a.Shift8to6()), double(a.InputChannel()),
                 double(a.DestinationBus()), double(a.Offset()), double(a.Delay()), double(a.Detune()),
                 double(a.Shift()), double(a.OptionBits()), double(a.IsMuted()),
                 double(a.controls.programDetune.load()), double(ch.Program()), double(ch.Layout().Layout()),
                 double(ch.Layout().LayoutKind()), double(ch.CloneDelay()), double(ch.SoundingOscillators()),
                 double(s.Globals().ChannelFlags(n))})
            v.push_back(x);
        for (int string = 1; string <= 6; ++string)
            v.push_back(a.StringTune(string));
        for (int velocity = 0; velocity < 128; ++velocity)
            v.push_back(a.VelocityLevel(velocity));
    }
    for (int cls = 0; cls < 8; ++cls)
        v.push_back(s.Globals().GetClassGain(cls));
    v.push_back(s.Globals().Kind());
    return v;
}

} // namespace

TEST(SamplerSnapshot, RestoringPutsBackWhatAFreshSamplerPlaysWithoutOpeningABankOrAskingForAProgram)
{
    StateRig rig;
    rig.AddBank("a", "Kavel4_0AC44.zvn", "Electric Alpha", 2);
    rig.AddBank("a", "Kavel4_B_0AC44.zvn", "Acoustic Beta", 3);
    auto fresh = rig.Make("a");
    fresh->SetCurrentInstrument(0);
    auto other = rig.Make("a");
    other->SetCurrentInstrument(1);
    other->GetChannel(5)->SetParameter(kChVolume, 12);
    other->GetChannel(5)->SetParameter(kChMinVelo, 30);
    other->GetChannel(5)->Articulation().chanPars.name = "Slide";
    other->GetChannel(6)->Articulation().chanPars.flags = kChannelMuted;
    other->Globals().globPars.SetPar(kGlobShifting, 3);
    const std::string blob = BlobOf(*other);

    auto s = rig.Make("a");
    s->SetCurrentInstrument(0);
    Sampler::Snapshot snapshot;
    s->KeepSnapshot(snapshot);
    ISamplerStorage* storage = s->GetChannel(0)->Storage();
    ASSERT_NE(storage, nullptr);
    const std::function<void()> moves[] = {
        [&] { s->SetCurrentInstrument(1); },
        [&] { ChangeEveryStoredParameter(*s); },
        [&] { EXPECT_EQ(SetBlob(*s, blob), 1); },
        [&] {
            s->GetChannel(0)->SetParameter(kChVelCurve, 40);
            s->GetChannel(0)->SetOption(kOptHuman, true);
            s->GetChannel(0)->SetLayout(8);
        },
        [&] {
            s->SetCurrentInstrument(1);
            ChangeEveryStoredParameter(*s);
            EXPECT_EQ(SetBlob(*s, blob), 1);
        },
    };
    std::vector<float> left(256), right(256);
    float* outs[2] = {left.data(), right.data()};
    for (size_t m = 0; m < std::size(moves); ++m) {
        SCOPED_TRACE(m);
        moves[m]();
        for (int c : {0x91, 0x92}) {
            const char noteOn[3] = {static_cast<char>(c), 60, 127};
            s->ProcessEvent(noteOn, 0);
        }
        s->ProcessReplacing(outs, 256);
        ASSERT_GT(s->GetPar(ISampler::kStatusVoices), 0);
        ASSERT_NE(StateOf(*s) + BlobOf(*s), StateOf(*fresh) + BlobOf(*fresh));
        const int made = FakeBankObjects::slot->storagesMade.load();
        const int requested = FakeBankObjects::slot->programsRequested;
        s->RestoreSnapshot(snapshot);
        EXPECT_EQ(FakeBankObjects::slot->storagesMade.load(), made);
        EXPECT_EQ(FakeBankObjects::slot->programsRequested, requested);
        EXPECT_EQ(s->GetChannel(0)->Storage(), storage);
        EXPECT_EQ(s->GetPar(ISampler::kStatusVoices), 0);
        EXPECT_EQ(StateOf(*s), StateOf(*fresh));
        EXPECT_EQ(BlobOf(*s), BlobOf(*fresh));
        EXPECT_EQ(ParameterValues(*s), ParameterValues(*fresh));
        EXPECT_EQ(WorkingValuesOf(*s), WorkingValuesOf(*fresh));
    }
}
