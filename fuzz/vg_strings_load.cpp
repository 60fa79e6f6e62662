// String-list loading of any bytes (UTF-16 either way, UTF-8, 8-bit) and the comma form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vg_strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TvgWideStringList list;
    TMemoryStream stream(TBytes(data, data + size));
    list.LoadFromStream(stream);
    TMemoryStream saved;
    list.SaveToStream(saved);
    saved.SetPosition(0);
    TvgWideStringList back;
    back.LoadFromStream(saved);
    if (!back.Equals(list))
        std::abort();
    TvgWideStringList comma;
    comma.SetCommaText(std::string(reinterpret_cast<const char*>(data), size));
    if (comma.Count() == 1 && comma.Get(0).empty())
        return 0;  // one empty item has the same comma form as none
    TvgWideStringList commaBack;
    commaBack.SetCommaText(comma.GetCommaText());
    if (!commaBack.Equals(comma))
        std::abort();
    return 0;
}
