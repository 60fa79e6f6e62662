// Fontconfig keeps parts of the configuration it parses and of the fonts added at run time where
// the leak checker cannot see them; they are the library's own, made once per process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
