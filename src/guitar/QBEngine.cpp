// Construction of a performance engine, its listeners and user chord maps, the chord
// display, the last-strings list, stroke-key release, the chord hold and left-hand
// bookkeeping, the effect helpers and the small queries the playing code shares.
//
// The records start free at construction and again at Init; the listeners and the user
// chord maps are changed by control threads (listeners under the engine lock, maps
// through their own double buffer); everything else here runs in engine steps.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"

#include "base/File.h"
#include "base/Module.h"
#include "base/RealTime.h"
#include "chords/Kord.h"

#include <algorithm>
#include <string>

using namespace guitar::config;

namespace {

constexpr const char* kDefaultChordMapFile = "Default.chbank";

// Where tests put the default map instead of the engine's own places.
struct DefaultMapFolders {
    std::string engine;
    std::string resources;
};
// A function-local static is built at first use, so the folders are ready even when another static
// object asks for them during start-up.
DefaultMapFolders& Folders()
{
    static DefaultMapFolders folders;
    return folders;
}

bool CanRead(const std::string& path)
{
    Zorvanta::File file(path.c_str(), 0x80000000u, 3);
    return file.isOK();
}

} // namespace

// --- Construction --------------------------------------------------------------------------

CQBEngine::CQBEngine()
{
    // -1 marks a free slot, because 0 is a valid key and is counted as listed.
    for (int32_t& k : gLastStrings.key)
        k = -1;
    gLastStrings.count = 0;
    for (int32_t& p : gHammerOnChord.pitch)
        p = -1;
    gHammerOnChord.firstSlot = 0;
    gHammerOnChord.count = 0;
    // All three constructors get the same initial state, but only gCC is tied to this engine.
    for (CChordConstructor* cc : {&gCC, &gSoloCC, &gSavedCC})
        cc->Init(true);
    gCC.setEngine(this);
    // -1 means "not worked out yet"; isFxPrepared fills in 0 or 1 when an effect is first asked
    // about.
    std::fill(std::begin(gFxPrepared), std::end(gFxPrepared), int8_t {-1});
    LoadDefaultChordMap();
}

CQBEngine::~CQBEngine() = default;

// A null folder is stored as empty, which selects the normal place again. The constructor loads
// the map, so the folders must be set before the engine is created.
void CQBEngine::SetDefaultChordMapFolders(const char* engineFolder, const char* resourcesFolder)
{
    Folders().engine = engineFolder ? engineFolder : "";
    Folders().resources = resourcesFolder ? resourcesFolder : "";
}

// Tries the engine's folder first and stops there when the file can be read; only then does it
// look among the resources. With the engine folder set to "/tmp/a" the first path tried is
// "/tmp/a/Default.chbank".
void CQBEngine::LoadDefaultChordMap()
{
    std::string engineFolder = Folders().engine;
    if (engineFolder.empty())
        engineFolder = Zorvanta::Module::GetFolderPath().c_str();
    else if (engineFolder.back() != '/')
        engineFolder += '/';
    // The module's folder path gets no slash added, unlike a folder set by hand, so the file name
    // is appended to it exactly as it comes.
    if (!engineFolder.empty()) {
        const std::string path = engineFolder + kDefaultChordMapFile;
        if (CanRead(path)) {
            gDefaultChordMap.Load(path.c_str());
            return;
        }
    }
    std::string resource;
    // A resources folder that was set replaces the bundle lookup altogether: when the file is not
    // there, the bundle is not tried.
    if (!Folders().resources.empty()) {
        resource = Folders().resources;
        if (resource.back() != '/')
            resource += '/';
        resource += kDefaultChordMapFile;
    } else if (const Zorvanta::Bundle_ref bundle = Zorvanta::Module::getBundleMacho(); bundle.IsValid()) {
        resource = bundle.GetResourcePath(kDefaultChordMapFile).c_str();
    }
    // Without either the default map stays empty; the engine plays its own voicings.
    if (!resource.empty() && CanRead(resource))
        gDefaultChordMap.Load(resource.c_str());
}

void CQBEngine::Reset()
{
    // Only counts the request and resets nothing itself, so the caller must not expect cleared
    // state when this returns.
    ++gResetRequests;
}

// --- Listeners and user chord maps -------------------------------------------------------

void CQBEngine::AddChordRecognizeListener(ChordListener listener)
{
    gChordRecognizeEvent.Add(listener.get());
}

void CQBEngine::RemoveChordRecognizeListener(ChordListener listener)
{
    gChordRecognizeEvent.Remove(listener.get());
}

void CQBEngine::AddZuruvoveChordListener(ChordListener listener)
{
    gZuruvoveChordEvent.Add(listener.get());
}

void CQBEngine::RemoveZuruvoveChordListener(ChordListener listener)
{
    gZuruvoveChordEvent.Remove(listener.get());
}

void CQBEngine::SetUserChordMap(const UserChordMap& map)
{
    // Keeps two writers apart for the whole update; otherwise both could pick the same spare
    // buffer and mix their copies.
    Zorvanta::CriticalSectionLock writer(mMapWriters);
    // The buffer that is not current: no reader holds it, since readers hold the lock
    // below while they use the current one.
    UserChordMap* spare = mCurrentMap == &gUserChordMaps[0] ? &gUserChordMaps[1] : &gUserChordMaps[0];
    *spare = map;
    // Taken only after the long copy is done, so readers are shut out just for the pointer switch.
    // Copying under this lock would make the audio thread's TryEnter fail far more often.
    Zorvanta::CriticalSectionLock lock(mMapLock);
    mCurrentMap = spare;
}

// Holds the map lock for the reader's lifetime, which keeps the current buffer from becoming a
// writer's spare while it is in use.
CQBEngine::UserChordMapReader::UserChordMapReader(const CQBEngine& engine)
    : mEngine(engine)
    , mMap(nullptr)
{
    // The audio thread must not wait, so it only tries the lock. When that fails mMap stays null,
    // and the user of the reader has to cope with having no map.
    const bool held = Zorvanta::IsAudioThread() ? engine.mMapLock.TryEnter() : engine.mMapLock.Enter() == 0;
    if (held)
        mMap = engine.mCurrentMap;
}

CQBEngine::UserChordMapReader::~UserChordMapReader()
{
    // A non-null map doubles as the record that the lock was obtained; leaving a lock that was
    // never entered would upset its owner.
    if (mMap)
        mEngine.mMapLock.Leave();
}

// --- The chord display and small state ---------------------------------------------------

void CQBEngine::SelectChord(const Kord& chord)
{
    // An irregular chord leaves both the display and the listeners untouched.
    if (!chord.isRegularKord())
        return;
    SetKnobIfChanged(gk::kShownRoot, chord.root());
    SetKnobIfChanged(gk::kShownType, chord.type());
    SetKnobIfChanged(gk::kShownBass, chord.bass());
    SetKnobIfChanged(gk::kShownPosition, chord.position());
    SetKnobIfChanged(gk::kShownSign, chord.sign());
    SetKnobIfChanged(gk::kShownBassSign, chord.bassSign());
    // Written even when unchanged, so that its listeners hear every selection.
    if (gKnobs)
        gKnobs->p(gk::kShownUpdate, 2, true, false);
    // Raised last, so a listener that reads the display knobs already finds the new chord there.
    gChordRecognizeEvent(chord);
}

// Shows the constructor's chord through the same knobs as SelectChord, but passes on the
// constructor's own update value and does not raise the recognition event.
void CQBEngine::displayChord(const CChordConstructor& cc)
{
    SetKnobIfChanged(gk::kShownRoot, cc.mRoot);
    SetKnobIfChanged(gk::kShownType, cc.mType);
    SetKnobIfChanged(gk::kShownBass, cc.mBass);
    SetKnobIfChanged(gk::kShownPosition, cc.mPosition);
    SetKnobIfChanged(gk::kShownSign, cc.mSign);
    SetKnobIfChanged(gk::kShownBassSign, cc.mBassSign);
    if (gKnobs)
        gKnobs->p(gk::kShownUpdate, cc.mUpdate, true, false);
}

void CQBEngine::setPosition(int fret)
{
    SetKnobIfChanged(gk::kPosition, fret);
    gPosition = fret;
}

void CQBEngine::SetStrokeType(StrokeT type)
{
    // The voices' note indexes belong to the stroke before, so they are cleared together with the
    // type change.
    gStrokeType = type;
    for (int v = 0; v < kStringVoices; ++v)
        gPlVoices[v].noteIndex = -1;
}

void CQBEngine::setNoteTrans(int key, int trans)
{
    if (key >= 0 && key < kKeys)
        gKeys[key].noteTrans = static_cast<int16_t>(trans);
}

void CQBEngine::disablePullOff(int key)
{
    if (key < 0 || key >= kKeys)
        return;
    // Linked keys point at each other, and 0 or less means no link, so key 0 cannot serve as a
    // partner.
    const int partner = gKeys[key].linkKey;
    if (partner <= 0)
        return;
    // Both ends are cleared; a link left on the partner would still name this key.
    gKeys[key].linkKey = 0;
    if (partner < kKeys)
        gKeys[partner].linkKey = 0;
}

// Bubble sort into descending order, in place: {3, 9, 5} becomes {9, 5, 3} in the first pass. Each
// pass settles the smallest remaining value at the end, so the next one can stop a place earlier.
// With n of 0 or 1 nothing is touched.
void CQBEngine::mysort6(int n, int16_t* values)
{
    for (int pass = 0; pass + 1 < n; ++pass)
        for (int i = 0; i + 1 < n - pass; ++i)
            if (values[i] < values[i + 1])
                std::swap(values[i], values[i + 1]);
}

// --- Last strings ----------------------------------------------------------------------------

void CQBEngine::clearLastStrings()
{
    for (int32_t& k : gLastStrings.key)
        k = -1;
    gLastStrings.count = 0;
}

namespace {

// Restores the rule that count equals the number of slots holding a key; key 0 counts, -1 does
// not.
template<class Strings> void Recount(Strings& s)
{
    s.count = 0;
    for (int32_t k : s.key)
        s.count += k >= 0 ? 1 : 0;
}

} // namespace

// Enters a key in the slot of its string. The list lives only in smart strum mode with knob 247
// set; in any other state a call empties it.
void CQBEngine::addLastStrings(int slot, int key)
{
    Recount(gLastStrings);
    if (Knob(247) == 0 || PlayMode() != kModeSmartStrum) {
        clearLastStrings();
        return;
    }
    // Once there has been a last key, entries not marked for handover are stale and go. This runs
    // before the new key is stored, since the new key may not carry the mark itself and would be
    // dropped at once.
    if (mLastKey != -1)
        for (int32_t& k : gLastStrings.key)
            if (k >= 0 && !gKeys[k].handover)
                k = -1;
    // A slot outside the chord adds nothing, but the clean-up above has still been done.
    if (slot >= 0 && slot < kChordLen)
        gLastStrings.key[slot] = key;
    Recount(gLastStrings);
}

void CQBEngine::updateLastStrings()
{
    // Without a single handover key the list stays as it is; the filter below would otherwise wipe
    // it completely.
    const bool anyHandover = std::any_of(std::begin(gLastStrings.key), std::end(gLastStrings.key),
        [this](int32_t k) { return k >= 0 && gKeys[k].handover; });
    if (!anyHandover)
        return;
    if (Knob(247) == 0 || PlayMode() != kModeSmartStrum) {
        clearLastStrings();
        return;
    }
    for (int32_t& k : gLastStrings.key)
        if (k >= 0 && !gKeys[k].handover)
            k = -1;
    Recount(gLastStrings);
}

// Lets go of the strings a key holds, unless the key is marked for handover. With 40, 45, 40
// listed, deleting 40 leaves only 45 and a count of 1.
void CQBEngine::deleteLastStrings(int key)
{
    // Every writer here keeps count equal to the keys listed: none listed, none to let go.
    if (key < 0 || key >= kKeys || gKeys[key].handover || gCC.gChordLen == 0 || gLastStrings.count == 0)
        return;
    // One pass: the key's strings let go, the rest counted.
    int count = 0;
    for (int32_t& k : gLastStrings.key) {
        if (k == key)
            k = -1;
        count += k >= 0 ? 1 : 0;
    }
    gLastStrings.count = count;
}

// --- Stroke keys -----------------------------------------------------------------------------

void CQBEngine::strokeKeyUp(int key, bool clearPressed)
{
    if (key < 0 || key >= kKeys)
        return;
    // Forgotten even when the key is no longer marked down, so mStrokeKey cannot go on naming a
    // released key.
    if (key == mStrokeKey)
        mStrokeKey = -1;
    KeysT& k = gKeys[key];
    if (k.down) {
        k.down = 0;
        k.retrigger = 0;
        k.releaseHeld = 0;
        if (clearPressed)
            k.pressCount = 0;
        // The timer processes the release.
        if (!TLInList(gKeys, key))
            TLInsert(gKeys, key, gHost ? gHost->GetMsec() : 0);
    } else if (clearPressed) {
        // The key is already up, so no release is queued and only its press count is cleared.
        k.pressCount = 0;
    }
}

void CQBEngine::allStrokeKeysUp(bool clearPressed)
{
    // Goes through strokeKeyUp for every key, so each key still down gets its own timed release
    // rather than just a cleared flag.
    for (int key = kKeys - 1; key >= 0; --key)
        strokeKeyUp(key, clearPressed);
}

// --- Chord hold and left hand ----------------------------------------------------------------

bool CQBEngine::vudodedChordHold()
{
    for (int i = 0; i < gCC.gChordLen; ++i)
        gCC.gChord[i].held = 1;
    // An empty chord cannot be held, so the call then answers false.
    mChordHeld = gCC.gChordLen > 0 ? 1 : 0;
    return mChordHeld != 0;
}

bool CQBEngine::vudodedChordUnHold()
{
    // The two constructor flags are cleared only when a hold really ends; calling this with
    // nothing held leaves them alone. The result is the new hold state, hence false every time.
    if (mChordHeld) {
        gCC.mEngineFlags[0] = false;
        gCC.mEngineFlags[1] = false;
    }
    for (int i = 0; i < gCC.gChordLen; ++i)
        gCC.gChord[i].held = 0;
    mChordHeld = 0;
    return false;
}

bool CQBEngine::isAllChordHeld() const
{
    // Needed because the loop below would find no unheld note in an empty chord and answer true.
    if (gCC.gChordLen == 0)
        return false;
    for (int i = 0; i < gCC.gChordLen; ++i)
        if (!gCC.gChord[i].held)
            return false;
    return true;
}

void CQBEngine::checkForNewChord()
{
    // Clears the flag as it reads it, so the bass alternation restarts once per chord change and
    // not at every call.
    if (gCC.mChanged) {
        gCC.mChanged = false;
        resetBass();
    }
}

void CQBEngine::resetBass()
{
    mAltBass = AlternationT {};
}

void CQBEngine::resetTamb()
{
    mAltTamb = AlternationT {};
}

void CQBEngine::resetLH()
{
    mLHCount = 0;
    std::fill(std::begin(mStrumParts), std::end(mStrumParts), int16_t {1});
    std::fill(std::begin(mSavedStrumParts), std::end(mSavedStrumParts), int16_t {1});
}

void CQBEngine::setLastLH(bool b)
{
    // The key array is copied whole and the count separately, so both must be taken together to
    // describe the same moment.
    std::copy(std::begin(mLHKeys), std::end(mLHKeys), std::begin(mLastLHKeys));
    mLastLHCount = mLHCount;
    if (b)
        std::fill(std::begin(mStrumParts), std::end(mStrumParts), int16_t {1});
}

// --- Effect helpers --------------------------------------------------------------------------

bool CQBEngine::isFxPrepared(int fx) const
{
    if (fx < 0 || fx >= kEffects)
        return false;
    // A stale cache is discarded here, on the next query, rather than where the slots change. The
    // answers are then worked out again one effect at a time.
    if (mFxPreparedStale) {
        std::fill(std::begin(gFxPrepared), std::end(gFxPrepared), int8_t {-1});
        mFxPreparedStale = false;
    }
    if (gFxPrepared[fx] < 0) {
        bool prepared = false;
        // An effect is prepared when at least one slot is switched on and assigned to it; the
        // search ends at the first such slot.
        for (int s = 0; s < kCtrlSlots && !prepared; ++s)
            prepared = KnobOn(gk::SlotKnob(s, gk::kSlotOn)) && Knob(gk::SlotKnob(s, gk::kSlotEffect)) == fx;
        gFxPrepared[fx] = prepared ? 1 : 0;
    }
    return gFxPrepared[fx] != 0;
}

bool CQBEngine::isChangeModeFx(int slot) const
{
    if (slot < 0 || slot >= kCtrlSlots || Knob(gk::SlotKnob(slot, gk::kSlotEffect)) != 38)
        return false;
    // A slot marked as changed counts even when its switch is off; otherwise both the engine's
    // change mode and the slot's switch are required.
    return mSlotChanged[slot] || (mChangeMode && KnobOn(gk::SlotKnob(slot, gk::kSlotOn)));
}

// isChangeModeFx over every slot, written out: it runs for every chord key.
bool CQBEngine::hasChangeModeFx() const
{
    // Must give the same answer as asking isChangeModeFx slot by slot, so a change to the rule
    // there has to be repeated here.
    if (!gKnobs)
        return false;
    for (int slot = 0; slot < kCtrlSlots; ++slot)
        if (gKnobs->Get(gk::SlotKnob(slot, gk::kSlotEffect)) == 38
            && (mSlotChanged[slot] || (mChangeMode && gKnobs->Get(gk::SlotKnob(slot, gk::kSlotOn)) != 0)))
            return true;
    return false;
}

int CQBEngine::getActiveHarmonicsFX() const
{
    // A manual switch wins at once; otherwise the one whose slot was switched on last.
    int best = -1;
    // Starts below any real time, so a slot switched on at time 0 still wins over none. The
    // comparison is strict: on equal times the lower effect number stays. With effects 2 and 5
    // switched on at 100 and 250, the answer is 5.
    int64_t bestTime = -1;
    for (int fx = 1; fx <= 6; ++fx) {
        const int source = mFx[fx].source;
        if (source == 38)
            return fx;
        // Sources 1 and up are slot numbers plus one, hence the index source - 1.
        if (source >= 1 && source <= kCtrlSlots && mSlots[source - 1].onTime > bestTime) {
            best = fx;
            bestTime = mSlots[source - 1].onTime;
        }
    }
    return best;
}

void CQBEngine::validateFXVals(int fx, int& a, int& b, int& c) const
{
    if (fx < 0 || fx >= kEffects || !gKnobs)
        return;
    int* values[3] = {&a, &b, &c};
    // Field 0 is the effect's switch, so the parameters start at field 1: for effect 2 the limits
    // come from knobs 756, 757 and 758.
    for (int i = 0; i < 3; ++i) {
        const long knob = gk::FxKnob(fx, i + 1);
        *values[i] = static_cast<int>(
            std::clamp<long>(*values[i], gKnobs->GetMinKnobValue(knob), gKnobs->GetMaxKnobValue(knob)));
    }
}

// --- Queries ---------------------------------------------------------------------------------

bool CQBEngine::isChartOn() const
{
    return gChartOn && PlayMode() == kModeChords;
}

int CQBEngine::getKbdPlayingLeft() const
{
    const int left = gKnobs ? gKnobs->getKbdLeft() : 0;
    // Knob 320 moves the boundary up an octave, for example from 36 to 48.
    return KnobOn(320) ? left + 12 : left;
}

bool CQBEngine::isTestingStrumKey(int key) const
{
    // In this mode keys 0 to 127 are never strum keys, whatever the knob set says. IsStrokeKey
    // asks the knob set without this exception.
    if (key >= 0 && key <= 127 && PlayMode() == kModeVantorixSolo)
        return false;
    return gKnobs && gKnobs->isTestingStrumKey(key);
}

bool CQBEngine::IsStrokeKey(int key) const
{
    return gKnobs && gKnobs->isTestingStrumKey(key);
}

bool CQBEngine::isHarmonicsActive() const
{
    // The key's range is checked before it is used as an index, since -1 or any other out-of-range
    // value must read as "no key".
    return mHarmonicsMode != 0 || (mHarmonicsKey >= 0 && mHarmonicsKey < kKeys && gKeys[mHarmonicsKey].down);
}

bool CQBEngine::isPickChordKey(int key) const
{
    return key >= 0 && key < kKeys && gKeys[key].isPickChord != 0;
}

bool CQBEngine::isBassCorrect() const
{
    return KnobOn(115) || KnobOn(155);
}

bool CQBEngine::getMuted44() const
{
    return KnobOn(259) || mMuteState[0] || mMuteState[1] || isFxActive(11) || isFxActive(12)
        || isFxActive(34);
}

bool CQBEngine::isNoteOffRepeat() const
{
    // While this holds, isPullOff and isGlissJump both answer false, so repeating on release takes
    // precedence over them.
    return (mSustainDown && KnobOn(222)) || mRepeatState || isFxActive(10);
}

bool CQBEngine::isPullOff() const
{
    // Vantorix solo mode ignores knob 227 and listens to the Joystick mode's own switch instead;
    // the state flag and effect 7 count in both cases.
    const bool pullOff = PlayMode() == kModeVantorixSolo ? mPullOffState || mJsPullOff || isFxActive(7)
                                                         : KnobOn(227) || mPullOffState || isFxActive(7);
    return pullOff && !isNoteOffRepeat();
}

bool CQBEngine::isGlissJump() const
{
    const bool gliss = KnobOn(233) || (KnobOn(238) && mGlissPedalState) || mGlissState || isFxActive(8);
    return gliss && !isNoteOffRepeat();
}

bool CQBEngine::isMuteOnVelo() const
{
    return KnobOn(224) || mMuteOnVeloState || isFxActive(35);
}

int CQBEngine::muteOnVeloVal() const
{
    // While effect 35 is on its first parameter is the threshold, even if knob 224 is on as well.
    return isFxActive(35) ? mFx[35].par[0] : static_cast<int>(Knob(225));
}

bool CQBEngine::isSpecialMuted(int velocity) const
{
    // The threshold itself is muted: at 40, velocity 40 is muted and 41 is not. Knob 671 mutes at
    // any velocity, but only while the sustain is up.
    return (KnobOn(671) && !mSustainDown) || (isMuteOnVelo() && muteOnVeloVal() >= velocity);
}

bool CQBEngine::isDampedOnVelo(int key) const
{
    if (key < 0 || key >= kKeys)
        return false;
    return (KnobOn(301) || mDampState) && gKeys[key].velocity <= Knob(302);
}

bool CQBEngine::isHarmOnVelo() const
{
    return KnobOn(250) || mHarmOnVeloState;
}

bool CQBEngine::isHumanizeMuteAllowed(int x) const
{
    // Any one of these effects being on rules out the humanized mute before x is looked at.
    for (int fx : {8, 9, 13, 14, 15, 16, 17, 18, 19, 20})
        if (isFxActive(fx))
            return false;
    // Of the non-negative values, 0, 1, 5 and 6 pass, while 2 to 4 and everything from 7 up do
    // not.
    return x <= 1 || x == 5 || x == 6;
}

bool CQBEngine::isLHup() const
{
    return mLHCount == 0 && !mLHPending && !mLHHold;
}

int CQBEngine::testingStrumDir(int key)
{
    // Handled apart because 96 is a multiple of 12 and the table would give it 1.
    if (key == 96)
        return -1;
    static constexpr int kDir[12] = {1, 1, -1, -1, 1, -1, 1, 1, -1, -1, 1, 1};
    // The direction repeats every octave: key 98 gives index 2 and so -1. Adding 12 before the
    // second remainder keeps a negative key inside the table.
    return kDir[((key % 12) + 12) % 12];
}

bool CQBEngine::getPositionAuto() const
{
    // Effect 30 and Vantorix solo mode both override the knob.
    if (isFxActive(30) || PlayMode() == kModeVantorixSolo)
        return false;
    return KnobOn(191);
}

bool CQBEngine::isAdvancedSolo() const
{
    return isStrokeOnSelect() && KnobOn(157);
}

int CQBEngine::rVoice(int n) const
{
    // Values up to 12 pass unchanged, so 12 stays 12 while 13 becomes 1 and 24 becomes 0.
    if (n > 12)
        n %= 12;
    return gStrings(n) + 1;
}

int CQBEngine::random_value(int n)
{
    // The 31-bit linear congruential sequence of the C library's simplest rand(), so the
    // formulas built on rand()'s range hold; a member, since rand() takes a lock.
    mRandom = (mRandom * 1103515245u + 12345u) & 0x7FFFFFFFu;
    // The product is formed in 64 bits because it would overflow 32. A state of 1073741824 with n
    // = 10 gives 5. The top state, 2147483647, gives n itself, so a caller using the result as an
    // index must allow for n as well as 0.
    return static_cast<int>(static_cast<int64_t>(mRandom) * n / 2147483647);
}

const char* CQBEngine::pitch2note(int pitch)
{
    static constexpr const char* kNames[12]
        = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Pitch 61 gives index 1, "C#"; pitch -1 gives 11, "B".
    return kNames[((pitch % 12) + 12) % 12];
}

const char* CQBEngine::pitch2octave(int pitch)
{
    static constexpr const char* kOctaves[10] = {"-2", "-1", "0", "1", "2", "3", "4", "5", "6", "7"};
    // Pitch 60 gives index 5, "3". The double remainder keeps the index within the ten names for
    // any pitch, so pitch 120 starts again at "-2".
    return kOctaves[(((pitch / 12) % 10) + 10) % 10];
}
