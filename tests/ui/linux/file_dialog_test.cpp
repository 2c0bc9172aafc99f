/*
 * Tests the file dialog from two sides. With a scripted backend the tests look at the request the
 * dialog builds and at what it makes of the answer: title, extension, start folder and the path
 * kept after a cancel. Without a backend the dialog starts a real program found on PATH, and small
 * shell scripts stand in for zenity and kdialog. Those scripts write their arguments to a file,
 * which is compared with the expected list. PATH belongs to the whole process, so each test that
 * changes it has to put it back.
 */
#include "ui/linux/FileDialog.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using namespace Zorvanta;

namespace {

// Answers from a script and keeps what it was asked.
struct ScriptedBackend : FileDialogBackend {
    FileDialogBackend::Result result = Result::Chosen;
    std::string answer;
    std::vector<FileDialogRequest> asked;
    Result Run(const FileDialogRequest& request, std::string& path) override
    {
        asked.push_back(request);
        // The answer is handed over whatever the result is, so the dialog itself must ignore it
        // after a cancel.
        path = answer;
        return result;
    }
};

struct Dialogs : ::testing::Test {
    ScriptedBackend backend;
    // The backend is shared by all dialogs and is a member of this fixture, so TearDown must take
    // it out before it is destroyed.
    void SetUp() override { FileDialog::SetBackend(&backend); }
    void TearDown() override { FileDialog::SetBackend(nullptr); }
};

} // namespace

TEST_F(Dialogs, TitlesFollowTheKindAndTheExplicitTitle)
{
    struct Case {
        const char* panelTitle;
        bool open;
        const char* shown;
    };
    // An explicit title counts only when opening. A save dialog builds its title from the kind, so
    // "Import a song" is shown as "Save Song".
    for (const Case& c : {Case {nullptr, true, "Load Song"}, Case {"Import a song", true, "Import a song"},
             Case {nullptr, false, "Save Song"}, Case {"Import a song", false, "Save Song"}}) {
        FileDialog dialog(c.panelTitle, nullptr, c.open, "Song", "wvsong", "My Song");
        backend.answer = "/tmp/a.wvsong";
        EXPECT_TRUE(dialog.DoModal());
        EXPECT_EQ(backend.asked.back().title, c.shown);
        EXPECT_EQ(backend.asked.back().open, c.open);
        EXPECT_EQ(backend.asked.back().extension, "wvsong");
    }
}

TEST_F(Dialogs, ASavedNameGetsTheExtensionOnceAndACancelKeepsThePreviousPath)
{
    struct Case {
        const char* answer;
        const char* path;
    };
    // The extension is compared without regard to case, so song.WVSONG stays as it is. Another
    // extension is kept as part of the name: song.mid becomes song.mid.wvsong.
    for (const Case& c : {Case {"/tmp/song", "/tmp/song.wvsong"}, Case {"/tmp/song.wvsong", "/tmp/song.wvsong"},
             Case {"/tmp/song.WVSONG", "/tmp/song.WVSONG"}, Case {"/tmp/song.mid", "/tmp/song.mid.wvsong"}}) {
        FileDialog dialog(nullptr, false, "Song", "wvsong", "");
        backend.answer = c.answer;
        ASSERT_TRUE(dialog.DoModal());
        EXPECT_STREQ(dialog.Path().c_str(), c.path);
    }
    FileDialog open(nullptr, true, "Song", "wvsong", "");
    backend.answer = "/tmp/song";
    ASSERT_TRUE(open.DoModal());
    EXPECT_STREQ(open.Path().c_str(), "/tmp/song") << "an opened name is taken as it is";
    backend.result = FileDialogBackend::Result::Cancelled;
    EXPECT_FALSE(open.DoModal());
    EXPECT_STREQ(open.Path().c_str(), "/tmp/song");
}

TEST_F(Dialogs, TheFolderChooserStartsInThePathAndAnEmptyOrCancelledChoiceKeepsIt)
{
    FileDialog dialog("Choose the bank folder", nullptr, true, "Banks", "", "");
    dialog.SetChooseFolder(true);
    dialog.SetPath("/data/banks");
    backend.answer = "/data/other banks";
    ASSERT_TRUE(dialog.DoModal());
    EXPECT_TRUE(backend.asked.back().folder);
    EXPECT_EQ(backend.asked.back().start, "/data/banks");
    EXPECT_EQ(backend.asked.back().title, "Choose the bank folder");
    EXPECT_STREQ(dialog.Path().c_str(), "/data/other banks");
    backend.answer = "";
    // The backend still reports Chosen here; the empty path alone makes DoModal answer false.
    EXPECT_FALSE(dialog.DoModal());
    backend.result = FileDialogBackend::Result::Cancelled;
    // A path that differs from the current one shows that a cancelled answer is not taken over.
    backend.answer = "/elsewhere";
    EXPECT_FALSE(dialog.DoModal());
    EXPECT_STREQ(dialog.Path().c_str(), "/data/other banks");
}

TEST_F(Dialogs, ABackendThatCannotStartSaysSoOnStandardOutput)
{
    backend.result = FileDialogBackend::Result::Unavailable;
    backend.error = 2;
    FileDialog dialog(nullptr, true, "Song", "wvsong", "");
    // The capture surrounds DoModal alone, so the text compared is the whole output of that call.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(dialog.DoModal());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FileDialog::DoModal() - (4) error 2.\n");
}

TEST(FileDialogPatterns, TheOpenFilterMatchesTheExtensionInAnyCase)
{
    // A letter becomes a set of both its cases, and a digit stays as it is. A star is put in
    // brackets so that it matches itself and not any run of characters.
    EXPECT_EQ(FileDialog::CaseInsensitivePattern("mid"), "*.[mM][iI][dD]");
    EXPECT_EQ(FileDialog::CaseInsensitivePattern("qb2"), "*.[qQ][bB]2");
    EXPECT_EQ(FileDialog::CaseInsensitivePattern("a*"), "*.[aA][*]");
}

TEST(FileDialogPrograms, ZenityIsStartedWithAnArgumentVectorAndItsAnswerRead)
{
    kvtest::TempDir bin;
    const std::string args = bin.file("args");
    {
        std::ofstream script(bin.file("zenity"));
        // Writes one argument per line, so an argument split by a shell would show up as extra
        // lines. The inner block closes the file before the script is started.
        script << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" << args << "'; done\necho '/home/u/my song.mid'\n";
    }
    chmod(bin.file("zenity").c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    // Copied, because setenv may invalidate the pointer that getenv gave.
    const std::string saved = oldPath ? oldPath : "";
    setenv("PATH", (bin.path() + ":/usr/bin:/bin").c_str(), 1);
    FileDialog dialog("Open $(rm -rf x); a pattern", nullptr, true, "Pattern", "mid", "");
    const bool chosen = dialog.DoModal();
    // Comes before the assertions, since a failing ASSERT leaves the test at once and PATH would
    // stay changed.
    setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(chosen);
    EXPECT_STREQ(dialog.Path().c_str(), "/home/u/my song.mid");
    std::ifstream in(args);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The title comes through as one unchanged argument, with its dollar sign, brackets and
    // semicolon.
    EXPECT_EQ(lines, (std::vector<std::string> {"--file-selection", "--title=Open $(rm -rf x); a pattern",
                         "--file-filter=mid | *.[mM][iI][dD]"}));
}

namespace {

// A dialog program on PATH that writes down its arguments and answers answer.
struct FakeProgram {
    // Has to stay ahead of args, which is built from it: members are initialised in the order they
    // are declared.
    kvtest::TempDir bin;
    std::string args = bin.file("args");
    std::string savedPath;
    FakeProgram(const char* name, const char* answer)
    {
        {
            std::ofstream script(bin.file(name));
            script << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" << args << "'; done\necho '" << answer << "'\n";
        }
        chmod(bin.file(name).c_str(), 0755);
        const char* oldPath = std::getenv("PATH");
        savedPath = oldPath ? oldPath : "";
        // The script still runs, as it names its shell by a full path. With kdialog as the single
        // program here, the dialog has to get past the absent zenity.
        setenv("PATH", bin.path().c_str(), 1); // only this program
    }
    // Runs also when a failing ASSERT leaves the loop early.
    ~FakeProgram() { setenv("PATH", savedPath.c_str(), 1); }
    std::vector<std::string> Arguments() const
    {
        std::ifstream in(args);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

} // namespace

TEST(FileDialogPrograms, TheFolderChooserAsksZenityOrKdialogForADirectory)
{
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
    };
    // zenity gets the start folder with a slash at its end, kdialog without one. A folder chooser
    // shows the kind as its title, with no "Load" before it.
    const Case cases[] = {
        {"zenity", {"--file-selection", "--title=Target folder", "--directory", "--filename=/data/banks/"}},
        {"kdialog", {"--title", "Target folder", "--getexistingdirectory", "/data/banks"}},
    };
    for (const Case& c : cases) {
        // A new object for each case gives an empty argument file; the script appends, so a shared
        // one would mix the runs.
        FakeProgram fake(c.program, "/home/u/my banks");
        FileDialog dialog(nullptr, true, "Target folder", "", "");
        dialog.SetChooseFolder(true);
        dialog.SetPath("/data/banks");
        ASSERT_TRUE(dialog.DoModal()) << c.program;
        EXPECT_STREQ(dialog.Path().c_str(), "/home/u/my banks") << c.program;
        EXPECT_EQ(fake.Arguments(), c.arguments) << c.program;
    }
}
