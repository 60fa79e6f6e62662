#pragma once
// The field simulator in the test's own process for page tests: a scenario of
// tools/fieldsim/scenarios (or one given whole) on a pseudo-terminal, the program's preferred port
// pointed at it for the bench's life. With a clock the simulator's moving values stand still until
// the clock moves (a fake clock); faults are added while it runs.
// Make it once the shell has started: the start sequence reads the user's preferred port.
// The simulator and the product both have a ModelTypes.h: a target that includes this names the
// project's source folder as an include folder, and the simulator's headers are taken by path.
#include <memory>
#include <string>

#include "tools/fieldsim/FieldSimulator.h"
#include "tools/fieldsim/PtyServer.h"
#include "tools/fieldsim/Scenario.h"

class Clock;

class FieldBench {
public:
    // A scenario file of tools/fieldsim/scenarios by its name ("small.json").
    explicit FieldBench(const std::string& scenarioName);
    FieldBench(const std::string& scenarioName, Clock& clock);
    explicit FieldBench(fieldsim::Scenario scenario);
    FieldBench(fieldsim::Scenario scenario, Clock& clock);
    // A line paced at 38400 baud, as the real one: every byte takes its time.
    struct Paced {};
    FieldBench(fieldsim::Scenario scenario, Paced);
    // Paced, its moving values on the given clock (the line's pace keeps to real time).
    FieldBench(fieldsim::Scenario scenario, Clock& clock, Paced);
    ~FieldBench();
    FieldBench(const FieldBench&) = delete;
    FieldBench& operator=(const FieldBench&) = delete;

    static fieldsim::Scenario Load(const std::string& scenarioName);

    fieldsim::FieldSimulator& Simulator() { return *simulator_; }
    // The path the program opens: a link of the bench's own to the pseudo-terminal. When the port
    // vanishes its number is free, and another process's new terminal may take it; the link goes.
    const std::string& SlavePath() const { return portPath_; }
    void AddFault(const fieldsim::FaultRule& fault) { simulator_->AddFault(fault); }
    // Every request from now on goes unanswered (a module or the Interface gone silent).
    void Silence();
    // The simulator's terminal closed (the program's port vanishes) and a new one opened on the same
    // path, as when the simulator is killed and started again on its link.
    void Restart();
    // From now on until the bench goes, the program's serial time-outs count on a clock that moves
    // only while the simulator has handled every request it was sent: a request left unanswered
    // times out after a few looks instead of real milliseconds, and a slow answer on a loaded
    // machine is never cut short.
    void CountTimeOutsOnTheLine();

private:
    void Start(bool paced = false);
    // The test fails on any request the program sent outside its session or before its pause was
    // over: the simulator left them unanswered, as the field would.
    void ExpectOrderlyLine() const;
    std::unique_ptr<fieldsim::FieldSimulator> simulator_;
    std::unique_ptr<fieldsim::PtyServer> server_;
    std::string savedPort_;
    std::string linkDir_;
    std::string portPath_;
    bool lineClock_ = false;
    Clock* lineTime_ = nullptr;  // the line's clock, kept through a restart
};
