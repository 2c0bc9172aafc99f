#pragma once
// Zorvanta::IniFile: an ini file kept as its list of lines, so that comments, blank lines
// and unknown lines survive a rewrite unchanged. A header is any line of at least two
// characters with a "[" and a later "]"; its name is the text between them. An item is a
// line "key=value" (both trimmed, key not empty). Names and keys are case-sensitive.
//
// Changes are written only by Close. Several writers (threads or processes) may share one
// file, as the engine and the bank manager share "zvsmple.ini": Close takes an exclusive
// lock, re-reads the file, applies this writer's own changes on top of what it holds now,
// and replaces it atomically, so neither a crash nor another writer can lose its lines.
//
// Thread roles: [control]; an IniFile belongs to the thread that uses it.

#include "base/FifoList.h"
#include "base/LinkedString.h"
#include "base/String.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Zorvanta {

class IniFile {
public:
    using Lines = FifoList<LinkedString>;

    IniFile() = default;
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Closes a file still open; a non-null path replaces the stored one. Opens with the
    // C library mode ("r", "r+", "a+", "w+"...) and reads every line. Lines longer than
    // kMaxLineLength are split into lines of at most that length. The "w" modes create a
    // missing file and start from no lines but never truncate it: what they write is added
    // to whatever the file holds when closed.
    bool Open(const char* path, const char* mode);
    // Writes the changes (see above), frees the lines and closes. A failed write loses the
    // changes and leaves the file as it was.
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    const String& GetPath() const { return m_path; }
    const Lines& GetLines() const { return m_lines; }

    // The value of the first item of that key in that section; value is emptied first.
    bool GetKeyValue(const char* section, const char* key, String& value);
    // Sets the key's item to key=value, or removes it when value is empty. A new item goes
    // at the end of its section; a missing section is appended only for a non-empty value.
    void SetKeyValue(const char* section, const char* key, const char* value);
    // Makes sure the section exists and, for a non-empty item, holds a line equal to it.
    void SetItem(const char* section, const char* item);
    // Every non-empty line of the section, trimmed, appended to list (emptied first).
    int GetItems(Lines& list, const char* section);
    // Removes the first line of the section equal to the item (the whole line, exactly).
    // A missing section gets its header appended and loses nothing; a null or empty
    // section does nothing, and so does an empty item in an existing section.
    void RemoveItem(const char* section, const char* item);
    // The keys (trimmed) of the section's "key=value" lines, in file order, appended to
    // keys (emptied first); their number. 0 for a null or empty section.
    int GetKeys(Lines& keys, const char* section);
    // The name of every section, in file order, appended to names (emptied first).
    int GetSections(Lines& names);

    // From the iterator's line on, finds the next header (named wanted, when given) and
    // leaves the iterator on it; name receives its name. False at the end of the list.
    static bool getSection(Lines::Iterator& it, String* name, const char* wanted);
    // Splits the iterator's line into key and value; false when it is not an item.
    static bool getSectionItem(const Lines::Iterator& it, String& key, String& value);

    static constexpr int kMaxLineLength = 1022;

private:
    struct Change {
        enum Kind { kSetKeyValue, kSetItem, kRemoveItem } kind;
        String section;
        String key; // the item, for kSetItem and kRemoveItem
        String value;
    };

    static bool ApplySetKeyValue(Lines& lines, const char* section, const char* key, const char* value);
    static bool ApplySetItem(Lines& lines, const char* section, const char* item);
    static bool ApplyRemoveItem(Lines& lines, const char* section, const char* item);
    static bool Apply(Lines& lines, const Change& change);
    static void SplitLines(const std::string& content, Lines& lines);
    bool WriteBack();
    void Record(Change::Kind kind, const char* section, const char* key, const char* value);

    String m_path;
    Lines m_lines;
    FILE* m_file = nullptr;
    int32_t m_changed = 0;
    std::vector<Change> m_changes; // this writer's changes since Open, in order
};

} // namespace Zorvanta
