#pragma once
// Small portable helpers of the bank code: C-string comparison and copies, file and folder
// removal, 24-bit sample widening and the report of a failing thread call. The file,
// reader, lock, event and thread classes beside them are in base/XFile.h and
// base/XThread.h, the record array in base/StructArray.h.
//
// Thread roles: every function here is [any] except on the audio thread, which must not
// call those that allocate (CreateString, CreateMem) or touch the file system.

namespace Zorvanta {

// Case-insensitive comparison. A null and an empty string are equal and less than any
// non-empty string. Returns -1, 0 or 1.
int CompareString(const char* a, const char* b);
// The same, case-sensitive.
int CompareStringCase(const char* a, const char* b);

// A terminated heap copy that the caller frees with free(); null for a null or empty
// string or when memory is short.
char* CreateString(const char* s);

// With src and size non-zero: a heap copy (freed with free()) through out and its size
// through outSize (which may be null); false when memory is short. Otherwise *out is null,
// the size 0, and the result true. out itself is required.
bool CreateMem(const void* src, unsigned size, void** out, unsigned* outSize);

// Removes a file; true on success.
bool DeleteThisFile(const char* path);
// Removes an empty folder: 0 on success, -1 on failure.
int DeleteThisDir(const char* path);

// Widens n packed little-endian 24-bit samples, in place, to n 32-bit samples that hold
// each sample in their upper three bytes (the low byte 0). The buffer holds 4 * n bytes.
void Convert24to32(void* buf, unsigned n);

// Prints "<call>: <system text>" (or "<call>: error <err>" for an error without text)
// to standard error; silent on the audio thread, which does no I/O.
void pthread_error(const char* call, int err);

namespace nortwick {
using Zorvanta::Convert24to32;
using Zorvanta::DeleteThisDir;
using Zorvanta::DeleteThisFile;
using Zorvanta::pthread_error;
} // namespace nortwick

} // namespace Zorvanta
