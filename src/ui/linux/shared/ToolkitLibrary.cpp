// The shared toolkit library's own source: the library is the toolkit's archives linked
// whole (src/ui/linux/CMakeLists.txt); this file only gives it a name to be built from.
namespace zorvanta::x11 {
extern const char kToolkitLibrary[] = "kavelin_toolkit";
} // namespace zorvanta::x11
