// Checks a built package the way the software updater sees it: its identity must be the installed
// bundle's "BrandKey;ProductKey" and its version and revision the program's own.
// Usage: package_identity <package.deb> <resource bundle>; exit 0 when equal, 1 with the reasons.
#include <cstdio>
#include <string>
#include <vector>

#include "DebPackage.h"
#include "ResourceBundle.h"
#include "SwVersion.h"
#include "VersionInfo.h"

namespace {
// Walks from one ';' to the next, counting parts from 0: for "a;b;c" and index 2 the start moves
// from 0 to 2 to 4, and the rest, "c", is returned. Too few parts give an empty string, which the
// caller cannot tell from a part that is present but empty.
std::string Field(const std::string& text, int index)
{
    int at = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(';', start);
        if (at == index)
            return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos)
            return {};
        start = end + 1;
        ++at;
    }
}

std::string Dotted(const std::array<uint16_t, 4>& v)
{
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: package_identity <package.deb> <resource bundle>\n");
        return 2;
    }
    const std::string deb = argv[1];
    // Declared outside the try block because the strings are needed after the bundle object is
    // gone.
    std::map<int, std::string> strings;
    try {
        ResourceBundle bundle;
        bundle.Open(argv[2]);
        strings = bundle.ReadStrings();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bundle: %s\n", e.what());
        return 1;
    }
    // The third part of strings 100 and 101, joined by ';'. Indexing the map adds an empty entry
    // for a missing number, so a bundle without these strings yields ";" here instead of an
    // exception.
    const std::string wanted = Field(strings[100], 2) + ";" + Field(strings[101], 2);
    const TVersionBlock program = ProgramVersionBlock();
    // A missing version becomes empty text, which the comparison below counts as a difference.
    const std::string programVersion = program.ProductVersion ? Dotted(*program.ProductVersion) : "";
    const std::string programRevision =
        program.Strings.count("ProductRevision") ? program.Strings.at("ProductRevision") : "";

    struct Check {
        const char* What;
        std::string Package, Program;
    };
    std::string error;
    const auto fields = ReadDebControl(deb, &error);
    // The version block is built only from control fields that could be read; failure of either
    // step ends in the same message and exit code 1.
    const auto block = fields ? DebVersionBlock(*fields) : std::nullopt;
    if (!block) {
        std::fprintf(stderr, "package: not readable as an installer: %s\n", error.c_str());
        return 1;
    }
    const std::string packageRevision =
        block->Strings.count("ProductRevision") ? block->Strings.at("ProductRevision") : "";
    const std::vector<Check> checks{
        // The updater's own test of a stored installer.
        {"identity", GetVersionInfo(deb, "InternalName", 0), wanted},
        {"version", block->ProductVersion ? Dotted(*block->ProductVersion) : "", programVersion},
        {"revision", packageRevision, programRevision},
    };
    int failed = 0;
    for (const auto& c : checks) {
        // Two empty values would compare equal, so an empty package value is ruled out first: a
        // package without a revision fails even when the program has none either.
        const bool same = !c.Package.empty() && c.Package == c.Program;
        std::printf("%-8s package \"%s\" program \"%s\"%s\n", c.What, c.Package.c_str(), c.Program.c_str(),
                    same ? "" : "  <- differs");
        // Adds 1 for each differing row. The loop goes on after a difference, so one run prints
        // all the rows before the exit code is chosen.
        failed += !same;
    }
    return failed ? 1 : 0;
}
