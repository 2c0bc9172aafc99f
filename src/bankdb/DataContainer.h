#pragma once
// Zorvanta::CDataContainer: the byte container in which the storage hands lists and bank
// descriptions to the sampler. It owns a growable buffer with a chunk writer attached;
// once the writer is finished, the holders of references read the bytes.
//
// Thread roles: counting is [any]; filling is [control] (it allocates) and belongs to the
// thread that created the container, before the container is handed out.

#include <atomic>
#include <cstdint>

#include "base/ChunkData.h"
#include "base/IData.h"
#include "base/StreamBuffer.h"

namespace Zorvanta {

class CDataContainer final : public IData {
public:
    // [control] An empty container with one reference, its writer attached; null when
    // memory is short.
    static CDataContainer* Create();

    int32_t AddRef() override;
    // Deletes the container at 0.
    int32_t Release() override;
    uint32_t GetSize() const override;
    const uint8_t* GetBuffer() const override;

    // [control] The writer, attached until Finish. Its writes let StreamBufferException
    // through when the buffer cannot grow; the Put helpers catch it.
    OutputChunkData& Writer() { return m_out; }
    // [control] One item; false when it cannot be written (an empty string writes
    // nothing and is not a failure).
    bool PutItem(uint32_t id, const String& text);
    bool PutItem(uint32_t id, uint32_t value);
    // [control] Detaches the writer; the bytes are final.
    void Finish();

private:
    CDataContainer();
    ~CDataContainer();
    CDataContainer(const CDataContainer&) = delete;
    CDataContainer& operator=(const CDataContainer&) = delete;

    std::atomic<int32_t> m_refs {1};
    StreamBuffer* m_buffer;
    OutputChunkData m_out;
};

} // namespace Zorvanta
