/*
 * Checks a copy-on-write string whose copies share one counted buffer until one of them changes.
 * Many tests therefore keep a second copy beside the string they edit and look at it afterwards.
 * Locking a buffer suspends sharing, because the caller then holds a pointer into it. The rest
 * covers limits of positions and counts, text with embedded NULs, null arguments, formatting
 * against snprintf, and ordering by text. One test copies a shared string on several threads and
 * expects the count to return to its start.
 */
#include "base/String.h"

#include <gtest/gtest.h>

#include <compare>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using Zorvanta::String;

namespace {
// Compares the addresses of the text, which agree only while the strings use the same block.
bool SharesBuffer(const String& a, const String& b)
{
    return static_cast<const char*>(a) == static_cast<const char*>(b);
}
} // namespace

TEST(String, CopiesShareTheBufferUntilOneIsChanged)
{
    String a("abc");
    String b = a;
    EXPECT_TRUE(SharesBuffer(a, b));
    EXPECT_EQ(a.GetData()->nRefs.load(), 2);
    // The write must first give b a block of its own, or a would change with it.
    b.SetAt(0, 'x');
    EXPECT_FALSE(SharesBuffer(a, b));
    EXPECT_STREQ(a, "abc");
    EXPECT_STREQ(b, "xbc");
}

TEST(String, CopyOfLockedBufferOrEmptyStringNeverShares)
{
    String empty;
    String emptyCopy = empty;
    // An empty string has no real block, so there is nothing for the copy to count.
    EXPECT_FALSE(emptyCopy.GetData()->IsNotNil());

    String locked("hello");
    // From here on the text may be written through a raw pointer. A copy that shared the block
    // would change with it, so copying and assigning must both duplicate the text.
    locked.LockBuffer();
    String copy = locked;
    EXPECT_FALSE(SharesBuffer(copy, locked));
    EXPECT_STREQ(copy, "hello");
    String assigned("x");
    assigned = locked;
    EXPECT_FALSE(SharesBuffer(assigned, locked));

    locked.UnlockBuffer();
    String again = locked;
    EXPECT_TRUE(SharesBuffer(again, locked));
}

TEST(String, AssignmentIntoLockedBufferCopiesText)
{
    String locked("0123456789");
    char* p = locked.LockBuffer();
    // The text has to be copied into the block behind p. Taking over the other string's block
    // would leave p pointing at memory the string no longer uses.
    locked = String("ab");
    EXPECT_EQ(static_cast<const char*>(locked), p);
    EXPECT_STREQ(locked, "ab");
    // A count of -1 marks the locked state. It survives assignment and, below, Empty as well,
    // until UnlockBuffer.
    EXPECT_EQ(locked.GetData()->nRefs.load(), -1);
    locked.Empty();
    EXPECT_EQ(locked.GetLength(), 0);
    EXPECT_EQ(locked.GetData()->nRefs.load(), -1);
    locked.UnlockBuffer();
}

TEST(String, ExtractionClampsAndSharesWholeResults)
{
    String abc("abc"), abcdef("abcdef");
    EXPECT_STREQ(abc.Mid(5, 3), "");
    // A negative start becomes 0 while the count stays 2, so the result is "ab" and not an empty
    // string.
    EXPECT_STREQ(abcdef.Mid(-2, 2), "ab");
    EXPECT_STREQ(abcdef.Mid(1, 100), "bcdef");
    // Asking for the whole text gives back a sharing copy, with no new block.
    EXPECT_TRUE(SharesBuffer(abcdef.Mid(0, 6), abcdef));
    EXPECT_STREQ(abc.Left(-1), "");
    EXPECT_STREQ(abc.Right(10), "abc");
    EXPECT_STREQ(abcdef.Right(2), "ef");
    EXPECT_STREQ(abcdef.Mid(4), "ef");
}

TEST(String, FindHandlesStartAtAndPastTheEnd)
{
    String abc("abc");
    EXPECT_EQ(abc.Find('c', 3), -1);
    // An empty search text is found at the very end, position 3, but not at 4, which lies outside
    // the string.
    EXPECT_EQ(abc.Find("", 3), 3);
    EXPECT_EQ(abc.Find("", 4), -1);
    EXPECT_EQ(abc.Find("bc"), 1);
    EXPECT_EQ(String("abcabc").ReverseFind('b'), 4);
    EXPECT_EQ(abc.FindOneOf("xc"), 2);
}

TEST(String, ReplaceDoesNotOverlapOrRescanInsertedText)
{
    // "aaaa" holds two separate "aa", not three overlapping ones. In "aXa" the inserted "aa" is
    // not searched again, or the replacement would never end. A null replacement deletes, and an
    // empty search text matches nothing.
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
        int count;
    } cases[] = {
        {"aaaa", "aa", "b", "bb", 2},
        {"aXa", "a", "aa", "aaXaa", 2},
        {"xyx", "x", nullptr, "y", 2},
        {"abc", "z", "y", "abc", 0},
        {"abc", "", "y", "abc", 0},
    };
    for (const Case& c : cases) {
        String s(c.text);
        String shared = s;
        EXPECT_EQ(s.Replace(c.from, c.to), c.count) << c.text;
        EXPECT_STREQ(s, c.result) << c.text;
        EXPECT_STREQ(shared, c.text) << "a copy must not see the change";
    }
}

TEST(String, ReplaceSearchesPastEmbeddedNul)
{
    String s("a\0a", 3);
    EXPECT_EQ(s.Replace("a", "bb"), 2);
    EXPECT_EQ(s.GetLength(), 5);
    // View carries the length, so the comparison covers both sides of the NUL: 2 + 1 + 2 = 5
    // characters.
    EXPECT_EQ(std::string(s.View()), std::string("bb\0bb", 5));
}

TEST(String, DeleteAndTrim)
{
    String s("abcde");
    // Delete answers the length before the deletion: 5, although "ade" is left. Insert, tested
    // further down, answers the length afterwards.
    EXPECT_EQ(s.Delete(1, 2), 5);
    EXPECT_STREQ(s, "ade");
    String t("abc");
    EXPECT_EQ(t.Delete(7, 1), 3);
    EXPECT_STREQ(t, "abc");

    String left("  ab");
    // A null or empty set trims nothing; the form without an argument is the one that removes
    // white space.
    left.TrimLeft(nullptr);
    left.TrimLeft("");
    EXPECT_STREQ(left, "  ab");
    left.TrimLeft();
    EXPECT_STREQ(left, "ab");

    String right("ab \t ");
    right.TrimRight(" \t");
    EXPECT_STREQ(right, "ab");
    EXPECT_EQ(right.GetLength(), 2);
    String inner("a b");
    inner.TrimRight();
    EXPECT_STREQ(inner, "a b");
}

TEST(String, FormatMatchesThePlatformFormatterForEveryConversion)
{
    struct Case {
        String got;
        std::string want;
    };
    // Formats the same arguments with snprintf, so the expectation follows the platform, for
    // instance in how it prints a null %s. The widest case here is 400 characters, within the 512.
    auto want = [](const char* fmt, auto... args) {
        char buf[512];
        std::snprintf(buf, sizeof buf, fmt, args...);
        return std::string(buf);
    };
    // volatile makes the null a run-time value, which keeps the compiler from recognising a null
    // argument to %s.
    static const char* volatile sNull = nullptr;
    const char* nullText = sNull;
    std::vector<Case> cases = {
        {String::NewWithFormat("%s|%5.2f|%x", nullText, 3.14159, 255u), want("%s|%5.2f|%x", nullText, 3.14159, 255u)},
        {String::NewWithFormat("%lld %llu", -9000000000LL, 18000000000ULL), want("%lld %llu", -9000000000LL, 18000000000ULL)},
        {String::NewWithFormat("%zu %E", static_cast<size_t>(123456789), 1.5e300), want("%zu %E", static_cast<size_t>(123456789), 1.5e300)},
        {String::NewWithFormat("%ld %lu %hd", -5L, 7UL, static_cast<short>(-3)), want("%ld %lu %hd", -5L, 7UL, static_cast<short>(-3))},
        {String::NewWithFormat("%400.300f", 1.0), want("%400.300f", 1.0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.got), c.want);

    String s;
    s.Format("%s", "abc");
    EXPECT_GE(s.GetAllocLength(), 3);
}

TEST(String, FormatMayTakeItsOwnTextAsArgument)
{
    String s("abc");
    // Both arguments point into the buffer being replaced, so the old text must stay intact until
    // the new text is complete.
    s.Format("%s-%s", static_cast<const char*>(s), static_cast<const char*>(s));
    EXPECT_STREQ(s, "abc-abc");
}

TEST(String, GetBufferAndReleaseBuffer)
{
    String s;
    char* p = s.GetBuffer(10);
    // GetBuffer(10) provides room for ten characters and the terminator, hence 11.
    std::snprintf(p, 11, "abc");
    // With -1 the length is taken from the terminator. Until this call the string does not know
    // what was written through p.
    s.ReleaseBuffer(-1);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_GE(s.GetAllocLength(), 10);

    String t("xyz");
    String shared = t;
    // The caller may write through the returned pointer, so a shared block must be split first;
    // cutting it in place would shorten the other string too.
    t.GetBufferSetLength(2);
    EXPECT_STREQ(t, "xy");
    EXPECT_STREQ(shared, "xyz");
}

TEST(String, ConcatenationAndComparison)
{
    String a("ab");
    a += 'c';
    a += "de";
    a += String("f");
    a += static_cast<const char*>(nullptr);
    EXPECT_STREQ(a, "abcdef");
    EXPECT_STREQ(String("x") + "y", "xy");
    EXPECT_STREQ("x" + String("y"), "xy");
    EXPECT_STREQ('x' + String("y"), "xy");
    EXPECT_STREQ(String("x") + 'y', "xy");
    EXPECT_TRUE((String() + static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_EQ(String("ABC").CompareNoCase("abc"), 0);
    EXPECT_TRUE(String("a") < String("b"));
    String self("ab");
    // The source is the very buffer that has to grow from 2 to 4 characters, so it must not be
    // released before it is copied.
    self += self;
    EXPECT_STREQ(self, "abab");
    self = static_cast<const char*>(nullptr);
    EXPECT_TRUE(self.IsEmpty());
}

TEST(String, PairsSetsAndEveryComparisonOrderByTheTextNotTheBuffersAddress)
{
    // p holds the greater text in the buffer at the lower address, so an order by address
    // (what C++20 would synthesize on the const char* conversion) disagrees with the text.
    String p("b"), q("a");
    // std::less gives a total order even for pointers into unrelated blocks, which the built-in <
    // does not promise. If q lies lower, the texts are exchanged and then the strings, leaving "b"
    // in the lower block under the name p.
    if (std::less<const char*>()(q.c_str(), p.c_str())) {
        p.SetAt(0, 'a');
        q.SetAt(0, 'b');
        std::swap(p, q);
    }
    ASSERT_STREQ(p, "b");
    ASSERT_TRUE(std::less<const char*>()(p.c_str(), q.c_str()));

    EXPECT_TRUE(std::make_pair(q, p) < std::make_pair(p, q));
    // The first members are equal, so the second ones decide. In the tuple below the text decides
    // before the integers 1 and 0 are looked at.
    EXPECT_TRUE(std::make_pair(q, q) < std::make_pair(q, p));
    EXPECT_TRUE(std::make_tuple(q, 1) < std::make_tuple(p, 0));
    // The first elements settle it, "a" before "b", although the left vector is the longer one.
    EXPECT_TRUE((std::vector<String> {q, p} < std::vector<String> {p}));
    const std::set<std::pair<String, String>> pairs {{p, q}, {q, p}, {p, p}, {q, q}};
    std::vector<std::string> texts;
    for (const auto& [style, pattern] : pairs)
        texts.push_back(std::string(style.c_str()) + pattern.c_str());
    EXPECT_EQ(texts, (std::vector<std::string> {"aa", "ab", "ba", "bb"}));

    // The \xe9 row needs characters compared as unsigned bytes: it is 233 and follows 'z' at 122,
    // while as a signed char it would be negative and come first.
    const struct {
        const char* left;
        const char* right;
        std::strong_ordering order;
    } cases[] = {{"a", "b", std::strong_ordering::less}, {"b", "a", std::strong_ordering::greater},
        {"ab", "ab", std::strong_ordering::equal}, {"", "a", std::strong_ordering::less},
        {"\xe9", "z", std::strong_ordering::greater}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " : " + c.right);
        const String left(c.left), right(c.right);
        EXPECT_EQ(left <=> right, c.order);
        EXPECT_EQ(left <=> c.right, c.order);
        EXPECT_EQ(left < right, c.order < 0); // the same order as <
        EXPECT_EQ(left == right, c.order == 0);
        EXPECT_EQ(left > right, c.order > 0);
        EXPECT_EQ(left <= c.right, c.order <= 0);
        // The plain text stands on the left here, so the reversed operand order is covered too.
        EXPECT_EQ(c.left >= right, c.order >= 0);
    }
}

TEST(StringThreads, CopiesAndDestructionAcrossThreadsKeepTheCount)
{
    String shared("shared text");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Captured by value, so each thread works from its own String that shares the one block,
        // and the count is changed from several threads at once.
        threads.emplace_back([shared] {
            for (int i = 0; i < 20000; ++i) {
                String copy = shared;
                String again(copy);
                (void)again.GetLength();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // The captured copies are gone after the joins, leaving the original. A lost update would
    // leave the count wrong or free the block too early.
    EXPECT_EQ(shared.GetData()->nRefs.load(), 1);
}

TEST(StringAdditions, InsertClampsItsPositionAndAnswersTheNewLength)
{
    struct Case {
        const char* start;
        int at;
        const char* text;
        const char* result;
        int length;
    };
    // Position -5 is moved to 0 and 99 to the end. Empty and null texts insert nothing and answer
    // the unchanged length 3.
    const Case cases[] = {
        {"abc", 1, "XY", "aXYbc", 5},
        {"abc", -5, "X", "Xabc", 4},
        {"abc", 99, "X", "abcX", 4},
        {"", 0, "X", "X", 1},
        {"abc", 1, "", "abc", 3},
        {"abc", 1, nullptr, "abc", 3},
    };
    for (const Case& c : cases) {
        String s(c.start);
        const String shared = s;
        EXPECT_EQ(s.Insert(c.at, c.text), c.length) << c.start;
        EXPECT_STREQ(s.c_str(), c.result);
        EXPECT_STREQ(shared.c_str(), c.start) << "copy on write";
    }
    String s("ac");
    EXPECT_EQ(s.Insert(1, 'b'), 3);
    EXPECT_STREQ(s.c_str(), "abc");
}

TEST(StringAdditions, RemoveSpansTrimsAndTheCharacterForms)
{
    struct RemoveCase {
        const char* start;
        char c;
        int removed;
        const char* result;
    };
    for (const RemoveCase& c : {RemoveCase {"a-b-c-", '-', 3, "abc"}, RemoveCase {"abc", 'x', 0, "abc"},
             RemoveCase {"", 'x', 0, ""}, RemoveCase {"xxx", 'x', 3, ""}}) {
        String s(c.start);
        EXPECT_EQ(s.Remove(c.c), c.removed) << c.start;
        EXPECT_STREQ(s.c_str(), c.result);
    }
    // Both spans are taken from the start of the text and stop at the first character that breaks
    // the rule. "123abc" excluding digits is therefore empty, even though letters follow.
    struct SpanCase {
        const char* text;
        const char* set;
        const char* including;
        const char* excluding;
    };
    for (const SpanCase& c : {SpanCase {"123abc", "0123456789", "123", ""}, SpanCase {"abc123", "0123456789", "", "abc"},
             SpanCase {"", "x", "", ""}, SpanCase {"aaa", "a", "aaa", ""}}) {
        EXPECT_STREQ(String(c.text).SpanIncluding(c.set).c_str(), c.including) << c.text;
        EXPECT_STREQ(String(c.text).SpanExcluding(c.set).c_str(), c.excluding) << c.text;
    }
    String trimmed("xxabcxx");
    trimmed.TrimRight('x');
    EXPECT_STREQ(trimmed.c_str(), "xxabc");
    trimmed.TrimLeft('x');
    EXPECT_STREQ(trimmed.c_str(), "abc");
    EXPECT_STREQ(String('z', 3).c_str(), "zzz");
    EXPECT_TRUE(String('z', 0).IsEmpty());
    String one;
    one = 'q';
    EXPECT_STREQ(one.c_str(), "q");
    String upper("MiXed 1");
    upper.MakeUpper();
    EXPECT_STREQ(upper.c_str(), "MIXED 1");
    String roomy;
    // Reserves far more than needed, so that FreeExtra below has something to give back; the final
    // allocation must be exactly the 2 characters of "ab".
    roomy.GetBuffer(100);
    roomy.ReleaseBuffer(0);
    roomy = "ab";
    roomy.GetBuffer(64);
    roomy.ReleaseBuffer();
    roomy.FreeExtra();
    EXPECT_EQ(roomy.GetAllocLength(), 2);
    EXPECT_STREQ(roomy.c_str(), "ab");
}

TEST(StringAdditionsDeathTest, SpanIncludingANullSetIsAProgrammingError)
{
    // The statement runs in a child process, so its abort does not end the test run. The second
    // argument is matched against the assertion message, which ties this test to the wording of
    // the condition.
    EXPECT_DEATH(String("a").SpanIncluding(nullptr), "set != nullptr");
}
