// Volumes compiled by the library tree itself: a style with two patterns (one a real
// Standard MIDI File) and an empty sub-folder, and a nested one.
#include "FuzzKit.h"
#include "TempDir.h"

#include "base/StreamBuffer.h"
#include "looper/PatternTree.h"

#include <filesystem>

using namespace Zorvanta;

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    kvtest::TempDir dir;
    CMidiTrack pattern;
    MfxEvent note;
    note.mKind = MfxEvent::Note;
    note.mKey = 1;
    note.mVelocity = 100;
    note.mDuration = 240;
    pattern.insert(note);
    StreamBuffer buffer;
    MemoryStream out(buffer);
    pattern.Save(out);
    const std::string smf(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());

    std::filesystem::create_directories(dir.file("lib/Pop/Empty"));
    std::filesystem::create_directories(dir.file("lib/Pop/Slow/Slower"));
    kvtest::WriteFileBytes(dir.file("lib/Pop/one.mid"), smf);
    kvtest::WriteFileBytes(dir.file("lib/Pop/two.mid"), "not a midi file");
    kvtest::WriteFileBytes(dir.file("lib/Pop/Slow/Slower/deep.mid"), smf);
    PatternTree tree;
    tree.SetRoot(dir.file("lib").c_str());
    tree.CompileToVolume("Pop", dir.file("pop.vol").c_str());
    seeds.Add("pop", kvtest::ReadFileBytes(dir.file("pop.vol")));
    tree.CompileToVolume("Pop\\Slow", dir.file("slow.vol").c_str());
    seeds.Add("slow", kvtest::ReadFileBytes(dir.file("slow.vol")));
}
