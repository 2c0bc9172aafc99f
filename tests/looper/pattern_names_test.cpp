/*
 * Checks how the pattern player names, finds, loads and exports patterns, using real files in a
 * temporary library folder. A pattern can be chosen by style and file name, or through the host
 * extension as a text holding a backslash path or a file URL; the tests then read back style, name
 * and number of bars. The files differ in bar count, so the count tells which one is loaded.
 * Refused requests leave the current pattern in place, while accepted ones whose file can't be
 * read leave an empty pattern. The last test follows a pattern out to the temporary file used for
 * dragging.
 */
#include "LooperKit.h"
#include "TempDir.h"

#include "base/StreamBuffer.h"
#include "looper/CLooper.h"
#include "looper/PatternNames.h"
#include "looper/PatternTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace Zorvanta;
namespace fs = std::filesystem;

namespace {

void WritePattern(const std::string& path, int bars)
{
    fs::create_directories(fs::path(path).parent_path());
    kvtest::WriteFileBytes(path, lkit::Smf(lkit::Quarters(480, bars)));
}

// Copies at most one byte less than the field holds, so a longer text is cut.
IZVSSExDurnhelm::Pattern Text(const std::string& text)
{
    IZVSSExDurnhelm::Pattern p;
    std::strncpy(p.text, text.c_str(), sizeof p.text - 1);
    return p;
}

// A player on a library folder of its own, connected to the front object's context.
struct Library {
    // The files are written before the player is given the folder. The listener is added last, so
    // its record starts with what the test itself does.
    Library()
    {
        WritePattern(dir.file("Loops/Rock/Strum.mid"), 2);
        WritePattern(dir.file("Loops/Single.mid"), 3);
        player.InitWithPath(dir.file("Loops").c_str());
        player.Initialize(&front);
        player.AddLooperListener(&listener);
    }
    // Runs before the members are destroyed, so the front object and the listener still exist
    // while the player disconnects from them.
    ~Library() { player.Terminate(); }

    kvtest::TempDir dir;
    lkit::FrontContext front;
    CLooper player;
    lkit::RecordingListener listener;
};

} // namespace

TEST(PatternNames, SuffixHelpersIgnoreLetterCase)
{
    EXPECT_EQ(looper::AppendSuffixIfNot("a", ".mid"), String("a.mid"));
    EXPECT_EQ(looper::AppendSuffixIfNot("a.MID", ".mid"), String("a.MID"));
    EXPECT_EQ(looper::TrimSuffixIfAny("a.Mid", ".mid"), String("a"));
    // The suffix includes its dot, so a name that merely ends in the same letters is left alone.
    EXPECT_EQ(looper::TrimSuffixIfAny("amid", ".mid"), String("amid"));
    EXPECT_EQ(looper::TrimSuffixIfAny(".mid", ".mid"), String(""));
}

TEST(PatternNames, TitleUsesSlashesAndDropsTheSuffix)
{
    CLooper player;
    player.SetPatternName("Strum 1.mid");
    EXPECT_EQ(player.getStyledPatternTitle(), String("Strum 1"));
    player.SetStyleName("Rock\\Slow");
    EXPECT_EQ(player.getStyledPatternTitle(), String("Rock/Slow/Strum 1"));
    // A style that already ends in a slash doesn't get a second one.
    player.SetStyleName("Pop/");
    EXPECT_EQ(player.getStyledPatternTitle(), String("Pop/Strum 1"));
    // A null name is ignored, and the earlier one, with its suffix, is still there.
    player.SetPatternName(nullptr);
    EXPECT_EQ(player.getPattern(), String("Strum 1.mid"));
}

TEST(PatternNames, TheDotFolderMeansTheDefaultOne)
{
    CLooper player;
    player.SetPatternsDir(".");
    const String chosen = player.GetPatternsDir();
    EXPECT_EQ(chosen, looper::DefaultPatternsFolder());
    // Read after GetPatternsDir on purpose: the folder found for the dot has to be stored too, not
    // just returned.
    EXPECT_EQ(player.PatternsDir(), chosen) << "and keeps it";
    EXPECT_TRUE(chosen.GetLength() > 5 && chosen.Right(5) == "Loops");
    player.SetPatternsDir("");
    // An empty folder stays empty; the default stands in for the dot alone.
    EXPECT_EQ(player.GetPatternsDir(), String());
}

TEST(PatternChoice, AStyleAndANameFromTheTreeLoadThatPattern)
{
    Library lib;
    lib.player.ChangePattern("Rock", "Strum.mid");
    EXPECT_EQ(lib.player.GetMeasures(nullptr), 2);
    EXPECT_EQ(lib.player.getStyle(), String("Rock"));
    EXPECT_EQ(lib.player.getPattern(), String("Strum.mid"));
    EXPECT_EQ(lib.listener.seen(), std::vector<std::string>{"loaded"});
    lib.player.ChangePattern("Rock", "Missing.mid");
    // A failed lookup must neither rename the player nor tell the listeners, so the count of
    // notifications stays at one.
    EXPECT_EQ(lib.player.getPattern(), String("Strum.mid")) << "not found: nothing changes";
    EXPECT_EQ(lib.listener.seen().size(), 1u);
}

TEST(PatternChoice, TheHostExtensionLoadsStylePathsInsideTheLibraryOnly)
{
    Library lib;
    auto rock = Text("Rock\\Strum");
    ASSERT_TRUE(lib.player.SetCurrentPattern(&rock));
    EXPECT_EQ(lib.player.GetMeasures(nullptr), 2);
    EXPECT_EQ(lib.player.getStyle(), String("Rock"));
    EXPECT_EQ(lib.player.getPattern(), String("Strum"));
    // Added after the player was set up, and still found by its path. Its single bar tells it
    // apart from the two-bar pattern loaded before.
    WritePattern(lib.dir.file("Loops/Rock/Loud.MID"), 1);
    auto loud = Text("Rock\\Loud.MID");
    ASSERT_TRUE(lib.player.SetCurrentPattern(&loud));
    EXPECT_EQ(lib.player.GetMeasures(nullptr), 1) << "a suffix in capitals gets no second one";

    auto single = Text("Single");
    ASSERT_TRUE(lib.player.SetCurrentPattern(&single));
    EXPECT_EQ(lib.player.GetMeasures(nullptr), 3);
    EXPECT_EQ(lib.player.getStyle(), String("Rock")) << "no backslash: the style stays";

    auto missing = Text("Rock\\Nothing");
    EXPECT_TRUE(lib.player.SetCurrentPattern(&missing));
    EXPECT_TRUE(lib.player.IsEmpty()) << "a missing file is an empty pattern";

    // This file really exists and has four bars, so a path that escaped the library would load and
    // show 4 instead of 2.
    WritePattern(lib.dir.file("outside.mid"), 4);
    for (const char* hostile : {"..\\outside", "Rock\\..\\..\\outside", "\\etc\\passwd", "Rock/../../outside", "", "Rock\\"}) {
        // Loads a known two-bar pattern before each refused text; otherwise a result left by the
        // previous round could pass for an unchanged one.
        lib.player.ChangePattern("Rock", "Strum.mid");
        auto p = Text(hostile);
        EXPECT_FALSE(lib.player.SetCurrentPattern(&p)) << hostile;
        EXPECT_EQ(lib.player.GetMeasures(nullptr), 2) << hostile << ": nothing changed";
    }
    EXPECT_FALSE(lib.player.SetCurrentPattern(nullptr));
}

TEST(PatternChoice, AFileUrlLoadsAnyRegularFileAndNeverWaitsOnAPipe)
{
    Library lib;
    auto file = Text("file://" + lib.dir.file("Loops/Single.mid"));
    ASSERT_TRUE(lib.player.SetCurrentPattern(&file));
    EXPECT_EQ(lib.player.GetMeasures(nullptr), 3);
    // With a URL the whole text becomes the pattern name and the style is cleared, unlike a
    // library path, which is divided at the backslash.
    EXPECT_EQ(lib.player.getPattern(), String(file.text));
    EXPECT_EQ(lib.player.getStyle(), String());

    const std::string fifo = lib.dir.file("pipe.mid");
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here, so a player that simply opened the path would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto pipe = Text("file://" + fifo);
    EXPECT_TRUE(lib.player.SetCurrentPattern(&pipe));
    EXPECT_TRUE(lib.player.IsEmpty());
}

TEST(PatternChoice, TheCurrentPatternTextIsAlwaysTerminated)
{
    Library lib;
    lib.player.ChangePattern("Rock", "Strum.mid");
    IZVSSExDurnhelm::Pattern p;
    // Filling the field with x first makes a missing terminator visible, since no zero byte is
    // left over to end the text by luck.
    std::memset(p.text, 'x', sizeof p.text);
    ASSERT_TRUE(lib.player.GetCurrentPattern(&p));
    EXPECT_STREQ(p.text, "Rock\\Strum.mid");
    EXPECT_EQ(p.numerator, 4);
    EXPECT_EQ(p.bars, 2);

    lib.player.SetCurrentStyle("");
    ASSERT_TRUE(lib.player.GetCurrentPattern(&p));
    EXPECT_STREQ(p.text, "Strum.mid") << "no leading backslash without a style";

    lib.player.SetCurrentStyle(std::string(300, 's').c_str());
    std::memset(p.text, 'x', sizeof p.text);
    // A style of 300 letters doesn't fit: the call reports failure but still leaves a cut text,
    // filled to the last byte before its terminator.
    EXPECT_FALSE(lib.player.GetCurrentPattern(&p));
    EXPECT_EQ(std::strlen(p.text), sizeof p.text - 1);

    CLooper unnamed;
    EXPECT_FALSE(unnamed.GetCurrentPattern(&p));
    EXPECT_FALSE(unnamed.GetCurrentPattern(nullptr));
}

TEST(PatternDrag, TheTemporaryFileHoldsTheRepeatsInAFolderOfOurOwn)
{
    Library lib;
    lib.player.ChangePattern("Rock", "Strum.mid");
    lib.player.setDnDRepeat(3);
    const String path = lib.player.processEventsToTempFile();
    ASSERT_FALSE(path.IsEmpty());
    EXPECT_EQ(fs::path(path.c_str()).filename(), "Strum.mid");
    struct stat folder;
    ASSERT_EQ(stat(fs::path(path.c_str()).parent_path().c_str(), &folder), 0);
    // The folder must be open to its owner alone and belong to the user running the test, so that
    // other accounts can't place files in it.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_uid, getuid());

    const std::string bytes = kvtest::ReadFileBytes(path.c_str());
    StreamBuffer in(bytes.data(), bytes.size());
    MemoryStream stream(in);
    CMidiTrack six;
    ASSERT_EQ(six.Load(stream, nullptr, nullptr), 0);
    // Two bars repeated three times.
    EXPECT_EQ(six.numberOfBars(), 6);

    // A link planted at the name is replaced, never followed.
    const std::string target = lib.dir.file("target");
    kvtest::WriteFileBytes(target, "keep");
    fs::remove(path.c_str());
    fs::create_symlink(target, path.c_str());
    EXPECT_EQ(lib.player.processEventsToTempFile(), path);
    // Writing through the link would have replaced the target's text, so the unchanged text shows
    // that the link itself was removed.
    EXPECT_EQ(kvtest::ReadFileBytes(target), "keep");
    EXPECT_FALSE(fs::is_symlink(path.c_str()));

    CLooper unnamed;
    unnamed.set_track(lkit::Quarters(480, 1));
    const String other = unnamed.processEventsToTempFile();
    // A track set directly has no pattern name, and the export falls back to a fixed one.
    EXPECT_EQ(fs::path(other.c_str()).filename(), "unknown.mid");
}
