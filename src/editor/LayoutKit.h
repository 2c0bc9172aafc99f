#pragma once
// The small vocabulary the view builders are written in: rows and columns, layout
// parameters by size, margins and gravity, and the forms' standard font.

#include "ui/LinearLayout.h"
#include "ui/Tools.h"

namespace Layouts::kit {

using Params = Zorvanta::LinearLayout::LayoutParams;

// Fills the parent in that direction; 0 takes the child's measured size.
inline constexpr int kFill = Zorvanta::Layout::kFill;

inline Params Sized(int width, int height)
{
    return Params(width, height);
}
inline Params Sized(int width, int height, int left, int top, int right, int bottom)
{
    return Params(width, height).withMargins(left, top, right, bottom);
}

inline Zorvanta::LinearLayout* Row()
{
    return new Zorvanta::LinearLayout(Zorvanta::LinearLayout::kHorizontal);
}
inline Zorvanta::LinearLayout* Column()
{
    return new Zorvanta::LinearLayout(Zorvanta::LinearLayout::kVertical);
}
inline Zorvanta::LinearLayout* Padded(
    Zorvanta::LinearLayout* layout, int left, int top, int right, int bottom)
{
    layout->setPadding(left, top, right, bottom);
    return layout;
}

// "Helvetica Neue" at "9pt", the style left to the face, for the whole subtree.
inline void SetStandardFont(Zorvanta::LinearLayout* layout)
{
    Zorvanta::Ref<Zorvanta::Font> font
        = Zorvanta::Font::Create("Helvetica Neue", "9pt", Zorvanta::Font::Style(-1));
    layout->SetSubtreeFont(font.get());
}

} // namespace Layouts::kit
