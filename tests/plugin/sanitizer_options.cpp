// Sanitizer settings of the plug-in tests, which load many copies of the module.
//
// GCC 12's sanitizer run-time guesses the extent of each dynamically loaded
// module's thread-local block from glibc's layout, and with glibc 2.36 some
// guesses are garbage, on which the leak check at exit crashes. Without that
// guess the blocks are still found: the thread's DTV, reached from its static
// TLS, points at them.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
