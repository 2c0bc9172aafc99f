/*
 * Supplies a tree name, a newline and a file path per seed; the last leaves the tree name empty.
 */
#include "FuzzKit.h"

void kvfuzz::WriteSeeds(kvfuzz::Seeds& seeds)
{
    seeds.Add("rock", "Pattern Library\n/lib/Pattern Library/Rock/4'4 Rock 8th 100-140/B_01.mid");
    seeds.Add("jazz", "Pattern Library\n/lib/Pattern Library/Jazz/3'4_JazzWaltz_Swing_8th_90/P2.MID");
    seeds.Add("hostile", "Pattern Library\n/lib/Pattern Library/Q'x';--%/_ __/1.mid");
    seeds.Add("bare", "\nx.mid");
}
