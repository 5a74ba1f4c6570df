// The sanitizer build's leak checker: fontconfig, which cairo loads to draw
// the legend's text, keeps its font cache to the end of the process by design.
// Linked into the tests only; read by LeakSanitizer at exit.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
