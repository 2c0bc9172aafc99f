#pragma once
// The pattern library as an in-memory SQLite table "lib": one row per leaf of the library
// branch, its columns parsed from the folder and file names (style, sub-style, meter,
// feel, tempo range, technique), queried for the filter bar's combo values and for the
// filtered pattern tree. The same connection wrapper serves the favourites store.
//
// SQL text is built only from fixed table and column names; every value is bound. The one
// column name a caller may choose (selectDistinct) and the names a caller passes to
// insert and selectFiltered are checked, so no caller text reaches the SQL.
//
// Thread roles: [UI] only; one connection, never shared with another thread.

#include "base/DirectoryTrees.h"

#include <map>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace LibraryFilter {

// Orders the style Endings after every other style.
extern const char* const szOrdering_Styles;
// Orders the feels 4th, 8th, 8t, 16th, 16t, then the rest.
extern const char* const szOrdering_Note;

using Row = std::map<std::string, std::string>;

// A prepared statement, finalized when it ends (getData past the last row) or is dropped.
class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* statement) : m_statement(statement) {}
    Statement(Statement&& other) noexcept : m_statement(other.m_statement) { other.m_statement = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { finalize(); }

    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt* get() const { return m_statement; }
    void finalize();

private:
    sqlite3_stmt* m_statement = nullptr;
};

class DB {
public:
    DB() = default;
    DB(const DB&) = delete;
    DB& operator=(const DB&) = delete;
    ~DB() { close(); }

    // True at once when already open; else opens path read-write, creating it, in
    // full-mutex mode (":memory:" for the index).
    bool open(const char* path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // A fresh connection at path with an empty table lib; false when the open fails.
    bool create(const char* path);
    // The same, then every leaf of tree indexed under treeName.
    void create(const char* path, Zorvanta::DirectoryTrees::Tree* tree, const std::string& treeName);
    void pragmaFast();

    // The SQLite result code; -1 when not open.
    int _exec(const char* sql);
    Statement _prepare(const std::string& sql);
    void _createTable(const std::string& name, bool drop);

    // The next row of statement, column name to text (NULL as empty). Past the last row
    // the statement is finalized and the map is empty; a null statement gives an empty map.
    static Row getData(Statement& statement);
    // One insert of the row's values as texts, keys in sorted order; true when the
    // statement was prepared. Names that are not plain identifiers are refused.
    bool insert(const Row& row, const std::string& table);
    // The distinct values of one of the columns style, substyle, picking, meter and note,
    // in display order; null for any other name or when not open.
    Statement selectDistinct(const std::string& column);
    // The rows passing the filter (see the .cpp); fields is a comma-separated list of
    // column names (null statement otherwise); count selects the count form.
    Statement selectFiltered(const std::string& fields, const std::string& style, const std::string& picking,
        const std::string& meter, const std::string& note, int tempoLow, int tempoHigh, bool count);
    // The number of rows passing the filter, Endings not added; 0 on any failure.
    int selectFilteredCount(const std::string& style, const std::string& picking, const std::string& meter,
        const std::string& note, int tempoLow, int tempoHigh);

    void _traverseTree(Zorvanta::DirectoryTrees::Tree* tree);
    // The column values of a leaf's full path; empty when it is no MIDI file.
    Row _parse(const std::string& fullPath) const;

    const std::string& treeName() const { return m_treeName; }
    void setTreeName(const std::string& name) { m_treeName = name; }

private:
    sqlite3* m_db = nullptr;
    std::string m_treeName;
};

namespace Tools {
// The pieces between any of the delimiters; empty pieces dropped.
std::vector<std::string> tokenize(const std::string& text, const std::string& delimiters);
// Element i, or empty past the end.
std::string safeSubscript(const std::vector<std::string>& list, size_t i);
// "B", "S", "P" to their display names; anything else unchanged.
std::string sayPicking(const std::string& code);
// Display names back to codes; an "any" entry (non-empty, starting with "-") unchanged;
// anything else empty.
std::string sayPicking_DB(const std::string& text);
} // namespace Tools

} // namespace LibraryFilter
