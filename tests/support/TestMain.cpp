// Every test program's main. What CTest's environment gives each entry is set here as well, so a
// program run by itself (or a CTest entry that sets less) draws with the same fonts, on the same
// display and writes to the same scratch folder.
#include <gmock/gmock.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Before anything starts the font library: only the fonts the project installs (a CJK fallback
    // another package brings would change what text tests draw).
    setenv("FONTCONFIG_FILE", JEK_BINARY_DIR "/test-fonts/fonts.conf", 1);
    // No display but the program's own: one whose tests open windows starts a private one
    // (VirtualDisplay.h), the others run without, as in CI, whatever display the terminal has.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("JEK_TEST_TMP", JEK_BINARY_DIR "/test-tmp", 0);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
