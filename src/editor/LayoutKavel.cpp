// This instrument's main view and the effect lists of its solo pages.
#include "editor/KavelNeck.h"
#include "editor/LayoutTables.h"

namespace Zorvanta::Kavel {

const char logoImageName[] = "logo-kavel.png";
const Rect rcPickPosition(691, 165, 100, 24);

// Ties the array size to the neck's own fret count. Too few values in KAVEL_NECK_FRET_POS would
// still compile and leave zero positions at the end.
static_assert(numFrets == KavelNeck::kFrets);
const int32_t fretPos[numFrets] = {KAVEL_NECK_FRET_POS};
const int32_t stringPos[6] = {KAVEL_NECK_STRING_POS};
const int32_t stringUpPos[6] = {KAVEL_NECK_STRING_UP_POS};

const FretBoardDescription description = {"bkgnd-kavel.png", numFrets, KavelNeck::kStrings, fretPos, stringPos,
    stringUpPos, KavelNeck::kLeft, KavelNeck::kRight, KavelNeck::kTop, KavelNeck::kBottom, "capo2.png"};

// The numbers do not always ascend in these lists, so an entry's position cannot be used as its
// effect number: in fxSoloManual, 36 stands at index 7.
const int fxSoloVeloUp[17] = {0, 1, 2, 4, 6, 13, 14, 15, 16, 17, 19, 21, 22, 23, 29, 34, 40};
const int fxSoloVeloDown[6] = {1, 2, 3, 6, 34, 40};
const int fxSoloManual[21] = {0, 1, 2, 3, 4, 5, 6, 36, 7, 8, 13, 14, 15, 16, 29, 35, 28, 11, 12, 34, 40};
const int fxSoloSustain[36] = {0, 1, 2, 3, 4, 5, 6, 36, 7, 8, 10, 13, 14, 15, 16, 17, 19, 21, 22, 23, 29, 30, 31, 32,
    35, 28, 27, 33, 11, 12, 34, 38, 40, 39, -2, -1};
const int fxSoloModulation[19] = {0, 1, 2, 3, 4, 6, 29, 28, 33, 23, 17, 19, 32, 36, 7, 34, 38, 40, 41};
// Holds the entries of fxSoloSustain plus 18, 20, 25 and 37. Both end in -2 and -1, which the
// other lists lack.
const int fxSoloKeySwitch[40] = {0, 1, 2, 3, 4, 5, 6, 36, 7, 8, 10, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 25,
    29, 30, 31, 37, 32, 35, 28, 27, 33, 11, 12, 34, 38, 40, 39, -2, -1};

} // namespace Zorvanta::Kavel
