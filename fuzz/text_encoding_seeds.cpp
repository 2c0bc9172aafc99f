/*
 * Seeds one text as Mac OS Roman and as UTF-8, then overlong, surrogate, out-of-range and
 * truncated sequences.
 */
#include "FuzzKit.h"

#include "ui/TextEncoding.h"

void kvfuzz::WriteSeeds(kvfuzz::Seeds& seeds)
{
    seeds.Add("roman", "Caf\x8E \xA5 \xDB \xF0");
    seeds.Add("utf8", Zorvanta::MacRomanToUtf8("Caf\x8E \xA5 \xDB \xF0").c_str());
    seeds.Add("damaged", "a\x80z \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82");
}
