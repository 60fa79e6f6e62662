#pragma once
// Writing the project into the field (EXPORT TO FIELD) and switching a module's diagnostic LED
// (LIGHT DIAGNOSTIC LED). Both are members of TModuleSets; this header names the steps by which
// the export reports its first failure.
#include <cstdint>
#include <vector>

class TModule;
class TModuleSets;
struct TFieldStructure;

// The group names could not be written to their holder; the low half is the client's code.
constexpr uint16_t kExportStepGroupNames = 1;
// A persistent variable of a matched module could not be written; the low half is its write result.
constexpr uint16_t kExportStepModules = 2;
// A project module matched a field module that another project module had already written; it was
// left out (code 0).
constexpr uint16_t kExportStepDuplicate = 3;
// A project module matched no field entry, so nothing of it was written (code 0).
constexpr uint16_t kExportStepUnmatched = 4;

// What an export would write: the project modules that match a field entry (each entry once) and
// their persistent settings that apply.
struct TExportSize {
    uint32_t Modules = 0;
    uint32_t Settings = 0;
};
TExportSize ExportSize(const TModuleSets& project, const TFieldStructure& structure);
// After an export: the matched modules of which a setting was not written, in project order.
std::vector<const TModule*> ModulesNotWrittenWhole(const TModuleSets& project, const TFieldStructure& structure);
