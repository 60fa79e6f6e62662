#pragma once
// Start-up and shut-down of the drawing back-end (Cairo, Pango, gdk-pixbuf): it installs its
// canvas and image filter as the library's defaults and makes sure fontconfig finds the fonts the
// program's pages use. The program starts it once before it draws; tests start it in their
// fixtures. Only the first start and the matching last stop act.
#include <string>
#include <vector>

void vgStartBackend();
void vgStopBackend();
bool vgBackendStarted();

// The index of the image writer whose MIME type equals MimeType exactly (case matters) and its
// format name; -1 when there is none (FormatName untouched). The last equal writer wins.
int vgFindEncoderByMimeType(const std::string& MimeType, std::string& FormatName);

// The families the pages draw with, each of which must be found among the installed fonts.
inline constexpr const char* vgRequiredFontFamilies[] = {"Tahoma"};

// The font families installed for the drawing layer (fontconfig's), sorted without regard to case,
// each once; empty before the back-end can reach fontconfig.
std::vector<std::string> vgInstalledFamilies();
