#pragma once
// The process-wide bank objects: one sample cache, one pool of opened banks over it and
// one storage factory over both, shared by every sampler of the process, plus the reaper
// that destroys storages released where they must not be destroyed.
//
// They are made lazily, by the first sampler, and destroyed explicitly, by the last; no
// static initialiser or finaliser makes or destroys them. Creation and destruction take
// one process-wide mutex, so samplers built on different threads at once make one set.
// Destroying drops the process's reference on the factory: the factory, its pool and its
// cache go as soon as no storage and no sampler holds the factory any more (storages
// still queued for the reaper go first), and a later creation makes a fresh set.
//
// At process exit, and when the library is unloaded, a set that was not destroyed only has
// its threads stopped (reports cease, loading pauses; the readers, the idle thread, the
// loading threads and the reaper end and are joined). This runs from an exit handler
// registered at the first creation, so before the static destructors of everything that
// existed then; nothing is freed, so code still holding the objects touches no freed
// memory. A set already given up but kept alive by a storage someone still holds is not
// reached.
//
// Thread roles: [control] (the threads that construct and destroy samplers).

#include "bankdb/SamplerStorage.h"
#include "base/Export.h"

// 1 when the objects exist (made now or before), else 0.
ZV_EXPORT int CreateMainObjects();
// The factory with one reference for the caller, or null when the objects do not exist.
ZV_EXPORT Zorvanta::ISamplerStorageFactory* QuerySamplerStorageFactory();
// Gives the objects up (see above); nothing when they do not exist.
ZV_EXPORT void DestroyMainObjects();
