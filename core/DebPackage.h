#pragma once
// Installers are Debian packages. Their identity and version come from the control fields, read in
// process: the package is an ar archive whose "control.tar[.gz|.xz|.zst]" member holds "control".
//   Package:            the package name
//   Version:            "a.b.c.d-r" (r: the product revision; an epoch "n:" is ignored)
//   Jek-Internal-Name:  "BrandKey;ProductKey"
#include "VersionInfo.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* kDebInternalNameField = "Jek-Internal-Name";
// The name of the program's own package; an installer of another name is not ours, whatever its
// custom field says.
inline constexpr const char* kDebPackageName = "jek-configurator";

// Field name -> value (continuation lines joined with "\n"); std::nullopt when the text is not a
// control paragraph.
std::optional<std::map<std::string, std::string>> ParseDebControl(std::string_view text);

// The control fields of a package file, or of package bytes in memory; std::nullopt with a reason in
// error when it is not a readable Debian package.
std::optional<std::map<std::string, std::string>> ReadDebControl(const std::string& path, std::string* error = nullptr);
std::optional<std::map<std::string, std::string>> ReadDebControlBytes(std::string_view bytes,
                                                                      std::string* error = nullptr);

// The version data a package answers with: FixedProductVersion and FixedFileVersion from "a.b.c.d",
// ProductRevision from r, InternalName from the custom field, Package as itself.
std::optional<TVersionBlock> DebVersionBlock(const std::map<std::string, std::string>& fields);

// True for a path ending in ".deb" (any case).
bool IsDebPackagePath(std::string_view path);
