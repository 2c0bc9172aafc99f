// Blocks the mode writes: a parameter block with patterns in use and a tab, one without,
// and a lone tab.
#include "FuzzKit.h"
#include "JoystickFuzzKit.h"

#include "base/StreamBuffer.h"
#include "joystick/Parameters.h"

namespace {
std::string Bytes(Zorvanta::StreamBuffer& b)
{
    // The explicit length keeps zero bytes; building from the pointer alone would stop at the
    // first one.
    return std::string(static_cast<const char*>(b.GetBuffer()), b.GetSize());
}
} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    kvfuzz::JoystickFolder();
    Zuruvove::ChordMap tab;
    tab.setDislayName("Seed");
    tab[1] = Kord(0, 0, -1, 1, 0, 0);
    tab[6] = Kord(9, 36, 4, 2, 1, -1);
    {
        Zuruvove::Parameters p;
        const std::string patterns = "1-2-3-4 {Up}\nb1-3+4 {Bass}\n";
        // Patterns are read before Save so that the block written below has some in use.
        p.patterns().readText(patterns.data(), patterns.size());
        p.SetPar(21, 1);
        p.SetPar(43, 12);
        Zorvanta::StreamBuffer b;
        Zorvanta::MemoryStream out(b);
        // The reader tests only bit 0 of this leading byte: clear means a parameter block follows.
        out.WriteUInt8(0);
        p.Save(out, &tab);
        seeds.Add("parameters_with_tab", Bytes(b));
    }
    {
        Zuruvove::Parameters p;
        Zorvanta::StreamBuffer b;
        Zorvanta::MemoryStream out(b);
        // 2 has bit 0 clear as well, so this still reads as a parameter block, here saved with no
        // tab.
        out.WriteUInt8(2);
        p.Save(out, nullptr);
        seeds.Add("parameters", Bytes(b));
    }
    Zorvanta::StreamBuffer b;
    Zorvanta::MemoryStream out(b);
    // 1 sets bit 0, which sends the rest to ChordMap::Load on its own.
    out.WriteUInt8(1);
    tab.Save(out);
    seeds.Add("tab", Bytes(b));
}
