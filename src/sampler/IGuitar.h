#pragma once
// IGuitar: the instruments that the sampler found in its banks, one per program, named
// "bank name::program name". The front object and the editor list them, select one, ask
// for a new search of the banks, and hand the sampler the editor's dialog service
// (IGuitar::UIDelegate), through which the sampler asks the user about banks.
//
// Both interfaces cross a library boundary: the slot order below is part of the contract
// (never reorder, insert or remove one). Neither has a virtual destructor: IGuitar lives
// as long as its sampler, a UIDelegate as long as the editor, which removes it with
// SetUIDelegate(nullptr) before it goes away.
//
// Thread roles: [control] for everything here: the user-interface thread, through the
// front object. Dialog answers come on the user-interface thread as well.

#include "base/Delegate.h"
#include "base/String.h"

#include <cstdint>

// One instrument as GetInstrumentInfo describes it.
struct SInstrumentInfo {
    static constexpr int kNameSize = 72;

    uint32_t status; // always 0
    char name[kNameSize]; // "bank::program", zero-terminated, at most 71 characters
};
static_assert(sizeof(SInstrumentInfo) == 76, "the editor reads the record as laid out here");

class IGuitar {
public:
    // The dialogs the editor shows on the sampler's behalf.
    class UIDelegate {
    public:
        // 0 A file chooser for files with the extension; true, and the chosen file's path
        // in path, when the user chose one. Returns when the user has answered.
        virtual bool GetFile(
            const char* prompt, const char* title, const char* extension, Zorvanta::String& path)
            = 0;
        // 1 A question; true when the user answered yes. Returns when the user has answered.
        virtual bool ShowYesNo(const char* message, const char* title) = 0;
        // 2 A message with one button.
        virtual void ShowOk(const char* message, const char* title) = 0;
        // 3 A message with the buttons whose labels follow, the list ending with an empty
        // string. False when the dialog cannot be shown now (the editor already shows
        // one); true when it is shown: the answer comes later by calling result with the
        // 1-based position of the chosen button. The editor keeps its own reference to
        // result until it has called it.
        virtual bool ShowWithButtons(
            const char* message, const char* title, Zorvanta::Delegate1<int>* result, const char* button, ...)
            = 0;

    protected:
        ~UIDelegate() = default;
    };

    // 0 The number of instruments. When a dialog was wanted while no UI delegate was set
    // and one is set now, returns 0 once and lets the next EnumInstruments search again,
    // now that the user can be asked.
    virtual int GetNumInstruments() = 0;
    // 1 Status 0 and "bank::program" of instrument index; an empty name for an index
    // outside the list.
    virtual void GetInstrumentInfo(int index, SInstrumentInfo& info) = 0;
    // 2 The index of the instrument now loaded, or -1.
    virtual int GetCurrentInstrument() = 0;
    // 3 Silences every voice, then loads instrument index. Returns the instrument kind
    // (0 acoustic, 1 electric), or 0 when nothing was loaded (index outside the list).
    virtual int SetCurrentInstrument(int index) = 0;
    // 4, 5 Listeners called after an instrument was loaded and after the banks were
    // searched.
    virtual void AddCurInstrChangedDelegate(Zorvanta::Delegate* d) = 0;
    virtual void RemoveCurInstrChangedDelegate(Zorvanta::Delegate* d) = 0;
    // 6 Searches the banks for the current sample rate, unless already done for it.
    virtual void EnumInstruments() = 0;
    // 7 Searches the banks again, for example after a bank was installed or located.
    virtual void ForceEnumInstruments() = 0;
    // 8 Keeps the pointer, taking no reference; null removes it.
    virtual void SetUIDelegate(UIDelegate* delegate) = 0;
    // 9 True: the sampler can ask the user to locate a bank.
    virtual bool CanLocateBanks() const = 0;

protected:
    ~IGuitar() = default;
};
