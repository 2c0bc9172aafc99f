// The electric panel set: the accent panel, the seven sampler panels of the tab rows and
// the four wah-wah sub-panels, of which the wah-wah controller shows one.
#include "editor/LayoutTables.h"

namespace Zorvanta::Electric {

namespace {

// Short names for the control kinds, which fill the second field of each record below.
constexpr int32_t VS = ViewDescription::kVSlider;
constexpr int32_t HS = ViewDescription::kHSlider;
constexpr int32_t HS2 = ViewDescription::kHSliderTrackless;
constexpr int32_t CB = ViewDescription::kCheckBox;
constexpr int32_t SW = ViewDescription::kSwitch;
constexpr int32_t CO = ViewDescription::kCombo;
constexpr int32_t NB = ViewDescription::kNumberBox;
constexpr int32_t LB = ViewDescription::kLabel;
constexpr int32_t VL = ViewDescription::kVerticalLabel;
constexpr int32_t PN = ViewDescription::kPanel;

// LabelRecord must stay usable in constant expressions, since each label below is a constexpr
// object built through it. The view records keep the addresses of these labels, so they need
// static lifetime.
constexpr auto label = LabelRecord;

constexpr auto panel = PanelRecord;

// Accent.
constexpr LabelInfo lAccent = label("Accent", 4);
constexpr LabelInfo lAlter = label("Alter", 6);
constexpr LabelInfo lHigh5 = label("high", 5);
constexpr LabelInfo lLow5 = label("low", 5);

// TUNE.
constexpr LabelInfo lPitch = label("Pitch", 5);
constexpr LabelInfo lCoarse = label("coarse", 8);
constexpr LabelInfo lFine = label("fine", 8);
constexpr LabelInfo lModulation = label("Modulation", 5);
constexpr LabelInfo lDepth = label("depth", 8);
constexpr LabelInfo lFreq = label("freq", 8);
constexpr LabelInfo lSync4 = label("Sync", 4);

// TIMING.
constexpr LabelInfo lStrumTime = label("Strum Time", 6);
constexpr LabelInfo lSlowStrumTime = label("Slow Strum Time", 6);
constexpr LabelInfo lAttackTime = label("Attack Time", 6);
constexpr LabelInfo lReleaseTime = label("Release Time", 6);
// The status line names this control "Multi-Trk Delay"; both texts stay as they are.
constexpr LabelInfo lDoubleTrk = label("Double-Trk Delay", 6);

// MIXER.
constexpr LabelInfo lNoises = label("Noises", 5);
constexpr LabelInfo lFret = label("fret", 8);
constexpr LabelInfo lRelease = label("release", 8);
constexpr LabelInfo lPick = label("pick", 8);
constexpr LabelInfo lSounds = label("Sounds", 5);
constexpr LabelInfo lMute = label("mute", 8);
constexpr LabelInfo lSlowStrum = label("slow strum", 8);
constexpr LabelInfo lSwitchFx = label("switch fx", 8);

// FX MIXER.
constexpr LabelInfo lBridgeMute = label("bridge mute", 8);
constexpr LabelInfo lHarmonics = label("harmonics", 8);
constexpr LabelInfo lPinch = label("pinch hrmnx", 8);
constexpr LabelInfo lSlap = label("slap", 8);
constexpr LabelInfo lScrapes = label("scrapes", 8);
constexpr LabelInfo lFeedback = label("feedback", 8);

// WAH.
constexpr LabelInfo lQuality = label("quality", 8);
constexpr LabelInfo lFreqMax = label("freq max", 8);
constexpr LabelInfo lShelf = label("Shelf", 4);
constexpr LabelInfo lCC = label("CC:", 6);
constexpr LabelInfo lPhase8 = label("phase", 8);
constexpr LabelInfo lRate = label("rate", 8);
constexpr LabelInfo lPhase4 = label("Phase", 4);

} // namespace

// A record holds a control number (-1 for a label), a kind, x, y, width, height and the label or
// panel data. Rows pair by y: control 7 at y 31 is "high" and 6 at y 57 is "low", so the numbers
// do not follow the order on screen.
const ViewDescription accentControls[accentControlsCount] = {
    {-1, LB, 20, 1, 55, 21, &lAccent},
    {-1, LB, 80, 1, 55, 21, &lAlter},
    {7, HS2, 12, 31, 170, 21, nullptr},
    {-1, LB, 185, 31, 25, 21, &lHigh5},
    {6, HS2, 12, 57, 170, 21, nullptr},
    {-1, LB, 185, 57, 25, 21, &lLow5},
    {8, NB, 140, 0, 41, 23, nullptr},
};
const PanelInfo accentPanelInfo = panel(accentControls, accentControlsCount, "accent-panel", 0);
// Positions inside a panel count from its own corner: control 7 at 12, 31 lands at 32, 86 in the
// space where this panel sits at 20, 55.
const ViewDescription accentPanel = {-1, PN, 20, 55, 220, 80, &accentPanelInfo};

// Each vertical label starts five pixels left of its slider, 20 against 25 for "coarse", so move
// the two together. Checkbox 17 belongs to "Sync", with combo 16 below it.
const ViewDescription tuningRects[13] = {
    {-1, LB, 25, 10, 60, 20, &lPitch},
    {-1, VL, 20, 30, 15, 60, &lCoarse},
    {-1, VL, 55, 30, 15, 60, &lFine},
    {12, VS, 25, 30, 25, 70, nullptr},
    {13, VS, 60, 30, 25, 70, nullptr},
    {-1, LB, 100, 10, 80, 20, &lModulation},
    {-1, VL, 105, 30, 15, 60, &lDepth},
    {-1, VL, 140, 30, 15, 60, &lFreq},
    {14, VS, 110, 30, 25, 70, nullptr},
    {15, VS, 145, 30, 25, 70, nullptr},
    {17, CB, 170, 40, 25, 25, nullptr},
    {-1, LB, 195, 40, 50, 25, &lSync4},
    {16, CO, 185, 66, 50, 23, nullptr},
};

// Label and slider pair by row, 24 pixels apart: control 4 at y 96 is the "Double-Trk Delay". The
// bound is written out, so an extra record stops the build, while a missing one leaves an empty
// record that the panel's count still includes.
const ViewDescription defaultControls[10] = {
    {-1, LB, 20, 0, 120, 24, &lStrumTime},
    {-1, LB, 20, 24, 120, 24, &lSlowStrumTime},
    {-1, LB, 20, 48, 120, 24, &lAttackTime},
    {-1, LB, 20, 72, 120, 24, &lReleaseTime},
    {-1, LB, 20, 96, 120, 24, &lDoubleTrk},
    {0, HS, 150, 0, 70, 24, nullptr},
    {1, HS, 150, 24, 70, 24, nullptr},
    {2, HS, 150, 48, 70, 24, nullptr},
    {3, HS, 150, 72, 70, 24, nullptr},
    {4, HS, 150, 96, 70, 24, nullptr},
};

// The noise sliders 24, 26 and 28 each have the next number as a checkbox just below: slider 24
// ends at y 100, where box 25 starts, centred under it. The sound sliders 30 to 32 have none.
const ViewDescription mixerRects[17] = {
    {-1, LB, 40, 10, 70, 20, &lNoises},
    {-1, VL, 22, 30, 15, 60, &lFret},
    {-1, VL, 57, 30, 15, 60, &lRelease},
    {-1, VL, 92, 30, 15, 60, &lPick},
    {24, VS, 25, 30, 30, 70, nullptr},
    {25, CB, 35, 100, 10, 10, nullptr},
    {26, VS, 60, 30, 30, 70, nullptr},
    {27, CB, 70, 100, 10, 10, nullptr},
    {28, VS, 95, 30, 30, 70, nullptr},
    {29, CB, 105, 100, 10, 10, nullptr},
    {-1, LB, 170, 10, 70, 20, &lSounds},
    {-1, VL, 152, 30, 15, 60, &lMute},
    {-1, VL, 187, 30, 15, 65, &lSlowStrum},
    {-1, VL, 222, 30, 15, 65, &lSwitchFx},
    {30, VS, 155, 30, 30, 70, nullptr},
    {31, VS, 190, 30, 30, 70, nullptr},
    {32, VS, 225, 30, 30, 70, nullptr},
};

// Six columns 40 pixels apart, numbered from left to right; each label starts three pixels left of
// its slider, as in the mixer.
const ViewDescription FxMixerRects[12] = {
    {-1, VL, 17, 25, 15, 72, &lBridgeMute},
    {-1, VL, 57, 25, 15, 72, &lHarmonics},
    {-1, VL, 97, 25, 15, 72, &lPinch},
    {-1, VL, 137, 25, 15, 72, &lSlap},
    {-1, VL, 177, 25, 15, 72, &lScrapes},
    {-1, VL, 217, 25, 15, 72, &lFeedback},
    {18, VS, 20, 30, 30, 70, nullptr},
    {19, VS, 60, 30, 30, 70, nullptr},
    {20, VS, 100, 30, 30, 70, nullptr},
    {21, VS, 140, 30, 30, 70, nullptr},
    {22, VS, 180, 30, 30, 70, nullptr},
    {23, VS, 220, 30, 30, 70, nullptr},
};

// Here labels start 11 pixels left of their sliders: "freq" at 27 belongs to control 45 at 38.
const ViewDescription wahMidi[8] = {
    {-1, VL, 27, 4, 15, 60, &lFreq},
    {-1, VL, 65, 4, 15, 60, &lFreqMax},
    {45, VS, 38, 4, 15, 70, nullptr},
    {46, VS, 76, 4, 15, 70, nullptr},
    {47, CB, 107, 20, 23, 23, nullptr},
    {-1, LB, 130, 20, 70, 21, &lShelf},
    {-1, LB, 107, 51, 30, 21, &lCC},
    {48, NB, 142, 50, 44, 23, nullptr},
};

const ViewDescription wahAutoPos[4] = {
    {-1, VL, 53, 4, 15, 60, &lFreq},
    {-1, VL, 97, 4, 15, 60, &lDepth},
    {49, VS, 64, 4, 15, 70, nullptr},
    {50, VS, 108, 4, 15, 70, nullptr},
};

// Same geometry as wahAutoPos with its own control numbers, so a position changed in one table
// must be changed in the other to keep them aligned.
const ViewDescription wahAutoNeg[4] = {
    {-1, VL, 53, 4, 15, 60, &lFreq},
    {-1, VL, 97, 4, 15, 60, &lDepth},
    {51, VS, 64, 4, 15, 70, nullptr},
    {52, VS, 108, 4, 15, 70, nullptr},
};

// The sliders run against their numbers: freq is 57, depth 56, phase 54 and rate 53. Number 55 is
// the "Phase" checkbox, separate from the "phase" slider 54.
const ViewDescription wahMod[13] = {
    {-1, VL, 7, 4, 15, 60, &lFreq},
    {-1, VL, 39, 4, 15, 60, &lDepth},
    {-1, VL, 71, 4, 15, 60, &lPhase8},
    {-1, VL, 103, 4, 15, 60, &lRate},
    {57, VS, 18, 4, 15, 70, nullptr},
    {56, VS, 50, 4, 15, 70, nullptr},
    {54, VS, 82, 4, 15, 70, nullptr},
    {53, VS, 114, 4, 15, 70, nullptr},
    {58, CB, 130, 4, 23, 23, nullptr},
    {-1, LB, 153, 4, 60, 23, &lSync4},
    {59, CO, 143, 28, 50, 23, nullptr},
    {55, CB, 130, 56, 23, 23, nullptr},
    {-1, LB, 153, 56, 60, 23, &lPhase4},
};

// The counts are typed by hand and must match the array bounds, since a table passed as a pointer
// no longer carries its size. The order matters too, because wah picks these entries by index.
const PanelInfo wahGroups[4] = {
    panel(wahMidi, 8, "wahMIDI.png", 0),
    panel(wahAutoPos, 4, "wahAu.png", 0),
    panel(wahAutoNeg, 4, "wahAu.png", 0),
    panel(wahMod, 13, "wahMod.png", 0),
};

// The last four records share one rectangle, so the groups lie on top of each other. Controls 60
// to 63 stand for wahGroups 0 to 3 in that order.
const ViewDescription wah[8] = {
    {-1, VL, 17, 25, 15, 60, &lQuality},
    {42, SW, 26, 6, 18, 18, nullptr},
    {43, CO, 82, 5, 100, 20, nullptr},
    {44, VS, 28, 34, 14, 70, nullptr},
    {60, PN, 54, 30, 195, 95, &wahGroups[0]},
    {61, PN, 54, 30, 195, 95, &wahGroups[1]},
    {62, PN, 54, 30, 195, 95, &wahGroups[2]},
    {63, PN, 54, 30, 195, 95, &wahGroups[3]},
};

// This table, samplerPanelInfo and samplerPanels run in parallel: index 6 is "WAH" here, the wah
// records there and control 41 in the last. Reorder all three together. A name has room for 31
// characters and its terminator.
const char samplerPanelNames[samplerPanelCount][32] = {
    "OUTPUT", "TUNE", "SETUP", "TIMING", "MIXER", "FX MIXER", "WAH"};

const PanelInfo samplerPanelInfo[samplerPanelCount] = {
    panel(globalRects, 7, "top-panel-bg", 1),
    panel(tuningRects, 13, "top-panel-bg", 1),
    panel(nullptr, 0, "top-panel-bg", 1), // the setup panel is made inside it
    panel(defaultControls, 10, "top-panel-bg", 1),
    panel(mixerRects, 17, "top-panel-bg", 1),
    panel(FxMixerRects, 12, "top-panel-bg", 1),
    panel(wah, 8, "top-panel-bg", 1),
};

// All seven fill the same 264 by 132 area. Only the setup and wah panels carry a control number,
// 64 and 41.
const ViewDescription samplerPanels[samplerPanelCount] = {
    {-1, PN, 0, 0, 264, 132, &samplerPanelInfo[0]},
    {-1, PN, 0, 0, 264, 132, &samplerPanelInfo[1]},
    {64, PN, 0, 0, 264, 132, &samplerPanelInfo[2]},
    {-1, PN, 0, 0, 264, 132, &samplerPanelInfo[3]},
    {-1, PN, 0, 0, 264, 132, &samplerPanelInfo[4]},
    {-1, PN, 0, 0, 264, 132, &samplerPanelInfo[5]},
    {41, PN, 0, 0, 264, 132, &samplerPanelInfo[6]},
};

// A const array at namespace scope is local to its file unless declared extern beforehand, so code
// elsewhere reaches these lists only through such a declaration.
const int fxsStarPower[5] = {17, 19, 21, 22, 23};
const int fxsStarPowerHold[4] = {3, 4, 1, 2};
const int fxsDirPad[2] = {3, 4};

} // namespace Zorvanta::Electric
