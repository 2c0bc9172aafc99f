/*
 * Turns records of an open bank into containers for the caller: item lists, the bank description,
 * or a copy of one record's parameters. A list is built in two steps: a collector copies names,
 * numbers, ids and flags into a vector under the bank lock, then WriteItems writes them to a
 * container with the lock released. Failures leave the caller's pointer null, and a half-written
 * container is released by its holder.
 */
#include "bankdb/StgItems.h"

#include <memory>
#include <vector>

#include "bankdb/DataContainer.h"
#include "bankdb/SDBRecords.h"
#include "base/Assert.h"

namespace Zorvanta {

namespace {

constexpr int kKeys = 256;

// One list entry, copied out of its record so that it stays usable after the bank lock is
// released.
struct Item {
    String name;
    uint32_t number;
    uint32_t id;
    uint32_t flag;
};

// Holds the bank lock for a scope.
class BankLock {
public:
    explicit BankLock(CSDB& bank)
        : m_bank(bank)
    {
        m_bank.Lock();
    }
    ~BankLock() { m_bank.Unlock(); }
    BankLock(const BankLock&) = delete;
    BankLock& operator=(const BankLock&) = delete;

private:
    CSDB& m_bank;
};

// One unreadable preset fails the whole list. The flag is fixed at 0, so WriteItems leaves out
// IIDR for presets.
bool CollectPresets(CSDB& bank, std::vector<Item>& items)
{
    for (const SDBNOTE* n = bank.GetNoteByType(nullptr, kSDBPreset); n;
         n = bank.GetNoteByType(n, kSDBPreset)) {
        CSDBIPreset preset(n->id);
        if (!bank.ReadNote(&preset))
            return false;
        items.push_back({String(preset.m_info.name), preset.m_info.number, n->id, 0});
    }
    return true;
}

bool CollectBanks(CSDB& bank, std::vector<Item>& items)
{
    for (const SDBNOTE* n = bank.GetNoteByType(nullptr, kSDBBank); n; n = bank.GetNoteByType(n, kSDBBank)) {
        CSDBIBank record(n->id);
        if (!bank.ReadNote(&record))
            return false;
        items.push_back({String(record.m_info.name), record.m_info.number, n->id, record.m_info.flag});
    }
    return true;
}

// A missing parent or one of another type is a failure, which the caller sees as -1; a bank
// without programs succeeds with an empty list and a count of 0.
bool CollectPrograms(CSDB& bank, uint32_t parentId, std::vector<Item>& items)
{
    const SDBNOTE* parent = bank.GetNoteByID(parentId);
    if (!parent || parent->type != kSDBBank)
        return false;
    for (const SDBNOTE* n = bank.GetFirstNote(parentId, kSDBProgram); n;
         n = bank.GetNextNote(n, kSDBProgram)) {
        CSDBIProgram program(n->id);
        if (!bank.ReadNote(&program))
            return false;
        items.push_back({String(program.m_info.name), program.m_info.number, n->id, program.m_info.flag});
    }
    return true;
}

bool CollectKeys(CSDB& bank, uint32_t parentId, std::vector<Item>& items)
{
    const SDBNOTE* parent = bank.GetNoteByID(parentId);
    if (!parent || parent->type != kSDBProgram)
        return false;
    CSDBIProgram program(parentId);
    if (!bank.ReadNote(&program))
        return false;
    // Such a program lists no keys, which counts as success rather than failure.
    if (program.m_info.flag != 0)
        return true;
    bool seen[kKeys] = {};
    for (const SDBNOTE* n = bank.GetFirstNote(parentId, kSDBRegion); n; n = bank.GetNextNote(n, kSDBRegion)) {
        CSDBIRegion region(n->id);
        // An unreadable region is skipped, whereas an unreadable preset, bank or program ends its
        // collector with a failure.
        if (!bank.ReadNote(&region))
            continue;
        int32_t key = region.m_info.lowKey;
        // The range test must come before the array lookup. Regions with low keys 60, 60 and 64
        // give two items: 60, with the name and id of the first region, and 64.
        if (key < 0 || key >= kKeys || seen[key])
            continue;
        seen[key] = true;
        items.push_back({String(region.m_info.name), static_cast<uint32_t>(key), n->id, 1});
    }
    return true;
}

// The outer list stays open while the item lists are opened and closed inside it. On failure the
// container is left unfinished, and the caller discards it.
bool WriteItems(CDataContainer& container, const std::vector<Item>& items)
{
    OutputChunkData& out = container.Writer();
    try {
        if (!out.CreateList(ChunkId("LITM"), ChunkId("ZVDF")))
            return false;
        for (const Item& item : items) {
            if (!out.CreateList(ChunkId("ITEM")))
                return false;
            if (!container.PutItem(ChunkId("ISNM"), item.name)
                || !container.PutItem(ChunkId("IINB"), item.number)
                || !container.PutItem(ChunkId("IIID"), item.id))
                return false;
            // Writes 1 for any nonzero flag, so the flag's own value does not reach the container.
            if (item.flag != 0 && !container.PutItem(ChunkId("IIDR"), 1u))
                return false;
            if (!out.Close())
                return false;
        }
        if (!out.Close())
            return false;
    } catch (const StreamBufferException&) {
        // Running out of buffer is reported like the other write failures, so the exception does
        // not leave this function.
        return false;
    }
    // Comes after the outer list is closed, when the content is complete.
    container.Finish();
    return true;
}

// Releases a container that was not handed out.
struct ContainerReleaser {
    // The container is reference counted, so it is given up through Release and not deleted
    // directly.
    void operator()(IData* data) const
    {
        if (data)
            data->Release();
    }
};
using HeldContainer = std::unique_ptr<CDataContainer, ContainerReleaser>;

} // namespace

int BuildItemList(CSDB& bank, int kind, uint32_t parentId, IData** out)
{
    ZV_SAFE_ASSERT_RETURN(out != nullptr, -1);
    *out = nullptr;
    std::vector<Item> items;
    {
        // The lock covers the collecting only; the vector holds copies, so the container can be
        // built without keeping the bank locked.
        BankLock lock(bank);
        bool ok = false;
        switch (kind) {
        case 1:
            ok = CollectPresets(bank, items);
            break;
        case 2:
            ok = CollectBanks(bank, items);
            break;
        case 3:
            ok = CollectPrograms(bank, parentId, items);
            break;
        case 4:
            ok = CollectKeys(bank, parentId, items);
            break;
        // An unknown kind leaves ok false and ends in -1.
        default:
            break;
        }
        if (!ok)
            return -1;
    }
    HeldContainer container(CDataContainer::Create());
    if (!container || !WriteItems(*container, items))
        return -1;
    *out = container.release();
    // Counts the collected items, so for kind 4 it is the number of distinct keys and not of
    // regions.
    return static_cast<int>(items.size());
}

bool BuildBankInfo(CSDB& bank, IData** out)
{
    ZV_SAFE_ASSERT_RETURN(out != nullptr, false);
    *out = nullptr;
    CSDBIInfo info;
    {
        BankLock lock(bank);
        const SDBNOTE* n = bank.GetFirstNote(kSDBNone, kSDBInfo);
        if (!n)
            return false;
        // The id is known only once the note is found, so it is set on the existing record object
        // before ReadNote uses it.
        info.m_id = n->id;
        if (!bank.ReadNote(&info))
            return false;
    }
    HeldContainer container(CDataContainer::Create());
    if (!container)
        return false;
    try {
        // The record writes its own lists; the bank is already unlocked, as info holds what was
        // read.
        if (!info.PutData(&container->Writer()))
            return false;
    } catch (const StreamBufferException&) {
        return false;
    }
    container->Finish();
    *out = container.release();
    return true;
}

bool CopyItemData(CSDB& bank, uint32_t id, IData** out)
{
    ZV_SAFE_ASSERT_RETURN(out != nullptr, false);
    *out = nullptr;
    // Held to the end of the function, since the note and the record read from it are both used
    // under it.
    BankLock lock(bank);
    const SDBNOTE* n = bank.GetNoteByID(id);
    if (!n)
        return false;
    std::unique_ptr<CSDBInterpreter> record;
    switch (n->type) {
    case kSDBInfo:
        record = std::make_unique<CSDBIInfo>(id);
        break;
    case kSDBPreset:
        record = std::make_unique<CSDBIPreset>(id);
        break;
    case kSDBBank:
        record = std::make_unique<CSDBIBank>(id);
        break;
    case kSDBProgram:
        record = std::make_unique<CSDBIProgram>(id);
        break;
    case kSDBRegion:
        record = std::make_unique<CSDBIRegion>(id);
        break;
    case kSDBLayer:
        record = std::make_unique<CSDBILayer>(id);
        break;
    case kSDBSample:
        // Sample records share one type but have two layouts, and the bank's tag decides which
        // interpreter reads them.
        if (bank.GetTag() == kSDBTagSource)
            record = std::make_unique<CSDBISampleInfo>(id);
        else
            record = std::make_unique<CSDBISampleEUInfo>(id);
        break;
    default:
        return false;
    }
    if (!bank.ReadNote(record.get()))
        return false;
    *out = record->GetParametersCopy();
    return true;
}

} // namespace Zorvanta
