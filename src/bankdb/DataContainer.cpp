#include "bankdb/DataContainer.h"

#include <new>

namespace Zorvanta {

CDataContainer* CDataContainer::Create()
{
    auto* container = new (std::nothrow) CDataContainer;
    if (!container)
        return nullptr;
    if (!container->m_buffer || container->m_out.GetStatus() != ChunkData::kOk) {
        container->Release();
        return nullptr;
    }
    return container;
}

CDataContainer::CDataContainer()
    : m_buffer(new (std::nothrow) StreamBuffer)
{
    if (m_buffer)
        m_out.Attach(m_buffer);
}

CDataContainer::~CDataContainer()
{
    m_out.Detach();
    if (m_buffer)
        m_buffer->Release();
}

int32_t CDataContainer::AddRef()
{
    return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CDataContainer::Release()
{
    int32_t n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0)
        delete this;
    return n;
}

uint32_t CDataContainer::GetSize() const
{
    return m_buffer ? static_cast<uint32_t>(m_buffer->GetSize()) : 0;
}

const uint8_t* CDataContainer::GetBuffer() const
{
    if (!m_buffer || m_buffer->GetSize() == 0)
        return nullptr;
    return static_cast<const uint8_t*>(m_buffer->GetBuffer());
}

bool CDataContainer::PutItem(uint32_t id, const String& text)
{
    if (text.IsEmpty())
        return true;
    try {
        return m_out.PutItem(id, text);
    } catch (const StreamBufferException&) {
        return false;
    }
}

bool CDataContainer::PutItem(uint32_t id, uint32_t value)
{
    try {
        return m_out.PutItem(id, value);
    } catch (const StreamBufferException&) {
        return false;
    }
}

void CDataContainer::Finish()
{
    m_out.Detach();
}

} // namespace Zorvanta
