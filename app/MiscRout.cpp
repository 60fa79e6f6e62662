#include "MiscRout.h"

int SplitText(std::string_view text, char separator, std::initializer_list<std::string*> slots)
{
    int stored = 0;
    for (std::string* slot : slots) {
        if (!slot || text.empty())
            break;
        const size_t pos = text.find(separator);
        *slot = std::string(text.substr(0, pos));
        text = pos == std::string_view::npos ? std::string_view{} : text.substr(pos + 1);
        ++stored;
    }
    return stored;
}
