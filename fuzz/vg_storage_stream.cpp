// The typed value storage and the language container read untrusted bytes.
#include "vg_registry.h"
#include "vg_storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        TMemoryStream in(TBytes(data, data + size));
        TvgStorage storage;
        try {
            storage.LoadFromStream(in);
            TMemoryStream out;
            storage.SaveToStream(out);
            out.SetPosition(0);
            TvgStorage again;
            again.LoadFromStream(out);  // what it saves it must read
        } catch (const EReadError&) {
        }
    }
    {
        TMemoryStream in(TBytes(data, data + size));
        TvgLang lang(nullptr);
        try {
            lang.LoadFromStream(in);
        } catch (const EReadError&) {
        }
    }
    return 0;
}
