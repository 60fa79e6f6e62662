#pragma once
// The product's model catalogue, and a field simulator on a pseudo-terminal in strict session mode,
// for the field-job tests. The simulator and the client share one fake clock, so the pauses the
// client keeps cost no real time and the simulator still sees them.
#include "Clock.h"
#include "FieldSimulator.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "PortEnum.h"
#include "PtyServer.h"
#include "Scenario.h"
#include "peers/LogSandbox.h"

#include <gtest/gtest.h>
#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

inline void LoadProductModels()
{
    ModuleModels.Clear();
    std::ifstream in(JEK_SOURCE_DIR "/resources/bundle/modeltable.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto problems = ModuleModels.Load(text.str());
    ASSERT_TRUE(problems.empty()) << problems.front();
}

class FieldCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OfflineEditing = false;
        LoadProductModels();
    }
};

class FieldJobsTest : public FieldCatalogueTest {
protected:
    // A set at the address with one module of each object code.
    TModuleSet* AddSetOf(TModuleSets& into, uint8_t address, std::initializer_list<int32_t> objectCodes)
    {
        auto set = std::make_unique<TModuleSet>();
        set->Address = address;
        TModuleSet* added = into.AddSet(std::move(set));
        for (int32_t code : objectCodes) {
            auto module = std::make_unique<TModule>();
            module->InitFromModel(ModuleModels.FindByObjectCode(code), false);
            added->AddModule(std::move(module));
        }
        return added;
    }

    void SetUp() override
    {
        FieldCatalogueTest::SetUp();
        SetDefaultClock(&clock);
        // No Interface attached as far as "auto" can see.
        sysfs = log.Dir() / "sysfs";
        std::filesystem::create_directories(sysfs / "class" / "tty");
        SetSysfsRoot(sysfs.string());
    }
    void TearDown() override
    {
        server.reset();
        sim.reset();
        SetSysfsRoot("");
        SetDefaultClock(nullptr);
    }

    // A scenario as json (a template, so sources that never write one do not compile the json library).
    template <class Json, class = decltype(std::declval<const Json&>().dump())>
    void Start(const Json& scenario) { Start(fieldsim::ParseScenario(scenario.dump(), "test")); }
    void Start(fieldsim::Scenario scenario)
    {
        server.reset();
        sim = std::make_unique<fieldsim::FieldSimulator>(std::move(scenario), clock);
        sim->SetStrict(true);
        server = std::make_unique<fieldsim::PtyServer>(*sim, fieldsim::PtyServer::Options{});
        server->Start();
        port = server->SlavePath();
    }
    void Fault(const std::string& json) { sim->AddFault(fieldsim::ParseFault(json)); }

    // Requests the simulator saw outside the session they need, and pauses the client did not keep.
    void ExpectCleanLine()
    {
        const auto records = sim->Log();
        for (const auto& r : records)
            EXPECT_FALSE(r.sessionViolation) << fieldsim::FormatRecord(r);
        for (const auto& v : fieldsim::CheckGaps(records, 0))
            ADD_FAILURE() << fieldsim::FormatViolation(v);
    }

    peer::LogSandbox log;
    FakeClock clock{1'000'000};
    std::filesystem::path sysfs;
    std::unique_ptr<fieldsim::FieldSimulator> sim;
    std::unique_ptr<fieldsim::PtyServer> server;
    std::string port;
    TModuleSets project;
};
