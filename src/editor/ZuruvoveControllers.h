#pragma once
// The binding between the Joystick panel's widgets and the parameters they show: panel
// parameter ids, the controller protocol and the master registry that calls every
// controller of an id.
//
// A user change travels widget, controller, master SetPar, parameter set. A parameter
// change travels back: the panel moves it to the UI thread and calls UpdatePar (or
// UpdateAll), which calls Update on every controller registered for the id. The master
// is abstract: the panel supplies SetPar, GetPar and CopyParameterInfo and routes kind
// 0x0000 to the Joystick mode's parameters and kind 0x1000 to its engine proxy.
//
// The registry may change while it is being walked: a controller's Update can register,
// unregister, or set a parameter whose notification walks again at once.
//   * Additions made while UpdateAll runs wait for its end; UpdatePar re-reads the end of
//     the id's range after each call, so an addition made there is called in that walk.
//   * Removals made during any walk wait for the end of the outermost one; the entry is
//     skipped by the rest of the walk, so a controller unregistered and deleted from
//     inside an Update is neither called nor touched again.
//
// Thread roles: [ui] everything here; the master takes no lock.
//
// The view-side Controller here is not the engine's game controller; inside Zorvanta that
// one is always written ::Zuruvove::Controller.
#include "base/Assert.h"
#include "base/Object.h"
#include "joystick/ModePatTable.h"
#include "joystick/Parameters.h"
#include "ui/Color.h"

#include <map>
#include <utility>
#include <vector>

namespace Zorvanta {
class Pane;
}

namespace Zorvanta::Zuruvove {

// Panel parameter ids: the kind in bits 12 and up, the number within the kind below.
inline constexpr int kJoystickPars = 0x0000; // the Joystick mode's ParId, 0 to 201
inline constexpr int kEditorPars = 0x1000; // the engine editor's EQelPars index
inline constexpr int gp_UNUSED = -1; // no parameter

inline constexpr int ParType(int pid) { return pid & ~0xFFF; }
inline constexpr int ParID(int pid) { return pid & 0xFFF; }
inline int Par(int type, int id)
{
    ZV_ASSERT(!ParID(type));
    ZV_ASSERT(!ParType(id));
    return type + id;
}

using ::Zuruvove::gModePat;
using ::Zuruvove::IZuruvoveParInfo;
inline constexpr int kStrumModePar = 6;
// The cell of gModePat for a strum mode and column; -1 for a mode without a row.
inline int ModePatCell(long mode, int column)
{
    return mode >= 0 && mode < ::Zuruvove::kStrumModeRows ? gModePat[mode][column] : -1;
}

// The values an enumerated Joystick parameter offers, in item order (none: count 0).
struct ParamValues {
    int count = 0;
    const int* values = nullptr;
};
ParamValues enum_param_list(int pid);
// The display text of one value; null outside ids 8 to 56, for an id without texts, or
// for a value without one.
const char* enum_param_text(int pid, int value);

class MasterController;

class Controller {
public:
    Controller() = default;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;
    // A controller is deinitialised before it is destroyed.
    virtual ~Controller();

    // Remembers the master once; subclasses then read their descriptions and register.
    virtual void Init(MasterController* aMaster);
    // The parameter pid now has value: the controller shows it.
    virtual void Update(int pid, long value) = 0;
    // Update(pid, masterGetPar(pid)).
    virtual void Update(int pid);
    // Subclasses unregister what they registered, then the base forgets the master.
    virtual void DeInit();

    MasterController* Master() const { return master; }

protected:
    void masterSetPar(int pid, long value);
    long masterGetPar(int pid);
    void masterRegisterController(int pid);
    void masterUnregisterController(int pid);
    // The master's description of pid, null when it has none.
    Ref<IZuruvoveParInfo> masterParameterInfo(int pid) const;

private:
    MasterController* master = nullptr;
};

class MasterController {
public:
    MasterController() = default;
    MasterController(const MasterController&) = delete;
    MasterController& operator=(const MasterController&) = delete;
    virtual ~MasterController();

    virtual void SetPar(int pid, long value) = 0;
    virtual long GetPar(int pid) = 0;
    // A counted description, null when the parameter has none.
    virtual Ref<IZuruvoveParInfo> CopyParameterInfo(int pid) const = 0;

    void RegisterController(Controller* c, int pid);
    // Removes the first live entry of pid for c; nothing when there is none.
    void UnregisterController(Controller* c, int pid);
    // Update(pid, value) on every controller of pid, in registration order.
    void UpdatePar(int pid, long value);
    // Update(pid) once for every entry, ids ascending.
    void UpdateAll();

    // Live entries (registered and not waiting for removal) of pid for c.
    int Registrations(const Controller* c, int pid) const;
    int Registrations() const;

private:
    struct Entry {
        Controller* controller;
        bool removed; // waiting for the end of the outermost walk
    };
    using Registry = std::multimap<int, Entry>;

    // A walk's end applies what waits for it.
    void BeginWalk() { ++mWalkDepth; }
    void EndWalk();

    Registry mControllers;
    std::vector<std::pair<int, Controller*>> mPendingAdditions;
    bool mRemovalsPending = false;
    int mUpdatingAll = 0; // nested UpdateAll calls
    int mWalkDepth = 0; // nested UpdatePar and UpdateAll calls
};

// Lights a pane with palette 7 and restores its own background afterwards.
class LedUpdater {
public:
    // Acts only when on differs from the current state.
    void UpdateLed(Pane* pane, bool on);
    bool IsLit() const { return mLit; }

private:
    Color mSavedColor;
    bool mHadColor = false;
    bool mLit = false;
};

} // namespace Zorvanta::Zuruvove
