// Feeds arbitrary bytes to the project file reader, with its bounds (size, sets, modules, encoding). What loads must save to a document that loads
// again, and from then on save to the same text (the first save may still drop what the reader
// ignores, such as labels a module kept from an earlier model). A document that fails must leave
// the project as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>

#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "NameText.h"
#include "ProjectFile.h"

namespace {

constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata_single;

const char* const kModelTable =
    "Type;ModelId;Name;ObjectCode;PickerOrder;Firmware\n"
    "21;2100;Interface;2100;-1;\n"
    "22;2200;Inputs;2200;1;\n"
    "30;3000;Generic command;3000;3;\n"
    "31;3100;Breaker command;3100;4;\n"
    "33;3300;Contacts and contactor;3300;6;\n"
    "34;3400;Pulse counter;3400;7;\n"
    "35;3500;Meter;3500;8;\n"
    "44;4400;Meter with transformers;4400;11;\n"
    "1000;10000;Breaker;6000;15;\n"
    "1011;10110;Breaker 1011;6011;17;\n";

std::string Saved(TModuleSets& project)
{
    pugi::xml_document document;
    project.SaveXml(document);
    std::ostringstream text;
    document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    return text.str();
}

// A project with something in it, so a failed load has something to spoil.
void Prefill(TModuleSets& project)
{
    auto set = std::make_unique<TModuleSet>();
    set->Name = "Before";
    set->Address = 7;
    TModuleSet* added = project.AddSet(std::move(set));
    auto module = std::make_unique<TModule>();
    module->InitFromModel(ModuleModels.FindByType(35), true);
    added->AddModule(std::move(module));
    project.InterfaceAddress = 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool loaded = [] {
        ModuleModels.Log = nullptr;
        ModuleModels.Load(kModelTable);
        return true;
    }();
    (void)loaded;

    TModuleSets project;
    Prefill(project);
    const std::string before = Saved(project);
    try {
        LoadProjectBytes(project, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xml");
    } catch (const std::runtime_error&) {
        if (Saved(project) != before)
            std::abort();  // a failed load changed the project
        return 0;
    }
    // What loads stays within what a project holds.
    if (project.Sets.size() > static_cast<size_t>(kMaxProjectSets))
        std::abort();
    size_t modules = 0;
    for (const auto& set : project.Sets)
        modules += set->Modules.size();
    if (modules > static_cast<size_t>(kMaxProjectModules))
        std::abort();
    // No name or label brings characters that break it.
    for (const auto& set : project.Sets) {
        if (HasNameBreakingCharacters(set->Name))
            std::abort();
        for (const auto& module : set->Modules)
            for (const auto& [key, text] : module->Labels)
                if (HasNameBreakingCharacters(text))
                    std::abort();
    }

    std::string text = Saved(project);
    std::string previous;
    for (int round = 0; round < 2; ++round) {
        pugi::xml_document again;
        if (!again.load_string(text.c_str(), kParseFlags))
            std::abort();  // the writer made malformed XML
        TModuleSets reloaded;
        try {
            reloaded.LoadXml(again);
        } catch (const std::runtime_error&) {
            std::abort();  // the writer's output does not load
        }
        previous = text;
        text = Saved(reloaded);
    }
    if (text != previous)
        std::abort();  // saving is not stable
    return 0;
}
