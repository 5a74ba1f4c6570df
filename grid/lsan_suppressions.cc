// The sanitizer build's leak checker: fontconfig, which cairo loads to draw
// the legend's text, keeps its font cache to the end of the process by design.
// Linked into the tests only; read by LeakSanitizer at exit.
// The name is the sanitizer runtime's own hook, reserved as it is.
extern "C" const char* __lsan_default_suppressions();   // NOLINT(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  return "leak:libfontconfig.so\n";
}
