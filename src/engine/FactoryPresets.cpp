// The factory presets, one small set per preset list. Each preset holds the table's
// defaults of its type's knobs except the settings written here, so choosing one changes
// only what its name says.
//
// - Keyboard: the playing range of common keyboard sizes (knobs 76 and 77). The zones
//   follow the range's outer octaves, so the split and the key switches move with it.
//   Each keeps the shipped strum direction (knob 79 "Right", a member of the type), so
//   choosing a keyboard does not turn the up strokes off.
// - Chart: how chords played from a chart or a chord track are strummed (knob 85, the
//   strum time in ms) and how hard (knob 87).
// - Controllers: the ten key switches at the top of the range (slots 19 to 28, lowest
//   key first) bound to solo articulations; key switches act in the solo play modes.
//   Each bound slot is on and takes its effect's own parameter defaults.
// - Humaniser: which humanisers act and how far, from none at all through the shipped
//   humanising to a loose player. The humaniser's master switch (knob 1251) is no member
//   of the type, so it stays the player's choice.
#include "engine/FactoryPresets.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/KnobIds.h"

#include <initializer_list>
#include <vector>

namespace {

using Setting = FactorySetting;

struct Preset {
    const char* name;
    std::vector<Setting> settings;
};

// The ten key switches at the top of the range, lowest key first.
constexpr int kFirstTopSwitch = 19;

// The key switches from the lowest of the ten up bound to these effects, each slot on
// and given its effect's own parameter defaults.
std::vector<Setting> KeySwitches(std::initializer_list<int> effects)
{
    const CGuitarKnobs table(nullptr, nullptr);
    std::vector<Setting> s;
    int slot = kFirstTopSwitch;
    for (int fx : effects) {
        s.push_back({gk::SlotKnob(slot, gk::kSlotEffect), fx});
        s.push_back({gk::SlotKnob(slot, gk::kSlotOn), 1});
        for (int i = 0; i < 3; ++i)
            s.push_back({gk::SlotKnob(slot, gk::kSlotP + i), table.p(gk::FxKnob(fx, 1 + i))});
        ++slot;
    }
    return s;
}

void Apply(CGuitarKnobs& knobs, const std::vector<Setting>& settings)
{
    // Always notified: a slot's new effect sets the slot's hold and key-plays defaults,
    // even for effect 0.
    for (const Setting& s : settings)
        knobs.p(s.knob, s.value, true, false);
}

bool AddList(MXPresetsMaster& master, MXPresetsType& type, const std::vector<Preset>& presets)
{
    MXPresets* list = master.GetPresetByID(type.GetID());
    if (!list)
        return false;
    for (const Preset& preset : presets) {
        CGuitarKnobs knobs(&master, nullptr);
        Apply(knobs, preset.settings);
        if (!list->AddPreset(preset.name, knobs))
            return false;
    }
    return true;
}

// The shipped strum direction: up strokes where the hand moves up the keyboard.
constexpr Setting kStrumsRight {79, 2};

} // namespace

const std::vector<FactorySetting>& NaturalPlayer()
{
    // Small enough that a stroke keeps its player's intent, large enough that no two
    // strokes are the same: velocity -8..+4 on every stroke, up strokes up to 12 softer
    // half of the time, each stroke 0..5 ms later and 0..8 ms longer across the strings.
    static const std::vector<FactorySetting> settings = {{1258, 1}, {1259, 8}, {1260, 4}, {1261, 100}, {1263, 1},
        {1276, 1}, {1277, 5}, {1278, 100}, {1280, 1}, {1281, 8}, {1282, 100}};
    return settings;
}

bool WriteFactoryPresets(const char* path)
{
    CGuitarPresetsMaster master(nullptr);
    const std::vector<Preset> keyboards = {
        {"88 Keys (A0-C8)", {{76, 21}, {77, 108}, kStrumsRight}},
        {"76 Keys (E1-G7)", {{76, 28}, {77, 103}, kStrumsRight}},
        {"61 Keys (C2-C7)", {{76, 36}, {77, 96}, kStrumsRight}},
        {"49 Keys (C2-C6)", {{76, 36}, {77, 84}, kStrumsRight}},
    };
    const std::vector<Preset> charts = {
        {"Quick Chart Strum", {{85, 40}, {87, 110}}},
        {"Slow Chart Strum", {{85, 260}, {87, 80}}},
    };
    const std::vector<Preset> controllers = {
        // Mute, Harmonics, HammerOn Legato, Slide Legato, Bend, Modulation (vibrato),
        // Tremolo, Trill, Slide Down NoteOff, Fret Noise.
        {"Solo Articulations", KeySwitches({1, 3, 7, 8, 21, 26, 13, 15, 9, 39})},
        // SlideUp, SlideDown, SlideUp Trigger, SlideDown Trigger, Bend, Reverse Bend,
        // Unison Bend, Hold.
        {"Slides And Bends", KeySwitches({17, 19, 18, 20, 21, 22, 23, 25})},
    };
    const std::vector<Preset> humanisers = {
        // Every humaniser off: each stroke exactly as played.
        {"No Humanising", {}},
        {"Natural Player", NaturalPlayer()},
        // Repeats' and up-strokes' velocities, stroke timing and strum time, a little
        // further than the shipped humanising, half of the strokes each.
        {"Subtle Player",
            {{1258, 1}, {1259, 12}, {1260, 6}, {1263, 1}, {1276, 1}, {1277, 10}, {1280, 1}, {1281, 15}}},
        // The same further, with a random muted string now and then and uneven tremolo.
        {"Loose Player",
            {{1258, 1}, {1259, 60}, {1260, 30}, {1263, 1}, {1264, 24}, {1276, 1}, {1277, 30}, {1280, 1},
                {1281, 50}, {1267, 1}, {1270, 10}, {1284, 1}}},
    };
    return AddList(master, KeyboardPresetsType(), keyboards) && AddList(master, ChartPresetsType(), charts)
        && AddList(master, ControllersPresetsType(), controllers)
        && AddList(master, HumaniserPresetsType(), humanisers) && master.Save(path);
}
