#pragma once
// Stand-ins for the bank database in the discovery tests: item and information
// containers built with the chunk writer, a storage that serves them per bank path, and
// a catalog that serves plain entries per path.

#include "bankdb/SamplerStorage.h"
#include "base/ChunkData.h"
#include "base/IData.h"
#include "base/StreamBuffer.h"
#include "base/String.h"
#include "sampler/BankCatalog.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kvtest {

// A container that counts the references taken on it and frees itself at zero.
class BytesData final : public Zorvanta::IData {
public:
    explicit BytesData(std::string bytes, std::atomic<int>* alive = nullptr)
        : m_bytes(std::move(bytes))
        , m_alive(alive)
    {
        if (m_alive)
            ++*m_alive;
    }
    int32_t AddRef() override { return ++m_refs; }
    int32_t Release() override
    {
        const int32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    uint32_t GetSize() const override { return static_cast<uint32_t>(m_bytes.size()); }
    const uint8_t* GetBuffer() const override
    {
        return m_bytes.empty() ? nullptr : reinterpret_cast<const uint8_t*>(m_bytes.data());
    }

private:
    ~BytesData()
    {
        if (m_alive)
            --*m_alive;
    }
    std::string m_bytes;
    std::atomic<int32_t> m_refs {1};
    std::atomic<int>* m_alive;
};

inline std::string Bytes(Zorvanta::StreamBuffer& buffer)
{
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

// "ZVDF"/"LITM" with one "ITEM" list per entry, as the storage lists banks and presets.
inline std::string ItemList(const std::vector<Zorvanta::CatalogEntry>& entries)
{
    using Zorvanta::ChunkId;
    Zorvanta::StreamBuffer buffer;
    {
        Zorvanta::OutputChunkData writer(&buffer);
        writer.CreateList(ChunkId("LITM"), ChunkId("ZVDF"));
        for (const Zorvanta::CatalogEntry& e : entries) {
            writer.CreateList(ChunkId("ITEM"));
            if (!e.name.IsEmpty())
                writer.PutItem(ChunkId("ISNM"), e.name);
            writer.PutItem(ChunkId("IINB"), static_cast<uint32_t>(e.number));
            writer.PutItem(ChunkId("IIID"), e.id);
            if (e.flag)
                writer.PutItem(ChunkId("IIDR"), static_cast<uint32_t>(e.flag));
            writer.Close();
        }
        writer.Close();
    }
    return Bytes(buffer);
}

// "ZVDF"/"LFLD" holding "FLDT" with the bank's name in "FSNM".
inline std::string BankInfo(const char* name)
{
    using Zorvanta::ChunkId;
    Zorvanta::StreamBuffer buffer;
    {
        Zorvanta::OutputChunkData writer(&buffer);
        writer.CreateList(ChunkId("LFLD"), ChunkId("ZVDF"));
        writer.CreateList(ChunkId("FLDT"));
        writer.PutItem(ChunkId("FSNM"), Zorvanta::String(name));
        writer.Close();
        writer.Close();
    }
    return Bytes(buffer);
}

// One bank as the fakes serve it.
struct FakeBank {
    std::string name; // empty: no information container
    std::vector<Zorvanta::CatalogEntry> banks;
    std::vector<Zorvanta::CatalogEntry> presets;
};

// A storage over fake banks, by path. Counts its own references and the containers
// still alive, so tests see that everything handed out was released.
class FakeStorage final : public Zorvanta::ISamplerStorage {
public:
    explicit FakeStorage(std::map<std::string, FakeBank> banks)
        : m_banks(std::move(banks))
    {
    }
    int32_t AddRef() override { return ++refs; }
    int32_t Release() override { return --refs; }

    bool OpenDataBase(const char* path, unsigned int tag, Zorvanta::IData** info) override
    {
        tags.push_back(tag);
        auto it = m_banks.find(path);
        if (it == m_banks.end())
            return false;
        m_open = &it->second;
        ++opens;
        if (info)
            *info
                = m_open->name.empty() ? nullptr : new BytesData(BankInfo(m_open->name.c_str()), &containers);
        return true;
    }
    void CloseDataBase() override
    {
        m_open = nullptr;
        ++closes;
    }
    bool LoadProgram(unsigned int, unsigned int) override { return false; }
    bool LoadProgram(int, int, unsigned int) override { return false; }
    int EnumItems(int kind, unsigned int, Zorvanta::IData** items) override
    {
        *items = nullptr;
        if (!m_open)
            return 0;
        const auto& list = kind == Zorvanta::kEnumBanks ? m_open->banks : m_open->presets;
        *items = new BytesData(ItemList(list), &containers);
        return static_cast<int>(list.size());
    }
    unsigned int GetItemID(int) override { return 0; }
    bool GetItemData(unsigned int, Zorvanta::IData**) override { return false; }
    bool SetItemData(unsigned int, unsigned int, void*) override { return false; }
    Zorvanta::PlayMe* QueryNote(unsigned int, unsigned int) override { return nullptr; }
    void* GetUser() override { return nullptr; }

    std::atomic<int32_t> refs {1};
    std::atomic<int> containers {0};
    std::vector<unsigned int> tags;
    int opens = 0;
    int closes = 0;

private:
    std::map<std::string, FakeBank> m_banks;
    FakeBank* m_open = nullptr;
};

// A catalog over fake banks, by path, without chunk lists.
class FakeCatalog final : public Zorvanta::BankCatalog {
public:
    explicit FakeCatalog(
        const std::map<std::string, FakeBank>* banks, std::vector<std::string>* opened = nullptr)
        : m_banks(banks)
        , m_opened(opened)
    {
    }
    bool Open(const char* path, Zorvanta::String& bankName) override
    {
        if (m_opened)
            m_opened->push_back(path);
        auto it = m_banks->find(path);
        if (it == m_banks->end())
            return false;
        m_open = &it->second;
        if (!m_open->name.empty())
            bankName = m_open->name.c_str();
        return true;
    }
    void ListItems(int kind, std::vector<Zorvanta::CatalogEntry>& entries) override
    {
        if (!m_open)
            return;
        const auto& list = kind == Zorvanta::kEnumBanks ? m_open->banks : m_open->presets;
        entries.insert(entries.end(), list.begin(), list.end());
    }
    void Close() override { m_open = nullptr; }

private:
    const std::map<std::string, FakeBank>* m_banks;
    std::vector<std::string>* m_opened;
    const FakeBank* m_open = nullptr;
};

inline Zorvanta::CatalogEntry Entry(const char* name, int number, uint32_t id = 0, int flag = 0)
{
    Zorvanta::CatalogEntry e;
    e.name = name;
    e.number = number;
    e.id = id;
    e.flag = flag;
    return e;
}

} // namespace kvtest
