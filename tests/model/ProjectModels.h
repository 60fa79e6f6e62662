#pragma once
// The model catalogue that the project tests share: one model per model type they use, loaded into
// the program-wide catalogue (each test program is its own process).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"

inline void LoadProjectModels()
{
    ModuleModels.Clear();
    std::ifstream in(JEK_FIXTURES "/project-models.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto problems = ModuleModels.Load(text.str());
    ASSERT_TRUE(problems.empty()) << problems.front();
}

inline TModuleModel* ModelOfType(int32_t type)
{
    TModuleModel* model = ModuleModels.FindByType(type);
    EXPECT_NE(model, nullptr) << "no model of type " << type;
    return model;
}

inline std::unique_ptr<TModule> NewModule(int32_t type, bool defaults = false)
{
    auto module = std::make_unique<TModule>();
    module->InitFromModel(ModelOfType(type), defaults);
    return module;
}

// A module of the model type, added to the set.
inline TModule* AddModuleOf(TModuleSet* set, int32_t type, bool defaults = false)
{
    return set->AddModule(NewModule(type, defaults));
}

// A set with modules of the given types, added to the project: the one builder of test projects.
inline TModuleSet* AddSetOf(TModuleSets& project, uint8_t address, const std::string& name,
                            const std::vector<int32_t>& types = {}, bool defaults = false)
{
    auto set = std::make_unique<TModuleSet>();
    set->Address = address;
    set->Name = name;
    TModuleSet* added = project.AddSet(std::move(set));
    for (int32_t type : types)
        AddModuleOf(added, type, defaults);
    return added;
}

inline TModulesLink* Link(TModuleSets& project, TModule* trigger, TModule* action)
{
    auto link = std::make_unique<TModulesLink>();
    link->Trigger = trigger;
    link->Action = action;
    return project.AddLink(std::move(link));
}

// Keeps the offline flag and the catalogue as each test expects them.
class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OfflineEditing = false;
        LoadProjectModels();
    }
    void TearDown() override { OfflineEditing = false; }
};
