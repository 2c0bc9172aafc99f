// The output end of a performance engine: the voice queue entry (EnqueueVoice with its
// velocity humanising and echo voices), the output chain every packet leaves through
// (send3Trans, send3, writePacket, writePacket_, out), the controller messages of the
// sampler and of external synthesisers, the fret and release noises, articulation names
// and the string display events with their resonance bookkeeping.
//
// State owned here (the remembered output state): the mono-bass note, the fret noise,
// the last wah, pick-position and bridge-mute values sent, the bend on key, the velocity
// humanisation and the per-channel parameter cache. It changes on the audio thread only.
// Packets are built on the stack; values are clamped into their data bytes before they
// are narrowed, so a computed value never wraps.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"
#include "guitar/MultiZones.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

using namespace guitar::config;

CQBEngine::MidiMeterT CQBEngine::gmidiin[16];
CQBEngine::MidiMeterT CQBEngine::gmidiout[16];

namespace {

constexpr int kNoteOff = 0x80;
constexpr int kNoteOn = 0x90;
constexpr int kControl = 0xB0;

// Knob numbers of the output settings.
constexpr long CurveKnob(int curve, int field) // field 0 min in, 1 max in, 2 min out, 3 max out
{
    // Each curve takes four knobs in a row: field 3 of curve 2 is 1396 + 4 + 3 = 1403.
    return 1396 + 4L * (curve - 1) + field;
}
constexpr long MidiTrans(int ch)
{
    return 1475 + 10L * ch;
}
constexpr long MidiVeloD(int ch)
{
    return 1476 + 10L * ch;
}
constexpr long MidiCurve(int ch)
{
    return 1477 + 10L * ch;
}
constexpr long DubbOn(int ch)
{
    return 1632 + ch;
}
constexpr long DubbChannel(int ch)
{
    return 1648 + ch;
}
constexpr long DubbCurve(int ch)
{
    return 1664 + ch;
}
constexpr long DubbTrans(int ch)
{
    return 1680 + ch;
}
constexpr long DubbUnison(int ch)
{
    return 1696 + ch;
}
// The per-channel MIDI parameters: bank, program, volume, pan, chorus, reverb, fine tune.
constexpr long kMidiParamBase[7] = {1472, 1471, 1473, 1474, 1478, 1479, 1480};
// Channels lie ten knobs apart, so the volume of channel 1 is 1473 + 10 = 1483.
constexpr long MidiParam(int row, int ch)
{
    return kMidiParamBase[row] + 10L * ch;
}
// Per string voice 0..6 (voice 6 shares string 5's knobs).
constexpr long PerSlot(long first, int slot)
{
    return first + std::min(std::max(slot, 0), 5);
}

uint8_t Byte(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 127));
}

// A note number: a sampler key in the multizone layouts.
uint8_t KeyByte(int v, int highest)
{
    // The ceiling is passed in because sampler keys go beyond 127 in some layouts.
    return static_cast<uint8_t>(std::clamp(v, 0, highest));
}

MXMidiPkt Controller(int channel, int controller, int value)
{
    return CQBEngine::controllerPacket(channel, controller, value);
}

int High(int status)
{
    return status & 0xF0;
}

bool IsNote(int status)
{
    return High(status) == kNoteOn || High(status) == kNoteOff;
}

} // namespace

// Forgets what was sent, so later comparisons start from the defaults. No note-off goes out from
// here: a fret noise or mono bass still sounding has to be ended before, as its record is lost.
void CQBEngine::resetOutput()
{
    mFretNoise = FretNoiseT {};
    mFretNoiseVelocity = 100;
    mSoloNoiseCount = 0;
    mMonoBass = MonoBassT {};
    mWahSent = WahSentT {};
    mLastPick[0] = mLastPick[1] = 0;
    mBridgeMuteSent = BridgeMuteSentT {};
    mBendOnKey = BendOnKeyT {};
    mVeloHumanize = 0;
    // With -1 humanize sees no earlier note and gives the first one no room to drift.
    mVeloHumanizeTick = -1;
    for (auto& row : mMidiParamCache)
        std::fill(std::begin(row), std::end(row), int16_t {-1});
    mSynthSetup = SynthSetupT {};
}

int CQBEngine::random16()
{
    // Called for its effect on mRandom; the result is dropped and the low 16 bits are taken
    // instead, giving 0..65535.
    random_value(1);
    return static_cast<int>(mRandom & 0xFFFF);
}

// --- The output chain ------------------------------------------------------------------------

[[gnu::always_inline]] inline void CQBEngine::emitPacket(const MXMidiPkt& pkt, unsigned long stamp)
{
    // Stops the packet before the meter as well, so a quiet engine shows no output activity.
    if (mQuiet)
        return;
    // Channel messages are metered; system messages such as the 0xF3 of sendSynthSetup go out
    // without it.
    if (High(pkt.mStatus) <= 0xE0 && pkt.mStatus >= 0x80)
        meter(gmidiout, pkt);
    if (gHost)
        gHost->OnOutput(pkt, stamp);
}

// Applies the channel's own transposition, offset and curve, then the common curve of knob 165,
// then the host's velocity offset. The order matters, since a curve works on the value the step
// before it left. The caller's packet is changed in place.
[[gnu::always_inline]] inline void CQBEngine::shapePacket(MXMidiPkt& pkt, unsigned long stamp)
{
    // Read from the packet as it arrives, so a dubbed packet is shaped by the settings of its
    // target channel.
    const int ch = pkt.mStatus & 0x0F;
    const bool note = IsNote(pkt.mStatus);
    const bool noteOn = pkt.IsNoteOn();
    if (note && pkt.mStatus < 0xA0 && KnobOn(1460)) {
        // Applies to note-offs as well as note-ons, or a transposed note would not be ended.
        if (KnobOn(1468) && Knob(MidiTrans(ch)) != 0)
            pkt.mData1 = KeyByte(pkt.mData1 + static_cast<int>(Knob(MidiTrans(ch))), highestKey());
        if (KnobOn(1469) && Knob(MidiVeloD(ch)) != 0)
            pkt.mData2 = Byte(pkt.mData2 + static_cast<int>(Knob(MidiVeloD(ch))));
        if (KnobOn(1470) && noteOn)
            pkt.mData2 = Byte(doCurve(pkt.mData2, static_cast<int>(Knob(MidiCurve(ch)))));
    }
    if (noteOn)
        pkt.mData2 = Byte(doCurve(pkt.mData2, static_cast<int>(Knob(165))));
    const int veloOffset = gHost ? gHost->GetVeloP() : 0;
    if (note && veloOffset != 0)
        pkt.mData2 = Byte(pkt.mData2 + veloOffset);
    emitPacket(pkt, stamp);
}

// Sends one packet or two. With dubbing on, a copy may go out on the original channel and the
// packet itself moves to the dub channel; otherwise it passes on unchanged.
[[gnu::always_inline]] inline void CQBEngine::dubPacket(MXMidiPkt& pkt, unsigned long stamp)
{
    const int ch = pkt.mStatus & 0x0F;
    if (pkt.mStatus >= 0x80 && High(pkt.mStatus) <= 0xE0 && KnobOn(DubbOn(ch)) && KnobOn(1631)) {
        // With unison off a note-on sounds on the dub channel alone; its note-off goes to
        // both, so that nothing is left sounding whatever the setting was at the note-on.
        if (KnobOn(DubbUnison(ch)) || !pkt.IsNoteOn()) {
            // A copy is needed because shaping changes the packet, which is still to be moved
            // below. writePacket_ does not dub, so the copy is not dubbed again.
            MXMidiPkt copy = pkt;
            writePacket_(copy, stamp);
        }
        const long trans = Knob(DubbTrans(ch));
        if (IsNote(pkt.mStatus) && trans != 0) {
            const long moved = pkt.mData1 + trans;
            // A note that would leave the range keeps its pitch instead of being clamped: with a
            // ceiling of 127, key 120 moved by 12 stays 120.
            if (moved >= 0 && moved <= highestKey())
                pkt.mData1 = static_cast<uint8_t>(moved);
        }
        const long target = std::clamp<long>(Knob(DubbChannel(ch)), 1, 16);
        // The knob counts channels from 1: target 5 turns status 0x90 into 0x94.
        pkt.mStatus = static_cast<uint8_t>((pkt.mStatus & 0xF0) | (target - 1));
        if (pkt.IsNoteOn())
            pkt.mData2 = Byte(doCurve(pkt.mData2, static_cast<int>(Knob(DubbCurve(ch)))));
    }
    shapePacket(pkt, stamp);
}

// Sends the packet as it is, without transposition, curves or dubbing.
void CQBEngine::out(const MXMidiPkt& pkt, unsigned long stamp)
{
    emitPacket(pkt, stamp);
}

// Shapes the packet but does not dub it. Like writePacket it may change the caller's packet, so a
// packet sent twice needs a copy.
void CQBEngine::writePacket_(MXMidiPkt& pkt, unsigned long stamp)
{
    shapePacket(pkt, stamp);
}

void CQBEngine::writePacket(MXMidiPkt& pkt, unsigned long stamp)
{
    dubPacket(pkt, stamp);
}

void CQBEngine::writePacket16ch(const MXMidiPkt& pkt, unsigned long stamp)
{
    for (int ch = 0; ch < 16; ++ch) {
        // Made afresh for each channel, since writePacket may change the packet it is given.
        MXMidiPkt copy(static_cast<uint8_t>((pkt.mStatus & 0xF0) | ch), pkt.mData1, pkt.mData2, pkt.mData3);
        writePacket(copy, stamp);
    }
}

MXMidiPkt CQBEngine::controllerPacket(int channel, int controller, int value)
{
    return MXMidiPkt(static_cast<uint8_t>(kControl | (channel & 0x0F)), Byte(controller), Byte(value));
}

int CQBEngine::layoutHighestKey() const
{
    if (getMultiZone() == 0 && getSoloMultiZone() == 0)
        return 127;
    // Read from the knobs as they stand, not kept from knob 246's last change: a preset
    // brings knob 246 in before the model knob 318, which would leave the eight strings
    // held to the six-string ceiling.
    if (Knob(gk::kElectricModel) != 2)
        return 141;
    return Knob(246) == 0 ? 231 : 236;
}

// Clamps the bytes, sends the packet through dubbing and shaping, and shows notes below the left
// stroke key on the indicator.
void CQBEngine::send3(int status, int d1, int d2, unsigned long stamp)
{
    const bool note = IsNote(status);
    // Taken before the clamp below raises a velocity of 0 to 1.
    const bool noteOn = High(status) == kNoteOn && d2 > 0;
    d1 = std::clamp(d1, 0, note ? highestKey() : 127);
    // The lower limit of 1 keeps a quiet note-on from going out with velocity 0, which MIDI reads
    // as a note-off.
    d2 = std::clamp(d2, 1, 127);
    MXMidiPkt pkt(static_cast<uint8_t>(status), static_cast<uint8_t>(d1), static_cast<uint8_t>(d2));
    dubPacket(pkt, stamp);
    if (note && gKnobs && d1 < gKnobs->getLeftStrokeKey() && gHost) {
        const int shown = noteOn ? d2 : 0;
        // Packs the type into the lowest byte, the note into the next and the velocity into the
        // third; d1 is the note as it was before dubbing or channel transposition.
        gHost->OnIndicatorInfo(
            2ul | static_cast<unsigned long>(d1) << 8 | static_cast<unsigned long>(shown) << 16);
    }
}

// --- Voice shaping -----------------------------------------------------------------------------

void CQBEngine::send3Trans(int status, int note, int velocity, int trans, int slot, int force,
    const send3ParT* par, unsigned long stamp, int16_t& finalNote)
{
    // Works out the velocity, decides whether the main note is sent, and adds the bass and solo
    // layers. finalNote is written for note-ons; note-offs come in with that stored key and a
    // transposition of 0.
    const bool isOn = High(status) == kNoteOn;
    const bool hasVelocity = isOn && velocity > 0;
    const bool stringSlot = slot >= 0 && slot < kStringVoices;
    // The chord's voice count, asked only where a rule needs it.
    auto voiceCount = [this] { return chordVoiceCount(gCC); };
    // The string voice rules below can clear this, and force sets it again, as the direct notes
    // need.
    bool send = true;
    int outTrans = 0;
    if (stringSlot) {
        // Added at the main send alone, for note-on and note-off alike, so the pair matches though
        // finalNote does not contain it.
        outTrans = static_cast<int>(Knob(695));
        if (mOptVoiceSustain) {
            if (hasVelocity)
                velocity = doCurve(velocity, static_cast<int>(Knob(699)));
        } else if (gStrokeType == kStrokeMuted) {
            // Velocity 1 is left out of the curve: EnqueueVoice gives it to a voice whose own
            // sound is switched off, and a curve could make it audible again.
            if (isOn && velocity != 0 && velocity != 1)
                velocity = doCurve(velocity, static_cast<int>(Knob(709)));
            send = false;
        } else if (hasVelocity) {
            // The voice's own curve comes first and its result goes into the curve shared by the
            // strings.
            velocity = doCurve(velocity, static_cast<int>(Knob(710 + slot)));
            velocity = doCurve(velocity, static_cast<int>(Knob(696)));
        }
    }
    // Knob 1382 decides whether the bass voice is sent. With knob 1381 on the other string voices
    // are held back too, except voice 0, voice 1 of a two-voice chord and the voice of a one-voice
    // chord.
    if (par && par->isOptBass) {
        if (!KnobOn(1382)) {
            trans = 0;
            send = false;
        }
    } else if (KnobOn(1381) && slot != 0 && stringSlot && !(slot == 1 && voiceCount() == 2)
        && voiceCount() != 1) {
        trans = 0;
        send = false;
    }
    if (force)
        send = true;
    // Knob 1380 leaves out the whole transposition passed in, the layout offset included.
    note += KnobOn(1380) ? 0 : trans;
    if (isOn) {
        // Added to note-ons alone, because the key of a note-off already contains it through
        // finalNote.
        if (send)
            note += gHost ? gHost->GetKeyP() : 0;
        // Stored even when the main note is held back, since the layers still need a matching
        // note-off.
        finalNote = static_cast<int16_t>(note);
    }
    const bool key = par && par->key >= 0 && par->key < kKeys;

    // The optional bass on a layer of its own.
    if (par && send && stringSlot && par->optBass != 0) {
        if (par->isOptBass) {
            int bassVelocity = !KnobOn(1385) && hasVelocity ? par->keyVelocity : velocity;
            int bassNote = note;
            const int low = static_cast<int>(Knob(1388));
            const int high = static_cast<int>(Knob(1389));
            // Moves the note by whole octaves, rounded up, until it reaches the limit. With low
            // 40, note 33 becomes 45, as (7 + 11) / 12 = 1; with high 55, note 60 becomes 48.
            if (bassNote < low)
                bassNote += (low - bassNote + 11) / 12 * 12;
            else if (bassNote > high)
                bassNote -= (bassNote - high + 11) / 12 * 12;
            // Added after the folding, so this shift may take the bass beyond the two limits.
            bassNote += static_cast<int>(Knob(1387));
            if (hasVelocity)
                bassVelocity = doCurve(bassVelocity, static_cast<int>(Knob(744)));
            const int channel = static_cast<int>(std::clamp<long>(Knob(1386), 1, 16)) - 1;
            // In mono mode the remembered bass ends before the next one starts. Its own channel
            // and stamp are used, as knob 1386 may have changed in between.
            if (KnobOn(1390) && mMonoBass.note >= 0)
                send3(kNoteOff | mMonoBass.channel, mMonoBass.note, 0, mMonoBass.stamp);
            if (hasVelocity)
                mMonoBass = {static_cast<int16_t>(bassNote), static_cast<int16_t>(channel), stamp,
                    static_cast<int16_t>(bassVelocity)};
            else
                mMonoBass.note = -1;
            send3(High(status) | channel, bassNote, bassVelocity, stamp);
            if (key)
                gKeys[par->key].layer1Sent = 1;
        }
        const bool stringKey = key && gKnobs && gKnobs->isStrings(par->key);
        // These two rules hold back the note-on of the main note and let note-offs pass, so a
        // change of settings in between leaves no note sounding.
        if (!KnobOn(1384) && isOn && (stringKey || voiceCount() == 1))
            send = false;
        if (isOn && isChordHeld() && KnobOn(396) && !stringKey && par->isOptBass)
            send = false;
    }

    // The open-string solo voice on a layer of its own.
    if (par && send && slot == 0 && par->soloOut) {
        if (key)
            gKeys[par->key].layer2Sent = 1;
        const int soloVelocity = hasVelocity ? doCurve(velocity, static_cast<int>(Knob(745))) : velocity;
        const int channel = static_cast<int>(std::clamp<long>(Knob(1393), 1, 16)) - 1;
        send3(High(status) | channel, note + static_cast<int>(Knob(1394)), soloVelocity, stamp);
        // With knob 1392 off the solo layer replaces the main note instead of doubling it.
        if (!KnobOn(1392))
            return;
    }
    if (send)
        send3(status, note + outTrans, velocity, stamp);
}

// Reads the four knobs of a curve in the order doCurve expects: input from and to, then output
// from and to.
int CQBEngine::userCurve(int value, int curve) const
{
    return static_cast<int>(doCurve(value, Knob(CurveKnob(curve, 0)), Knob(CurveKnob(curve, 1)),
        Knob(CurveKnob(curve, 2)), Knob(CurveKnob(curve, 3))));
}

// Maps x0..x1 onto y0..y1 in a straight line and holds the end values outside it. For 0..127 onto
// 20..120, x = 64 gives 20 + 6400 / 127 = 70. The output may also fall as x rises.
long CQBEngine::doCurve(long x, long x0, long x1, long y0, long y1)
{
    // The tests before the division keep it off a zero or negative span.
    if (x <= x0)
        return y0;
    if (x >= x1)
        return y1;
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

// Lets a value drift at random from note to note within -range..range. True tells the caller to
// apply the value to this note; on false it stays stored, unless the probability is 0.
bool CQBEngine::humanize(
    int64_t& value, int64_t last, int64_t now, long probability, long step, long range, int enable)
{
    const int d = random_value(99);
    if (d < probability && enable != 0) {
        // The range may have been narrowed since the last note.
        value = std::clamp<int64_t>(value, -range, range);
        // A negative step draws a new value from the whole range, without regard to the last one.
        if (step < 0) {
            value = random_value(static_cast<int>(2 * range)) - range;
        } else {
            // The allowed move grows with the time since the last note, up to 480 units: after 240
            // units a step of 10 allows 5. Without a usable earlier time it is 0.
            const int64_t delta
                = last >= 0 && last <= now ? std::min<int64_t>(now - last, 480) * step / 480 : 0;
            // The window is cut off at the range: with range 10, value 8 and a move of 5, the new
            // value lies between 5 below and 2 above the old one.
            const int64_t up = value + delta > range ? range - value : delta;
            const int64_t down = value - delta < -range ? range + value : delta;
            value += random_value(static_cast<int>(up + down)) - down;
        }
        return true;
    }
    if (probability == 0)
        value = 0;
    return false;
}

// --- The voice queue -------------------------------------------------------------------------

void CQBEngine::EnqueueVoice(int pitch, int channel, int velocity, int slot, int noteIndex, int position,
    int key, int lowFlag, int delay, int duration, bool legato)
{
    // Writes the voice's record and its echo's, and enters both in their lists by due time. The
    // notes are sent later, by sendVoice and sendEchoVoice.
    if (slot < 0 || slot >= kChordLen)
        return;
    const long tpq = gHost ? gHost->GetTPQ() : 0;
    const int64_t tick = gHost ? gHost->GetTick() : 0;
    // Brings the host's ticks to 480 per quarter, so the drift does not depend on its resolution:
    // tick 1920 at 960 per quarter becomes 960. Without a resolution the tick is used as it is.
    const int64_t now480 = tpq > 0 ? tick * 480 / tpq : tick;
    // Pitches below 50 are passed with the humanising disabled and keep the velocity they came
    // with.
    if (humanize(mVeloHumanize, mVeloHumanizeTick, now480, Knob(145), Knob(146), Knob(143), pitch >= 50))
        velocity = static_cast<int>(std::clamp<int64_t>(velocity + mVeloHumanize, 1, 127));
    // Updated for every note entered, humanised or not, so the next drift is measured from the
    // note just before it.
    mVeloHumanizeTick = now480;

    // String keys and strums have separate knobs for switches, delays, curves and channels; this
    // flag picks the set in the lines below.
    const bool stringKey = gStrokeType == kStrokeStringKey;
    const bool up = gStrumDir > 0;
    const bool down = gStrumDir < 0;
    const bool upOn = KnobOn(PerSlot(1363, slot));
    const bool downOn = KnobOn(PerSlot(1369, slot));
    const uint64_t hmo = gHost ? gHost->GetHMidiOut() : 0;
    PlVoicesT& v = gPlVoices[slot];
    // Holds the channel alone until sendVoice has sent the note and adds the note-on status.
    v.status = static_cast<int16_t>(channel & 0x0F);
    v.onTime = hmo;
    v.velocity = static_cast<int16_t>(velocity);
    // Only the echo sounds when the voice itself is switched off.
    if ((stringKey && !KnobOn(1304)) || (!stringKey && !KnobOn(1332))
        || (gStrokeType == kStrokeMuted && KnobOn(1375) && ((up && !upOn) || (down && !downOn))))
        v.velocity = 1;
    v.noteIndex = static_cast<int16_t>(noteIndex);
    v.position = static_cast<int16_t>(position);
    v.ownerKey = static_cast<int16_t>(key);
    v.keyVelocity = key >= 0 && key < kKeys ? gKeys[key].velocity : 0;
    v.lowFlag = static_cast<int16_t>(lowFlag);
    v.legatoStart = legato ? 1 : 0;
    const int64_t now = gHost ? gHost->GetMsec() : 0;
    // The voice may still be listed from its last note, so it leaves that place before it is
    // entered at the new time. Knob 1333 drops the strum's delay; knob 1305 or 1334 adds a fixed
    // one.
    TLRemove(gPlVoices, slot);
    TLInsert(gPlVoices, slot, now + (KnobOn(1333) ? 0 : delay) + Knob(stringKey ? 1305 : 1334), duration);
    v.pitch = static_cast<int16_t>(pitch);

    if (!KnobOn(stringKey ? 1313 : 1345))
        return;
    PlEchoVoicesT& e = gPlEchoVoices[slot];
    e.pitch = static_cast<int16_t>(pitch);
    e.stamp = hmo;
    // Takes the velocity from before the voice was switched off above, so the echo can sound when
    // the voice does not.
    e.velocity = static_cast<int16_t>(velocity);
    // With knob 1375 off the switches for up and down strokes act on the echo; with it on they act
    // on the voice in a muted stroke. Pitch -1 marks the echo as empty.
    if (!stringKey && !KnobOn(1375) && ((up && !upOn) || (down && !downOn))) {
        e.pitch = -1;
        return;
    }
    const long echoDelay = Knob(stringKey ? 1315 : 1347);
    long echoDuration = Knob(stringKey ? 1316 : 1348);
    // A duration of -1 means that the echo lasts as long as its voice.
    if (echoDuration == -1)
        echoDuration = duration;
    const long curve = Knob(stringKey ? 1314 : 1346);
    const long offset
        = stringKey ? Knob(1324) + Knob(PerSlot(1325, slot)) : Knob(1356) + Knob(PerSlot(1357, slot));
    long echoChannel = stringKey ? (KnobOn(1301) ? Knob(PerSlot(1318, slot)) : Knob(1317))
                                 : (KnobOn(1331) ? Knob(PerSlot(1350, slot)) : Knob(1349));
    // A channel knob outside 1..16 switches the echo off. This is tested before knob 12 is looked
    // at, so the common channel does not bring such an echo back.
    if (echoChannel < 1 || echoChannel > 16) {
        e.pitch = -1;
        return;
    }
    if (Knob(12) >= 1 && Knob(12) <= 16)
        echoChannel = Knob(12);
    e.status = static_cast<int16_t>(echoChannel - 1);
    // The curve comes first and the common and per-voice offsets are added to its result; the
    // lower limit of 1 keeps the note-on from turning into a note-off.
    e.velocity
        = static_cast<int16_t>(std::clamp<long>(offset + doCurve(velocity, static_cast<int>(curve)), 1, 127));
    TLRemove(gPlEchoVoices, slot);
    TLInsert(gPlEchoVoices, slot, now + delay + echoDelay, echoDuration);
}

// Sends an echo's note-on or note-off. The sent key, status and stamp are kept apart from the
// waiting ones, because EnqueueVoice may already have written the next echo while the last still
// sounds.
void CQBEngine::sendEchoVoice(int status, int slot, int velocity)
{
    if (slot < 0 || slot >= kChordLen)
        return;
    PlEchoVoicesT& e = gPlEchoVoices[slot];
    const int channel = e.status & 0x0F;
    if (status == kNoteOn) {
        if (e.pitch < 0)
            return;
        const int trans
            = getMultiZone() != 0 ? countMultiZoneTrans(getMultiZone(), e.pitch, 0, slot, nullptr, -1) : 0;
        int16_t sent = -1;
        // No parameter block is passed, so the bass and solo layers are skipped for echoes.
        send3Trans(kNoteOn | channel, e.pitch, velocity, trans, slot, 0, nullptr, e.stamp, sent);
        e.sentPitch = sent;
        e.sentStatus = static_cast<int16_t>(kNoteOn | channel);
        e.sentStamp = e.stamp;
    } else if (e.sentPitch >= 0) {
        send3Trans(kNoteOff | (e.sentStatus & 0x0F), e.sentPitch, 1, 0, slot, 0, nullptr, e.sentStamp);
        // Marks the echo as ended, so another note-off request sends nothing.
        e.sentPitch = -1;
    }
}

// Ends an echo that sounds and cancels one that still waits: the note-off is sent just for the
// first, then both leave the list and are emptied.
void CQBEngine::TurnEchoVoceOff(int slot)
{
    if (slot < 0 || slot >= kChordLen)
        return;
    PlEchoVoicesT& e = gPlEchoVoices[slot];
    if (e.pitch < 0)
        return;
    if (TLSentOn(gPlEchoVoices, slot))
        sendEchoVoice(kNoteOff, slot, 1);
    TLRemove(gPlEchoVoices, slot);
    e.state = TL_IDLE;
    e.pitch = -1;
    e.sentPitch = -1;
}

// --- Controllers -----------------------------------------------------------------------------

void CQBEngine::sendMIDIController(int channel, int controller, int value)
{
    // Goes through writePacket_, so the controllers, banks and programs set for a channel are not
    // dubbed to another one.
    MXMidiPkt pkt = Controller(channel, controller, value);
    writePacket_(pkt, gHost ? gHost->GetHMidiOut() : 0);
}

void CQBEngine::sendMIDIBank(int channel, int value)
{
    sendMIDIController(channel, 0, value);
}

void CQBEngine::sendMIDIProgram(int channel, int value)
{
    MXMidiPkt pkt(static_cast<uint8_t>(0xC0 | (channel & 0x0F)), Byte(value), 0);
    writePacket_(pkt, gHost ? gHost->GetHMidiOut() : 0);
}

void CQBEngine::sendMIDIVol(int channel, int value)
{
    sendMIDIController(channel, 7, value);
}

void CQBEngine::sendMIDIPan(int channel, int value)
{
    sendMIDIController(channel, 10, value);
}

void CQBEngine::sendMIDIChorus(int channel, int value)
{
    sendMIDIController(channel, 93, value);
}

void CQBEngine::sendMIDIRever(int channel, int value)
{
    sendMIDIController(channel, 91, value);
}

void CQBEngine::sendMIDIFineTune(int channel, int value)
{
    // Controllers 101 and 100 select the registered parameter 1, fine tuning, and controller 6
    // then sets it; the selection has to come first.
    for (auto [cc, v] : {std::pair {101, 0}, {100, 1}, {6, value}})
        sendMIDIController(channel, cc, v);
}

void CQBEngine::sendMIDIParam(int row, int channel)
{
    if (row < 0 || row >= 7 || channel < 0 || channel >= 16)
        return;
    const long value = Knob(MidiParam(row, channel));
    // Remembered before the test for -1, so the cache follows the knob even when nothing is sent.
    // A value of -1 leaves the synthesiser's own setting alone.
    mMidiParamCache[row][channel] = static_cast<int16_t>(value);
    if (value == -1)
        return;
    const int v = static_cast<int>(value);
    switch (row) {
    case 0:
        sendMIDIBank(channel, v);
        break;
    case 1:
        sendMIDIProgram(channel, v);
        break;
    case 2:
        sendMIDIVol(channel, v);
        break;
    case 3:
        sendMIDIPan(channel, v);
        break;
    case 4:
        sendMIDIChorus(channel, v);
        break;
    case 5:
        sendMIDIRever(channel, v);
        break;
    default:
        sendMIDIFineTune(channel, v);
        break;
    }
}

// Sets up an external synthesiser by the mode in knob 700: mode 1 sends a song select unless the
// song is negative, modes 2 and 3 send bank and program, and other modes send nothing.
void CQBEngine::sendSynthSetup()
{
    mSynthSetup.song = static_cast<int>(Knob(701));
    mSynthSetup.mode = static_cast<int>(Knob(700));
    mSynthSetup.bank = static_cast<int>(Knob(702));
    mSynthSetup.program = static_cast<int>(Knob(703));
    const unsigned long stamp = gHost ? gHost->GetHMidiOut() : 0;
    if (mSynthSetup.mode == 1) {
        if (mSynthSetup.song >= 0) {
            MXMidiPkt pkt(0xF3, Byte(mSynthSetup.song), 0);
            writePacket(pkt, stamp);
        }
    } else if (mSynthSetup.mode == 2 || mSynthSetup.mode == 3) {
        const int channel = static_cast<int>(std::clamp<long>(Knob(704), 1, 16)) - 1;
        // The bank is sent in two halves before the program, because a MIDI bank select takes
        // effect with the next program change.
        MXMidiPkt bank = Controller(channel, 0, 0);
        writePacket(bank, stamp);
        MXMidiPkt bankLow = Controller(channel, 32, mSynthSetup.bank);
        writePacket(bankLow, stamp);
        MXMidiPkt program(static_cast<uint8_t>(0xC0 | channel), Byte(mSynthSetup.program), 0);
        writePacket(program, stamp);
    }
}

void CQBEngine::sendSynthSetup1()
{
    sendSynthSetup();
}

// Sets a parameter of a single note through four controllers: 99 and 98 choose the kind and the
// key, 6 and 38 carry the value. They must go out in this order, as the value applies to the
// parameter chosen last.
void CQBEngine::sendNoteParameter(int kind, int param, int channel, int msb, int lsb)
{
    const unsigned long stamp = gHost ? gHost->GetHMidiOut() : 0;
    // The parameter is the note's sampler key, which may lie above 127.
    const MXMidiPkt pkts[4] = {Controller(channel, 99, kind),
        MXMidiPkt(static_cast<uint8_t>(kControl | (channel & 0x0F)), 98,
            static_cast<uint8_t>(std::clamp(param, 0, 255))),
        Controller(channel, 6, msb), Controller(channel, 38, lsb)};
    // Loops over copies, since writePacket_ changes the packet it is given.
    for (MXMidiPkt pkt : pkts)
        writePacket_(pkt, stamp);
}

// An offset of 0 sends nothing. Others are split into seven high and seven low bits: 300 becomes 2
// and 44. Values below 0 or above 16383 go out as the nearest limit.
void CQBEngine::doSendPersonalOffset(int param, int channel, int value)
{
    if (value == 0)
        return;
    sendNoteParameter(6, param, channel, std::clamp(value, 0, 16383) >> 7,
        value < 0           ? 0
            : value > 16383 ? 127
                            : value & 127);
}

void CQBEngine::doSendPersonalBend(int param, int channel, int value)
{
    // The middle is 8192. The low bits can be taken from the value itself because 8192 is a
    // multiple of 128: 682 gives 69 and 42, and 69 * 128 + 42 = 8874 = 8192 + 682.
    sendNoteParameter(0, param, channel, (std::clamp(value, -8192, 8191) + 8192) >> 7,
        value < -8192      ? 0
            : value > 8191 ? 127
                           : value & 127);
}

void CQBEngine::sendWahWah(int value)
{
    const unsigned long stamp = gHost ? gHost->GetHMidiOut() : 0;
    // Uses out, so the value reaches all 16 channels unshaped and undubbed.
    for (int ch = 0; ch < 16; ++ch)
        out(Controller(ch, 95, value), stamp);
}

void CQBEngine::sendExpression(int value)
{
    const unsigned long stamp = gHost ? gHost->GetHMidiOut() : 0;
    for (int ch = 0; ch < 16; ++ch)
        out(Controller(ch, 11, value), stamp);
}

// Works out whether the wah is on and in which mode, and sends what differs from the last state;
// force sends it again regardless.
void CQBEngine::sendWahWah(bool force)
{
    bool on = false;
    int mode = 0;
    const int playMode = PlayMode();
    const long pedal = Knob(304);
    // An active effect comes before the pedal. The pedal counts outside the solo and MIDI guitar
    // modes and while it is pressed; its settings 5..8 give modes 0..3.
    if (gHost && gHost->isAnyFxActive(32)) {
        on = true;
        mode = mFxWahMode;
    } else if (playMode != kModeSolo && playMode != kModeVantorixSolo && playMode != kModeMidiGuitar
        && mSustainValue != 0 && pedal >= 5 && pedal <= 8) {
        on = true;
        mode = static_cast<int>(pedal - 5);
    }
    const bool same = on == mWahSent.on;
    if (!force && same && mode == mWahSent.mode)
        return;
    const unsigned long stamp = gHost ? gHost->GetHMidiOut() : 0;
    // The switch goes out when it changes or is forced. A change of mode alone sends just the mode
    // below, spread in steps of 32, so mode 3 is 96.
    if (force || !same)
        out(Controller(0, 94, on ? 1 : 0), stamp);
    if (on)
        out(Controller(0, 93, mode * 32), stamp);
    mWahSent = {on, mode};
}

bool CQBEngine::isWahWah() const
{
    const long pedal = Knob(304);
    // True as well when the pedal is set to a wah but not pressed, unlike the state that
    // sendWahWah remembers.
    return mWahSent.on || (pedal >= 5 && pedal <= 8);
}

void CQBEngine::doSendBass8Mode()
{
    out(Controller(0, 97, KnobOn(248) ? 127 : 0), gHost ? gHost->GetHMidiOut() : 0);
}

void CQBEngine::doSendPickPosition(int offset)
{
    const unsigned long stamp = gHost ? gHost->GetHMidiOut() : 0;
    // Held to -7..7 and sent as 64 - p, so 3 goes out as 61. The comparison with the last value
    // saves sending the same position again.
    const int p = std::clamp(mPickBase + offset, -7, 7);
    if (p != mLastPick[0]) {
        // The harmonics and noise layers keep their own pick position.
        bool skip[16] = {};
        // Channels 2 and 3 are left out here because they get their own position, with the group
        // offset added, further down.
        skip[2] = skip[3] = true;
        for (long knob : {731L, 734L, 735L, 736L, 737L}) {
            const long ch = Knob(knob) - 1;
            // A channel knob outside 1..16 is ignored, which also keeps the index inside the
            // array.
            if (ch >= 0 && ch < 16)
                skip[ch] = true;
        }
        for (int ch = 0; ch < 16; ++ch)
            if (!skip[ch])
                out(Controller(ch, 90, 64 - p), stamp);
        mLastPick[0] = p;
    }
    const int q = std::clamp(mPickBase + offset + mPickGroupOffset, -7, 7);
    if (q != mLastPick[1]) {
        out(Controller(2, 90, 64 - q), stamp);
        out(Controller(3, 90, 64 - q), stamp);
        mLastPick[1] = q;
    }
}

void CQBEngine::sendBridgeMute(int value)
{
    if (!mBridgeMute)
        return;
    const bool on = gHost && gHost->isAnyFxActive(2);
    int amount = mBridgeMuteAmount;
    // At depth 1 or 2 the amount follows the value passed in; at other depths the full amount is
    // used.
    if (mBridgeMuteDepth == 1 || mBridgeMuteDepth == 2) {
        int lo = 20;
        int hi = 127;
        if (mBridgeMuteZone == 2) {
            lo = static_cast<int>(Knob(916));
            if (lo < 20)
                lo = 20;
        } else if (mBridgeMuteZone == 3) {
            hi = std::max(static_cast<int>(Knob(917)), 21);
        }
        // The share that does not depend on the value: two thirds of the amount at depth 1, one
        // third at depth 2. With amount 90, depth 2 and limits 20 and 127, value 73 gives 30 + 53
        // * 60 / 107 = 59.
        const int base = (3 - mBridgeMuteDepth) * amount / 3;
        // A zone of one velocity has nothing to interpolate: the full amount from it up.
        if (hi > lo)
            amount = base + (std::clamp(value, lo, hi) - lo) * (amount - base) / (hi - lo);
        else
            amount = value >= hi ? amount : base;
    }
    if (on == mBridgeMuteSent.on && amount == mBridgeMuteSent.value)
        return;
    const unsigned long stamp = gHost ? gHost->GetHMidiOut() : 0;
    const int channel = static_cast<int>(std::clamp<long>(Knob(733), 1, 16)) - 1;
    // An amount of 128 counts as no bridge mute, even while the effect is on.
    const bool active = on && amount != 128;
    // The switch is sent again when the amount moves to or from 128, since that turns the mute off
    // or on without a change of the effect.
    if (on != mBridgeMuteSent.on || amount == 128 || mBridgeMuteSent.value == 128)
        out(Controller(channel, 91, active ? 1 : 0), stamp);
    if (active)
        out(Controller(channel, 92, amount), stamp);
    mBridgeMuteSent = {on, amount};
}

// --- Bend on key -----------------------------------------------------------------------------

void CQBEngine::initBendOnKey(
    int a, int endOffset, int startOffset, int semitones, int offsetSemitones, int channel)
{
    // Records the course of a bend and sends its target at once. The channel, the offset and the
    // current value must be set before sendBendOnKey, which reads them.
    const int64_t now = gHost ? gHost->GetMsec() : 0;
    mBendOnKey.a = a;
    mBendOnKey.start = now + startOffset;
    mBendOnKey.end = now + endOffset;
    mBendOnKey.channel = channel & 0x0F;
    // Bends are kept at 8191 per semitone and divided by the range of knob 646 when sent.
    mBendOnKey.target = semitones * 8191;
    mBendOnKey.offset = offsetSemitones * 8191;
    mBendOnKey.current = 0;
    mBendOnKey.active = true;
    mBendOnKey.lastStep = now;
    sendBendOnKey(semitones * 8191, false);
}

// Sends a bend unless it equals the last one, which force overrides, and tells whether a packet
// went out. A range of 0 sends nothing and is kept away from the division below.
bool CQBEngine::sendBendOnKey(int bend, bool force)
{
    const long range = Knob(646);
    if ((bend == mBendOnKey.current && !force) || range == 0)
        return false;
    mBendOnKey.current = bend;
    // With range 2, a bend of two semitones gives 16382 / 2 + 8192 = 16383, the top of the 14
    // bits. The offset is added here and is not part of the current value.
    const int value = static_cast<int>(std::clamp<long>((bend + mBendOnKey.offset) / range + 8192, 0, 16383));
    MXMidiPkt pkt(static_cast<uint8_t>(0xE0 | mBendOnKey.channel), static_cast<uint8_t>(value & 127),
        static_cast<uint8_t>(value >> 7));
    writePacket(pkt, gHost ? gHost->GetHMidiOut() : 0);
    return true;
}

bool CQBEngine::isBendOnKey() const
{
    if (KnobOn(647) || mBendStates[0] || mBendStates[1] || mBendStates[2])
        return true;
    for (int slot : {1, 2}) {
        const long fx = Knob(gk::SlotKnob(slot, gk::kSlotEffect));
        if (KnobOn(gk::SlotKnob(slot, gk::kSlotOn)) && fx >= 21 && fx <= 23)
            return true;
    }
    return false;
}

// Sends controller 83 with the sampler key of each note the key holds. While the sustain pedal is
// down nothing is sent, unless knob 299 is on.
void CQBEngine::dounbend(int key)
{
    if (key < 0 || key >= kKeys || (!KnobOn(299) && mSustainDown))
        return;
    const KeysT& k = gKeys[key];
    const unsigned long stamp = gHost ? gHost->GetHMidiOut() : 0;
    for (int i = 0; i < k.playedLen; ++i) {
        const KeyNoteT& n = k.notes[i];
        // The note is its sampler key, which may lie above 127.
        MXMidiPkt pkt(static_cast<uint8_t>(kControl | (n.channel & 0x0F)), 83,
            static_cast<uint8_t>(n.sentPitch & 0xFF));
        writePacket_(pkt, stamp);
    }
}

// --- Noises ----------------------------------------------------------------------------------

void CQBEngine::FretNoiseOn(int velocity)
{
    // Starts a fret noise on a random key and remembers it with the time at which it is due to
    // end. There is one record, so an earlier noise has to be ended with endFretNoise before this
    // is called.
    const int channel = static_cast<int>(std::clamp<long>(Knob(625), 1, 16)) - 1;
    const unsigned long stamp = gHost ? gHost->GetHMidiOut() : 0;
    velocity = doCurve(velocity, static_cast<int>(Knob(743)));
    const long low = Knob(621);
    // Spreads the random number over the keys from knob 621 to knob 622: from 100 to 110, 32767
    // gives 327670 / 65535 = 4, so key 104. Knob 626 shifts the result.
    const int note = static_cast<int>(low + random16() * (Knob(622) - low) / 65535 + Knob(626));
    send3(kNoteOn | channel, note, velocity, stamp);
    mFretNoise.channel = static_cast<int16_t>(channel);
    mFretNoise.note = static_cast<int16_t>(std::clamp(note, 0, 127));
    mFretNoise.velocity = static_cast<int16_t>(velocity);
    mFretNoise.stamp = stamp;
    mFretNoise.offTime = (gHost ? gHost->GetMsec() : 0) + Knob(627);
    mFretNoise.pending = true;
}

void CQBEngine::endMonoBass()
{
    if (mMonoBass.note < 0)
        return;
    // Uses the remembered channel and stamp, so the bass ends even if its channel knob has changed
    // since.
    send3(kNoteOff | mMonoBass.channel, mMonoBass.note, 1, mMonoBass.stamp);
    mMonoBass.note = -1;
}

void CQBEngine::endFretNoise()
{
    if (!mFretNoise.pending)
        return;
    // Cleared first; a second call then finds nothing to end.
    mFretNoise.pending = false;
    send3(kNoteOff | mFretNoise.channel, mFretNoise.note, 1, gHost ? gHost->GetHMidiOut() : 0);
}

void CQBEngine::SoloFretNoiseOn(int key, int velocity)
{
    const int pitch = key + getFXTranspose();
    // The pitches are those of the solo chord at the last noise. A note that belongs to them makes
    // no new noise, so the notes of one chord do not each bring their own.
    for (int i = 0; i < mSoloNoiseCount; ++i)
        if (mSoloNoisePitches[i] == pitch)
            return;
    // FretNoiseOn overwrites the single noise record, so the noise still sounding has to end
    // before.
    endFretNoise();
    FretNoiseOn(velocity);
    mSoloNoiseCount = std::min(chordVoiceCount(gSoloCC), kStringVoices);
    for (int i = 0; i < mSoloNoiseCount; ++i)
        mSoloNoisePitches[i] = static_cast<int16_t>(chordVoicePitch(gSoloCC, i));
}

void CQBEngine::ReleaseNoiseOn(int note, int velocity)
{
    velocity = static_cast<int>(std::clamp<long>(velocity + Knob(630), 1, 127));
    // A valid knob 12 replaces the noise's own channel.
    const long channelKnob = Knob(12) >= 1 && Knob(12) <= 16 ? Knob(12) : std::clamp<long>(Knob(629), 1, 16);
    const int layout = getMultiZone();
    // Moves the pitch to its sampler key in the present layout. Nothing is remembered about this
    // note and no note-off is sent for it here.
    if (layout != 0)
        note += countMultiZoneTrans(layout, note, 0, -1, nullptr, -1);
    send3(kNoteOn | static_cast<int>(channelKnob - 1), note, velocity, gHost ? gHost->GetHMidiOut() : 0);
}

int CQBEngine::countNoisePC(int ms) const
{
    // Gives the percentage of the noise by how long a key was held: 100 up to 200 ms, the floor
    // from 4000 ms, and a straight line between. With floor 40, 2100 ms gives 40 + 1900 * 60 /
    // 3800 = 70.
    const int floor = static_cast<int>(Knob(631));
    if (ms <= 200)
        return 100;
    if (ms <= 4000)
        return floor + (4000 - ms) * (100 - floor) / 3800;
    return floor;
}

// --- Names and display events ------------------------------------------------------------------

void CQBEngine::OnStroke(const char* format, ...)
{
    if (!gPlaybackListener || !format)
        return;
    // Formatted on the stack: the audio thread does not allocate.
    char text[128];
    va_list args;
    va_start(args, format);
    // Longer texts are cut at 127 characters, and the result still ends with a zero.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gPlaybackListener->OnStroke(text);
}

const char* CQBEngine::harmonicsString(int n) const
{
    switch (n) {
    case 1:
        return "Harmonics";
    case 2:
        return "Mute";
    case 3:
        return "Bridge Mute";
    case 4:
        return Knob(gk::kElectricModel) == 0 ? "Smacks" : "Scrapes";
    case 5:
        return "Slap";
    case 6:
        return "Pinch Harmonics";
    default:
        return "";
    }
}

// Translates an effect number into the numbering that harmonicsString understands: effect 4
// becomes 6, which is named Pinch Harmonics. Numbers outside 1..6 give 0, which has no name.
int CQBEngine::fx2harmonics(int fx)
{
    static constexpr int kMap[7] = {0, 2, 3, 1, 6, 5, 4};
    return fx >= 1 && fx <= 6 ? kMap[fx] : 0;
}

// Keeps the press count and shown fret of the strings, ends resonances that no longer fit, and
// passes the event on to the listener. Kind 0 is a release, 1 to 3 a press and 255 clears the
// strings; other kinds are just passed on.
void CQBEngine::onStringEvent(const SPlaybackEvent& e)
{
    const int s = e.key;
    // Resonances rarely sound: what only silencing one needs is asked for then.
    auto silence = [&](StringResT& r) {
        // Sends the stored sampler key and channel, then lowers the flag and the count together,
        // as playVoiceOn raised them.
        send3(kNoteOff | (r.channel & 0x0F), r.resonanceNote, 0, gHost ? gHost->GetHMidiOut() : 0);
        r.sounding = false;
        --mSoundingResonances;
    };
    if (e.kind == 0 && s < kStrings) {
        StringResT& r = gStringRes[s];
        // The count is held at 0. The shown fret is cleared just when it is still the released
        // one, so a later note on the same string stays visible.
        r.pressCount = std::max(r.pressCount - 1, 0);
        if (static_cast<uint8_t>(r.shownFret) == e.fret)
            r.shownFret = static_cast<int8_t>(246);
        // Looks for resonances set off by this note: the record must name this string and the
        // pitch must be fret plus open string, so fret 5 on an open 45 ends one played by 50.
        if (mSoundingResonances > 0)
            for (StringResT& res : gStringRes)
                if (res.sounding && res.string == s
                    && res.playedPitch == e.fret + gStringStart[getMultiZoneI()][s])
                    silence(res);
    } else if (e.kind == 255) {
        for (StringResT& res : gStringRes) {
            res.pressCount = 0;
            if (res.sounding)
                silence(res);
        }
    } else if (e.kind >= 1 && e.kind <= 3 && s < kStrings) {
        StringResT& r = gStringRes[s];
        ++r.pressCount;
        r.shownFret = static_cast<int8_t>(e.fret);
        // A string that is now pressed can no longer ring open, so its own resonance ends.
        if (r.sounding)
            silence(r);
    }
    if (gPlaybackListener)
        gPlaybackListener->OnEvent(e);
}
