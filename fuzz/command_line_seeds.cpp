/*
 * Seeds three command lines with NUL-separated arguments; the s suffix keeps the bytes after each
 * NUL.
 */
#include "FuzzKit.h"

#include <string>

void kvfuzz::WriteSeeds(kvfuzz::Seeds& seeds)
{
    using namespace std::string_literals;
    seeds.Add("render", "--render\0in.mid\0--out\0out.wav\0--stats"s);
    seeds.Add("play", "--engine\0/opt/Kavelin.bundle\0--connect\0--no-restore"s);
    seeds.Add("devices", "--list-devices"s);
}
