// Installer packages from arbitrary bytes: the ar archive, the control archive and the control text.
#include "DebPackage.h"
#include "UpdateNotification.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (const auto fields = ReadDebControlBytes(bytes, &error))
        (void)DebVersionBlock(*fields);
    if (const auto fields = ParseDebControl(bytes))
        (void)DebVersionBlock(*fields);
    (void)TUpdateNotification::Decode(std::vector<uint8_t>(data, data + size));
    return 0;
}
