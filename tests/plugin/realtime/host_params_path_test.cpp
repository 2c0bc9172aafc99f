#include "AllocCounter.h"
#include "HostParamsKit.h"

#include "base/RealTime.h"
#include "plugin/HostParams.h"
#include "plugin/QelPars.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using kvtest::HostParamsRig;

namespace {

// Counts its calls; each Tag is a class of its own, so removing one kind leaves the other.
template <int Tag>
struct CountingDelegate : Zorvanta::Delegate2<long, long, void>, Zorvanta::Object {
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    void operator()(long, long) override { calls.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> calls {0};
};
using ResidentDelegate = CountingDelegate<0>;
using EditorDelegate = CountingDelegate<1>;

} // namespace

// A host automating every parameter from its audio thread, one change a block, each
// sweeping its range both ways while notes play, and an editor adding and removing
// knob-changed delegates meanwhile: nothing on the audio thread allocates, the delegates
// hear the changes, and a removed one hears nothing more.
TEST(HostParametersAudioPathThreads, AutomatingEveryParameterEachBlockAllocatesNothingWhileTheEditorChangesDelegates)
{
    constexpr int kCount = plugin::config::kHostParams;
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    auto& s = *rig.synth;
    s.SetBlockSize(256);
    s.Resume();

    // The knobs behind the editor parameters the host reaches.
    std::vector<long> knobs;
    for (const plugin::HostParRecord& r : plugin::gPars)
        if (r.kind == plugin::kHostQelPar)
            knobs.push_back(gEQelPars2PrivPars[r.target].knob);
    Zorvanta::Ref<ResidentDelegate> resident(new ResidentDelegate);
    s.AddKnobChangedDelegate(resident.get(), knobs.data(), knobs.size());
    Zorvanta::Ref<EditorDelegate> last(new EditorDelegate);

    std::atomic<bool> stop {false};
    std::atomic<int> editorChanges {0};
    std::thread editor([&] {
        while (!stop.load()) {
            Zorvanta::Ref<EditorDelegate> d(new EditorDelegate);
            s.AddKnobChangedDelegate(d.get(), knobs.data(), knobs.size());
            std::this_thread::yield();
            s.RemoveKnobChangedDelegate(d.get());
            last = d;
            editorChanges.fetch_add(1);
        }
    });

    std::vector<std::vector<float>> f(8, std::vector<float>(256));
    float* fp[8];
    for (int c = 0; c < 8; ++c)
        fp[c] = f[static_cast<size_t>(c)].data();
    // Up, down, and the ends twice, so every switch and every range's ends are crossed.
    const float sweep[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.6f, 0.1f, 1.0f, 0.0f};
    while (editorChanges.load() == 0)
        std::this_thread::yield();
    rig.events.clear();
    kvtest::ResetAudioThreadAllocations();
    {
        Zorvanta::AudioThreadScope audio;
        // Sweeps until the editor has changed the registry often meanwhile (bounded).
        for (int round = 0; round < 2 || (editorChanges.load() < 200 && round < 40); ++round) {
            for (const float v : sweep) {
                for (int i = 0; i < kCount; ++i) {
                    const char note[4] = {static_cast<char>(0x90), static_cast<char>(40 + i % 40), 100, 0};
                    s.ProcessEvent(note, i % 256);
                    s.SetParam(i, v);
                    s.ProcessReplacing(fp, 256);
                }
            }
        }
    }
    const size_t allocations = kvtest::AudioThreadAllocations();
    stop.store(true);
    editor.join();
    EXPECT_EQ(allocations, 0u);
    // The changes reached the host and the delegates: automation was not silently dropped.
    EXPECT_FALSE(rig.events.empty());
    EXPECT_GT(resident->calls.load(), 0);
    EXPECT_GT(editorChanges.load(), 0);

    // The last delegate the editor removed hears nothing of later changes.
    const int heard = last->calls.load();
    const int before = resident->calls.load();
    for (int i = 0; i < kCount; ++i)
        s.SetParam(i, 0.5f);
    EXPECT_EQ(last->calls.load(), heard);
    EXPECT_GT(resident->calls.load(), before);
    s.RemoveKnobChangedDelegate(resident.get());
}
