// The shell's own tables: the main view's rectangles, the play-mode pages, the macro
// modes, the OUTPUT panel and the bindings of every sampler panel's controls.
#include "editor/LayoutTables.h"

#include "editor/UnitFormatters.h"

namespace Zorvanta {

namespace {

// A short name for LabelRecord, callable in constant expressions, which the records below need to
// be constexpr themselves.
constexpr auto label = LabelRecord;

// globalRects keeps the addresses of these four records, so they have to live as long as the
// program; as locals they would leave its pointers dangling.
constexpr LabelInfo lVolume = label("Volume", 5);
constexpr LabelInfo lEQ = label("EQ", 5);
constexpr LabelInfo lLow = label("low", 5);
constexpr LabelInfo lHigh = label("high", 5);

// Plain int32_t copies of the control kinds, so that each row of samplerControls fits on one line.
constexpr int32_t kSlider = ControlDescrT::kSlider;
constexpr int32_t kCheck = ControlDescrT::kCheckBox;
constexpr int32_t kCombo = ControlDescrT::kCombo;
constexpr int32_t kNumber = ControlDescrT::kNumberEditor;

} // namespace

// Rectangles are x, y, width, height. The logo's x of 0 is only a start, because the root centres
// it; it ends at y 8 + 30 = 38, where the maker's logo begins.
const Rect theLogoRect(0, 8, 180, 30);
const Rect theMakerLogoRect(0, 38, 100, 28);
const Rect theMenuRect(0, 0, 100, 66);

// The engine's mode value is the page index plus one, and the Pattern-mode page id is the tab id
// plus five: page 2 has mode 3, tab 81 and page id 86.
const QelModeRow qelModes[qelModesCount] = {
    {0, 1, 79, 84}, {1, 2, 80, 85}, {2, 3, 81, 86}, {3, 4, 82, 87}, {4, 5, 83, 88}};

// One row longer than qelModes: index 5, "Direct", is valid here but past the end of that table,
// so a loop needs the count of the table it reads.
const ModeImageRow modeImage[modeImageCount] = {
    {"soloNormal", "soloPressed", "Solo"},
    {"harmonyNormal", "harmonyPressed", "Harmony"},
    {"chordsNormal", "chordsPressed", "Chords"},
    {"bncNormal", "bncPressed", "Bass'n'Chord"},
    {"bnpNormal", "bnpPressed", "Bass'n'Pick"},
    {"directNormal", "directPressed", "Direct"},
};

// Each row holds 12 chars including the terminator, so a name can have at most 11; a longer
// literal does not compile.
const char theMacromodeName[theMacromodeCount][12] = {"MIDI", "Pattern", "Song", "Joystick", "Guitar", "Direct"};

// Keep one literal per text. Escapes are read before neighbouring literals are joined, whereas
// "8T\016th" in a single literal would turn \016 into one octal character. The literal's own
// terminator after the last \0 makes the empty text that ends the list.
const char durations[] = "4th\0"
                         "4T\0"
                         "8th\0"
                         "8T\0"
                         "16th\0"
                         "16T\0"
                         "32nd\0"
                         "32T\0"
                         "64th\0"
                         "64T\0";

// Labels carry id -1 and a text record; the sliders carry 9, 10 and 11, the ids samplerControls
// gives to Master Volume, EQ low and EQ high. The volume label and its slider share the centre x =
// 80, and the EQ label spans both EQ sliders, 140 to 200.
const ViewDescription globalRects[7] = {
    {-1, ViewDescription::kLabel, 50, 10, 60, 20, &lVolume},
    {9, ViewDescription::kVSlider, 65, 30, 30, 70, nullptr},
    {-1, ViewDescription::kLabel, 140, 10, 60, 20, &lEQ},
    {10, ViewDescription::kVSlider, 140, 30, 30, 70, nullptr},
    {-1, ViewDescription::kLabel, 140, 95, 30, 20, &lLow},
    {11, ViewDescription::kVSlider, 170, 30, 30, 70, nullptr},
    {-1, ViewDescription::kLabel, 170, 95, 30, 20, &lHigh},
};

namespace {

// Must stay above samplerControls, whose rows take addresses inside this set: initialisation
// within one source file runs in order of definition. Static initialisers elsewhere cannot count
// on the table being filled yet.
UnitFormatterSet& u = UnitFormatters();
// The last field of a binding is a plain integer whose meaning depends on the control: combo rows
// put the address of their item texts there, which intptr_t is wide enough to hold.
const intptr_t kDurations = reinterpret_cast<intptr_t>(durations);
// Travels in the same field as the combos' text address, so it belongs only on rows of another
// kind, here the Quick Load check box.
constexpr intptr_t kInverted = 1;

} // namespace

// Pane ids 5 and 33 to 40 have no pane in this editor's panels; 65 is the setup panel's.
const ControlDescrT samplerControls[samplerControls_size] = {
    {5, 5, "Accent velocity", &u.unitInteger, kSlider, 0},
    {6, 5, "Accent velocity low", &u.unitInteger, kSlider, 0},
    {7, 6, "Accent velocity high", &u.unitInteger, kSlider, 0},
    {8, 33, "Alter Samples", &u.unitInteger, kNumber, 0},
    {2, 13, "Attack time", &u.unitPercent, kSlider, 0},
    {3, 15, "Release time", &u.unitReleaseTime, kSlider, 0},
    // The TIMING panel labels this row "Double-Trk Delay"; both are the system's texts.
    {4, 16, "Multi-Trk Delay", &u.unitPercent, kSlider, 0},
    {9, 0, "Master Volume", &u.unitDecibel, kSlider, 0},
    {10, 18, "EQ low", &u.unitDecibel, kSlider, 0},
    {11, 17, "EQ high", &u.unitDecibel, kSlider, 0},
    {12, 1, "Pitch (coarse)", &u.unitSemitone, kSlider, 0},
    {13, 2, "Pitch (fine)", &u.unitCent, kSlider, 0},
    {14, 3, "Modulation depth", &u.unitPercent, kSlider, 0},
    {15, 4, "Modulation freq", &u.unitHertz, kSlider, 0},
    {17, 44, "Sync with tempo", nullptr, kCheck, 0},
    {16, 44, "Modulation duration", nullptr, kCombo, kDurations},
    {24, 10, "Fret noise", &u.unitDecibel, kSlider, 0},
    {25, 10, "Fret noise", nullptr, kCheck, 0},
    {26, 11, "Release noise", &u.unitDecibel, kSlider, 0},
    {27, 11, "Release noise", nullptr, kCheck, 0},
    {28, 12, "Pick noise", &u.unitDecibel, kSlider, 0},
    {29, 12, "Pick noise", nullptr, kCheck, 0},
    {30, 7, "Muted sound", &u.unitDecibel, kSlider, 0},
    {31, 8, "Slow strum", &u.unitDecibel, kSlider, 0},
    {32, 9, "Key/Pedal Switch FX", &u.unitDecibel, kSlider, 0},
    {18, 54, "Bridge Mute", &u.unitDecibel, kSlider, 0},
    {19, 58, "Harmonics", &u.unitDecibel, kSlider, 0},
    {20, 55, "Pinch Harmonics", &u.unitDecibel, kSlider, 0},
    {21, 57, "Slap", &u.unitDecibel, kSlider, 0},
    {22, 56, "Scrapes", &u.unitDecibel, kSlider, 0},
    {23, 73, "Feedbacker", &u.unitDecibel, kSlider, 0},
    {33, 19, "Tremolo", nullptr, kCheck, 0},
    {34, 19, "Tremolo depth", &u.unitPercent, kSlider, 0},
    {35, 20, "Tremolo freq", &u.unitHertz, kSlider, 0},
    {36, 21, "Chorus", nullptr, kCheck, 0},
    {37, 21, "Chorus level", &u.unitPercent, kSlider, 0},
    {38, 24, "Chorus freq", &u.unitHertz, kSlider, 0},
    {39, 23, "Chorus depth 1", &u.unitPercent, kSlider, 0},
    {40, 25, "Chorus depth 2", &u.unitPercent, kSlider, 0},
    {44, 60, "Quality", &u.unitPerCents, kSlider, 0},
    {45, 61, "Freq", &u.unitHzExp, kSlider, 0},
    {46, 71, "Freq(max)", &u.unitHzExp, kSlider, 0},
    {47, 71, "Shelf", nullptr, kCheck, 0},
    {49, 68, "Freq", &u.unitHzExp, kSlider, 0},
    {50, 67, "Depth", &u.unitPercent, kSlider, 0},
    {51, 70, "Freq", &u.unitHzExp, kSlider, 0},
    {52, 69, "Depth", &u.unitPercent, kSlider, 0},
    {57, 66, "Freq", &u.unitHzExp, kSlider, 0},
    {56, 65, "Depth", &u.unitPercent, kSlider, 0},
    {54, 64, "Phase", &u.unitDegree, kSlider, 0},
    {53, 63, "Rate", &u.unitHertz, kSlider, 0},
    {58, 62, "Sync with notes", nullptr, kCheck, 0},
    {59, 62, "Sync note duration", nullptr, kCombo, kDurations},
    {55, 64, "Modulation Phase", nullptr, kCheck, 0},
    {65, 38, "Quick Load", nullptr, kCheck, kInverted},
};

} // namespace Zorvanta
