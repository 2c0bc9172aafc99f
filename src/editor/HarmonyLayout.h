#pragma once
// Where the Harmony pages put their two columns of interval items: items 0 to 2 in the
// first column, 3 to 5 in the second, at the same three heights.
//
// Thread roles: pure functions [any].

namespace Zorvanta::harmony {

inline constexpr int kItems = 6;
inline constexpr int kRowY[3] = {38, 66, 94};
inline constexpr int kItemHeight = 23;
inline constexpr int kColumnGap = 20;

struct Columns {
    int x1, width1, x2, width2;
};

// Widths from the free room A: the first column 2A / 5, the second the rest, clamped to
// 90 and 120 (each from the unclamped split).
inline void ColumnWidths(int room, int& width1, int& width2)
{
    const int q = 2 * room / 5;
    width1 = q < 90 ? q : 90;
    width2 = room - q < 120 ? room - q : 120;
}

// The MIDI page: the room between the velocity-effect chooser (200 wide) and the panel at
// x panelX, less a margin of 20; the columns centred in it with a gap of 20.
inline Columns MidiColumns(int panelX)
{
    const int room = panelX - 200 - 20;
    Columns c {};
    ColumnWidths(room, c.width1, c.width2);
    c.x1 = 200 + (room - c.width1 - c.width2 - 1) / 2;
    c.x2 = c.x1 + c.width1 + kColumnGap;
    return c;
}

// The Pattern page: the room left of `right` less 200; the second column ends at right
// and the first touches it.
inline Columns PatternColumns(int right)
{
    const int room = right - 200;
    Columns c {};
    ColumnWidths(room, c.width1, c.width2);
    c.x2 = right - c.width2;
    c.x1 = c.x2 - c.width1;
    return c;
}

} // namespace Zorvanta::harmony
