// Arbitrary bytes as the configuration table (first byte even) or the links table (odd), parsed
// the way the field jobs parse what the Interface sends, then the structure walked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FieldLinks.h"
#include "FieldStructure.h"
#include "ModuleModels.h"

namespace {

// Enough models for the channels and pairs to be found.
constexpr const char* kModels =
    "Type;ModelId;Name;ObjectCode;PickerOrder;Firmware\n"
    "21;2101;Interface;2101;-1;\n"
    "22;2201;Inputs;2201;10;\n"
    "49;4901;Three channels;4901;103;\n"
    "55;5503;Pairing;1035;-1;\n"
    "1000;10001;Breaker;6000;200;\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ModuleModels.Count() == 0) {
        ModuleModels.Log = nullptr;
        ModuleModels.Load(kModels);
    }
    if (size == 0)
        return 0;
    const uint8_t* table = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    std::string error;
    if ((data[0] & 1) == 0) {
        TFieldStructure structure;
        if (ParseConfigurationTable(table, length, structure, &error)) {
            for (uint32_t i = 0; i < structure.Count(); ++i) {
                const TFieldModule& e = structure.Entries[i];
                if (e.PairedNext >= 0 && static_cast<uint32_t>(e.PairedNext) >= structure.Count())
                    __builtin_trap();
                if (e.ModelText.size() > 15)
                    __builtin_trap();
            }
        }
    } else {
        TFieldLinks links;
        if (ParseLinkTable(table, length, links, &error) && links.Count() * 16 != length)
            __builtin_trap();
    }
    return 0;
}
