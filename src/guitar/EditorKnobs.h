#pragma once
// GuitarUI::Knobs: the editor's own small knob set, 18 values that the editor's panels
// read and write (the chord wheel's key, panel positions and states, a few switches) and
// that the plug-in keeps in its state, in song-track files and in its last-used files. The
// engine does not interpret them: it stores them, answers the editor's value and value
// information queries and tells listeners when a value changes. The front object hands it
// out by the name "GuitarUI::Knobs".
//
// Knobs 0..12 and 17 belong to save group 2 (also kept in the last-used file), 13..16 to
// group 1 (kept only in the state and song files), so reading the last-used file leaves the
// song key and the audition settings alone.
//
// Thread roles: [control]: used by the editor and the front object's state code on the
// user-interface thread; no lock.
#include "base/Delegate.h"
#include "base/MXKnobs.h"
#include "base/String.h"

#include <cstdint>

namespace Zorvanta {
class InputStream;
class OutputStream;
} // namespace Zorvanta

namespace GuitarUI {

// What ParInfo tells about a knob.
struct KnobInfo {
    enum Kind : int32_t {
        kNone = 0, // no such knob: values 0
        kRange = 1, // values default, minimum, maximum
        kSwitch = 2, // value 0 the default as 0 or 1
        kList = 3, // values default index, number of entries, has value names (0 or 1)
    };
    int32_t kind = kNone;
    int64_t value[3] = {0, 0, 0};
};

class Knobs {
public:
    virtual ~Knobs() = default;
    // The value of knob i; 0 for a number outside the set.
    virtual long Par(int i) const = 0;
    // Stores v when it differs from the stored value, then raises KnobChanged with i.
    virtual void SetPar(int i, long v) = 0;
    virtual KnobInfo ParInfo(int i) const = 0;
    // The text of a value; empty, since no knob of the set has value names.
    virtual Zorvanta::String ParValueString(int i, long v) const = 0;
    // The state and song-file form: all 18 knobs, id-tagged.
    virtual bool Load(Zorvanta::InputStream& in) = 0;
    virtual bool Save(Zorvanta::OutputStream& out) const = 0;
    // Raised with the knob's number after every change.
    virtual Zorvanta::Event1<int>& KnobChanged() = 0;
    // The last-used file: written whole, read back for knobs 0..12 and 17 only.
    virtual bool Load(const char* path) = 0;
    virtual bool Save(const char* path) const = 0;
};

class GuitarKnobs : public Knobs {
public:
    static constexpr int kCount = 18;
    static constexpr long kAllGroups = 15;
    static constexpr long kLastUsedGroup = 2;

    GuitarKnobs();
    ~GuitarKnobs() override;

    long Par(int i) const override;
    void SetPar(int i, long v) override;
    KnobInfo ParInfo(int i) const override;
    Zorvanta::String ParValueString(int i, long v) const override;
    bool Load(Zorvanta::InputStream& in) override;
    bool Save(Zorvanta::OutputStream& out) const override;
    Zorvanta::Event1<int>& KnobChanged() override { return mRep.changed; }
    bool Load(const char* path) override;
    bool Save(const char* path) const override;

private:
    class Rep : public MXKnobs {
    public:
        Rep();
        void OnKnobChanged(long index) override { changed(static_cast<int>(index)); }
        void OnKnobChanging(long) override { }
        Zorvanta::Event1<int> changed;
    };
    static bool Holds(int i) { return i >= 0 && i < kCount; }

    Rep mRep;
};

// [control] The process-wide table of the 18 knobs.
MXKnobsType& theGuitarKnobs();

} // namespace GuitarUI
