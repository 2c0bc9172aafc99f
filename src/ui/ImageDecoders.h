#pragma once
// Decoders of the image files the toolkit loads: PNG through cairo, and BMP through a
// small reader of uncompressed 24- and 32-bit and 8-bit paletted files. Each gives an
// ARGB32 image surface (one reference, the caller's), or null for anything else or a
// damaged file; no input makes them crash.
//
// Thread roles: pure functions [any].

#include <cstddef>
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace Zorvanta {

// Images larger than this on either side are refused.
inline constexpr int kMaxImageSide = 8192;

cairo_surface_t* DecodeBmp(const uint8_t* data, std::size_t size);
cairo_surface_t* DecodePng(const uint8_t* data, std::size_t size);

} // namespace Zorvanta
