// Fontconfig keeps parts of the configuration it parses and of the fonts added at run time where
// the leak checker cannot see them; they are the library's own, made once per process. The C
// library keeps the locale path it parsed for newlocale (LOCPATH) for the life of the process.
// The on-screen cases bring SDL up under a display, and its bus connection keeps a buffer of its own.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:argz_add_sep\n";
}
