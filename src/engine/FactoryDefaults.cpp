// Writes the factory "Defaults.qbk" the engine bundle ships in its resources, through the
// guitar knob set's own writer, so a newcomer's first chord plays without any setup, and
// the factory "Presets.qbp" (FactoryPresets.cpp).
//
// Every knob keeps the table's default except those of kShipped below: the chord mode, the
// strum direction, chords that ring while held, and a strum that breathes (its time following the stroke's force, and
// the humanisers that keep one stroke from being the copy of the last).
//
// Kept as the table has them, since they are what a guitarist expects first: the play
// mode "Chords" (364 = 0: held chords, strummed and picked by the stroke keys); the
// keyboard range 12 to 108 (76, 77), whose zones put the split at key 77 and fit an
// 88-key keyboard; the velocity balance across the strings; the humaniser's depth (1252,
// 100 percent). The guitar model (318, electric six-string) is stored in no knob file.
#include "engine/FactoryPresets.h"
#include "guitar/ChordKnobs.h"
#include "guitar/GuitarKnobs.h"
#include "plugin/Config.h"

#include <cstdio>

namespace {

constexpr FactorySetting kShipped[] = {
    // "Kbd Easy": keys held below the split make the chord and the keys from the split up
    // strum and pick it. The table's "Chart" makes the low keys step through a chord
    // chart, and with no chart loaded the stroke keys have nothing to strum.
    {ck::kChordMode, 4},
    // KBSp "Right": a stroke whose keys lie above the last stroke's is an up stroke, one
    // below it a down stroke, one on the same keys goes the way the last went; the hand
    // moving up the keyboard is the hand moving up the strings. The table's "Off" makes
    // every stroke key a down stroke.
    {79, 2},
    // lhar: a strummed or picked chord rings while the left hand holds it, as the strings
    // of a fretted chord do, and stops when the hand lets go (or the next stroke takes the
    // strings); lifting the stroke key, the pick leaving the strings, does not stop it. With
    // the table's off a chord stops as soon as the stroke key is up.
    {369, 1},
    // The strum time: 30 ms across six strings (25 across five) for a soft stroke (25, ARrt),
    // and from velocity 40 up ever quicker, half of it at 127 (35 ARi_, 36 ARip, 37 ARiv):
    // a hard stroke crosses the strings faster, as a pick driven hard does. With the
    // strum-time humaniser's 0..8 ms the slowest six-string strum stays under 40 ms.
    {25, 30},
    {35, 1},
    {36, 50},
    {37, 40},
    // The humaniser on (1251 HumO), with the settings of the humaniser preset "Natural
    // Player" (FactoryPresets.cpp); every stroke draws from the engine's own random
    // sequence, so a render comes out the same each time.
    {1251, 1},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <Defaults.qbk> <Presets.qbp>\n", argv[0]);
        return 2;
    }
    CGuitarKnobs knobs(nullptr, nullptr);
    for (const FactorySetting& s : kShipped)
        knobs.p(s.knob, s.value, false, true);
    for (const FactorySetting& s : NaturalPlayer())
        knobs.p(s.knob, s.value, false, true);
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
