// A stand-in for the extra-component update library. Beside itself it reads "exupdate-control.txt"
// ("init=<n>", "updated=<n>", "fwz=<n>": the results to give) and appends one line per call to
// "exupdate-trace.txt" with the record's fields.
#include "ExUpdateAbi.h"

#include <dlfcn.h>

#include <fstream>
#include <map>
#include <string>

namespace {

// dladdr is asked about this function's own address, so the path found is that of the loaded
// library, not of the program that loaded it. A path without a slash gives an empty folder,
// because npos + 1 is 0, and the files are then looked for in the working directory.
std::string Folder()
{
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&Folder), &info);
    std::string path = info.dli_fname ? info.dli_fname : "";
    return path.substr(0, path.rfind('/') + 1);
}

// The file is read anew at each call, so a test can change a result between two calls. The first
// matching line wins; a missing file or name gives 0, and text that is no number makes stoi throw.
int Result(const std::string& name)
{
    std::ifstream in(Folder() + "exupdate-control.txt");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + "=", 0) == 0)
            return std::stoi(line.substr(name.size() + 1));
    return 0;
}

// Each UTF-16 unit from 0x80 up becomes one '?', so a surrogate pair shows as two. A null pointer
// stays distinct from an empty text.
std::string Text(const uint16_t* text)
{
    if (!text)
        return "(null)";
    std::string out;
    for (; *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

void Trace(const std::string& line)
{
    // The temporary stream closes at the end of the statement, so the line is in the file before
    // the caller gets its result.
    std::ofstream(Folder() + "exupdate-trace.txt", std::ios::app) << line << "\n";
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t ExUpdate_Init(const ExUpdateInitRecord* r)
{
    Trace("Init " + std::to_string(r->Version) + " " + Text(r->BrandKey) + " | " + Text(r->ProductName) + " | " +
          Text(r->VersionText) + " | " + std::to_string(r->Reserved));
    return Result("init");
}

__attribute__((visibility("default"))) int32_t ExUpdate_IsSoftwareUpdated(const ExUpdateSoftwareRecord* r)
{
    Trace("IsSoftwareUpdated " + std::to_string(r->Version) + " " + Text(r->ProductKey) + " | " + Text(r->VersionText) +
          " | " + std::to_string(r->Revision) + " | " + std::to_string(r->AllowFlags) + " | " + Text(r->LogPath));
    return Result("updated");
}

#ifndef EXUPDATE_WITHOUT_FWZ
__attribute__((visibility("default"))) int32_t ExUpdate_UpdateFwzFiles(const ExUpdateFwzRecord* r)
{
    Trace("UpdateFwzFiles " + std::to_string(r->Version) + " " + Text(r->ResourcePath) + " | " + Text(r->FirmwareDir) +
          " | " + std::to_string(r->FwzOption) + " | " + Text(r->StorageDir) + " | " + Text(r->LogPath));
    return Result("fwz");
}
#endif
}
