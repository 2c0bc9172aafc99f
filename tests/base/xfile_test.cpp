/*
 * Runs CXFile and its two region readers, CXFileReadBuff and CXFileReader, against real files in a
 * temporary folder. Most tests follow one path: bytes go in through the class or a helper,
 * positions move by seeks, skips and reads, and the results are compared with known byte patterns
 * or with the raw file after Close. The fixture's single CXFile is shared by a test and the
 * readers it builds, so a reader's work shows in the file's position and the other way round. One
 * test replays random operations against an in-memory model, and the last has a second thread
 * compete for the stream.
 */
#include "base/XFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>

using Zorvanta::CXFile;
using Zorvanta::CXFileReadBuff;
using Zorvanta::CXFileReader;

namespace {

// Each test gets its own fixture object, hence its own folder and a closed file. The helper
// returns void because ASSERT_TRUE can be used only in a function that does.
class XFile : public ::testing::Test {
protected:
    // A file of n bytes whose byte i is i mod 251, opened for reading and writing.
    void MakeFile(unsigned n)
    {
        // A period of 251 shares no factor with power-of-two block sizes, so data taken from a
        // wrong block differs from the expected byte: an error of 256 bytes changes the value by
        // 5, one of 4096 by 80.
        std::string bytes(n, '\0');
        for (unsigned i = 0; i < n; ++i)
            bytes[i] = static_cast<char>(i % 251);
        kvtest::WriteFileBytes(path, bytes);
        ASSERT_TRUE(file.Open(path.c_str(), 1));
    }

    // Order matters here: path is built from dir, so dir must be declared first. Destruction runs
    // backwards, so the file goes before the folder that holds it.
    kvtest::TempDir dir;
    std::string path = dir.file("bank.bin");
    CXFile file;
};

// The same fixture for the concurrency cases.
class XFileThreads : public XFile { };

} // namespace

// Writes known values through the swapping calls, checks the raw bytes on disk, then reads them
// back through the matching calls. Checking both sides matters, since a pair that forgot to swap
// in both directions would still agree with itself.
TEST_F(XFile, SwappedValuesAreStoredWithTheirBytesReversed)
{
    ASSERT_TRUE(file.Create(path.c_str()));
    // The three values take 2 + 4 + 8 = 14 bytes and are chosen so that the file reads 01 to 0E in
    // sequence. A byte missing, doubled or out of order breaks the run.
    ASSERT_TRUE(file.WriteSwap16(0x0102));
    ASSERT_TRUE(file.WriteSwap32(0x03040506u));
    ASSERT_TRUE(file.WriteSwap64(0x0708090A0B0C0D0Eull));
    uint32_t words[100];
    for (uint32_t i = 0; i < 100; ++i)
        words[i] = 0x11223300u + i;
    ASSERT_TRUE(file.WriteSwapArray(words, 100, 4)) << "more elements than the staging area holds";
    // An array of no elements counts as success and must add nothing, which the exact size of 14 +
    // 400 below confirms.
    ASSERT_TRUE(file.WriteSwapArray(words, 0, 4));
    file.Close();

    std::string bytes = kvtest::ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 14u + 400u);
    EXPECT_EQ(
        bytes.substr(0, 14), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E", 14));
    // The last element is 0x11223300 + 99 = 0x11223363, stored highest byte first, so its place at
    // 14 + 4 * 99 shows that the later parts of the array were swapped and placed correctly too.
    EXPECT_EQ(bytes.substr(14 + 4 * 99, 4), std::string("\x11\x22\x33\x63", 4));

    ASSERT_TRUE(file.Open(path.c_str(), 0));
    uint16_t v16;
    uint32_t v32;
    uint64_t v64;
    ASSERT_TRUE(file.ReadSwap16(&v16));
    ASSERT_TRUE(file.ReadSwap32(&v32));
    ASSERT_TRUE(file.ReadSwap64(&v64));
    EXPECT_EQ(v16, 0x0102);
    EXPECT_EQ(v32, 0x03040506u);
    EXPECT_EQ(v64, 0x0708090A0B0C0D0Eull);
    uint32_t back[100];
    ASSERT_TRUE(file.ReadSwapArray(back, 100, 4));
    EXPECT_EQ(std::memcmp(back, words, sizeof words), 0);
    // The reads above used up all 414 bytes, so even a two-byte read has nothing left.
    EXPECT_FALSE(file.ReadSwap16(&v16)) << "at the end of the file";
}

// Stores a string too long for its length field, then a marker. If the writer put out more
// characters than the length it stored, the marker would be read from the surplus letters instead.
TEST_F(XFile, LongShortStringsAreCutTo255SoTheNextFieldStillReads)
{
    std::string longText(300, 'n');
    ASSERT_TRUE(file.Create(path.c_str()));
    ASSERT_TRUE(file.WriteString(longText.c_str()));
    uint32_t marker = 0xC0FFEEu;
    ASSERT_TRUE(file.Write(&marker, 4));
    // A null string is stored as an empty one, so the reader below still finds a field in this
    // place.
    ASSERT_TRUE(file.WriteString(nullptr));
    ASSERT_TRUE(file.WriteString("abc"));
    ASSERT_TRUE(file.SeekToPos(0));

    // Room for the longest string of 255 characters and its terminator.
    char text[256];
    ASSERT_TRUE(file.ReadString255(&text));
    EXPECT_EQ(std::string(text), longText.substr(0, 255));
    uint32_t got = 0;
    ASSERT_TRUE(file.Read(&got, 4));
    EXPECT_EQ(got, marker);
    // Starts as a non-null value that must not be followed, so that a null afterwards proves
    // ReadString stored it and did not just leave the pointer alone.
    char* heap = reinterpret_cast<char*>(1);
    ASSERT_TRUE(file.ReadString(&heap));
    EXPECT_EQ(heap, nullptr) << "a zero length gives no block";
    ASSERT_TRUE(file.ReadString(&heap));
    ASSERT_NE(heap, nullptr);
    EXPECT_STREQ(heap, "abc");
    // The block belongs to the caller and is released with free.
    std::free(heap);
    EXPECT_FALSE(file.ReadString(&heap));
}

// Works on one open file without flushing by hand, so sizes, positions and reads have to take
// buffered writes into account.
TEST_F(XFile, PositionsTruncationAndSizeIncludeUnflushedWrites)
{
    ASSERT_TRUE(file.Create(path.c_str()));
    ASSERT_TRUE(file.Write("0123456789", 10));
    unsigned long long size = 0, pos = 0;
    ASSERT_TRUE(file.GetFileSize(size));
    EXPECT_EQ(size, 10u);
    ASSERT_TRUE(file.GetCurrentPos(pos));
    EXPECT_EQ(pos, 10u);

    char c = 0;
    ASSERT_TRUE(file.ReadAtPos(3, &c, 1));
    EXPECT_EQ(c, '3');
    ASSERT_TRUE(file.GetCurrentPos(pos));
    EXPECT_EQ(pos, 10u) << "ReadAtPos puts the position back";
    char tail[4];
    // Four bytes from 8 would end at 12, past the size of 10, so the read fails as a whole even
    // though part of it exists.
    EXPECT_FALSE(file.ReadAtPos(8, tail, 4)) << "only two bytes there";

    // Seek to 2 and skip 4 gives 6; the read takes '6' and moves to 7, the write puts X there, and
    // the next read finds '8'. No seek or flush stands between them, so CXFile has to handle each
    // change of direction itself.
    ASSERT_TRUE(file.SeekToPos(2));
    ASSERT_TRUE(file.Skip(4));
    ASSERT_TRUE(file.Read(&c, 1));
    EXPECT_EQ(c, '6');
    ASSERT_TRUE(file.Write("X", 1)) << "a write straight after a read";
    ASSERT_TRUE(file.Read(&c, 1)) << "and a read straight after a write";
    EXPECT_EQ(c, '8');
    ASSERT_TRUE(file.SeekToPos(5));
    // The cut is made at the current position, 5, which also removes the X written at 7. SeekToEnd
    // then reports the new end through pos.
    ASSERT_TRUE(file.SetEOF());
    ASSERT_TRUE(file.SeekToEnd(pos));
    EXPECT_EQ(pos, 5u);
    // The short ReadAtPos above failed without recording an error: running out of bytes is not
    // treated as one.
    EXPECT_EQ(file.GetLastError(), 0);
    file.Close();
    EXPECT_EQ(kvtest::ReadFileBytes(path), "01234");
}

// Mixes buffered reads, direct reads, writes, seeks and skips on one file. Since byte i holds i
// mod 251, each byte read tells the position it was really taken from.
TEST_F(XFile, KeptPositionsLeaveEveryReadAndWriteWhereTheStreamWouldHaveThem)
{
    MakeFile(10000);
    unsigned long long pos = 0;
    unsigned char c = 0;
    ASSERT_TRUE(file.Skip(7)) << "before any seek";
    ASSERT_TRUE(file.Read(&c, 1));
    EXPECT_EQ(c, 7);

    // The second seek replaces the first, and the skip adds to it: 100 + 50 = 150. The direct read
    // of 3000 then covers 150 to 3149, so the buffered read that follows must start at 3150.
    ASSERT_TRUE(file.SeekToPos(5000));
    ASSERT_TRUE(file.SeekToPos(100));
    ASSERT_TRUE(file.Skip(50));
    ASSERT_TRUE(file.GetCurrentPos(pos));
    EXPECT_EQ(pos, 150u);
    std::string piece(3000, '\0');
    ASSERT_TRUE(file.ReadDirect(piece.data(), 3000));
    EXPECT_EQ(static_cast<unsigned char>(piece[2999]), 3149 % 251);
    ASSERT_TRUE(file.Read(&c, 1)) << "the stream goes on after a direct read";
    EXPECT_EQ(c, 3150 % 251);
    ASSERT_TRUE(file.ReadDirect(&c, 1)) << "and a direct read after the stream's";
    EXPECT_EQ(c, 3151 % 251);
    ASSERT_TRUE(file.SeekToPos(8000));
    ASSERT_TRUE(file.ReadDirect(piece.data(), 1000)) << "further than the bytes read so far";
    EXPECT_EQ(static_cast<unsigned char>(piece[0]), 8000 % 251);
    EXPECT_EQ(static_cast<unsigned char>(piece[999]), 8999 % 251);

    // Overwrites bytes 20 and 21. The direct read at 21 must return the new 'b', not the old value
    // on disk, and the buffered read after it finds the untouched byte 22.
    ASSERT_TRUE(file.SeekToPos(20));
    ASSERT_TRUE(file.Write("ab", 2));
    ASSERT_TRUE(file.GetCurrentPos(pos));
    EXPECT_EQ(pos, 22u);
    ASSERT_TRUE(file.SeekToPos(21));
    ASSERT_TRUE(file.ReadDirect(&c, 1)) << "sees the write still buffered";
    EXPECT_EQ(c, 'b');
    ASSERT_TRUE(file.Read(&c, 1));
    EXPECT_EQ(c, 22);

    ASSERT_TRUE(file.SeekToPos(9000));
    ASSERT_TRUE(file.Skip(10));
    // SetEOF follows a seek and a skip with no read between, so the cut has to use 9000 + 10, not
    // wherever the last transfer ended.
    ASSERT_TRUE(file.SetEOF());
    unsigned long long size = 0;
    ASSERT_TRUE(file.GetFileSize(size));
    EXPECT_EQ(size, 9010u);
    // Both kinds of read must agree on a short read: from 9005 they find five of ten bytes, report
    // failure, and still leave the position at 9010.
    for (int direct = 0; direct < 2; ++direct) {
        ASSERT_TRUE(file.SeekToPos(9005));
        char tail[10];
        EXPECT_FALSE(direct ? file.ReadDirect(tail, 10) : file.Read(tail, 10)) << "five bytes there";
        ASSERT_TRUE(file.GetCurrentPos(pos));
        EXPECT_EQ(pos, 9010u) << "moved by the bytes read, direct " << direct;
    }
    // Adding this to 9010 would pass the top of the signed 64-bit range, so the skip must be
    // refused, not wrapped round.
    EXPECT_FALSE(file.Skip(0x7FFFFFFFFFFFFFFFull)) << "past the largest position";
    file.Close();
    const std::string bytes = kvtest::ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 9010u);
    // Bytes 19 and 22 frame the written pair to show that its neighbours were left alone. The
    // literal is split after \x13 because a and b are hex digits and would otherwise be taken into
    // the escape.
    EXPECT_EQ(bytes.substr(19, 4), std::string("\x13" "ab\x16", 4));
}

// Brings the file to position 60 in two ways, tries an impossible seek, and then checks by
// position, direct read and buffered read that nothing moved.
TEST_F(XFile, SeeksPastTheLargestPositionFailAndLeaveThePosition)
{
    MakeFile(100);
    // The last is the very value a kept position uses for "the stream's own".
    const unsigned long long beyond[] = {0x8000000000000000ull, ~0ull - 1, ~0ull};
    for (int sought = 0; sought < 2; ++sought) {
        for (unsigned long long target : beyond) {
            // Either way the byte at 40 is read, which leaves 41. The sought rounds then seek to
            // 60, while the others skip 19 to get there, so those rounds reach 60 without a seek
            // since the file was opened.
            ASSERT_TRUE(sought ? file.SeekToPos(40) : file.Skip(40));
            unsigned char c = 0;
            ASSERT_TRUE(file.Read(&c, 1));
            ASSERT_TRUE(sought ? file.SeekToPos(60) : file.Skip(19));
            EXPECT_FALSE(file.SeekToPos(target)) << target << ", sought " << sought;
            unsigned long long pos = 0;
            ASSERT_TRUE(file.GetCurrentPos(pos));
            EXPECT_EQ(pos, 60u) << target << ", sought " << sought;
            ASSERT_TRUE(file.ReadDirect(&c, 1));
            EXPECT_EQ(c, 60) << target << ", sought " << sought;
            ASSERT_TRUE(file.Read(&c, 1));
            EXPECT_EQ(c, 61) << target << ", sought " << sought;
            ASSERT_TRUE(file.SeekToPos(0));
            // Reopening starts the next target with a fresh file at position 0, which the rounds
            // that use only skips depend on.
            file.Close();
            ASSERT_TRUE(file.Open(path.c_str(), 1));
        }
    }
}

// The failed Open must leave the object closed, and the calls after it must report failure without
// touching a stream. None of them, nor the missing file, leaves an error code behind.
TEST_F(XFile, EveryOperationFailsOnAClosedFile)
{
    EXPECT_FALSE(file.Open(dir.file("missing").c_str(), 0));
    unsigned long long pos;
    char c;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Read(&c, 1));
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.ReadAtPos(0, &c, 1));
    EXPECT_FALSE(file.SeekToPos(0));
    EXPECT_FALSE(file.GetCurrentPos(pos));
    EXPECT_FALSE(file.SetEOF());
    EXPECT_FALSE(file.Lock());
    EXPECT_FALSE(file.WriteString("x"));
    EXPECT_EQ(file.GetLastError(), 0);
}

// With the second argument 0 the call only tests for the folder; with 1 it makes what is missing,
// here three nested levels.
TEST_F(XFile, CheckCreateDirMakesEveryMissingFolderOfALongPath)
{
    // Each name of 120 characters is within the usual limit of 255 for one name, while the three
    // together exceed 256, which the check below makes sure of.
    std::string base = dir.file(std::string(120, 'a'));
    std::string deep = base + "/" + std::string(120, 'b') + "/" + std::string(120, 'c') + "/";
    ASSERT_GT(deep.size(), 256u);
    EXPECT_FALSE(CXFile::CheckCreateDir(deep.c_str(), 0));
    ASSERT_TRUE(CXFile::CheckCreateDir(deep.c_str(), 1));
    struct stat st;
    ASSERT_EQ(stat(deep.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // An existing folder is found with a slash at the end, as in deep, and without one, as in
    // base.
    EXPECT_TRUE(CXFile::CheckCreateDir(deep.c_str(), 0));
    EXPECT_TRUE(CXFile::CheckCreateDir(base.c_str(), 0));
}

// The constructor takes the whole region from the file at once, so the file's position is already
// past it while the reader's own starts at the region's first byte.
TEST_F(XFile, BufferedReaderServesItsRegionWhateverItsSize)
{
    for (unsigned size : {1024u, 1025u, 5000u}) {
        // The region starts at 10 and ten more bytes follow it, so the refusals at the end come
        // from the region's limit and not from the end of the file.
        MakeFile(size + 20);
        ASSERT_TRUE(file.SeekToPos(10));
        CXFileReadBuff reader(&file, size);
        ASSERT_TRUE(reader.IsValid()) << size;
        unsigned long long pos;
        ASSERT_TRUE(file.GetCurrentPos(pos));
        EXPECT_EQ(pos, 10u + size) << "the region is consumed";

        unsigned char first = 0;
        uint32_t word = 0;
        ASSERT_TRUE(reader.ReadLittle8(&first));
        EXPECT_EQ(first, 10);
        // For size 1024, one byte read and 1019 skipped lead from 10 to 1030, four short of the
        // region's end at 1034. The word read there starts with byte 1030 mod 251 = 26.
        ASSERT_TRUE(reader.Skip(size - 5));
        ASSERT_TRUE(reader.GetCurrentPos(pos));
        EXPECT_EQ(pos, 10u + size - 4);
        EXPECT_EQ(reader.Remaining(), 4u);
        ASSERT_TRUE(reader.Read32(&word));
        EXPECT_EQ(word & 0xFF, (10u + size - 4) % 251);
        EXPECT_FALSE(reader.ReadLittle8(&first)) << "nothing past the region";
        EXPECT_FALSE(reader.Skip(1));
        reader.Clear();
        file.Close();
    }
}

// Asks for one byte too many and then for nearly 4 GiB from a file of 100 bytes. A refused reader
// is invalid for good: even a skip of nothing fails, and it reports nothing remaining.
TEST_F(XFile, BufferedReaderRefusesARegionPastTheEndWithoutTakingMemoryForIt)
{
    MakeFile(100);
    for (unsigned size : {101u, 0xFFFFFFFFu}) {
        ASSERT_TRUE(file.SeekToPos(0));
        CXFileReadBuff reader(&file, size);
        EXPECT_FALSE(reader.IsValid());
        unsigned char b;
        unsigned long long pos;
        EXPECT_FALSE(reader.ReadLittle8(&b));
        EXPECT_FALSE(reader.Skip(0));
        EXPECT_FALSE(reader.GetCurrentPos(pos));
        EXPECT_EQ(reader.Remaining(), 0u);
    }
}

// Each string takes five letters plus its stored length, so one fits into ten bytes and two do
// not. Both readers must refuse the second and leave an empty string, not the earlier text or a
// fragment.
TEST_F(XFile, ReadersReadShortStringsOnlyWhenTheyFitTheRegion)
{
    ASSERT_TRUE(file.Create(path.c_str()));
    ASSERT_TRUE(file.WriteString("hello"));
    ASSERT_TRUE(file.WriteString("world"));
    for (int direct = 0; direct < 2; ++direct) {
        char text[256] = "x";
        ASSERT_TRUE(file.SeekToPos(0));
        if (direct) {
            CXFileReader reader(&file, 10);
            ASSERT_TRUE(reader.ReadString(&text));
            EXPECT_STREQ(text, "hello");
            EXPECT_FALSE(reader.ReadString(&text)) << "the second string runs past the region";
            EXPECT_STREQ(text, "");
        } else {
            CXFileReadBuff reader(&file, 10);
            ASSERT_TRUE(reader.ReadString(&text));
            EXPECT_STREQ(text, "hello");
            EXPECT_FALSE(reader.ReadString(&text));
            EXPECT_STREQ(text, "");
        }
    }
}

// The region is bytes 10 to 29. A refused read or skip must not move anything, which the first
// successful read shows by still returning byte 10.
TEST_F(XFile, DirectReaderRefusesReadsAndSkipsOutsideItsRegion)
{
    MakeFile(100);
    ASSERT_TRUE(file.SeekToPos(10));
    CXFileReader reader(&file, 20);
    unsigned char buf[32];
    EXPECT_FALSE(reader.Read(buf, 21));
    EXPECT_FALSE(reader.Skip(21));
    ASSERT_TRUE(reader.Read(buf, 5));
    EXPECT_EQ(buf[0], 10);
    EXPECT_EQ(reader.Remaining(), 15u);
    EXPECT_FALSE(reader.Read(buf, 16));
    ASSERT_TRUE(reader.Skip(15));
    EXPECT_FALSE(reader.ReadLittle8(buf));
    EXPECT_EQ(reader.Remaining(), 0u);

    // The reader's thread still owns the stream lock, so it may move the file itself.
    ASSERT_TRUE(file.SeekToPos(5));
    EXPECT_FALSE(reader.ReadLittle8(buf)) << "before the region";
    // The region ends before 30, so 31 lies outside it and even a read of no bytes is refused
    // there. Position 29 is the last one that can still give a byte.
    ASSERT_TRUE(file.SeekToPos(31));
    EXPECT_FALSE(reader.Read(buf, 0)) << "past the region";
    ASSERT_TRUE(file.SeekToPos(29));
    ASSERT_TRUE(reader.ReadLittle8(buf));
    EXPECT_EQ(buf[0], 29);

    // ReadAtPos goes to 90 and comes back, so the reader carries on at 12 as if nothing had
    // happened.
    ASSERT_TRUE(file.SeekToPos(12));
    unsigned char far = 0;
    ASSERT_TRUE(file.ReadAtPos(90, &far, 1)) << "the holder may still read elsewhere";
    EXPECT_EQ(far, 90);
    ASSERT_TRUE(reader.ReadLittle8(buf));
    EXPECT_EQ(buf[0], 12);
}

// The reader and the file share one position: the reader takes 10, the file 11, the write fills
// 12, and after the seek back the reader must find the Z.
TEST_F(XFile, DirectReaderSeesWritesAndStreamReadsMadeWhileItLives)
{
    MakeFile(10000);
    ASSERT_TRUE(file.SeekToPos(10));
    CXFileReader reader(&file, 5000);
    unsigned char b = 0;
    ASSERT_TRUE(reader.ReadLittle8(&b));
    EXPECT_EQ(b, 10);
    ASSERT_TRUE(file.Read(&b, 1)) << "the stream reads on from the reader's position";
    EXPECT_EQ(b, 11);
    ASSERT_TRUE(file.Write("Z", 1));
    ASSERT_TRUE(file.SeekToPos(12));
    ASSERT_TRUE(reader.ReadLittle8(&b));
    EXPECT_EQ(b, 'Z') << "not the byte read ahead before the write";

    // From 13 the read ends at 3012, the skip leads to 4013 and one more byte to 4014. The region
    // ends at 5010, which leaves 996.
    std::string big(3000, '\0');
    ASSERT_TRUE(reader.Read(big.data(), 3000));
    EXPECT_EQ(static_cast<unsigned char>(big[2999]), 3012 % 251);
    ASSERT_TRUE(reader.Skip(1000));
    ASSERT_TRUE(reader.ReadLittle8(&b));
    EXPECT_EQ(b, 4013 % 251);
    unsigned long long pos = 0;
    ASSERT_TRUE(file.GetCurrentPos(pos));
    EXPECT_EQ(pos, 4014u);
    EXPECT_EQ(reader.Remaining(), 996u);
}

// Random runs of every kind of read, write, seek and cut, checked after each step against a
// plain copy of the bytes and the position a stream would have: kept positions, the read
// window and the stream's own buffer must never disagree about either.
TEST_F(XFile, RandomOperationSequencesAgreeWithAPlainFile)
{
    // A fixed seed repeats the same run with the same standard library, so a failing seed and its
    // list of operations can be replayed.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        auto pick
            = [&](unsigned lo, unsigned hi) { return std::uniform_int_distribution<unsigned>(lo, hi)(rng); };
        // Lengths around the window's size and half of it, where its reads split.
        auto length = [&]() -> unsigned {
            const unsigned kind = pick(0, 3);
            return kind == 0 ? pick(1, 16)
                : kind == 1  ? pick(4090, 4100)
                : kind == 2  ? pick(8180, 8200)
                             : pick(1, 12000);
        };
        auto randomBytes = [&](unsigned n) {
            std::string b(n, '\0');
            for (char& c : b)
                c = static_cast<char>(pick(0, 255));
            return b;
        };
        // These two are the model: what the file should hold, and where its position should be.
        // Each operation below is applied to both the file and the model.
        std::string bytes = randomBytes(pick(0, 20000));
        unsigned long long at = 0;
        // A read of n bytes from `at`: whether it worked, the bytes found (a short read's too,
        // unless its value is not stored), the position after it (a short read ends at the end).
        auto expectRead = [&](const std::string& got, unsigned n, bool ok, bool shortStored = true) {
            const unsigned long long size = bytes.size();
            // With 100 bytes, a read of 10 from 95 finds 5, must fail, and ends at 100. A position
            // past the end finds none and stays put; testing it first keeps the unsigned
            // subtraction from wrapping, and the min below keeps substr from throwing.
            const unsigned long long there = at < size ? std::min<unsigned long long>(n, size - at) : 0;
            EXPECT_EQ(ok, at + n <= size);
            if (ok || shortStored) {
                EXPECT_EQ(got.substr(0, there), bytes.substr(std::min(at, size), there));
            }
            at += there;
        };
        // A write past the end leaves a gap that reads as zeros: with 10 bytes and a write of 3 at
        // 15, the size becomes 18 and bytes 10 to 14 are zero.
        auto store = [&](const std::string& w) {
            if (bytes.size() < at + w.size())
                bytes.resize(at + w.size(), '\0');
            bytes.replace(at, w.size(), w);
            at += w.size();
        };
        kvtest::WriteFileBytes(path, bytes);
        ASSERT_TRUE(file.Open(path.c_str(), 1));
        std::string ops;
        // Stops at the first failing step, so the trace ends with the operation that went wrong.
        for (int step = 0; step < 200 && !HasFailure(); ++step) {
            const unsigned op = pick(0, 13);
            ops += std::to_string(op) + " ";
            SCOPED_TRACE("seed " + std::to_string(seed) + ", operations " + ops);
            switch (op) {
            case 0:
            case 1: {
                const unsigned n = length();
                std::string got(n, '\0');
                // The read runs while the arguments are evaluated, and got is passed by reference,
                // so expectRead already sees the bytes it stored.
                expectRead(got, n, op == 0 ? file.Read(got.data(), n) : file.ReadDirect(got.data(), n));
                break;
            }
            case 2: {
                const unsigned n = length();
                const unsigned long long pos = pick(0, 22000);
                std::string got(n, '\0');
                // The model's position is left alone here, so the check after the switch catches a
                // ReadAtPos that fails to go back, even after a failed read.
                const bool ok = file.ReadAtPos(pos, got.data(), n);
                EXPECT_EQ(ok, pos + n <= bytes.size());
                if (ok) {
                    EXPECT_EQ(got, bytes.substr(pos, n));
                }
                break;
            }
            case 3: {
                const std::string w = randomBytes(pick(0, 3) ? pick(1, 40) : length());
                ASSERT_TRUE(file.Write(w.data(), static_cast<unsigned>(w.size())));
                store(w);
                break;
            }
            case 4: {
                const uint32_t v = pick(0, 0xFFFFFFFFu);
                ASSERT_TRUE(file.WriteSwap32(v));
                store(std::string {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                    static_cast<char>(v >> 8), static_cast<char>(v)});
                break;
            }
            case 5: {
                uint32_t v = 0;
                const bool ok = file.ReadSwap32(&v);
                // Puts the value back into file order, highest byte first, for comparison. After a
                // short read the value is not compared, only the result and the position.
                expectRead(std::string {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                               static_cast<char>(v >> 8), static_cast<char>(v)},
                    4, ok, false);
                break;
            }
            case 6:
                // May lie past the end, which is allowed; the file grows only when something is
                // written there or SetEOF is called.
                at = pick(0, 22000);
                ASSERT_TRUE(file.SeekToPos(at));
                break;
            case 7: {
                const unsigned n = pick(0, 3000);
                ASSERT_TRUE(file.Skip(n));
                at += n;
                break;
            }
            case 8: {
                unsigned long long end = 0;
                ASSERT_TRUE(file.SeekToEnd(end));
                EXPECT_EQ(end, bytes.size());
                at = bytes.size();
                break;
            }
            case 9:
                ASSERT_TRUE(file.SetEOF());
                // Works in both directions: a position before the end cuts the file, one past it
                // lengthens the file with zeros.
                bytes.resize(at, '\0');
                break;
            case 10: {
                unsigned long long size = 0;
                ASSERT_TRUE(file.GetFileSize(size));
                EXPECT_EQ(size, bytes.size());
                ASSERT_TRUE(file.Flush());
                break;
            }
            case 11: {
                // A record's payload through either reader, when it lies inside the file.
                const unsigned n = pick(0, 3) ? pick(1, 1024) : length();
                // Readers refuse a region that passes the end, so such a draw does nothing; the
                // break leaves the switch, and the position is still checked.
                if (at + n > bytes.size())
                    break;
                std::string got(n, '\0');
                if (pick(0, 1)) {
                    CXFileReadBuff reader(&file, n);
                    ASSERT_TRUE(reader.Read(got.data(), n));
                } else {
                    CXFileReader reader(&file, n);
                    // Reads or skips pieces of up to 300 bytes until they add up to n, about one
                    // in five being a skip. Skipped bytes are filled in from the model so that the
                    // comparison below covers the pieces read.
                    for (unsigned done = 0, k; done < n; done += k) {
                        k = std::min(n - done, pick(1, 300));
                        if (pick(0, 4)) {
                            ASSERT_TRUE(reader.Read(got.data() + done, k));
                        } else {
                            ASSERT_TRUE(reader.Skip(k));
                            got.replace(done, k, bytes, at + done, k);
                        }
                    }
                }
                EXPECT_EQ(got, bytes.substr(at, n));
                at += n;
                break;
            }
            default:
                // Operations 12 and 13 both come here. The model keeps its bytes and only the
                // position returns to 0, so writes still buffered must survive the close.
                file.Close();
                ASSERT_TRUE(file.Open(path.c_str(), 1));
                at = 0;
                break;
            }
            unsigned long long pos = 0;
            ASSERT_TRUE(file.GetCurrentPos(pos));
            EXPECT_EQ(pos, at);
        }
        file.Close();
        ASSERT_EQ(kvtest::ReadFileBytes(path), bytes) << "seed " << seed;
        if (HasFailure())
            return;
    }
}

// A second thread asks for a byte far away while the reader lives. It must wait until the reader
// is destroyed, and its read must not disturb the 50 bytes served meanwhile.
TEST_F(XFileThreads, DirectReaderKeepsThePositionForItsWholeLifeAgainstOtherThreads)
{
    MakeFile(1000);
    std::atomic<bool> started {false}, done {false};
    unsigned char far = 0;
    bool farOk = false;
    // Declared outside the block because it can be joined only after the reader is gone: joining
    // inside would wait for a thread that itself waits for the reader's lock. The plain variables
    // far and farOk are read after the join for the same reason of order.
    std::thread other;
    {
        ASSERT_TRUE(file.SeekToPos(100));
        CXFileReader reader(&file, 50);
        other = std::thread([&] {
            started = true;
            farOk = file.ReadAtPos(900, &far, 1);
            done = true;
        });
        // Makes sure the other thread is running before the reads begin; the yields in the loop
        // below then give it chances to break in.
        while (!started)
            std::this_thread::yield();
        unsigned char b = 0;
        for (unsigned i = 0; i < 50; ++i) {
            ASSERT_TRUE(reader.ReadLittle8(&b));
            EXPECT_EQ(b, (100 + i) % 251);
            std::this_thread::yield();
        }
        EXPECT_FALSE(done.load()) << "the other thread waits for the stream lock";
    }
    other.join();
    EXPECT_TRUE(farOk);
    EXPECT_EQ(far, 900 % 251);
    unsigned long long pos;
    // The reader's 50 bytes from 100 lead to 150, and the other thread's ReadAtPos has put that
    // position back.
    ASSERT_TRUE(file.GetCurrentPos(pos));
    EXPECT_EQ(pos, 150u);
}
