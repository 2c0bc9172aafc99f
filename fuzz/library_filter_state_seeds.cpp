/*
 * Gives the state reader one text made by serialize with a tree item appended, and one written by
 * hand whose tags carry odd values.
 */
#include "FuzzKit.h"

#include "editor/LibraryFilterState.h"

void kvfuzz::WriteSeeds(kvfuzz::Seeds& seeds)
{
    Zorvanta::State_t s;
    s.valid = true;
    s.on = true;
    s.s_Meter = "3'4";
    s.s_PS = "Pattern Library\\Rock: <x> 100%";
    s.s_PP = "B_01.mid";
    s.favChords = {Kord(9, 36, -1, 1, 0, 0), Kord(10, 7, 2, 0, -1, 0)};
    seeds.Add("full", s.serialize() + Zorvanta::State_t::treeItem("Pattern Library\\Rock", true, true));
    seeds.Add("hostile", "<s_on><fav:a:b><kord:99:0:0:0:0><ti:a:1><s_PS:%3>");
}
