/*
 * Seeds URI lists mixing local files, named hosts, a comment and a truncated escape.
 */
#include "FuzzKit.h"

void kvfuzz::WriteSeeds(kvfuzz::Seeds& seeds)
{
    seeds.Add("files", "file:///home/u/a%20b.mid\r\nfile://localhost/tmp/x\r\n");
    seeds.Add("mixed", "# comment\nhttp://x/y\nfile://host/z\nfile:///bad%2\n");
}
