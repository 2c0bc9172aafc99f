// Host scripts as a host plays: a bar of chords with strums, a solo line, the pedal, bend
// and modulation, parameter messages and an effect slot's NRPN; automation of every host
// parameter between blocks; the host extension's chords, strokes and patterns; the
// Joystick mode; rate and block-size changes and the offline level.
#include "PluginHostFuzz.h"

#include "plugin/Config.h"

#include <limits>

using kvfuzz::HostScript;

namespace {

HostScript Performance()
{
    HostScript s;
    const int chords[4][3] = {{48, 52, 55}, {53, 57, 60}, {55, 59, 62}, {45, 48, 52}};
    for (int bar = 0; bar < 4; ++bar) {
        for (int k = 0; k < 3; ++k)
            s.Event(0x90, static_cast<uint8_t>(chords[bar][k]), 100, static_cast<int16_t>(k));
        s.Event(0x90, 24, 100, 10).Event(0xB0, 64, 127, 20).Event(0xE0, 0, static_cast<uint8_t>(32 * bar), 30);
        s.Event(0xB0, 1, static_cast<uint8_t>(20 * bar), 40).Event(0xD0, 60, 0, 50);
        s.Event(0x90, static_cast<uint8_t>(72 + bar), 90, 60).Block(256);
        s.Event(0x80, 24, 0).Event(0x90, 25, 100, 5).Event(0xF0, static_cast<uint8_t>(bar * 9), 100, 7).Block(256);
        for (int k = 0; k < 3; ++k)
            s.Event(0x80, static_cast<uint8_t>(chords[bar][k]), 0, static_cast<int16_t>(k));
        s.Event(0xB0, 64, 0, 8).Event(0x80, static_cast<uint8_t>(72 + bar), 0, 9).Block(300, 1);
    }
    // An effect slot's NRPN, controller 121 and the octave shift.
    s.Event(0xB0, 99, 1).Event(0xB0, 98, 2).Event(0xB0, 6, 20).Event(0xB0, 99, 4).Event(0xB0, 38, 5);
    s.Event(0xB0, 121, 0).QBPar(plugin::config::kKnobOctave, 1).Event(0x90, 60, 100).Block(512, 2);
    return s;
}

HostScript Automation()
{
    HostScript s;
    s.Block(256);
    for (int i = 0; i < plugin::config::kHostParams; ++i) {
        s.Event(0x90, static_cast<uint8_t>(40 + i % 40), 100, static_cast<int16_t>(i));
        s.SetParam(i, static_cast<float>(i % 5) / 4.0f).Texts(i, 16).Info(i, i % 4).Block(256);
    }
    s.SetParam(-1, 0.5f).SetParam(plugin::config::kHostParams, 0.5f).SetParam(3, std::numeric_limits<float>::infinity()).SetParam(4, std::numeric_limits<float>::quiet_NaN());
    s.Texts(0, 1).Texts(0, 0).Info(1 << 20, -5).Block(64);
    return s;
}

HostScript Extension()
{
    HostScript s;
    const int8_t frets[6] = {-1, 3, 2, 0, 1, 0};
    s.Chord(0, 0, 0, 0, 0, 0).Block(256).FretChord(frets).Block(256);
    s.Stroke(60, 100, false).Block(128).Stroke(60, 0, true).Stroke(180, 100, false).Block(128);
    s.Pattern(100, 60, 0, false).Block(512).Pattern(0, 0, 0, true).Block(256);
    s.Qel(1, 150, plugin::config::kCtrlFirstKnob, 3).Qel(-7, 1, 99999, 1).QBPar(1250, 4).Block(256);
    s.Wah(static_cast<uint8_t>(plugin::config::kWahSlot), true, 2).Block(256);
    return s;
}

HostScript Sessions()
{
    HostScript s;
    s.Joystick(true).Event(0x90, 60, 100).Block(256).Event(0x80, 60, 0).Block(256).Joystick(false);
    s.Rate(48000.0f, 64).Event(0x90, 64, 100).Block(1000, 1).Rate(96000.0f, 1).Block(7);
    s.Level(true).Event(0x90, 67, 100).Block(256, 2).Level(false).Block(256);
    return s;
}

} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    seeds.Add("performance", Performance().Bytes());
    seeds.Add("automation", Automation().Bytes());
    seeds.Add("extension", Extension().Bytes());
    seeds.Add("sessions", Sessions().Bytes());
}
