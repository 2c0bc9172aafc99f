/*
 * Tests the bank creator from end to end. A fixture source is written and analysed, a bank is made
 * from it at a chosen rate, and ReadBank reads the result back through the bank library, to be
 * compared with waves that Resampled computes from the same source. Analysis has to end before a
 * creation, a prediction or a removal is asked for. Made files carry the base name, the rate as
 * five hexadecimal digits and an extension, zvn for a full bank and zvr for a reduced one, so
 * Kavel4_0BB80.zvn is the full bank at 48000 Hz. The remaining tests cover refusals and which
 * files in the destination folder survive.
 */
#include "CreatorKit.h"

#include "bankdb/SDB.h"
#include "bankdb/SDBRecords.h"
#include "bankmanager/Resampler.h"
#include "sampler/PitchTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

using kvtest::CreatorRig;
using kvtest::FixBankFile;
using kvtest::FourCC;
using kvtest::WriteFileBytes;
using Zorvanta::CDBEUCreate;
using Zorvanta::CSDB;

namespace fs = std::filesystem;

namespace {

// What a made bank holds, read back through the bank library.
struct MadeBank {
    // While this is false the other members keep their empty defaults.
    bool opened = false;
    std::string description;
    uint32_t rate = 0, reduced = 0;
    bool quickLoad = false;
    struct Sample {
        uint32_t id, rate, frames, rootKey, format, channels;
        std::vector<Zorvanta::LayerLoop> loops;
        std::string wave;
    };
    std::vector<Sample> samples;
    struct Region {
        int32_t low, high;
        // Record ids in layer order, to be looked up with SampleById; they are not positions in
        // samples.
        std::vector<uint32_t> layerSamples;
    };
    std::vector<Region> regions;
    int presets = 0;

    // The pointer leads into samples and holds only while that vector is unchanged; null means
    // that no sample has the id.
    const Sample* SampleById(uint32_t id) const
    {
        for (const Sample& s : samples)
            if (s.id == id)
                return &s;
        return nullptr;
    }
};

MadeBank ReadBank(const std::string& path)
{
    MadeBank m;
    CSDB db;
    // Only the installed tag is accepted, so a made bank that still carried the source's tag would
    // come back with opened false.
    if (!db.Open(path.c_str(), Zorvanta::kSDBTagInstalled, false))
        return m;
    m.opened = true;
    m.quickLoad = db.UsesQuickLoad();
    if (const auto* n = db.GetNoteByType(nullptr, Zorvanta::kSDBInfo)) {
        Zorvanta::CSDBIInfo info(n->id);
        db.ReadNote(&info);
        m.description = info.m_info.description;
        m.rate = info.m_info.value1;
        m.reduced = info.m_info.value2;
    }
    // Null starts the walk, and passing the previous note continues it in record order.
    for (auto* n = db.GetNoteByType(nullptr, Zorvanta::kSDBSample); n; n = db.GetNoteByType(n, Zorvanta::kSDBSample)) {
        Zorvanta::CSDBISampleEUWave s(n->id);
        // An unreadable sample is left out, so a test has to check the number of samples before it
        // indexes them.
        if (!db.ReadNote(&s))
            continue;
        const auto& i = s.m_info;
        // Loops and wave are copied into containers of their own, because the result outlives both
        // s and db.
        m.samples.push_back({n->id, i.sampleRate, i.frames, i.rootKey, i.format, i.channels,
            std::vector<Zorvanta::LayerLoop>(i.pLayerLoops, i.pLayerLoops + i.cLayerLoops),
            std::string(reinterpret_cast<const char*>(i.pWave), i.lWave)});
    }
    for (auto* n = db.GetNoteByType(nullptr, Zorvanta::kSDBPreset); n; n = db.GetNoteByType(n, Zorvanta::kSDBPreset))
        ++m.presets;
    for (auto* n = db.GetNoteByType(nullptr, Zorvanta::kSDBRegion); n; n = db.GetNoteByType(n, Zorvanta::kSDBRegion)) {
        Zorvanta::CSDBIRegion r(n->id);
        db.ReadNote(&r);
        MadeBank::Region region {r.m_info.lowKey, r.m_info.highKey, {}};
        // The walk is bound to the region's id, so it gathers the layers of this region alone.
        for (auto* l = db.GetFirstNote(n->id, Zorvanta::kSDBLayer); l; l = db.GetNextNote(l, Zorvanta::kSDBLayer)) {
            Zorvanta::CSDBILayer layer(l->id);
            db.ReadNote(&layer);
            region.layerSamples.push_back(layer.m_info.sampleId);
        }
        m.regions.push_back(region);
    }
    return m;
}

// The wave the resampler makes of a source wave at that factor and quality 7.
std::string Resampled(const std::string& wave, double factor, int frameSize = 2)
{
    const long frames = static_cast<long>(wave.size()) / frameSize;
    const uint32_t count = Zorvanta::Resampler::GetReciprocalEstimatedSize(frames, factor);
    std::string out(count * frameSize, '\0');
    long written = 0;
    // The constructor does the whole conversion, so the temporary is enough. The 7 has to match
    // the default quality of CreatorRig::Create, or the byte comparisons fail. Output frames that
    // are not written stay 0.
    Zorvanta::Resampler(factor, wave.data(), frames, out.data(), count, frameSize, 7, &written);
    return out;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // A directory iterator gives no set order, so the names are sorted to compare with literal
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

// A reduced program (second value 0, third 1) over keys 40..42 with two layers on two
// samples of root keys 41 and 60.
FixBankFile ReducedBank()
{
    FixBankFile f = kvtest::MinimalBank(1);
    f.tag = FourCC("WVDB");
    // 2000 frames hold 20 periods of 100 frames, and the loop from 100 to 1900 spans 18 of them.
    f.samples[0].wave = kvtest::SineWave16(100.0, 2000);
    f.samples[0].rootKey = 41;
    f.samples[0].loops.push_back({0, 100, 1900, 0});
    // The second sample shares wave and loops with the first, so differences between their copies
    // come from the root key alone.
    kvtest::FixSample second = f.samples[0];
    second.rootKey = 60;
    second.name = "T";
    f.samples.push_back(second);
    kvtest::FixRegion& region = f.banks[0].programs[0].regions[0];
    region.lowKey = 40;
    region.highKey = 42;
    region.layers = {kvtest::FixLayer {}, kvtest::FixLayer {}};
    // This is an index into f.samples, not a record id.
    region.layers[1].sample = 1;
    f.banks[0].programs[0].flag = 0;
    f.banks[0].programs[0].third = 1;
    return f;
}

} // namespace

TEST(BankCreator, AnInstalledBankAsSourceMakesTheNextRateWithEveryWaveResampledAndLoopsScaled)
{
    CreatorRig rig;
    // The tag and the file name are those of an installed bank. The rate part of the name is not
    // carried over: the result is Kavel4_0BB80.zvn, not a name with both rates.
    FixBankFile source = kvtest::SineBank(FourCC("WVEU"));
    source.samples[0].loops.push_back({1, 44000, 50000, 0}); // past the end: held there
    WriteFileBytes(rig.source("Kavel4_0AC44.zvn"), WriteBank(source));
    ASSERT_EQ(rig.Open(rig.source("Kavel4_0AC44.zvn")), 0);
    ASSERT_EQ(rig.Create(48000), 0);

    // A progress bar relies on this: the total announced at the start has to equal the steps that
    // follow.
    EXPECT_EQ(rig.Steps(), rig.Announced());
    EXPECT_EQ(FilesIn(rig.dst()), std::vector<std::string> {"Kavel4_0BB80.zvn"});
    const MadeBank made = ReadBank(rig.target("Kavel4_0BB80.zvn"));
    ASSERT_TRUE(made.opened);
    EXPECT_TRUE(made.quickLoad);
    EXPECT_EQ(made.description, "PC Version");
    EXPECT_EQ(made.rate, 48000u);
    EXPECT_EQ(made.reduced, 0u);
    EXPECT_EQ(made.presets, 1);
    ASSERT_EQ(made.samples.size(), 1u);
    const auto& s = made.samples[0];
    const double factor = 44100.0 / 48000.0;
    EXPECT_EQ(s.rate, 48000u);
    EXPECT_EQ(s.frames, Zorvanta::Resampler::GetReciprocalEstimatedSize(44100, factor));
    EXPECT_EQ(s.wave, Resampled(source.samples[0].wave, factor));
    ASSERT_EQ(s.loops.size(), 2u);
    // Loop points are divided by the factor and rounded to the nearest frame: 4000 / 0.91875 =
    // 4353.7 gives 4354, and 40000 / 0.91875 = 43537.4 gives 43537.
    EXPECT_EQ(s.loops[0].start, static_cast<uint32_t>(4000 / factor + 0.5));
    EXPECT_EQ(s.loops[0].end, static_cast<uint32_t>(40000 / factor + 0.5));
    EXPECT_EQ(s.loops[1].end, s.frames); // held at the new frame count
    ASSERT_EQ(made.regions.size(), 1u);
    // The layer has to name the sample by its id in the new bank.
    EXPECT_EQ(made.regions[0].layerSamples, std::vector<uint32_t> {s.id});
}

TEST(BankCreator, ASourceAtTheBanksRateIsCopiedAndABigEndianOneSwappedToLittleEndian)
{
    for (const char* description : {"PC Version", "MAC Version"}) {
        CreatorRig rig;
        FixBankFile source = kvtest::SineBank();
        // The fixture stores the same wave bytes in both rounds; the description alone tells the
        // creator how to read them.
        source.description = description;
        ASSERT_EQ(rig.Analyse(source), 0);
        ASSERT_EQ(rig.Create(44100), 0);
        const MadeBank made = ReadBank(rig.target("Kavel4_0AC44.zvn"));
        ASSERT_EQ(made.samples.size(), 1u) << description;
        // The made bank is little-endian in both rounds, so its description has to say so, or a
        // later reader would swap the wave again.
        EXPECT_EQ(made.description, "PC Version");
        EXPECT_EQ(made.samples[0].frames, 44100u);
        std::string expected = source.samples[0].wave;
        if (std::string(description) == "MAC Version")
            for (size_t i = 0; i + 1 < expected.size(); i += 2)
                std::swap(expected[i], expected[i + 1]);
        EXPECT_EQ(made.samples[0].wave, expected) << description;
    }
}

TEST(BankCreator, ACancelledOrFailedCreationKeepsTheRatesBankAndLeavesNoTemporaryFile)
{
    struct Case {
        const char* what;
        uint32_t format; // of the source sample
        long cancelAt; // step
        int result;
    };
    // Steps: the information record, the preset, then the sample.
    const Case cases[] = {
        {"cancelled at the sample", 16, 3, CDBEUCreate::kCancelled},
        {"cancelled at the start", 16, 1, CDBEUCreate::kCancelled},
        {"32-bit sample to resample", 32, -1, CDBEUCreate::kNoFrames},
    };
    for (const Case& c : cases) {
        CreatorRig rig;
        FixBankFile source = kvtest::SineBank();
        source.samples[0].format = c.format;
        const std::string old = "an older 48000 Hz bank";
        // Both variants of the rate exist beforehand, because a success would replace one and
        // remove the other.
        WriteFileBytes(rig.target("Kavel4_0BB80.zvn"), old);
        WriteFileBytes(rig.target("Kavel4_0BB80.zvr"), old);
        ASSERT_EQ(rig.Analyse(source), 0) << c.what;
        // Set after the analysis, so that it can only answer a step of the creation.
        rig.cancelAtStep = c.cancelAt;
        EXPECT_EQ(rig.Create(48000), c.result) << c.what;
        // The end report comes before the worker is idle again, so the folder is listed only once
        // the job is wholly over.
        EXPECT_TRUE(rig.WaitUntilIdle());
        EXPECT_EQ(FilesIn(rig.dst()), (std::vector<std::string> {"Kavel4_0BB80.zvn", "Kavel4_0BB80.zvr"})) << c.what;
        EXPECT_EQ(kvtest::ReadFileBytes(rig.target("Kavel4_0BB80.zvn")), old) << c.what;
    }
}

TEST(BankCreator, ASuccessfulCreationReplacesTheRatesBankAndThenRemovesItsOtherVariant)
{
    CreatorRig rig;
    WriteFileBytes(rig.target("Kavel4_0BB80.zvn"), "old full");
    WriteFileBytes(rig.target("Kavel4_0BB80.zvr"), "old reduced");
    ASSERT_EQ(rig.Analyse(kvtest::SineBank()), 0);
    ASSERT_EQ(rig.Create(48000), 0);
    // The reduced bank goes too, although a full one was made: a rate keeps one variant after a
    // success.
    EXPECT_EQ(FilesIn(rig.dst()), std::vector<std::string> {"Kavel4_0BB80.zvn"});
    // The old file was plain text, so opening the bank proves that it was replaced.
    EXPECT_TRUE(ReadBank(rig.target("Kavel4_0BB80.zvn")).opened);
}

TEST(BankCreator, The32BitSampleAtItsOwnRateIsCopiedAsItIs)
{
    CreatorRig rig;
    FixBankFile source = kvtest::SineBank();
    source.samples[0].format = 32; // two 16-bit frames make one 32-bit frame
    ASSERT_EQ(rig.Analyse(source), 0);
    // The rate equals the sample's own, so nothing is resampled. The same sample asked for at
    // 48000 Hz ends in kNoFrames, as the test of failed creations shows.
    ASSERT_EQ(rig.Create(44100), 0);
    const MadeBank made = ReadBank(rig.target("Kavel4_0AC44.zvn"));
    ASSERT_EQ(made.samples.size(), 1u);
    EXPECT_EQ(made.samples[0].wave, source.samples[0].wave);
}

TEST(BankCreator, ASourceSampleClaimingMoreFramesThanItsWaveHoldsIsCopiedWithTheFramesItHas)
{
    // Found by fuzzing: the copy kept the claimed count, and no reader took the bank.
    for (unsigned rate : {44100u, 48000u}) {
        CreatorRig rig;
        FixBankFile source = kvtest::SineBank(FourCC("WVDB"), 300);
        // The fixture's loop runs from 4000 to 40000, far beyond the 300 frames of this wave.
        source.samples[0].loops.clear();
        std::string bytes = WriteBank(source);
        std::vector<kvtest::FixRecord> records;
        // The second call is there for the record layout; it writes the same source, so its
        // offsets fit the bytes made above.
        WriteBank(source, &records);
        // The frame count lies behind the names, so its offset is tied to their lengths and moves
        // if the fixture's sample is renamed.
        for (const auto& r : records)
            if (r.type == 21) // frames: after the two names and the rate, format, channels
                kvtest::PokeU32(bytes, r.headerOffset + 14 + 2 + 1 + 12, 1324);
        WriteFileBytes(rig.source("Kavel4.zvs"), bytes);
        ASSERT_EQ(rig.Open(rig.source("Kavel4.zvs")), 0);
        ASSERT_EQ(rig.Create(rate), 0);
        // With an empty folder the path begins with a separator, which is cut off because target
        // adds its own.
        const MadeBank made = ReadBank(rig.target(CDBEUCreate::BankPath("", "Kavel4", rate, false).substr(1)));
        ASSERT_EQ(made.samples.size(), 1u) << rate;
        // At 48000 Hz the 300 real frames give about 327; the claimed 1324 would give about 1441.
        EXPECT_EQ(made.samples[0].frames,
            rate == 44100 ? 300u : Zorvanta::Resampler::GetReciprocalEstimatedSize(300, 44100.0 / rate));
    }
}

TEST(BankCreator, AKeyCopyTooLargeForItsRecordFailsBeforeItsWaveIsAllocated)
{
    // Four octaves below the root at 192000 Hz: over 2^32 bytes of wave.
    CreatorRig rig;
    // Key 0 lies 127 semitones below the root key set here, and the step from 44100 to 192000 Hz
    // stretches the copy by another 4.35 times.
    FixBankFile source = ReducedBank();
    source.samples.resize(1);
    source.samples[0].wave = std::string(2 * 2000000, '\0');
    source.samples[0].loops.clear();
    source.samples[0].rootKey = 127;
    auto& region = source.banks[0].programs[0].regions[0];
    // The second layer names the second sample, which was just dropped, so it has to go as well.
    region.layers.resize(1);
    region.lowKey = region.highKey = 0;
    ASSERT_EQ(rig.Analyse(source), 0);
    EXPECT_EQ(rig.Create(192000, 1), CDBEUCreate::kCannotWrite);
    // A failure in the middle of the job may not leave an unfinished file behind.
    EXPECT_TRUE(FilesIn(rig.dst()).empty());
}

TEST(BankCreator, AReducedProgramGetsOneRegionPerKeyAndKeyCopiesOfItsLayersSamples)
{
    CreatorRig rig;
    const FixBankFile source = ReducedBank();
    ASSERT_EQ(rig.Analyse(source), 0);
    unsigned full = 0, reduced = 0;
    // Two waves of 4000 bytes are far below a megabyte, and rounding up makes 1 of them for either
    // kind.
    EXPECT_EQ(rig.creator.Prediction(44100, 0, full), 0);
    EXPECT_EQ(rig.creator.Prediction(44100, 1, reduced), 0);
    EXPECT_EQ(full, 1u);
    EXPECT_EQ(reduced, 1u);
    ASSERT_EQ(rig.Create(44100, 1), 0);
    EXPECT_EQ(rig.Steps(), rig.Announced());

    const MadeBank made = ReadBank(rig.target("Kavel4_0AC44.zvr"));
    ASSERT_TRUE(made.opened);
    EXPECT_TRUE(made.quickLoad);
    EXPECT_EQ(made.reduced, 1u);
    ASSERT_EQ(made.regions.size(), 3u);
    // Three keys times two layers: each layer gets a copy of its own for each key.
    ASSERT_EQ(made.samples.size(), 6u);
    for (int k = 40; k <= 42; ++k) {
        const auto& region = made.regions[static_cast<size_t>(k - 40)];
        EXPECT_EQ(region.low, k);
        EXPECT_EQ(region.high, k);
        ASSERT_EQ(region.layerSamples.size(), 2u);
        for (size_t layer = 0; layer < 2; ++layer) {
            const auto* copy = made.SampleById(region.layerSamples[layer]);
            ASSERT_NE(copy, nullptr);
            // A copy is already tuned to its key, so its root key is that key and it plays without
            // a further shift.
            EXPECT_EQ(copy->rootKey, static_cast<uint32_t>(k));
            const uint32_t root = layer == 0 ? 41 : 60;
            // The bank keeps the rate of 44100 Hz, so the interval alone sets the factor. Only key
            // 41 on the first layer meets its root, which makes that copy a plain one.
            const double factor = Zorvanta::midiSemitonesToFactor(k - static_cast<int>(root));
            if (k == static_cast<int>(root))
                EXPECT_EQ(copy->wave, source.samples[layer].wave);
            else
                EXPECT_EQ(copy->wave, Resampled(source.samples[layer].wave, factor)) << k << " " << layer;
            ASSERT_EQ(copy->loops.size(), 1u);
            // One semitone up the factor is about 1.0595, so for key 42 over root 41 the loop end
            // 1900 moves to 1793. The new frame count is the upper limit.
            EXPECT_EQ(copy->loops[0].end, std::min<uint32_t>(static_cast<uint32_t>(1900 / factor + 0.5), copy->frames));
        }
    }
}

TEST(BankCreator, RegionKeysTheTablesCannotHoldFailTheAnalysisBeforeAnythingIsWritten)
{
    struct Case {
        int32_t low, high;
    };
    // A reversed range, a key below 0, a key of 256, and a range whose length of 2^31 no longer
    // fits a 32-bit int, so a check that computes the length first would overflow.
    for (const Case& c : {Case {42, 40}, Case {-1, 10}, Case {200, 256}, Case {0, 0x7FFFFFFF}}) {
        CreatorRig rig;
        FixBankFile source = ReducedBank();
        source.banks[0].programs[0].regions[0].lowKey = c.low;
        source.banks[0].programs[0].regions[0].highKey = c.high;
        EXPECT_EQ(rig.Analyse(source), CDBEUCreate::kInconsistent) << c.low << ".." << c.high;
        unsigned mb = 0;
        // The failed analysis is remembered: later requests answer with its error, for the full
        // and the reduced kind alike.
        EXPECT_EQ(rig.creator.Prediction(44100, 0, mb), CDBEUCreate::kInconsistent);
        EXPECT_EQ(rig.creator.CreateDB(44100, 1, 7), CDBEUCreate::kInconsistent);
        EXPECT_TRUE(FilesIn(rig.dst()).empty());
    }
}

TEST(BankCreator, InconsistentSourcesFailTheAnalysis)
{
    struct Case {
        const char* what;
        std::function<void(FixBankFile&)> damage;
    };
    // Each entry leaves one inconsistency: layers go along with the samples they name, and loops
    // along with the wave they lie in, so that no second error can cause the result.
    const Case cases[] = {
        {"no sample", [](FixBankFile& f) { f.samples.clear(); f.banks[0].programs[0].regions[0].layers.clear(); }},
        {"a reduced region without layers", [](FixBankFile& f) { f.banks[0].programs[0].regions[0].layers.clear(); }},
        {"a layer naming no sample", [](FixBankFile& f) { f.banks[0].programs[0].regions[0].layers[0].sample = -1; }},
        // Found by fuzzing: the bank was made, and no reader took its three-channel sample.
        {"a three-channel sample", [](FixBankFile& f) { f.samples[0].channels = 3; }},
        {"a sample without a wave", [](FixBankFile& f) { f.samples[0].wave.clear(); f.samples[0].loops.clear(); }},
    };
    for (const Case& c : cases) {
        CreatorRig rig;
        FixBankFile source = ReducedBank();
        // The damage is done to the description before it is written, so the file itself is well
        // formed.
        c.damage(source);
        EXPECT_EQ(rig.Analyse(source), CDBEUCreate::kInconsistent) << c.what;
    }
}

TEST(BankCreator, TheScanCountsOnlyTheBaseNamesBanksAtTheSixRates)
{
    CreatorRig rig;
    ASSERT_EQ(rig.Analyse(kvtest::SineBank()), 0);
    // Three names count: the upper-case one, as case is ignored, and the two zvr files at 44100
    // and 192000 Hz. The others have a rate one off, no underscore, something before or after the
    // name, or a longer base name.
    for (const char* name : {"KAVEL4_0AC44.ZVN", "Kavel4_0AC44.zvr", "Kavel4_0AC45.zvn", "Kavel4_2EE00.zvr",
             "Kavel4x0BB80.zvn", "Kavel4_0BB80.zvn.part", ".Kavel4_0BB80.zvn.part", "Kavel4_Extra_0BB80.zvn"})
        WriteFileBytes(rig.target(name), std::string(700000, 'x'));
    fs::create_directories(rig.target("Kavel4_15888.zvn")); // a folder, not a bank
    int rates[6];
    unsigned mb = 0;
    ASSERT_EQ(rig.creator.GetExisting(rates, &mb), 0);
    // A slot adds 1 for a full bank and 2 for a reduced one. The first slot is 44100 Hz with both,
    // hence 3, and the last is 192000 Hz with a reduced one, hence 2.
    EXPECT_EQ(std::vector<int>(rates, rates + 6), (std::vector<int> {3, 0, 0, 0, 0, 2}));
    // 2100000 bytes are just over two units of 1048576, so the result is 3.
    EXPECT_EQ(mb, 3u); // three counted files of 700000 bytes, rounded up
    EXPECT_EQ(rig.creator.GetExisting(nullptr, nullptr), CDBEUCreate::kBadArgument);
}

TEST(BankCreator, BadArgumentsAreRefusedBeforeAnythingIsDeleted)
{
    CreatorRig rig;
    // Nothing has been analysed yet, so there is no base name or source to work with.
    EXPECT_EQ(rig.creator.CreateDB(48000, 0, 7), CDBEUCreate::kNotReady);
    EXPECT_EQ(rig.creator.GetExisting(std::vector<int>(6).data(), nullptr), CDBEUCreate::kNotReady);
    EXPECT_EQ(rig.creator.RemoveDB(48000, 1), CDBEUCreate::kNotReady);
    // Refused are an empty path, a name without an extension and an extension without a name,
    // since the base name of the made files comes from here.
    EXPECT_EQ(rig.creator.SetSrcFile(""), CDBEUCreate::kBadArgument);
    EXPECT_EQ(rig.creator.SetSrcFile(rig.source("Kavel4").c_str()), CDBEUCreate::kBadArgument);
    EXPECT_EQ(rig.creator.SetSrcFile(rig.source(".zvs").c_str()), CDBEUCreate::kBadArgument);
    EXPECT_EQ(rig.creator.SetDstDir(""), CDBEUCreate::kBadArgument);
    WriteFileBytes(rig.source("Junk.zvs"), "not a bank at all");
    EXPECT_EQ(rig.creator.SetSrcFile(rig.source("Junk.zvs").c_str()), CDBEUCreate::kCannotOpen);
    // The code stays readable after the call, and the analysis below shows that a refused source
    // does not block the next one.
    EXPECT_EQ(rig.creator.GetError(), CDBEUCreate::kCannotOpen);

    ASSERT_EQ(rig.Analyse(kvtest::SineBank()), 0);
    // Both variants are put at the rate that the calls below name, so a deletion made before the
    // arguments are checked would show in the listing.
    WriteFileBytes(rig.target("Kavel4_2EE00.zvn"), "kept");
    WriteFileBytes(rig.target("Kavel4_2EE00.zvr"), "kept");
    EXPECT_EQ(rig.creator.CreateDB(192001, 0, 7), CDBEUCreate::kBadArgument);
    // Quality ends at 7, and the rate has to be one of the six exactly: one hertz beside it is
    // refused.
    EXPECT_EQ(rig.creator.CreateDB(192000, 0, 8), CDBEUCreate::kBadArgument);
    EXPECT_EQ(rig.creator.CreateDB(44099, 1, -1), CDBEUCreate::kBadArgument);
    EXPECT_EQ(rig.creator.RemoveDB(192000, 4), CDBEUCreate::kBadArgument);
    EXPECT_EQ(rig.creator.RemoveDB(192001, 3), CDBEUCreate::kBadArgument);
    unsigned mb = 0;
    EXPECT_EQ(rig.creator.Prediction(30000, 0, mb), CDBEUCreate::kBadArgument);
    EXPECT_EQ(FilesIn(rig.dst()), (std::vector<std::string> {"Kavel4_2EE00.zvn", "Kavel4_2EE00.zvr"}));
    // Removal by path refuses the source, as it cannot be made again from anything else.
    EXPECT_EQ(rig.creator.RemoveDB(rig.source("Kavel4.zvs").c_str()), CDBEUCreate::kBadArgument);
    EXPECT_TRUE(fs::exists(rig.source("Kavel4.zvs")));
}

TEST(BankCreator, RemovalDeletesTheKindsAskedForAndNeverTheSource)
{
    CreatorRig rig;
    // Source and destination are the same folder here, so the source itself matches the pattern of
    // a removable bank.
    WriteFileBytes(rig.target("Kavel4_0AC44.zvn"), WriteBank(kvtest::SineBank(FourCC("WVEU"))));
    for (const char* name : {"Kavel4_0AC44.zvr", "Kavel4_0BB80.zvn", "Kavel4_0BB80.zvr", "Kavel4_15888.zvr"})
        WriteFileBytes(rig.target(name), "x");
    ASSERT_EQ(rig.Open(rig.target("Kavel4_0AC44.zvn")), 0); // an installed bank as its own source
    // The second argument adds 1 for the full and 2 for the reduced bank, so 3 asks for both.
    EXPECT_EQ(rig.creator.RemoveDB(48000, 3), 0);
    EXPECT_EQ(rig.creator.RemoveDB(88200, 2), 0);
    EXPECT_EQ(rig.creator.RemoveDB(96000, 1), 0); // nothing there: still 0
    // Both kinds are asked for, but only the reduced file goes, because the full one is the
    // source.
    EXPECT_EQ(rig.creator.RemoveDB(44100, 3), 0);
    EXPECT_EQ(FilesIn(rig.dst()), std::vector<std::string> {"Kavel4_0AC44.zvn"});

    // Making the source itself is a no-op that answers at once.
    WriteFileBytes(rig.target("Kavel4_0AC44.zvr"), "x");
    // Called directly rather than through the rig, which would wait for an end report. The reduced
    // bank at this rate is still removed, as after a real creation.
    EXPECT_EQ(rig.creator.CreateDB(44100, 0, 7), 0);
    EXPECT_EQ(rig.creator.GetState(), CDBEUCreate::kIdle);
    EXPECT_EQ(FilesIn(rig.dst()), std::vector<std::string> {"Kavel4_0AC44.zvn"});
}

TEST(BankCreator, ThePredictionFollowsTheWaveBytesAtTheNewRateRoundedUpToMegabytes)
{
    CreatorRig rig;
    // 600000 frames of 16-bit mono: 1.14 MiB at 44100 Hz, 4.98 MiB at 192000 Hz.
    ASSERT_EQ(rig.Analyse(kvtest::SineBank(FourCC("WVDB"), 600000)), 0);
    unsigned mb = 0;
    ASSERT_EQ(rig.creator.Prediction(44100, 0, mb), 0);
    // 1200000 bytes take more than one megabyte of 1048576 bytes and round up to 2.
    EXPECT_EQ(mb, 2u);
    ASSERT_EQ(rig.creator.Prediction(192000, 0, mb), 0);
    // 1200000 bytes times 192000/44100 are about 5224490, some 18000 short of five megabytes, so
    // an estimate only slightly larger would already give 6.
    EXPECT_EQ(mb, 5u);
}
