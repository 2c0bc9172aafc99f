#pragma once
// Zorvanta::DynamicLibrary: loads a code bundle (or a plain shared library) by path and
// finds its exported functions. Code, once loaded, is never unloaded, so a function
// pointer obtained here stays valid after Free() and after the object is gone.
//
// Thread roles: [control].

namespace Zorvanta {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary() = default;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Forgets what was loaded before, then loads the bundle at path; false (and empty)
    // when it cannot be loaded.
    bool Load(const char* path);
    // The exported function of that name, or null (also when nothing is loaded).
    void* GetProcAddress(const char* name) const;
    // Forgets the bundle; its code stays loaded. Always true.
    bool Free();

    bool IsLoaded() const { return m_bundle != nullptr; }

private:
    void* m_bundle = nullptr;
};

} // namespace Zorvanta
