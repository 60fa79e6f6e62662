// Feeds arbitrary text to the model-table parser and walks what it accepted.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ModuleModels.h"

// Loads the input into a fresh model table, so nothing carries over from earlier inputs, then
// calls the query methods on each accepted model. Their results are dropped: only a crash or a
// sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TModuleModels models;
    models.Log = nullptr;
    models.Load(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int i = 0; i < models.Count(); ++i) {
        TModuleModel* m = models.GetAt(i);
        (void)m->DisplayName();
        (void)m->TypeFlags();
        (void)m->FunctionMask(3);
        for (const auto& f : m->MinimumFirmware) {
            (void)m->IsCompatible(f.Kind, f.Version);
            (void)FormatFirmwareVersion(f.Version);
        }
        // Gives the IsUpToDate call below a file of the same kind, 0x11.
        m->AddFirmwareFile(0x11, 0x010203, "p", "e", 1);
        (void)m->IsUpToDate(0x11, 0x010000);
        (void)ModelsShareFunction(models, m->ObjectCode, models.GetAt(0)->ObjectCode);
    }
    return 0;
}
