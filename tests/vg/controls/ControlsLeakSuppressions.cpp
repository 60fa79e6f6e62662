// Fontconfig keeps parts of the configuration it parses and of the fonts added at run time where
// the leak checker cannot see them; they are the library's own, made once per process. The C
// library likewise keeps the search path of a locale folder (LOCPATH) for every locale it loads.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:__argz_add_sep\n";
}
