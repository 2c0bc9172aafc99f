// Factory files the mode writes: its built-in defaults and a tuned set.
#include "FuzzKit.h"
#include "JoystickFuzzKit.h"

#include "joystick/Parameters.h"

#include <fstream>
#include <sstream>

namespace {
std::string Saved(Zuruvove::Parameters& p)
{
    p.SaveFactoryDefaults();
    std::ifstream in(kvfuzz::JoystickFolder() + "appdata/Defaults.gp", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    Zuruvove::Parameters p;
    seeds.Add("built_in", Saved(p));
    p.SetPar(1, 5);
    p.SetPar(43, 20);
    p.SetPar(201, -500);
    seeds.Add("tuned", Saved(p));
}
