/*
 * Two hand-written os-release texts: one with quotes, escapes and a comment, one with bare,
 * indented and malformed lines.
 */
#include "FuzzKit.h"

void kvfuzz::WriteSeeds(kvfuzz::Seeds& seeds)
{
    seeds.Add("quoted", "# made by hand\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME='Debian'\n"
                        "VERSION=\"12 \\\"bookworm\\\"\"\nID=debian\n");
    seeds.Add("plain", "NAME=Arch\nBUILD_ID=rolling\n  VERSION_ID = 1\nBROKEN=\"open\n=x\n");
}
