#pragma once
// Two diagnostic channels. The trace log (LogFile, reached through IOLog) writes to a log
// file only when one has been opened; the engine never opens it, so its lines are dropped
// there. zv_trace is the engine's channel: it prints to standard error only while the
// environment variable KAVELIN_TRACE is set to something other than "" or "0", and
// otherwise goes to the trace log (so it is dropped where none is open).
//
// Thread roles: [control]. Both channels drop their lines on the audio thread, which must
// never do I/O.

#include <cstdarg>
#include <string>

namespace Zorvanta {

class LogFile {
public:
    static const char szDefTitle[]; // the default prefix: empty
    static constexpr int kMaxLineLength = 258;

    LogFile() = default;
    // Closes the log as when the module unloads.
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Prefix followed by the formatted text, cut to kMaxLineLength characters, written in
    // one call when a log file is open.
    void messageV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    // When a log file other than standard input or output is open, writes "Unloaded at"
    // with the local time and closes it; frees a prefix other than the default.
    void closeLog();
    // The formatted text alone, cut to kMaxPrintLength characters, written when a log
    // file is open.
    void printV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    // With kNoLog nothing happens (false). Otherwise the title (null: the default) becomes
    // the prefix, and with kFile or kFileAppend the file name is opened, appending, in
    // folder, or with kRuntimeFolder in the user's runtime folder: $XDG_RUNTIME_DIR, else
    // a folder of ours (mode 0700, checked to be ours) under the temporary folder. The
    // file is made with mode 0600; a name with a "/", a symbolic link or anything but a
    // plain file there is refused. Answers whether a log file is open afterwards (true
    // when none was asked for).
    bool openLog(const char* title, const char* name, int flags, const char* folder);

    static constexpr int kMaxPrintLength = 259;
    static constexpr int kFile = 2;
    static constexpr int kFileAppend = 4;
    static constexpr int kRuntimeFolder = 0x4000;
    static constexpr int kNoLog = 0x8000;
    // The runtime folder of kRuntimeFolder, made when needed; empty when there is none
    // that is safely ours.
    static std::string RuntimeFolder();

    int fd = -1; // the open log file, -1 when none
    const char* prefix = szDefTitle; // from malloc unless it is szDefTitle

private:
    // lead (copied as text), then the formatted text, cut to limit characters in all.
    void writeV(const char* lead, size_t limit, const char* format, va_list args)
        __attribute__((format(printf, 4, 0)));
};

// The process-wide trace log.
extern LogFile __zv_glog;

void IOLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void IOLog1(bool flag, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The global log's printV, and the same only when flag is true.
void IOPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void IOPrint1(bool flag, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The global log's openLog and closeLog.
bool IOLogOpen(const char* title, const char* name, int flags, const char* folder);
void IOLogClose();
// "<text>: <the system's message for error>" (or "<text>: error <n>" without one) on
// standard error, flushed; the thread-call reporter of base/PortableHelpers.h.
void LogErrorNumber(const char* text, int error);

// One formatted diagnostic: on standard error (no prefix, no length limit) while
// TraceToStandardError, else as the global log's printV.
void zv_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// [any] Whether KAVELIN_TRACE asks for the traces on standard error.
bool TraceToStandardError();

} // namespace Zorvanta
