#pragma once
// Zorvanta::FileDialog: the modal open and save dialogs with one file extension.
//
// The dialog itself is a backend: zenity, else kdialog (started with an argument vector,
// the chosen path read from their standard output), else a small dialog of the toolkit's
// own (a window with the title and a path field: Return confirms, Escape cancels). Tests
// install a scripted backend. The loop keeps ticking while a dialog is open.
//
// Titles: an open dialog shows the explicit title when one was given, else "Load "
// followed by the title; a save dialog always shows "Save " followed by the title. The
// open filter matches the extension in any case; a saved name without the extension gets
// it appended once. A cancelled dialog leaves the path empty.
//
// Thread roles: UI thread only.

#include "base/String.h"

#include <string>

namespace Zorvanta {

struct FileDialogRequest {
    bool open = true;
    std::string title; // as shown
    std::string extension; // without the dot; empty allows any file
    std::string defaultName;
};

class FileDialogBackend {
public:
    virtual ~FileDialogBackend() = default;
    enum class Result { Chosen, Cancelled, Unavailable };
    // Unavailable lets the next backend try.
    virtual Result Run(const FileDialogRequest& request, std::string& path) = 0;
};

class FileDialog {
public:
    FileDialog(void* parent, bool open, const char* title, const char* extension, const char* defaultName);
    FileDialog(const char* panelTitle, void* parent, bool open, const char* title, const char* extension,
        const char* defaultName);

    // True when a file was chosen; its path is then Path().
    bool DoModal();
    const String& Path() const { return mPath; }
    String GetPathName() const { return mPath; }
    // The title the dialog shows.
    String ShownTitle() const;

    // Replaces the backends (tests); null restores zenity, kdialog and the toolkit's own.
    static void SetBackend(FileDialogBackend* backend);

    // The glob that matches "*.ext" in any case: "*.[mM][iI][dD]".
    static std::string CaseInsensitivePattern(const std::string& extension);
    // name with ".ext" appended unless it already ends so (in any case).
    static std::string WithExtension(const std::string& name, const std::string& extension);

private:
    void* mParent;
    bool mOpen;
    String mPanelTitle;
    String mTitle;
    String mExtension;
    String mDefaultName;
    String mPath;
};

} // namespace Zorvanta
