// A map and a library of maps written by the chord-map classes themselves (bit 0 of the
// first byte: 0 map, 1 library).
#include "FuzzKit.h"
#include "TempDir.h"

#include "chords/UserChordMap.h"
#include "chords/UserChordMapsMan.h"

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    kvtest::TempDir dir;
    UserChordMap rock;
    rock.setName("Rock");
    rock.insert(StdChord(0, 0, -1, 1), UserChord(-1, 3, 2, 0, 1, 0), false);
    rock.insert(StdChord(9, 5, 7, 2), UserChord(5, 7, 7, 5, 5, 5), false);
    rock.insert(StdChord(4, 1, -1, 4), UserChord(0, 2, 2, 0, 0, 0), true);
    const std::string map = dir.file("Rock.chbank");
    rock.Save(map.c_str());
    seeds.Add("map", std::string(1, '\0') + kvtest::ReadFileBytes(map));

    UserChordMapsLib library;
    library.add(&rock);
    UserChordMap jazz;
    jazz.setName("Jazz");
    jazz.insert(StdChord(2, 7, -1, 3), UserChord(-1, 5, 7, 5, 6, 5), false);
    library.add(&jazz);
    library.setDefaultMapIdx(2);
    const std::string lib = dir.file("UserChords.qbl");
    library.Save(lib.c_str());
    seeds.Add("library", std::string(1, '\1') + kvtest::ReadFileBytes(lib));
}
