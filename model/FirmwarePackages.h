#pragma once
// Firmware packages: zip archives "*.fwz" holding the firmware files of one model and their
// description "fwz.xml". TModuleModels::ScanFirmwarePackages and ReadFirmwarePackage
// (declared with the catalogue in ModuleModels.h) are built on these.
#include <cstdint>
#include <string>
#include <vector>

// The password of encrypted package entries.
inline constexpr char kFirmwarePackagePassword[] = "RZ4M";
// A description larger than this is refused rather than read into memory.
inline constexpr size_t kMaxFirmwareDescriptionSize = 1u << 20;

// The "*.fwz" files of a folder (extension without regard to case; hidden files left out), as
// full paths in sorted order; empty when the folder cannot be read.
std::vector<std::string> ListFirmwarePackages(const std::string& folder);

// "%02hu%02hu%2hu" of a version text made of exactly six digits: major << 16 | minor << 8 | build;
// 0 for any other text.
uint32_t ParseFirmwareVersionText(const char* text);
