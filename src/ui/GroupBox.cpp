/*
 * Draws the frame after the base pane's own painting, so it ends up on top.
 */
#include "ui/GroupBox.h"

#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

namespace Zorvanta {

void GroupBox::DrawSelf(GraphicsContext& gc)
{
    Pane::DrawSelf(gc);
    gc.DrawRect(Bounds(), colorTable.get_color(3));
}

} // namespace Zorvanta
