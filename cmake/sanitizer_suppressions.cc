// The sanitizer builds' suppressions: findings inside libraries that the
// project loads but does not build, each named by that library's own
// module or functions, never by the project's code. Linked into every
// program and test of a sanitizer build (see CMakeLists.txt), so that a
// program run by hand reports as its tests do; each runtime reads its own
// hook at start and ignores the others. The names are the runtimes' hooks,
// reserved as they are.

// LeakSanitizer: fontconfig, which cairo loads to draw a map's text, keeps
// its font cache to the end of the process by design.
extern "C" const char* __lsan_default_suppressions();   // NOLINT(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  return "leak:libfontconfig.so\n";
}

// ThreadSanitizer: GDAL creates its lazily made mutexes under a global one
// (CPLCreateOrAcquireMutexEx) and takes them in either order with it, all
// inside its own calls; GDAL is not instrumented, so only its mutex
// functions show in the report.
extern "C" const char* __tsan_default_suppressions();   // NOLINT(bugprone-reserved-identifier)
extern "C" const char* __tsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  return "deadlock:CPLAcquireMutex\n"
         "deadlock:CPLCreateOrAcquireMutexEx\n";
}
