/*
 * Tests the parsing of os-release text, the distribution name built from such a file, and the
 * facts reported about the running kernel and program. The parser gets one text mixing good and
 * malformed lines, while the name lookup reads small files written to a temporary folder. The last
 * test depends on the real machine and on the name of the test binary.
 */
#include "platform/SystemInfo.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace Zorvanta::platform;

TEST(SystemInfo, OsReleaseValuesAreUnquotedAndUnescapedAndJunkIsSkipped)
{
    auto fields = ParseOsRelease("# comment\n"
                                 "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                                 "ID=debian\n"
                                 "  VERSION_ID='12'\n"
                                 "ESCAPED=\"say \\\"hi\\\" \\$HOME\"\n"
                                 "UNTERMINATED=\"open\n"
                                 "bad key=1\n"
                                 "=novalue\n"
                                 "noequals\n"
                                 "EMPTY=\n");
    EXPECT_EQ(fields["PRETTY_NAME"], "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(fields["ID"], "debian");
    EXPECT_EQ(fields["VERSION_ID"], "12");
    EXPECT_EQ(fields["ESCAPED"], "say \"hi\" $HOME");
    EXPECT_EQ(fields.count("UNTERMINATED"), 0u);
    EXPECT_EQ(fields.count("bad key"), 0u);
    // An empty value still makes a field, unlike a line without a key or an equals sign.
    EXPECT_EQ(fields["EMPTY"], "");
    EXPECT_EQ(fields.size(), 5u);
}

TEST(SystemInfo, TheDistributionFallsBackToNameAndVersion)
{
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.file("a"), "PRETTY_NAME=\"Pretty 1\"\nNAME=Plain\n");
    kvtest::WriteFileBytes(dir.file("b"), "NAME=\"Plain OS\"\nVERSION=\"2 (two)\"\n");
    // An ID alone gives no name, and the result matches that for a file that doesn't exist.
    kvtest::WriteFileBytes(dir.file("c"), "ID=x\n");
    EXPECT_EQ(DistributionName(dir.file("a").c_str()), "Pretty 1");
    EXPECT_EQ(DistributionName(dir.file("b").c_str()), "Plain OS 2 (two)");
    EXPECT_EQ(DistributionName(dir.file("c").c_str()), "");
    EXPECT_EQ(DistributionName(dir.file("none").c_str()), "");
}

TEST(SystemInfo, TheKernelAndTheProgramAreKnown)
{
    KernelInfo k;
    ASSERT_TRUE(GetKernelInfo(k));
    EXPECT_EQ(k.name, "Linux");
    EXPECT_FALSE(k.release.empty());
    EXPECT_EQ(ExecutablePath().substr(ExecutablePath().rfind('/') + 1), "test_base");
}
