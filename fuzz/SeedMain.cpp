// A seed writer's program: writes its seeds into the folder given.
#include "FuzzKit.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        // Makes missing parents too; a folder already there is no error, so a rerun works.
        std::filesystem::create_directories(argv[1]);
        kvfuzz::Seeds seeds(argv[1]);
        kvfuzz::WriteSeeds(seeds);
        // An empty run fails with 1, as an exception does; 2 is kept for wrong arguments.
        if (seeds.Count() == 0) {
            std::fprintf(stderr, "%s: no seeds written\n", argv[0]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
