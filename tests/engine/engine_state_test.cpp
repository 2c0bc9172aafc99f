// Banks found per sample rate, and the sampler state and host blob, through the engine
// library as a host drives it.
#include "EngineLibraryKit.h"

#include "base/StreamBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using kvtest::EngineRig;
using kvtest::FixBankFile;
using kvtest::FixPreset;

namespace {

// Program 0 plays a 220 Hz sine, program 1 a 330 Hz one (at `rate`, root key 60). Each
// preset selects one of them on channel 0 (MIDI channel 1).
struct PresetChoice {
    // Appears in the instrument list behind the bank's name, as in "Electric Rate::Test".
    const char* name;
    // Stays the same for one preset wherever it stands in the list, which lets a saved instrument
    // be found again in a reordered bank.
    uint32_t number;
    // Index of the tone, 0 or 1. It is independent of `number`, so the pitch heard tells which
    // preset's channel set-up is in force.
    uint32_t program;
};

FixBankFile TwoToneBank(
    const std::string& name, const std::vector<PresetChoice>& presets, uint32_t rate = 44100)
{
    // Builds both programs the same way, one sample, layer and region each, so pitch is the only
    // audible difference between them.
    FixBankFile f;
    f.infoName = name;
    f.rate = rate;
    // The pool of opened banks knows a bank by its identity: every file gets its own.
    static uint32_t made = 0;
    f.identity = {0x4B41564Cu, ++made, rate, static_cast<uint32_t>(presets.size())};
    kvtest::FixBank bank;
    for (int p = 0; p < 2; ++p) {
        const double hz = p == 0 ? 220.0 : 330.0;
        kvtest::FixSample sample;
        sample.rate = rate;
        // `hz * i` is already a double when it is divided by `rate`, so no integer division takes
        // place.
        sample.wave = kvtest::Wave16(
            rate, [=](uint32_t i) { return 0.5 * std::sin(2 * std::numbers::pi * hz * i / rate); });
        f.samples.push_back(sample);
        kvtest::FixLayer layer;
        // Samples are pushed in the same order as programs, so program p plays sample p.
        layer.sample = p;
        kvtest::FixRegion region;
        region.layers.push_back(layer);
        kvtest::FixProgram program;
        program.name = p == 0 ? "Low" : "High";
        program.number = static_cast<uint32_t>(p);
        program.regions.push_back(region);
        bank.programs.push_back(program);
    }
    f.banks.push_back(bank);
    for (const PresetChoice& p : presets)
        f.presets.push_back(FixPreset {p.name, p.number, kvtest::MinimalSamplerPreset(0, p.program)});
    return f;
}

std::string FileFor(uint32_t rate)
{
    char name[32];
    // The file name carries the rate as five hex digits: 44100 gives "Kavel4_0AC44.zvn", the same
    // name as EngineRig::kBankFile, and 192000 gives "Kavel4_2EE00.zvn".
    std::snprintf(name, sizeof name, "Kavel4_%05X.zvn", rate);
    return name;
}

std::string Name(IGuitar* guitar, int index)
{
    SInstrumentInfo info;
    guitar->GetInstrumentInfo(index, info);
    return info.name;
}

std::string StateOf(IZorvantaSamplerEngine* engine)
{
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream stream(buffer);
    engine->GetState(&stream);
    // Copied by size, since the state is binary and may hold zero bytes, and before the buffer
    // goes out of scope.
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

void LoadState(IZorvantaSamplerEngine* engine, const std::string& bytes)
{
    Zorvanta::StreamBuffer buffer(bytes.data(), bytes.size());
    Zorvanta::MemoryStream stream(buffer);
    engine->SetState(&stream);
}

std::string BlobOf(IZorvantaSamplerEngine* engine)
{
    void* data = nullptr;
    const int size = engine->getChunk(&data, false);
    // The engine hands out a pointer that is not freed here, so the bytes are copied at once. A
    // size of zero or less becomes an empty string.
    return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

int SetBlob(IZorvantaSamplerEngine* engine, std::string bytes)
{
    // Works on its own copy of the bytes, so a blob can be used again by the caller. The tests
    // expect 1 for a blob taken and 0 for one refused.
    return engine->setChunk(bytes.data(), static_cast<int>(bytes.size()), false);
}

std::vector<std::pair<int, bool>> ParameterValues(ISampler* s)
{
    // Value and on/off state of each parameter in number order, so that two samplers can be
    // compared with a single ==.
    std::vector<std::pair<int, bool>> out;
    for (int par = 0; par < ISampler::kParCount; ++par)
        out.emplace_back(s->GetPar(par), s->GetState(par));
    return out;
}

void ChangeEveryStoredParameter(ISampler* s)
{
    for (int par = 0; par < ISampler::kParCount; ++par) {
        const Zorvanta::tagSamplerParamInfo& info
            = Zorvanta::SamplerPars::sInfo[Zorvanta::SamplerPars::RowOf(par)];
        if (info.ItemId() == 0)
            continue; // engine settings live in the preferences
        const int now = s->GetPar(par);
        // One step up, or one step down from the maximum, so the new value differs without passing
        // the upper limit: with a maximum of 127, 126 becomes 127 and 127 becomes 126.
        s->SetPar(par, now < info.maximum ? now + 1 : now - 1);
        s->SetState(par, !s->GetState(par));
    }
}

// The pitch of a note on key 60 once the instrument's program has loaded.
double PitchOfKey60(EngineRig& rig)
{
    // 0.0 is far from both tones, so a program that never loads fails the caller's pitch check.
    if (!rig.WaitUntilPlayable())
        return 0.0;
    rig.Send(0x90, 60, 120);
    const std::vector<float> out = rig.Render(8192);
    rig.Send(0x80, 60, 0);
    // Lets the note die away, so the function can be called again on the same rig.
    rig.Render(8192);
    return kvtest::CrossingHz(out, 1024, out.size());
}

// Banks in one folder: Clean (program 0) and Drive (program 1) of "Electric Pair".
void PairFolder(const std::string& folder)
{
    kvtest::WriteFileBytes(folder + EngineRig::kBankFile,
        kvtest::WriteBank(TwoToneBank("Electric Pair", {{"Clean", 0, 0}, {"Drive", 1, 1}})));
}

} // namespace

TEST(EngineBanks, ABankForEachRateFamilyIsFoundInTheSamplersFolderOrAnAdditionalOneAndPlays)
{
    for (const uint32_t rate : {44100u, 48000u, 88200u, 96000u, 176400u, 192000u}) {
        for (const bool additional : {false, true}) {
            EngineRig rig(
                [&](const std::string& folder) {
                    // A bank of the other rate beside it must not be the one chosen.
                    if (rate != 44100)
                        kvtest::WriteFileBytes(folder + FileFor(44100),
                            kvtest::WriteBank(TwoToneBank("Electric Decoy", {{"Decoy", 0, 0}})));
                    std::string where = folder;
                    if (additional) {
                        where = folder + "more banks/";
                        std::filesystem::create_directories(where);
                        // The additional folder is named in an ini file inside the sampler's own
                        // folder, which must be written before the engine is made; the rig calls
                        // this function first.
                        kvtest::WriteFileBytes(
                            folder + "zvsmple.ini", "[AdditionalBankPaths]\n" + where + "\n");
                    }
                    kvtest::WriteFileBytes(where + FileFor(rate),
                        kvtest::WriteBank(TwoToneBank("Electric Rate", {{"Test", 0, 1}}, rate)));
                },
                static_cast<float>(rate));
            ASSERT_NE(rig.engine, nullptr);
            const std::string at = std::to_string(rate) + (additional ? " additional" : " own");
            // One instrument means the 44100 bank is not merely passed over but absent from the
            // list. At 44100 there is no decoy, as it would have the same file name as the bank
            // under test.
            ASSERT_EQ(rig.guitar->GetNumInstruments(), 1) << at;
            EXPECT_EQ(Name(rig.guitar, 0), "Electric Rate::Test") << at;
            EXPECT_EQ(rig.guitar->SetCurrentInstrument(0), 1) << at; // "Electric": kind 1
            EXPECT_EQ(rig.guitar->GetCurrentInstrument(), 0) << at;
            ASSERT_TRUE(rig.WaitUntilPlayable()) << at;
            rig.Send(0x90, 60, 120);
            const std::vector<float> out = rig.Render(8192);
            EXPECT_GT(kvtest::Peak(out, 2048), 0.05) << at;
            // The 330 Hz program of the preset, sampled at the host's rate.
            EXPECT_NEAR(kvtest::CrossingHz(out, 1024, out.size(), rate), 330.0, 2.0) << at;
        }
    }
}

TEST(EngineState, TheStateBringsBackTheInstrumentByBankNameAndProgramAndEveryParameter)
{
    EngineRig saver(PairFolder, 44100.0f);
    ASSERT_NE(saver.engine, nullptr);
    ASSERT_EQ(saver.guitar->GetNumInstruments(), 2);
    saver.guitar->SetCurrentInstrument(1); // Drive
    ChangeEveryStoredParameter(saver.sampler);
    const std::string state = StateOf(saver.engine);
    ASSERT_FALSE(state.empty());

    // Elsewhere the same instrument has another place in the list.
    EngineRig loader(
        [](const std::string& folder) {
            kvtest::WriteFileBytes(folder + EngineRig::kBankFile,
                kvtest::WriteBank(TwoToneBank("Electric Pair", {{"Drive", 1, 1}, {"Other", 5, 0}})));
        },
        44100.0f);
    // The saved index is 1, which is "Other" here. Only a search by bank name and program number
    // leads to index 0, and falling back to the index would give 220 Hz.
    LoadState(loader.engine, state);
    EXPECT_EQ(loader.guitar->GetCurrentInstrument(), 0);
    EXPECT_EQ(Name(loader.guitar, loader.guitar->GetCurrentInstrument()), "Electric Pair::Drive");
    EXPECT_EQ(ParameterValues(loader.sampler), ParameterValues(saver.sampler));
    // Drive's channel set-up plays program 1.
    loader.sampler->Reset();
    EXPECT_NEAR(PitchOfKey60(loader), 330.0, 2.0);
}

TEST(EngineState, AnAbsentBankFallsBackToTheSavedIndexAndAnIndexPastTheEndLoadsNothingWithKindZero)
{
    EngineRig saver(PairFolder, 44100.0f);
    saver.guitar->SetCurrentInstrument(1); // index 1
    const std::string state = StateOf(saver.engine);

    EngineRig other(
        [](const std::string& folder) {
            kvtest::WriteFileBytes(folder + EngineRig::kBankFile,
                kvtest::WriteBank(TwoToneBank("Electric Other", {{"First", 0, 1}, {"Second", 1, 0}})));
        },
        44100.0f);
    // No bank called "Electric Pair" exists here, so the saved index 1 decides and picks "Second",
    // although its bank has another name.
    LoadState(other.engine, state);
    EXPECT_EQ(other.guitar->GetCurrentInstrument(), 1);
    EXPECT_NEAR(PitchOfKey60(other), 220.0, 2.0); // "Second" plays program 0

    EngineRig solo(
        [](const std::string& folder) {
            kvtest::WriteFileBytes(folder + EngineRig::kBankFile,
                kvtest::WriteBank(TwoToneBank("Electric Solo", {{"Only", 0, 1}})));
        },
        44100.0f, /*veryDefaults*/ 1);
    // The only instrument has index 0, so the saved index 1 is past the end and nothing may be
    // selected.
    LoadState(solo.engine, state);
    EXPECT_EQ(solo.guitar->GetCurrentInstrument(), -1);
    solo.Send(0x90, 60, 120);
    EXPECT_EQ(solo.sampler->GetPar(ISampler::kStatusVoices), 0); // nothing was loaded
    // Kind 0 although the bank and the sampler's own default are electric.
    Zorvanta::tagSamplerParamInfo info {};
    // The default reported for a parameter depends on the sampler's kind, which makes it a way to
    // read the kind from outside.
    ASSERT_TRUE(solo.sampler->GetParInfo(
        Zorvanta::SamplerPars::NumberOf(Zorvanta::kRowAtckTime), &info, sizeof info));
    EXPECT_EQ(info.defValue, 300);
}

TEST(EngineState, TheHostBlobBringsBackTheInstrumentAndItsChannelSetUp)
{
    EngineRig saver(PairFolder, 44100.0f);
    saver.guitar->SetCurrentInstrument(1); // Drive: program 1
    const std::string blob = BlobOf(saver.engine);
    ASSERT_FALSE(blob.empty());

    EngineRig loader(
        [](const std::string& folder) {
            kvtest::WriteFileBytes(folder + EngineRig::kBankFile,
                kvtest::WriteBank(TwoToneBank("Electric Pair", {{"Drive", 1, 1}, {"Other", 5, 0}})));
        },
        44100.0f);
    // Starts from the other tone, so that the 330 Hz below can only come from the blob.
    loader.guitar->SetCurrentInstrument(1); // Other: program 0
    ASSERT_NEAR(PitchOfKey60(loader), 220.0, 2.0);
    EXPECT_EQ(SetBlob(loader.engine, blob), 1);
    EXPECT_EQ(loader.guitar->GetCurrentInstrument(), 0);
    EXPECT_NEAR(PitchOfKey60(loader), 330.0, 2.0);

    // Too short, or with bytes after the preset: refused.
    EXPECT_EQ(SetBlob(loader.engine, blob.substr(0, 7)), 0);
    EXPECT_EQ(SetBlob(loader.engine, blob + "x"), 0);
}

TEST(EngineState, DamagedStatesAndBlobsAreRefusedWithoutAnExceptionReachingTheHost)
{
    EngineRig saver(PairFolder, 44100.0f);
    saver.guitar->SetCurrentInstrument(1);
    ChangeEveryStoredParameter(saver.sampler);
    const std::string state = StateOf(saver.engine);
    const std::string blob = BlobOf(saver.engine);

    EngineRig s(PairFolder, 44100.0f);
    s.guitar->SetCurrentInstrument(0);
    const auto before = ParameterValues(s.sampler);
    // Every proper prefix is tried, from the empty state to the one lacking just its last byte.
    for (size_t n = 0; n < state.size(); ++n)
        ASSERT_NO_THROW(LoadState(s.engine, state.substr(0, n))) << n;
    for (size_t n = 0; n < blob.size(); ++n)
        ASSERT_EQ(SetBlob(s.engine, blob.substr(0, n)), 0) << n;
    // No truncated input may have been applied in part: values read before the data ran out must
    // not have reached the sampler.
    EXPECT_EQ(ParameterValues(s.sampler), before);
    EXPECT_EQ(s.guitar->GetCurrentInstrument(), 0);

    // A fixed seed gives the same damage in each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        // Odd rounds damage the state and even rounds the blob, and both readers get the result,
        // so each also meets data in the other's format.
        std::string bytes = round % 2 ? state : blob;
        // Up to three bytes change. The result may still be valid, for instance when only a
        // parameter value was hit, so the rounds ask just that nothing is thrown and not that the
        // input is refused.
        for (int i = 0; i < 3; ++i)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        ASSERT_NO_THROW(LoadState(s.engine, bytes)) << round;
        ASSERT_NO_THROW(SetBlob(s.engine, bytes)) << round;
    }
    // Still whole: a good state is taken as before.
    LoadState(s.engine, state);
    // The random rounds may have left any instrument and values behind; the good state must
    // replace them all.
    EXPECT_EQ(s.guitar->GetCurrentInstrument(), 1);
    EXPECT_EQ(ParameterValues(s.sampler), ParameterValues(saver.sampler));
}
