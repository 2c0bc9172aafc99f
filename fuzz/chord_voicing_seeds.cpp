// A few chord-hand sessions: default settings with triads and sevenths in the smart and
// chart modes, the add rules and legato on, and chord values with slash basses.
#include "FuzzKit.h"

#include <initializer_list>
#include <string>

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    const std::string defaults(41, '\0');
    auto keys = [](std::string round, std::initializer_list<int> pitches, int mode) {
        round += static_cast<char>(1); // held keys
        round += static_cast<char>(pitches.size() - 1);
        for (int p : pitches)
            round += std::string {static_cast<char>(p), 1, 1};
        round += std::string {0, 0, 1, 0, 0, 0, static_cast<char>(mode + 1), 0, 0, 1};
        return round;
    };
    auto value = [](int root, int type, int bass) {
        return std::string {0, static_cast<char>(root), 0, static_cast<char>(type), 0, static_cast<char>(bass), 1, 0,
            1, 1, 64, 0, 6};
    };
    seeds.Add("smart_triads", keys(keys(defaults, {60, 64, 67}, 2), {57, 60, 64, 67}, 2));
    seeds.Add("chart_sevenths", keys(keys(defaults, {60, 64, 67, 70}, 0), {55, 59, 62, 65}, 4));
    std::string addRules = defaults;
    addRules[21] = 1; // add rules on
    addRules[5] = 1;
    seeds.Add("add_rules", keys(keys(addRules, {60, 64, 67, 70}, 4), {55, 56, 60, 62, 67}, 4));
    seeds.Add("values", defaults + value(7, 2, 11) + value(0, 30, 200) + value(9, 39, 4));
}
