#pragma once
// A framed group: a pane that outlines its bounds in palette colour 3 and parents the
// panes of the group.
//
// Thread roles: UI thread only.

#include "ui/Pane.h"

namespace Zorvanta {

class GroupBox : public Pane {
public:
    void DrawSelf(GraphicsContext& gc) override;
};

} // namespace Zorvanta
