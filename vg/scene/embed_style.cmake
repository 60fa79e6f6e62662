# Turns the style text files into a C++ source that returns them as one text:
# cmake -DIN=<main file> -DPARTS=<dir> -DOUT=<cpp> -P this.
# The main file holds the root object; every <dir>/*.vgstyle (in name order) holds further styles,
# indented as children of that root, and goes in just before the root's closing "end". Each family of
# controls keeps its styles in a file of its own.
file(READ ${IN} text)
string(REGEX REPLACE "end[ \t\r\n]*$" "" text "${text}")
if(PARTS)
  file(GLOB parts ${PARTS}/*.vgstyle)
  list(SORT parts)
  foreach(part ${parts})
    file(READ ${part} part_text)
    string(APPEND text "${part_text}\n")
  endforeach()
endif()
string(APPEND text "end\n")
string(HEX "${text}" hex)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT}.tmp
"// Made by the build from the library's default style texts; edit those files, not this one.
#include <string>
#include \"vg_resources.h\"
const std::string& vgDefaultStyleText() {
    static const unsigned char data[] = {${bytes}0x00};
    static const std::string text(reinterpret_cast<const char*>(data), sizeof data - 1);
    return text;
}
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
