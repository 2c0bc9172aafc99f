// Folder and file names of the pattern library (any program can put them there) through
// the index's path parser, then into the table and back out through the filtered select.
#include "editor/LibraryIndex.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    LibraryFilter::DB db;
    db.setTreeName(split == std::string::npos ? std::string() : input.substr(0, split));
    const std::string path = split == std::string::npos ? input : input.substr(split + 1);
    LibraryFilter::Row row = db._parse(path);
    if (!row.empty() && row["file"] != path)
        __builtin_trap();
    if (!db.create(":memory:"))
        return 0;
    row["treeName"] = db.treeName();
    if (!db.insert(row, "lib"))
        __builtin_trap();
    // The values are bound, so every text of the row is a filter value like any other.
    const int count = db.selectFilteredCount(row["style"], row["picking"], row["meter"], row["note"], -1, 9999);
    if (count < 0 || count > 1)
        __builtin_trap();
    LibraryFilter::Statement statement = db.selectFiltered("filename", row["style"], "-any-", "-any-", "-any-",
        -1, 9999, false);
    while (!LibraryFilter::DB::getData(statement).empty()) {
    }
    return 0;
}
