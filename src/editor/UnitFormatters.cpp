/*
 * Turns the integer of a range control into its tooltip text. Each formatter writes into
 * args.text, and UnitFormatters hands out one shared set, in which the plain unit texts are one
 * class fed with different tables and offsets.
 */
#include "editor/UnitFormatters.h"

#include <cmath>

namespace Zorvanta {

namespace {

constexpr const char* kSemitones[3] = {"%d semitone", "%d semitones", "%d semitones"};
constexpr const char* kCents[3] = {"%d cent", "%d cents", "%d cents"};
constexpr const char* kPercents[3] = {"%d%%", "%d%%", "%d%%"};
// U+00B0 in UTF-8: the toolkit draws nothing else.
constexpr const char* kDegrees[3] = {"%d\xC2\xB0", "%d\xC2\xB0", "%d\xC2\xB0"};
constexpr const char* kIntegers[3] = {"%d", "%d", "%d"};

} // namespace

void UnitHzExp::operator()(RangeControlTooltip::Args& args)
{
    // exp(v * ln 2 / 10) equals 2^(v / 10), so ten steps double the frequency: 30 gives 8 Hz.
    static const double c = std::log(2.0) / 10.0;
    args.text.Format("%.0f Hz", std::exp(args.value * c));
}

void UnitHertz::operator()(RangeControlTooltip::Args& args)
{
    args.text.Format("%.1f Hz", args.value / 10.0);
}

void UnitDecibel::operator()(RangeControlTooltip::Args& args)
{
    args.text.Format("%.1f dB", args.value / 10.0);
}

void UnitReverse::operator()(RangeControlTooltip::Args& args)
{
    args.text.Format("%d%%", 100 - args.value);
}

void UnitIntegers::operator()(RangeControlTooltip::Args& args)
{
    const int n = args.value + mOffset;
    // 0, negative numbers and 5 upwards take the third form.
    const int form = n == 1 ? 0 : (n >= 2 && n <= 4 ? 1 : 2);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format is no literal, so every table entry must hold exactly one %d.
    args.text.Format((*mForms)[form], n);
#pragma GCC diagnostic pop
}

void UnitPerCents::operator()(RangeControlTooltip::Args& args)
{
    args.text.Format("%d%%", static_cast<int>(args.value * 100.0 / 120.0));
}

UnitFormatterSet& UnitFormatters()
{
    // Initialisers match the struct's members by position; keep both orders equal.
    static UnitFormatterSet set {
        {},
        {},
        {},
        {},
        UnitIntegers(&kSemitones, 0),
        UnitIntegers(&kCents, 0),
        UnitIntegers(&kPercents, 0),
        UnitIntegers(&kPercents, 100),
        UnitIntegers(&kDegrees, 0),
        UnitIntegers(&kIntegers, 0),
        {},
    };
    return set;
}

} // namespace Zorvanta
