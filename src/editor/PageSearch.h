#pragma once
// Finding a controller's panes near the pane it is connected to. [UI]

#include "ui/Pane.h"

namespace Zorvanta {

// The pane with that id of type T nearest to from: from's subtree, then each parent's, up to
// from's page, the pane attached to the root. The root itself is never searched: every
// window and pop-up hangs there, and a pane of another one would be left subscribed when
// that one goes. Null when there is none.
template <class T = Pane>
T* FindInPage(Pane* from, int id)
{
    for (Pane* p = from; p; p = p->Parent()) {
        if (auto* found = dynamic_cast<T*>(p->FindById(id)))
            return found;
        if (p->Parent() && !p->Parent()->Parent())
            break;
    }
    return nullptr;
}

} // namespace Zorvanta
