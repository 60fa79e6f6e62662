#include "FieldBench.h"

#include "Config.h"

#include <cstdlib>
#include <unistd.h>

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
    fieldsim::PtyServer::Options options;
    char dir[] = "/tmp/jek-bench-XXXXXX";
    if (::mkdtemp(dir)) {
        linkDir_ = dir;
        options.linkPath = linkDir_ + "/line";
    }
    server_ = std::make_unique<fieldsim::PtyServer>(*simulator_, options);
    server_->Start();
    portPath_ = options.linkPath.empty() ? server_->SlavePath() : options.linkPath;
    savedPort_ = Preferences.ComPort;
    Preferences.ComPort = portPath_;
}

FieldBench::~FieldBench()
{
    Preferences.ComPort = savedPort_;
    server_.reset();
    if (!linkDir_.empty())
        ::rmdir(linkDir_.c_str());
}

void FieldBench::Silence()
{
    fieldsim::FaultRule silence;
    silence.kind = fieldsim::FaultKind::Silence;
    silence.times = 0;
    simulator_->AddFault(silence);
}
