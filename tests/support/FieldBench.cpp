#include "FieldBench.h"

#include "Config.h"

fieldsim::Scenario FieldBench::Load(const std::string& scenarioName)
{
    return fieldsim::LoadScenarioFile(std::string(JEK_SOURCE_DIR) + "/tools/fieldsim/scenarios/" + scenarioName);
}

FieldBench::FieldBench(const std::string& scenarioName) : FieldBench(Load(scenarioName)) {}

FieldBench::FieldBench(const std::string& scenarioName, Clock& clock) : FieldBench(Load(scenarioName), clock) {}

FieldBench::FieldBench(fieldsim::Scenario scenario)
    : simulator_(std::make_unique<fieldsim::FieldSimulator>(std::move(scenario)))
{
    Start();
}

FieldBench::FieldBench(fieldsim::Scenario scenario, Clock& clock)
    : simulator_(std::make_unique<fieldsim::FieldSimulator>(std::move(scenario), clock))
{
    Start();
}

void FieldBench::Start()
{
    server_ = std::make_unique<fieldsim::PtyServer>(*simulator_, fieldsim::PtyServer::Options{});
    server_->Start();
    savedPort_ = Preferences.ComPort;
    Preferences.ComPort = server_->SlavePath();
}

FieldBench::~FieldBench()
{
    Preferences.ComPort = savedPort_;
    server_.reset();
}

void FieldBench::Silence()
{
    fieldsim::FaultRule silence;
    silence.kind = fieldsim::FaultKind::Silence;
    silence.times = 0;
    simulator_->AddFault(silence);
}
