/*
 * Gives the mode parser plain, upper-case and odd texts, one overflowing 64 bits.
 */
#include "FuzzKit.h"

void kvfuzz::WriteSeeds(kvfuzz::Seeds& seeds)
{
    seeds.Add("create", "create48000");
    seeds.Add("upper", "CREATE96000");
    seeds.Add("odd-rate", "create12345");
    seeds.Add("install", "install");
    seeds.Add("long", "create999999999999999999999999");
}
