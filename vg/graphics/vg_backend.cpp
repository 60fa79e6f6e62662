#include "vg_backend.h"

#include <fontconfig/fontconfig.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>

#include "vg_canvas_cairo.h"
#include "vg_filter_pixbuf.h"
#include "vg_text_pango.h"

namespace {

int gStarts = 0;

std::shared_ptr<TvgCanvas> MakeBitmapCanvas(TvgBitmap& ABitmap) {
    if (!DefaultCanvasClass) return nullptr;
    std::shared_ptr<TvgCanvas> canvas = DefaultCanvasClass->CreateFromBitmap(ABitmap);
    canvas->SetMatrix(IdentityMatrix);
    return canvas;
}

// Folders that hold Tahoma-compatible fonts on Debian (fonts-wine) and elsewhere. Only the fonts
// the pages name are taken from them: the bitmap fonts and look-alikes beside them would change
// what other family names match.
const char* const kFontFolders[] = {"/usr/share/wine/fonts", "/usr/share/fonts/truetype/wine", "/usr/lib/wine/fonts"};
const char* const kFontConfig = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
%DIRS%  <selectfont>
    <rejectfont>%REJECT%</rejectfont>
    <acceptfont><glob>*/tahoma*.ttf</glob></acceptfont>
  </selectfont>
</fontconfig>
)";

bool RequiredFontsFound() {
    for (const char* family : vgRequiredFontFamilies)
        if (!vgInstalledFamilyStyles(family).Found) return false;
    return true;
}

// When the system's configuration lacks the program's fonts, a configuration of our own adds
// the folders that hold them, on top of the system's.
void PrepareFonts() {
    FcInit();
    if (RequiredFontsFound()) return;
    std::string dirs, reject;
    std::error_code ec;
    for (const char* folder : kFontFolders) {
        if (!std::filesystem::is_directory(folder, ec)) continue;
        dirs += std::string("  <dir>") + folder + "</dir>\n";
        reject += std::string("<glob>") + folder + "/*</glob>";
    }
    if (dirs.empty()) return;
    std::string xml = kFontConfig;
    xml.replace(xml.find("%DIRS%"), 6, dirs);
    xml.replace(xml.find("%REJECT%"), 8, reject);
    // The folders and their rules go into the configuration in use, whose font list is then built
    // anew from the caches: reading the system's configuration files a second time for a
    // configuration of our own cost more than the rest of the start's font work.
    FcConfig* config = FcConfigGetCurrent();
    if (config && FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue) &&
        FcConfigBuildFonts(config)) {
        vgForgetFamilyStyles();
        vgReleaseSharedFontMap();  // a map made before would keep the old font list
    }
}

}  // namespace

void vgStartBackend() {
    if (gStarts++ > 0) return;
    DefaultFilterClass = &TvgFilterPixbuf::Create;
    if (!DefaultCanvasClass) DefaultCanvasClass = &TvgCanvasCairo::Class();
    DefaultBitmapCanvasFactory = &MakeBitmapCanvas;
    PrepareFonts();
}

void vgStopBackend() {
    if (gStarts == 0 || --gStarts > 0) return;
    vgReleaseSharedFontMap();
    vgRemovePrivateFontFiles();
}

bool vgBackendStarted() { return gStarts > 0; }

int vgFindEncoderByMimeType(const std::string& MimeType, std::string& FormatName) {
    int found = -1, index = 0;
    GSList* formats = gdk_pixbuf_get_formats();
    for (GSList* f = formats; f; f = f->next) {
        auto* format = static_cast<GdkPixbufFormat*>(f->data);
        if (!gdk_pixbuf_format_is_writable(format)) continue;
        gchar** types = gdk_pixbuf_format_get_mime_types(format);
        for (gchar** t = types; t && *t; ++t) {
            if (MimeType == *t) {
                found = index;
                gchar* name = gdk_pixbuf_format_get_name(format);
                FormatName = name;
                g_free(name);
            }
        }
        g_strfreev(types);
        ++index;
    }
    g_slist_free(formats);
    return found;
}
