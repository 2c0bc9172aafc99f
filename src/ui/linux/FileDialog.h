#pragma once
// Zorvanta::FileDialog: the modal open and save dialogs with one file extension, and the
// folder chooser.
//
// The dialog itself is a backend: zenity, else kdialog (started with an argument vector,
// the chosen path read from their standard output), else a small dialog of the toolkit's
// own (a window with the title and a path field: Return confirms, Escape cancels). Tests
// install a scripted backend. The loop keeps ticking while a dialog is open.
//
// Titles: an open dialog shows the explicit title when one was given, else "Load "
// followed by the title; a save dialog always shows "Save " followed by the title. The
// open filter matches the extension in any case; a saved name without the extension gets
// it appended once. The folder chooser (SetChooseFolder) shows the explicit title, else the
// title, and starts in the current path. A cancelled dialog, or an empty answer, keeps the
// previous path. When no backend can start, DoModal prints "FileDialog::DoModal() - (4)
// error <errno>." on standard output and answers false.
//
// Thread roles: UI thread only.

#include "base/String.h"

#include <string>

namespace Zorvanta {

struct FileDialogRequest {
    bool open = true;
    bool folder = false; // choose a folder (open is then ignored)
    std::string start; // the folder or file to start from; may be empty
    std::string title; // as shown
    std::string extension; // without the dot; empty allows any file
    std::string defaultName;
};

class FileDialogBackend {
public:
    virtual ~FileDialogBackend() = default;
    enum class Result { Chosen, Cancelled, Unavailable };
    // Unavailable lets the next backend try; error then says why (an errno value).
    virtual Result Run(const FileDialogRequest& request, std::string& path) = 0;
    int error = 0;
};

class FileDialog {
public:
    FileDialog(void* parent, bool open, const char* title, const char* extension, const char* defaultName);
    FileDialog(const char* panelTitle, void* parent, bool open, const char* title, const char* extension,
        const char* defaultName);

    // Chooses a folder rather than a file.
    void SetChooseFolder(bool folder) { mFolder = folder; }
    // True when a file (or folder) was chosen; its path is then Path().
    bool DoModal();
    const String& Path() const { return mPath; }
    // The path to start from, kept when nothing is chosen.
    void SetPath(const String& path) { mPath = path; }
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
    bool mFolder = false;
    String mPanelTitle;
    String mTitle;
    String mExtension;
    String mDefaultName;
    String mPath;
};

} // namespace Zorvanta
