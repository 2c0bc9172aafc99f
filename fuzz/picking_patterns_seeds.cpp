// Pattern files in the forms the reader knows: strings and bass codes, chords of codes,
// names in braces, comments, and a token of too many codes.
#include "FuzzKit.h"

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    seeds.Add("arpeggios", "1-2-3-4 {Arpeggio}\r\ns1+s3-2-4 {Pairs}\nb1-2-3-b2-2-3 {Bass and strings}\n");
    seeds.Add("corners", "// a comment line\n\n   4-3-2-1   \n1+2+3+4+b1-x {five codes}\n[1]-[2+3] /tail\n");
}
