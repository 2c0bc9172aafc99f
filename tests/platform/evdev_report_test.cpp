// Input reports from evdev events: what a report is, what is kept, and what happens after
// the kernel lost events.
#include "platform/hid/EvdevReport.h"

#include <gtest/gtest.h>

#include <vector>

using Zorvanta::platform::EvdevCapabilities;
using Zorvanta::platform::EvdevReportReader;
using Zorvanta::platform::EvdevSnapshot;

namespace {

// Checks how EvdevReportReader gathers single kernel events into reports. E builds the events, and
// the Rig passes them one by one to a reader that knows two keys and two axes, then hands back the
// results that say something. Events wait until SYN_REPORT before they show in the snapshot; after
// SYN_DROPPED the same SYN_REPORT yields kResync, and the caller has to supply the present state
// through Resync.
input_event E(uint16_t type, uint16_t code, int32_t value)
{
    input_event e {};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

const input_event kSyn = E(EV_SYN, SYN_REPORT, 0);

struct Rig {
    Rig()
    {
        caps.keys[BTN_SOUTH] = caps.keys[BTN_EAST] = true;
        caps.axes[ABS_X] = caps.axes[ABS_HAT0X] = true;
        // Starts from an all-zero state: no key down and each axis at 0, the value an ignored axis
        // still shows later.
        reader.Reset(caps, EvdevSnapshot {});
    }
    std::vector<EvdevReportReader::Result> Feed(std::initializer_list<input_event> events)
    {
        std::vector<EvdevReportReader::Result> out;
        for (const auto& e : events) {
            const auto r = reader.Feed(e);
            // kNothing is left out, so an empty list means that no report ended during these
            // events.
            if (r != EvdevReportReader::kNothing)
                out.push_back(r);
        }
        return out;
    }
    EvdevCapabilities caps;
    EvdevReportReader reader;
};

using R = EvdevReportReader::Result;

} // namespace

TEST(EvdevReport, AReportIsTheEventsUpToSynReportAndOnlyDeclaredControlsAreKept)
{
    Rig rig;
    EXPECT_TRUE(rig.Feed({E(EV_KEY, BTN_SOUTH, 1), E(EV_ABS, ABS_X, 90), E(EV_KEY, BTN_NORTH, 1), E(EV_ABS, ABS_Y, 5)}).empty());
    EXPECT_TRUE(rig.reader.InsideReport());
    EXPECT_FALSE(rig.reader.Snapshot().keys[BTN_SOUTH]) << "nothing counts before the report ends";
    EXPECT_EQ(rig.Feed({kSyn}), (std::vector<R> {EvdevReportReader::kReport}));
    const auto& s = rig.reader.Snapshot();
    EXPECT_TRUE(s.keys[BTN_SOUTH]);
    EXPECT_EQ(s.axes[ABS_X], 90);
    EXPECT_FALSE(s.keys[BTN_NORTH]) << "undeclared key";
    EXPECT_EQ(s.axes[ABS_Y], 0) << "undeclared axis";
    // The kernel's auto-repeat (2) is a held key; codes past the tables are ignored.
    rig.Feed({E(EV_KEY, BTN_EAST, 2), E(EV_KEY, KEY_CNT + 5, 1), E(EV_ABS, ABS_CNT + 1, 3), kSyn});
    EXPECT_TRUE(rig.reader.Snapshot().keys[BTN_EAST]);
    EXPECT_TRUE(rig.reader.Snapshot().keys[BTN_SOUTH]) << "a report carries only changes";
}

TEST(EvdevReport, AfterLostEventsEverythingUpToTheNextReportIsDroppedAndTheStateReadAgain)
{
    Rig rig;
    rig.Feed({E(EV_KEY, BTN_SOUTH, 1), kSyn});
    // The 40 comes before SYN_DROPPED but belongs to the same unfinished report, so it is lost
    // with the rest and ABS_X stays 0.
    const auto results = rig.Feed({E(EV_ABS, ABS_X, 40), E(EV_SYN, SYN_DROPPED, 0), E(EV_KEY, BTN_EAST, 1),
        E(EV_ABS, ABS_X, 70), kSyn});
    EXPECT_EQ(results, (std::vector<R> {EvdevReportReader::kResync}));
    EXPECT_FALSE(rig.reader.Snapshot().keys[BTN_EAST]);
    EXPECT_EQ(rig.reader.Snapshot().axes[ABS_X], 0);

    std::bitset<KEY_CNT> keys;
    keys[BTN_EAST] = keys[BTN_NORTH] = true;
    std::array<int32_t, ABS_CNT> axes {};
    axes[ABS_X] = 70;
    axes[ABS_Y] = 9;
    // Replaces the state instead of adding to it: BTN_SOUTH, down since the first report, is
    // missing from these keys and so ends up released.
    rig.reader.Resync(keys, axes);
    const auto& s = rig.reader.Snapshot();
    EXPECT_TRUE(s.keys[BTN_EAST]);
    EXPECT_FALSE(s.keys[BTN_SOUTH]);
    EXPECT_FALSE(s.keys[BTN_NORTH]) << "undeclared";
    EXPECT_EQ(s.axes[ABS_X], 70);
    EXPECT_EQ(s.axes[ABS_Y], 0);
    EXPECT_EQ(rig.Feed({E(EV_KEY, BTN_SOUTH, 1), kSyn}), (std::vector<R> {EvdevReportReader::kReport}));
}

TEST(EvdevReport, AScanCodeBelongsToTheKeyEventThatFollowsIt)
{
    Rig rig;
    // The first key takes the scan code with it: BTN_EAST gets 0x90003, and BTN_SOUTH, next in the
    // same report, gets 0.
    rig.Feed({E(EV_MSC, MSC_SCAN, 0x90003), E(EV_KEY, BTN_EAST, 1), E(EV_KEY, BTN_SOUTH, 1), kSyn});
    EXPECT_EQ(rig.reader.ScanOf(BTN_EAST), 0x90003u);
    EXPECT_EQ(rig.reader.ScanOf(BTN_SOUTH), 0u);
    // A scan left over at the end of a report does not reach the next one's key.
    rig.Feed({E(EV_MSC, MSC_SCAN, 0x90001), kSyn, E(EV_KEY, BTN_SOUTH, 0), kSyn});
    EXPECT_EQ(rig.reader.ScanOf(BTN_SOUTH), 0u);
}
