/*
 * Implements the identity side of an input device on top of the ids, reported name and device
 * reference that a subclass supplies. Names are put together in one place, from the reported name
 * and a suffix looked up by vendor and product, so the suffix counts towards every length and size
 * check.
 */
#include "joystick/InputDevice.h"

#include <cstring>

namespace Zuruvove {

namespace {

struct SuffixRow {
    unsigned vendor;
    unsigned product; // 0: every product of the vendor
    const char* suffix;
};

// The row with vendor 0 ends the search loop, so new rows must go above it.
constexpr SuffixRow kSuffixes[] = {
    {0x12BA, 0x0100, " (Guitar)"},
    {0x12BA, 0x0120, " (Drums)"},
    {0, 0, nullptr},
};

std::string FullName(const InputDevice& device, const std::string& reported)
{
    return reported + ProductNameSuffix(device.vendorId(), device.productId());
}

} // namespace

const char* ProductNameSuffix(unsigned vendor, unsigned product)
{
    const char* vendorWide = nullptr;
    for (const SuffixRow* row = kSuffixes; row->vendor != 0; ++row) {
        if (row->vendor != vendor)
            continue;
        if (row->product == product)
            return row->suffix;
        // Remembered rather than returned at once, since an exact row may still follow; the first
        // such row is kept.
        if (row->product == 0 && !vendorWide)
            vendorWide = row->suffix;
    }
    return vendorWide ? vendorWide : "";
}

unsigned long InputDevice::productName(char* buffer, unsigned long size) const
{
    const std::string full = FullName(*this, reportedName());
    if (!buffer)
        return full.size();
    // Equality fails too, because the terminator needs a place: 255 characters fit a buffer of
    // 256, 256 do not. With size 0 nothing is written.
    if (full.size() >= size) {
        if (size > 0)
            buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return full.size();
}

unsigned long InputDevice::productName(wchar_t* buffer, unsigned long size) const
{
    // Device names are ASCII in practice; other bytes are carried over one by one.
    const std::string full = FullName(*this, reportedName());
    if (!buffer)
        return full.size();
    if (full.size() >= size) {
        if (size > 0)
            buffer[0] = L'\0';
        return 0;
    }
    // The step through unsigned char stops bytes above 0x7F from being sign-extended: 0xE9 becomes
    // 233.
    for (size_t i = 0; i < full.size(); ++i)
        buffer[i] = static_cast<wchar_t>(static_cast<unsigned char>(full[i]));
    buffer[full.size()] = L'\0';
    return full.size();
}

bool InputDevice::hasAttributes(unsigned vendor, unsigned product) const
{
    return vendor == vendorId() && (product == productId() || product == 0);
}

bool InputDevice::hasAttributes(const InputDeviceAttributes& attributes) const
{
    if (attributes.vendorId != vendorId() || attributes.productId != productId() || attributes.size < 8)
        return false;
    // deviceRef starts at offset 12 of the record, which is not aligned for a uint64_t, so it is
    // compared as bytes.
    const uint64_t mine = deviceReference();
    return std::memcmp(attributes.deviceRef, &mine, sizeof mine) == 0;
}

unsigned long InputDevice::getAttributes(InputDeviceAttributes* attributes, unsigned long size) const
{
    if (!attributes)
        return sizeof(InputDeviceAttributes);
    if (size < sizeof(InputDeviceAttributes))
        return 0;
    attributes->vendorId = vendorId();
    attributes->productId = productId();
    attributes->size = 8;
    const uint64_t mine = deviceReference();
    std::memcpy(attributes->deviceRef, &mine, sizeof mine);
    return sizeof(InputDeviceAttributes);
}

Zorvanta::String InputDevice::name() const
{
    char buffer[kNameSize];
    return productName(buffer, sizeof buffer) > 0 ? Zorvanta::String(buffer) : Zorvanta::String();
}

std::wstring InputDevice::wname() const
{
    wchar_t buffer[kNameSize];
    // The size is counted in characters; sizeof buffer would give bytes and overstate the room.
    return productName(buffer, kNameSize) > 0 ? std::wstring(buffer) : std::wstring();
}

} // namespace Zuruvove
