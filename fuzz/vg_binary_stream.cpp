// Binary form of component streams: read the tree, write it back, convert it to text, and read
// the stream into an object tree.
#include "vg_object.h"
#include "vg_registry.h"
#include "vg_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vgRegisterSceneClasses();
    TMemoryStream in(TBytes(data, data + size));
    try {
        TStreamObject tree = ReadBinaryStream(in);
        TMemoryStream bin;
        WriteBinaryStream(bin, tree);
        std::string text = StreamObjectToText(tree);
        try {
            TextToStreamObject(text);  // names from a binary stream need not be identifiers
        } catch (const EReadError&) {
        }
    } catch (const EReadError&) {
    }
    in.SetPosition(0);
    TvgObject owner(nullptr);
    if (auto* o = dynamic_cast<TvgObject*>(CreateObjectFromBinStream(&owner, in))) {
        TMemoryStream out;
        o->SaveToBinStream(out);
        TvgObject* clone = o->Clone(&owner);
        (void)clone;
    }
    ResetLang();
    return 0;
}
