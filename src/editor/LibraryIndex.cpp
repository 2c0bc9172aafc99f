/*
 * Builds and queries an SQLite table named lib that describes pattern files by style, meter, feel,
 * picking and tempo. DB::create() opens the database, rebuilds the table and, when given a tree,
 * walks it so that _parse() can derive the columns from each file's path and insert() can store
 * them. The select methods return a prepared Statement, which the caller steps by passing it to
 * getData() until an empty row comes back. Names placed into SQL text go through identifier checks
 * or fixed lists, while values are bound as parameters. Without an open database, _exec() and
 * _prepare() do nothing and the calls built on them give empty results.
 */
#include "editor/LibraryIndex.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>

namespace LibraryFilter {

// LIKE ignores ASCII case, so "Endings" gets the key 'zzzz' too and sorts behind the ordinary
// style names.
const char* const szOrdering_Styles = "case when style like 'endings' then 'zzzz' else style end";
// Ranks feels by note length, since plain text order would put "16th" before "4th". Unknown feels
// get 5 and come last.
const char* const szOrdering_Note = "case when note like '4th' then 0 when note like '8th' then 1 when note like "
                                    "'8t' then 2 when note like '16th' then 3 when note like '16t' then 4 else 5 end";

namespace {

// The columns have no declared type, so SQLite keeps the bound texts as text. That is why the
// tempo tests in selectFiltered() add 0 before comparing with integers.
const char* const kColumns = "(style,substyle,substyleFull,picking,note,meter,tempo,tempoMin,tempoMax,path,"
                             "filename,file,isfav,treeName)";

// Table and column names cannot be bound as parameters, so this check decides what may be pasted
// into a statement. The unsigned char casts matter because isalpha() is undefined for negative
// values.
bool IsIdentifier(const std::string& name)
{
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    }
    return true;
}

// "a,b,c" of plain column names, or "*".
bool IsFieldList(const std::string& fields)
{
    if (fields == "*")
        return true;
    if (fields.empty())
        return false;
    size_t start = 0;
    for (;;) {
        // A doubled or trailing comma produces an empty name, which IsIdentifier() refuses, so
        // "a,,b" and "a," both fail.
        const size_t comma = fields.find(',', start);
        if (!IsIdentifier(fields.substr(start, comma == std::string::npos ? std::string::npos : comma - start)))
            return false;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// A leading '-' marks a combo label such as "- any -", which means no restriction on that column.
bool IsAny(const std::string& value) { return !value.empty() && value[0] == '-'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void BindText(sqlite3_stmt* statement, const char* name, const std::string& value)
{
    const int index = sqlite3_bind_parameter_index(statement, name);
    // Index 0 means the statement has no such parameter, and the value is then skipped.
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because callers pass
    // temporaries that die after the call.
    if (index > 0)
        sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

void BindInt(sqlite3_stmt* statement, const char* name, int value)
{
    const int index = sqlite3_bind_parameter_index(statement, name);
    if (index > 0)
        sqlite3_bind_int(statement, index, value);
}

} // namespace

// Finalizes the statement held so far, then takes over the other one and nulls its pointer, so
// each handle is finalized once. The self test keeps an object assigned to itself from finalizing
// its own statement.
Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        finalize();
        m_statement = other.m_statement;
        other.m_statement = nullptr;
    }
    return *this;
}

void Statement::finalize()
{
    if (m_statement) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

bool DB::open(const char* path)
{
    // An open database stays as it is and path is ignored; call close() first to switch files, as
    // create() does.
    if (m_db)
        return true;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db); // a handle is returned even on failure
        return false;
    }
    m_db = db;
    return true;
}

void DB::close()
{
    if (m_db) {
        // close_v2 accepts statements that are still open: SQLite then keeps the connection alive
        // until the last of them is finalized.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool DB::create(const char* path)
{
    close();
    if (!open(path))
        return false;
    pragmaFast();
    _createTable("lib", true);
    return true;
}

void DB::create(const char* path, Zorvanta::DirectoryTrees::Tree* tree, const std::string& treeName)
{
    // Must be set before the walk, because _parse() cuts paths at this name and each row stores
    // it.
    m_treeName = treeName;
    create(path);
    pragmaFast();
    _traverseTree(tree);
}

void DB::pragmaFast()
{
    if (!m_db)
        return;
    // Each insert runs as its own transaction, so waiting for the disk each time would make
    // filling the table slow. The price is that a power loss during the build can damage the file;
    // create() builds the table anew.
    _exec("PRAGMA synchronous = OFF");
    _exec("PRAGMA journal_mode = MEMORY");
}

int DB::_exec(const char* sql)
{
    // -1 is not an SQLite result code, so it can be told apart from an error of the statement
    // itself.
    if (!m_db)
        return -1;
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

Statement DB::_prepare(const std::string& sql)
{
    if (!m_db)
        return {};
    sqlite3_stmt* statement = nullptr;
    // The length includes the closing zero, which spares SQLite a copy of the text.
    if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()) + 1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return {};
    }
    return Statement(statement);
}

void DB::_createTable(const std::string& name, bool drop)
{
    if (!IsIdentifier(name))
        return;
    if (drop)
        _exec(("DROP TABLE if exists " + name).c_str());
    _exec(("CREATE TABLE " + name + kColumns).c_str());
}

Row DB::getData(Statement& statement)
{
    Row row;
    if (!statement)
        return row;
    // The end of the data and an error look the same here: the statement is finalized, so it tests
    // false and later calls return an empty row at once.
    if (sqlite3_step(statement.get()) != SQLITE_ROW) {
        statement.finalize();
        return row;
    }
    const int columns = sqlite3_column_count(statement.get());
    for (int i = 0; i < columns; ++i) {
        const char* name = sqlite3_column_name(statement.get(), i);
        const unsigned char* text = sqlite3_column_text(statement.get(), i);
        // SQL NULL becomes an empty string, so a null column cannot be told from an empty one.
        row[name ? name : ""] = text ? reinterpret_cast<const char*>(text) : "";
    }
    return row;
}

bool DB::insert(const Row& row, const std::string& table)
{
    if (row.empty() || !IsIdentifier(table))
        return false;
    std::string names;
    std::string marks;
    // Builds the name list and the marks in the row's own order, for instance "meter,note" with
    // "?,?". The binding loop below walks the same unchanged row, which keeps value n under name
    // n.
    for (const auto& [key, value] : row) {
        if (!IsIdentifier(key))
            return false;
        if (!names.empty()) {
            names += ',';
            marks += ',';
        }
        names += key;
        marks += '?';
    }
    Statement statement = _prepare("insert into " + table + "(" + names + ") values (" + marks + ")");
    if (!statement)
        return false;
    int index = 1;
    for (const auto& [key, value] : row)
        sqlite3_bind_text(statement.get(), index++, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    sqlite3_step(statement.get());
    return true;
}

Statement DB::selectDistinct(const std::string& column)
{
    // The column goes into the SQL as text, so only the five names listed here are accepted;
    // others give an empty Statement.
    const char* ordering = nullptr;
    if (column == "style")
        ordering = szOrdering_Styles;
    else if (column == "note")
        ordering = szOrdering_Note;
    else if (column == "substyle" || column == "picking" || column == "meter")
        ordering = column.c_str();
    else
        return {};
    return _prepare("select distinct " + column + "," + ordering + " _ordering_ " + " from lib order by _ordering_");
}

Statement DB::selectFiltered(const std::string& fields, const std::string& style, const std::string& picking,
    const std::string& meter, const std::string& note, int tempoLow, int tempoHigh, bool count)
{
    if (!count && !IsFieldList(fields))
        return {};
    std::string sql = "select " + (count ? std::string("1") : fields) + "," + szOrdering_Styles + " _ordering_" + ","
        + szOrdering_Note + " _orderingFeel_";
    // Rows without a picking code pass whatever picking is asked for. Meter 4'4 also takes rows
    // without a meter, and 3'4 also takes the sub-style JazzWaltz. The three tempo tests together
    // mean that the ranges overlap: for 90 to 120, a pattern of 80 to 130 has neither end inside,
    // but the last test holds since 90 >= 80 and 120 <= 130.
    sql += " from lib where ((style=?100 or ?101) and (picking=?102 or not length(picking) or ?103) and ((meter=?104 or "
           "(?701=?105 and not length(meter)) or ?106) or (substyle like 'JazzWaltz' and ?702 = ?703))and (note=?107 or "
           "?108) and ((tempoMin+0 between ?109 and ?110) or (tempoMax+0 between ?111 and ?112)    or (?113 >= "
           "tempoMin+0 and ?114 <= tempoMax+0) )) ";
    // Adds the Endings rows whatever the filter says. The count leaves this out, so it covers only
    // rows that meet the conditions and can be lower than the number of rows listed.
    if (!count)
        sql += "or style like 'Endings'";
    sql += " order by _ordering_,meter,_orderingFeel_";
    if (count)
        sql = "select count(*) c from (" + sql + ")";

    Statement statement = _prepare(sql);
    if (!statement)
        return statement;
    sqlite3_stmt* s = statement.get();

    // Each condition has a switch parameter beside its value. When the choice is a label or empty,
    // the switch is 1 and the condition holds for all rows.
    const bool styleAny = IsAny(style);
    BindText(s, "?100", styleAny ? std::string() : style);
    BindInt(s, "?101", style.empty() || styleAny ? 1 : 0);

    // The combo text is turned into the stored letter, "Strumming" into "S". A text that is not
    // known gives an empty code, which switches the condition off.
    const std::string code = Tools::sayPicking_DB(picking);
    const bool pickingAny = !code.empty() && IsAny(picking);
    BindText(s, "?102", pickingAny ? std::string() : code);
    BindInt(s, "?103", pickingAny || code.empty() ? 1 : 0);

    const bool meterAny = IsAny(meter);
    BindText(s, "?104", meterAny ? std::string() : meter);
    BindText(s, "?105", "4'4");
    BindInt(s, "?106", meterAny || meter.empty() ? 1 : 0);
    // Unbound parameters are NULL in SQLite, so for a label these comparisons are not true and
    // ?106 alone lets the rows through.
    if (!meterAny) {
        BindText(s, "?701", meter);
        BindText(s, "?702", meter);
        BindText(s, "?703", "3'4");
    }

    const bool noteAny = IsAny(note);
    BindText(s, "?107", noteAny ? std::string() : note);
    BindInt(s, "?108", note.empty() || noteAny ? 1 : 0);

    for (const char* low : {"?109", "?111", "?113"})
        BindInt(s, low, tempoLow);
    for (const char* high : {"?110", "?112", "?114"})
        BindInt(s, high, tempoHigh);
    return statement;
}

int DB::selectFilteredCount(const std::string& style, const std::string& picking, const std::string& meter,
    const std::string& note, int tempoLow, int tempoHigh)
{
    Statement statement = selectFiltered("", style, picking, meter, note, tempoLow, tempoHigh, true);
    const Row row = getData(statement);
    const auto c = row.find("c");
    // A statement that could not be prepared gives an empty row, so failure reads as 0 matches.
    return c == row.end() ? 0 : std::atoi(c->second.c_str());
}

void DB::_traverseTree(Zorvanta::DirectoryTrees::Tree* tree)
{
    if (!tree)
        return;
    // Subfolders are handled before the files of the folder itself; the recursion goes as deep as
    // the tree.
    for (auto* branch = tree->FirstTree(); branch; branch = Zorvanta::DirectoryTrees::Tree::NextTree(branch))
        _traverseTree(branch);
    for (auto* leaf = tree->FirstLeaf(); leaf; leaf = Zorvanta::DirectoryTrees::Tree::NextLeaf(leaf)) {
        Row row = _parse(leaf->FullName().c_str());
        row["treeName"] = m_treeName;
        insert(row, "lib");
    }
}

Row DB::_parse(const std::string& fullPath) const
{
    using Tools::safeSubscript;
    Row row;
    if (fullPath.size() <= 4)
        return row;
    const std::string tail = fullPath.substr(fullPath.size() - 3);
    if (strcasecmp(tail.c_str(), "mid") != 0)
        return row;

    std::string rel = fullPath;
    if (!m_treeName.empty()) {
        // Everything up to and including the tree name is cut off, so the first folder below it
        // becomes the style.
        const size_t at = fullPath.find(m_treeName);
        if (at != std::string::npos)
            rel = fullPath.substr(at + m_treeName.size());
    }
    const std::vector<std::string> parts = Tools::tokenize(rel, "/\\");
    const std::string filename = parts.empty() ? std::string() : parts.back();
    // Only a folder before the file names a style, only a second folder a sub-style.
    const std::string style = parts.size() >= 2 ? parts[0] : std::string();
    const std::string substyleFull = parts.size() >= 3 ? parts[1] : std::string();

    // Example: "4'4 Swing_8th_90-120" gives the words 4'4, Swing, 8th and 90-120. The first has
    // the form digit, quote, digit, so it is the meter and k becomes 1; Swing is the sub-style,
    // 8th the note, and the tempo splits into 90 and 120.
    const std::vector<std::string> words = Tools::tokenize(substyleFull, "_ ");
    const std::string first = safeSubscript(words, 0);
    std::string meter;
    size_t k = 0;
    if (first.size() >= 3 && IsDigit(first[0]) && first[1] == '\'' && IsDigit(first[2])) {
        meter = first;
        k = 1;
    }
    const std::string substyle = safeSubscript(words, k);
    const std::string x = safeSubscript(words, k + 1);
    std::string note;
    std::string tempo;
    if (!x.empty() && IsDigit(x[0])) {
        // A feel straight after the sub-style; the tempo follows it, meter or not.
        note = x;
        tempo = safeSubscript(words, k + 2);
    } else {
        // The word after the sub-style does not begin with a digit, so it is passed over and
        // survives only in substyleFull: "Swing_Slow_8th_90-120" still gives note 8th and tempo
        // 90-120.
        note = safeSubscript(words, k + 2);
        tempo = safeSubscript(words, k + 3);
    }
    const std::vector<std::string> tempos = Tools::tokenize(tempo, "-");

    row["style"] = style;
    row["substyle"] = substyle;
    row["substyleFull"] = substyleFull;
    // The first letter of the file name is the picking code, "B" for "B01.mid". A name that starts
    // with a digit has none and so passes every picking filter.
    row["picking"] = !filename.empty() && !IsDigit(filename[0]) ? filename.substr(0, 1) : std::string();
    row["note"] = note;
    row["meter"] = meter;
    row["tempo"] = tempo;
    row["tempoMin"] = safeSubscript(tempos, 0);
    row["tempoMax"] = safeSubscript(tempos, 1);
    row["path"] = m_treeName + rel.substr(0, rel.size() - filename.size());
    row["filename"] = filename;
    row["file"] = fullPath;
    return row;
}

namespace Tools {

// Runs of delimiters count as one and outer ones are ignored, so no piece is empty. _parse()
// relies on this when it addresses words by position.
std::vector<std::string> tokenize(const std::string& text, const std::string& delimiters)
{
    std::vector<std::string> pieces;
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        const size_t end = text.find_first_of(delimiters, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
    return pieces;
}

std::string safeSubscript(const std::vector<std::string>& list, size_t i) { return i < list.size() ? list[i] : std::string(); }

std::string sayPicking(const std::string& code)
{
    if (code == "B")
        return "Bass&Chord";
    if (code == "S")
        return "Strumming";
    if (code == "P")
        return "Picking";
    return code;
}

std::string sayPicking_DB(const std::string& text)
{
    if (text == "Bass&Chord")
        return "B";
    if (text == "Strumming")
        return "S";
    if (text == "Picking")
        return "P";
    // Labels pass through so that selectFiltered() can still recognise them. Other texts become
    // empty, unlike in sayPicking(), which returns unknown codes unchanged.
    return IsAny(text) ? text : std::string();
}

} // namespace Tools

} // namespace LibraryFilter
