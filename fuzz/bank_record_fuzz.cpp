// A bank file at the level of its records, installed or source by the first byte: the key
// table built, every live record read through the interpreter of its type (samples in
// each of their load types) and as raw bytes, and the tree serialised. The records that
// read at a load type are written together into a new bank and read from there again,
// and each must come back the same size; waves (raw, or compressed and expanded again)
// must come back the same bytes.
#include "BzipWorkMemory.h"
#include "FuzzKit.h"

#include "bankdb/SDB.h"
#include "bankdb/SDBRecords.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace Zorvanta;

namespace {

std::unique_ptr<CSDBInterpreter> Interpreter(uint8_t type, uint32_t id, bool installed, int load)
{
    switch (type) {
    case kSDBInfo: return std::make_unique<CSDBIInfo>(id);
    case kSDBPreset: return std::make_unique<CSDBIPreset>(id);
    case kSDBBank: return std::make_unique<CSDBIBank>(id);
    case kSDBProgram: return std::make_unique<CSDBIProgram>(id);
    case kSDBRegion: return std::make_unique<CSDBIRegion>(id);
    case kSDBLayer: return std::make_unique<CSDBILayer>(id);
    case kSDBSample:
        if (installed)
            return std::make_unique<CSDBISampleEU>(id, kSDBNone, load);
        return std::make_unique<CSDBISample>(id, kSDBNone, load);
    }
    return nullptr;
}

std::string WaveOf(CSDBInterpreter& record, bool installed)
{
    if (record.m_type != kSDBSample)
        return {};
    const uint8_t* wave = installed ? static_cast<CSDBISampleEU&>(record).m_info.pWave
                                    : static_cast<CSDBISample&>(record).m_info.pWave;
    const uint32_t size = installed ? static_cast<CSDBISampleEU&>(record).m_info.lWave
                                    : static_cast<CSDBISample&>(record).m_info.lWave;
    return wave ? std::string(reinterpret_cast<const char*>(wave), size) : std::string();
}

// Whether the record is written again at this load type: samples only with their waves.
bool Rewritten(const CSDBInterpreter& record, bool installed, int load)
{
    return record.m_type != kSDBSample || load == (installed ? 1 : 2);
}

// Reads the record back from the copy under the id it was written with: it must come back
// the same size, and a wave the same bytes.
void CheckCopy(CSDB& copy, CSDBInterpreter& record, bool installed, int load, const std::string& bankPath)
{
    std::unique_ptr<CSDBInterpreter> again = Interpreter(record.m_type, record.m_id, installed, load);
    if (!installed && record.m_type == kSDBSample)
        static_cast<CSDBISample&>(*again).SetBankPath(bankPath.c_str());
    if (!copy.ReadNote(again.get()) || again->GetSize() != record.GetSize())
        std::abort();
    if (record.m_type == kSDBSample && WaveOf(*again, installed) != WaveOf(record, installed))
        std::abort();
}

// Writes the records into one new bank of the same kind and reads each back from there.
// A record the bank will not take (too large to write again) is not a fault of the
// reader and is left out; when the bank cannot be written whole, each record goes
// through a bank of its own.
void RoundTrip(const std::vector<CSDBInterpreter*>& records, uint32_t tag, bool installed, int load,
    const std::string& bankPath)
{
    if (records.empty())
        return;
    struct Ids {
        uint32_t id;
        uint32_t parent;
    };
    std::vector<Ids> old;
    std::vector<bool> added;
    for (CSDBInterpreter* record : records) {
        old.push_back({record->m_id, record->m_parentId});
        if (!installed && record->m_type == kSDBSample)
            static_cast<CSDBISample&>(*record).CalcCompressSize();
    }
    const auto restore = [&] {
        for (size_t i = 0; i < records.size(); ++i) {
            records[i]->m_id = old[i].id;
            records[i]->m_parentId = old[i].parent;
        }
    };
    const std::string copyPath = kvfuzz::Scratch() + "/copy.bank";
    CSDB copy;
    if (!copy.Create(copyPath.c_str(), tag))
        std::abort();
    copy.Lock();
    for (CSDBInterpreter* record : records) {
        record->m_parentId = kSDBNone;
        added.push_back(copy.AddNewNote(record));
    }
    copy.Unlock();
    if (!copy.Close(true)) {
        restore();
        if (records.size() > 1)
            for (CSDBInterpreter* record : records)
                RoundTrip({record}, tag, installed, load, bankPath);
        return;
    }
    CSDB reopened;
    if (!reopened.Open(copyPath.c_str(), tag, false))
        std::abort();
    for (size_t i = 0; i < records.size(); ++i)
        if (added[i])
            CheckCopy(reopened, *records[i], installed, load, bankPath);
    restore();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Reader input(data, size);
    const bool installed = (input.Byte() & 1) == 0;
    const uint32_t tag = installed ? kSDBTagInstalled : kSDBTagSource;
    const std::string_view file = input.Rest();
    const std::string path = kvfuzz::WriteScratch("record.bank", file.data(), file.size());

    CSDB bank;
    if (!bank.Open(path.c_str(), tag, false))
        return 0;
    std::vector<SDBNOTE> records;
    for (const SDBNOTE* n = bank.GetNoteByType(nullptr, kSDBAnyType); n && records.size() < 64;
         n = bank.GetNoteByType(n, kSDBAnyType))
        records.push_back(*n);
    for (const SDBNOTE& n : records) {
        SDBNOTE header;
        void* payload = nullptr;
        bank.ReadNote(n.id, &header, &payload);
        std::free(payload);
    }
    // Each load type's records are read, then written again together.
    for (int load = 0; load < (installed ? 2 : 3); ++load) {
        std::vector<std::unique_ptr<CSDBInterpreter>> read;
        std::vector<CSDBInterpreter*> rewritten;
        for (const SDBNOTE& n : records) {
            if (load > 0 && n.type != kSDBSample)
                continue; // only samples have more than one load type
            std::unique_ptr<CSDBInterpreter> record = Interpreter(n.type, n.id, installed, load);
            if (!record)
                continue;
            if (!installed && n.type == kSDBSample)
                static_cast<CSDBISample&>(*record).SetBankPath(path.c_str());
            if (bank.ReadNote(record.get()) && Rewritten(*record, installed, load))
                rewritten.push_back(record.get());
            read.push_back(std::move(record));
        }
        RoundTrip(rewritten, tag, installed, load, path);
    }
    if (!records.empty()) {
        const SDBNOTE* first = bank.GetNoteByID(records.front().id);
        const size_t need = first ? bank.GetNotesBranch(first, nullptr) : 0;
        if (need > 0 && need < (64u << 20)) {
            std::vector<uint8_t> image(need);
            uint8_t* cursor = image.data();
            bank.GetNotesBranch(first, &cursor, image.data() + image.size());
        }
    }
    return 0;
}
