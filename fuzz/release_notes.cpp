// Release-notes pages from arbitrary bytes: read, laid out with the added style sheet, drawn.
#include "ReleaseNotesView.h"
#include "vg_backend.h"
#include "vg_canvas.h"

#include <cstdint>
#include <string>

// The font libraries keep their caches for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libpango\nleak:libharfbuzz\nleak:libglib\nleak:libgobject\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (vgStartBackend(), true);
    (void)started;
    static std::unique_ptr<TvgCanvas> canvas = DefaultCanvasClass->Create(320, 240);
    TReleaseNotesView view;
    view.SetBounds(0, 0, 320, 240);
    view.LoadHtml(std::string(reinterpret_cast<const char*>(data), size));
    view.AddStyleSheet("html {font-family:\"Verdana\"}");
    view.ScrollBy(view.ContentHeight() / 2);
    if (canvas->BeginScene()) {
        view.PaintView(canvas.get(), vgRect(0, 0, 320, 240));
        canvas->EndScene();
    }
    return 0;
}
