// The sampler's state and presets: writing and reading them, the host blob, loading an
// instrument's preset from its bank, and the instrument kind of a bank name.
#include "base/Chunk.h"
#include "base/ChunkData.h"
#include "base/Stream.h"
#include "base/StreamBuffer.h"
#include "sampler/BankCatalog.h"
#include "sampler/Sampler.h"

#include <cstring>
#include <exception>
#include <memory>

namespace Zorvanta {

namespace {

constexpr std::uint32_t kZVDF = ChunkId("ZVDF");
constexpr std::uint32_t kStateList = ChunkId("lupt");
constexpr std::uint32_t kPresetList = ChunkId("lspt");
constexpr std::uint32_t kInstrumentList = ChunkId("lbii");
constexpr std::uint32_t kChannelList = ChunkId("lchn");
constexpr std::uint32_t kPresetBankList = ChunkId("bpti");
constexpr std::uint32_t kOldState = ChunkId("ZVWv");
constexpr std::uint32_t kOldPreset = ChunkId("Prst");

// A state this large is damage, whatever its header says: a real one is about a kilobyte.
constexpr std::size_t kMaxStateBytes = 16u << 20;

// The instrument kind by the start of a bank's name.
struct BaseType {
    const char* prefix;
    int kind;
};
constexpr BaseType sBaseTypes[]
    = {{"Acoustic", 0}, {"Electric", 1}, {"Kavel", 1}, {"Tovan", 1}, {"Sorel", 1}};

std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool IsTreeListId(std::uint32_t id)
{
    return id == ChunkData::kListId || id == kZVDF;
}

// True when the chunks in [begin, end) fill it exactly, each inside it, and so do the
// children of every list among them.
bool ChildrenFit(const std::uint8_t* data, std::size_t begin, std::size_t end, int depth)
{
    std::size_t pos = begin;
    while (pos < end) {
        if (end - pos < 8)
            return false;
        const std::uint32_t id = Le32(data + pos);
        const std::uint32_t length = Le32(data + pos + 4);
        const std::uint64_t padded = 8 + static_cast<std::uint64_t>(length) + (length & 1u);
        if (padded > end - pos)
            return false;
        if (IsTreeListId(id)) {
            if (length < 4 || depth + 1 >= ChunkData::kMaxDepth)
                return false;
            if (!ChildrenFit(data, pos + 12, pos + 8 + length, depth + 1))
                return false;
        }
        pos += static_cast<std::size_t>(padded);
    }
    return true;
}

// True when the data begins with a "ZVDF" list that lies wholly inside it and whose
// chunks nest properly. Bytes after that list are not looked at.
bool IsWholeTree(const void* bytes, std::size_t size)
{
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    if (!data || size < 12 || Le32(data) != kZVDF)
        return false;
    const std::uint32_t length = Le32(data + 4);
    const std::uint64_t padded = 8 + static_cast<std::uint64_t>(length) + (length & 1u);
    return length >= 4 && padded <= size && ChildrenFit(data, 12, 8 + length, 1);
}

// Reads an optional item: true when it is there and read, or not there at all; false
// when it is there but cannot be read (a number of the wrong length).
template<class T> bool ReadOptional(InputChunkData& in, std::uint32_t id, T& value)
{
    return in.FindGetItem(id, value) || in.GetStatus() == ChunkData::kNotFound;
}

// What a tree-form state names, read before anything is changed.
struct StateImage {
    String bankName;
    std::uint32_t program = 0;
    std::uint32_t index = 0;
};

// Reads the instrument of a tree-form state and checks that the parts the sampler reads
// can be read. False when there is nothing to apply (no "lupt" or "lbii") or an item is
// damaged.
bool ReadStateImage(const std::vector<std::uint8_t>& bytes, StateImage& image)
{
    InputChunkData in(bytes.data(), bytes.size());
    if (in.GetStatus() != ChunkData::kOk || !in.SetListIds(1, &kZVDF))
        return false;
    if (!in.FindOpenList(kStateList, true) || !in.FindOpenList(kInstrumentList, true))
        return false;
    if (!ReadOptional(in, ChunkId("inbn"), image.bankName)
        || !ReadOptional(in, ChunkId("inin"), image.program)
        || !ReadOptional(in, ChunkId("inum"), image.index))
        return false;
    in.Close();
    if (in.FindOpenList(FourCC(SamplerPars::sListId), true)) {
        for (const tagSamplerParamInfo& row : SamplerPars::sInfo) {
            std::int32_t pair = 0;
            if (row.ItemId() != 0 && !ReadOptional(in, row.ItemId(), pair))
                return false;
        }
        in.Close();
    }
    return true;
}

// Copies the chunk at the stream's position whole into bytes and leaves the stream after
// it; its identifier goes to id. False (stream where it was) when no chunk of a length
// the data can hold is there.
bool TakeChunk(InputRandomAccessStream& in, std::vector<std::uint8_t>& bytes, std::uint32_t& id)
{
    const std::size_t start = in.Tell();
    const std::size_t left = in.Remaining();
    const bool bounded = left != InputStream::kRemainingUnknown;
    if (bounded && left < 8)
        return false;
    std::uint8_t header[8];
    if (in.Read(header, 8) != 8) {
        in.Seek(start, 0);
        return false;
    }
    id = Le32(header);
    const std::uint32_t length = Le32(header + 4);
    std::uint64_t total = 0;
    if (id == kZVDF)
        total = 8 + static_cast<std::uint64_t>(length) + (length & 1u);
    else if (id == kOldState && static_cast<std::int32_t>(length) >= 0)
        total = 8 + static_cast<std::uint64_t>(length);
    if (total == 0 || total > kMaxStateBytes || (bounded && total > left)) {
        in.Seek(start, 0);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(total));
    std::memcpy(bytes.data(), header, 8);
    const std::size_t body = bytes.size() - 8;
    if (body != 0 && in.Read(bytes.data() + 8, body) != body) {
        in.Seek(start, 0);
        return false;
    }
    return true;
}

// Pauses the banks' loading threads for a scope.
class LoadingPause {
public:
    explicit LoadingPause(ISamplerStorageFactory* factory)
        : mFactory(factory)
    {
        if (mFactory)
            mFactory->SetParameter(kStgLoadingPause, 0);
    }
    ~LoadingPause()
    {
        if (mFactory)
            mFactory->SetParameter(kStgLoadingPause, 1);
    }
    LoadingPause(const LoadingPause&) = delete;
    LoadingPause& operator=(const LoadingPause&) = delete;

private:
    ISamplerStorageFactory* mFactory;
};

} // namespace

// --- Instrument kind and lookup -------------------------------------------------------

int Sampler::GetDefaults(const String& bankName) const
{
    ZV_ASSERT(mVeryDefaults >= 0);
    if (!bankName.IsEmpty()) {
        for (const BaseType& t : sBaseTypes) {
            const int n = static_cast<int>(std::strlen(t.prefix));
            if (bankName.GetLength() >= n && bankName.Left(n).CompareNoCase(t.prefix) == 0)
                return t.kind;
        }
    }
    return mVeryDefaults;
}

int Sampler::GetInstrumentAsPreset(const String& bankName, int number) const
{
    int index = 0;
    for (auto it = mInstruments.First(); it; ++it, ++index)
        if (it->bankName.Compare(bankName) == 0 && it->number == number)
            return index;
    return -1;
}

// --- The sampler state ----------------------------------------------------------------

void Sampler::GetState(OutputRandomAccessStream* stream)
{
    if (!stream)
        return;
    DeliverNotifications();
    std::size_t start = 0;
    try {
        start = stream->Tell();
        NoSwapByteOrderOutputRandomAccessStream out(*stream);
        OutputChunkData writer(&out);
        bool written = writer.GetStatus() == ChunkData::kOk && writer.CreateList(kStateList, kZVDF)
            && writer.CreateList(kInstrumentList);
        if (written) {
            if (!mCurrent.bankName.IsEmpty())
                written = writer.PutItem(ChunkId("inbn"), mCurrent.bankName);
            written = written && writer.PutItem(ChunkId("inin"), static_cast<std::uint32_t>(mCurrent.number))
                && writer.PutItem(ChunkId("inum"), static_cast<std::uint32_t>(GetCurrentInstrument()))
                && writer.Close() && mGlobals.smplPars.Save(writer) && writer.Close();
        }
        writer.Detach();
        if (written)
            return;
    } catch (...) {
        // A stream that cannot take the state (a full fixed buffer) gets none.
    }
    try {
        stream->Seek(start, 0);
        stream->EndAtPos();
    } catch (...) {
    }
}

void Sampler::SetState(InputRandomAccessStream* stream)
{
    if (!stream)
        return;
    DeliverNotifications();
    std::vector<std::uint8_t> bytes;
    std::uint32_t id = 0;
    std::size_t start = 0;
    bool taken = false;
    StateImage image;
    try {
        start = stream->Tell();
        NoSwapByteOrderInputRandomAccessStream in(*stream);
        taken = TakeChunk(in, bytes, id);
        // A tree-form state is checked whole before anything changes.
        if (taken && id == kZVDF)
            taken = IsWholeTree(bytes.data(), bytes.size()) && ReadStateImage(bytes, image);
    } catch (...) {
        taken = false;
    }
    if (!taken) {
        try {
            stream->Seek(start, 0);
        } catch (...) {
        }
        return;
    }

    // What a failure while applying puts back.
    std::int32_t pairs[SamplerPars::kCount];
    for (int row = 0; row < SamplerPars::kCount; ++row)
        pairs[row] = mGlobals.smplPars.GetPair(row);
    const int parsKind = mGlobals.smplPars.Kind();
    const int kind = mGlobals.Kind();
    try {
        if (id == kZVDF)
            ApplyStateTree(bytes, image.bankName, image.program, image.index);
        else
            ApplyOldState(bytes);
    } catch (...) {
        try {
            StructureChange change(*this);
            for (int row = 0; row < SamplerPars::kCount; ++row)
                mGlobals.smplPars.SetPair(row, pairs[row]);
            mGlobals.smplPars.SetKind(parsKind);
            mGlobals.SetKind(kind);
            mGlobals.Par2Smpl();
            mGlobals.Stat2Smpl();
        } catch (...) {
        }
    }
}

void Sampler::ApplyStateTree(
    const std::vector<std::uint8_t>& bytes, const String& bankName, std::uint32_t program, std::uint32_t saved)
{
    const StateImage image {bankName, program, saved};
    int index = -1;
    if (!image.bankName.IsEmpty()) {
        mCurrent = BankItem("", image.bankName, static_cast<int>(image.program), "", 0xFFFFFFFFu, 0);
        index = GetInstrumentAsPreset(image.bankName, static_cast<int>(image.program));
    }
    // A bank that is not installed: the instrument at the saved place, if any.
    if (index < 0)
        index = static_cast<std::int32_t>(image.index);
    // An index past the end loads nothing and gives kind 0.
    const int kind = index < 0 ? GetDefaults(mCurrent.bankName) : SetCurrentInstrument(index);
    {
        InputChunkData in(bytes.data(), bytes.size());
        in.SetListIds(1, &kZVDF);
        StructureChange change(*this);
        if (in.FindOpenList(kStateList, true))
            mGlobals.smplPars.Load(in, kind);
        mGlobals.Par2Smpl();
        mGlobals.Stat2Smpl();
    }
    mAllParsChanged();
}

void Sampler::ApplyOldState(const std::vector<std::uint8_t>& bytes)
{
    StreamBuffer buffer(bytes.data(), bytes.size());
    MemoryStream memory(buffer);
    NoSwapByteOrderInputRandomAccessStream in(memory);
    InputChunk chunk(in, "ZVWv");
    std::size_t size = 0;
    if (!chunk.OpenChunk(size) || size < 4)
        return;
    const std::int32_t index = in.ReadInt32();
    SetCurrentInstrument(index);
    mGlobals.SetKind(0);
    {
        StructureChange change(*this);
        try {
            mGlobals.smplPars.Load(in, 0);
        } catch (const StreamBufferException&) {
            // The parameters end early: what was read is kept and applied.
        }
        mGlobals.Par2Smpl();
        mGlobals.Stat2Smpl();
    }
    mAllParsChanged();
}

// --- The sampler preset ---------------------------------------------------------------

bool Sampler::GetSamplerPreset(OutputChunkData& out)
{
    if (out.GetStatus() != ChunkData::kOk || !out.CreateList(kPresetList, kZVDF))
        return false;
    bool written
        = mGlobals.globModes.Save(out) && mGlobals.globPars.Save(out) && out.CreateList(kChannelList);
    if (written) {
        for (Channel* ch : mGlobals.channels)
            if (ch)
                written = ch->Save(out) && written;
        written = out.Close() && written;
    }
    written = written && out.CreateList(kPresetBankList);
    if (written) {
        if (!mCurrent.bankName.IsEmpty())
            written = out.PutItem(ChunkId("snam"), mCurrent.bankName);
        written = out.PutItem(ChunkId("inum"), static_cast<std::uint32_t>(mCurrent.number)) && written;
        written = out.Close() && written;
    }
    return out.Close() && written;
}

bool Sampler::SetSamplerPreset(InputChunkData& in, const BankItem& item)
{
    if (!in.SetListIds(1, &kZVDF) || !in.FindOpenList(kPresetList, true))
        return false;
    int kind = mVeryDefaults;
    if (in.FindOpenList(kPresetBankList, true)) {
        kind = GetDefaults(item.bankName);
        in.Close();
    }
    LoadingPause pause(StorageFactory());
    ResetProgress();
    // The channels' banks are opened, their programs asked for and the program data read
    // before the structure lock is taken; under it the prepared storages are only swapped
    // in. Those not taken are let go of after the lock.
    std::unique_ptr<Channel::Prepared[]> prepared(new Channel::Prepared[kChannels]);
    if (in.FindOpenList(kChannelList, true)) {
        for (int n = 0; n < kChannels; ++n)
            if (const Channel* ch = mGlobals.channels[n])
                ch->PrepareLoad(in, item, kind, prepared[n]);
        in.Close();
    }
    StructureChange change(*this);
    mGlobals.SetKind(kind);
    mGlobals.smplPars.SetKind(kind);
    mGlobals.globModes.Load(in, kind);
    mGlobals.Mod2Glob();
    mGlobals.globPars.Load(in, kind);
    mGlobals.Par2Glob();
    mGlobals.Stat2Glob();
    if (in.FindOpenList(kChannelList, true)) {
        for (int n = 0; n < kChannels; ++n)
            if (Channel* ch = mGlobals.channels[n])
                ch->Load(in, item, kind, &prepared[n]);
        in.Close();
    }
    in.Close();
    mCurrent = item;
    for (Channel* ch : mGlobals.channels)
        if (ch)
            ch->ApplySampleRate();
    mGlobals.Par2Smpl();
    mGlobals.Stat2Smpl();
    return true;
}

void Sampler::LoadPreset(const BankItem& item)
{
    ISamplerStorageFactory* factory = StorageFactory();
    if (!factory || !HasChannels())
        return;
    ISamplerStorage* storage = factory->QuerySamplerStorage(static_cast<SamplerEngine*>(this));
    if (!storage)
        return;
    IData* data = nullptr;
    try {
        LoadingPause pause(factory);
        ResetProgress();
        if (storage->OpenDataBase(item.path, kInstalledBankTag, nullptr))
            storage->GetItemData(item.id, &data);
        if (data) {
            {
                InputChunkData reader(data);
                if (reader.GetStatus() == ChunkData::kOk)
                    SetSamplerPreset(reader, item);
            }
            data->Release();
            data = nullptr;
            mInstrumentChanged();
        }
    } catch (...) {
        // A preset that cannot be applied leaves what was applied of it.
        if (data)
            data->Release();
    }
    storage->Release();
}

bool Sampler::setPresetData(InputRandomAccessStream& in, const BankItem* item)
{
    InputChunk preset(in, "Prst");
    int channelsRead = 0;
    {
        LoadingPause pause(StorageFactory());
        // As for the tree form: the channels' banks and programs first, without the lock.
        std::unique_ptr<Channel::Prepared[]> prepared(new Channel::Prepared[kChannels]);
        PrepareFlatChannels(in, item, prepared.get());
        StructureChange change(*this);
        try {
            std::size_t size = 0;
            if (!preset.OpenChunk(size))
                return false;
            mGlobals.SetKind(0);
            mGlobals.globModes.Load(in, 0);
            mGlobals.Mod2Glob();
            mGlobals.globPars.Load(in, 0);
            mGlobals.Par2Glob();
            mGlobals.Stat2Glob();
            for (int n = 0; n < kChannels; ++n) {
                Channel* ch = mGlobals.channels[n];
                if (ch && !ch->Load(in, item, 0, &prepared[n]))
                    return false; // the data ended early: what was read stays
                ++channelsRead;
            }
            // The bank and program follow in a chunk of their own, read whether or not
            // that chunk opens.
            InputChunk names(in, "iprs");
            std::size_t namesSize = 0;
            names.OpenChunk(namesSize);
            const String bankName = in.ReadString();
            const std::int32_t program = in.ReadInt32();
            if (!item)
                mCurrent = BankItem("", bankName, program, "", 0xFFFFFFFFu, 0);
            names.CloseChunk(true);
            preset.CloseChunk(true);
        } catch (const StreamBufferException&) {
            if (channelsRead < kChannels)
                return false;
            if (!item)
                mCurrent.Init();
            preset.CloseChunk(true);
        }
        for (Channel* ch : mGlobals.channels)
            if (ch)
                ch->ApplySampleRate();
        mGlobals.Par2Smpl();
        mGlobals.Stat2Smpl();
    }
    return true;
}

void Sampler::PrepareFlatChannels(
    InputRandomAccessStream& in, const BankItem* item, Channel::Prepared* prepared)
{
    // The same reads as setPresetData, into copies; the stream goes back where it was.
    const std::size_t start = in.Tell();
    try {
        InputChunk preset(in, "Prst");
        std::size_t size = 0;
        if (preset.OpenChunk(size)) {
            GlobalModes modes;
            modes.Load(in, 0);
            GlobalParameters globals;
            globals.Load(in, 0);
            for (int n = 0; n < kChannels; ++n) {
                const Channel* ch = mGlobals.channels[n];
                if (ch && !ch->PrepareLoad(in, item, 0, prepared[n]))
                    break;
            }
        }
    } catch (const StreamBufferException&) {
        // The data ends early: the channels past it are not prepared.
    }
    in.Seek(start, 0);
}

// --- The host blob --------------------------------------------------------------------

int Sampler::getChunk(void** data, bool)
{
    if (!data)
        return 0;
    DeliverNotifications();
    try {
        // Written over the previous preset, so the block is kept when it is large enough.
        if (!mChunkBuffer)
            mChunkBuffer = new StreamBuffer();
        mChunkBuffer->Seek(0, 0);
        OutputChunkData writer(static_cast<IStreamBuffer*>(mChunkBuffer));
        const bool written = GetSamplerPreset(writer);
        writer.Detach();
        mChunkBuffer->EndAtPos();
        const std::size_t size = mChunkBuffer->GetSize();
        if (!written || size == 0 || size > static_cast<std::size_t>(INT32_MAX))
            return 0;
        *data = mChunkBuffer->GetBuffer();
        return static_cast<int>(size);
    } catch (...) {
        return 0;
    }
}

int Sampler::setChunk(void* data, int size, bool)
{
    if (!data || size < 8)
        return false;
    DeliverNotifications();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (Le32(bytes + 4) < static_cast<std::uint32_t>(size) - 8u)
        return false;
    try {
        return ApplyPresetBlob(data, static_cast<std::size_t>(size));
    } catch (...) {
        return false;
    }
}

bool Sampler::ApplyPresetBlob(const void* data, std::size_t size)
{
    const std::uint32_t id = Le32(static_cast<const std::uint8_t*>(data));
    if (id == kZVDF) {
        if (!IsWholeTree(data, size))
            return false;
        // The preset names its bank and program: the channels choose their banks from
        // that bank's file, and it becomes the current instrument again.
        BankItem item;
        {
            InputChunkData names(data, size);
            String bankName;
            std::uint32_t program = 0;
            if (names.SetListIds(1, &kZVDF) && names.FindOpenList(kPresetList, true)
                && names.FindOpenList(kPresetBankList, true)
                && names.FindGetItem(ChunkId("snam"), bankName)) {
                names.FindGetItem(ChunkId("inum"), program);
                const int number = static_cast<int>(program);
                if (const BankItem* installed = InstrumentAt(GetInstrumentAsPreset(bankName, number)))
                    item = *installed;
                else
                    item = BankItem("", bankName, number, "", 0xFFFFFFFFu, 0);
            }
        }
        InputChunkData in(data, size);
        return in.GetStatus() == ChunkData::kOk && SetSamplerPreset(in, item);
    }
    if (id == kOldPreset) {
        StreamBuffer buffer(data, size);
        MemoryStream memory(buffer);
        NoSwapByteOrderInputRandomAccessStream in(memory);
        return setPresetData(in, nullptr);
    }
    return false;
}

// --- Snapshots ----------------------------------------------------------------------

void Sampler::KeepSnapshot(Snapshot& out)
{
    DeliverNotifications();
    StructureChange change(*this);
    out.mKind = mGlobals.Kind();
    out.mSampler.Keep(mGlobals.smplPars);
    out.mModes.Keep(mGlobals.globModes);
    out.mGlobal.Keep(mGlobals.globPars);
    out.mCurrent = mCurrent;
    for (int n = 0; n < kChannels; ++n)
        if (const Channel* ch = mGlobals.channels[n])
            ch->KeepSetup(out.mChannels[n]);
}

void Sampler::RestoreSnapshot(const Snapshot& snapshot)
{
    DeliverNotifications();
    bool changed = false;
    bool instrument = false;
    {
        StructureChange change(*this);
        bool globals = mGlobals.Kind() != snapshot.mKind;
        mGlobals.SetKind(snapshot.mKind);
        globals = snapshot.mSampler.Restore(mGlobals.smplPars) || globals;
        globals = snapshot.mModes.Restore(mGlobals.globModes) || globals;
        globals = snapshot.mGlobal.Restore(mGlobals.globPars) || globals;
        // In the order a preset applies them.
        if (globals) {
            mGlobals.Mod2Glob();
            mGlobals.Par2Glob();
            mGlobals.Stat2Glob();
        }
        changed = globals;
        for (int n = 0; n < kChannels; ++n)
            if (Channel* ch = mGlobals.channels[n])
                changed = ch->RestoreSetup(snapshot.mChannels[n]) || changed;
        if (globals) {
            mGlobals.Par2Smpl();
            mGlobals.Stat2Smpl();
        }
        const BankItem& kept = snapshot.mCurrent;
        instrument = !mCurrent.SameInEveryField(kept);
        if (instrument)
            mCurrent = kept;
    }
    if (changed || instrument)
        mAllParsChanged();
    if (instrument)
        mInstrumentChanged();
}

} // namespace Zorvanta
