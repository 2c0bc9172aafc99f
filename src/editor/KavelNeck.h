#pragma once
// This instrument's neck in the editor's pixels: the fret lines (the nut first), the
// strings' heights at the nut and at the last fret line, and the band of the fretboard
// picture. The layout table (Kavel::fretPos and its neighbours) and the image generator,
// which draws "bkgnd-kavel.png", both read these lists, so the picture and the pane over
// it cannot drift apart. Plain lists, so that either side can spell its own array.
#define KAVEL_NECK_FRET_POS \
    25, 74, 122, 166, 208, 248, 285, 321, 355, 385, 415, 443, 470, 495, 519, 541, 561, 582, 600, 618, 635, 650, 666
#define KAVEL_NECK_STRING_POS 183, 193, 203, 213, 223, 233
#define KAVEL_NECK_STRING_UP_POS 175, 189, 203, 217, 230, 245

namespace Zorvanta::KavelNeck {
inline constexpr int kFrets = 23;
inline constexpr int kStrings = 6;
// The band of the editor the fretboard covers.
inline constexpr int kLeft = 0, kRight = 675, kTop = 161, kBottom = 255;
} // namespace Zorvanta::KavelNeck
