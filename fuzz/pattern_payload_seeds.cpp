/*
 * Drag payloads from WritePatternPayload itself, plus seven bytes set by hand.
 */
#include "FuzzKit.h"

#include "editor/PatternPayload.h"

void kvfuzz::WriteSeeds(kvfuzz::Seeds& seeds)
{
    seeds.Add("rock", Zorvanta::WritePatternPayload("Pattern Library\\Rock", "Sub\\B_01.mid", 1));
    seeds.Add("empty", Zorvanta::WritePatternPayload("", "", 0));
    // The literal is split because "abc" would otherwise extend the last hex escape.
    seeds.Add("negative", std::string("\xFF\xFF\xFF\xFF" "abc", 7));
}
