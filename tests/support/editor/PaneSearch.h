#pragma once
// Finding panes in a tree by a test of the test's own.
//
// Thread roles: the test's thread.
#include "ui/Pane.h"

#include <functional>
#include <vector>

namespace kvtest {

// Every pane below root (root included) that passes test, in drawing order.
inline std::vector<Zorvanta::Pane*> FindAll(Zorvanta::Pane* root, const std::function<bool(Zorvanta::Pane*)>& test)
{
    std::vector<Zorvanta::Pane*> found;
    std::function<void(Zorvanta::Pane*)> walk = [&](Zorvanta::Pane* p) {
        if (test(p))
            found.push_back(p);
        for (int i = 0; i < p->AttachedCount(); ++i)
            walk(p->AttachedAt(i));
    };
    walk(root);
    return found;
}

} // namespace kvtest
