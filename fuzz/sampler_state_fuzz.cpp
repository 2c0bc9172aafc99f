// Sampler states and presets as hosts and banks hand them over. The first byte chooses the
// way in: the host's state (SetState), the host's preset blob (setChunk), a bank's preset
// record (LoadPreset, with the input as the record's bytes in the bank), or the older flat
// preset (setPresetData). What the sampler then writes of itself must be taken back whole.
// A few blocks are rendered after it; with bit 3 of the first byte set, after the programs
// the input selects have loaded; with bit 4, its bank file looking changed, so that the
// programs are loaded anew rather than served by the snapshot's. One sampler serves every input: each ends by going back
// to the snapshot the sampler kept when its first instrument was in, so every input
// starts from there and lets go within itself of what it made.
// What the sampler wrote and took back whole once is not taken back again: the same bytes
// are read the same way, and most inputs leave it where the snapshot has it.
#include "BankSeeds.h"
#include "SamplerKit.h"

#include "bankdb/SDB.h"
#include "base/StreamBuffer.h"
#include "sampler/Sampler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Zorvanta;

namespace {

// The seed bank with the tree of its last preset given, spliced from the writer's file:
// that preset's record ends the file, so what comes before it changes only in the file's
// identity and in that record's length in the quick-load index. Checked against the
// writer at the start.
class BankWithPreset {
public:
    BankWithPreset()
    {
        kvtest::FixBankFile bank = kvfuzz::RichBank();
        bank.presets.back().tree.clear();
        std::vector<kvtest::FixRecord> records;
        mHead = kvtest::WriteBank(bank, &records);
        const kvtest::FixRecord& last = records.back();
        if (records.size() < 2 || records.front().type != 254 || last.type != 16
            || last.headerOffset + kRecordHeader + last.length != mHead.size())
            std::abort();
        mId = last.id;
        mRecord = mHead.substr(last.headerOffset);
        mHead.resize(last.headerOffset);
        // The index follows the file header: its own record header and entry, then one
        // entry (type, id, parent, length) per record in file order.
        mIndexedLength = kFileHeader + kRecordHeader + (records.size() - 1) * kIndexEntry + 12;
        for (uint32_t identity : {1u, 0x10203u}) {
            bank.presets.back().tree = kvtest::MinimalSamplerPreset(0, 1, 1, 2);
            bank.identity[3] = identity;
            if (Bytes(bank.presets.back().tree, identity) != kvtest::WriteBank(bank))
                std::abort();
        }
    }

    std::string Bytes(const std::string& tree, uint32_t identity) const
    {
        const uint32_t length = static_cast<uint32_t>(mRecord.size() - kRecordHeader + tree.size());
        std::string out;
        out.reserve(mHead.size() + mRecord.size() + tree.size());
        out = mHead;
        Put32(out, kFileHeader - 4, identity);
        Put32(out, mIndexedLength, length);
        out += mRecord;
        Put32(out, mHead.size() + kRecordHeader - 4, length);
        Put32(out, out.size() - 4, static_cast<uint32_t>(tree.size()));
        out += tree;
        return out;
    }

    // The record id of the preset holding the tree.
    uint32_t Id() const { return mId; }

private:
    static constexpr size_t kFileHeader = 20; // tag and four identity words
    static constexpr size_t kRecordHeader = 14; // flags, type, id, parent, length
    static constexpr size_t kIndexEntry = 16;
    static void Put32(std::string& bytes, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(v >> (8 * i));
    }
    std::string mHead; // the file before the preset's record
    std::string mRecord; // the record with an empty tree
    size_t mIndexedLength = 0; // where the index holds the record's length
    uint32_t mId = kSDBNone;
};

// The bank in the folder, with the preset record's bytes given; its preset's record id.
uint32_t WriteBank(const std::string& preset)
{
    static uint32_t written = 0;
    static const BankWithPreset bank;
    // Every file its own identity, so the pool of opened banks never serves an older one.
    const std::string bytes = bank.Bytes(preset, ++written);
    // A new file in its place: the banks opened from the file before (the snapshot's
    // among them) go on reading their own.
    kvfuzz::ReplaceFile(kvfuzz::BankFolder() + kvfuzz::kBankFile, bytes.data(), bytes.size());
    return bank.Id();
}

std::string StateOf(IZorvantaSamplerEngine& engine)
{
    StreamBuffer buffer;
    MemoryStream stream(buffer);
    engine.GetState(&stream);
    return kvfuzz::BytesOf(buffer);
}

void SetStateFrom(IZorvantaSamplerEngine& engine, const void* data, size_t size)
{
    StreamBuffer buffer(data, size);
    MemoryStream stream(buffer);
    engine.SetState(&stream);
}

const std::string& Kept()
{
    static const std::string kept = kvfuzz::BankFolder() + "first.kept";
    return kept;
}

// The first bank file's modification time: moved on, the file looks changed, so the
// programs an input asks for are loaded anew; put back (0), the snapshot's serve again.
void MoveFirstBankTime(int seconds)
{
    static const timespec first = [] {
        struct stat st {};
        if (::stat((kvfuzz::BankFolder() + kvfuzz::kBankFile).c_str(), &st) != 0)
            std::abort();
        return st.st_mtim;
    }();
    timespec times[2] = {{0, UTIME_OMIT}, first};
    times[1].tv_sec += seconds;
    if (::utimensat(AT_FDCWD, (kvfuzz::BankFolder() + kvfuzz::kBankFile).c_str(), times, 0) != 0)
        std::abort();
}

// Puts the first bank file back in place of the input's.
void PutBackFirstBank()
{
    const std::string path = kvfuzz::BankFolder() + kvfuzz::kBankFile;
    if (::rename(Kept().c_str(), path.c_str()) != 0 || ::link(path.c_str(), Kept().c_str()) != 0)
        std::abort();
}

// The states and presets of the sampler's own that it has taken back whole: most inputs
// leave the sampler's state or preset as an earlier one did, and the second pass would
// read the same bytes the same way. Forgotten all at once when they grow large.
class TakenBack {
public:
    bool Has(const std::string& bytes) const { return mSeen.count(bytes) != 0; }
    void Add(const std::string& bytes)
    {
        if (mBytes + bytes.size() > kMaxBytes) {
            mSeen.clear();
            mBytes = 0;
        }
        if (mSeen.insert(bytes).second)
            mBytes += bytes.size();
    }

private:
    static constexpr size_t kMaxBytes = 16u << 20;
    std::unordered_set<std::string> mSeen;
    size_t mBytes = 0;
};

} // namespace

// One sampler for the whole run, brought back after each input to the snapshot it kept
// once its first instrument was in.
struct World {
    World()
    {
        if (ISamplerStorageFactory* factory = kvfuzz::Factory())
            factory->Release();
        WriteBank(kvtest::MinimalSamplerPreset());
        // A second name for the first file, to put it back after a bank input: the same
        // file again, so the snapshot's programs serve the next input without a new load.
        const std::string path = kvfuzz::BankFolder() + kvfuzz::kBankFile;
        std::remove(Kept().c_str());
        if (::link(path.c_str(), Kept().c_str()) != 0)
            std::abort();
        MoveFirstBankTime(0);
        run = new kvfuzz::SamplerRun;
        if (run->engine && run->SelectFirst()) {
            start = new Sampler::Snapshot;
            static_cast<Sampler&>(*run->engine).KeepSnapshot(*start);
        }
    }
    kvfuzz::SamplerRun* run; // never destroyed: its storages outlive the last input
    Sampler::Snapshot* start = nullptr; // the same
    TakenBack states;
    TakenBack presets;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Reader input(data, size);
    const uint8_t choice = input.Byte();
    const std::string_view payload = input.Rest();
    static World world;
    kvfuzz::SamplerRun& run = *world.run;
    if (!run.engine || !world.start)
        return 0;
    const uint32_t presetId = (choice & 3) == 2 ? WriteBank(std::string(payload)) : kSDBNone;
    // With bit 4 the bank looks changed: its programs are loaded anew, as after an update,
    // and let go of at the end, mostly while still loading.
    const bool reload = (choice & 0x10) && (choice & 3) != 2;
    if (reload)
        MoveFirstBankTime(1);
    auto& sampler = static_cast<Sampler&>(*run.engine);
    std::string blob(payload);
    switch (choice & 3) {
    case 0: {
        SetStateFrom(*run.engine, blob.data(), blob.size());
        // The sampler's own state is taken back, unless the same bytes were before.
        const std::string state = StateOf(*run.engine);
        if (world.states.Has(state))
            break;
        if (reload)
            MoveFirstBankTime(2); // and again for the second: two loads of the same programs
        SetStateFrom(*run.engine, state.data(), state.size());
        if (StateOf(*run.engine) != state)
            std::abort();
        world.states.Add(state);
        break;
    }
    case 1:
        if (run.engine->setChunk(blob.data(), static_cast<int>(blob.size()), false)) {
            void* own = nullptr;
            const int length = run.engine->getChunk(&own, false);
            if (length <= 0)
                std::abort();
            std::string copy(static_cast<const char*>(own), static_cast<size_t>(length));
            if (world.presets.Has(copy))
                break;
            if (reload)
                MoveFirstBankTime(2);
            if (!run.engine->setChunk(copy.data(), length, false))
                std::abort();
            world.presets.Add(copy);
        }
        break;
    case 2: {
        const BankItem item(
            (kvfuzz::BankFolder() + kvfuzz::kBankFile).c_str(), "Electric Test", 1, "Second", presetId, 0);
        sampler.LoadPreset(item);
        break;
    }
    case 3: {
        StreamBuffer buffer(blob.data(), blob.size());
        MemoryStream stream(buffer);
        sampler.setPresetData(stream, nullptr);
        break;
    }
    }
    if (choice & 8)
        kvfuzz::WaitForLoadsIdle(std::chrono::milliseconds(100));
    kvfuzz::Reader none(nullptr, 0);
    run.Play(none, 6, 64);
    sampler.RestoreSnapshot(*world.start);
    if ((choice & 3) == 2)
        PutBackFirstBank();
    if (reload)
        MoveFirstBankTime(0);
    return 0;
}
