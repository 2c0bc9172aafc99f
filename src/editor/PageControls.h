#pragma once
// Small helpers the play-mode pages share for their own controls.
//
// Thread roles: [ui] everything.
#include "ui/Combo.h"

namespace Zorvanta::PageControls {

// Label alignments for create_label: horizontal left, centred, right; vertically centred.
inline constexpr unsigned kLeft = 0;
inline constexpr unsigned kCentre = 1;
inline constexpr unsigned kRight = 2;
inline constexpr unsigned kVCentre = 4;

// A combo shows item, or nothing when no item stands for the engine's value: no selection
// and no text left over from an earlier one.
inline void ShowItem(Combo& combo, int item)
{
    if (item >= 0 && item < combo.GetCount()) {
        combo.SetSelection(item);
        return;
    }
    combo.setSelection(-1, false);
    combo.setDefaultText("");
}

} // namespace Zorvanta::PageControls
