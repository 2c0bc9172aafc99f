// Typed values and length-prefixed strings read from a memory stream, in both byte orders,
// in the order the input's first bytes ask for; then the rest as text through the string
// operations the readers use on names and lines.
#include "FuzzKit.h"

#include "base/Stream.h"
#include "base/StreamBuffer.h"
#include "base/String.h"

#include <cstdlib>
#include <cstring>

using namespace Zorvanta;

namespace {

void CheckText(const String& s)
{
    // Every string keeps its terminator after its length.
    if (s.GetLength() < 0 || s.c_str()[s.GetLength()] != '\0')
        std::abort();
}

void ReadValues(std::string_view ops, std::string_view bytes, bool swapped)
{
    StreamBuffer buffer(bytes.data(), bytes.size());
    MemoryStream memory(buffer);
    SwapByteOrderInputRandomAccessStream swap(memory);
    InputRandomAccessStream& in = swapped ? static_cast<InputRandomAccessStream&>(swap) : memory;
    char block[64];
    for (char op : ops) {
        try {
            switch (static_cast<uint8_t>(op) % 10) {
            case 0: in.ReadInt8(); break;
            case 1: in.ReadUInt16(); break;
            case 2: in.ReadInt32(); break;
            case 3: in.ReadUInt64(); break;
            case 4: in.ReadFloat32(); break;
            case 5: in.ReadFloat64(); break;
            case 6: CheckText(in.ReadString()); break;
            case 7: {
                String s;
                if (in.Read(s))
                    CheckText(s);
                break;
            }
            case 8: in.ReadArray(block, static_cast<uint8_t>(op) % 16, 4); break;
            case 9: in.Seek(static_cast<uint8_t>(op) % 8, SEEK_CUR); break;
            }
        } catch (const StreamBufferException&) {
            // A memory stream raises past its end; the next read starts where it stopped.
        }
    }
}

void EditText(std::string_view bytes)
{
    String text(bytes.data(), static_cast<int>(bytes.size()));
    CheckText(text);
    String copy = text;
    copy.TrimLeft();
    copy.TrimRight();
    CheckText(copy);
    const int length = text.GetLength();
    for (int at = -1; at <= length + 1; at += 1 + length / 8) {
        CheckText(text.Mid(at));
        CheckText(text.Mid(at, 3));
        CheckText(text.Left(at));
        CheckText(text.Right(at));
        text.Find('\\', at);
        text.Find("/", at);
    }
    text.ReverseFind('.');
    text.FindOneOf("/\\");
    copy = text;
    copy.Replace('\\', '/');
    copy.Replace("/", "\\\\");
    copy.Replace("\\\\", "");
    copy.Delete(1, 2);
    copy.MakeLower();
    CheckText(copy);
    copy += text;
    CheckText(copy);
    text.Compare(copy.c_str());
    text.CompareNoCase(copy.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Reader input(data, size);
    const std::string_view ops = input.Short();
    const std::string_view rest = input.Rest();
    ReadValues(ops, rest, false);
    ReadValues(ops, rest, true);
    EditText(rest);
    return 0;
}
