/*
 * Keeps chord tabs in a vector sorted by lower-cased name, and one current tab for the mode.
 * Additions and replacements end in Reorder, so an index holds only until the library next
 * changes; add therefore looks its new tab up again by name. Both add and find rest on findByName,
 * which gives the first match. Each class notes calls in a log that Take hands over and empties.
 */
#include "FakeChordTabs.h"

#include <algorithm>
#include <cctype>

namespace kvtest {

namespace {

std::string Lower(const Zorvanta::String& s)
{
    std::string out = s.c_str();
    // tolower is undefined for most negative values, so a char that may be signed passes through
    // unsigned char first.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Entries equal, two unusable ones counting as equal.
bool SameEntries(const Zuruvove::IChordMap& a, const Zuruvove::IChordMap& b) { return a == b; }

} // namespace

bool FakeChordMapsLib::Save(const char*) const
{
    mLog.push_back("Save");
    return true;
}

bool FakeChordMapsLib::Load(const char*)
{
    mLog.push_back("Load");
    return true;
}

bool FakeChordMapsLib::get(int i, Zuruvove::IChordMap& out) const
{
    if (i < 0 || i >= size())
        return false;
    for (size_t b = 0; b < out.size(); ++b)
        out[b] = mTabs[static_cast<size_t>(i)][b];
    out.setDislayName(mTabs[static_cast<size_t>(i)].displayName().c_str());
    return true;
}

void FakeChordMapsLib::Reorder()
{
    // Stable, so tabs whose names differ only in case keep their relative order; replace can bring
    // such pairs about, since it does not compare names.
    std::stable_sort(mTabs.begin(), mTabs.end(), [](const Zuruvove::ChordMap& a, const Zuruvove::ChordMap& b) {
        return Lower(a.displayName()) < Lower(b.displayName());
    });
}

int FakeChordMapsLib::add(const Zuruvove::IChordMap& tab)
{
    mLog.push_back(std::string("add ") + tab.displayName().c_str());
    const std::string base = tab.displayName().c_str();
    std::string name = base;
    // The number goes after the original name, not after the last try. With "Blues" and "Blues 1"
    // holding other chords, a new "Blues" becomes "Blues 2"; had "Blues 1" held the same chords,
    // its index would be returned and nothing added.
    for (int n = 1;; ++n) {
        const int at = findByName(name.c_str());
        if (at < 0)
            break;
        if (SameEntries(mTabs[static_cast<size_t>(at)], tab))
            return at;
        name = base + " " + std::to_string(n);
    }
    Zuruvove::ChordMap copy;
    copy = tab;
    copy.setDislayName(name.c_str());
    mTabs.push_back(copy);
    Reorder();
    return findByName(name.c_str());
}

void FakeChordMapsLib::remove(int i)
{
    // Logged before the range check, so a call with a bad index is recorded too, though it changes
    // nothing.
    mLog.push_back("remove " + std::to_string(i));
    if (i >= 0 && i < size())
        mTabs.erase(mTabs.begin() + i);
}

void FakeChordMapsLib::replace(int i, const Zuruvove::IChordMap& tab)
{
    mLog.push_back("replace " + std::to_string(i) + " " + tab.displayName().c_str());
    if (i < 0 || i >= size())
        return;
    mTabs[static_cast<size_t>(i)] = tab;
    mTabs[static_cast<size_t>(i)].setDislayName(tab.displayName().c_str());
    Reorder();
}

int FakeChordMapsLib::findByName(const char* name) const
{
    const std::string wanted = Lower(Zorvanta::String(name ? name : ""));
    for (size_t i = 0; i < mTabs.size(); ++i) {
        if (Lower(mTabs[i].displayName()) == wanted)
            return static_cast<int>(i);
    }
    return -1;
}

int FakeChordMapsLib::find(const Zuruvove::IChordMap& tab) const
{
    // The name decides first: the same chords under another name still give 1.
    const int at = findByName(tab.displayName().c_str());
    if (at < 0)
        return 1;
    return SameEntries(mTabs[static_cast<size_t>(at)], tab) ? 0 : 2;
}

Zorvanta::String FakeChordMapsLib::displayName(int i) const
{
    return i >= 0 && i < size() ? mTabs[static_cast<size_t>(i)].displayName() : Zorvanta::String();
}

Zuruvove::IChordMap* FakeChordMapsLib::makeCopy(int i) const
{
    if (i < 0 || i >= size())
        return nullptr;
    // A new object that the caller owns; later changes to the library do not reach it.
    return new Zuruvove::ChordMap(mTabs[static_cast<size_t>(i)]);
}

int FakeChordMapsLib::makeNew(const char* name)
{
    Zuruvove::ChordMap tab;
    tab.setDislayName(name);
    return add(tab);
}

std::vector<std::string> FakeChordMapsLib::Take()
{
    std::vector<std::string> out;
    out.swap(mLog);
    return out;
}

void FakeZuruvove::SetCurrentChordMap(const Zuruvove::IChordMap& tab)
{
    mLog.push_back(std::string("SetCurrentChordMap ") + tab.displayName().c_str());
    mCurrent = tab;
    mCurrent.setDislayName(tab.displayName().c_str());
    // 0 becomes 1 and any other value 0, so the parameter is set to a different value each time.
    // The tab is stored beforehand, so whoever reacts to the parameter finds the new one.
    mPars.SetPar(47, mPars.GetPar(47) == 0 ? 1 : 0);
}

Zuruvove::IChordMap* FakeZuruvove::GetCurrentChordMap()
{
    mLog.push_back("GetCurrentChordMap");
    return new Zuruvove::ChordMap(mCurrent);
}

std::vector<std::string> FakeZuruvove::Take()
{
    std::vector<std::string> out;
    out.swap(mLog);
    return out;
}

} // namespace kvtest
