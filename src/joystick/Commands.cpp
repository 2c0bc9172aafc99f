/*
 * Looks commands up in constant tables, and packs commands with their arguments into a fixed array
 * of words that fills from the front until it is reset.
 */
#include "joystick/Commands.h"

namespace nsJoyTranslator {

namespace {
constexpr int kSound[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18, 19, 30, 31};
constexpr int kMuted[] = {10, 11, 12, 13};
constexpr int kBlockInSolo[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
} // namespace

const CommandSet CommandsArray_Sound {kSound, static_cast<int>(sizeof kSound / sizeof kSound[0])};
const CommandSet CommandsArray_Muted {kMuted, static_cast<int>(sizeof kMuted / sizeof kMuted[0])};
const CommandSet CommandsArray_BlockInSolo {kBlockInSolo, static_cast<int>(sizeof kBlockInSolo / sizeof kBlockInSolo[0])};

bool CommandSet::contains(int command) const
{
    for (int i = 0; i < count; ++i) {
        if (commands[i] == command)
            return true;
    }
    return false;
}

} // namespace nsJoyTranslator

namespace Zuruvove {

void ToDoList::reset()
{
    for (auto& w : mWords)
        w = kEmptyToDo;
    mWrite = 0;
}

bool ToDoList::add(int command, int64_t argument)
{
    // Tested before packing, because the low 8 bits of 4096 are 0 and the word would read back as
    // cmdNone.
    if (command == nsJoyTranslator::cmdResetToDo) {
        reset();
        return true;
    }
    if (mWrite >= config::kToDoWords)
        return false;
    mWords[mWrite++] = MakeToDo(command, argument);
    return true;
}

} // namespace Zuruvove
