// Text form of component streams: parse, print, parse again (must give the same tree), then read
// the text into an object tree.
#include <cstdlib>

#include "vg_object.h"
#include "vg_registry.h"
#include "vg_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vgRegisterSceneClasses();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    TStreamObject first;
    try {
        first = TextToStreamObject(text);
    } catch (const EReadError&) {
        return 0;
    }
    std::string printed = StreamObjectToText(first);
    TStreamObject second = TextToStreamObject(printed);  // what we print we must read
    if (!(second == first))
        std::abort();

    TMemoryStream in(TBytes(data, data + size));
    TvgObject owner(nullptr);
    if (TComponent* made = CreateObjectFromTextStream(&owner, in)) {
        TMemoryStream out;
        if (auto* o = dynamic_cast<TvgObject*>(made))
            o->SaveToStream(out);
    }
    ResetLang();
    return 0;
}
