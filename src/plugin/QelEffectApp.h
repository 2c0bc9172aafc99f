#pragma once
// QelEffectApp: the engine's application object, one per process. It owns the guitar
// preset master ("Presets.qbp") and loads the Joystick mode's process-wide controller-mode
// master ("PresetsG.qb"), keeps the change counts both had when their files were last
// read or written, and hands preset-list changes on to every live effect object.
//
// Folders: the module folder is the folder that holds the engine bundle; the
// application-data folder is the user's data folder with "Zorvanta/Kavelin/4/" appended
// (created before writing). Bundle resources are the bundle's "Contents/Resources".
//
// A file that cannot be read is skipped: the masters keep what they had. A save that
// writes nothing (no folder, or the write failed) leaves the remembered count alone, so
// the changes are written by a later save.
//
// Thread roles: [control]: built, loaded and saved on the thread that constructs,
// destroys, saves or restores plug-ins. OnPresetChanged runs on the thread that changed a
// preset list, under the live-effect list's lock (QelEffect.h).
#include "base/MXEffect.h"
#include "base/MXPresets.h"
#include "base/String.h"

#include <cstdint>
#include <memory>

class CGuitarPresetsMaster;

class QelEffectApp : public MXApp {
public:
    static constexpr const char* mPrName = "Presets.qbp";
    static constexpr const char* mGPrName = "PresetsG.qb";
    static constexpr const char* mDefaultsName = "Defaults.qbk";
    static constexpr const char* mUserDefaultsName = "UserDefaults.qbk";
    static constexpr const char* mGlobalsName = "Globals.qbk";
    static constexpr const char* mViewGlobalsName = "ViewSettings.qbv";

    // [control] Registers itself as the process's application object; no master yet.
    QelEffectApp();
    // [control] Deletes both masters; the application object is cleared.
    ~QelEffectApp() override;

    // [control] Every live effect object's OnPresetChanged(id), in list order, under the
    // live-effect list's lock.
    void OnPresetChanged(long id) override;
    // [control] The module folder (remembered in the path field).
    Zorvanta::String GetPath() const override;
    // [control] Creates and loads the guitar master, then the controller-mode master;
    // true. Runs once; a second call does nothing.
    virtual bool InitInstance();
    virtual const char* GetHostDocSuffix() = 0;
    virtual const char* GetHostDocVerSuffix() = 0;

    // [control] "Presets.qbp" from the application-data folder, else from the bundle's
    // resources; remembers the guitar master's count.
    void LoadPreset();
    // [control] When the guitar master changed since the last load or save: writes it
    // into the application-data folder, creating it. True when the file is up to date
    // afterwards (nothing to write, or written).
    bool SavePreset();
    // [control] "PresetsG.qb" from the module folder; remembers the count.
    void LoadGPreset();
    // [control] When the controller-mode master changed: writes "PresetsG.qb" into the
    // module folder. True when the file is up to date afterwards. Nothing calls it.
    bool SaveGPreset();

    // [any] Null before InitInstance.
    CGuitarPresetsMaster* GetGuitarPresets() const { return mGuitarPresets.get(); }
    MXPresetsMaster* GetControllerPresets() const { return mControllerPresets; }
    bool IsInitialised() const { return mInitialised; }

    // [control] The process's application object, when it is one of these.
    static QelEffectApp* Instance();
    // [control] The application-data folder, ending in "/"; created when asked. Empty when
    // it cannot be found (or made).
    static Zorvanta::String AppDataFolder(bool create);
    // [control] A resource file of the engine bundle; empty when the bundle has no such
    // file.
    static Zorvanta::String ResourceFile(const char* name);

private:
    mutable Zorvanta::String mPath;
    // The Joystick mode's process-wide master; not owned.
    MXPresetsMaster* mControllerPresets = nullptr;
    std::unique_ptr<CGuitarPresetsMaster> mGuitarPresets;
    int64_t mGuitarPresetsCount = 0;
    int64_t mControllerPresetsCount = 0;
    bool mInitialised = false;
};
