#pragma once
// A pane of the editor tests that hands its notices over as an editor pane does: its
// UiHandOff runs from Create to BeforeDestroy, and its handler keeps every mask it got.
#include "editor/UiHandOff.h"
#include "ui/Pane.h"

#include <cstdint>
#include <vector>

namespace kvtest {

class HandOffPane : public Zorvanta::Pane {
public:
    struct Bits : Zorvanta::Object_<Zorvanta::Delegate1<uint64_t>> {
        void operator()(uint64_t b) override
        {
            seen.push_back(b);
            all |= b;
        }
        std::vector<uint64_t> seen;
        uint64_t all = 0;
    };

    void Create(Zorvanta::Pane* parent, const Zorvanta::Rect& r) override
    {
        Pane::Create(parent, r);
        handOff.Start(this);
    }
    void BeforeDestroy() override
    {
        handOff.Stop();
        Pane::BeforeDestroy();
    }

    Zorvanta::Ref<Bits> bits {new Bits};
    Zorvanta::UiHandOff handOff {bits.get()};
};

} // namespace kvtest
