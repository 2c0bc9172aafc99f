#pragma once
// What the effect choosers need of the effect descriptors beyond the records themselves
// (ui/EffectDescriptors.h): the value texts of the combo kinds 2 to 11, in the form
// Combo::PopulateCombo takes (NUL-terminated texts closed by an empty one), the item a
// value selects and the value an item stands for, and the name of an effect.
//
// The fret lists carry fret-marker asterisks as a guitar's neck shows them. Kinds 4
// (frets) and 7 (strings) have one list per instrument kind; the eight-string lists are
// reached only when the engine reports instrument kind 2.
//
// Thread roles: constant data and pure functions, [any].

namespace Zorvanta {

// Parameter kinds 0 and 1 are edited by a slider and a number editor; 2 to 11 by combos.
inline constexpr int kFxSliderKind = 0;
inline constexpr int kFxNumberKind = 1;
inline constexpr int kFxFirstComboKind = 2;
inline constexpr int kFxLastComboKind = 11;

constexpr bool IsFxComboKind(int kind) { return kind >= kFxFirstComboKind && kind <= kFxLastComboKind; }

// The value texts of combo kind for the instrument kind (editor parameter 80: 0 acoustic,
// 1 electric, 2 eight-string); null for a kind that is not a combo kind.
const char* FxValueList(int kind, int instrumentKind);
// How many texts the list holds (0 for null).
int FxValueListCount(const char* list);
// Item k of combo kind stands for k - 1 (kind 4), 3 - k (kind 10), else k.
constexpr int FxValueOfItem(int kind, int item) { return kind == 4 ? item - 1 : kind == 10 ? 3 - item : item; }
// The inverse: the item that shows value v (it may lie outside the list).
constexpr int FxItemOfValue(int kind, int value) { return kind == 4 ? value + 1 : kind == 10 ? 3 - value : value; }

// Whether kind may stand as parameter 1 (first) or 2 (second) of a descriptor: kinds
// 5 to 8, 10 and 11 only first, 9 only second, 0 to 4 either. The choosers bind their
// combos to parameter numbers by it.
constexpr bool FxKindFitsFirst(int kind) { return kind >= 0 && kind <= 11 && kind != 9; }
constexpr bool FxKindFitsSecond(int kind) { return (kind >= 0 && kind <= 4) || kind == 9; }

// The name the descriptor lookup gives id for the instrument kind; "(unknown effect)" for
// an id no table holds.
const char* FxName(int id, int instrumentKind);

} // namespace Zorvanta
