#pragma once
// A double of the editor's knob set (GuitarUI::Knobs) for the editor tests: 18 values,
// stored without a range check, a change event raised only when a value changes, as the
// engine's set does, and a log of the writes ("13=4").
//
// Thread roles: the test's thread; SetParOnThread raises the change on a thread of its
// own, as a host loading a state does.

#include "guitar/EditorKnobs.h"

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace kvtest {

class FakeKnobs : public GuitarUI::Knobs {
public:
    static constexpr int kCount = 18;

    long Par(int i) const override { return Holds(i) ? mValues[static_cast<std::size_t>(i)] : 0; }
    void SetPar(int i, long v) override
    {
        writes.push_back(std::to_string(i) + "=" + std::to_string(v));
        if (!Holds(i) || mValues[static_cast<std::size_t>(i)] == v)
            return;
        mValues[static_cast<std::size_t>(i)] = v;
        mChanged(i);
    }
    GuitarUI::KnobInfo ParInfo(int) const override { return {}; }
    Zorvanta::String ParValueString(int, long) const override { return Zorvanta::String(); }
    bool Load(Zorvanta::InputStream&) override { return false; }
    bool Save(Zorvanta::OutputStream&) const override { return false; }
    Zorvanta::Event1<int>& KnobChanged() override { return mChanged; }
    bool Load(const char*) override { return false; }
    bool Save(const char*) const override { return false; }

    // Stores a value without telling anyone.
    void Store(int i, long v)
    {
        if (Holds(i))
            mValues[static_cast<std::size_t>(i)] = v;
    }

    // SetPar on a new thread, waited for.
    void SetParOnThread(int i, long v)
    {
        std::thread([this, i, v] { SetPar(i, v); }).join();
    }

    std::vector<std::string> writes;

private:
    static bool Holds(int i) { return i >= 0 && i < kCount; }

    std::array<long, kCount> mValues {};
    Zorvanta::Event1<int> mChanged;
};

} // namespace kvtest
