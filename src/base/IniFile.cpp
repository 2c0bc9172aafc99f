/*
 * Edits a text file of [section] headers and lines as a list of lines in memory. Open fills the
 * list, the getters search it, and each setter changes it through an Apply function and, if
 * something changed, records the call. Close replays those records over the file as it stands at
 * that moment, under its lock, so what other writers changed elsewhere in the file since Open is
 * kept. No edit reaches the disk before Close. The same Apply functions serve both passes, so an
 * edit follows one set of rules in memory and on disk.
 */
#include "base/IniFile.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Zorvanta {

namespace {

using Lines = IniFile::Lines;
using Iterator = Lines::Iterator;

bool IsEmptyText(const char* s)
{
    return !s || !*s;
}

// The name is what stands between the first "[" and the next "]" after it, wherever they are in
// the line: "[Main]" has them at 0 and 5, so Mid(1, 4) gives "Main".
bool HeaderName(const String& line, String* name)
{
    if (line.GetLength() < 2)
        return false;
    int open = line.Find('[');
    if (open < 0)
        return false;
    int close = line.Find(']', open + 1);
    if (close < 0)
        return false;
    if (name)
        *name = line.Mid(open + 1, close - open - 1);
    return true;
}

bool IsHeader(const LinkedString* line)
{
    return HeaderName(line->text, nullptr);
}

// The header of the section, or the end.
Iterator FindSection(const Lines& lines, const char* section)
{
    Iterator it = lines.First();
    IniFile::getSection(it, nullptr, section);
    return it;
}

String Trimmed(const String& s)
{
    String t = s;
    t.TrimLeft();
    t.TrimRight();
    return t;
}

} // namespace

IniFile::~IniFile()
{
    Close();
}

bool IniFile::Open(const char* path, const char* mode)
{
    Close();
    // A null path keeps the one from the last Open, which Close leaves in place.
    if (path)
        m_path = path;
    if (m_path.IsEmpty() || IsEmptyText(mode))
        return false;

    bool startEmpty = mode[0] == 'w';
    if (startEmpty) {
        // Truncating here would wipe what a concurrent writer just wrote; Close merges.
        int access = std::strchr(mode, '+') ? O_RDWR : O_WRONLY;
        int fd = ::open(m_path, access | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        // The list stays empty while the file's old text stays on disk: fdopen does not truncate,
        // even with a "w" mode.
        m_file = ::fdopen(fd, mode);
        if (!m_file) {
            ::close(fd);
            return false;
        }
        return true;
    }

    if (mode[0] == 'r') {
        // The descriptor first: a missing file, the usual case for the optional ones,
        // then costs no stream.
        int fd = ::open(m_path, (std::strchr(mode, '+') ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (fd < 0)
            return false;
        m_file = ::fdopen(fd, mode);
        if (!m_file)
            ::close(fd);
    } else {
        m_file = std::fopen(m_path, mode);
    }
    if (!m_file)
        return false;
    std::rewind(m_file);
    std::string content;
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
        content.append(buffer, n);
    SplitLines(content, m_lines);
    return true;
}

void IniFile::Close()
{
    if (!m_file)
        return;
    // WriteBack works from m_changes, so it must run before they are cleared. It replaces the file
    // through its own lock object; m_file is not written.
    if (m_changed && !m_lines.IsEmpty())
        WriteBack();
    m_changed = 0;
    m_changes.clear();
    m_lines.DeleteItems();
    std::fclose(m_file);
    m_file = nullptr;
}

// Lines arrive as a C library line reader with a 1023-byte buffer would give them: a
// longer line comes in pieces of kMaxLineLength characters, each a line of its own.
void IniFile::SplitLines(const std::string& content, Lines& lines)
{
    const size_t piece = kMaxLineLength;
    size_t pos = 0;
    const size_t size = content.size();
    // Example: "a=1\r\nb" has its line feed at 4, so end is 5 and trimming gives "a=1"; the next
    // round takes "b" up to the end of the content. A final line feed adds no empty line.
    while (pos < size) {
        size_t limit = std::min(size - pos, piece);
        size_t newline = content.find('\n', pos);
        size_t end;
        if (newline != std::string::npos && newline < pos + limit) {
            end = newline + 1;
        } else {
            end = pos + limit;
            // A line exactly one piece long keeps its line feed rather than gaining an
            // empty line after it on every rewrite.
            if (limit == piece && end < size && content[end] == '\n')
                ++end;
        }
        size_t length = end - pos;
        while (length > 0 && (content[pos + length - 1] == '\n' || content[pos + length - 1] == '\r'))
            --length;
        lines.Push(new LinkedString(String(content.data() + pos, static_cast<int>(length))));
        pos = end;
    }
}

bool IniFile::WriteBack()
{
    platform::LockedFile lock;
    std::string content;
    if (!lock.Lock(m_path) || !lock.ReadAll(content))
        return false;
    Lines current;
    SplitLines(content, current);
    bool changed = false;
    // Apply comes first in the expression: with changed on the left, the || would skip every
    // change after the first that took effect.
    for (const Change& change : m_changes)
        changed = Apply(current, change) || changed;
    if (!changed || current.IsEmpty())
        return true; // the file already holds every change
    std::string text;
    // Each line gets a plain line feed, so a file with "\r\n" endings is converted once a change
    // is saved.
    for (Iterator it = current.First(); it; ++it) {
        text.append(it->text.c_str(), static_cast<size_t>(it->text.GetLength()));
        text += '\n';
    }
    return lock.Replace(text);
}

// The iterator is left on the header itself, or at the end when none matches. To go on to the next
// section a caller must step past it first, or it finds the same one again. A null wanted accepts
// any header.
bool IniFile::getSection(Lines::Iterator& it, String* name, const char* wanted)
{
    String found;
    for (; it; ++it) {
        if (!HeaderName(it->text, &found))
            continue;
        if (wanted && found != wanted)
            continue;
        if (name)
            *name = found;
        return true;
    }
    return false;
}

bool IniFile::getSectionItem(const Lines::Iterator& it, String& key, String& value)
{
    if (!it)
        return false;
    const String& line = it->text;
    int equals = line.Find('=');
    // Splits at the first "=": "a = b=c" has it at 2 and gives "a" and "b=c". A line starting with
    // "=" has no key, and " =x" fails below once its key is trimmed to nothing.
    if (equals <= 0)
        return false;
    key = Trimmed(line.Left(equals));
    value = Trimmed(line.Mid(equals + 1));
    return !key.IsEmpty();
}

bool IniFile::GetKeyValue(const char* section, const char* key, String& value)
{
    value.Empty();
    if (IsEmptyText(section) || IsEmptyText(key) || m_lines.IsEmpty())
        return false;
    Iterator header = FindSection(m_lines, section);
    if (!header)
        return false;
    String itemKey, itemValue;
    for (Iterator it = ++Iterator(header); it && !IsHeader(it.Item()); ++it) {
        if (getSectionItem(it, itemKey, itemValue) && itemKey == key) {
            value = itemValue;
            return true;
        }
    }
    return false;
}

// Returns whether the lines changed. An empty or null value removes the key, so a missing section
// is not created for it.
bool IniFile::ApplySetKeyValue(Lines& lines, const char* section, const char* key, const char* value)
{
    if (!value)
        value = "";
    String newLine = String(key) + "=" + value;
    Iterator header = FindSection(lines, section);
    if (!header) {
        if (!*value)
            return false;
        lines.Push(new LinkedString(String("[") + section + "]"));
        lines.Push(new LinkedString(newLine));
        return true;
    }
    String itemKey, itemValue;
    Iterator it = header;
    for (++it; it && !IsHeader(it.Item()); ++it) {
        if (!getSectionItem(it, itemKey, itemValue) || itemKey != key)
            continue;
        if (!*value) {
            lines.Erase(it);
            return true;
        }
        // Compared as a whole line, so "a = 1" set to 1 still becomes "a=1" and counts as a
        // change.
        if (it->text == newLine)
            return false;
        it->text = newLine;
        return true;
    }
    // The loop stopped at the next header or the end, so the line becomes the last of its section:
    // y=2 set in A, with lines [A], x=1, [B], lands just before [B].
    lines.Insert(it, new LinkedString(newLine));
    return true;
}

bool IniFile::ApplySetItem(Lines& lines, const char* section, const char* item)
{
    bool changed = false;
    Iterator header = FindSection(lines, section);
    if (!header) {
        lines.Push(new LinkedString(String("[") + section + "]"));
        // Push appended the header, so it is the tail; the search below then begins at the end and
        // the item is appended after it.
        header = Iterator(lines.Tail());
        changed = true;
    }
    if (IsEmptyText(item))
        return changed;
    Iterator it = header;
    for (++it; it && !IsHeader(it.Item()); ++it) {
        if (it->text == item)
            return changed;
    }
    lines.Insert(it, new LinkedString(item));
    return true;
}

bool IniFile::ApplyRemoveItem(Lines& lines, const char* section, const char* item)
{
    Iterator header = FindSection(lines, section);
    if (!header) {
        lines.Push(new LinkedString(String("[") + section + "]"));
        return true;
    }
    if (IsEmptyText(item))
        return false;
    for (Iterator it = ++Iterator(header); it && !IsHeader(it.Item()); ++it) {
        if (it->text == item) {
            // Only the first match goes. Erase moves the iterator on by itself, so looping further
            // would skip a line.
            lines.Erase(it);
            return true;
        }
    }
    return false;
}

bool IniFile::Apply(Lines& lines, const Change& change)
{
    switch (change.kind) {
    case Change::kSetKeyValue:
        return ApplySetKeyValue(lines, change.section, change.key, change.value);
    case Change::kSetItem:
        // For the two item kinds the key field carries the item text, and value is unused.
        return ApplySetItem(lines, change.section, change.key);
    case Change::kRemoveItem:
        return ApplyRemoveItem(lines, change.section, change.key);
    }
    return false;
}

void IniFile::Record(Change::Kind kind, const char* section, const char* key, const char* value)
{
    m_changed = 1;
    m_changes.push_back(Change {kind, section, key, value ? value : ""});
}

void IniFile::SetKeyValue(const char* section, const char* key, const char* value)
{
    if (IsEmptyText(section) || IsEmptyText(key))
        return;
    // An edit that leaves the list as it was is not recorded, so Close has nothing to replay for
    // it.
    if (ApplySetKeyValue(m_lines, section, key, value))
        Record(Change::kSetKeyValue, section, key, value);
}

void IniFile::SetItem(const char* section, const char* item)
{
    if (IsEmptyText(section))
        return;
    if (ApplySetItem(m_lines, section, item))
        Record(Change::kSetItem, section, item ? item : "", nullptr);
}

void IniFile::RemoveItem(const char* section, const char* item)
{
    if (IsEmptyText(section))
        return;
    // Recorded like every change, so Close re-applies it to the file as it is then.
    if (ApplyRemoveItem(m_lines, section, item))
        Record(Change::kRemoveItem, section, item ? item : "", nullptr);
}

int IniFile::GetKeys(Lines& keys, const char* section)
{
    keys.DeleteItems();
    if (IsEmptyText(section) || m_lines.IsEmpty())
        return 0;
    Iterator header = FindSection(m_lines, section);
    if (!header)
        return 0;
    int count = 0;
    String key, value;
    // Lines without a key are passed over; a repeated key is listed each time.
    for (Iterator it = ++Iterator(header); it && !IsHeader(it.Item()); ++it) {
        if (!getSectionItem(it, key, value))
            continue;
        keys.Push(new LinkedString(key));
        ++count;
    }
    return count;
}

int IniFile::GetSections(Lines& names)
{
    names.DeleteItems();
    int count = 0;
    String name;
    for (Iterator it = m_lines.First(); getSection(it, &name, nullptr); ++it) {
        names.Push(new LinkedString(name));
        ++count;
    }
    return count;
}

int IniFile::GetItems(Lines& list, const char* section)
{
    list.DeleteItems();
    if (IsEmptyText(section))
        return 0;
    Iterator header = FindSection(m_lines, section);
    if (!header)
        return 0;
    int count = 0;
    for (Iterator it = ++Iterator(header); it && !IsHeader(it.Item()); ++it) {
        // Only the copy handed out is trimmed, the stored line stays as it is; key lines are
        // listed too, in full.
        String line = Trimmed(it->text);
        if (line.IsEmpty())
            continue;
        list.Push(new LinkedString(line));
        ++count;
    }
    return count;
}

} // namespace Zorvanta
