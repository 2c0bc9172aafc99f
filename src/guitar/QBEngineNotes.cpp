// Note start and key release: every note of the engine starts in playVoiceOn and every
// key's notes end in playKeyOff; sendVoice puts a played voice's note on the wire.
//
// State owned here: the counts of sounding string voices (published in knob 310) and
// solo keys (knob 312), the released-voice count, the first string played, the legato
// key, the pending strum key and the jump state. The note entries of the key records and
// the played voices are filled and emptied here, on the audio thread.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"
#include "guitar/MultiZones.h"

#include <algorithm>

using namespace guitar::config;

namespace {

constexpr int kNoteOff = 0x80;
constexpr int kNoteOn = 0x90;

// Lets a key number be used as an index into gKeys; -1, which stands for no key throughout these
// methods, fails the test.
bool IsKey(int key)
{
    return key >= 0 && key < kKeys;
}

// Intervals above a resonating open string that do not ring with it.
bool Dissonant(int interval)
{
    // The interval must already be reduced to 0..11. Over an open 45, pitch 52 gives 7 and rings
    // with the string, while pitch 51 gives 6 and does not.
    return interval == 1 || interval == 2 || interval == 6 || interval == 10 || interval == 11;
}

} // namespace

// Puts the counters and the resonance records back to their start values. No note-offs go out here
// and knobs 310 and 312 are not written, so notes still sounding have to be ended by the caller
// beforehand.
void CQBEngine::resetNotes()
{
    mStringVoices = 0;
    mStringVoicesZeroTime = -1;
    mSoloKeys = 0;
    mReleasedVoices = 0;
    mFirstString = -1;
    mLegatoKey = -1;
    mPendingStrumKey = -1;
    mJumpState = 0;
    mBenderPullOffAck = false;
    // The records and mSoundingResonances are cleared together, because onStringEvent skips its
    // search for resonances when the count is zero.
    for (StringResT& r : gStringRes)
        r = StringResT {};
    mSoundingResonances = 0;
}

// Moves the count of sounding string voices, held at zero or above, and notes the time at which it
// reaches zero. While a batch is open the knob is left alone and the change is just marked, so the
// in-between counts of a strum do not reach knob 310.
void CQBEngine::changeStringVoices(int delta)
{
    mStringVoices = std::max(mStringVoices + delta, 0);
    if (mStringVoices == 0 && delta < 0)
        mStringVoicesZeroTime = gHost ? gHost->GetMsec() : 0;
    if (mStringVoicesBatch > 0)
        mStringVoicesUnpublished = true;
    else
        SetKnobIfChanged(310, mStringVoices);
}

// Writes the count as it stands and drops the mark left by changeStringVoices during a batch.
void CQBEngine::publishStringVoices()
{
    mStringVoicesUnpublished = false;
    SetKnobIfChanged(310, mStringVoices);
}

// --- Note start ------------------------------------------------------------------------------

int16_t CQBEngine::playVoiceOn(int key, int pitch, int channel, int velocity, int voice, int noteIndex,
    int position, int delay, int duration, int chordVoice, int lowFlag, bool legato)
{
    // Voice -1 or -2 asks for a direct note, sent at once; 0 and up asks for a string voice, which
    // goes through the voice queue. The result is 0 when the note was not added to the key's
    // record and 1 when it was, even if its note-on still waits in the queue.
    if (!IsKey(key) || voice < -2 || voice >= kChordLen || !gHost)
        return 0;
    // The instrument's range in the layout: from the open lowest string to the top of the
    // highest string.
    const int z = getMultiZoneI();
    if (pitch < gStringStart[z][gStr[z] - 1] || pitch > gMultiZones[z][0].high)
        return 0;
    // Voice -2 is a direct note too; it differs from -1 in that its string is looked for next to
    // the key's previous note.
    const bool followPrevious = voice == -2;
    if (followPrevious)
        voice = -1;
    const bool hasVoice = voice != -1;
    if (hasVoice && chordVoice == -1)
        chordVoice = voice;
    KeysT& r = gKeys[key];
    // A direct note needs an entry to spare; a voice note reuses the last one when full.
    if (!hasVoice && r.playedLen > kChordLen - 2)
        return 0;
    // The entry is filled in before playedLen counts it, so a refusal further down leaves the
    // key's list of notes as it was.
    KeyNoteT& entry = r.notes[std::min<int>(r.playedLen, kChordLen - 1)];
    // One stamp serves the note and its resonance. It is kept in the entry because the note-off is
    // later sent with the stamp of its note-on.
    const unsigned long stamp = gHost->GetHMidiOut();

    // Sympathetic resonance of a neighbouring open string.
    bool resonates = false;
    if (KnobOn(1251) && KnobOn(1296) && !hasVoice && isHumanizeMuteAllowed(channel)) {
        // Position carries the string with an offset of one and an optional sign: 3 and -3 both
        // give string 2. Position 0 names no string and becomes -1, so the layout is asked below.
        int s = position > 0 ? position - 1 : position == 0 ? -1 : -(position + 1);
        if (s == -1) {
            // Called for the string it writes into the display event; the offset it returns is not
            // needed here.
            countMultiZoneTransEx(position, getSoloMultiZone(), pitch, 0, -1, &entry.display);
            s = entry.display.key;
        }
        // The neighbour is worked out in res while s stays the played string. Both are needed, and
        // res is checked against kStrings before it indexes the string tables.
        int res = s;
        if (s >= 0 && s <= 4
            && humanize_resonance(res, static_cast<int>(Knob(1299)), static_cast<int>(Knob(1298)), 1300)
            && res >= 0 && res < kStrings) {
            const int open = gStringStart[z][res];
            StringResT& rec = gStringRes[res];
            // The open string must be unpressed and not ringing already. Adding 144 keeps the
            // remainder positive for pitches below the open string: pitch 40 over open 45 gives
            // 139 % 12 = 7, which may ring.
            if (!Dissonant((pitch - open + 144) % 12) && rec.pressCount == 0 && !rec.sounding) {
                const int ch
                    = static_cast<int>(std::clamp<long>(Knob(Knob(1297) == 1 ? 736 : 731), 1, 16)) - 1;
                rec.channel = static_cast<int8_t>(ch);
                // The record belongs to the resonating string but remembers the pitch and string
                // that set it off, since onStringEvent ends the resonance when that played note is
                // released.
                rec.playedPitch = pitch;
                rec.string = static_cast<int8_t>(s);
                rec.sounding = true;
                // Must move together with rec.sounding; onStringEvent takes it down again when it
                // silences the string.
                ++mSoundingResonances;
                // The sampler key is stored after the layout offset is added, so the note-off
                // names the same key even if the layout has changed since.
                rec.resonanceNote = static_cast<int16_t>(
                    open + countMultiZoneTrans(getMultiZone(), open, 0, -1, nullptr, -1));
                // The sum with knob 1298 may leave the velocity range; send3 holds it to 1..127.
                send3(kNoteOn | ch, rec.resonanceNote, static_cast<int>(velocity + Knob(1298)), stamp);
                doSendPersonalOffset(rec.resonanceNote, ch, 100);
                resonates = true;
            }
        }
    }
    if (!resonates)
        showValue(1300, 0);

    entry.pitch = static_cast<int16_t>(pitch);
    entry.channel = static_cast<int16_t>(channel & 0x0F);
    entry.onTime = stamp;
    entry.velocity = static_cast<int16_t>(velocity);
    // playKeyOff chooses its path by this value: 0 and up ends the string voice, -1 ends the note
    // directly through the sentPitch in the entry.
    entry.voice = static_cast<int16_t>(voice);
    entry.fromKey = -1;
    // The transposition waiting for this key takes effect with the new note. sendVoice reads it
    // for string voices, and releaseNoisesAllowed compares the two values at the release.
    r.pedalTrans = r.nextPedalTrans;

    // A held string key without notes blocks its string's voice.
    bool blocked = false;
    if (KnobOn(388) && KnobOn(337) && hasVoice && gKnobs) {
        // Looks through at most 13 string keys for one that plays this voice, is down, is not in
        // the key list and has no notes of its own. Such a key keeps the voice silent for others.
        const int first = gKnobs->getVirtLeftStringKey();
        const int last = gKnobs->getRightStringKey();
        for (int sk = first; sk < first + 13 && sk <= last && !blocked; ++sk) {
            if (!IsKey(sk) || gStrings(sk - first) != voice)
                continue;
            const KeysT& k = gKeys[sk];
            blocked = k.down == 1 && !TLInList(gKeys, sk) && sk != key && k.playedLen == 0;
        }
    }

    if (!hasVoice) {
        // Counted first, so from here on the new note is at playedLen - 1 and the one before it at
        // playedLen - 2.
        ++r.playedLen;
        send3ParT par;
        prepareSend3Par(par, -1);
        int trans = getPedalTrans(key);
        int place = position;
        if (KnobOn(266))
            place = r.inputString;
        // Strings count from 0 and positions from 1, so adding 2 names the next string: a previous
        // note on string 1 gives position 3, which is string 2.
        if (followPrevious && r.playedLen >= 2)
            place = r.notes[r.playedLen - 2].display.key + 2;
        const int layout = getSoloMultiZone();
        // Called even without a solo layout, because it also fills the display event that the
        // lines below read. Its offset joins the transposition when there is a layout.
        const int offset = countMultiZoneTransEx(place, layout, pitch, trans, -1, &entry.display);
        if (mFirstString == -1)
            mFirstString = entry.display.key;
        if (layout != 0)
            trans += offset;
        entry.display.velocity = static_cast<uint8_t>(velocity);
        // Comes before the note-on, so that a resonance still ringing on the string it presses is
        // silenced first.
        onStringEvent(entry.display);
        gHost->OnIndicatorInfo(indicator(3, pitch, velocity, 0));
        // Force is 1, so the muting rules for string voices do not hold the note back. The final
        // key comes back in sentPitch, which playKeyOff uses as it is.
        send3Trans(
            kNoteOn | entry.channel, pitch, velocity, trans, -1, 1, &par, entry.onTime, entry.sentPitch);
        sendPersonalBend(key, r.playedLen - 1, false);
        return 1;
    }

    PlVoicesT& v = gPlVoices[voice];
    const int voices = chordVoiceCount(gCC);
    // Busy means that the note-on has really gone out; a voice still waiting in the queue can be
    // replaced without ending anything.
    const bool vBusy = v.pitch != -1 && TLSentOn(gPlVoices, voice);
    // The voice whose number equals the held count also conflicts with a sounding voice 0. For
    // voice 0 itself vBusy covers the case.
    const bool v0Busy
        = voice == chordHeldCount() && voice != 0 && gPlVoices[0].pitch != -1 && TLSentOn(gPlVoices, 0);
    if (blocked || vBusy || v0Busy) {
        const bool s1 = vBusy && ((gKnobs && gKnobs->isStrings(v.ownerKey)) || v.oneVoice);
        const bool s0 = v0Busy && gPlVoices[0].lowFlag && gKnobs && gKnobs->isStrings(gPlVoices[0].ownerKey);
        // These refusals protect what the string keys play from other keys. A string key, or a
        // chord of one voice, skips them and takes the voice.
        if ((s1 || s0 || blocked) && !(gKnobs && gKnobs->isStrings(key)) && voices != 1) {
            const int sounding = s1 ? v.pitch : s0 ? gPlVoices[0].pitch : -1;
            // With knob 386 on, the same pitch is not struck again: the string key's note simply
            // goes on.
            if (KnobOn(386) && (s1 || s0) && pitch == sounding)
                return 0;
            // Knob 387 protects the outer voices of the chord, so of five voices 0 and 4 are
            // refused here. A blocked voice is refused wherever it lies.
            if ((KnobOn(387) && (voice == 0 || chordVoice == voices - 1)) || blocked)
                return 0;
        }
        // Retrigger: the voice changes hands.
        if (v.releaseFlag) {
            // The flag and the count of released voices change together, or the count would keep a
            // voice that is sounding again.
            v.releaseFlag = 0;
            mReleasedVoices = std::max(mReleasedVoices - 1, 0);
        }
        if (voice == 6 && chordBassNote() == v.pitch)
            setChordBassNote(-1, 0);
        if (vBusy) {
            if (gCC.mEngineFlags[0]) {
                // The chord sounds: its old note ends when the new one starts, without a gap.
                v.prevPitch = v.sentPitch;
                v.prevStatus = v.status;
                v.prevStamp = v.onTime;
                prepareSend3Par(v.sendPar, voice);
            } else {
                // Without a sounding chord the old note and its echo end now, while the record
                // still describes them.
                sendVoice(kNoteOff, voice, 1);
                sendEchoVoice(kNoteOff, voice, 1);
            }
        }
        if (chordVoiceSlot(v.chordVoice) == voice)
            setChordVoiceSlot(v.chordVoice, -1);
    }
    // Adds one for the new entry. playKeyOff takes one off for each voice entry it removes, so
    // entries and count have to stay in step.
    changeStringVoices(1);
    setChordVoiceSlot(chordVoice, voice);
    v.chordVoice = static_cast<int16_t>(chordVoice);

    int same = -1;
    for (int j = 0; j < r.playedLen && j < kChordLen - 1; ++j)
        if (r.notes[j].pitch == pitch && r.notes[j].voice == voice)
            same = j;
    if (same >= 0) {
        // The key already holds this pitch on this voice: its entry is replaced, and the count
        // just added is taken back because the number of entries has not grown.
        changeStringVoices(-1);
        r.notes[same] = entry;
    } else if (r.playedLen < kChordLen - 1) {
        ++r.playedLen;
        if (voice < kStringVoices)
            ++r.voicedLen;
    }
    // Fills the voice and puts it in the queue by its due time; nothing is sent yet.
    EnqueueVoice(pitch, channel, velocity, voice, noteIndex, position, key, lowFlag, delay, duration, legato);
    v.oneVoice = voices == 1 ? 1 : 0;

    if (voice < kStringVoices) {
        v.optBass = static_cast<int16_t>(optBass(chordVoice, voice, key));
        v.openFlag = voice == 0 && KnobOn(1391) && !mAltVoice1 ? 1 : 0;
    }
    // A voice that is due already is sent here without waiting for the queue to be served. The
    // test on the sent state keeps it from getting a second note-on.
    if (!TLSentOn(gPlVoices, voice) && v.listTime <= gHost->GetMsec()) {
        TLRemoveInsert(gPlVoices, voice);
        sendVoice(kNoteOn, voice, v.velocity);
    }
    return 1;
}

// --- Sending a voice ---------------------------------------------------------------------------

bool CQBEngine::humanize_bend(int& bend, long probability, long range, long displayKnob)
{
    // Draws whether this note is bent and by how much. When it is not, the caller's bend stays
    // untouched and the display knob shows 0.
    const int d = random_value(9999);
    if (d < probability * Knob(1252)) {
        const int offset = random_value(static_cast<int>(range));
        // Scales the offset so that 1200 would give 8192; 100 gives 819200 / 1200 = 682.
        bend = offset * 8192 / 1200;
        showValue(displayKnob, offset);
        return true;
    }
    showValue(displayKnob, 0);
    return false;
}

// Sends the note-on or note-off of a voice from its record. A note-on works out the string and
// sampler key and stores what was sent; a note-off repeats those stored values. The queue is not
// changed here, so callers remove the voice themselves.
void CQBEngine::sendVoice(int status, int v, int velocity)
{
    if (v < 0 || v >= kChordLen || !gHost)
        return;
    PlVoicesT& voice = gPlVoices[v];
    const int k = voice.ownerKey;
    // The pedal's transposition applies to the string voices; higher voices get 0.
    int p = v < kStringVoices && IsKey(k) ? gKeys[k].pedalTrans : 0;
    send3ParT par;
    prepareSend3Par(par, v);
    const int channel = voice.status & 0x0F;

    if (status != kNoteOn) {
        // sentPitch already holds transposition and layout offset, hence the 0: adding them again
        // would end the wrong key.
        send3Trans(status | channel, voice.sentPitch, velocity, 0, v, 0, &par, voice.onTime);
        voice.display.kind = 0;
        onStringEvent(voice.display);
        return;
    }
    if (voice.prevPitch != -1) {
        // A retriggered voice ends its old note as the new one starts.
        voice.display.kind = 0;
        send3Trans(kNoteOff | (voice.prevStatus & 0x0F), voice.prevPitch, 1, 0, v, 0, &voice.sendPar,
            voice.prevStamp);
        // Cleared so that the old note is ended once.
        voice.prevPitch = -1;
    }
    // Under a held articulation the shift comes from the hammered chord instead of the pedal: a
    // hammered pitch of 62 on a voice of 60 gives 2, and a voice missing from that chord gives 0.
    if (IsKey(k) && gKeys[k].holdArt != 0 && p != 0)
        p = gHammerOnChord.pitch[v] != -1 ? gHammerOnChord.pitch[v] - voice.pitch : 0;
    const int layout = getMultiZone();
    // A strummed voice has no string hint (position 0): the search starts from its
    // chord string, where the hinted search would send it.
    const int offset = voice.position == 0
        ? countMultiZoneTrans(layout, voice.pitch, p, v, &voice.display, -1)
        : countMultiZoneTransEx(voice.position, layout, voice.pitch, p, v, &voice.display);
    if (mAutoString == -1)
        mAutoString = voice.display.key;
    voice.display.velocity = static_cast<uint8_t>(std::clamp(velocity, 0, 255));
    onStringEvent(voice.display);
    gHost->OnIndicatorInfo(indicator(3, voice.pitch, velocity, 0));
    int16_t sent = -1;
    send3Trans(kNoteOn | channel, voice.pitch, velocity, p + (layout != 0 ? offset : 0), v, 0, &par,
        voice.onTime, sent);
    // Key and channel are kept as sent, so the note-off matches even if knobs or layout change
    // while the note sounds.
    voice.sentPitch = sent;
    voice.status = static_cast<int16_t>(kNoteOn | channel);

    if (voice.legatoStart) {
        // Tells the receiver which key the legato belongs to. The byte may go up to 255 because
        // sampler keys can lie above 127.
        MXMidiPkt marker(
            static_cast<uint8_t>(0xB0 | channel), 82, static_cast<uint8_t>(std::clamp<int>(sent, 0, 255)));
        writePacket_(marker, gHost->GetHMidiOut());
        OnStroke(mTapping ? "Tapping (velo %d)" : "Legato (velo %d)", velocity);
    }

    bool chosen = false;
    if (KnobOn(1251)) {
        int bend = 0;
        bool acted = false;
        // Channels 2, 3, 7 and 8 have bend settings of their own; with knob 1292 off they fall
        // back to the general ones under knob 1288.
        if ((channel == 2 || channel == 3 || channel == 7 || channel == 8) && KnobOn(1292)) {
            chosen = true;
            acted = humanize_bend(bend, Knob(1294), Knob(1293), 1295);
        } else if (KnobOn(1288)) {
            chosen = true;
            acted = humanize_bend(bend, Knob(1290), Knob(1289), 1291);
        }
        // Sent with 0 too, so that a bend set for the same key by an earlier note is replaced.
        doSendPersonalBend(sent, channel, acted ? bend : 0);
    }
    if (!chosen) {
        showValue(1291, 0);
        showValue(1295, 0);
    }

    // The cast turns a negative result into a large one, which the cap then brings to 5: index 0
    // with middle voice 3 gives -1, then 255, then 5.
    int u = static_cast<uint8_t>(voice.noteIndex - mMiddleVoice + 2);
    if (u >= 6)
        u = 5;
    gHost->OnIndicatorInfo(indicator(4, 0x84, std::min(velocity, 127) | 0x80, (u << 4) | std::min(v, 5)));
}

// Sends the note-off first, since sendVoice reads the fields emptied afterwards. The chord voice
// slot, the key's entry and the voice counts stay as they are.
void CQBEngine::endVoice(int v, int velocity)
{
    if (v < 0 || v >= kChordLen)
        return;
    PlVoicesT& pv = gPlVoices[v];
    sendVoice(kNoteOff, v, velocity);
    TLRemove(gPlVoices, v);
    pv.state = TL_IDLE;
    pv.pitch = -1;
    pv.ownerKey = -1;
}

// --- Key release -------------------------------------------------------------------------------

void CQBEngine::playKeyOff(int key, int handover)
{
    // Settles a legato link first, then ends the key's notes from last to first, and last clears
    // the solo and jump state. With handover set, a voice can return to the strum key that played
    // it before.
    if (!IsKey(key) || !gHost)
        return;
    KeysT& r = gKeys[key];
    const int mode = PlayMode();
    if (key == mHarmonicsKey)
        mHarmonicsKey = -1;

    // A legato pair: the held key's notes go to the key that took them over.
    if (r.linkKey < 0) {
        // A link of -n says that key n took over. If 60 is released with link -64 while 64 points
        // back at 60, key 64 gets the record and the link -64. That link to itself is just cleared
        // when 64 is released.
        const int n = -r.linkKey;
        if (n != key && IsKey(n) && gKeys[n].down && gKeys[n].linkKey == key) {
            takeOverRecord(n, key);
            gKeys[n].linkKey = static_cast<int16_t>(-n);
        }
        r.linkKey = 0;
    } else if (r.linkKey > 0) {
        const int h = r.linkKey;
        if ((key > h || mode == kModeVantorixSolo || mTapping) && !r.tookLink) {
            // Both ends are unlinked before the glissando back to the held key starts.
            r.linkKey = 0;
            if (IsKey(h))
                gKeys[h].linkKey = 0;
            const long window = Knob(229);
            // Knob 229 limits how long the key may have been held for the return: with 500, a key
            // held for 700 gives no return note. A value of 0 sets no limit.
            if (IsKey(h) && !(window != 0 && r.listTime - r.pressTime > window)) {
                gKeys[h].glissVelo
                    = static_cast<int16_t>(std::clamp<long>(gKeys[h].glissVelo - Knob(230), -127, 127));
                doSoloGlissando(h, 0, 82, 0, 0, false);
                OnStroke("Hammer On");
            }
        }
    }

    if (r.playedLen > 0 && r.soloOn) {
        mSoloKeys = std::max(mSoloKeys - 1, 0);
        SetKnobIfChanged(312, mSoloKeys);
    }

    // A later key ends the strum key still waiting to be ended.
    if (mPendingStrumKey >= 0 && mPendingStrumKey != key && IsKey(mPendingStrumKey) && !r.slowStroke
        && r.playedLen > 0 && r.pressTime > gKeys[mPendingStrumKey].pressTime) {
        const int strum = mPendingStrumKey;
        // Cleared before the nested call, so that the release of the strum key cannot enter this
        // branch again.
        mPendingStrumKey = -1;
        playKeyOff(strum, 1);
    }

    // Read now because the loop empties the entries; the release noise still needs the pitch.
    const int firstPitch = r.playedLen > 0 ? r.notes[0].pitch : -1;
    for (int i = std::min<int>(r.playedLen, kChordLen) - 1; i >= 0; --i) {
        KeyNoteT& e = r.notes[i];
        if (e.voice == 6 && chordBassNote() == e.pitch)
            setChordBassNote(-1, 0);
        if (e.voice >= 0 && e.voice < kChordLen) {
            const int vi = e.voice;
            PlVoicesT& v = gPlVoices[vi];
            // Taken off even if another key owns the voice by now, since this entry added one to
            // the count when it was played.
            changeStringVoices(-1);
            // A voice that a later key has taken over goes on sounding; just its present owner may
            // end it.
            if (v.ownerKey == key) {
                if (!TLSentOn(gPlVoices, vi)) {
                    // Its note-on never went out; only the note it was to end is ended.
                    if (v.prevPitch != -1) {
                        v.display.kind = 0;
                        onStringEvent(v.display);
                        send3Trans(kNoteOff | (v.prevStatus & 0x0F), v.prevPitch, 1, 0, vi, 0, &v.sendPar,
                            v.prevStamp);
                        v.prevPitch = -1;
                    }
                } else {
                    sendVoice(kNoteOff, vi, 1);
                }
                TLRemove(gPlVoices, vi);
                v.state = TL_IDLE;
                if (chordVoiceSlot(v.chordVoice) == vi)
                    setChordVoiceSlot(v.chordVoice, -1);
                v.pitch = -1;
                v.ownerKey = -1;
                TurnEchoVoceOff(vi);
                // The strum key that played this voice first takes it back.
                const int f = e.fromKey;
                if (handover && IsKey(f) && f != key && gKeys[f].down && gKeys[f].listTime == -1 && gKnobs
                    && gKnobs->isStrings(key) && gKnobs->isStrings(f)) {
                    const KeysT& from = gKeys[f];
                    for (int j = 0; j < from.playedLen && j < kChordLen; ++j) {
                        if (from.notes[j].voice != vi)
                            continue;
                        // The strum key's own note goes back into the voice with a due time of 0,
                        // so it is due at once. The status needs just the channel, as sendVoice
                        // adds the note-on part.
                        v.pitch = from.notes[j].pitch;
                        v.status = from.notes[j].channel;
                        v.onTime = from.notes[j].onTime;
                        v.lowFlag = 0;
                        v.ownerKey = static_cast<int16_t>(f);
                        TLInsert(gPlVoices, vi, 0, -1);
                        break;
                    }
                }
            }
        } else {
            send3ParT par;
            prepareSend3Par(par, -1);
            e.display.kind = 0;
            onStringEvent(e.display);
            // Ends a direct note by the key, channel and stamp it was sent with, and forced, as
            // its note-on was.
            send3Trans(kNoteOff | (e.channel & 0x0F), e.sentPitch, 1, 0, -1, 1, &par, e.onTime);
        }
        --r.playedLen;

        // Asked after the count has dropped, and it requires a count of zero. A released strum of
        // three voices therefore makes its noise at the last entry, not three times.
        if (releaseNoisesAllowed(key, e.voice)) {
            mBenderPullOffAck = false;
            const int noise = countNoisePC(static_cast<int32_t>(r.listTime - r.pressTime));
            // The noise gets weaker the longer the key was held: with velocity 100, a floor of 50
            // and 2100 ms, countNoisePC gives 75 and the level is 75.
            const int level = r.velocity * noise / 100;
            if (KnobOn(620)
                && !((mode == kModeBassNPick && !isSmartStrumKey(key) && gKnobs && gKnobs->isStrings(key))
                    || isGuitaristSolo() || isFxPrepared(39)))
                FretNoiseOn(key, level);
            if (KnobOn(628))
                ReleaseNoiseOn(firstPitch, level);
        }
        e.pitch = -1;
        e.voice = -1;
    }
    r.playedLen = 0;
    r.voicedLen = 0;
    if (mSoloKeys == 0)
        mJumpState = 0;
    if (mSoloKeys == 1 && gKeys[162].down) {
        MXMidiPkt off(kNoteOff, 162, 0);
        readHook(off);
    }
    if (r.jumpMask) {
        // Takes out the bits this key had set and leaves those of other keys.
        mJumpState &= ~r.jumpMask;
        r.jumpMask = 0;
    }
}

// A chain of refusals that the release of a voice has to pass before playKeyOff makes noises for
// it.
bool CQBEngine::releaseNoisesAllowed(int key, int voice) const
{
    const int mode = PlayMode();
    const KeysT& r = gKeys[key];
    if (!KnobOn(620) && !KnobOn(628))
        return false;
    if (mHarmonicsMode != 0 || (IsKey(mHarmonicsKey) && gKeys[mHarmonicsKey].down))
        return false;
    if ((key >= 163 && key <= 178) || key == 185)
        return false;
    if (r.pedalTrans != 0 && r.nextPedalTrans == 0)
        return false;
    // Limits the noise to the moment the last string voice ends, on a chord of three voices or
    // more.
    if (voice < 0 || voice >= kStringVoices || mStringVoices != 0 || chordVoiceCount(gCC) < 3)
        return false;
    const bool songOrJoystick = gSongBookMode || mode == kModeVantorix || mode == kModeVantorixSolo;
    if (CGuitarKnobs::isPatternKey(key) && !songOrJoystick)
        return false;
    if (isMutedStroke(key))
        return false;
    if (mSustainDown && songOrJoystick)
        return false;
    // The chord mode is decided here; the two tests below do not apply to it.
    if (mode == kModeChords)
        return !(gCC.gChordLen > 0 && gCC.mEngineFlags[0]);
    if (isChordHeld() && isTestingStrumKey(key) && !isStrokeOnSelect())
        return false;
    return !anyHeldChordKeyDown();
}
