/*
 * Finds the folders the mode reads and writes, and does its whole-file I/O on stdio, with failure
 * reported as false or an empty string. An override set for a test, guarded by a mutex, stands in
 * for the module's own paths in both folder lookups. The two writers share one helper that
 * succeeds once the bytes are written, flushed and synced; ReplaceFile then adds a rename.
 */
#include "joystick/Folders.h"

#include "base/Module.h"
#include "platform/StandardFolders.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace Zuruvove {

using Zorvanta::Module;
using Zorvanta::String;

namespace {

std::mutex gTestLock;
std::optional<JoyFolders> gTestFolders;

} // namespace

JoyFolders Folders()
{
    {
        std::lock_guard<std::mutex> lock(gTestLock);
        if (gTestFolders)
            return *gTestFolders;
    }
    // Worked out afresh at each call, after the lock is released; resources stays empty when the
    // bundle is not valid.
    JoyFolders f;
    f.appData = Module::GetPathSubfolder(Module::kUserAppData, Module::GetAppSubfolder());
    f.module = Module::GetFolderPath();
    const Zorvanta::Bundle_ref bundle = Module::getBundleMacho();
    if (bundle.IsValid())
        f.resources = bundle.GetResourcesPath();
    return f;
}

String MadeAppDataFolder()
{
    {
        std::lock_guard<std::mutex> lock(gTestLock);
        if (gTestFolders) {
            const String folder = gTestFolders->appData;
            if (folder.IsEmpty() || Zorvanta::platform::MakeFolders(folder.c_str(), 0700) != 0)
                return String();
            return folder;
        }
    }
    return Module::GetPathCreateSubfolder(Module::kUserAppData, Module::GetAppSubfolder());
}

void SetFoldersForTesting(const char* appData, const char* module, const char* resources)
{
    std::lock_guard<std::mutex> lock(gTestLock);
    gTestFolders = JoyFolders {appData ? appData : "", module ? module : "", resources ? resources : ""};
}

void ResetFoldersForTesting()
{
    std::lock_guard<std::mutex> lock(gTestLock);
    gTestFolders.reset();
}

bool ReadWholeFile(const String& path, std::string& bytes, size_t maxBytes)
{
    // Cleared before the first check, so a failed read leaves no old contents behind.
    bytes.clear();
    if (path.IsEmpty())
        return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, f);
        if (n == 0) {
            // A read of 0 bytes means end of file or an error; ferror tells them apart.
            ok = !std::ferror(f);
            break;
        }
        // Tested before appending, so bytes never grows past maxBytes. With a limit of 100000, a
        // file of that length arrives as 65536 + 34464 and passes; one byte more fails.
        if (bytes.size() + n > maxBytes) {
            ok = false;
            break;
        }
        bytes.append(buffer, n);
    }
    std::fclose(f);
    if (!ok)
        bytes.clear();
    return ok;
}

namespace {

bool WriteAndSync(FILE* f, const std::string& bytes)
{
    // Empty contents skip fwrite but are still flushed and synced, so writing an empty file can
    // succeed.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return written && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
}

} // namespace

bool WriteWholeFile(const char* path, const std::string& bytes)
{
    if (!path || !*path)
        return false;
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    bool ok = WriteAndSync(f, bytes);
    // fclose stands first in the expression so that the file is closed even when the write failed.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

bool ReplaceFile(const String& folder, const char* name, const std::string& bytes)
{
    if (folder.IsEmpty() || !name)
        return false;
    const String target = folder + name;
    // The temporary file sits in the target's own folder, so the rename stays within one file
    // system.
    const String temp = folder + "~" + name;
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = WriteAndSync(f, bytes);
    ok = std::fclose(f) == 0 && ok;
    if (ok)
        ok = std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}

} // namespace Zuruvove
