// fake-nortwick: stands in for the update checker's user interface in the worker's tests.
// Appends its arguments (after its own name), one JSON array per start, to the file that
// $FAKE_NORTWICK_RECORD names.

#include <json/writer.h>

#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    const char* record = std::getenv("FAKE_NORTWICK_RECORD");
    if (!record)
        return 2;
    Json::Value args(Json::arrayValue);
    for (int i = 1; i < argc; ++i)
        args.append(argv[i]);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    std::ofstream(record, std::ios::app) << Json::writeString(writer, args) << "\n";
    return 0;
}
