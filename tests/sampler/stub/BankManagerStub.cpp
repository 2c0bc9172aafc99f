// Stands in for the bank manager in the launch tests. It writes each argument it was
// given (after its own name) to the file named by KAVELIN_STUB_LOG, each followed by a
// zero byte, so that the test sees exactly how the arguments arrived. It then waits
// KAVELIN_STUB_SLEEP_MS milliseconds, when set; creates the file named by
// KAVELIN_STUB_CREATE, when set, as the real manager writes its bank last; and exits with
// the code in KAVELIN_STUB_EXIT (0 when unset).
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long EnvNumber(const char* name)
{
    const char* text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 10) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* log = std::getenv("KAVELIN_STUB_LOG")) {
        if (FILE* out = std::fopen(log, "wb")) {
            for (int i = 1; i < argc; ++i) {
                std::fputs(argv[i], out);
                std::fputc('\0', out);
            }
            std::fclose(out);
        }
    }
    if (long ms = EnvNumber("KAVELIN_STUB_SLEEP_MS"); ms > 0) {
        timespec pause {ms / 1000, (ms % 1000) * 1000000L};
        nanosleep(&pause, nullptr);
    }
    if (const char* bank = std::getenv("KAVELIN_STUB_CREATE")) {
        if (FILE* out = std::fopen(bank, "wb"))
            std::fclose(out);
    }
    return static_cast<int>(EnvNumber("KAVELIN_STUB_EXIT"));
}
