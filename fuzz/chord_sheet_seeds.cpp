// Chord sheets of the kinds musicians write: chords over lyrics, inline chords, a
// byte-order mark, Windows line ends and apostrophes. The first byte picks text (even) or
// file (odd).
#include "FuzzKit.h"

#include <string>

void kvfuzz::WriteSeeds(kvfuzz::Seeds& seeds)
{
    const std::string over = "D     A\nHello world\nEm\tC  G/B\nSing along\n";
    seeds.Add("over-text", std::string("\x00", 1) + over);
    seeds.Add("over-file", std::string("\x01", 1) + over);
    seeds.Add("inline", std::string("\x00", 1) + "Take [Am]five, [F#m7-5]and [Bbmaj7/D @3]then [xyz] [C");
    seeds.Add("windows", std::string("\x00", 1) + "\xEF\xBB\xBF" "C    G\r\n\r\nDon\x92t stop \xC3\x92\r\n");
    seeds.Add("blank-file", std::string("\x01", 1) + "C     G\n\n  \nHello world\r\n");
}
