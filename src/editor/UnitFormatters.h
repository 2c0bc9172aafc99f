#pragma once
// The unit texts of the sampler panels' range tooltips: small stateless formatters that
// turn a control's integer into "12 semitones", "1024 Hz", "90°". The control tables point
// at the process-wide instances of UnitFormatters(); they are built together, in their
// declared order, on first use (never through the order of static initialisers) and
// live until the process ends. Texts are UTF-8.
//
// Thread roles: [any]; the formatters keep no state.
#include "ui/Tooltips.h"
#include "ui/ViewDelegates.h"

namespace Zorvanta {

using UnitFormatter = Inner_delegate<Delegate1<RangeControlTooltip::Args&>>;

// "%.0f Hz" of 2^(v / 10): 0 is 1 Hz, 100 is 1024 Hz.
class UnitHzExp : public UnitFormatter {
public:
    void operator()(RangeControlTooltip::Args& args) override;
};

// "%.1f Hz" of v / 10.
class UnitHertz : public UnitFormatter {
public:
    void operator()(RangeControlTooltip::Args& args) override;
};

// "%.1f dB" of v / 10.
class UnitDecibel : public UnitFormatter {
public:
    void operator()(RangeControlTooltip::Args& args) override;
};

// "%d%%" of 100 - v.
class UnitReverse : public UnitFormatter {
public:
    void operator()(RangeControlTooltip::Args& args) override;
};

// n = v + offset in one of three forms: the first for n = 1, the second for 2..4, the
// third for every other n.
class UnitIntegers : public UnitFormatter {
public:
    UnitIntegers(const char* const (*forms)[3], int offset) : mForms(forms), mOffset(offset) {}
    void operator()(RangeControlTooltip::Args& args) override;

private:
    const char* const (*mForms)[3];
    int mOffset;
};

// "%d%%" of v x 100 / 120, truncated toward zero.
class UnitPerCents : public UnitFormatter {
public:
    void operator()(RangeControlTooltip::Args& args) override;
};

struct UnitFormatterSet {
    UnitHzExp unitHzExp;
    UnitHertz unitHertz;
    UnitDecibel unitDecibel;
    UnitReverse unitReverse;
    UnitIntegers unitSemitone;
    UnitIntegers unitCent;
    UnitIntegers unitPercent;
    UnitIntegers unitReleaseTime; // percent of v + 100
    UnitIntegers unitDegree;
    UnitIntegers unitInteger;
    UnitPerCents unitPerCents;
};

// The process-wide instances.
UnitFormatterSet& UnitFormatters();

} // namespace Zorvanta
