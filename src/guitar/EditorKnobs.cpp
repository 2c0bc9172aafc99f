#include "guitar/EditorKnobs.h"

#include <limits>

namespace GuitarUI {

namespace {

constexpr uint32_t kSong = 1; // state and song files only
constexpr uint32_t kView = 2; // also the last-used file
constexpr long kMinLong = std::numeric_limits<int32_t>::min();
constexpr long kMaxLong = std::numeric_limits<int32_t>::max();

constexpr MXKnobType K(long index, const char (&id)[5], long min, long max, long def, uint32_t group)
{
    return MXKnobType {MXKNOB_NUMBER, MXFourCC(id), index, min, max, def, 0, group, 0, nullptr, 0};
}

const MXKnobType theGuitarKnobTypes[GuitarKnobs::kCount] = {
    K(0, "uiBe", 0, 1, 0, kView), // chord names with flats
    K(1, "ucLg", 0, 2, 0, kView), K(2, "ucAp", 0, 1, 0, kView), // auto-play in the chord bank editor
    K(3, "ctSb", 0, 2, 0, kView), // chord-tab order: tab, root, bass
    K(4, "uiSM", 0, 5, 0, kView), // last page mode
    K(5, "uiHx", kMinLong, kMaxLong, 0, kView), K(6, "uiHy", kMinLong, kMaxLong, 0, kView),
    K(7, "uiCx", kMinLong, kMaxLong, 0, kView), K(8, "uiCy", kMinLong, kMaxLong, 0, kView),
    K(9, "uiCt", 0, 1, 0, kView), // show triplets
    K(10, "uSlv", 1, 127, 80, kView), // chord audition velocity
    K(11, "uiCn", 1, 16, 4, kView), // song meter numerator
    K(12, "uiCd", 1, 16, 4, kView), // and denominator
    K(13, "uCrt", 0, 11, 0, kSong), // song key root
    K(14, "uCty", 0, 71, 0, kSong), // song key chord type
    K(15, "uAud", 0, 2, 0, kSong), // chord audition mode; id chosen
    K(16, "uLib", 0, 1, 0, kSong), // pattern library pop-up open
    K(17, "exMk", 0, 1, 0, kView), // chord-name markers in MIDI exports
};

} // namespace

MXKnobsType& theGuitarKnobs()
{
    static MXKnobsType* table = new MXKnobsType(theGuitarKnobTypes, GuitarKnobs::kCount);
    return *table;
}

GuitarKnobs::Rep::Rep()
    : MXKnobs(&theGuitarKnobs(), nullptr)
{
}

GuitarKnobs::GuitarKnobs() = default;

GuitarKnobs::~GuitarKnobs() = default;

long GuitarKnobs::Par(int i) const
{
    return Holds(i) ? mRep.p(i) : 0;
}

void GuitarKnobs::SetPar(int i, long v)
{
    if (Holds(i))
        mRep.p(i, v, true, true);
}

KnobInfo GuitarKnobs::ParInfo(int i) const
{
    KnobInfo info;
    const MXKnobType* t = Holds(i) ? mRep.GetKnobType(i) : nullptr;
    if (!t)
        return info;
    if (t->mType == MXKNOB_NUMBER) {
        if (i == 0 || i == 2 || i == 9) {
            info.kind = KnobInfo::kSwitch;
            info.value[0] = t->mDef != 0 ? 1 : 0;
        } else {
            info.kind = KnobInfo::kRange;
            info.value[0] = t->mDef;
            info.value[1] = t->mMin;
            info.value[2] = t->mMax;
        }
    } else if (t->mType == MXKNOB_ENUM) {
        info.kind = KnobInfo::kList;
        info.value[0] = t->mDef - t->mMin;
        info.value[1] = t->mMax - t->mMin + 1;
        info.value[2] = t->mValueNames ? 1 : 0;
    }
    return info;
}

Zorvanta::String GuitarKnobs::ParValueString(int, long) const
{
    return Zorvanta::String();
}

bool GuitarKnobs::Load(Zorvanta::InputStream& in)
{
    return mRep.Load(in, kAllGroups);
}

bool GuitarKnobs::Save(Zorvanta::OutputStream& out) const
{
    return mRep.Save(out, kAllGroups);
}

bool GuitarKnobs::Load(const char* path)
{
    return path && mRep.Load(path, kLastUsedGroup);
}

bool GuitarKnobs::Save(const char* path) const
{
    return path && mRep.Save(path, kAllGroups);
}

} // namespace GuitarUI
