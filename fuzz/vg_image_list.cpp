// The image list's binary "Images" data as a form stream carries it: any bytes give bitmaps or a
// refusal, never a fault, and the bitmaps read before a refusal stay.
#include <cstddef>
#include <cstdint>

#include "vg_backend.h"
#include "vg_imagelist.h"

extern "C" const char* __lsan_default_suppressions()
{
    // The image loaders gdk-pixbuf opens once and keeps for the process; fontconfig's own.
    return "leak:libgdk_pixbuf\nleak:libgmodule\nleak:libgobject\nleak:libglib\nleak:libfontconfig\n";
}

namespace {

// Hands the data to the list's reader as a stream reader would.
class FeedFiler : public TFiler {
public:
    explicit FeedFiler(const TBytes& data) : data_(data) {}
    void DefineProperty(const std::string&, TReadValue, TWriteValue, bool) override {}
    void DefineBinaryProperty(const std::string& name, TReadBinary read, TWriteBinary, bool) override
    {
        if (name == "Images")
            read(data_);
    }

private:
    const TBytes& data_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (vgStartBackend(), true);
    (void)started;
    const TBytes bytes(data, data + size);
    TvgImageList list(nullptr);
    FeedFiler filer(bytes);
    try {
        list.DefineProperties(filer);
    } catch (const EReadError&) {
    }
    for (int i = 0; i < list.Count(); ++i)
        (void)list.GetBitmap(i)->Width();
    return 0;
}
