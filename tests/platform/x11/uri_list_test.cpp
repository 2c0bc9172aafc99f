/*
 * Checks the conversion between local paths and the URI lists used for dropped files, in both
 * directions. Reading drops what is not a local file, and writing escapes paths so that reading
 * gives them back.
 */
#include "platform/x11/UriList.h"

#include <gtest/gtest.h>

using namespace zorvanta::x11;

TEST(UriList, OnlyLocalFileUrisBecomePathsPercentDecoded)
{
    struct Case {
        const char* uri;
        const char* path; // null: dropped
    };
    // The host may be empty, localhost or the name passed in. An encoded zero byte or a broken
    // escape drops the whole URI, since a shortened path could name another file.
    const Case cases[] = {
        {"file:///home/u/song.mid", "/home/u/song.mid"},
        {"file://localhost/home/u/a%20b.mid", "/home/u/a b.mid"},
        {"file://box/tmp/x", "/tmp/x"}, // this machine's name
        {"FILE:///tmp/%C3%A9", "/tmp/\xC3\xA9"},
        {"file:/tmp/short", "/tmp/short"},
        {"file:///tmp/a.mid#frag", "/tmp/a.mid"},
        {"file://other/tmp/x", nullptr},
        {"http://host/x.mid", nullptr},
        {"file:///tmp/%00evil", nullptr},
        {"file:///tmp/bad%2", nullptr},
        {"file:///tmp/bad%zz", nullptr},
        {"file:relative/x", nullptr},
        {"file://", nullptr},
    };
    for (const Case& c : cases) {
        std::string path;
        const bool ok = LocalPathFromUri(c.uri, "box", path);
        EXPECT_EQ(ok, c.path != nullptr) << c.uri;
        if (ok && c.path) {
            EXPECT_EQ(path, c.path) << c.uri;
        }
    }
}

TEST(UriList, ListsSkipCommentsAndBlankLinesAndKeepTheOrder)
{
    // Lines may end in CRLF or a bare LF. The http line is dropped without ending the list.
    const std::string list = "# a comment\r\nfile:///b\r\n\r\nhttp://x/y\nfile:///a\n";
    EXPECT_EQ(LocalPathsFromUriList(list, ""), (std::vector<std::string> {"/b", "/a"}));
    EXPECT_TRUE(LocalPathsFromUriList("", "").empty());
}

TEST(UriList, PathsAreWrittenAsEscapedFileUrisThatReadBackUnchanged)
{
    // An unescaped # would be read back as the start of a fragment and cut the path. The ä becomes
    // its two UTF-8 bytes, C3 and A4.
    EXPECT_EQ(FileUriFromPath("/home/me/My Song #1 (ä).mid"), "file:///home/me/My%20Song%20%231%20%28%C3%A4%29.mid");
    EXPECT_EQ(FileUriFromPath("/a/100%_b~c-d.e"), "file:///a/100%25_b~c-d.e");
    const std::vector<std::string> paths {"/home/me/My Song #1 (ä).mid", "/tmp/a?b&c=d;e"};
    const std::string list = UriListFromPaths(paths);
    EXPECT_EQ(list.substr(list.size() - 2), "\r\n");
    EXPECT_EQ(LocalPathsFromUriList(list, ""), paths);
}
