#pragma once
// CChordConstructor turns what the left hand holds, or a chord known by name, into the
// voices of a guitar chord: which pitches sound, which is root, bass and top, which held
// key each comes from, and which chord (type, root, bass, position) they were read as.
// The performance engine keeps three (the chord being played, the one the solo keys
// follow, a saved copy), every CChord embeds one, and the Joystick performers keep their
// own. It reads its settings from the guitar knob set when it needs them and asks its
// engine, when it has one, through IChordHost (ChordHost.h).
//
// The class is split over files by what a reader looks for:
//   ChordRecognition.cpp  chord types from held keys: the pitch-class lookup, octave-folded
//                         matching and voicing choice, one-finger chords, the analysis of a
//                         voiced chord, unisons, the sorts
//   ChordConstructor.cpp  state, and the chord made from held keys (new or legato)
//   ChordPlacement.cpp    chord position, melody pitch and ranges, the bass of a chord
//                         value, inversions, automatic inversion, legato voice leading,
//                         interval modes and the auto chord
//   ChordRules.cpp        the voicing rules by neighbour intervals and voice editing
//   ChordAddRules.cpp     the add-mode rules that rebuild three to five keys
//   ChordValues.cpp       chord values, table and one-finger chords voiced and spelled
// The tables the routines read are in ChordTypes.h.
//
// Every array is fixed (kChordLen entries) and nothing allocates, so chords are made on
// the audio thread. A voice array is kept sorted from the highest pitch (index 0) down.
//
// Thread roles: a constructor belongs to the engine, chord value or performer that owns
// it and is used on one thread at a time: the audio thread [audio] for the engine's and
// the performers'; Init, setKnobs and setEngine also [control] before playing starts.
#include "guitar/ChordHost.h"
#include "guitar/Config.h"

#include <cstdint>

class CChord;
class CGuitarKnobs;
class COctaveNote;

// One voice of a chord.
struct VoiceT {
    int16_t pitch = -1; // -1: a blank or released voice
    int16_t prevPitch = -1; // the pitch before a legato change released it
    int16_t origin = 0; // 1 from a held key, -1 generated from a table or a rule
    int16_t keyIndex = -1; // the held key it sounds
    int16_t shift = 0; // semitones moved from the pitch it was made with
    int16_t order = -1; // rank after the first sort (0 = highest); -1 added later
    int16_t added = 0; // 1 a bass voice added below the chord, 2 one also announced as the bass
    int16_t stringTag = -1; // the engine's mark of the voice's string or slot
};

// One held chord key.
struct ChordT {
    int16_t pitch = -1;
    int16_t voiceLink = -1; // the voice that sounds this key
    int16_t excluded = 0; // not voiced
    int16_t active = 0; // takes part in the chord
    int16_t velocity = 0; // kept by the engine
    int16_t held = 0; // kept sounding by the chord hold
    int16_t newKey = 0; // 0 old, 1 pressed since the last chord, 2 taken into the chord being made
    int16_t pressCount = 0; // outstanding presses, kept by the engine
};

using AutoChordT = int16_t;
// A chord mode, as the voicing style of a chord value.
using VoicingT = short;

// The constructor's state: what a copy of a voiced chord carries.
struct ChordConstructorState {
    static constexpr int kLen = guitar::config::kChordLen;
    static constexpr int CHORD_LEN = kLen; // keys and voices at most

    int16_t mEngineFlags[3] = {0, 0, 0}; // the engine's flags for the chord being played
    int16_t mAutoChordUsed = 0;
    int16_t mRuleFlag = 0;
    int16_t mDroppedVoices = 0;
    int16_t mRootPitch = -1;
    int16_t mBassPitch = -1; // a separate (slash) bass, -1 when the bass is the root
    int16_t mTopPitch = -1;
    int16_t mRootHint = -1;
    int16_t mAddedBassPitch = -1;
    int16_t mFixedLow = -1;
    int16_t mFixedTop = -1;
    int16_t mFixedInnerCount = 0;
    int16_t mFixedInner[kLen] = {};
    int16_t mChanged = 0; // the chord just made differs from the previous one
    int16_t mHighestKey = -1;
    int16_t mType = -1; // the recognised chord
    int16_t mRoot = 0;
    int16_t mBass = -1;
    int16_t mPosition = 0;
    // Kept for the chord display with the recognised chord: root and bass accidentals and
    // the display's update value.
    int16_t mSign = 0;
    int16_t mBassSign = 0;
    int16_t mUpdate = 0;
    ChordT gChord[kLen];
    int16_t mLastMelody = -1;
    VoiceT gVoices[kLen];
    int16_t gVoicesLen = 0;
    int32_t mStrings[kLen];
    int16_t mBassNote = -1;
    int16_t mNewKeys = 0;
    int16_t mFresh = 1;
    int16_t mReleaseTop = 0;
    int16_t mHeldCount = 0;
    int16_t mAddRuleResult = 0;
    int16_t mBassVoice1 = -1;
    int16_t mBassVoice2 = -1;
    int16_t mLegatoLimit = 0;
    int16_t gChordLen = 0;
    int16_t mKeepVoicing = 0;
    int16_t mLowerSmall = 0;
    int16_t mKeyMemoryLen = 1;
    int16_t mHarmonyMemoryLen = 1;
    int16_t mAutoChordShift = -24;
    int16_t mKeyMemory[kLen] = {48};
    int16_t mHarmonyMemory[kLen] = {48};
    int16_t mRangeTop = -1;
    VoiceT mRemovedVoice;
    int16_t mRemovedFlag = 0;
    int16_t mBassNoteShift = 0;
    AutoChordT mAutoChord[kLen] = {48};
    int16_t mAutoChordLen = 1;
    int16_t mAutoChordSorted = 1;
    int16_t mPrevVoices[kLen] = {};
    int16_t mPrevVoicesLen = 0;
    int16_t mPrevRoot = -1;
};

class CChordConstructor : public ChordConstructorState {
public:
    // The result class of the voicing analysis (findChordType).
    enum ChordSubType : int16_t {
        kSubNone = 0,
        kSubMinor = 1,
        kSubMajor = 2,
        kSubSus = 3,
        kSubDim = 4,
        kSubAug = 5,
        kSubFlatFifth = 6,
        kSubSharpFifth = 7,
        kSubSixth = 8,
        kSubNoFifth = 9,
        kSubShape10 = 10,
        kSubShape11 = 11,
        kSubShape12 = 12,
    };
    // A new key of a legato change.
    struct Chord1T {
        int16_t pitch;
        int16_t unused;
        int16_t keyIndex;
    };
    // A voice by its order, and by the pitch of its key.
    struct IndiT {
        int16_t order;
        int16_t voice;
    };
    struct Ind1T {
        int16_t sortPitch;
        int16_t voice;
    };
    // The interval test of the octave-folded matching: testChord1 (intervals only) or
    // testChord (intervals, then a voicing chosen by its top note; needs a constructor).
    using ChordTestFn
        = short (*)(CChordConstructor* c, const VoiceT* voices, short t, bool firstPass, short lo, short hi,
            short root, short direction, short& type, short& row, short& distance, short& basePitch);

    // Unset, then Init(true).
    CChordConstructor();
    // The other's state without its knob set and engine (as operator=).
    CChordConstructor(const CChordConstructor& other);
    // The whole state except the knob set and the engine; arrays up to their counts.
    CChordConstructor& operator=(const CChordConstructor& other);

    // Back to no chord; full also forgets the previous chord and the engine flags.
    void Init(bool full);
    void setKnobs(CGuitarKnobs* knobs) { mKnobs = knobs; }
    CGuitarKnobs* knobs() const { return mKnobs; }
    void setEngine(IChordHost* engine) { mEngine = engine; }
    // A knob value this constructor reads instead of the knob set's, for one voicing
    // (the chord set's own knobs stay as the player set them); at most two at a time.
    void overrideKnob(long id, long value);
    void clearKnobOverrides() { mOverrideCount = 0; }
    IChordHost* engine() const { return mEngine; }

    // --- Chords from held keys (ChordConstructor.cpp) -----------------------------------
    // Voices the held keys, new or by legato, and tracks whether the chord changed: 1 for
    // a changed chord (0 for an unchanged one when finish is set and the play mode is
    // not 0), 0 after a legato change. mode -1 takes knob 99. [audio]
    short makeChord(short key, short mode, bool keepOrder, short direction, short bassPitch, bool noSmart,
        short rootHint, bool finish);
    void makeNewChord(short key, short mode, bool keepOrder, short direction, short bassPitch, bool noSmart);
    void setBassNote(short pitch, short shift)
    {
        mBassNote = pitch;
        mBassNoteShift = shift;
    }
    void doChangePreset();
    void cleanStrings();

    // --- Chord values, table chords, spelling (ChordValues.cpp) -------------------------
    // Voices a chord value and writes the result back into it. [audio]
    void makeChord(CChord& chord, short direction, short melody, VoicingT style, int tries);
    void makeChordAddBass(short root, short type, short bassPitch, bool dropKey, bool addBass);
    short makeChordFromOneNote();
    short makeChordFromTwoNotes(short mode, short direction);
    void countRootBassMelody(
        CChord& chord, short root, short bass, bool sameAsRoot, int rootSign, int bassSign);
    void SetEnchPitch(short pitch, CChord& chord) const;
    void setChordInput(short type, short row, short top, short melody);
    void GetNotes(short* pitches, short& count, COctaveNote& root, COctaveNote& bass) const;
    bool checkChord(const CChord& chord) const;
    // Inverts a voicing held as keys sorted high to low: 1 lowest key to the top, -1 top
    // key to the bottom; false when the moved key would leave 0..127.
    static bool rotate(ChordT* keys, short n, short direction);

    // --- Recognition (ChordRecognition.cpp) --------------------------------------------
    static short findSmartChordType(short n, VoiceT* voices, short& type, short& root);
    static bool findOctaveChordType(CChordConstructor* c, short& n, VoiceT* voices, short& innerCount,
        short& octaveTop, short& lowest, short& type, short& row, short& basePitch, short& root,
        short& direction, short mode, ChordTestFn test);
    static short testChord1(CChordConstructor* c, const VoiceT* voices, short t, bool firstPass, short lo,
        short hi, short root, short direction, short& type, short& row, short& distance, short& basePitch);
    static short testChord(CChordConstructor* c, const VoiceT* voices, short t, bool firstPass, short lo,
        short hi, short root, short direction, short& type, short& row, short& distance, short& basePitch);
    // An entry of the one-finger table, or with typeNumbers its chord type; -1 for no keys.
    short findOneFingerChordType(short n, const VoiceT* voices, bool typeNumbers, bool baritone) const;
    // The bass code (1..7) of a voiced chord read from index start, 0 for no known shape.
    short findChordType(short& root, short& third, short& fifth, short& seventh, short& d0, short& d1,
        short& d2, short& start, VoiceT* voices, short n, short& sub);
    short findChordType(short start);
    static bool removePrimas(short& n, VoiceT* voices, VoiceT& removed);
    static void mysort5(short n, VoiceT* voices);
    static void mysort2(short n, ChordT* keys);
    void mysort() { mysort5(gVoicesLen, gVoices); }
    static void mysort1(short n, Chord1T* keys);
    static void mysort3(short n, IndiT* list);
    static void mysort4(short n, Ind1T* list);

    // --- Placement, legato, intervals, auto chord (ChordPlacement.cpp) -----------------
    static short transUnder(short x, short limit);
    // The root's pitch class placed at the top of the bass range (the highest pitch of
    // that class not above getBassRange()). [any]
    short TransToBass(int root) const;
    short transUnderNE(short x, short limit) const;
    short getChordPos() const;
    short getMelodyPos() const;
    short BassLow() const;
    short getBassLow() const;
    short getBassRange() const;
    bool inRange(short pitch) const;
    short getMaxVoices(short top) const;
    void countBass(CChord& chord, short top, bool styleIsZero, short& bassPitch, bool& sameAsRoot,
        bool& noBassNote) const;
    void countInversion(
        short type, short rootClass, short direction, short target, short& top, short& row) const;
    static void countNearest(short ref, short pitch, short& above, short& below, short& aboveRow,
        short& belowRow, short row, short direction);
    void autoInverseChord();
    void makeLegatoChord();
    void setLegatoVoice(short voice, const Chord1T& key);
    void applyInterval();
    void saveAC();
    void ACSort();
    void getAutoCh(AutoChordT*& notes, short& count);

    // --- Voicing rules and voice editing (ChordRules.cpp) ------------------------------
    void applyChordRules(short mode, short& ruleId, short& out2, short& out3, short& out4);
    short transvoice(short i, short delta, short n, VoiceT* voices) const;
    short transvoice(short i, short delta) { return transvoice(i, delta, gVoicesLen, gVoices); }
    bool addvoice(
        short pitch, short shift, bool force, short& n, VoiceT* voices, bool linkKeys, short& index);
    bool addvoice(short pitch, short shift, bool force, short& index)
    {
        return addvoice(pitch, shift, force, gVoicesLen, gVoices, true, index);
    }
    void changeVoice(short pitch, const VoiceT& replacement, bool exact);
    void insertBlankVoice(short at);
    void deletevoice(short i) { deletevoice(i, gVoicesLen, gVoices); }
    static void deletevoice(short i, short& n, VoiceT* voices);
    static void deleteFindEl(short voice, IndiT* list, short& n);
    static void transUnder(VoiceT& voice, short limit);

    // --- Add-mode rules (ChordAddRules.cpp) ---------------------------------------------
    short applyNewAddRule(short mode, short& out1, short& out2, short& out3);

private:
    // A knob's value; a constructor without a knob set reads the table's defaults.
    // Inline (ChordKnobs.h): a chord reads several dozen.
    inline long K(long id) const;
    long KOverridden(long id) const;
    inline bool KOn(long id) const;
    // The limit the add rules put on the playable range (valid while mRangeTop is set).
    short RangeLimit() const;
    // Every voice down to the key links: keys unlinked, then each voice links its key.
    void LinkKeys();
    // A voice made from a table or a rule: no key, no order.
    static VoiceT Generated(short pitch, short shift);
    // The add rules' steps after the analysis (ChordAddRules.cpp).
    struct AddRuleState;
    short RebuildForAddRules(AddRuleState& st);
    void BringSeventhBack(AddRuleState& st);
    void FinishAddRules(AddRuleState& st);

    CGuitarKnobs* mKnobs = nullptr;
    IChordHost* mEngine = nullptr;
    struct KnobOverrideT {
        long id = 0;
        long value = 0;
    };
    KnobOverrideT mOverrides[2];
    int mOverrideCount = 0;
};
