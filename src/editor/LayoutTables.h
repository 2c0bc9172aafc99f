#pragma once
// The editor's look and the binding of its sampler panels, as constant data: this
// instrument's main view (fretboard geometry and images), the accent panel, the seven
// sampler panels shown as tabs with the four wah-wah sub-panels, the records that bind
// their controls to sampler parameters, the play-mode page list and the effect lists of
// the solo pages and the Joystick view. The acoustic set is not shown by this editor; only
// its Joystick lists are kept.
//
// Thread roles: [any] the tables are constant.
#include "editor/ControlPanel.h"
#include "editor/UcmView.h" // FretBoardDescription, ucm::Kavel::description
#include "ui/ControlAdapters.h"
#include "ui/Geometry.h"

#include <cstdint>

namespace Zorvanta {

// The play-mode pages: page index, value of the engine's Mode, tab id, Pattern-mode page id.
struct QelModeRow {
    int32_t page;
    int32_t modeValue;
    int32_t tabId;
    int32_t patternPageId;
};

struct ModeImageRow {
    const char* normal;
    const char* pressed;
    const char* text;
};

extern const Rect theLogoRect; // centred horizontally by the root
extern const Rect theMakerLogoRect;
extern const Rect theMenuRect;

inline constexpr int qelModesCount = 5;
extern const QelModeRow qelModes[qelModesCount];
inline constexpr int modeImageCount = 6;
extern const ModeImageRow modeImage[modeImageCount];
inline constexpr int theMacromodeCount = 6;
extern const char theMacromodeName[theMacromodeCount][12];

// The sampler bindings; combos take their items from durations.
inline constexpr int samplerControls_size = 55;
extern const ControlDescrT samplerControls[samplerControls_size];
inline constexpr int durationsCount = 10;
// "4th" … "64T" as zero-terminated texts ended by an empty one, the form combos read.
extern const char durations[];

namespace Kavel {
extern const char logoImageName[];
inline constexpr int numFrets = 23;
extern const Rect rcPickPosition;
extern const int32_t fretPos[numFrets];
extern const int32_t stringPos[6];
extern const int32_t stringUpPos[6];
extern const FretBoardDescription description;

extern const int fxSoloVeloUp[17];
extern const int fxSoloVeloDown[6];
extern const int fxSoloManual[21];
extern const int fxSoloSustain[36];
extern const int fxSoloModulation[19];
extern const int fxSoloKeySwitch[40];
} // namespace Kavel

// The user-chord view's description, ucm::Kavel::description, lives with that view.

namespace Electric {
extern const ViewDescription accentPanel;
extern const PanelInfo accentPanelInfo;
inline constexpr int accentControlsCount = 7;
extern const ViewDescription accentControls[accentControlsCount];

inline constexpr int samplerPanelCount = 7;
inline constexpr int samplerPanelAtLeftCount = 3;
extern const ViewDescription samplerPanels[samplerPanelCount];
extern const char samplerPanelNames[samplerPanelCount][32];
extern const PanelInfo samplerPanelInfo[samplerPanelCount];

extern const ViewDescription tuningRects[13];
extern const ViewDescription defaultControls[10];
extern const ViewDescription mixerRects[17];
extern const ViewDescription FxMixerRects[12];
extern const ViewDescription wah[8];
extern const ViewDescription wahMidi[8];
extern const ViewDescription wahAutoPos[4];
extern const ViewDescription wahAutoNeg[4];
extern const ViewDescription wahMod[13];
// The infos of the sub-panels 60 to 63, in that order.
extern const PanelInfo wahGroups[4];

extern const int fxsStarPower[5];
extern const int fxsStarPowerHold[4];
extern const int fxsDirPad[2];
} // namespace Electric

// OUTPUT's views.
extern const ViewDescription globalRects[7];

namespace Acoustic {
extern const int fxsStarPower[5];
extern const int fxsStarPowerHold[1];
extern const int fxsDirPad[1];
} // namespace Acoustic

} // namespace Zorvanta
