// The effect object's knob files: the factory and user defaults read at Init (the factory
// defaults from the user's save-as-default first), and the global knobs ("Globals.qbk")
// read at Init and written whenever the effect saves its last files.
#include "plugin/QelEffect.h"

#include "guitar/GuitarKnobs.h"
#include "plugin/PluginFiles.h"
#include "plugin/QelEffectApp.h"

#include "base/Module.h"

using namespace plugin::config;
using Zorvanta::String;

namespace {

String ModuleFolder()
{
    if (QelEffectApp* app = QelEffectApp::Instance())
        return app->GetPath();
    return Zorvanta::Module::GetFolderPath();
}

// Loads a knob file that can be opened; true when it could.
bool LoadIfReadable(MXKnobs& knobs, const String& path, long mask)
{
    if (!plugin::IsReadableFile(path))
        return false;
    knobs.Load(path.c_str(), mask);
    return true;
}

} // namespace

void QelEffect::LoadDefaults(const char* name, long mask)
{
    if (!mKnobs)
        return;
    for (long knob : kDefaultsClearedKnobs)
        mKnobs->p(knob, 0, false, true);
    // The user's own save-as-default first, then the module's copy, then the resource.
    if (!LoadIfReadable(*mKnobs, plugin::FileIn(QelEffectApp::AppDataFolder(false), QelEffectApp::mDefaultsName), mask)
        && !LoadIfReadable(*mKnobs, plugin::FileIn(ModuleFolder(), QelEffectApp::mDefaultsName), mask)) {
        const String resource = QelEffectApp::ResourceFile(name ? name : QelEffectApp::mDefaultsName);
        if (!resource.IsEmpty())
            mKnobs->Load(resource.c_str(), mask);
    }
    mKnobs->SetAsDefaults();
}

void QelEffect::LoadUserDefaults(bool apply)
{
    if (!mKnobs)
        return;
    LoadIfReadable(*mKnobs, plugin::FileIn(ModuleFolder(), QelEffectApp::mUserDefaultsName), kUserDefaultsMask);
    if (apply)
        SaveLastFiles();
}

bool QelEffect::SaveDefaults()
{
    // Into the user's folder: the module folder is a system folder, or one all users share.
    const String path = plugin::FileIn(QelEffectApp::AppDataFolder(true), QelEffectApp::mDefaultsName);
    return mKnobs && !path.IsEmpty() && mKnobs->Save(path.c_str(), kDefaultsMask);
}

bool QelEffect::SaveUserDefaults()
{
    const String path = plugin::FileIn(ModuleFolder(), QelEffectApp::mUserDefaultsName);
    return mKnobs && !path.IsEmpty() && mKnobs->Save(path.c_str(), kUserDefaultsMask);
}

int64_t QelEffect::GlobalsChangeCount() const
{
    // The file holds exactly the knobs this count follows (mask 6).
    return mKnobs ? mKnobs->GetLayoutChangeCount() : 0;
}

void QelEffect::LoadLastFiles()
{
    if (!mKnobs)
        return;
    const String name = QelEffectApp::mGlobalsName;
    if (!LoadIfReadable(*mKnobs, plugin::FileIn(QelEffectApp::AppDataFolder(false), name.c_str()), kGlobalsMask))
        LoadIfReadable(*mKnobs, plugin::FileIn(ModuleFolder(), name.c_str()), kGlobalsMask);
    mGlobalsCount = GlobalsChangeCount();
}

void QelEffect::SaveLastFiles()
{
    if (QelEffectApp* app = QelEffectApp::Instance())
        app->SavePreset();
    if (!mKnobs || GlobalsChangeCount() == mGlobalsCount)
        return;
    const String path = plugin::FileIn(QelEffectApp::AppDataFolder(true), QelEffectApp::mGlobalsName);
    const int64_t count = GlobalsChangeCount();
    if (!path.IsEmpty() && mKnobs->Save(path.c_str(), kGlobalsMask))
        mGlobalsCount = count;
}
