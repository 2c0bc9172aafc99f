/*
 * Runs the guitar engine inside a scope marked as the audio thread and checks that the allocation
 * counter stays at zero. A test first builds its rig, reserves the output buffer and sets its
 * knobs, because all of that may allocate; only then does it reset the counter and open the scope.
 * Inside, many rounds vary modes, keys and chords by remainders of the round number. The results
 * are read once the scope has closed, so nothing the assertions allocate is counted.
 */
#include "AllocCounter.h"
#include "GuitarKit.h"

#include "base/RealTime.h"
#include "chords/Kord.h"
#include "chords/UserChordMap.h"
#include "guitar/ChordPacket.h"
#include "guitar/QBEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

using kvtest::GuitarRig;

// A busy block as the front object runs it: rings emptied, packets on every channel in
// and out of MIDI-guitar mode, chords set and posted, knobs written by the engine's
// side, timer steps between events.
TEST(GuitarAudioPath, ABusyPerformanceThroughTheAdapterAllocatesNothing)
{
    GuitarRig rig;
    kvtest::ChordRecorder heard;
    // The listener fills these while the audio scope is open, so a vector growing there would be
    // blamed on the engine.
    heard.chords.reserve(4096);
    heard.onAudioThread.reserve(4096);
    rig.engine.AddZuruvoveChordListener(heard.Listener());
    // 200 blocks of 16 bends on 16 channels make 51,200 messages, well below the 262,144 reserved.
    rig.context.Reserve(1 << 18); // every bend goes out on sixteen channels

    kvtest::ResetAudioThreadAllocations();
    {
        Zorvanta::AudioThreadScope audio;
        for (int block = 0; block < 200; ++block) {
            // Lives for one block: it is destroyed at the end of each pass, after everything else
            // the block does.
            GuitarEngine::AudioSection section(rig.engine);
            rig.context.BeginRun();
            rig.engine.SetPar(gk::kPlayMode, block % 2 ? kModeMidiGuitar : kModeChords);
            // Blocks 0, 50, 100 and 150 are all even, so each start happens in chord mode.
            if (block % 50 == 0)
                rig.engine.Start();
            for (int channel = 0; channel < 16; ++channel) {
                rig.engine.OnInput(MXMidiPkt(static_cast<uint8_t>(0x90 | channel), 40 + channel, 100), false);
                rig.engine.OnInput(MXMidiPkt(static_cast<uint8_t>(0xE0 | channel), 0, 64), false);
                rig.engine.OnInput(MXMidiPkt(static_cast<uint8_t>(0xB0 | channel), 123, 0), false);
                rig.engine.OnTimer();
            }
            MXMidiPkt chord;
            // Only a chord that could be packed is sent. As 12 and 71 share no factor, the 200
            // blocks give 200 different pairs.
            if (chord2Pkt(chord, Kord(block % 12, block % 71, -1, 1, 0, 0)))
                rig.engine.OnInput(chord, false);
            rig.engine.SetChord(Kord(block % 12, 0, -1, 1, 0, 0));
            rig.engine.SetChordSafe(Kord(block % 12, 36, -1, 1, 0, 0));
            // Packed as status, key and velocity from the low byte up: 0x90, 69, 100.
            rig.engine.OnMidiEventSafe(0x00644590u);
            rig.engine.OnCtrlChanged(block % guitar::config::kCtrlSlots);
            rig.context.AdvanceMsec(5);
        }
        // Still inside the audio scope, so stopping is held to the same rule, but after the last
        // section has closed.
        rig.engine.FullStop();
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    // A buffer released in the loop shows up here even when nothing new was allocated.
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    // One notification for each of the two direct set calls per block would make exactly 400, so
    // passing takes more than that.
    EXPECT_GT(heard.chords.size(), 400u);
}

// Every kind of message through the input pipeline, in every play mode, with the
// transposition, direct mode and the engine's own statuses.
TEST(GuitarAudioPath, TheInputPipelineAllocatesNothingInAnyPlayMode)
{
    GuitarRig rig;
    rig.context.Reserve(1 << 16);
    rig.SetKnob(193, 1); // strum-test zones
    rig.SetKnob(1302, 1); // a multizone layout
    rig.SetKnob(1303, 2);

    kvtest::ResetAudioThreadAllocations();
    {
        Zorvanta::AudioThreadScope audio;
        // Four passes over the eleven play modes, so each mode meets several settings of the
        // parameters below.
        for (int round = 0; round < 44; ++round) {
            GuitarEngine::AudioSection section(rig.engine);
            rig.context.BeginRun();
            rig.engine.SetPar(gk::kPlayMode, round % 11);
            // Every mode gets all three values: mode 1 runs in rounds 1, 12, 23 and 34 with 100,
            // 0, 100 and -100.
            rig.engine.SetPar(693, round % 3 == 0 ? 0 : (round % 2 ? 100 : -100));
            rig.engine.SetPar(11, round % 11 == 5);
            rig.engine.SetPar(320, round % 4 != 0);
            for (int key = 0; key < 128; key += 3) {
                rig.engine.OnInput(MXMidiPkt(0x90, static_cast<uint8_t>(key), 90), false);
                rig.engine.OnInput(MXMidiPkt(0x80, static_cast<uint8_t>(key), 0), false);
            }
            // These statuses lack MIDI's top bit. The keys run from 0 to 255 in steps of 17, past
            // the 127 a MIDI data byte can hold.
            for (unsigned status : {0x32u, 0x22u, 0x51u, 0x41u, 0x10u, 0x00u})
                for (unsigned key = 0; key < 256; key += 17)
                    rig.engine.OnMidiEvent(status | key << 8 | 80u << 16);
            for (int cc : {1, 2, 6, 7, 11, 13, 38, 64, 91, 98, 99, 120, 121, 123})
                rig.engine.OnInput(MXMidiPkt(0xB0, static_cast<uint8_t>(cc), round % 2 ? 127 : 0), false);
            rig.engine.OnInput(MXMidiPkt(0xE0, 0, 64), false);
            rig.engine.OnInput(MXMidiPkt(0xD0, 64, 0), false);
            rig.engine.OnInput(MXMidiPkt(0xC0, 3, 0), false);
            rig.engine.OnMidiEvent(0x000205F4u);
            rig.engine.OnTimer();
            rig.context.AdvanceMsec(7);
        }
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    // Without output the zero above would prove little.
    EXPECT_FALSE(rig.context.output.empty());
}

// Notes started and released on every voice and directly, through the whole output
// chain: multizone layouts, echoes, dubbing, curves, the optional bass and the solo
// layer, humanising, resonance bookkeeping and the noises.
TEST(GuitarAudioPath, NotesThroughTheVoiceQueueAndTheOutputChainAllocateNothing)
{
    GuitarRig rig;
    rig.context.Reserve(1 << 17);
    // A second engine sharing the rig's knobs and adapter. Declared after the rig, it is destroyed
    // first, while what it points to still exists.
    auto engine = std::make_unique<CQBEngine>();
    engine->Init(&rig.effect.knobs, &rig.engine);
    for (auto [knob, value] :
        {std::pair {1345L, 1L}, {1313L, 1L}, {1632L, 1L}, {1696L, 0L}, {1251L, 1L}, {1288L, 1L}, {1292L, 1L},
            {1383L, 1L}, {1391L, 1L}, {620L, 1L}, {628L, 1L}, {1477L, 5L}, {165L, 3L}, {1680L, 7L}})
        rig.SetKnob(knob, value);

    kvtest::ResetAudioThreadAllocations();
    {
        Zorvanta::AudioThreadScope audio;
        for (int round = 0; round < 60; ++round) {
            // The two values never match: 0 and 1, then 1 and 2, then 2 and 0.
            rig.engine.SetPar(1302, round % 3);
            rig.engine.SetPar(1303, (round + 1) % 3);
            for (int v = 0; v < guitar::config::kChordLen; ++v) {
                const int key = 40 + (v + round) % 60;
                // The eighth argument delays the note by 0, 5 or 10 ms, so some can still be
                // waiting when the loop below releases their keys.
                engine->playVoiceOn(key, 40 + (v * 5 + round) % 44, v % 16, 30 + v * 3, v, v, v % 7 - 3,
                    v % 3 * 5, -1, -1, v % 2, v % 4 == 0);
                // Passes -1 where the call above gives a voice, so this note belongs to none.
                engine->playVoiceOn(key + 1, 45 + v, 3, 90, -1, 0, v % 7 - 3, 0, -1, -1, 0, false);
            }
            for (int v = 0; v < guitar::config::kChordLen; ++v) {
                engine->sendVoice(0x90, v, 80);
                engine->sendEchoVoice(0x90, v, 70);
            }
            engine->FretNoiseOn(90);
            engine->SoloFretNoiseOn(60 + round % 12, 80);
            engine->endFretNoise();
            engine->ReleaseNoiseOn(50, 70);
            engine->doSendPickPosition(round % 15 - 7);
            engine->sendWahWah(round % 2 == 0);
            // The text is put together from a format and a number, which must not allocate either.
            engine->OnStroke("Hammer On (%d st)", round % 5);
            // Covers every key used above: 40 to 99, and one higher for the second note.
            for (int key = 40; key < 101; ++key)
                engine->playKeyOff(key, round % 2);
            rig.context.AdvanceMsec(3);
        }
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_FALSE(rig.context.output.empty());
}

// What the playing code does with the engine's own state: timed lists, queries, the
// chord display, the user chord map.
TEST(GuitarAudioPath, EngineRecordsQueriesAndTheChordDisplayAllocateNothing)
{
    GuitarRig rig;
    rig.engine.SetUserChordMap(UserChordMap("map"));
    PlVoicesArrT voices;
    // Created before the counter is reset and deleted after the checks, so neither is counted.
    KeysArrT* keys = new KeysArrT;
    const CQBEngine& main = rig.engine.Engine(0);

    kvtest::ResetAudioThreadAllocations();
    int answers = 0;
    {
        Zorvanta::AudioThreadScope audio;
        GuitarEngine::AudioSection section(rig.engine);
        for (int round = 0; round < 100; ++round) {
            // Starts at 2^32, so the times do not fit in 32 bits.
            const int64_t now = (int64_t {1} << 32) + round;
            // The offsets run 0, 7, 1, 8, so voices do not arrive in time order.
            for (int v = 0; v < guitar::config::kChordLen; ++v)
                TLInsert(voices, v, now + (v * 7) % 13, v % 3 ? 50 : -1);
            for (int v = 0; v < guitar::config::kChordLen; ++v)
                TLRemoveInsert(voices, v);
            // The list must end empty, since the next round inserts the same indices again.
            while (!voices.empty())
                TLRemove(voices, voices.head);
            // Each key is earlier than the one before it, the reverse of a list that grows at its
            // late end.
            for (int k = 0; k < guitar::config::kKeys; k += 5)
                TLInsert(*keys, k, now - k);
            while (!keys->empty())
                TLRemove(*keys, keys->head);
            rig.engine.SelectChord(Kord(round % 12, round % 71, -1, round % 5, 0, 0));
            answers += main.isFxPrepared(round % 42) + main.isStrokeOnSelect() + main.isSmartStrumMode()
                + main.isPullOff() + main.isGlissJump() + main.getMuted44()
                + main.isHumanizeMuteAllowed(round % 7);
            // The reader lasts until the round ends; its map is tested for null before the lookup.
            CQBEngine::UserChordMapReader reader(main);
            UserChord frets;
            if (reader.get() && reader.get()->find(StdChord(0, 0, -1, 1), frets, false))
                ++answers;
        }
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_GE(answers, 0);
    delete keys;
}

} // namespace
