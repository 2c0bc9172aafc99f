/*
 * Joins a mark and a caption as child panes and listens to both, so that their commands and a left
 * press on the item itself end in the same event. Create makes a fresh mark and Destroy releases
 * it, while the caption lives as long as the item.
 */
#include "editor/RadioItem.h"

#include "ui/Bitmap.h"
#include "ui/ColorTable.h"
#include "ui/Events.h"

namespace Zorvanta {

RadioItem::~RadioItem()
{
    // The mark is null before Create and again after Destroy.
    if (mMark)
        mMark->RemoveCommandListener(this);
    mCaption.RemoveCommandListener(this);
}

void RadioItem::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    const int iw = Width();
    const int ih = Height();
    mMark.reset(ModePanel::CreateRadioButton());
    mMark->AddCommandListener(this);
    mMark->Create(this, Rect(0, 0, ih, ih));
    // The image holds its frames side by side, so one frame's width is the strip's width divided
    // by the frame count.
    if (Bitmap* strip = mMark->image())
        mMark->SetSize(strip->Width() / ModePanel::kRadioFrames, strip->Height());

    mCaption.AddCommandListener(this);
    mCaption.setHiliteTextColor(colorTable.get_color(ModePanel::Palette::kHiliteText));
    mCaption.setEmbossedTextColor(colorTable.get_color(ModePanel::Palette::kEmbossed));
    mCaption.setTextAlignment(0, 1);
    mCaption.setPushButton(false);
    mCaption.Create(this, Rect(ih, 0, iw - ih, ih));
}

void RadioItem::Destroy()
{
    Pane::Destroy();
    if (mMark)
        mMark->RemoveCommandListener(this);
    mMark.reset();
}

void RadioItem::HandleMouse(MouseEvent& e)
{
    if (e.type == kMouseDown && e.button == MouseButtons::Left)
        selected(this);
}

void RadioItem::SetSelected(bool on)
{
    if (mMark)
        mMark->setSelected(on);
    mCaption.setSelected(on);
}

} // namespace Zorvanta
