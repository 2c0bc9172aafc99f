/*
 * Checks how a ChordSelector follows an engine: when it links and unlinks, which parameter reports
 * change its chord, and how reports cross from another thread. The fixture owns the fake engine, a
 * host pane and a proxy site, and counts the wheel's changed events. Publish stores a chord in the
 * engine and announces it, after which a test reads the wheel's chord and the count. A wheel that
 * closes is deleted at a later tick, so tests and teardown ask its alive flag before touching it.
 */
#include "editor/ChordSelector.h"

#include "editor/FakeKnobs.h"
#include "editor/FakeQel.h"
#include "editor/TestProxySite.h"

#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::TestRootPane;

namespace {

using Calls = std::vector<std::string>;

EQelPars Par(int id) { return static_cast<EQelPars>(id); }

// The engine's published chord: type 33, root 34, bass 35, position 36, accidentals 37
// and 38, then 39 with its flags.
void Publish(kvtest::FakeQel& qel, int root, int type, int bass, int position, int sign, int bassSign, int flags)
{
    // All fields are stored before 39 is announced, because the wheel reads the whole chord on
    // that one report. The arguments give root before type, while the parameters run type, then
    // root.
    qel.Store(Par(33), type);
    qel.Store(Par(34), root);
    qel.Store(Par(35), bass);
    qel.Store(Par(36), position);
    qel.Store(Par(37), sign);
    qel.Store(Par(38), bassSign);
    qel.Store(Par(39), flags);
    qel.FireParChanged(Par(39));
}

// A wheel linked to the engine double, directly or through the shell's proxy, over a
// test pane; its `changed` events are counted.
struct WheelEngine : ::testing::Test {
    kvtest::FakeQel qel;
    kvtest::FakeKnobs knobs;
    Pane host;
    kvtest::TestProxySite site;
    TestRootPane root {Rect(0, 0, 360, 340)};
    // Held by a plain pointer because a closed wheel deletes itself; the flag below outlives it
    // and tells whether the pointer may still be used.
    ChordSelector* wheel = new ChordSelector;
    Ref<AliveFlag> alive = wheel->AliveToken();
    int changes = 0;

    void SetUp() override
    {
        host.Create(&root, root.Bounds());
        site.Create(&root, Rect(0, 0, 1, 1));
        wheel->changed.Add(makeDelegate(this, &WheelEngine::onChanged));
    }
    void TearDown() override
    {
        // A closing wheel goes at this tick, so the flag is asked again before the manual delete.
        // The wheel has to leave before the site and the host, which it may be linked to or placed
        // in.
        if (alive->IsAlive() && wheel->IsClosing())
            root.Tick();
        if (alive->IsAlive()) {
            wheel->Destroy();
            delete wheel;
        }
        site.Destroy();
        host.Destroy();
    }
    void Open()
    {
        // With an owner index the wheel covers its parent and centres on the anchor, so the
        // rectangle passed to Create can be empty.
        wheel->ownerIndex = 0;
        wheel->anchor = Point(180, 200);
        wheel->Create(&host, Rect());
    }
    void onChanged(ChordSelector*, bool sound)
    {
        EXPECT_TRUE(sound);
        ++changes;
    }
};

bool IsChord(const Kord& k, int root, int type, int bass, int position)
{
    return k.isRegularKord() && k.root() == root && k.type() == type && k.bass() == bass
        && k.position() == position;
}

} // namespace

TEST_F(WheelEngine, ConnectingRaisesParameter106AndDisconnectingOrDestroyingLowersIt)
{
    wheel->Connect(&qel, &knobs);
    EXPECT_EQ(qel.Take({"SetPar"}), Calls {"SetPar 106 1"});
    EXPECT_EQ(qel.ParListeners(), 1);
    wheel->Connect(&qel, &knobs);
    EXPECT_TRUE(qel.Take({"SetPar"}).empty()) << "the same engine is linked once";
    wheel->Disconnect();
    EXPECT_EQ(qel.Take({"SetPar"}), Calls {"SetPar 106 0"});
    EXPECT_EQ(qel.ParListeners(), 0);
    wheel->Disconnect();
    EXPECT_TRUE(qel.Take({"SetPar"}).empty());

    wheel->Connect(&qel, &knobs);
    Open();
    // Removes the write made by Connect, so that the one seen next can only come from Destroy,
    // which unlinks without a call to Disconnect.
    qel.Take();
    wheel->Destroy();
    EXPECT_EQ(qel.Take({"SetPar"}), Calls {"SetPar 106 0"});
    EXPECT_EQ(qel.ParListeners(), 0);
}

TEST_F(WheelEngine, AReportOfParameter39ShowsTheEnginesChordUnlessTheEditorChoseIt)
{
    wheel->Connect(&qel, &knobs);
    Open();
    Publish(qel, 2, 39, 5, 2, 0, -1, 1);
    EXPECT_TRUE(IsChord(wheel->chord, 2, 39, 5, 2));
    EXPECT_EQ(wheel->chord.bassSign(), -1);
    EXPECT_EQ(wheel->Ring(), 0);
    EXPECT_EQ(wheel->OpenCell(), 2);
    EXPECT_EQ(changes, 1);

    // Bit 1 set: the chord was handed to the engine by the editor; other parameters
    // are not chord reports.
    Publish(qel, 7, 0, -1, 1, 0, 0, 3);
    Publish(qel, 7, 0, -1, 1, 0, 0, 2);
    // Clears the flags so that bit 1 cannot be the reason for ignoring the next report; only its
    // parameter, 33, is.
    qel.Store(Par(39), 0);
    qel.FireParChanged(Par(33));
    EXPECT_TRUE(IsChord(wheel->chord, 2, 39, 5, 2));
    EXPECT_EQ(changes, 1);

    // The engine dropping its chord shows none.
    Publish(qel, 0, -1, -1, 0, 0, 0, 0);
    EXPECT_EQ(wheel->chord.type(), -1);
    EXPECT_EQ(changes, 2);

    // After closing, reports are ignored until the wheel is gone.
    wheel->Close(false);
    Publish(qel, 9, 36, -1, 1, 0, 0, 0);
    EXPECT_EQ(changes, 2);
    root.Tick();
    EXPECT_FALSE(alive->IsAlive());
    EXPECT_EQ(qel.ParListeners(), 0);
    Publish(qel, 9, 36, -1, 1, 0, 0, 0);
}

TEST_F(WheelEngine, ReportsFromTheAudioThreadReachTheWheelOnTheUiThroughTheShellsProxy)
{
    site.Connect(&qel, nullptr, nullptr);
    wheel->Connect(&site.qel, &knobs);
    EXPECT_EQ(qel.Take({"SetPar"}), Calls {"SetPar 106 1"});
    Open();
    root.Tick();
    // The report is made on another thread and must wait in the proxy. The wheel keeps its initial
    // chord until the tick on this thread delivers it.
    kvtest::FakeQel::OnThread("audio", [&] { Publish(qel, 4, 2, -1, 1, 0, 0, 1); });
    EXPECT_TRUE(IsChord(wheel->chord, 0, 0, -1, 1)) << "nothing touched off the UI thread";
    EXPECT_EQ(changes, 0);
    root.Tick();
    EXPECT_TRUE(IsChord(wheel->chord, 4, 2, -1, 1));
    EXPECT_EQ(changes, 1);

    // A report queued just before the wheel closes and goes finds no wheel.
    kvtest::FakeQel::OnThread("audio", [&] { Publish(qel, 9, 36, -1, 1, 0, 0, 1); });
    wheel->Close(true);
    root.Tick();
    root.Tick();
    EXPECT_FALSE(alive->IsAlive());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(qel.Take({"SetPar"}), Calls {"SetPar 106 0"});
}
