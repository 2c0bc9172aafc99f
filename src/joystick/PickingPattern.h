#pragma once
// Picking patterns: a cyclic sequence of steps that the strummer plays one step per strum
// in its picking modes. A step is a 32-bit value of up to four step codes, one per byte,
// the code read first in the highest used byte: 1 to 4 the strings 1 to 4, 5 and 6 the
// bass notes ("B1", "B2"), 0 no code.
//
// A PickingPattern is a fixed-size value (config::kMaxPatternSteps steps, a name of up to
// config::kPatternNameSize - 1 bytes), so a performer copies the one it plays with plain
// assignment and no allocation.
//
// Thread roles: the value's own operations are [any] and allocate nothing, except the
// ones returning texts (displayName, description, viewInfo) and init, which are
// [control].
#include "base/String.h"
#include "joystick/Config.h"

#include <cstddef>
#include <cstdint>

namespace Zuruvove {

class IPickingPattern {
public:
    virtual ~IPickingPattern() = default;
    virtual size_t size() const = 0;
    virtual uint32_t operator[](size_t i) const = 0;
    // The step at the current position; 0 when the position is past the end.
    virtual uint32_t current() const = 0;
    // Advances, wrapping to the first step past the last; 1 exactly when it wrapped, 0
    // otherwise and for a pattern without steps.
    virtual int next() = 0;
    // The name when it is not empty, else the description.
    virtual Zorvanta::String displayName() const = 0;
    // The steps joined by "-": a step's codes from its lowest byte up, "1" to "4", "B1",
    // "B2", joined by "+", in "[" "]" when there are two or more.
    virtual Zorvanta::String description() const = 0;
    virtual void rewind() = 0;
    // Copies the other's steps and takes its display name as the name; self does nothing.
    virtual void assign(const IPickingPattern& other) = 0;
};

struct PickingPattern_ViewInfo {
    Zorvanta::String displayName;
    Zorvanta::String description;
};

class PickingPattern : public IPickingPattern {
public:
    PickingPattern() = default;
    PickingPattern(const PickingPattern&) = default;
    PickingPattern& operator=(const PickingPattern&) = default;

    // [control] Rebuilds steps and name from one line of the pattern file.
    void init(const Zorvanta::String& line);

    size_t size() const override { return static_cast<size_t>(mCount); }
    uint32_t operator[](size_t i) const override { return i < size() ? mSteps[i] : 0; }
    uint32_t current() const override { return mPosition < mCount ? mSteps[mPosition] : 0; }
    int next() override;
    Zorvanta::String displayName() const override;
    Zorvanta::String description() const override;
    void rewind() override { mPosition = 0; }
    void assign(const IPickingPattern& other) override;

    // Same number of steps, display names and descriptions equal ignoring case.
    bool operator==(const PickingPattern& other) const;

    int position() const { return mPosition; }
    const char* name() const { return mName; }
    // Appends a step; false when the pattern is full.
    bool addStep(uint32_t step);
    void setName(const char* name);
    void clear();

    // The text of one step as the description writes it.
    static Zorvanta::String describeStep(uint32_t step);

private:
    uint32_t mSteps[config::kMaxPatternSteps] = {};
    int mCount = 0;
    char mName[config::kPatternNameSize] = {};
    int mPosition = 0;
};

} // namespace Zuruvove
