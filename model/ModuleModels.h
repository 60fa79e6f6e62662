#pragma once
// The model catalogue: every module model the program knows (from the model table of the
// resource bundle), with its minimum firmware versions and the newest firmware files found in
// the firmware packages.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TModuleModel {
public:
    struct TFirmware {
        uint8_t Kind = 0;
        uint32_t Version = 0;  // major << 16 | minor << 8 | build
        std::string Package;   // full path of the package (empty for minimum versions)
        std::string Entry;     // file name inside the package
        int32_t Size = 0;      // uncompressed size in bytes
    };

    // Parses one model-table line: type;model id;name;object code (hex);picker order;requirements,
    // each requirement "kind(hex):major.minor.build". Throws std::invalid_argument naming what is
    // wrong when a field is missing or empty, a number does not read, or a version part exceeds
    // 255. A requirement with fewer than four numbers is skipped and listed in Skipped.
    explicit TModuleModel(std::string_view line);

    int32_t Type = 0;
    int32_t ModelId = 0;
    std::string Name;
    int32_t ObjectCode = 0;
    int32_t PickerOrder = 0;  // negative: not offered in the model chooser
    const uint32_t* FunctionMasks = nullptr;
    std::vector<TFirmware> AvailableFirmware;
    std::vector<TFirmware> MinimumFirmware;
    std::vector<std::string> Skipped;  // requirements the line gave but that did not read

    std::string DisplayName() const;
    uint32_t FunctionMask(int index) const;
    uint32_t TypeFlags() const;
    int ChannelCount() const;
    bool IsPairingModule(int32_t code) const;
    bool IsPairedModule(int32_t code) const;
    void AddFirmwareFile(uint8_t kind, uint32_t version, const std::string& package, const std::string& entry,
                         int32_t size);
    const TFirmware* FindFirmware(uint8_t kind) const;
    // 1 when a file of that kind exists and version is at least its version, 0 when the file is
    // newer, -1 without a file.
    int IsUpToDate(uint8_t kind, uint32_t version) const;
    bool IsCompatible(uint8_t kind, uint32_t version) const;

    // The shown name from a translation "variant|variant|variant" (key is "0x%04X" of the object
    // code): the variant at brandIndex when there is one, else the first; "Device <key>" when the
    // chosen variant is empty.
    static std::string PickDisplayName(const std::string& key, std::string_view translation, int32_t brandIndex);

private:
    mutable uint32_t typeFlags_ = 0;
};

class TModuleModels {
public:
    TModuleModels();
    ~TModuleModels();
    TModuleModels(const TModuleModels&) = delete;
    TModuleModels& operator=(const TModuleModels&) = delete;

    // Appends one model per line after the header line. Blank lines are skipped; a malformed line
    // is left out and reported. Returns the problems found, one text each ("line N: ...").
    std::vector<std::string> Load(std::string_view text);
    // Reads every "*.fwz" package of the folder, in sorted name order; a package that fails is
    // skipped and reported. Returns the problems ("<path>: <message>").
    std::vector<std::string> ScanFirmwarePackages(const std::string& folder);
    // Reads one package and registers its firmware files; throws std::runtime_error.
    void ReadFirmwarePackage(const std::string& path);

    int Count() const { return static_cast<int>(models_.size()); }
    TModuleModel* GetAt(int index) const { return models_[static_cast<size_t>(index)].get(); }
    TModuleModel* FindByType(int32_t type) const;
    TModuleModel* FindByModelId(int32_t id) const;
    TModuleModel* FindByObjectCode(int32_t code) const;
    void Clear() { models_.clear(); }

    // Where problems of Load and ScanFirmwarePackages also go; by default the debug output.
    std::function<void(const std::string&)> Log;

private:
    std::vector<std::unique_ptr<TModuleModel>> models_;
};

extern TModuleModels ModuleModels;

// True when both object codes have models in the catalogue that offer a function in common.
bool ModelsShareFunction(const TModuleModels& models, int32_t codeA, int32_t codeB);
bool ModelsShareFunction(int32_t codeA, int32_t codeB);
// "%d.%d.%d" of the three version bytes.
std::string FormatFirmwareVersion(uint32_t version);
