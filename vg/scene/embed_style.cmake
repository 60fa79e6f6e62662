# Turns a style text file into a C++ source that returns it: cmake -DIN=<file> -DOUT=<cpp> -P this.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT}.tmp
"// Made by the build from the library's default style text; edit that file, not this one.
#include <string>
#include \"vg_resources.h\"
const std::string& vgDefaultStyleText() {
    static const unsigned char data[] = {${bytes}0x00};
    static const std::string text(reinterpret_cast<const char*>(data), sizeof data - 1);
    return text;
}
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
