#pragma once
// Numbers of the guitar knobs the engine code names, and the play modes of knob 364.
// Every setting is a knob of the guitar knob set (GuitarKnobs.h), read when it is needed;
// the names here only keep the numbers in one place.
namespace gk {

inline constexpr long kPosition = 190; // psiS
inline constexpr long kWahController = 307; // WwCT
inline constexpr long kElectricModel = 318; // elmd
inline constexpr long kChordRecognition = 321; // CdRc
inline constexpr long kStoredPlayMode = 362; // mdsL
inline constexpr long kJoystickMode = 363; // mdjs
inline constexpr long kPlayMode = 364; // mdsl

// Effect fx (0..41): the manual switch and its three parameters.
constexpr long FxKnob(int fx, int field)
{
    return 747 + 4L * fx + field;
}
// Controller-effect slot s (0..36), field 0 F effect, 1 O on, 2 T shown state, 3 G
// toggle, 4 D hold, 5 K key plays, 6..8 P Q R parameters.
inline constexpr long kSlotFirst = 918;
inline constexpr int kSlotKnobs = 9;
constexpr long SlotKnob(int slot, int field)
{
    return kSlotFirst + kSlotKnobs * static_cast<long>(slot) + field;
}
enum SlotField {
    kSlotEffect = 0,
    kSlotOn,
    kSlotState,
    kSlotToggle,
    kSlotHold,
    kSlotKeyPlays,
    kSlotP,
    kSlotQ,
    kSlotR
};

// The counts the engines publish: string voices, solo keys, stroke keys down, keys held.
// The engines write them at nearly every key event and react to none of them.
constexpr bool IsPublishedCounter(long id)
{
    return id == 310 || id == 312 || id == 313 || id == 314;
}

// The chord display the engine writes for the editor.
inline constexpr long kShownType = 1830; // chdt
inline constexpr long kShownRoot = 1831; // chdr
inline constexpr long kShownBass = 1832; // chdb
inline constexpr long kShownPosition = 1833; // chdp
inline constexpr long kShownSign = 1834; // chds
inline constexpr long kShownBassSign = 1835; // chdS
inline constexpr long kShownUpdate = 1836; // chdu
inline constexpr long kPatternMode = 1837; // PtMd

} // namespace gk

// Play modes (knob 364).
enum PlayModeT : int {
    kModeChords = 0,
    kModeSolo = 1,
    kModeInterval = 2,
    kModeSmartStrum = 3,
    kModeBassNChord = 4,
    kModeBassNPick = 5,
    kModeDirect = 6,
    kModeVantorix = 7,
    kModeVantorixSolo = 8,
    kModeMidiGuitar = 9,
    kModeDirect2 = 10,
};
