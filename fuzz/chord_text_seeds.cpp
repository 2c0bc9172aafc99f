// Chord sheets made of names the chord model writes itself, with the line ends and
// decorations real sheets carry.
#include "FuzzKit.h"

#include "chords/ChordName.h"

#include <string>

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    std::string sheet = "Intro:  ";
    for (int type = 0; type < 40; ++type) {
        AChord_t chord(type % 12, type, (type * 5) % 12, type % 3 == 0 ? AChord_t::kFlat : AChord_t::kSharp);
        sheet += std::string(chord.say(false).c_str()) + (type % 4 == 3 ? "\r\n" : "  ");
    }
    seeds.Add("sheet", sheet);
    seeds.Add("decorated", "[Am7]  (G/B)  *F#m7b5*\n\nC/E  Dsus4  Bb13  E7(#9) I\rIII x\n");
}
