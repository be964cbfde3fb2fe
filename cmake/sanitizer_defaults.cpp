// Built into every program of a sanitizer build (ZAL_SANITIZE), so that the tests, the
// command-line tool they start and a program run by hand all check leaks the same way.
// LSAN_OPTIONS in the environment still adds to or overrides these.

// Thread-local storage is not scanned for roots: scanning it crashes the leak checker's
// tracer thread in the command-line tool on this platform.
extern "C" const char* __lsan_default_options() {
    return "use_tls=0:print_suppressions=0";
}

// Leaks in system libraries, never in the program's own code: GLib keeps per-thread and type
// data for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0.so\n";
}
