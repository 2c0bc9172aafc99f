#pragma once
// The guitar knobs the chord constructor reads, by number (the knob table in
// GuitarKnobTable.cpp gives their ids, ranges and defaults), and its knob read.
#include "guitar/ChordConstructor.h"
#include "guitar/GuitarKnobs.h"

namespace ck {

inline constexpr long kKbdLeft = 76; // the keyboard's lowest key
inline constexpr long kKbdRight = 77;
inline constexpr long kChordMode = 99; // MPcs: the chord mode of held keys
inline constexpr long kMelodyPitch = 128; // mlps
inline constexpr long kMelodyWindow = 129; // mlpd
inline constexpr long kMelodyLow = 130; // MLlo: the lowest melody pitch
inline constexpr long kBassLowest = 131; // bslo
inline constexpr long kChordBass = 155; // ccbs: a low key is the chord's bass
inline constexpr long kChordPosition = 194; // ChPo: 1..4, 5 automatic
inline constexpr long kChordPositionBase = 195; // ChPO
inline constexpr long kFixedShape = 200; // PFsm
inline constexpr long kLegato = 201; // PFlg
inline constexpr long kCheckSpan = 217; // cccs
inline constexpr long kCheckSpread = 218; // cccr
inline constexpr long kCheckThree = 219; // cccv
inline constexpr long kBaritone = 249; // Br8M
inline constexpr long kHarmonyMemory = 360; // hmam
inline constexpr long kAutoChordOn = 361; // lhhr
inline constexpr long kJoystickMode = 363; // mdjs
inline constexpr long kPlayMode = 364; // mdsl
inline constexpr long kIntervalMode = 367; // intm
inline constexpr long kBassMode = 375; // bsmd
inline constexpr long kBassDown = 377; // bstr
inline constexpr long kBassLegato = 379; // bslg
inline constexpr long kLegatoOctaves = 380; // lg+
inline constexpr long kLegatoBass = 381; // nwlg
inline constexpr long kTwoKeys = 394; // mon2
inline constexpr long kAddVoices = 601; // admd: 1 four, 2 five, 3 six voices
inline constexpr long kAddRules = 602; // advn
inline constexpr long kExtraDrops = 603; // voad
inline constexpr long kBassRange = 604; // bsrg
inline constexpr long kBassAdd = 605; // bsad
inline constexpr long kRange = 606; // rnge
inline constexpr long kAlteredFifth = 607; // vcb5: 1 fl5, 2 sh11
inline constexpr long kCrossRelease = 609; // vccr
inline constexpr long kCrossInterval = 610; // crvl
inline constexpr long kAutoInvLow = 611; // ainl
inline constexpr long kAutoInvHigh = 612; // ainr
inline constexpr long kSeventhForFifth = 613; // vcD7
inline constexpr long kSeventhDoubling = 614; // vcd7
inline constexpr long kFifthReading = 615; // vcd5
inline constexpr long kCloseThird = 616; // vcd3
inline constexpr long kAlwaysBass = 617; // albs
inline constexpr long kAutoChordCount = 1712; // acln
inline constexpr long kAutoChordNote1 = 1713; // ac1 .. ac6 (1713..1718)

} // namespace ck

inline long CChordConstructor::K(long id) const
{
    return mOverrideCount == 0 && mKnobs ? mKnobs->Get(id) : KOverridden(id);
}

inline bool CChordConstructor::KOn(long id) const
{
    return K(id) != 0;
}
