#pragma once
// The strum-mode table: for each strum mode (parameter 6, 0 to 4) the parameter id that
// each of its nine mode-dependent settings edits, -1 where the mode has none. Columns:
// pattern index, pattern flag, third parameter (alternate bass), back button, back-button
// hold, direction pad, whammy, lowest string, highest string.
//
// Constant data only: the strummer and the editor's Joystick panel both include it, so the
// two read one table without the editor linking the engine.
namespace Zuruvove {

inline constexpr int kStrumModeRows = 5;
inline constexpr int kStrumModeColumns = 9;

inline constexpr int gModePat[kStrumModeRows][kStrumModeColumns] = {
    {-1, -1, -1, 8, 9, 10, 11, 12, 13},
    {-1, -1, 14, 15, 16, 17, 18, 19, 20},
    {21, 22, 23, 24, 25, 26, 27, -1, -1},
    {28, 29, 30, 31, 32, 33, 34, -1, -1},
    {35, 36, 37, 38, 39, 40, 41, -1, -1},
};

} // namespace Zuruvove
