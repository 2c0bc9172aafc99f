/*
 * Creates the plug-in through the library's exported functions and checks, for several output
 * layouts, which interfaces it offers and which host channels sound. A shared bank is put in place
 * first, because the plug-in is given no folder. The create call fills a record with the synth and
 * a query interface; notes go to the sampler obtained from that query, while audio is always
 * rendered through the synth.
 */
#include "EngineLibraryKit.h"

#include "plugin/PluginCreate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using kvtest::EngineLibrary;

namespace {

// The user's banks where a sampler made without a folder looks for them.
struct SharedBank {
    // `xdg` is constructed before this body runs, so its folders are there to be filled. The
    // object must exist before a plug-in is created.
    SharedBank()
    {
        const std::string shared = xdg.systemData() + "/Zorvanta/Kavelin/";
        std::filesystem::create_directories(shared);
        kvtest::WriteFileBytes(shared + kvtest::EngineRig::kBankFile,
            kvtest::WriteBank(kvtest::BankWithWave(kvtest::SineWave(220.0, 44100))));
    }
    kvtest::XdgFolders xdg;
};

// Renders one block of 512 frames into as many channels as given.
void RenderBlock(IZorvantaSoftSynth& synth, std::vector<std::vector<float>>& channels)
{
    std::vector<float*> buffers;
    for (auto& c : channels) {
        // 7.0 marks what was never written: a silent channel must be set to zero by the synth, not
        // just left alone.
        c.assign(512, 7.0f);
        buffers.push_back(c.data());
    }
    synth.ProcessReplacing(buffers.data(), 512);
}

} // namespace

TEST(EnginePlugin, TheCreationExportsAreFoundByTheirPlainNames)
{
    EngineLibrary& lib = EngineLibrary::Get();
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    for (const char* name :
        {"SoftSynthCreatePlugin", "SoftSynthCreatePluginWithPath", "CreateSoftSynth", "CreatePluginSoftSynth"})
        EXPECT_NE(lib.Symbol(name), nullptr) << name;
}

TEST(EnginePlugin, EachLayoutGetsItsFacesOutputsAndSamplers)
{
    SharedBank bank;
    auto create = reinterpret_cast<SoftSynthCreatePluginFn>(EngineLibrary::Get().Symbol("SoftSynthCreatePlugin"));
    ASSERT_NE(create, nullptr);
    struct Case {
        int layout;
        int channels; // host channels
        bool twoSamplers;
        // Host channels where a note sent to "Sampler1" is heard; the remaining ones must be
        // exactly zero.
        std::vector<int> sounding;
    };
    for (const Case& c : {Case {0, 2, false, {0, 1}}, Case {2, 2, false, {0}}, Case {4, 4, true, {0}},
             Case {20, 8, true, {0, 1}}}) {
        SCOPED_TRACE(c.layout);
        SoftSynthCreateStruct record;
        record.productName = "Kavelin";
        record.samplerCount = 32;
        record.outputLayout = static_cast<int16_t>(c.layout);
        ASSERT_EQ(create(&record), 0);
        ASSERT_NE(record.plugin, nullptr);
        ASSERT_NE(record.connection, nullptr);
        ASSERT_NE(record.queryInterface, nullptr);
        IZorvantaSoftSynth& synth = *record.plugin;
        EXPECT_STREQ(synth.ProductName(), "Kavelin");
        EXPECT_EQ(synth.ProductVersion(), 4000);
        EXPECT_EQ(synth.ProductID(), 0x5A764B6Eu); // 'ZvKn'
        EXPECT_STREQ(synth.OutputName(), "KV");
        EXPECT_STREQ(synth.CompanyName(), "Zorvanta");
        EXPECT_NE(record.queryInterface->get_interface("IQel"), nullptr);
        // The query gives null for a face the layout lacks, so a single-sampler layout must not
        // offer "Sampler2".
        EXPECT_EQ(record.queryInterface->get_interface("Sampler2") != nullptr, c.twoSamplers);
        auto* sampler = static_cast<IZorvantaSamplerEngine*>(record.queryInterface->get_interface("Sampler1"));
        ASSERT_NE(sampler, nullptr);

        synth.SetSampleRate(44100.0f);
        synth.SetBlockSize(512);
        synth.SetCurrentProcessLevel(ZVSS_CPL_Offline);
        synth.Resume();
        std::vector<std::vector<float>> channels(static_cast<size_t>(c.channels));
        // The probe note goes to the sampler but is rendered through the synth, the same path the
        // measured note takes.
        ASSERT_TRUE(kvtest::WaitUntilPlayable(*sampler, [&] { RenderBlock(synth, channels); }));
        const char note[4] = {static_cast<char>(0x90), 60, 120, 0};
        sampler->ProcessEvent(note, 0);
        RenderBlock(synth, channels);
        // Each call refills the buffers, so the peaks come from this second block, frames 512 to
        // 1023 of the note, well after its attack.
        RenderBlock(synth, channels);
        for (int ch = 0; ch < c.channels; ++ch) {
            const bool sounds = std::find(c.sounding.begin(), c.sounding.end(), ch) != c.sounding.end();
            const double peak = kvtest::Peak(channels[static_cast<size_t>(ch)]);
            if (sounds) {
                EXPECT_GT(peak, 0.05) << ch;
            } else {
                // Compared exactly, since a channel with no signal routed to it should hold plain
                // zeros rather than a faint leak.
                EXPECT_EQ(peak, 0.0) << ch;
            }
        }
        synth.Suspend();
        // Every layout has its own plug-in, which is suspended and destroyed before the next one
        // is created.
        synth.Destroy();
    }
}
