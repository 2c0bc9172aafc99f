/*
 * Argument lists for kavelin-render, joined by NUL bytes as the command line reader's input is
 * split.
 */
#include "FuzzKit.h"

#include <string>

void kvfuzz::WriteSeeds(kvfuzz::Seeds& seeds)
{
    using namespace std::string_literals;
    // The s suffix keeps the text after the first NUL.
    seeds.Add("phrase", "--out\0demo.wav"s);
    seeds.Add("file", "--midi\0song.mid\0--out\0song.wav\0--banks\0/opt/banks"s);
    seeds.Add("engine", "--engine\0/opt/KavelinEngine.bundle/Contents/Linux/KavelinEngine.so\0--banks\0b/"s);
}
