/*
 * Pins down the sampler's parameter blocks and the event that announces their changes. A parameter
 * lives in a table row, is announced under a separate number, and is held as a pair: a signed
 * 16-bit value below, state bits above. The tests go from the static tables through setting,
 * clamping and kind defaults to the two stored forms, a flat stream of chunks and a chunk list
 * with named items. The last group covers LockedEvent, which calls listeners directly on ordinary
 * threads but holds back numbers raised on the audio thread until DeliverPending is called.
 */
#include "sampler/SamplerPars.h"

#include "EventListeners.h"
#include "base/ChunkData.h"
#include "base/RealTime.h"
#include "base/StreamBuffer.h"
#include "base/String.h"
#include "sampler/LockedEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Zorvanta;
using kvtest::IdRecorder;

namespace {

// Writes flat chunks by hand, the way other writers (and older versions) laid them out.
struct ChunkWriter {
    // Has to be declared before the stream, which is constructed on it; members are initialised in
    // order of declaration.
    StreamBuffer buffer;
    MemoryStream stream {buffer};

    // A chunk is a four-byte id, a four-byte length that counts the body alone, and the body. A
    // Word therefore takes 12 bytes, the figure behind the positions checked further down.
    void Chunk(const char* id, const void* body, int length)
    {
        stream.Write(id, 4);
        stream.WriteInt32(length);
        stream.Write(body, static_cast<size_t>(length));
    }
    void Word(const char* id, std::uint32_t w) { Chunk(id, &w, 4); }
    size_t Size() { return buffer.GetSize(); }
};

// The cast to 16 bits keeps the sign of a negative value out of the upper half. Pair(-20, 0x8000)
// gives 0x8000FFEC: FFEC is -20 in 16 bits, and 8000 is the off flag.
std::uint32_t Pair(int value, std::uint32_t high)
{
    return (high << 16) | static_cast<std::uint16_t>(value);
}

} // namespace

TEST(SamplerParsTable, NumberAndRowMapsAreInversePermutations)
{
    std::set<int> rows, numbers;
    for (int n = 0; n < SamplerPars::kCount; ++n) {
        const int row = SamplerPars::sIPar2SPar[n];
        // Sets drop duplicates, so a size of 74 after the loops means that no row and no number
        // was used twice.
        rows.insert(row);
        EXPECT_EQ(SamplerPars::sSPar2IPar[row], n) << "number " << n;
    }
    for (int r = 0; r < SamplerPars::kCount; ++r)
        numbers.insert(SamplerPars::sSPar2IPar[r]);
    EXPECT_EQ(rows.size(), 74u);
    EXPECT_EQ(numbers.size(), 74u);
    // Numbers run from 0 to 73. Anything outside gives -1 instead of reading past the map.
    EXPECT_EQ(SamplerPars::RowOf(74), -1);
    EXPECT_EQ(SamplerPars::NumberOf(-1), -1);
}

TEST(SamplerParsTable, EveryDefaultLiesInsideItsRangeAndStoredIdsAreUnique)
{
    // Lets one loop check three tables. The default sets hold packed pairs, hence ValueOf below;
    // the modes have no sets, and with a count of zero the null pointer is not read.
    struct Table {
        const char* what;
        const tagSamplerParamInfo* rows;
        int count;
        const std::int32_t* const* sets;
        int setCount;
    };
    const Table tables[] = {
        {"sampler", SamplerPars::sInfo, SamplerPars::kCount, SamplerPars::sDefs, 2},
        {"global", GlobalParameters::sInfo, GlobalParameters::kCount, GlobalParameters::sDefs, 2},
        {"modes", GlobalModes::sInfo, GlobalModes::kCount, nullptr, 0},
    };
    for (const Table& t : tables) {
        std::set<std::uint32_t> shortIds, itemIds;
        for (int r = 0; r < t.count; ++r) {
            const tagSamplerParamInfo& row = t.rows[r];
            EXPECT_LE(row.minimum, row.defValue) << t.what << " row " << r;
            EXPECT_LE(row.defValue, row.maximum) << t.what << " row " << r;
            for (int s = 0; s < t.setCount; ++s) {
                const int v = Parameters::ValueOf(t.sets[s][r]);
                EXPECT_TRUE(v >= row.minimum && v <= row.maximum) << t.what << " set " << s << " row " << r;
            }
            EXPECT_TRUE(shortIds.insert(row.ShortId()).second) << t.what << " short name of row " << r;
            // An item id of zero marks a row that is not written to the chunk list. Several rows
            // share it, so it is left out of the uniqueness check.
            if (row.ItemId()) {
                EXPECT_TRUE(itemIds.insert(row.ItemId()).second) << t.what << " item id of row " << r;
            }
            // Names have at most eight characters and short names at most four, because the
            // terminating zero must still fit at these positions.
            EXPECT_EQ(row.name[8], '\0');
            EXPECT_EQ(row.shortName[4], '\0');
            ASSERT_NE(row.unit, nullptr);
        }
    }
    // The engine settings alone are kept out of the chunk list.
    for (int r = 0; r < SamplerPars::kCount; ++r)
        EXPECT_EQ(SamplerPars::sInfo[r].ItemId() == 0, SamplerPars::IsEngineRow(r)) << r;
}

TEST(SamplerParsBlock, DefaultsFollowTheInstrumentKind)
{
    SamplerPars pars;
    struct Case {
        int kind;
        int smplOff;
        bool smplOffOn;
        int readers;
    };
    // Kind -1 and kinds without a set take the table's own defaults.
    const Case cases[] = {{0, 0, false, 4}, {1, 80, true, 4}, {-1, 80, false, 1}, {2, 80, false, 1}};
    for (const Case& c : cases) {
        // The same block is used for all four kinds, so init(1) has to replace what the previous
        // kind left behind. SetKind only chooses the set that init then reads.
        pars.SetKind(c.kind);
        pars.init(1);
        EXPECT_EQ(pars.GetPar(kRowSmplOff), c.smplOff) << c.kind;
        EXPECT_EQ(pars.GetState(kRowSmplOff), c.smplOffOn) << c.kind;
        EXPECT_EQ(pars.GetPar(kRowDsRdrs), c.readers) << c.kind;
        // The description is adapted to the kind as well: its default value and state match what
        // init stored, while the name stays that of the table row.
        const tagSamplerParamInfo info = pars.InfoForKind(kRowSmplOff);
        EXPECT_EQ(info.defValue, c.smplOff);
        EXPECT_EQ(info.defState, c.smplOffOn ? 1 : 0);
        EXPECT_STREQ(info.name, "SmplOff");
    }
}

TEST(SamplerParsBlock, ResettingTheStoredRowsLeavesTheEngineSettingsAndOtherStateBits)
{
    SamplerPars pars;
    pars.SetKind(1);
    pars.init(1);
    // The upper half 0x8001 holds the off flag 0x8000 and one further bit. Resetting with init(0)
    // must clear the first, which turns the row on, and keep the second, so 0x0001 remains.
    pars.SetPair(kRowVolume, static_cast<std::int32_t>(Pair(-50, 0x8001)));
    pars.Parameters::SetPar(kRowDsMemLim, 100);
    pars.init(0);
    EXPECT_EQ(pars.GetPar(kRowVolume), 0);
    EXPECT_TRUE(pars.GetState(kRowVolume));
    EXPECT_EQ(static_cast<std::uint32_t>(pars.GetPair(kRowVolume)) >> 16, 0x0001u);
    EXPECT_EQ(pars.GetPar(kRowDsMemLim), 100);
}

TEST(SamplerParsBlock, ValuesAreClampedToTheRowRangeWhenSet)
{
    // Out-of-range values silence every note (pitch quality above 1), break the cache
    // settings or make the wah unstable further on.
    struct Case {
        int row;
        int value;
        int stored;
    };
    // 70000 does not fit into the 16 bits of a value; its low half alone would read as 4464. The
    // row stores its maximum of 100 instead.
    const Case cases[] = {{kRowPchQual, 5, 1}, {kRowPchQual, -3, 0}, {kRowDsRdrs, 9, 8}, {kRowDsRdrs, 0, 1},
        {kRowVolume, -400, -300}, {kRowVolume, 70000, 100}, {kRowWahMTrg, 361, 360}, {kRowTempo, 120, 120}};
    SamplerPars pars;
    for (const Case& c : cases) {
        pars.SetPar(c.row, c.value);
        EXPECT_EQ(pars.GetPar(c.row), c.stored) << "row " << c.row << " value " << c.value;
    }
    pars.SetPar(kSamplerRows, 1); // ignored
    pars.SetPar(-1, 1);
    // Reading a row outside the table gives 0, just as writing one has no effect.
    EXPECT_EQ(pars.GetPar(kSamplerRows), 0);
}

TEST(SamplerParsBlock, SettingAValueOrStateNotifiesTheParameterNumber)
{
    LockedEvent event;
    Ref<IdRecorder> rec(new IdRecorder);
    event.Add(rec);
    SamplerPars pars(&event);
    // Setters take rows while listeners receive numbers: row 3 is announced as 47 and kRowWahAttn
    // as 72. SetState raises the event in the same way as SetPar, once per call.
    pars.SetPar(0, -10);
    pars.SetPar(3, 5);
    pars.SetState(kRowTempo, 0);
    pars.SetPar(kRowWahAttn, 10);
    EXPECT_EQ(rec->ids, (std::vector<int> {0, 47, 43, 72}));
    EXPECT_FALSE(pars.GetState(kRowTempo));
    EXPECT_EQ(pars.GetPar(3), 5);
    event.Remove(rec);
}

TEST(SamplerParsStream, StoredWordsKeepOnlyTheOffFlagAndChunksMayComeInAnyOrder)
{
    ChunkWriter w;
    w.Word("MWtf", 7); // matches no row: skipped
    w.Word("PTmp", Pair(200, 0x4000)); // high half 4000: on
    w.Word("XWqu", Pair(-20, 0x8000)); // 8000: off, but clamped into range
    // As a plain 32-bit number -300 is 0xFFFFFED4, so a value stored without a state has its upper
    // half full of ones. That must not be taken for the off flag.
    w.Word("MVol", Pair(-300, 0xFFFF)); // all ones: a sign-extended negative, on
    w.Word("EDDc", Pair(25, 0x8000)); // off
    const std::uint32_t longBody[2] = {30, 30};
    w.Chunk("QdDl", longBody, 8); // not 4 bytes: row keeps its default
    w.Word("PCrs", Pair(40, 0)); // above the range: clamped
    const size_t size = w.Size();

    MemoryStream in(w.buffer);
    in.Seek(0, 0);
    SamplerPars pars;
    // A value away from the default of 100, so the check below can tell a row that was reset from
    // one that was left untouched.
    pars.SetPar(kRowQuadDely, 250);
    // The base load reads bare row chunks without an enclosing block header, which is why it is
    // told the size. The last argument is the kind whose defaults fill the rows that are not
    // found.
    EXPECT_TRUE(pars.Parameters::load(in, size, 1));
    EXPECT_EQ(pars.GetPar(kRowVolume), -300);
    EXPECT_TRUE(pars.GetState(kRowVolume));
    EXPECT_EQ(pars.GetPar(kRowTempo), 200);
    EXPECT_TRUE(pars.GetState(kRowTempo));
    EXPECT_EQ(pars.GetPar(kRowWahQual), 10);
    EXPECT_FALSE(pars.GetState(kRowWahQual));
    EXPECT_EQ(pars.GetPar(kRowDampDcy), 25);
    EXPECT_FALSE(pars.GetState(kRowDampDcy));
    EXPECT_EQ(pars.GetPar(kRowQuadDely), 100);
    EXPECT_EQ(pars.GetPar(kRowPtchCrse), 12);
    // Rows not in the stream take the electric defaults.
    EXPECT_EQ(pars.GetPar(kRowSmplOff), 80);
    EXPECT_TRUE(pars.GetState(kRowSmplOff));
}

TEST(SamplerParsStream, ABlockSavedAndLoadedComesBackWhole)
{
    StreamBuffer buffer;
    MemoryStream stream(buffer);
    SamplerPars saved;
    saved.SetKind(0);
    saved.init(1);
    for (int r = 0; r < SamplerPars::kCount; ++r)
        saved.SetPar(r, SamplerPars::sInfo[r].minimum + r % 3);
    saved.SetState(kRowVolume, 0);
    GlobalParameters globals;
    globals.SetPar(kGlobAttcVol, 150);
    globals.SetOn(kGlobGrp2Gain, false);
    ASSERT_TRUE(saved.Save(stream));
    ASSERT_TRUE(globals.Save(stream));
    // Each block has a header of 8 bytes and 12 bytes per row: 8 + 888 for the sampler and 8 + 180
    // for the globals, 1084 in all. The flat form stores the engine settings too.
    EXPECT_EQ(buffer.GetSize(), 8u + 74 * 12 + 8 + 15 * 12);

    stream.Seek(0, 0);
    SamplerPars loaded;
    GlobalParameters globalsBack;
    // Loaded as kind 1 although saved as kind 0. Every row is in the stream, so no default of
    // either kind may show through in the comparison.
    ASSERT_TRUE(loaded.Load(stream, 1));
    ASSERT_TRUE(globalsBack.Load(stream, 1));
    for (int r = 0; r < SamplerPars::kCount; ++r)
        EXPECT_EQ(loaded.GetPair(r), saved.GetPair(r)) << r;
    EXPECT_EQ(globalsBack.GetPar(kGlobAttcVol), 150);
    EXPECT_FALSE(globalsBack.GetState(kGlobGrp2Gain));
    EXPECT_EQ(stream.Tell(), buffer.GetSize());
}

TEST(SamplerParsStream, LoadAndSkipConsumeExactlyOneChunkWhateverItsId)
{
    ChunkWriter w;
    w.Word("Xyzw", 1);
    w.Word("GPAR", 2);
    GlobalModes modes;
    modes.SetPar(GlobalModes::kRowSmallMem, 1);
    modes.Save(w.stream);
    // Taken right after the modes block, so the load further down can be checked to stop exactly
    // where the string chunk begins.
    const size_t modesEnd = w.Size();
    String name("Nylon Strum");
    Parameters::saveString(w.stream, name, "Artp");
    w.Word("Artp", 3);

    MemoryStream in(w.buffer);
    in.Seek(0, 0);
    SamplerPars pars;
    pars.SetPar(kRowVolume, -5);
    // Success here means that a whole chunk was consumed, not that its contents were used.
    // Position 12 is the end of the first chunk, and Skip moves on to 24.
    EXPECT_TRUE(pars.Load(in, 0)); // not "GSpr": consumed, nothing changes
    EXPECT_EQ(in.Tell(), 12u);
    EXPECT_EQ(pars.GetPar(kRowVolume), -5);
    EXPECT_TRUE(GlobalParameters::Skip(in));
    EXPECT_EQ(in.Tell(), 24u);
    GlobalModes back;
    EXPECT_TRUE(back.Load(in, 0));
    EXPECT_EQ(back.GetPar(GlobalModes::kRowSmallMem), 1);
    EXPECT_EQ(in.Tell(), modesEnd);

    String text;
    EXPECT_STREQ(Parameters::loadString(in, text, "Artp"), "Nylon Strum");
    // Filled beforehand to show that loadString clears the old text instead of leaving it when the
    // chunk holds no usable string.
    String other("left over");
    // A chunk too short for a stored string leaves the text empty and is consumed.
    EXPECT_STREQ(Parameters::loadString(in, other, "Artp"), "");
    EXPECT_EQ(in.Tell(), w.Size());
}

TEST(SamplerParsStream, ADamagedLengthIsReportedTheWayTheStreamReportsIt)
{
    ChunkWriter w;
    std::uint32_t body[3];
    std::memcpy(&body[0], "MVol", 4);
    body[1] = 4;
    body[2] = Pair(-30, 0);
    w.stream.Write("GSpr", 4);
    // The length is positive even as a signed number, so a check for negative lengths would not
    // catch it. Only 12 bytes follow.
    w.stream.WriteInt32(0x7FFFFFF0); // claims far more than there is
    w.stream.Write(body, sizeof body);
    MemoryStream in(w.buffer);
    in.Seek(0, 0);
    SamplerPars pars;
    pars.SetPar(kRowVolume, -5);
    EXPECT_THROW(pars.Load(in, 1), StreamBufferException);
    // The chunk after the header is well formed and would set the volume to -30. The value -5
    // shows that the length is judged before any row is changed, and position 0 that the stream is
    // back at the start of the block.
    EXPECT_EQ(pars.GetPar(kRowVolume), -5);
    EXPECT_EQ(in.Tell(), 0u);
}

namespace {

// A sampler state as the chunk-list writer lays it out: a "ZVDF" list holding the
// block's list, read back with the state list open.
struct StateList {
    static constexpr std::uint32_t kZvdf = ChunkId("ZVDF");
    StreamBuffer buffer;

    // The callback runs while the state list is open, so whatever it writes lands inside that
    // list. Close and Detach come after it, before the buffer is read back. The ASSERT macros need
    // functions that return void, and a failure leaves only this helper, not the test that called
    // it.
    template<class Fill> void Write(Fill&& fill)
    {
        OutputChunkData out(&buffer);
        ASSERT_EQ(out.GetStatus(), 0);
        ASSERT_TRUE(out.CreateList(ChunkId("lupt"), kZvdf));
        fill(out);
        out.Close();
        out.Detach();
    }
    template<class Read> void ReadBack(Read&& read)
    {
        InputChunkData in(buffer.GetBuffer(), buffer.GetSize());
        // The reader is given the list type before Open asks for the list, and it takes the type
        // by address, hence the static constant.
        ASSERT_TRUE(in.SetListIds(1, &kZvdf));
        ASSERT_TRUE(in.Open(ChunkId("lupt")));
        read(in);
        in.Detach();
    }
};

} // namespace

TEST(SamplerParsChunkList, ALoadKeepsTheKindDefaultsForMissingItemsAndTheEngineSettings)
{
    StateList state;
    state.Write([](OutputChunkData& out) {
        ASSERT_TRUE(out.CreateList(ChunkId("uptd")));
        out.PutItem(ChunkId("mstv"), Pair(-120, 0x8000));
        out.PutItem(ChunkId("ioff"), Pair(33, 0));
        out.PutItem(ChunkId("ptqu"), Pair(5, 0)); // out of range: clamped
        out.PutItem(ChunkId("zzzz"), 7u);
        out.Close();
    });
    // The block starts as kind 1 with three changed rows, and the load asks for kind 0. A row can
    // thus end up in three ways: taken from its item, reset to the new kind's default, or kept as
    // an engine setting.
    SamplerPars pars;
    pars.SetKind(1);
    pars.init(1);
    pars.SetPar(kRowAtckTime, 1500);
    pars.SetPar(kRowDsMemLim, 100);
    pars.SetPar(kRowTstNoise, 0);
    state.ReadBack([&](InputChunkData& in) { EXPECT_TRUE(pars.Load(in, 0)); });
    EXPECT_EQ(pars.Kind(), 0);
    EXPECT_EQ(pars.GetPar(kRowVolume), -120);
    EXPECT_FALSE(pars.GetState(kRowVolume));
    EXPECT_EQ(pars.GetPar(kRowSmplOff), 33);
    EXPECT_TRUE(pars.GetState(kRowSmplOff));
    EXPECT_EQ(pars.GetPar(kRowPchQual), 1);
    // Missing items: the acoustic defaults.
    EXPECT_EQ(pars.GetPar(kRowAtckTime), 300);
    EXPECT_FALSE(pars.GetState(kRowAtckTime));
    EXPECT_EQ(pars.GetPar(kRowVelTrsh2), 125);
    // Engine settings are not part of the state.
    EXPECT_EQ(pars.GetPar(kRowDsMemLim), 100);
    EXPECT_EQ(pars.GetPar(kRowTstNoise), 0);
}

TEST(SamplerParsChunkList, BlocksSavedIntoAStateListComeBackAndAMissingListChangesNothing)
{
    SamplerPars saved;
    saved.SetKind(0);
    saved.init(1);
    for (int r = 0; r < SamplerPars::kCount; ++r)
        saved.SetPar(r, SamplerPars::sInfo[r].maximum - r % 4);
    saved.SetState(kRowWahMode, 1);
    GlobalParameters globals;
    globals.SetPar(kGlobShifting, -7);
    GlobalModes modes;
    modes.SetPar(GlobalModes::kRowSmallMem, 1);
    StateList state;
    state.Write([&](OutputChunkData& out) {
        EXPECT_TRUE(saved.Save(out));
        EXPECT_TRUE(globals.Save(out));
        EXPECT_TRUE(modes.Save(out));
    });

    SamplerPars loaded;
    GlobalParameters globalsBack;
    GlobalModes modesBack;
    state.ReadBack([&](InputChunkData& in) {
        // Each block finds its list from the start of the state list, in any order.
        EXPECT_TRUE(modesBack.Load(in, 1));
        EXPECT_TRUE(loaded.Load(in, 1));
        EXPECT_TRUE(globalsBack.Load(in, 1));
    });
    for (int r = 0; r < SamplerPars::kCount; ++r) {
        // Engine settings are not written to the list, so the loaded block keeps its own and they
        // cannot be compared with the saved ones.
        if (!SamplerPars::IsEngineRow(r)) {
            EXPECT_EQ(loaded.GetPair(r), saved.GetPair(r)) << r;
        }
    }
    EXPECT_EQ(globalsBack.GetPar(kGlobShifting), -7);
    EXPECT_EQ(modesBack.GetPar(GlobalModes::kRowSmallMem), 1);

    StateList empty;
    // The state list itself is there but holds only a single item and no block list. Load reports
    // false, and unlike a list with missing items this resets nothing to defaults.
    empty.Write([](OutputChunkData& out) { out.PutItem(ChunkId("bnum"), 1u); });
    SamplerPars untouched;
    untouched.SetPar(kRowVolume, -77);
    empty.ReadBack([&](InputChunkData& in) { EXPECT_FALSE(untouched.Load(in, 0)); });
    EXPECT_EQ(untouched.GetPar(kRowVolume), -77);

    OutputChunkData detached; // nothing to write into: the list cannot be opened
    EXPECT_FALSE(saved.Save(detached));
}

TEST(LockedEvent, RaisesOnTheCallingThreadAndDoesNothingWithoutListeners)
{
    LockedEvent event;
    event(5); // no listener: nothing happens
    Ref<IdRecorder> rec(new IdRecorder);
    event.Add(rec);
    event(259);
    event(3);
    // The numbers arrive during the call itself, with no DeliverPending in between, because this
    // thread is not marked as an audio thread.
    EXPECT_EQ(rec->ids, (std::vector<int> {259, 3}));
    event.Remove(rec);
    event(4);
    EXPECT_EQ(rec->ids.size(), 2u);
}

TEST(LockedEvent, AudioThreadNumbersWaitForDeliveryOnceEachInPostingOrder)
{
    LockedEvent event;
    Ref<IdRecorder> rec(new IdRecorder);
    event.Add(rec);
    {
        AudioThreadScope audio;
        // 14 is raised three times but keeps its first place, so the queue reads 14, 45, 59 and
        // three numbers are delivered.
        event(14);
        event(45);
        event(14);
        event(59);
        event(14);
        // Valid numbers run from 0 to kMaxPosted - 1. Others are refused with false and add
        // nothing to the count below.
        EXPECT_FALSE(event.Post(LockedEvent::kMaxPosted));
        EXPECT_FALSE(event.Post(-1));
    }
    EXPECT_TRUE(rec->ids.empty());
    EXPECT_TRUE(event.HasPending());
    EXPECT_EQ(event.DeliverPending(), 3);
    EXPECT_EQ(rec->ids, (std::vector<int> {14, 45, 59}));
    EXPECT_FALSE(event.HasPending());
    {
        AudioThreadScope audio;
        // Delivery has to clear the mark that keeps out duplicates; otherwise this number would be
        // dropped for good after its first delivery.
        event(14); // delivered before: waits again
    }
    EXPECT_EQ(event.DeliverPending(), 1);
    EXPECT_EQ(rec->ids.back(), 14);
    event.Remove(rec);
}

TEST(LockedEventThreads, TheAudioThreadNeverWaitsForAListenerInProgress)
{
    // A listener runs on the control thread, holding the event's lock, until the audio
    // thread has raised the event many times. Waiting for the lock there would never end.
    LockedEvent event;
    std::atomic<bool> inListener {false}, audioDone {false};
    class Blocking : public Delegate1<int>, public Object {
    public:
        Blocking(std::atomic<bool>& in, std::atomic<bool>& done)
            : mIn(in)
            , mDone(done)
        {
        }
        // Both reference calls are forwarded to Object, so references held through the delegate
        // interface and through the Ref share one count.
        int32_t keepRef() override { return Object::keepRef(); }
        int32_t releaseRef() override { return Object::releaseRef(); }
        void operator()(int id) override
        {
            // Only number 1 blocks. The numbers 14 to 16 also reach this listener when they are
            // delivered at the end, and must pass straight through.
            if (id != 1)
                return;
            mIn = true;
            // The time limit lets the listener return and give up the lock even if the audio
            // thread makes no progress, so the threads can still be joined.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!mDone && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }

    private:
        std::atomic<bool>& mIn;
        std::atomic<bool>& mDone;
    };
    Ref<Blocking> blocking(new Blocking(inListener, audioDone));
    Ref<IdRecorder> rec(new IdRecorder);
    // Added ahead of the recorder, so the recorder gets number 1 only after this listener has
    // returned, yet before the delivered numbers.
    event.Add(blocking);
    event.Add(rec);

    std::thread control([&] { event(1); });
    // The audio thread may start only when the listener is known to be running; otherwise it could
    // finish before the lock is taken and the test would prove nothing.
    while (!inListener)
        std::this_thread::yield();
    std::thread audio([&] {
        AudioThreadScope scope;
        for (int i = 0; i < 10000; ++i)
            event(14 + (i % 3));
        audioDone = true;
    });
    audio.join();
    control.join();
    EXPECT_TRUE(audioDone);
    // Ten thousand raises cover just three different numbers, 14, 15 and 16, and each waits once.
    // They are delivered here, on the test's own thread, after both others have ended.
    EXPECT_EQ(event.DeliverPending(), 3);
    EXPECT_EQ(rec->ids, (std::vector<int> {1, 14, 15, 16}));
    event.Remove(blocking);
    event.Remove(rec);
}
