/*
 * Reads the item and name containers of a bank database and turns them into BankItems for the bank
 * and instrument lists. FillBankLists drives the work: for each candidate path it opens the
 * catalog, lists the bank records and then the presets, and closes it again. StorageBankCatalog
 * supplies the entries through ReadItemList, and AppendBankItems sorts them before pushing them
 * out. ListItems yields entries only between a successful Open and the next Close, which m_open
 * tracks.
 */
#include "sampler/BankCatalog.h"

#include "base/ChunkData.h"

#include <algorithm>
#include <memory>

namespace Zorvanta {

namespace {

constexpr uint32_t kZVDF = ChunkId("ZVDF");

struct DataReleaser {
    void operator()(IData* data) const
    {
        if (data)
            data->Release();
    }
};
using HeldData = std::unique_ptr<IData, DataReleaser>;

} // namespace

bool ReadBankName(IData* info, String& name)
{
    if (!info)
        return false;
    InputChunkData reader(info);
    if (reader.GetStatus() != ChunkData::kOk || !reader.SetListIds(1, &kZVDF))
        return false;
    if (!reader.FindOpenList(ChunkId("LFLD"), true) || !reader.FindOpenList(ChunkId("FLDT"), true))
        return false;
    // Read into a local first, so a failed lookup leaves the caller's default in name.
    String found;
    if (!reader.FindGetItem(ChunkId("FSNM"), found))
        return false;
    name = found;
    return true;
}

void ReadItemList(IData* items, std::vector<CatalogEntry>& entries)
{
    if (!items)
        return;
    InputChunkData reader(items);
    if (reader.GetStatus() != ChunkData::kOk || !reader.SetListIds(1, &kZVDF))
        return;
    if (!reader.FindOpenList(ChunkId("LITM"), true))
        return;
    for (bool first = true; reader.FindOpenList(ChunkId("ITEM"), first); first = false) {
        CatalogEntry entry;
        reader.FindGetItem(ChunkId("ISNM"), entry.name);
        reader.FindGetItem(ChunkId("IINB"), entry.number);
        reader.FindGetItem(ChunkId("IIID"), entry.id);
        reader.FindGetItem(ChunkId("IIDR"), entry.flag);
        entries.push_back(entry);
        // Leaves this ITEM so that the next search runs among its siblings. If that fails the loop
        // ends, with the entry just read already kept.
        if (!reader.Close())
            break;
    }
}

void AppendBankItems(const std::vector<CatalogEntry>& entries, FifoList<BankItem>& out,
    const String& bankName, const String& path)
{
    std::vector<const CatalogEntry*> order;
    order.reserve(entries.size());
    for (const CatalogEntry& entry : entries)
        order.push_back(&entry);
    // The unsigned comparison puts negative numbers last: 5, -1, 0 come out as 0, 5, -1, since -1
    // counts as 4294967295.
    std::stable_sort(order.begin(), order.end(), [](const CatalogEntry* a, const CatalogEntry* b) {
        return static_cast<uint32_t>(a->number) < static_cast<uint32_t>(b->number);
    });
    for (const CatalogEntry* entry : order)
        out.Push(new BankItem(path, bankName, entry->number, entry->name, entry->id, entry->flag));
}

void FillBanksList(IData* items, FifoList<BankItem>& out, const String& bankName, const String& path)
{
    HeldData held(items);
    std::vector<CatalogEntry> entries;
    ReadItemList(items, entries);
    AppendBankItems(entries, out, bankName, path);
}

void FillBankLists(FifoList<LinkedString>& candidates, BankCatalog* catalog, FifoList<BankItem>& banks,
    FifoList<BankItem>& instruments)
{
    while (LinkedString* candidate = candidates.Pop()) {
        std::unique_ptr<LinkedString> held(candidate);
        if (!catalog)
            continue;
        const String path = candidate->text;
        // Set afresh for each path, so a bank without a name cannot inherit the previous bank's.
        String bankName("Unnamed");
        if (!catalog->Open(path, bankName))
            continue;
        std::vector<CatalogEntry> entries;
        catalog->ListItems(kEnumBanks, entries);
        AppendBankItems(entries, banks, bankName, path);
        // ListItems appends, so without this the bank records would be listed among the
        // instruments too.
        entries.clear();
        catalog->ListItems(kEnumPresets, entries);
        AppendBankItems(entries, instruments, bankName, path);
        catalog->Close();
    }
}

StorageBankCatalog::StorageBankCatalog(ISamplerStorage* storage)
    : m_storage(storage)
{
}

StorageBankCatalog::~StorageBankCatalog()
{
    // The database has to be closed while the storage reference is still held.
    Close();
    if (m_storage)
        m_storage->Release();
}

bool StorageBankCatalog::Open(const char* path, String& bankName)
{
    Close();
    if (!m_storage || !path)
        return false;
    IData* info = nullptr;
    if (!m_storage->OpenDataBase(path, kInstalledBankTag, &info)) {
        // A failed open may still have handed out a container, which is released here.
        if (info)
            info->Release();
        return false;
    }
    m_open = true;
    HeldData held(info);
    // The result is ignored: a bank without a name still counts as open, and bankName keeps the
    // caller's value.
    ReadBankName(info, bankName);
    return true;
}

void StorageBankCatalog::ListItems(int kind, std::vector<CatalogEntry>& entries)
{
    if (!m_open)
        return;
    IData* items = nullptr;
    m_storage->EnumItems(kind, 0, &items);
    HeldData held(items);
    ReadItemList(items, entries);
}

void StorageBankCatalog::Close()
{
    if (m_open) {
        m_storage->CloseDataBase();
        m_open = false;
    }
}

} // namespace Zorvanta
