// Chord-map files: a single map ("chbank") by the first byte's bit 0 clear, a library
// ("chlib", "UserChords.qbl") when set. What reads whole is saved and must read back the
// same.
#include "FuzzKit.h"

#include "chords/UserChordMap.h"
#include "chords/UserChordMapsMan.h"

#include <cstdlib>

namespace {

// A map that does not load ends the run quietly. Once it has loaded, a failed save, a failed
// reload or an unequal copy aborts.
void SingleMap(const std::string& path)
{
    UserChordMap map;
    if (!map.Load(path.c_str()))
        return;
    UserChord frets;
    // The result goes unused; the call is there to run a lookup on a map built from outside bytes.
    map.find(StdChord(0, 0, -1, 1), frets, false);
    const std::string saved = kvfuzz::Scratch() + "/Saved.chbank";
    if (!map.Save(saved.c_str()))
        std::abort();
    UserChordMap again;
    if (!again.Load(saved.c_str()) || !again.IsEqual(&map))
        std::abort();
}

void Library(const std::string& path)
{
    UserChordMapsLib library;
    if (library.LoadFile(path.c_str()) != UserChordMapsLib::LoadResult::Loaded)
        return;
    const std::string saved = kvfuzz::Scratch() + "/Saved.chlib";
    if (!library.Save(saved.c_str()))
        std::abort();
    UserChordMapsLib again;
    if (!again.Load(saved.c_str()) || again.size() != library.size()
        || again.getDefaultMapIdx() != library.getDefaultMapIdx())
        std::abort();
    // Entry 0 is left out, so a library of size 3 has maps 1 and 2 compared. isDifferent gets no
    // index, only the copied map.
    for (int i = 1; i < library.size(); ++i) {
        UserChordMap map;
        if (!library.copyMap(i, map) || again.isDifferent(&map))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Reader input(data, size);
    // Only bit 0 counts: 0x00 and 0x02 both pick the single map, 0x01 and 0x03 the library.
    const bool library = input.Byte() & 1;
    const std::string_view file = input.Rest();
    const std::string path = kvfuzz::WriteScratch(library ? "Input.chlib" : "Input.chbank", file.data(), file.size());
    if (library)
        Library(path);
    else
        SingleMap(path);
    return 0;
}
