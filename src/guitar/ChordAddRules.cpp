// The add-mode rules: three to five held keys rebuilt into a guitar chord of four, five
// or six voices. The keys are folded into one octave under the top note and analysed
// (findChordType); the root goes into the bass range with a fifth and octave doublings
// above it, a seventh or an altered fifth taken out for the analysis comes back in place
// of a doubling, and the root pitch is fixed last. The rules work on a copy of the voices
// and write it back only when they rebuild the chord; when they decline, the chord rules
// voice the keys instead.
#include "guitar/ChordConstructor.h"
#include "guitar/ChordKnobs.h"
#include "guitar/ChordPitch.h"

#include <initializer_list>
#include <utility>

using chordpitch::Above;
using chordpitch::OneOf;
using chordpitch::PitchClass;

// State that the stages of one applyNewAddRule call pass on. r, t, f and sv are indexes into the
// voice array, -1 when that tone is absent, and s is the index where the analysed chord starts;
// voices before it lie above the chord. sub and code change with each analysis, while sub0 and
// code0 hold the early reading that later stages branch on.
struct CChordConstructor::AddRuleState {
    short mode = 0;
    // The working copy and its latest analysis.
    VoiceT W[kLen];
    short wn = 0;
    short r = -1, t = -1, f = -1, sv = -1, code = 0, sub = 0, s = 0;
    // The copy taken after the analysis, with its chord tones.
    VoiceT W2[kLen];
    short r2 = -1, t2 = -1, f2 = -1, sv2 = -1;
    short sub0 = 0, code0 = 0;
    bool movedVoice = false; // voice 1 moved down for a chord without its fifth
    bool seventhRemoved = false;
    bool reread = false; // read a semitone higher
    int keptClass = -1; // the voice class the re-reading kept
    bool dimWithTop4 = false; // a diminished triad under a top a third above
    bool bassRootAdded = false;
    bool thirdAdded = false;
    // m1 is the alteration, in semitones, given back to the highest fifth at the end, m2 the one
    // for its doublings. T is the number of voices wanted from s on.
    short m1 = 0, m2 = 0, T = 0;
    short F5 = 0;
};

// Returns 1 with out1 to out3 set to code0, sub0 and T, or 0 with all three zero. Until the last
// decline, voice edits go to W alone, so gVoices still holds the keys for applyChordRules.
short CChordConstructor::applyNewAddRule(short mode, short& out1, short& out2, short& out3)
{
    out1 = out2 = out3 = 0;
    if (!OneOf(mode, {0, 2, 3, 4, 5, 6, 8}) || gVoicesLen < 3 || gVoicesLen > 5)
        return 0;
    AddRuleState st;
    st.mode = mode;
    VoiceT* W = st.W;
    // 2: every voice under the top note, unisons out.
    st.wn = gVoicesLen;
    for (int i = 0; i < st.wn; ++i)
        W[i] = gVoices[i];
    for (int i = 1; i < st.wn; ++i)
        transUnder(W[i], W[0].pitch);
    mysort5(st.wn, W);
    // A key doubled at the octave becomes a unison after the folding. The voice taken out is kept,
    // and the flag tells makeNewChord to hand its key to a voice that the rules add.
    const bool removed = removePrimas(st.wn, W, mRemovedVoice);
    mRemovedFlag = removed ? 1 : 0;
    auto decline = [&]() -> short {
        mRemovedFlag = 0; // the chord's own voices keep every key
        return 0;
    };
    // The sort comes first because r, t, f and sv are indexes into W. Changing a pitch or the
    // count in W makes them stale, so each edit below is followed by another analysis.
    auto analyse = [&]() {
        mysort5(st.wn, W);
        short d0, d1, d2;
        st.code = findChordType(st.r, st.t, st.f, st.sv, d0, d1, d2, st.s, W, st.wn, st.sub);
        return st.code != 0;
    };
    auto top2 = [&]() { return st.wn > 1 ? W[0].pitch - W[1].pitch : 0; };

    // 3-5: the analysis.
    st.s = 0;
    analyse();
    if (removed && (st.sub == kSubShape11 || st.sub == kSubShape12))
        return decline();
    // This keeps the reading of the whole set even when it failed; only the minor case below
    // replaces it. sub0 and code0 can therefore come from different analyses.
    st.sub0 = st.sub;
    if (st.code == 0 && st.wn == 4) {
        // The top voice may be a melody note over the chord.
        st.s = 1;
        analyse();
        if (st.code == 0 || (st.sub == kSubNoFifth && removed)
            || (st.sub == kSubSus && (st.code != 1 || !OneOf(top2(), {3, 4})))
            || (st.sub == kSubDim && top2() == 2))
            return decline();
        st.code0 = st.code;
        st.dimWithTop4 = st.sub == kSubDim && st.code == 1 && top2() == 4;
        const long playMode = K(ck::kPlayMode);
        const bool fifthReading = KOn(ck::kFifthReading) || playMode == 5
            || (playMode == 7 && K(ck::kJoystickMode) == 3) || playMode == 8;
        const int topOverLowest = W[0].pitch - W[3].pitch;
        if (st.sub == kSubDim && !st.dimWithTop4) {
            // A diminished reading is taken a semitone higher, around one kept voice.
            int kept = st.t;
            // A root hint found among the voices picks the kept voice in place of the third, and
            // setting s to 0 takes the top voice back into the analysis.
            if (mRootHint != -1 && top2() == 3) {
                for (int i = 0; i < 4 && i < st.wn; ++i)
                    if (PitchClass(W[i].pitch) == PitchClass(mRootHint)) {
                        kept = i;
                        st.s = 0;
                        break;
                    }
            }
            if (kept < 0)
                kept = st.wn - 1;
            st.keptClass = PitchClass(W[kept].pitch);
            for (int i = 0; i < st.wn; ++i)
                if (i != kept) {
                    W[i].pitch = static_cast<int16_t>(W[i].pitch + 1);
                    // Pitch and shift move together, so pitch minus shift still gives the key's
                    // own pitch. makeNewChord relies on that when it hands keys from one voice to
                    // another.
                    W[i].shift = static_cast<int16_t>(W[i].shift + 1);
                }
            st.reread = true;
            if (!analyse())
                return decline();
        } else if (st.code == 1 && st.sub == kSubMinor && top2() == 4) {
            st.sub0 = kSubMinor;
        } else if (fifthReading && st.code == 1 && (st.sub == kSubMinor || st.sub == kSubMajor)
            && (st.sub == kSubMajor ? topOverLowest == 11 : OneOf(topOverLowest, {10, 11}))) {
            // taken as it stands
        } else if (st.sub == kSubNoFifth && top2() > 2
            && !(Above(W[st.r].pitch, W[st.t].pitch) == 4 && top2() == 3)) {
            // taken as it stands
        } else {
            // A missing fifth with a gap over 2 gets here only when the third is major and the gap
            // is 3; the branch above takes the rest. The flag later blocks the seventh doubling.
            st.movedVoice = st.sub == kSubNoFifth && top2() > 2;
            transvoice(1, -12, st.wn, W);
            if (!analyse())
                return decline();
        }
    } else {
        st.code0 = st.code;
        if (st.code0 == 0)
            return decline();
    }
    for (int i = 0; i < st.wn; ++i)
        st.W2[i] = W[i];
    // The indexes are saved with W2 because W now loses its seventh and altered fifth, while later
    // stages still need the intervals as read. After a re-reading W2 holds the raised pitches.
    st.r2 = st.r;
    st.t2 = st.t;
    st.f2 = st.f;
    st.sv2 = st.sv;

    // 6-7: a four-note chord with its fifth made perfect and its seventh taken out.
    if (st.wn - st.s == 4) {
        switch (st.sub) {
        case kSubFlatFifth:
        case kSubSharpFifth: {
            // A flat fifth at 66 over a root of 60 gives m1 = -1: it is analysed and doubled as
            // 67, and FinishAddRules returns the highest fifth to 66. With both set the lower
            // doublings follow; otherwise m2 = 0 leaves them perfect.
            const bool both = K(ck::kAlteredFifth) == 1 || (st.sub0 == kSubFlatFifth && st.code0 == 4);
            st.m1 = st.sub == kSubFlatFifth ? -1 : 1;
            st.m2 = both ? st.m1 : 0;
            break;
        }
        case kSubSixth:
            st.m1 = 2;
            break;
        case kSubDim:
        case kSubShape12:
            st.m1 = st.m2 = -1;
            break;
        case kSubShape11:
            st.m1 = 1;
            st.m2 = -1;
            break;
        default:
            break;
        }
        if (OneOf(st.sub, {kSubFlatFifth, kSubSharpFifth, kSubSixth}))
            mRuleFlag = 1;
        if (st.f >= 0) {
            W[st.f].pitch = static_cast<int16_t>(W[st.f].pitch - st.m1);
            W[st.f].shift = static_cast<int16_t>(W[st.f].shift - st.m1);
        }
        // A seventh on top has to go on sounding as the top note, so it is stepped over instead of
        // deleted, and nothing needs bringing back.
        if (st.sv == 0) {
            ++st.s;
        } else if (st.sv > 0) {
            deletevoice(st.sv, st.wn, W);
            st.seventhRemoved = true;
        }
        if (!analyse())
            return decline();
    }
    // 8: a chord without its fifth gets one.
    if (st.sub == kSubNoFifth && st.r >= 0 && st.sv >= 0) {
        // The missing fifth is placed under the seventh. When the seventh is on top, the fifth
        // enters as an extra voice an octave lower; otherwise it takes over the seventh's voice,
        // and W2 keeps the seventh for BringSeventhBack.
        const short fifth = transUnder(static_cast<short>(W[st.r].pitch + 7), W[st.sv].pitch);
        if (st.sv == 0) {
            st.s = 1;
            short index;
            addvoice(static_cast<short>(fifth - 12), 0, true, st.wn, W, false, index);
        } else {
            VoiceT& v = W[st.sv];
            // The shift is worked out from the old pitch, so it has to be set before the pitch is.
            v.shift = static_cast<int16_t>(v.shift + fifth - v.pitch);
            v.pitch = fifth;
            v.keyIndex = -1;
            v.order = -1;
            st.seventhRemoved = true;
        }
        if (!analyse())
            return decline();
    }
    // RebuildForAddRules reads the voice at s + 2, so at least three voices must remain from s on.
    if (st.r < 0 || st.s + 2 >= st.wn)
        return decline();

    // 9-10: the target size, measured in the range below the analysed chord.
    if (st.s >= gVoicesLen)
        return decline();
    mRangeTop = gVoices[st.s].pitch;
    const long voicesWanted = K(ck::kAddVoices);
    // Knob values 1 to 3 ask for 4 to 6 voices, other values for as many as there are keys. With
    // value 3, a separate low bass, one note over the chord and no held strings, T is 6 - 1 - 1 =
    // 4 before the cap.
    int T = voicesWanted >= 1 && voicesWanted <= 3 ? static_cast<int>(voicesWanted) + 3 : gVoicesLen;
    if (mBassNote != -1 && mBassNote + K(ck::kBassAdd) < gVoices[0].pitch)
        --T;
    if (gVoicesLen + mHeldCount < 7)
        T -= mHeldCount;
    T -= st.s;
    if (T > getMaxVoices(mRangeTop))
        T = getMaxVoices(mRangeTop);
    st.T = static_cast<short>(T);
    out1 = st.code0;
    out2 = st.sub0;
    out3 = st.T;

    if (!(T == 3 && T + st.s == gVoicesLen)) {
        RebuildForAddRules(st);
        BringSeventhBack(st);
    }
    FinishAddRules(st);
    return 1;
}

short CChordConstructor::RebuildForAddRules(AddRuleState& st)
{
    gVoicesLen = st.wn;
    for (int i = 0; i < st.wn; ++i)
        gVoices[i] = st.W[i];
    const short s = st.s;
    const short rootPitch = gVoices[st.r].pitch;
    st.F5 = st.f >= 0 ? gVoices[st.f].pitch : static_cast<short>(rootPitch + 7);
    // With B at 48 and the fifth at 67, X is 43, and X + 12 = 55 is the fifth just over the bass
    // root. L is read before anything is added and shows how much room there is below the chord.
    const short B = transUnderNE(rootPitch, getBassRange());
    const short X = transUnderNE(st.F5, B);
    const short L = gVoices[s + 2].pitch;
    auto add = [&](int pitch) {
        short index;
        return addvoice(static_cast<short>(pitch), 0, false, index);
    };
    auto lowest = [&] { return gVoices[gVoicesLen - 1].pitch; };
    auto drop = [&](int i) { return transvoice(static_cast<short>(i), -12) == 0; };
    auto removeAt = [&](int a, int b) {
        // Higher index first, so the other keeps its place.
        if (a < b)
            std::swap(a, b);
        if (a >= 0 && a < gVoicesLen)
            deletevoice(static_cast<short>(a));
        if (b >= 0 && b != a && b < gVoicesLen)
            deletevoice(static_cast<short>(b));
    };

    switch (st.T) {
    case 1:
        // The voice at index 0 is spared: when the third or the fifth is on top, the root goes in
        // its place.
        removeAt(st.t <= 0 ? st.r : st.t, st.f == 0 ? st.r : st.f);
        break;
    case 2:
        removeAt(st.t <= 0 ? st.f : st.t, -1);
        break;
    case 4: {
        bool added = B < lowest() && add(B);
        if (!added && X + 12 < L)
            add(X + 12);
        // A hole wider than an octave is filled from the chord. In 72 67 64 48 the gap is 64 - 48
        // = 16, so 67 drops to 55.
        if (s + 3 < gVoicesLen && gVoices[s + 2].pitch - gVoices[s + 3].pitch > 12)
            drop(s + 1);
        break;
    }
    case 5: {
        if (B < lowest())
            st.bassRootAdded = add(B);
        // g is the room between the fifth over the bass root and L. For 67 64 60 with B = 48 it is
        // 60 - 43 - 12 = 5, and adding 55 gives 67 64 60 55 48. At zero or less that fifth has no
        // room, and the one below the bass root is used.
        const int g = L - X - 12;
        if (L <= X + 12) {
            add(X);
        } else if (g > 0 && g < 12 && st.code == 3 && B + 12 < L) {
            transvoice(static_cast<short>(s + 1), static_cast<short>(X + 12 - gVoices[s + 1].pitch));
            add(B + 12);
        } else if (g > 0 && g < 12) {
            add(X + 12);
        } else if (g == 12 || (g > 12 && st.code == 1)) {
            add(X + 12);
            drop(s + 1);
        } else if (g > 12) {
            add(B + 12);
            if (L - B - 12 > 11)
                drop(s + 1);
        }
        break;
    }
    case 6: {
        if (B < lowest())
            add(B);
        // With B = 48, 72 67 64 gains 55 and 60, while 67 64 60 gains 55 and then 43, because 60
        // is already there.
        if (X + 12 < L) {
            add(X + 12);
            if (L > B + 12) {
                add(B + 12);
                if (L - B - 12 > 11)
                    drop(s + 1);
            } else {
                add(X);
            }
        } else {
            add(X);
            add(B - 12);
        }
        const long playMode = K(ck::kPlayMode);
        const bool closeThird = KOn(ck::kCloseThird) || playMode == 5
            || (playMode == 7 && K(ck::kJoystickMode) == 3) || playMode == 8 || gVoices[0].pitch == 64;
        if (gVoicesLen == 5 && st.sub0 != kSubDim && closeThird && st.r2 >= 0) {
            const int root2 = st.W2[st.r2].pitch;
            const int seventh = st.sv2 >= 0 ? Above(root2, st.W2[st.sv2].pitch) : -1;
            const int third = st.t2 >= 0 ? Above(root2, st.W2[st.t2].pitch) : -1;
            const bool shape1 = st.code0 == 5 && st.sub0 == kSubMajor && s == 0 && (seventh == 11 || seventh == 10);
            const bool shape2 = st.sub0 == kSubNoFifth && st.code0 == 6 && seventh == 10 && third == 4;
            if ((st.code0 == 2 && !st.seventhRemoved && s == 0) || shape1 || shape2) {
                if (third >= 0 && third < 5)
                    add(B + third); // a close third above the bass root
                st.thirdAdded = (shape1 || shape2) && seventh == 10;
            }
        }
        break;
    }
    default:
        break;
    }
    mysort();
    return st.T;
}

// The seventh taken out earlier returns in place of a fifth or a root. The knob's cases decide
// first which one gives way, then the size of the chord and the number of roots in it.
void CChordConstructor::BringSeventhBack(AddRuleState& st)
{
    if (st.r2 < 0)
        return;
    const int root2 = st.W2[st.r2].pitch;
    const int topOverRoot = Above(root2, st.W2[0].pitch);
    const int rootOverSeventh = st.sv2 >= 0 ? Above(st.W2[st.sv2].pitch, root2) : -1;
    const int thirdOverRoot = st.t2 >= 0 ? Above(root2, st.W2[st.t2].pitch) : -1;
    auto rootClassBelowTop = [&] {
        int count = 0;
        for (int i = 1; i < gVoicesLen; ++i)
            count += PitchClass(gVoices[i].pitch) == PitchClass(root2);
        return count;
    };

    if (st.seventhRemoved && st.sv2 >= 0) {
        bool fifth = false;
        if (st.sub0 == kSubShape10) {
            fifth = st.code0 == 4;
        } else {
            bool decided = false;
            if (KOn(ck::kSeventhForFifth)) {
                const bool wanted = (st.code0 == 4 && OneOf(st.sub0, {1, 2, 3, 6, 7}))
                    || (st.code0 == 4 && st.sub0 == kSubNoFifth && topOverRoot <= 3)
                    || (st.sub0 == kSubNoFifth && st.s != 0 && topOverRoot >= 1 && topOverRoot <= 3);
                const bool except = st.r2 == 0 && st.code0 == 4
                    && (rootOverSeventh == 1 || (thirdOverRoot == 3 && rootOverSeventh != 2)
                        || OneOf(st.sub0, {kSubFlatFifth, kSubSharpFifth}));
                if (wanted && !except)
                    decided = fifth = true;
            }
            if (!decided) {
                if (st.thirdAdded || (st.sub0 == kSubNoFifth && st.s != 0 && topOverRoot == 3)) {
                    fifth = true;
                } else if (st.T == 6) {
                    fifth = false;
                } else if (st.T == 5 && st.bassRootAdded) {
                    const bool lowestIsRoot
                        = gVoicesLen > 0 && PitchClass(gVoices[gVoicesLen - 1].pitch) == PitchClass(root2);
                    const bool topIsRoot = gVoicesLen > 0 && PitchClass(gVoices[0].pitch) == PitchClass(root2);
                    fifth = !(lowestIsRoot || !topIsRoot);
                } else {
                    // A single root under the top has to stay, so the fifth gives way instead.
                    fifth = rootClassBelowTop() <= 1;
                }
            }
        }
        if (fifth)
            changeVoice(st.F5, st.W2[st.sv2], false);
        else
            changeVoice(static_cast<short>(root2), st.W2[st.sv2], true);
        mysort();
    }

    // 19: the seventh (or the top) doubled in place of a root doubling.
    if (KOn(ck::kSeventhDoubling) && !st.movedVoice) {
        const bool afterSeventh = st.code0 == 4 && st.seventhRemoved && (rootOverSeventh == 1 || rootOverSeventh == 2);
        const bool underTop = (st.code0 == 1 || (st.code0 == 7 && st.s != 0)) && OneOf(topOverRoot, {10, 11});
        // Requiring more than one root below the top leaves one there after a doubling is
        // replaced.
        if ((afterSeventh || underTop || st.dimWithTop4) && rootClassBelowTop() > 1) {
            VoiceT copy = st.W2[0];
            if (st.seventhRemoved && st.sv2 >= 0 && !st.dimWithTop4)
                copy.pitch = st.W2[st.sv2].pitch;
            copy.shift = 0;
            copy.keyIndex = -1;
            copy.order = -1;
            changeVoice(static_cast<short>(root2), copy, true);
            mysort();
        }
    }
}

// The order counts. Fifths are found by the class F5 had during the rebuild, so they are altered
// before a re-reading is lowered, and the root is chosen and the keys linked only after the last
// sort.
void CChordConstructor::FinishAddRules(AddRuleState& st)
{
    // 20: altered fifths restored, and a semitone re-reading undone.
    if (st.m1 != 0) {
        const int fifthClass = PitchClass(st.F5);
        bool first = true;
        for (int i = 0; i < gVoicesLen; ++i) {
            VoiceT& v = gVoices[i];
            if (PitchClass(v.pitch) != fifthClass)
                continue;
            const short by = first ? st.m1 : st.m2;
            if (!first && st.m2 == 0)
                break;
            v.pitch = static_cast<int16_t>(v.pitch + by);
            v.shift = static_cast<int16_t>(v.shift + by);
            first = false;
        }
        auto fifthOrMoved = [&](int pitch) {
            return PitchClass(pitch) == fifthClass || PitchClass(pitch) == PitchClass(st.F5 + st.m1);
        };
        if (gVoicesLen == 6 && st.sub0 == kSubSharpFifth && st.code0 == 6 && fifthOrMoved(gVoices[5].pitch))
            deletevoice(5);
        else if (gVoicesLen == 6 && st.sub0 == kSubSharpFifth && st.code0 == 4 && fifthOrMoved(gVoices[4].pitch))
            deletevoice(4);
    }
    // Added doublings carry raised pitches too, so every voice outside the kept class comes down:
    // 70 67 64 60 around a kept 60 returns to 69 66 63 60.
    if (st.reread)
        for (int i = 0; i < gVoicesLen; ++i)
            if (PitchClass(gVoices[i].pitch) != st.keptClass) {
                gVoices[i].pitch = static_cast<int16_t>(gVoices[i].pitch - 1);
                gVoices[i].shift = static_cast<int16_t>(gVoices[i].shift - 1);
            }
    mysort();

    // 21: the root pitch.
    if (st.r2 >= 0) {
        const VoiceT& from = st.sub0 == kSubFlatFifth && st.code0 == 4 && st.f2 >= 0 ? st.W2[st.f2] : st.W2[st.r2];
        short root = from.pitch;
        if (st.reread && PitchClass(root) != st.keptClass)
            --root;
        mRootPitch = root;
        const int n = gVoicesLen;
        // The three lowest voices are searched from the bottom for the root's class. If none has
        // it, the pitch taken from W2 stands.
        for (int k = 1; k <= 3 && k <= n; ++k) {
            if (k == 3 && n < 3)
                break;
            if (PitchClass(gVoices[n - k].pitch) == PitchClass(root)) {
                mRootPitch = gVoices[n - k].pitch;
                break;
            }
        }
    }
    mRangeTop = -1;
    LinkKeys();
}
