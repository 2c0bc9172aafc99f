// Writes the factory "Defaults.qbk" the engine bundle ships in its resources, through the
// guitar knob set's own writer, so a newcomer's first chord plays without any setup.
//
// Every knob keeps the table's default except:
// - 99 (MPcs) = 4, "Kbd Easy": keys held below the split make the chord and the keys from
//   the split up strum and pick it. The table's "Chart" makes the low keys step through a
//   chord chart, and with no chart loaded the stroke keys have nothing to strum.
#include "guitar/ChordKnobs.h"
#include "guitar/GuitarKnobs.h"
#include "plugin/Config.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Defaults.qbk>\n", argv[0]);
        return 2;
    }
    CGuitarKnobs knobs(nullptr, nullptr);
    knobs.p(ck::kChordMode, 4, false, true);
    if (!knobs.Save(argv[1], plugin::config::kDefaultsMask)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
