// Writes the factory "Defaults.qbk" the engine bundle ships in its resources, through the
// guitar knob set's own writer, so a newcomer's first chord plays without any setup, and
// the factory "Presets.qbp" (FactoryPresets.cpp).
//
// Every knob keeps the table's default except:
// - 99 (MPcs) = 4, "Kbd Easy": keys held below the split make the chord and the keys from
//   the split up strum and pick it. The table's "Chart" makes the low keys step through a
//   chord chart, and with no chart loaded the stroke keys have nothing to strum.
//
// Kept as the table has them, since they are what a guitarist expects first: the play
// mode "Chords" (364 = 0: held chords, strummed and picked by the stroke keys); the
// keyboard range 12 to 108 (76, 77), whose zones put the split at key 77 and fit an
// 88-key keyboard; the strum time (24, 25: 20 ms across the strings, a quick pick-hand
// strum). The guitar model (318, electric six-string) is stored in no knob file.
#include "engine/FactoryPresets.h"
#include "guitar/ChordKnobs.h"
#include "guitar/GuitarKnobs.h"
#include "plugin/Config.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <Defaults.qbk> <Presets.qbp>\n", argv[0]);
        return 2;
    }
    CGuitarKnobs knobs(nullptr, nullptr);
    knobs.p(ck::kChordMode, 4, false, true);
    if (!knobs.Save(argv[1], plugin::config::kDefaultsMask)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    if (!WriteFactoryPresets(argv[2])) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
