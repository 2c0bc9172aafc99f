// Command lines of the worker's starters: the engine's background start, the editor's,
// and one that sets the schedule.
#include "FuzzKit.h"

#include <string>

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    seeds.Add("background", std::string("-silent\0-daily", 14));
    seeds.Add("editor", "");
    seeds.Add("schedule", std::string("-checkM\0-install -uninstall\0-checkw", 35));
}
