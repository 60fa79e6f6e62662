// The C library keeps the search path of a locale folder (LOCPATH) it has read from for the life of
// the process; it is the library's own, made once per locale it loads.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:argz_add_sep\n";
}
