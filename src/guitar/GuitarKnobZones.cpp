// The keyboard zones and key classes of the guitar knob set: which zone a key of the
// player's keyboard falls in, from the zone knobs 325..357 and the keyboard range. The
// knobs are changed by the editor and presets; these operations only read them.
#include "guitar/GuitarKnobs.h"

bool CGuitarKnobs::isTestingStrumKey(int) const
{
    // Not built yet: no key is a strum-test key.
    return false;
}

bool CGuitarKnobs::isStrings(int) const
{
    // Not built yet: no key plays strings.
    return false;
}
