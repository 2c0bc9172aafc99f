/*
 * Keeps two preset masters in step with their files. InitInstance creates the guitar master and
 * fetches the controller-mode one, loading each as soon as its pointer is set, because the load
 * methods return at once on a null master. A load records the master's change count; a save
 * compares the current count with that record and writes only when the two differ, so a save right
 * after a load writes nothing.
 */
#include "plugin/QelEffectApp.h"

#include "base/Module.h"
#include "guitar/GuitarKnobs.h"
#include "joystick/Parameters.h"
#include "plugin/PluginFiles.h"
#include "plugin/QelEffect.h"

using Zorvanta::Module;
using Zorvanta::String;

QelEffectApp::QelEffectApp() = default;

QelEffectApp::~QelEffectApp()
{
    mGuitarPresets.reset();
    mControllerPresets = nullptr;
}

QelEffectApp* QelEffectApp::Instance()
{
    // Null both when no application object is set and when it is of another class, so callers must
    // test the result.
    return dynamic_cast<QelEffectApp*>(MXApp::theApp);
}

String QelEffectApp::AppDataFolder(bool create)
{
    const String sub = Module::GetAppSubfolder();
    return create ? Module::GetPathCreateSubfolder(Module::kUserAppData, sub.c_str())
                  : Module::GetPathSubfolder(Module::kUserAppData, sub.c_str());
}

String QelEffectApp::ResourceFile(const char* name)
{
    const Zorvanta::Bundle_ref bundle = Module::getBundleMacho();
    if (!bundle.IsValid() || !name)
        return String();
    const String path = bundle.GetResourcePath(name);
    return plugin::IsReadableFile(path) ? path : String();
}

String QelEffectApp::GetPath() const
{
    // Asked for afresh on each call; mPath is only a mutable copy of the last answer.
    mPath = Module::GetFolderPath();
    return mPath;
}

void QelEffectApp::OnPresetChanged(long id)
{
    QelEffect::ForEachLive([id](QelEffect& effect) { effect.OnPresetChanged(id); });
}

bool QelEffectApp::InitInstance()
{
    if (mInitialised)
        return true;
    mGuitarPresets = std::make_unique<CGuitarPresetsMaster>(this);
    LoadPreset();
    mControllerPresets = &Zuruvove::gZuruvovePresetsMaster();
    LoadGPreset();
    mInitialised = true;
    return true;
}

void QelEffectApp::LoadPreset()
{
    if (!mGuitarPresets)
        return;
    bool loaded = false;
    const String folder = AppDataFolder(false);
    if (!folder.IsEmpty()) {
        const String path = plugin::FileIn(folder, mPrName);
        if (plugin::IsReadableFile(path)) {
            mGuitarPresets->Load(path.c_str());
            loaded = true;
        }
    }
    if (!loaded) {
        const String resource = ResourceFile(mPrName);
        if (!resource.IsEmpty())
            mGuitarPresets->Load(resource.c_str());
    }
    // Recorded even when neither file was found, so a master that nobody has changed since is not
    // written out by the next SavePreset.
    mGuitarPresetsCount = mGuitarPresets->GetChangeCount();
}

bool QelEffectApp::SavePreset()
{
    if (!mGuitarPresets || mGuitarPresets->GetChangeCount() == mGuitarPresetsCount)
        return true;
    const String folder = AppDataFolder(true);
    if (folder.IsEmpty())
        return false;
    // Read before the write: a change that lands while Save runs then still differs from the
    // remembered count and goes out with the next save.
    const int64_t count = mGuitarPresets->GetChangeCount();
    if (!mGuitarPresets->Save(plugin::FileIn(folder, mPrName).c_str()))
        return false;
    // Only a written file may stand for the changes; otherwise the next save tries again.
    mGuitarPresetsCount = count;
    return true;
}

void QelEffectApp::LoadGPreset()
{
    if (!mControllerPresets)
        return;
    const String path = plugin::FileIn(GetPath(), mGPrName);
    if (plugin::IsReadableFile(path))
        mControllerPresets->Load(path.c_str());
    mControllerPresetsCount = mControllerPresets->GetChangeCount();
}

bool QelEffectApp::SaveGPreset()
{
    if (!mControllerPresets || mControllerPresets->GetChangeCount() == mControllerPresetsCount)
        return true;
    const String path = plugin::FileIn(GetPath(), mGPrName);
    const int64_t count = mControllerPresets->GetChangeCount();
    if (path.IsEmpty() || !mControllerPresets->Save(path.c_str()))
        return false;
    mControllerPresetsCount = count;
    return true;
}
