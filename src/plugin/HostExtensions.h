#pragma once
// The host extensions by number besides the parameter descriptions (ParamInfo.h) and
// the Joystick mode's interface: IZVSSExEnum (extension 1: banks, programs, notes and
// controllers), and the Cocoa view description a macOS host would ask for by name. The
// operations keep a fixed slot order that hosts rely on: never reorder, insert or remove
// one. IZVSSExDurnhelm (extension 8192) is looper/HostExtension.h.
//
// Thread roles: [control], the host's user-interface thread, unless marked.
#include <cstdint>

class IZVSSExEnum {
public:
    struct tagENUMITEM {
        int32_t id;
        const char* name;
    };

    // 0 Nothing.
    virtual void Release() = 0;
    // 1..3 *items becomes a one-item static list; 1.
    virtual int EnumBanks(tagENUMITEM** items) = 0;
    virtual int EnumPrograms(int bank, tagENUMITEM** items) = 0;
    virtual int EnumNotes(int bank, int program, int key, tagENUMITEM** items) = 0;
    // 4 A new list of the controllers that set host parameters, ascending, controller 1
    // "Modulation" first; the count. Free it with EnumFree.
    virtual int EnumControllers(tagENUMITEM** items) = 0;
    // 5 Frees a list EnumControllers handed out; every other pointer (the static lists
    // included) is left alone.
    virtual void EnumFree(tagENUMITEM* items) = 0;
    // 6 [any] The host parameter a controller sets, -1 for none.
    virtual int Controller2Param(int controller) = 0;

protected:
    ~IZVSSExEnum() = default;
};

namespace zorvanta::macosx::cocoa {

// Where the editor view of a Cocoa host lives. Each answer is a new string (malloc) that
// the caller frees, or null.
class ViewInfo {
public:
    virtual ~ViewInfo() = default;
    virtual char* MainClass() = 0;
    // The absolute URL ("file://...") of the view bundle in the folder that holds the
    // engine bundle.
    virtual char* BundlePath() = 0;
    virtual char* FactoryFunction() = 0;
};

} // namespace zorvanta::macosx::cocoa

// What a host adapter tells about itself when the host answers "ISoftSynthAdapter": its
// name and version, texts the host keeps.
class ISoftSynthAdapter {
public:
    virtual const char* Name() = 0;
    virtual const char* Version() = 0;

protected:
    ~ISoftSynthAdapter() = default;
};
