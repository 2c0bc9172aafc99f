// The leak checker of the sanitizer builds asks this: fontconfig keeps blocks of its
// parsed configuration for the whole process, and Xlib keeps its locale and input-method
// tables, which the checker would report as leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libX11.so\n"; }
