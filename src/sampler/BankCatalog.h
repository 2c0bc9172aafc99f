#pragma once
// Filling the sampler's bank list and instrument list from the banks that discovery
// chose. Each chosen file is opened through a BankCatalog, which gives the bank's name,
// its bank records and its presets; the sampler's catalog reads them from a storage of
// the bank database, tests give their own.
//
// Within one file the entries are listed by number, compared as unsigned 32-bit values
// (so -1 comes last), entries of equal numbers in their stored order; files follow each
// other in the order chosen.
//
// Thread roles: [control]; opening a bank reads from disk on the calling thread.

#include "bankdb/SamplerStorage.h"
#include "base/ChunkData.h"
#include "base/FifoList.h"
#include "base/IData.h"
#include "base/LinkedString.h"
#include "base/String.h"
#include "sampler/BankItem.h"

#include <cstdint>
#include <vector>

namespace Zorvanta {

// One bank record or preset of an opened bank.
struct CatalogEntry {
    String name;
    int32_t number = 0;
    uint32_t id = 0;
    int32_t flag = 0;
};

// One opened bank at a time.
class BankCatalog {
public:
    virtual ~BankCatalog() = default;
    // Opens the bank file at path, closing any bank still open. bankName receives the
    // bank's own name when it has one and is left as it was otherwise. False when the
    // file is not a bank this catalog reads.
    virtual bool Open(const char* path, String& bankName) = 0;
    // Appends the open bank's entries of one kind (kEnumBanks or kEnumPresets) to
    // entries, in stored order.
    virtual void ListItems(int kind, std::vector<CatalogEntry>& entries) = 0;
    virtual void Close() = 0;
};

// The catalog over one storage of the bank database. It takes over the caller's
// reference to storage (which may be null: then nothing opens).
class StorageBankCatalog final : public BankCatalog {
public:
    explicit StorageBankCatalog(ISamplerStorage* storage);
    ~StorageBankCatalog() override;
    StorageBankCatalog(const StorageBankCatalog&) = delete;
    StorageBankCatalog& operator=(const StorageBankCatalog&) = delete;

    bool Open(const char* path, String& bankName) override;
    void ListItems(int kind, std::vector<CatalogEntry>& entries) override;
    void Close() override;

private:
    ISamplerStorage* m_storage;
    bool m_open = false;
};

// The bank tag of installed banks in the bank database.
constexpr uint32_t kInstalledBankTag = ChunkId("WVEU");

// The bank's name from a bank information container ("ZVDF"/"LFLD", list "FLDT", item
// "FSNM"); false, and name untouched, when there is none.
bool ReadBankName(IData* info, String& name);

// Appends the entries of an item container ("ZVDF"/"LITM", one list "ITEM" each with
// "ISNM", "IINB", "IIID", "IIDR") in stored order. Damaged containers give what could be
// read before the damage.
void ReadItemList(IData* items, std::vector<CatalogEntry>& entries);

// Appends entries to out as BankItems of the bank at path named bankName, ordered as
// described above.
void AppendBankItems(const std::vector<CatalogEntry>& entries, FifoList<BankItem>& out,
    const String& bankName, const String& path);

// ReadItemList and AppendBankItems over one container, then releases it (null: nothing).
void FillBanksList(IData* items, FifoList<BankItem>& out, const String& bankName, const String& path);

// Takes every path out of candidates in order and lists its bank: bank records go to
// banks, presets to instruments. A path that does not open is dropped; a bank without a
// name is listed as "Unnamed". With a null catalog the candidates are only emptied.
void FillBankLists(FifoList<LinkedString>& candidates, BankCatalog* catalog, FifoList<BankItem>& banks,
    FifoList<BankItem>& instruments);

} // namespace Zorvanta
