#include "PortEnum.h"
#include "TextCase.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 4> kInterfaceDescriptions = {"JEK Interface", "JEK Display", "Pilo SX Interface",
                                                                    "Pilo SX Display"};

std::mutex g_rootMutex;
std::string g_sysfsRoot = "/sys";

std::string SysfsRoot()
{
    std::lock_guard lock(g_rootMutex);
    return g_sysfsRoot;
}

// The first line of a sysfs attribute, without its line end; empty when it cannot be read.
std::string ReadAttribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string text;
    if (!in || !std::getline(in, text))
        return {};
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Serial-core ports report their UART type; 0 means no UART answered at that address.
bool IsAbsentUart(const fs::path& ttyDir)
{
    std::error_code ec;
    if (!fs::exists(ttyDir / "type", ec))
        return false;
    return ReadAttribute(ttyDir / "type") == "0";
}

// The USB interface text, else the USB product text, of the device behind a tty. The walk up
// stops at the USB device (the folder with idVendor) so a hub's text is never taken.
std::string DeviceDescription(const fs::path& device, const fs::path& root)
{
    std::error_code ec;
    fs::path dir = fs::canonical(device, ec);
    if (ec)
        return {};
    const fs::path top = fs::canonical(root, ec);
    std::string interfaceText;
    for (int level = 0; level < 8 && !dir.empty() && dir != top && dir != dir.root_path(); ++level) {
        if (interfaceText.empty() && fs::exists(dir / "interface", ec))
            interfaceText = ReadAttribute(dir / "interface");
        if (fs::exists(dir / "idVendor", ec)) {
            if (!interfaceText.empty())
                return interfaceText;
            return ReadAttribute(dir / "product");
        }
        dir = dir.parent_path();
    }
    return interfaceText;
}

// "ttyACM2" before "ttyACM10": names compare by their text, then by their trailing number.
bool NaturalLess(const std::string& a, const std::string& b)
{
    auto split = [](const std::string& s) {
        size_t digits = s.size();
        while (digits > 0 && s[digits - 1] >= '0' && s[digits - 1] <= '9')
            --digits;
        return std::pair{std::string_view(s).substr(0, digits), std::string_view(s).substr(digits)};
    };
    const auto [textA, numA] = split(a);
    const auto [textB, numB] = split(b);
    if (textA != textB)
        return textA < textB;
    if (numA.size() != numB.size())
        return numA.size() < numB.size();
    return numA < numB;
}

}  // namespace

bool EnumerateComPorts(std::vector<std::string>& list)
{
    const fs::path root = SysfsRoot();
    const fs::path ttyClass = root / "class" / "tty";
    std::error_code ec;
    fs::directory_iterator it(ttyClass, ec);
    if (ec)
        return false;
    std::vector<std::string> names;
    // Stepping with an error code: a folder that fails half-way gives the ports seen so far, never
    // an exception out of a port look-up.
    for (; it != fs::directory_iterator() && !ec; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end(), NaturalLess);

    for (const std::string& name : names) {
        const fs::path ttyDir = ttyClass / name;
        const fs::path device = ttyDir / "device";
        // Virtual terminals, consoles and pseudo-terminals have no device behind them.
        if (!fs::exists(device, ec) || IsAbsentUart(ttyDir))
            continue;
        const std::string description = DeviceDescription(device, root);
        if (description.empty())
            continue;
        list.push_back(name + "=" + description);
    }
    return true;
}

void FindInterfacePort(const std::vector<std::string>* list, std::string& port)
{
    std::vector<std::string> own;
    if (!list) {
        EnumerateComPorts(own);
        list = &own;
    }
    port.clear();
    for (const std::string& line : *list) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string_view description = std::string_view(line).substr(eq + 1);
        for (std::string_view known : kInterfaceDescriptions) {
            if (EqualsNoCase(description, known)) {
                port = line.substr(0, eq);
                return;
            }
        }
    }
}

void SetSysfsRoot(const std::string& root)
{
    std::lock_guard lock(g_rootMutex);
    g_sysfsRoot = root.empty() ? "/sys" : root;
}
