// SDL, the X11 client libraries and fontconfig keep per-process state (connection caches, the
// keyboard map, parsed configuration) that they never free; it is theirs and made once. So is the C
// library's search path of a locale folder (LOCPATH) that a locale was loaded from.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libSDL2\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libXext.so\n"
           "leak:libXi.so\n"
           "leak:libdbus-1.so\n"
           "leak:argz_add_sep\n";
}
