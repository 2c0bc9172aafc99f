#pragma once
// The strummer's commands, the three fixed command sets, and the to-do list of 64-bit
// words in which the controller translation hands commands to the strummer: the command
// in the low 8 bits, the argument shifted left by 8 (its top 8 bits are lost). An empty
// word is all ones.
//
// Thread roles: values and constant tables [any]; a to-do list belongs to its strummer
// [audio] and never grows: a command that finds it full is dropped.
#include "joystick/Config.h"

#include <cstdint>

namespace nsJoyTranslator {

enum enCommands : int {
    cmdNone = 0,
    cmdSetChord = 1, // argument: packed chord (low 32 bits), effective position (high 32)
    cmdStrumDown = 2, // argument 1 when the strum may sound (2 to 13)
    cmdStrumUp = 3,
    cmdSlowStrumDown = 4,
    cmdSlowStrumUp = 5,
    cmdLowFretStrumDown = 6, // low strings with a fret held
    cmdLowFretStrumUp = 7,
    cmdLowStrumDown = 8,
    cmdLowStrumUp = 9,
    cmdMutedStrumDown = 10,
    cmdMutedStrumUp = 11,
    cmdLowMutedStrumDown = 12,
    cmdLowMutedStrumUp = 13,
    cmdStopAll = 14,
    cmdPlayStroke = 15, // argument: stroke code, optionally with the flag 0x80000
    cmdBass = 16,
    cmdAltBass = 17,
    cmdBassHarmonic = 18,
    cmd19 = 19,
    cmdPatternStep = 20, // argument -1 previous, +1 next
    cmd21 = 21,
    cmdSelectStrumMode = 22, // argument 0 to 4
    cmd23 = 23,
    cmd24 = 24,
    cmdPositionShortcut = 26, // argument 1 to 4, no sound
    cmdThirdParam = 27, // argument 0 or 1
    cmdMutedLayer6 = 28,
    cmdStopStroke = 29, // argument: stroke code
    cmdHarmonic17 = 30,
    cmd31 = 31,
    cmdResetToDo = 4096,
};

// A fixed set of commands.
struct CommandSet {
    const int* commands;
    int count;
    bool contains(int command) const;
};

// Commands that make the chord heard: 1 to 11, 15 to 19, 30, 31.
extern const CommandSet CommandsArray_Sound;
// Muted strums: 10 to 13.
extern const CommandSet CommandsArray_Muted;
// Dropped while a solo chorder mode is active: 0, 2 to 19.
extern const CommandSet CommandsArray_BlockInSolo;

} // namespace nsJoyTranslator

namespace Zuruvove {

inline constexpr uint64_t kEmptyToDo = ~uint64_t(0);

inline constexpr uint64_t MakeToDo(int command, int64_t argument)
{
    return (static_cast<uint64_t>(argument) << 8) | (static_cast<uint64_t>(command) & 0xFF);
}
inline constexpr int ToDoCommand(uint64_t word) { return static_cast<int>(word & 0xFF); }
inline constexpr int64_t ToDoArgument(uint64_t word) { return static_cast<int64_t>(word) >> 8; }

class ToDoList {
public:
    ToDoList() { reset(); }

    // Every word empty, the write position at the front.
    void reset();
    // Command 4096 resets the list; any other is written at the write position, which
    // then advances. False when the list was full and the command dropped.
    bool add(int command, int64_t argument = 0);

    int size() const { return mWrite; }
    static constexpr int capacity() { return config::kToDoWords; }
    // Word i; processing stops at the first empty word or at the end.
    uint64_t word(int i) const { return mWords[i]; }

private:
    uint64_t mWords[config::kToDoWords];
    int mWrite = 0;
};

} // namespace Zuruvove
