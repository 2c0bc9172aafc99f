#pragma once
// Every fixed limit of the update-check worker, in one place so that the code and its
// tests read the same boundary values.

#include <cstddef>

namespace nortwick::config {

// Replies of the statistics server. The server is outside our control: nothing it sends
// may grow without bound.
constexpr size_t kMaxHeaderLine = 8 * 1024; // bytes of one header line, line end included
constexpr int kMaxHeaderLines = 100; // header lines of one reply, interim replies included
constexpr size_t kMaxReplyBody = 1024 * 1024; // bytes of one reply body

// Events per upload request.
constexpr int kBatchSize = 100;

// Defaults of the settings (each can be changed in the worker's preference domain).
constexpr int kDefaultPort = 80;
constexpr long kDefaultConnectMs = 10 * 1000;
constexpr long kDefaultRequestMs = 30 * 1000;
constexpr int kDefaultMaxBatches = 100; // per database
constexpr long kDefaultRunMs = 5 * 60 * 1000; // after this no request starts

// Host names: the longest a DNS name can be.
constexpr size_t kMaxHostName = 253;

// The folder walk: how deep it goes below the data folder.
constexpr int kMaxWalkDepth = 32;

// A bundle manifest larger than this is not one of ours.
constexpr size_t kMaxManifestBytes = 64 * 1024;

} // namespace nortwick::config
