#pragma once
// ZV_NO_COVERAGE keeps a function out of the fuzzers' coverage hooks: for plumbing and
// resets that every input runs alike, where a hook on each comparison only slows the
// readers under test. Nothing else changes; other compilers ignore it.
#if defined(__clang__)
#define ZV_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define ZV_NO_COVERAGE
#endif
