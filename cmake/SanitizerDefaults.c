/* Sanitizer defaults compiled into every sanitized program of the build
 * (tests, fuzz targets, tools, the program itself), so that no launcher,
 * script or environment can lose them. See docs/Sanitizers.md.
 *
 * intercept_tls_get_addr=0: GCC 12's AddressSanitizer runtime mishandles the
 * dynamic thread-local blocks Mesa allocates; when such a block lands at an
 * address = 16 (mod 4096), LeakSanitizer's final scan reads an allocation
 * header as a range and its tracer dies with SIGSEGV after the test passed.
 */
const char* __asan_default_options(void);
const char* __lsan_default_suppressions(void);
const char* __ubsan_default_options(void);
const char* __tsan_default_suppressions(void);

const char* __asan_default_options(void) { return "intercept_tls_get_addr=0"; }

const char* __ubsan_default_options(void) { return "print_stacktrace=1"; }

/* Leaks inside the system's graphics, windowing and sound libraries; the
 * project's own code is never listed. tests/lsan.supp holds the same list
 * for runs that pass it explicitly. */
const char* __lsan_default_suppressions(void)
{
    return "leak:libGLX_mesa.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libgallium\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libSDL2\n"
           "leak:libopenal.so\n"
           "leak:libX11.so\n"
           "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}

/* The software GL driver's own threads lock and signal through primitives
 * ThreadSanitizer does not see set up (the driver is not built with it): it
 * reports races between them when a frame is presented. The project's own
 * code is never listed. */
const char* __tsan_default_suppressions(void)
{
    return "race:swrast_dri.so\n"
           "race:libgallium\n"
           "race:libLLVM\n";
}
