#pragma once
// Internal invariants stop the program with the function, file, line and expression.
// Code at a boundary a host calls uses ZV_SAFE_ASSERT_RETURN instead: it prints the
// same line and returns, so a bad argument never takes the host down.

namespace Zorvanta {

[[noreturn]] void AssertFailed(const char* function, const char* file, int line, const char* expression);
void SafeAssertFailed(const char* function, const char* file, int line, const char* expression);

} // namespace Zorvanta

#define ZV_ASSERT(expr) \
    ((expr) ? (void)0 : ::Zorvanta::AssertFailed(__func__, __FILE__, __LINE__, #expr))

// Misuse that a release build survives: a debug build stops as ZV_ASSERT does; a release
// build prints the same line and runs the fallback statement that follows the expression.
#ifdef NDEBUG
#define ZV_CHECK_OR(expr, ...)                                                   \
    do {                                                                         \
        if (!(expr)) {                                                           \
            ::Zorvanta::SafeAssertFailed(__func__, __FILE__, __LINE__, #expr);   \
            __VA_ARGS__;                                                         \
        }                                                                        \
    } while (0)
#else
#define ZV_CHECK_OR(expr, ...) ZV_ASSERT(expr)
#endif

#define ZV_SAFE_ASSERT_RETURN(expr, ret)                                         \
    do {                                                                         \
        if (!(expr)) {                                                           \
            ::Zorvanta::SafeAssertFailed(__func__, __FILE__, __LINE__, #expr);   \
            return ret;                                                          \
        }                                                                        \
    } while (0)
