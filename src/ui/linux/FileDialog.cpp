/*
 * Runs a modal file or folder chooser through the first backend that can start, and keeps the path
 * it answers. DoModal copies the dialog's settings into a FileDialogRequest and hands it to the
 * installed backend or, without one, to two external programs and then the toolkit's own window.
 * The Result steers that chain: Unavailable moves on to the next backend, while Chosen and
 * Cancelled end it. Where a window system exists, the backends wait inside its loop until the
 * program has ended or the prompt is done.
 */
#include "ui/linux/FileDialog.h"

#include "platform/ChildProcess.h"
#include "ui/GraphicsContext.h"
#include "ui/linux/EditField.h"
#include "ui/linux/PaintedWindow.h"
#include "ui/linux/Toolkit.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <strings.h>
#include <unistd.h>

namespace Zorvanta {

using namespace zorvanta::x11;

namespace {

// Not owned: whoever installs a backend keeps it alive for as long as DoModal may use it.
FileDialogBackend* gBackend = nullptr;

// A dialog program: its arguments, the path it prints, its exit code 1 for "cancelled".
class ProgramBackend : public FileDialogBackend {
public:
    Result Run(const FileDialogRequest& request, std::string& path) override
    {
        const std::string program = platform::FindProgram(Name());
        if (program.empty()) {
            error = ENOENT;
            return Result::Unavailable;
        }
        int output = -1;
        const pid_t pid = platform::SpawnProcessWithOutput(program.c_str(), Arguments(request), &output);
        if (pid < 0) {
            error = errno ? errno : ENOEXEC;
            return Result::Unavailable;
        }
        std::string text;
        int status = -1;
        // Reading goes on past the cap and the surplus is dropped, so that long output still
        // empties the pipe. The size is tested before a chunk is added, so text can end up to 4095
        // bytes over 64 KiB.
        auto drain = [&] {
            char buffer[4096];
            for (ssize_t n; (n = read(output, buffer, sizeof buffer)) > 0;)
                if (text.size() < 64 * 1024)
                    text.append(buffer, static_cast<std::size_t>(n));
        };
        // Draining comes before the state check, so output is taken while the program still runs
        // and not just after it has ended.
        auto finished = [&] {
            drain();
            return platform::PollProcess(pid, &status) != platform::ChildState::Running;
        };
        if (WindowSystem* system = Toolkit::System()) {
            system->RunUntil(finished);
            if (!finished()) { // the loop gave up: the program must not outlive the dialog
                kill(pid, SIGTERM);
                status = platform::WaitProcess(pid);
            }
        } else {
            status = platform::WaitProcess(pid);
        }
        // Picks up what the program wrote between the last drain and its exit, before the
        // descriptor is closed.
        drain();
        close(output);
        // Only line ends at the tail are cut: "/tmp/a.mid\n" becomes "/tmp/a.mid". A newline left
        // inside is refused below, because the answer must be one path.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (status == 0 && !text.empty() && text.find('\n') == std::string::npos) {
            path = text;
            return Result::Chosen;
        }
        // An exit code of 0 with an empty or multi-line answer counts as cancelled, just like 1.
        // Any other code, such as 127, lets DoModal go on to the next backend.
        return status == 0 || status == 1 ? Result::Cancelled : Result::Unavailable;
    }

protected:
    virtual const char* Name() const = 0;
    virtual std::vector<std::string> Arguments(const FileDialogRequest& request) const = 0;
};

class ZenityBackend : public ProgramBackend {
    const char* Name() const override { return "zenity"; }
    std::vector<std::string> Arguments(const FileDialogRequest& r) const override
    {
        // The first element is the program's own name, as argv[0] expects; the options start after
        // it.
        std::vector<std::string> args {"zenity", "--file-selection", "--title=" + r.title};
        if (r.folder) {
            args.push_back("--directory");
            // "/home/a" is passed as "/home/a/": with the trailing slash zenity opens that folder
            // itself instead of selecting "a" in its parent.
            if (!r.start.empty())
                args.push_back("--filename=" + r.start + (r.start.back() == '/' ? "" : "/"));
            return args;
        }
        if (!r.open) {
            args.push_back("--save");
            args.push_back("--confirm-overwrite");
            if (!r.defaultName.empty())
                args.push_back("--filename=" + r.defaultName);
        }
        // The filter is a label, a bar and a pattern: "mid" gives "mid | *.[mM][iI][dD]".
        if (!r.extension.empty())
            args.push_back("--file-filter=" + r.extension + " | " + FileDialog::CaseInsensitivePattern(r.extension));
        return args;
    }
};

class KdialogBackend : public ProgramBackend {
    const char* Name() const override { return "kdialog"; }
    std::vector<std::string> Arguments(const FileDialogRequest& r) const override
    {
        const std::string filter = r.extension.empty() ? "*" : FileDialog::CaseInsensitivePattern(r.extension);
        std::vector<std::string> args {"kdialog", "--title", r.title};
        if (r.folder) {
            args.push_back("--getexistingdirectory");
            args.push_back(r.start.empty() ? "." : r.start);
            return args;
        }
        args.push_back(r.open ? "--getopenfilename" : "--getsavefilename");
        // The arguments are positional, with the start path ahead of the filter, so "." fills the
        // place when there is no name to offer.
        args.push_back(r.open || r.defaultName.empty() ? "." : r.defaultName);
        args.push_back(filter);
        return args;
    }
};

// The toolkit's own: a window with the title and a path field.
class PromptWindow : public PaintedWindow, private EditField::Host {
public:
    // The field starts with the current path for a folder and with the default name otherwise. A
    // window 520 wide leaves it 496 pixels, 12 free on either side.
    PromptWindow(WindowSystem& system, const Rect& r, const FileDialogRequest& request)
        : PaintedWindow(system, WindowKind::TopLevel, r, request.title.c_str()),
          mField(*this, Rect(12, 34, r.width - 24, 22), request.folder ? request.start : request.defaultName, nullptr),
          mTitle(request.title)
    {
    }

    bool done = false;
    bool confirmed = false;
    std::string Text() const { return mField.Text(); }

protected:
    void Paint(GraphicsContext& gc) override
    {
        const Size size = ClientSize();
        gc.FillRect(Rect(0, 0, size.width, size.height), Color(0xE6, 0xE6, 0xE6));
        gc.SetTextColor(Color(0x10, 0x10, 0x10));
        gc.DrawString(Rect(12, 6, size.width - 24, 24), mTitle.c_str(), -1, 4);
        mField.Draw(gc);
    }

    void OnEvent(WindowEvent& e) override
    {
        if (e.kind == WindowEvent::kKey)
            mField.Key(e.type, e.key, e.text, e.modifiers);
        else if (e.kind == WindowEvent::kMouse)
            mField.Mouse(e.type, Point(e.x, e.y), e.modifiers, e.clicks);
        else if (e.kind == WindowEvent::kCloseRequest)
            done = true;
    }

private:
    // Return on an empty field still ends the dialog, but confirmed stays false and PromptBackend
    // then reports Cancelled.
    void FieldReturn() override
    {
        confirmed = !mField.Text().empty();
        done = true;
    }
    void FieldEscape() override { done = true; }
    // The field is drawn only from Paint, so an edit needs a repaint to become visible.
    void FieldChanged() override { Repaint(); }
    bool GetClipboard(std::string& text) override { return System().GetClipboardText(Window(), text); }
    void SetClipboard(const std::string& text) override { System().SetClipboardText(Window(), text); }

    EditField mField;
    std::string mTitle;
};

class PromptBackend : public FileDialogBackend {
public:
    Result Run(const FileDialogRequest& request, std::string& path) override
    {
        WindowSystem* system = Toolkit::System();
        if (!system) {
            error = ENXIO; // no display
            return Result::Unavailable;
        }
        const WinRect screen = system->ScreenBounds();
        const int w = 520, h = 68;
        // Centred across and a third of the way down: on a 1920 × 1080 screen at (0, 0) the window
        // lands at (700, 337).
        PromptWindow prompt(*system, Rect(screen.x + (screen.width - w) / 2, screen.y + (screen.height - h) / 3, w, h),
            request);
        prompt.Show();
        system->RequestFocus(prompt.Window());
        system->RunUntil([&] { return prompt.done; });
        // RunUntil may also return before done is set; that counts as a cancel, and path is left
        // alone.
        if (!prompt.done || !prompt.confirmed)
            return Result::Cancelled;
        path = prompt.Text();
        return Result::Chosen;
    }
};

} // namespace

// Passes a null panel title, which is stored as empty, so ShownTitle falls back on the plain
// title.
FileDialog::FileDialog(void* parent, bool open, const char* title, const char* extension, const char* defaultName)
    : FileDialog(nullptr, parent, open, title, extension, defaultName)
{
}

FileDialog::FileDialog(
    const char* panelTitle, void* parent, bool open, const char* title, const char* extension, const char* defaultName)
    : mParent(parent), mOpen(open), mPanelTitle(panelTitle ? panelTitle : ""), mTitle(title ? title : ""),
      mExtension(extension ? extension : ""), mDefaultName(defaultName ? defaultName : "")
{
}

// The folder case is tested first, so a chooser built with open false does not get the "Save "
// prefix.
String FileDialog::ShownTitle() const
{
    if (mFolder)
        return mPanelTitle.IsEmpty() ? mTitle : mPanelTitle;
    if (!mOpen)
        return String("Save ") + mTitle;
    return mPanelTitle.IsEmpty() ? String("Load ") + mTitle : mPanelTitle;
}

bool FileDialog::DoModal()
{
    FileDialogRequest request;
    request.open = mOpen;
    request.folder = mFolder;
    request.start = mPath.c_str();
    request.title = ShownTitle().c_str();
    request.extension = mExtension.c_str();
    // ".mid" and "mid" both reach the backends as "mid". CaseInsensitivePattern and WithExtension
    // add the dot themselves, so one left here would be doubled.
    while (!request.extension.empty() && request.extension[0] == '.')
        request.extension.erase(0, 1);
    request.defaultName = mDefaultName.c_str();

    std::string chosen;
    FileDialogBackend::Result result = FileDialogBackend::Result::Unavailable;
    int error = 0;
    // An installed backend has no fallback: if it answers Unavailable, the error line is printed
    // at once.
    if (gBackend) {
        result = gBackend->Run(request, chosen);
        error = gBackend->error;
    } else {
        ZenityBackend zenity;
        KdialogBackend kdialog;
        PromptBackend prompt;
        for (FileDialogBackend* backend : {static_cast<FileDialogBackend*>(&zenity),
                 static_cast<FileDialogBackend*>(&kdialog), static_cast<FileDialogBackend*>(&prompt)}) {
            result = backend->Run(request, chosen);
            // Overwritten on each turn, so the error printed below belongs to the last backend
            // tried.
            error = backend->error;
            if (result != FileDialogBackend::Result::Unavailable)
                break;
        }
    }
    if (result == FileDialogBackend::Result::Unavailable) {
        std::printf("%s (4) error %ld.\n", "FileDialog::DoModal() -", static_cast<long>(error));
        std::fflush(stdout);
        return false;
    }
    if (result != FileDialogBackend::Result::Chosen || chosen.empty())
        return false;
    // Only a name to be saved is completed; a file to open or a folder is kept exactly as
    // answered.
    if (!mOpen && !mFolder)
        chosen = WithExtension(chosen, request.extension);
    mPath = chosen.c_str();
    return true;
}

void FileDialog::SetBackend(FileDialogBackend* backend) { gBackend = backend; }

// Builds the glob character by character: "mp3" becomes "*.[mM][pP]3". Glob characters are put in
// brackets so that they stand for themselves. The conversion to unsigned char is needed because
// the cctype functions are undefined for negative values.
std::string FileDialog::CaseInsensitivePattern(const std::string& extension)
{
    std::string pattern = "*.";
    for (char c : extension) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(u));
            pattern += static_cast<char>(std::toupper(u));
            pattern += ']';
        } else if (c == '[' || c == ']' || c == '*' || c == '?') {
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

std::string FileDialog::WithExtension(const std::string& name, const std::string& extension)
{
    if (extension.empty())
        return name;
    const std::string suffix = "." + extension;
    // The length test keeps the pointer inside name. With "mid", "SONG.MID" stays as it is, while
    // "mid" (3 characters against 4) becomes "mid.mid".
    if (name.size() >= suffix.size()
        && strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0)
        return name;
    return name + suffix;
}

} // namespace Zorvanta
