// The humanisers of velocity, pick position, timing, muting and jitter, the pick position
// sent with a stroke, the strum time, and the melody channels with their controller
// set-up, kept in step with the knobs by the timer.
//
// State kept here: the pick-position offset of the last stroke, the volume-pedal function
// and filter value last sent. Every humaniser draws from the
// engine's own random sequence, so a performance repeats exactly from the same start.
// The values the humanisers show go to their display knobs without notification (see
// CGuitarKnobs::ShowValue). Audio thread, in engine steps.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/MidiSetup.h"

#include <algorithm>

extern "C" constexpr long midiParamOn[7] = {1461, 1462, 1463, 1464, 1465, 1466, 1467};
// Rows bank, program, volume, pan, chorus, reverb, fine tune; ten knobs per channel.
#define KV_ROW(f)                                                                                            \
    {                                                                                                        \
        f, f + 10, f + 20, f + 30, f + 40, f + 50, f + 60, f + 70, f + 80, f + 90, f + 100, f + 110,         \
            f + 120, f + 130, f + 140, f + 150                                                               \
    }
extern "C" constexpr long midiParam[7][16]
    = {KV_ROW(1472), KV_ROW(1471), KV_ROW(1473), KV_ROW(1474), KV_ROW(1478), KV_ROW(1479), KV_ROW(1480)};
#undef KV_ROW

// --- The humanisers --------------------------------------------------------------------------

bool CQBEngine::humanizeActs(long probability)
{
    // probability is a percentage, scaled by the humaniser's depth (knob 1252, 0..200).
    return random_value(9999) < probability * Knob(1252);
}

bool CQBEngine::humanize_velo(int& velocity, long probability, long range, long lowRange, long displayKnob)
{
    if (!humanizeActs(probability)) {
        showValue(displayKnob, 0);
        return false;
    }
    const int offset = random_value(static_cast<int>(range + lowRange)) - static_cast<int>(lowRange);
    velocity = std::clamp(velocity + offset, 1, 127);
    showValue(displayKnob, offset);
    return true;
}

bool CQBEngine::humanize_velodown(int& velocity, long probability, long range, long displayKnob)
{
    if (!humanizeActs(probability)) {
        showValue(displayKnob, 0);
        return false;
    }
    const int offset = random_value(static_cast<int>(range));
    velocity = std::max(velocity - offset, 1);
    showValue(displayKnob, -offset);
    return true;
}

bool CQBEngine::humanize_pick(int& pick, long probability, long range, long displayKnob)
{
    if (!humanizeActs(probability)) {
        showValue(displayKnob, 0);
        return false;
    }
    pick = random_value(static_cast<int>(2 * range)) - static_cast<int>(range);
    showValue(displayKnob, pick);
    return true;
}

bool CQBEngine::humanize_jitter(int& interval, long probability, long range, long displayKnob)
{
    if (!humanizeActs(probability)) {
        showValue(displayKnob, 0);
        return false;
    }
    const int offset = random_value(static_cast<int>(2 * range)) - static_cast<int>(range);
    interval = std::max(interval + offset, 0);
    showValue(displayKnob, offset);
    return true;
}

bool CQBEngine::humanize_time(int64_t& time, long probability, long range, long displayKnob)
{
    if (!humanizeActs(probability)) {
        showValue(displayKnob, 0);
        return false;
    }
    const int offset = random_value(static_cast<int>(range));
    time += offset;
    showValue(displayKnob, offset);
    return true;
}

bool CQBEngine::humanize_mute(
    int& channel, int& velocityOffset, long probability, long range, long displayKnob)
{
    if (!humanizeActs(probability)) {
        showValue(displayKnob, 0);
        return false;
    }
    // The note moves to the mute channel (knob 733 with knob 1268 at 1, else 732).
    channel = static_cast<int>(std::clamp<long>(Knob(Knob(1268) == 1 ? 733 : 732), 1, 16)) - 1;
    velocityOffset = static_cast<int>(range);
    showValue(displayKnob, range + 31);
    return true;
}

int CQBEngine::countStrumTime()
{
    int64_t t = Knob(25) * Knob(26) / 100;
    if (KnobOn(1251) && KnobOn(1280))
        humanize_time(t, Knob(1282), Knob(1281), 1283);
    else
        showValue(1283, 0);
    return static_cast<int>(t);
}

void CQBEngine::sendPickPosition(bool fromVelocity, int velocity)
{
    // A hard or soft stroke moves the pick towards the bridge or the neck (knob 306 says
    // which end the soft strokes take), from the base position.
    mPickOffset = 0;
    if (fromVelocity && KnobOn(305) && velocity != 100) {
        const int s = KnobOn(306) ? 5 : -5;
        if (velocity < 100) {
            const int q = s - mPickBase;
            mPickOffset = q + (30 - velocity) * q / 70;
        } else {
            const int q = -s - mPickBase;
            mPickOffset = (velocity - 100) * q / 27;
        }
    }
    int r = 0;
    if (KnobOn(1251) && KnobOn(1254))
        humanize_pick(r, Knob(1256), Knob(1255), 1257);
    else
        showValue(1257, 0);
    doSendPickPosition(mPickOffset + r);
}

// --- Melody channels ---------------------------------------------------------------------------

int CQBEngine::getMelodyCh1() const
{
    int c = static_cast<int>(Knob(KnobOn(1301) ? 1307 : 1306)) - 1;
    if (KnobOn(1391) && !KnobOn(1392))
        c = static_cast<int>(Knob(1393)) - 1;
    if (isGuitaristSolo())
        c = static_cast<int>(Knob(717)) - 1;
    const int fixed = static_cast<int>(Knob(12)) - 1;
    if (fixed >= 0)
        return std::min(fixed, 15);
    return c >= 0 ? std::min(c, 15) : 0;
}

int CQBEngine::getMelodyCh2() const
{
    return KnobOn(1391) && KnobOn(1392) ? std::clamp(static_cast<int>(Knob(1393)) - 1, 0, 15) : -1;
}

void CQBEngine::sendMelodyController(int controller, long knob)
{
    const long value = Knob(knob);
    if (value != -1)
        sendMIDIController(getMelodyCh1(), controller, static_cast<int>(value));
}

void CQBEngine::sendCBBankProg()
{
    sendMelodyController(0, 18);
    sendMelodyController(32, 19);
    const long program = Knob(17);
    if (program != -1)
        sendMIDIProgram(getMelodyCh1(), static_cast<int>(program));
}

void CQBEngine::sendCBVol()
{
    sendMelodyController(7, 20);
}

void CQBEngine::sendCBPan()
{
    sendMelodyController(10, 21);
}

void CQBEngine::sendCBChorus()
{
    sendMelodyController(93, 22);
}

void CQBEngine::sendCBRever()
{
    sendMelodyController(91, 23);
}

void CQBEngine::sendCBMIDISetup()
{
    sendCBBankProg();
    sendCBVol();
    sendCBPan();
    sendCBChorus();
    sendCBRever();
}

void CQBEngine::sendPendingMelodySetup()
{
    const uint8_t pending = mMelodySetupPending;
    mMelodySetupPending = 0;
    if (pending & kMelodyBankProg)
        sendCBBankProg();
    if (pending & kMelodyVol)
        sendCBVol();
    if (pending & kMelodyPan)
        sendCBPan();
    if (pending & kMelodyChorus)
        sendCBChorus();
    if (pending & kMelodyReverb)
        sendCBRever();
}

void CQBEngine::serveMIDISetup()
{
    // 1-2: the volume pedal's filter (controller 71) follows knob 686 while the pedal is a
    // filter (knob 197 at 4), and a change of the pedal's function resets the wheel glissando.
    if (mVolumePedalFn == 4 && Knob(686) != mFilterValue) {
        mFilterValue = static_cast<int>(Knob(686));
        sendMIDIController(getMelodyCh1(), 71, mFilterValue);
    }
    const int fn = static_cast<int>(Knob(197));
    if (fn != mVolumePedalFn) {
        mWheelGliss = 0;
        mWheelGlissTarget = 1;
        if (mVolumePedalFn == 4)
            sendMIDIController(getMelodyCh1(), 71, 0);
        if (fn == 4)
            sendMIDIController(getMelodyCh1(), 71, static_cast<int>(Knob(686)));
        mVolumePedalFn = fn;
    }
    // 3-4: the per-channel parameters that changed (every one when forced).
    // The reset key's request forces the whole set-up out again.
    const bool force = mSetupRequested;
    mSetupRequested = false;
    if (!KnobOn(1460))
        return;
    for (int row = 0; row < 7; ++row) {
        if (!KnobOn(midiParamOn[row]))
            continue;
        for (int c = 0; c < 16; ++c) {
            if (!force && Knob(midiParam[row][c]) == mMidiParamCache[row][c])
                continue;
            if (row == 1)
                sendMIDIParam(0, c);
            sendMIDIParam(row, c);
            if (row == 0 && !force && KnobOn(1462)) {
                // A new bank takes effect with the program that follows it.
                if (Knob(midiParam[0][c]) == -1)
                    sendMIDIBank(c, 0);
                sendMIDIParam(1, c);
            }
        }
    }
}
