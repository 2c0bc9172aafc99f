// Step lists for a small library: nested branches, several leaves, lookups of keys that
// exist and of keys that do not.
#include "FuzzKit.h"

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    seeds.Add("library", "T Rock\nL Riff 1.mid\nL Riff 2.mid\nT Slow\nL Ballad.mid\nU\nU\n"
                         "T Jazz\nL Walk.mid\nU\nF Rock\\Slow\\Ballad.mid\nF Jazz\\Walk.mid\nF Rock\\None\n");
    seeds.Add("refused", "L ..\nL a/b\nT .\nL \nT Ok\nL fine.mid\nF Ok\\fine.mid\n");
}
