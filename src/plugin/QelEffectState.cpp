// The IQel state block that the plug-in state embeds: written at version 8, read at every
// version. Reading decodes the whole block first and applies it only when all of it read.
#include "plugin/QelEffect.h"

#include "base/Exception.h"
#include "chords/UserChordMap.h"
#include "guitar/GuitarKnobs.h"
#include "plugin/QelPars.h"

#include <algorithm>

using namespace plugin::config;

namespace {

constexpr int32_t kIQelVersion = 8;
// The knobs the block carries: general and keyboard settings, and the preset names.
constexpr long kIQelKnobMask = 0x103;
// Old blocks named "KbdLeft" by this id.
constexpr uint32_t kOldKbdLeftId = MXFourCC("KBDL");

bool IsModeValue(int32_t m)
{
    return m >= 0 && m < kValueSets;
}

// The parameter a record's knob id stands for, or -1.
int ParOfRecordId(uint32_t id, int32_t version)
{
    if (version < kIQelVersion && id == kOldKbdLeftId)
        return kQelKbdLeft;
    const long index = GuitarKnobsType().ID2Idx(id);
    if (index < 0 || index >= kKnobIndexes)
        return -1;
    // An unknown id gives -1 rather than an error: the decoder still reads the record's values,
    // then drops it.
    const int p = QelParOfKnob(index);
    return IsQelPar(p) ? p : -1;
}

} // namespace

bool QelEffect::SaveIQelState(Zorvanta::OutputStream& out)
{
    if (!mKnobs || !mSets)
        return false;
    // The order must match DecodeIQelState: version, knobs, then parameter count, set count and
    // mode, the records, the chord map. Each && stops at the first failed write, so a false return
    // can leave part of the block in the stream.
    bool ok = out.WriteInt32(kIQelVersion) && mKnobs->Save(out, kIQelKnobMask) && out.WriteInt32(kQelPars)
        && out.WriteInt32(kValueSets) && out.WriteInt32(GetPar(kQelMode));
    for (int p = 0; ok && p < kQelPars; ++p) {
        const MXKnobType* type = mKnobs->GetKnobType(gEQelPars2PrivPars[p].knob);
        ok = out.WriteInt32(static_cast<int32_t>(type ? type->ID() : 0));
        for (int set = 0; ok && set < kValueSets; ++set)
            ok = out.WriteInt32(StoredPar(set, p));
    }
    return ok && mChordMaps.SaveCurrentMap(out);
}

bool QelEffect::DecodeIQelState(plugin::ByteReader& reader, IQelImage& image) const
{
    image = IQelImage();
    image.swapped = reader.Swapped();
    Zorvanta::InputRandomAccessStream& in = reader.In();
    try {
        image.version = in.ReadInt32();
        const int32_t v = image.version;
        if (v > 5) {
            const size_t start = reader.Tell();
            // Skip steps over the knob data to find its end; only the raw bytes are kept, so the
            // live knobs stay untouched until ApplyIQelState.
            if (!MXKnobs::Skip(in))
                return false;
            image.knobs = reader.From(start);
            image.hasKnobs = true;
        }
        // Version 2 has no parameter records, knobs come only from version 6 on and a chord map
        // from 7 on: version 4 is read as its number and the records alone.
        if (v == 1 || v >= 3) {
            const int32_t n = in.ReadInt32();
            const int32_t k = in.ReadInt32();
            const int32_t m = in.ReadInt32();
            if (n < 0 || k < 0)
                return false;
            // Every record is an id and k values: refuse counts the data cannot hold
            // before anything is reserved for them.
            const uint64_t bytes = static_cast<uint64_t>(n) * 4u * (static_cast<uint64_t>(k) + 1u);
            // With 100 records of 3 values the need is 100 * 4 * 4 = 1600 bytes. Two non-negative
            // 32-bit counts cannot overflow the 64-bit product.
            if (bytes > reader.Left())
                return false;
            image.hasPars = true;
            // A mode outside the value sets becomes 1 instead of failing the block.
            image.mode = IsModeValue(m) ? m : 1;
            image.setsRead = std::min<int32_t>(k, kValueSets);
            image.records.reserve(static_cast<size_t>(std::min(n, kQelPars * 2)));
            for (int32_t r = 0; r < n; ++r) {
                const uint32_t id = in.ReadUInt32();
                const int p = ParOfRecordId(id, v);
                IQelImage::Record record {p, {}};
                // Values beyond kValueSets must still be read, or the next record would start in
                // the wrong place.
                for (int32_t s = 0; s < k; ++s) {
                    const int32_t value = in.ReadInt32();
                    if (s < kValueSets)
                        record.values[s] = value;
                }
                if (p >= 0 && p != kQelHidden106)
                    image.records.push_back(record);
            }
        }
        if (v >= 7) {
            const size_t start = reader.Tell();
            // Loaded into a throwaway map to check the data and find its end, leaving the current
            // map alone.
            UserChordMap scratch;
            if (!scratch.Load(in))
                return false;
            image.chordMap = reader.From(start);
            image.hasChordMap = true;
        }
        return true;
    } catch (const Zorvanta::Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void QelEffect::ApplyIQelState(const IQelImage& image)
{
    if (!mKnobs || !mSets)
        return;
    if (image.hasKnobs) {
        plugin::ByteReader knobs(image.knobs, image.swapped);
        try {
            mKnobs->Load(knobs.In(), kIQelKnobMask);
        } catch (const Zorvanta::Exception&) {
            // Checked when decoded; a knob set cannot refuse it now.
        }
    }
    if (image.hasPars) {
        // The knob is written directly because SetPar would run UpdatePars at once, with sets not
        // yet filled from the block.
        SetKnob(kKnobMode, image.mode);
        for (const IQelImage::Record& record : image.records) {
            const int alias = QelAliasOf(record.par);
            // Sets the block did not carry keep their present values.
            for (int set = 0; set < image.setsRead; ++set) {
                mSets[static_cast<size_t>(set * kQelPars + record.par)].store(record.values[set], std::memory_order_relaxed);
                if (alias >= 0)
                    mSets[static_cast<size_t>(set * kQelPars + alias)].store(record.values[set], std::memory_order_relaxed);
            }
        }
        // Older blocks with the electric setting at 0 are converted here: after the sets are
        // filled, since the conversion reads them, and before UpdatePars hands the result to the
        // knobs.
        if (image.version < kIQelVersion && StoredPar(image.mode, kQelElectric) == 0)
            ConvertOldAcousticPars();
        UpdatePars();
        NotifyQelParChanged(kQelMode);
    }
    if (image.hasChordMap) {
        plugin::ByteReader map(image.chordMap, image.swapped);
        try {
            mChordMaps.LoadCurrentMap(map.In());
        } catch (const Zorvanta::Exception&) {
        }
    }
}

bool QelEffect::LoadIQelState(Zorvanta::InputRandomAccessStream& in, bool swapped)
{
    std::string bytes;
    if (!plugin::ReadRest(in, bytes))
        return false;
    plugin::ByteReader reader(bytes, swapped);
    IQelImage image;
    if (!DecodeIQelState(reader, image))
        return false;
    try {
        // The last step that can return false comes before anything is applied, so a failed load
        // leaves the effect's settings as they were.
        in.Seek(reader.Tell(), 1);
    } catch (const Zorvanta::Exception&) {
        return false;
    }
    ApplyIQelState(image);
    return true;
}
