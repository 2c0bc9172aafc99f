// A bank file at the level of its records, installed or source by the first byte: the key
// table built, every live record read through the interpreter of its type (samples in
// each of their load types) and as raw bytes, and the tree serialised. Each record that
// reads is written into a new bank and read from there again, and must come back the same
// size; waves (raw, or compressed and expanded again) must come back the same bytes.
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

// Writes the record into a new bank of the same kind and reads it back from there.
void RoundTrip(CSDBInterpreter& record, uint32_t tag, bool installed, int load, const std::string& bankPath)
{
    const bool wave = record.m_type == kSDBSample && load == (installed ? 1 : 2);
    if (record.m_type == kSDBSample && !wave)
        return; // samples are written only with their waves
    if (!installed && wave)
        static_cast<CSDBISample&>(record).CalcCompressSize();
    const std::string copyPath = kvfuzz::Scratch() + "/copy.bank";
    CSDB copy;
    if (!copy.Create(copyPath.c_str(), tag))
        std::abort();
    copy.Lock();
    const uint32_t oldId = record.m_id;
    const uint32_t oldParent = record.m_parentId;
    record.m_parentId = kSDBNone;
    const bool added = copy.AddNewNote(&record);
    copy.Unlock();
    if (!added || !copy.Close(true)) {
        record.m_id = oldId;
        record.m_parentId = oldParent;
        return; // a record too large to write again is not a fault of the reader
    }
    CSDB reopened;
    if (!reopened.Open(copyPath.c_str(), tag, false))
        std::abort();
    std::unique_ptr<CSDBInterpreter> again = Interpreter(record.m_type, record.m_id, installed, load);
    if (!installed && record.m_type == kSDBSample)
        static_cast<CSDBISample&>(*again).SetBankPath(bankPath.c_str());
    if (!reopened.ReadNote(again.get()) || again->GetSize() != record.GetSize())
        std::abort();
    if (wave && WaveOf(*again, installed) != WaveOf(record, installed))
        std::abort();
    record.m_id = oldId;
    record.m_parentId = oldParent;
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
        for (int load = 0; load < (installed ? 2 : 3); ++load) {
            std::unique_ptr<CSDBInterpreter> record = Interpreter(n.type, n.id, installed, load);
            if (!record)
                break;
            if (!installed && n.type == kSDBSample)
                static_cast<CSDBISample&>(*record).SetBankPath(path.c_str());
            if (bank.ReadNote(record.get()))
                RoundTrip(*record, tag, installed, load, path);
            if (n.type != kSDBSample)
                break;
        }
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
