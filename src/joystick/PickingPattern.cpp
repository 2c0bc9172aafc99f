/*
 * Reads picking patterns from text, steps through them and writes them back as text. init cuts a
 * line into tokens, packs the leading ones into steps through StepOf and CodeOf, and makes the
 * name from the rest. description and displayName rebuild text from the packed steps, and
 * operator== compares by those texts. Steps beyond the fixed capacity are dropped.
 */
#include "joystick/PickingPattern.h"

#include "joystick/TextHelpers.h"

#include <cstring>
#include <strings.h>

namespace Zuruvove {

using Zorvanta::String;

namespace {

constexpr const char* kDelimiters = "- []\t";
constexpr int kCodesPerStep = 4;

// The code of one "+" part of a step token, 0 for none.
int CodeOf(const String& part)
{
    const int n = part.GetLength();
    // At most two characters are compared, ignoring case, so "S3x" gives 3 and a lone "b" gives 5.
    // An empty part has to leave before the comparisons, since comparing zero characters matches
    // everything.
    const size_t k = static_cast<size_t>(n < 2 ? n : 2);
    if (n == 0)
        return 0;
    static const char* const kStrings[4] = {"s1", "s2", "s3", "s4"};
    for (int s = 0; s < 4; ++s) {
        const char digit[2] = {static_cast<char>('1' + s), '\0'};
        if (part.Compare(digit) == 0 || strncasecmp(part.c_str(), kStrings[s], k) == 0)
            return s + 1;
    }
    if (strncasecmp(part.c_str(), "b1", k) == 0)
        return 5;
    if (strncasecmp(part.c_str(), "b2", k) == 0)
        return 6;
    return 0;
}

// The step of a token, 0 when it holds no code. Only the first four codes count: more
// would shift the first ones out of the word.
uint32_t StepOf(const String& token)
{
    uint32_t step = 0;
    int codes = 0;
    for (const String& part : tokenize(token, "+")) {
        const int code = CodeOf(part);
        // Unknown parts are skipped without ending the step.
        if (code == 0 || codes == kCodesPerStep)
            continue;
        // "1+B1" becomes 0x0105: the code read first ends up in the higher byte.
        step = (step << 8) + static_cast<uint32_t>(code);
        ++codes;
    }
    return step;
}

} // namespace

void PickingPattern::init(const String& line)
{
    clear();
    String text = line;
    text.TrimLeft();
    text.TrimRight();
    const std::vector<String> tokens = tokenize(text, kDelimiters);
    size_t i = 0;
    for (; i < tokens.size(); ++i) {
        const String& t = tokens[i];
        if (t[0] == '{' || t[0] == '/')
            break;
        const uint32_t step = StepOf(t);
        // The token that holds no code is not consumed; it becomes the first word of the name.
        if (step == 0)
            break;
        addStep(step);
    }
    String name;
    for (; i < tokens.size(); ++i) {
        name += tokens[i];
        name += " ";
    }
    if (!name.IsEmpty() && name[0] == '{')
        name = name.Mid(1);
    const int n = name.GetLength();
    // Each token was followed by a space, so a closing brace is the second to last character:
    // "{Slow roll} " ends up as "Slow roll".
    if (n >= 2 && name[n - 2] == '}')
        name = name.Left(n - 2);
    name.TrimRight();
    setName(name);
}

int PickingPattern::next()
{
    if (mCount == 0)
        return 0;
    if (++mPosition >= mCount) {
        mPosition = 0;
        return 1;
    }
    return 0;
}

bool PickingPattern::addStep(uint32_t step)
{
    if (mCount >= config::kMaxPatternSteps)
        return false;
    mSteps[mCount++] = step;
    return true;
}

void PickingPattern::setName(const char* name)
{
    // The name is wiped first, so the argument must not point into mName. Copying one byte less
    // than the size keeps the final zero, and a longer name is cut.
    std::memset(mName, 0, sizeof mName);
    if (name)
        std::strncpy(mName, name, sizeof mName - 1);
}

void PickingPattern::clear()
{
    mCount = 0;
    mPosition = 0;
    std::memset(mName, 0, sizeof mName);
}

String PickingPattern::describeStep(uint32_t step)
{
    static const char* const kCodes[7] = {"", "1", "2", "3", "4", "B1", "B2"};
    String text;
    int codes = 0;
    // Reading from the lowest byte reverses the order in which StepOf read the codes: "1+B1" is
    // written as "[B1+1]".
    for (uint32_t s = step; s != 0; s >>= 8) {
        const uint32_t code = s & 0xFF;
        if (code == 0 || code > 6)
            continue;
        if (codes++)
            text += "+";
        text += kCodes[code];
    }
    if (codes >= 2)
        return String("[") + text + "]";
    return text;
}

String PickingPattern::description() const
{
    String text;
    for (int i = 0; i < mCount; ++i) {
        if (i)
            text += "-";
        text += describeStep(mSteps[i]);
    }
    return text;
}

String PickingPattern::displayName() const
{
    if (mName[0])
        return String(mName);
    return description();
}

void PickingPattern::assign(const IPickingPattern& other)
{
    if (&other == this)
        return;
    // Taken while the other pattern is untouched. An unnamed source with the steps 1 and 2 leaves
    // this one named "1-2".
    const String name = other.displayName();
    clear();
    for (size_t i = 0; i < other.size(); ++i)
        addStep(other[i]);
    setName(name);
}

bool PickingPattern::operator==(const PickingPattern& other) const
{
    // The playing position does not count, and an unnamed pattern equals one whose name is its
    // description.
    return mCount == other.mCount && displayName().CompareNoCase(other.displayName()) == 0
        && description().CompareNoCase(other.description()) == 0;
}

} // namespace Zuruvove
