// The modules page online: the editors filled from what the live loop read from the field
// simulator, and every save written through the loop's pending-write slot in the editors' order;
// a write the field refuses stops the save with its name, the writes before it stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "BusyWait.h"
#include "Clock.h"
#include "CommThread.h"
#include "Config.h"
#include "EventLoop.h"
#include "FieldBench.h"
#include "FieldStructure.h"
#include "LocaleFolder.h"
#include "ModuleSetsForm.h"
#include "ModulesSupport.h"
#include "PageFrame.h"
#include "Rtu.h"
#include "SceneDriver.h"
#include "VariablesLoop.h"
#include "vg_animation.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_layouts.h"
#include "vg_messagepopup.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_textbox.h"

namespace {

// Where a test's fake clock starts: well behind the system clock, as on a machine up for long. The
// test goes back to the system clock while the window's timers and animations still hold deadlines
// set on the fake one; on a machine booted minutes before, a fake clock at a fixed 1000 s was ahead
// of the system's and those deadlines were minutes away (a message box that never came).
int64_t FakeStartMs()
{
    return std::min<int64_t>(1'000'000, SystemClock().MonotonicMs() / 2);
}

struct Write {
    uint8_t slave;
    uint16_t address;
    uint16_t value;
    bool operator==(const Write&) const = default;
};

// The register writes (functions 6 and 16, first register) the simulator answered, in order.
std::vector<Write> Writes(const std::vector<fieldsim::RequestRecord>& log)
{
    std::vector<Write> w;
    for (const auto& r : log) {
        if (r.failed || r.request.size() < 6)
            continue;
        const uint16_t address = uint16_t(r.request[2] << 8 | r.request[3]);
        if (r.function == 6)
            w.push_back({r.slave, address, uint16_t(r.request[4] << 8 | r.request[5])});
        else if (r.function == 16 && r.request.size() >= 9)
            w.push_back({r.slave, address, uint16_t(r.request[7] << 8 | r.request[8])});
    }
    return w;
}

class ModulesOnline : public ModulesFixture {
protected:
    int WatchdogSeconds() const override { return 300; }
    bool ProductModels() const override { return true; }
    // Waits until the loop has read every named variable of the module.
    // Values read after the page was shown are not in its editor.
    testing::AssertionResult ReadByLoop(TModule* m, std::initializer_list<const char*> names)
    {
        freshlyFilled = false;
        auto allRead = [&] {
            for (const char* n : names)
                if (!V(m, n).Snapshot().Valid)
                    return false;
            return true;
        };
        // Bounded in real time: on a fake clock the window's loop jumps time to its next timer, and a
        // bound counted there could run out before a loaded machine's loop had asked the field.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool read = allRead();
        while (!read && std::chrono::steady_clock::now() < end) {
            read = gui::WaitFor(allRead, 50);
            if (!read)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (read)
            return testing::AssertionSuccess();
        auto failure = testing::AssertionFailure();
        for (const char* n : names) {
            const TVariableSnapshot s = V(m, n).Snapshot();
            if (!s.Valid)
                failure << n << ": read status " << s.ReadStatus << ", result " << s.ReadResult << "; ";
        }
        return failure;
    }
    // On the module-sets page (shown online, listing the set): the set's row clicked, then Modules.
    void ThroughSets(TModuleSet* set)
    {
        TModuleSetsForm* sets = ModuleSetsFormInstance();
        ASSERT_NE(sets, nullptr);
        ASSERT_EQ(MainForm->CurrentPage, sets);
        ASSERT_TRUE(hands::ClickRow(*sets->vgScene, *hands::Named<TvgListBox>(*sets->vgScene, "ListBox"), set->Name));
        ASSERT_EQ(sets->SelectedSet(), set);
        WaitForRest();
        ASSERT_TRUE(gui::ClickObject(*sets->vgScene, "ModulesButton"));
        gui::Settle();
        ASSERT_EQ(MainForm->CurrentPage, page);
        ASSERT_EQ(page->ModuleSet(), set);
        ASSERT_TRUE(page->Online());
        freshlyFilled = true;
    }
};

TEST_F(ModulesOnline, InputsOutputsMeasureAndLoadSheddingThroughTheLoop)
{
    FieldBench bench("editors.json");
    TModuleSet* inputsSet = AddSetOf(ModuleSets, 1, "Inputs", {22}, true);
    TModuleSet* board = AddSetOf(ModuleSets, 17, "Board", {44, 30}, true);
    // Online nothing is known before the loop reads it.
    for (TModuleSet* s : {inputsSet, board})
        for (auto& m : s->Modules)
            for (auto& v : m->Variables)
                v->Valid = false;
    TModule* inputs = inputsSet->Modules[0].get();
    TModule* meter = board->FindByType(44);
    TModule* command = board->FindByType(30);

    // As a user comes: the module-sets page online (it starts the loop), the set chosen there, Modules.
    TModuleSetsForm* sets = ModuleSetsFormInstance();
    ASSERT_NE(sets, nullptr);
    auto throughSets = [this](TModuleSet* set) { ThroughSets(set); };
    ShellPages.ShowModuleSets(true);
    gui::Settle();
    ASSERT_TRUE(ModuleSets.LoopRunning());

    // Input 2 set to OFF: the value under mask 0x11, the module's other bits kept. The set is opened
    // once the loop has read it (its row shows it answering), so the editor shows the field's values.
    ASSERT_TRUE(ReadByLoop(inputs, {"Options 1", "Options 2", "Options 3"}));
    throughSets(inputsSet);
    Select(inputs);
    EXPECT_TRUE(Named<TvgRadioButton>("Gi2ActiveStateOnRadioButton")->IsChecked());
    EXPECT_FALSE(Named<TvgPathButton>("AddButton")->Enabled());
    EXPECT_FALSE(Named<TvgPathButton>("DeleteButton")->Enabled());
    Click("AdvancedButton");
    Click("GiInput2TabItem");
    Click("Gi2ActiveStateOffRadioButton");
    EXPECT_TRUE(Named<TvgRadioButton>("Gi2ActiveStateOffRadioButton")->IsChecked());
    bench.Simulator().ClearLog();
    const int waits = BusyWaitsBegun();
    Click("SaveButton");
    EXPECT_EQ(BusyWaitsBegun() - waits, 1) << "one busy wait for the save's three writes";
    const std::vector<Write> inputWrites = Writes(bench.Simulator().Log());
    ASSERT_EQ(inputWrites.size(), 3u);
    EXPECT_EQ(inputWrites[0], (Write{1, 0x1001, 0x15}));
    EXPECT_EQ(inputWrites[1], (Write{1, 0x1004, 0x35})) << "0x24 with bits 0 and 4 set";
    EXPECT_EQ(inputWrites[2], (Write{1, 0x1007, 0x10}));
    EXPECT_EQ(pageframe::Hint(*page), "Module saved");

    // Outputs interlocked from output 1: both option words get bit 3. Back on the module-sets page,
    // the other set.
    Click("BackButton");
    gui::Settle();
    ASSERT_EQ(MainForm->CurrentPage, sets);
    ASSERT_TRUE(ModuleSets.LoopRunning()) << "the loop goes on";
    throughSets(board);
    ASSERT_TRUE(
        ReadByLoop(command, {"Options 1", "Options 2", "Time 1", "Delay 1", "Time 2", "Delay 2", "Map position 1"}));
    ASSERT_TRUE(ReadByLoop(meter, {"Options", "CT Ratio", "Measure Ev1"}));
    Select(command);
    Click("AdvancedButton");
    Click("Gc1InterlockedCheckBox");
    EXPECT_TRUE(Named<TvgCheckBox>("Gc1InterlockedCheckBox")->IsChecked());
    EXPECT_TRUE(Named<TvgCheckBox>("Gc2InterlockedCheckBox")->IsChecked());
    bench.Simulator().ClearLog();
    Click("SaveButton");
    const std::vector<Write> outputWrites = Writes(bench.Simulator().Log());
    ASSERT_GE(outputWrites.size(), 2u);
    EXPECT_EQ(outputWrites[0], (Write{17, 0x1101, 0x09}));
    EXPECT_NE(std::find(outputWrites.begin(), outputWrites.end(), Write{17, 0x1106, 0x09}), outputWrites.end());

    // CT ratio "0" saved as 1; load shedding switched on writes the meter's event, then the map.
    Select(meter);
    EXPECT_EQ(Named<TvgTextBox>("MsCtRatioTextBox")->Text(), "200");
    EXPECT_EQ(Named<TvgStringComboBox>("MsNetwork1Ph3PhComboBox")->ItemIndex(), 2);
    ASSERT_TRUE(Named<TvgLayout>("LoadSheddingLayout")->Visible());
    EXPECT_FALSE(Named<TvgLayout>("LoadSheddingDataLayout")->Visible());
    Type("MsCtRatioTextBox", "0");
    Click("SettingsButton");
    Click("LoadSheddingEnableButton");
    bench.Simulator().ClearLog();
    ClickSave();
    const std::vector<Write> measureWrites = Writes(bench.Simulator().Log());
    ASSERT_GE(measureWrites.size(), 3u);
    EXPECT_EQ(measureWrites[0], (Write{17, 0x5001, 1}));
    EXPECT_EQ(measureWrites[1], (Write{17, 0x500D, 0x502A}));
    EXPECT_EQ(measureWrites[2], (Write{17, 0x1100, 0x5000}));
    for (const Write& w : measureWrites)
        EXPECT_NE(w.address, 0x5000) << "network and supply unchanged: no Options";

    // Read back after selecting the module again.
    Select(command);
    EXPECT_TRUE(Named<TvgCheckBox>("Gc1InterlockedCheckBox")->IsChecked());
    EXPECT_TRUE(Named<TvgCheckBox>("Gc2InterlockedCheckBox")->IsChecked());
    Select(meter);
    EXPECT_EQ(Named<TvgTextBox>("MsCtRatioTextBox")->Text(), "1");
    EXPECT_TRUE(Named<TvgLayout>("LoadSheddingDataLayout")->Visible());
    EXPECT_EQ(page->LoadSheddingWasOn(), 1);
    // The inputs' set holds one module: back on the module-sets page, the set opened again.
    Click("BackButton");
    gui::Settle();
    ASSERT_EQ(MainForm->CurrentPage, sets);
    throughSets(inputsSet);
    Select(inputs);
    EXPECT_TRUE(Named<TvgRadioButton>("Gi1ActiveStateOffRadioButton")->IsChecked()) << "0x15";
    EXPECT_TRUE(Named<TvgRadioButton>("Gi2ActiveStateOffRadioButton")->IsChecked()) << "0x35";
    EXPECT_TRUE(Named<TvgRadioButton>("Gi3ActiveStateOnRadioButton")->IsChecked()) << "0x10";
}

TEST_F(ModulesOnline, ARefusedWriteStopsTheSaveAndNamesIt)
{
    FieldBench bench("editors.json");
    TModuleSet* board = AddSetOf(ModuleSets, 17, "Board", {44, 30}, true);
    for (auto& m : board->Modules)
        for (auto& v : m->Variables)
            v->Valid = false;
    TModule* meter = board->FindByType(44);
    TModule* command = board->FindByType(30);
    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .Port = Preferences.ComPort}));
    Open(board, true);
    ASSERT_TRUE(ReadByLoop(command, {"Map position 1"}));
    ASSERT_TRUE(ReadByLoop(meter, {"Options", "CT Ratio", "Measure Ev1"}));
    Select(meter);
    Click("AdvancedButton");
    Type("MsCtRatioTextBox", "300");
    Click("SettingsButton");
    Click("LoadSheddingEnableButton");

    // The module refuses the second write of the save, every try of it.
    fieldsim::FaultRule refuse;
    refuse.kind = fieldsim::FaultKind::Exception;
    refuse.slave = 17;
    refuse.function = 16;
    refuse.occurrence = 2;
    refuse.times = 0;
    refuse.value = 4;
    bench.AddFault(refuse);
    bench.Simulator().ClearLog();
    std::string message;
    OnDialog([&](TvgMessagePopup* popup) {
        message = MessageOf(popup);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
    });
    Click("SaveButton");
    EXPECT_NE(message.find("Unable to write Measure Ev1 to the module.\n\n" + meter->DisplayName() +
                           " at address 17 refused the request."),
              std::string::npos)
        << message;
    const std::vector<Write> writes = Writes(bench.Simulator().Log());
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes[0], (Write{17, 0x5001, 300})) << "the store before the failure stays";
    EXPECT_EQ(page->LoadSheddingWasOn(), 0) << "load shedding never reached the module";
    for (const Write& w : writes)
        EXPECT_NE(w.address, 0x1100) << "nothing after the failure";
    EXPECT_TRUE(Named<TvgPathButton>("SaveButton")->Enabled()) << "a failed save leaves Save on";
    EXPECT_NE(pageframe::Hint(*page), "Module saved");
}

// The loop's thread holds the clock it started with: a case on a fake clock stops the loop before
// its clock goes, whatever the case's outcome (an ASSERT leaves early).
struct StopLoopFirst {
    ~StopLoopFirst()
    {
        ModuleSets.StopVariablesLoop();
        SetDefaultClock(nullptr);
    }
};

// While a save waits, the window's loop is kept turning: idle, a loop on the fake clock jumps it to
// the busy indicator's next tick, hundreds of times a second. So the clock moves only with the waits
// of the save and of the live loop, each a millisecond of real time, and what it shows afterwards is
// what the save's bound saw.
struct KeepTurning {
    void operator()() const
    {
        if (BusyDepth() == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        TEventLoop::Instance().Post(KeepTurning{});
    }
};

// The field goes silent before Save: the save fails with the variable's name, reported by the loop
// and not by the bound, long before the bound on the clock it is counted on.
// The line keeps its own time: the fake clock moves with every thread's waits, also while a request
// is still on its way to the simulator, which would stamp it late by that much and then find the
// next one too soon. On the line's clock nothing moves while a request is in flight.
TEST_F(ModulesOnline, SilenceFailsTheSaveWithinTheBound)
{
    FieldBench bench("editors.json");
    TModuleSet* inputsSet = AddSetOf(ModuleSets, 1, "Inputs", {22}, true);
    TModule* inputs = inputsSet->Modules[0].get();
    for (auto& v : inputs->Variables)
        v->Valid = false;
    FakeClock clock{FakeStartMs()};
    SetDefaultClock(&clock);
    bench.CountTimeOutsOnTheLine();
    StopLoopFirst stopFirst;
    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .Port = Preferences.ComPort}));
    // As the module-sets page starts the loop: every set's configuration read, then the set opened.
    ModuleSets.SetPollFocus(nullptr, 256);
    ASSERT_TRUE(ReadByLoop(inputs, {"Options 1", "Options 2", "Options 3"}));
    Open(inputsSet, true);
    Select(inputs);
    Click("AdvancedButton");
    Click("Gi1ActiveStateOnRadioButton");
    ASSERT_TRUE(Named<TvgRadioButton>("Gi1ActiveStateOnRadioButton")->IsChecked());
    bench.Silence();
    // Clicked at once after the probe is set: a probe waiting in the window's loop holds the fake
    // clock, so an animation started meanwhile would never end.
    WaitForRest();
    int busySeen = 0;
    gui::When([] { return BusyDepth() > 0; },
              [&] {
                  ++busySeen;
                  KeepTurning{}();
              });
    std::string message;
    OnDialog([&](TvgMessagePopup* popup) {
        message = MessageOf(popup);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
    });
    const int64_t before = clock.Elapsed();
    ASSERT_TRUE(gui::ClickObject(*page->vgScene, "SaveButton"));
    const int64_t waited = clock.Elapsed() - before;
    ModuleSets.StopVariablesLoop();
    SetDefaultClock(nullptr);
    EXPECT_NE(message.find("Unable to write Options 1 to the module.\n\n" + inputs->DisplayName() +
                           " at address 1 does not answer."),
              std::string::npos)
        << message;
    EXPECT_EQ(busySeen, 1) << "the window kept turning during the wait";
    EXPECT_LT(waited, kSlotWriteTimeoutMs);
    EXPECT_NE(V(inputs, "Options 1").WriteResult, kMbLoopTimeout) << "the loop reported the silence, not the bound";
    EXPECT_EQ(V(inputs, "Options 1").WriteStatus, 2);
    EXPECT_TRUE(Named<TvgPathButton>("SaveButton")->Enabled());
    EXPECT_TRUE(Named<TvgRadioButton>("Gi1ActiveStateOnRadioButton")->IsChecked()) << "the user's choice kept";
    if (MainForm->CurrentPage == page)
        MainForm->ShowMenu();
}

// Holding registers of the simulated field, asked directly (not through the program's client).
std::vector<uint16_t> Holding(fieldsim::FieldSimulator& sim, uint8_t slave, uint16_t start, uint16_t count)
{
    // Read past the line: the test's look must not take the program's place on it.
    return sim.HoldingRegisters(slave, start, count);
}

// What the project's variable puts into its registers, as the export writes it.
std::vector<uint16_t> Encoded(const TVariable& v)
{
    TVariable probe = v;
    probe.ValueToWrite = probe.Value;
    uint16_t words[4] = {};
    const int n = probe.EncodeRegisters(words);
    return std::vector<uint16_t>(words, words + std::max(n, 0));
}

// Values the loop has not read are not written, to the field nor into the project, unless the
// user changed their controls. The modules sit in sets the loop does not walk, so nothing of them is
// read behind the test's back; the test marks read what the loop would have read. The loop walks
// another set and so serves the page's writes, which reach the modules' groups in the field.
// Offline, a module of each editor type added on the page, edited as a user does it, saved, then
// exported: every persistent register the export writes holds the project's value, and the edited
// ones differ from what the field held before.
TEST_F(ModulesOnline, OfflineEditsExportedToTheField)
{
    testlocale::UserLocale locale("C");
    FieldBench bench("editors.json");
    TModuleSet* inputsSet = AddSetOf(ModuleSets, 1, "Set 1");
    TModuleSet* board = AddSetOf(ModuleSets, 17, "Set 17");
    TModuleSet* breakerSet = AddSetOf(ModuleSets, 10, "Set 10");
    TModuleSet* contactorSet = AddSetOf(ModuleSets, 12, "Set 12");
    TModuleSet* pulseSet = AddSetOf(ModuleSets, 13, "Set 13");
    TModuleSet* contactsSet = AddSetOf(ModuleSets, 16, "Set 16");
    // Each module added through Add, its model picked, Save; its editor is then shown.
    auto added = [this](TModuleSet* set, int32_t type) {
        TModule* m = nullptr;
        if (page->ModuleSet() != set || MainForm->CurrentPage != page)
            Open(set);
        AddThroughPopup(type);
        m = set->FindByType(type);
        EXPECT_NE(m, nullptr) << type;
        return m;
    };
    TModule* meter = added(board, 44);
    TModule* command = added(board, 30);
    command->DipSwitches = 255;  // as the field reports it: load shedding offered beside it
    TModule* inputs = added(inputsSet, 22);
    ASSERT_TRUE(meter && command && inputs);

    Select(inputs);
    Click("AdvancedButton");
    Click("GiInput2TabItem");
    Click("Gi2ActiveStateOffRadioButton");
    ClickSave();

    Open(board);
    Select(command);
    Click("AdvancedButton");
    Click("Gc1InterlockedCheckBox");
    Type("Gc1DelaySpinBox", "2.5");
    ClickSave();
    Select(meter);
    Type("MsCtRatioTextBox", "300");
    Click("SettingsButton");
    Click("LoadSheddingEnableButton");
    Type("LsThresholdTextBox", "40.5");
    Type("LsDelaySpinBox", "7");
    Type("LsHysteresisSpinBox", "2.5");
    ClickSave();

    TModule* breaker = added(breakerSet, 31);
    ASSERT_NE(breaker, nullptr);
    Select(breaker);
    Click("AdvancedButton");
    Click("BcCloseTabItem");
    Type("BcCActivationTimeSpinBox", "1.5");
    Type("BcCDelaySpinBox", "4");
    ClickSave();

    TModule* contactor = added(contactorSet, 33);
    ASSERT_NE(contactor, nullptr);
    Select(contactor);
    Click("AdvancedButton");
    Type("CcsDelaySpinBox", "3");
    // From one contact to two; the second is named and made N.C.
    ASSERT_EQ(Named<TvgTabControl>("ContactorStateTabControl")->Tag, 1);
    Click("CcsContactAddButton");
    Type("Ccs2NameTextBox", "Fan");
    Click("Ccs2NormalStateClosedRadioButton");
    ClickSave();

    TModule* contacts = added(contactsSet, 37);
    ASSERT_NE(contacts, nullptr);
    Select(contacts);
    Click("AdvancedButton");
    ASSERT_EQ(Named<TvgTabControl>("ContactorStateTabControl")->Tag, 1);
    Click("CcsContactAddButton");
    Click("CcsContactAddButton");
    Click("CcsContact2TabItem");
    Click("Ccs2NormalStateClosedRadioButton");
    ClickSave();

    TModule* pulse = added(pulseSet, 34);
    ASSERT_NE(pulse, nullptr);
    Select(pulse);
    Click("AdvancedButton");
    Click("PcInput3TabItem");
    Type("Pc3WeightTextBox", "2.5");
    EXPECT_TRUE(Pick("Pc3UnitComboBox", 9));
    ClickSave();

    ASSERT_EQ(V(inputs, "Options 2").AsUInt(0x11), 0x11u);
    ASSERT_EQ(V(command, "Options 1").AsUInt(0x08), 0x08u);
    ASSERT_EQ(V(meter, "CT Ratio").AsUInt(), 300u);
    ASSERT_EQ(V(meter, "Measure Ev1").AsUInt(), 0x502Au);
    ASSERT_EQ(V(command, "Map position 1").AsUInt(), 0x5000u);
    ASSERT_DOUBLE_EQ(V(meter, "Threshold Ev1").AsFloat(), 41);
    ASSERT_EQ(V(contactor, "Contacts").AsInt(), 2);
    ASSERT_EQ(V(contactor, "Options 2").AsUInt(), 1u);
    ASSERT_EQ(contactor->GetLabel("Contact 2 Tag"), "Fan");
    ASSERT_EQ(V(contacts, "Contacts").AsInt(), 3);
    ASSERT_EQ(V(contacts, "Options 2").AsUInt(), 1u);
    ASSERT_DOUBLE_EQ(V(pulse, "Weight 3").AsFloat(), 2.5);
    ASSERT_EQ(V(pulse, "Unit 3").AsUInt(), 9u);

    fieldsim::FieldSimulator& sim = bench.Simulator();
    const struct {
        TModule* module;
        std::vector<const char*> edited;
    } modules[] = {
        {inputs, {"Options 2"}},
        {command, {"Options 1", "Options 2", "Delay 1", "Delay 2", "Map position 1"}},
        {meter, {"CT Ratio", "Measure Ev1", "Threshold Ev1", "Delay Ev1", "Hysteresis Ev1", "Options Ev1"}},
        {breaker, {"Time Close", "Delay Close"}},
        {contactor, {"Delay", "Contacts"}},  // its contact 2 was N.C. in the field already
        {contacts, {"Contacts", "Options 2"}},
        {pulse, {"Weight 3", "Unit 3"}},
    };
    auto held = [&sim](const TModule* m, const TVariable& v) {
        return Holding(sim, m->GroupAddress(), v.Descriptor->Register,
                       uint16_t(RegisterCount(v.Descriptor->DataFormat)));
    };
    for (const auto& c : modules)
        for (const char* name : c.edited)
            EXPECT_NE(held(c.module, V(c.module, name)), Encoded(V(c.module, name)))
                << c.module->ModelType() << " " << name << ": the field held it before the export";

    const uint32_t inField = uint32_t(FieldBench::Load("editors.json").modules.size()) + 1;  // and the Interface
    TFieldStructure structure;
    ASSERT_EQ(ModuleSets.ReadFieldStructure(structure, bench.SlavePath()), 0u);
    ASSERT_EQ(structure.Count(), inField);
    // This failed now and then in whole runs only (0x40000, a module without a match in a structure
    // that listed the whole field): the communication log says which module.
    const uint32_t exported = ModuleSets.ExportToField(structure, bench.SlavePath());
    if (exported != 0u) {
        for (const auto& file : std::filesystem::recursive_directory_iterator(dir)) {
            if (file.path().filename().string().rfind("JekCfg_comm_", 0) != 0)
                continue;
            std::ifstream in(file.path());
            for (std::string line; std::getline(in, line);)
                if (line.find("not written") != std::string::npos || line.find("ERROR") != std::string::npos)
                    ADD_FAILURE() << line;
        }
    }
    ASSERT_EQ(exported, 0u);
    for (const auto& c : modules) {
        int compared = 0;
        for (const auto& v : c.module->Variables) {
            if (!(v->Descriptor->Flags & kFlagPersistent) || !c.module->IsVariableUsed(v.get()) ||
                v->WriteFunction != 16)
                continue;
            EXPECT_EQ(held(c.module, *v), Encoded(*v))
                << c.module->ModelType() << " " << v->Name() << " at 0x" << std::hex << v->Descriptor->Register;
            ++compared;
        }
        EXPECT_GE(compared, static_cast<int>(c.edited.size())) << c.module->ModelType();
    }
    EXPECT_EQ(Holding(sim, 1, 0x1004, 1).at(0) & 0x11, 0x11);
    EXPECT_EQ(Holding(sim, 17, 0x1106, 1).at(0) & 0x08, 0x08);
    EXPECT_EQ(Holding(sim, 17, 0x5001, 1).at(0), 300);
    EXPECT_EQ(Holding(sim, 17, 0x500D, 1).at(0), 0x502A);
    EXPECT_EQ(Holding(sim, 17, 0x1100, 1).at(0), 0x5000);
}

// A set with a module that does not answer (the set's status 2) is not editable online: the states,
// the activations, the interlock and the delays are off, and a time box follows only its activation.
// The save writes the shown time of the enabled box and keeps the disabled delay in the project only.
// The contactor beside it keeps its contacts' tabs and buttons off.
// The loop alive but never taking the write: the save gives up after the slot's bound, counted on a
// fake clock, with the variable's name; the slot is free again.
TEST_F(ModulesOnline, TheSlotsBoundEndsASaveTheLoopNeverServes)
{
    // Made before the bench, so it outlives the simulator, which may have taken it as its clock.
    FakeClock clock{FakeStartMs()};
    FieldBench bench("editors.json");
    // A set that belongs to the project without being in its list: the loop never walks it, so
    // nothing serves the slot for its modules.
    TModuleSet orphan;
    orphan.Project = &ModuleSets;
    orphan.Address = 1;
    orphan.Name = "Orphan";
    {
        auto m = std::make_unique<TModule>();
        m->InitFromModel(ModuleModels.FindByType(22), true);
        orphan.AddModule(std::move(m));
    }
    TModule* inputs = orphan.Modules[0].get();
    SetDefaultClock(&clock);
    StopLoopFirst stopFirst;
    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .Port = Preferences.ComPort}));
    Open(&orphan, true);
    Select(inputs);
    // Set from here: the orphan set never answered, so its editor is not editable by hand.
    Named<TvgRadioButton>("Gi1ActiveStateOffRadioButton")->SetIsChecked(true);
    std::string message;
    OnDialog([&](TvgMessagePopup* popup) {
        message = MessageOf(popup);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
    });
    // The save's waits pass in real time too: the bound comes when the test moves the clock on.
    gui::When([] { return BusyDepth() > 0; }, [&] { clock.Advance(kSlotWriteTimeoutMs); });
    Click("SaveButton");
    const int64_t waited = clock.Elapsed();
    ModuleSets.StopVariablesLoop();
    SetDefaultClock(nullptr);
    EXPECT_NE(message.find("Unable to write Options 1 to the module."), std::string::npos) << message;
    EXPECT_GE(waited, kSlotWriteTimeoutMs);
    EXPECT_EQ(V(inputs, "Options 1").WriteResult, kMbLoopTimeout);
    EXPECT_EQ(ModuleSets.PendingWrite.load(), nullptr) << "the write withdrawn";
    EXPECT_TRUE(Named<TvgPathButton>("SaveButton")->Enabled());
    EXPECT_TRUE(Named<TvgRadioButton>("Gi1ActiveStateOffRadioButton")->IsChecked()) << "the user's choice kept";
    if (MainForm->CurrentPage == page)
        MainForm->ShowMenu();
}

// The port vanishes while a save waits: the save fails with the variable's name, reported by the
// loop (its next pass fails the waiting write on the closed port) and not by the bound, long before
// the bound on the fake clock; the editor keeps what the user chose, Save stays on, and Back asks
// about the unsaved changes and leaves as ever. With the port gone the loop waits for the clock
// between its tries to reopen it, so the clock moves only with the save's and the loop's waits.
TEST_F(ModulesOnline, AVanishedPortMidSaveFailsAndBackStillWorks)
{
    auto bench = std::make_unique<FieldBench>("editors.json");
    TModuleSet* inputsSet = AddSetOf(ModuleSets, 1, "Inputs", {22}, true);
    TModule* inputs = inputsSet->Modules[0].get();
    for (auto& v : inputs->Variables)
        v->Valid = false;
    FakeClock clock{FakeStartMs()};
    SetDefaultClock(&clock);
    StopLoopFirst stopFirst;
    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .Port = Preferences.ComPort}));
    // As the module-sets page starts the loop: every set's configuration read, then the set opened.
    ModuleSets.SetPollFocus(nullptr, 256);
    ASSERT_TRUE(ReadByLoop(inputs, {"Options 1", "Options 2", "Options 3"}));
    Open(inputsSet, true);
    Select(inputs);
    Click("AdvancedButton");
    Click("Gi1ActiveStateOnRadioButton");
    Click("Gi1ActiveStateOffRadioButton");
    Type("Gi1NameTextBox", "Door");
    Click("GiInput3TabItem");
    Click("Gi3ActiveStateOnRadioButton");
    ASSERT_TRUE(Named<TvgRadioButton>("Gi1ActiveStateOffRadioButton")->IsChecked());
    ASSERT_TRUE(Named<TvgRadioButton>("Gi3ActiveStateOnRadioButton")->IsChecked());
    ModuleSets.Modified = false;
    // The port goes at the save's second write, in place of its answer.
    fieldsim::FaultRule vanish;
    vanish.kind = fieldsim::FaultKind::Disappear;
    vanish.slave = 1;
    vanish.function = 16;
    vanish.occurrence = 2;
    bench->AddFault(vanish);
    bench->Simulator().ClearLog();
    WaitForRest();
    // While the save waits the window's loop keeps turning, as in the silence case. Once it has
    // ended, the loop's thread no longer moves the clock (it waits for the clock to reopen the port):
    // the page goes back to the system clock for the error message and what follows, and the
    // thread keeps the fake one, which nothing moves any more.
    struct Turns {
        FakeClock* clock;
        int64_t endedAt = -1;
    };
    auto turns = std::make_shared<Turns>(Turns{&clock});
    struct Turn {
        std::shared_ptr<Turns> t;
        void operator()() const
        {
            if (BusyDepth() == 0) {
                t->endedAt = t->clock->Elapsed();
                SetDefaultClock(nullptr);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            TEventLoop::Instance().Post(Turn{t});
        }
    };
    int busySeen = 0;
    gui::When([] { return BusyDepth() > 0; },
              [&] {
                  ++busySeen;
                  Turn{turns}();
              });
    std::string message;
    OnDialog([&](TvgMessagePopup* popup) {
        message = MessageOf(popup);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
    });
    const int64_t before = clock.Elapsed();
    ASSERT_TRUE(gui::ClickObject(*page->vgScene, "SaveButton"));
    const int64_t waited = turns->endedAt - before;
    SetDefaultClock(nullptr);
    EXPECT_EQ(busySeen, 1);
    EXPECT_GT(turns->endedAt, 0) << "the save ended";
    // The port went, not the module: the message says so.
    EXPECT_NE(message.find("The connection to the field was lost: Options 2 was not written."), std::string::npos)
        << message;
    const std::vector<Write> writes = Writes(bench->Simulator().Log());
    ASSERT_EQ(writes.size(), 1u) << "the write before the loss, and none on the dead port";
    EXPECT_EQ(writes[0].slave, 1);
    EXPECT_EQ(V(inputs, "Options 1").WriteResult, kMbOk) << "the store before the loss stays";
    EXPECT_LT(waited, kSlotWriteTimeoutMs) << "the loop's report ended the save, not the bound";
    for (const char* n : {"Options 1", "Options 2", "Options 3"})
        EXPECT_NE(V(inputs, n).WriteResult, kMbLoopTimeout) << n << ": the loop reported the loss, not the bound";
    EXPECT_TRUE(ModuleSets.PortLost.load());
    EXPECT_TRUE(Named<TvgPathButton>("SaveButton")->Enabled());
    EXPECT_TRUE(Named<TvgRadioButton>("Gi1ActiveStateOffRadioButton")->IsChecked());
    EXPECT_TRUE(Named<TvgRadioButton>("Gi3ActiveStateOnRadioButton")->IsChecked());
    EXPECT_EQ(inputs->GetLabel("Input 1 Tag"), "Door") << "the name went into the project before the failure";
    EXPECT_TRUE(ModuleSets.Modified) << "so the project says it changed";
    std::string question;
    OnDialog([&](TvgMessagePopup* popup) {
        question = MessageOf(popup);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "YesButton"));
    });
    inputs->FastPollMask = 0;
    Click("BackButton");
    EXPECT_NE(question.find("unsaved changes"), std::string::npos) << question;
    EXPECT_EQ(inputs->FastPollMask.load(), 256u) << "Back gave the set the mask again";
    EXPECT_TRUE(ModuleSets.LoopRunning()) << "Back keeps the loop";
}

// The simulator killed while the page is open: a save fails at once with the lost connection. The
// simulator started again on its link: a save made before the loop's own next try to open the port
// goes through at once (the write opens it) and the field holds it, instead of failing on the closed
// port. On the fake clock, which moves only with the waits of the saves and of the loop; the pauses
// on the line's own clock, which stands while a request is on its way (the fake clock moved on by
// seconds while the read the simulator's loss cut short waited in the terminal on a loaded machine,
// and the simulator stamped it that late).
TEST_F(ModulesOnline, ASaveWhileTheFieldIsGoneFailsAtOnceAndOneAsItComesBackGoesThrough)
{
    auto bench = std::make_unique<FieldBench>("editors.json");
    TModuleSet* inputsSet = AddSetOf(ModuleSets, 1, "Inputs", {22}, true);
    TModule* inputs = inputsSet->Modules[0].get();
    for (auto& v : inputs->Variables)
        v->Valid = false;
    FakeClock clock{FakeStartMs()};
    SetDefaultClock(&clock);
    bench->CountTimeOutsOnTheLine();
    StopLoopFirst stopFirst;
    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .Port = Preferences.ComPort}));
    ModuleSets.SetPollFocus(nullptr, 256);
    ASSERT_TRUE(ReadByLoop(inputs, {"Options 1", "Options 2", "Options 3"}));
    Open(inputsSet, true);
    Select(inputs);
    Click("AdvancedButton");
    Click(Named<TvgRadioButton>("Gi1ActiveStateOnRadioButton")->IsChecked() ? "Gi1ActiveStateOffRadioButton"
                                                                            : "Gi1ActiveStateOnRadioButton");
    ASSERT_TRUE(Named<TvgPathButton>("SaveButton")->Enabled());
    WaitForRest();
    const uint16_t address = V(inputs, "Options 1").Descriptor->Register;
    const uint16_t held = Holding(bench->Simulator(), 1, address, 1).at(0);

    // Killed: its terminal goes at the loop's next read of the module.
    fieldsim::FaultRule vanish;
    vanish.kind = fieldsim::FaultKind::Disappear;
    vanish.slave = 1;
    vanish.function = 3;
    bench->AddFault(vanish);
    auto inRealTime = [](const std::function<bool()>& done) {
        for (int i = 0; i < 30000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    ASSERT_TRUE(inRealTime([] { return ModuleSets.PortLost.load(); }));

    std::string message;
    int64_t waited = -1;
    auto save = [&] {
        message.clear();
        OnDialog([&](TvgMessagePopup* popup) {
            message = MessageOf(popup);
            EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
        });
        gui::When([] { return BusyDepth() > 0; }, [] { KeepTurning{}(); });
        const int64_t before = clock.Elapsed();
        ASSERT_TRUE(gui::ClickObject(*page->vgScene, "SaveButton"));
        waited = clock.Elapsed() - before;
    };
    save();
    EXPECT_NE(message.find("The connection to the field was lost: Options 1 was not written."), std::string::npos)
        << message;
    EXPECT_LT(waited, 1000) << "the save failed at once";
    EXPECT_TRUE(Named<TvgPathButton>("SaveButton")->Enabled());
    EXPECT_EQ(Holding(bench->Simulator(), 1, address, 1).at(0), held);

    // The loop's own try to open the port has just failed; then the simulator comes back on its link.
    TCommThread& thread = *ModuleSets.CommThread;
    const uint32_t tries = thread.OpenTries();
    clock.Advance(kReopenIntervalMs);
    ASSERT_TRUE(inRealTime([&] { return thread.OpenTries() > tries; }));
    bench->Restart();
    ASSERT_TRUE(ModuleSets.PortLost.load());
    save();
    EXPECT_TRUE(message.empty()) << message;
    EXPECT_EQ(pageframe::Hint(*page), "Module saved");
    EXPECT_LT(waited, 1000) << "one try to open the port, no wait for the loop's turn";
    EXPECT_FALSE(Named<TvgPathButton>("SaveButton")->Enabled());
    EXPECT_NE(Holding(bench->Simulator(), 1, address, 1).at(0), held);
    EXPECT_EQ(Holding(bench->Simulator(), 1, address, 1).at(0), V(inputs, "Options 1").AsUInt());
    ModuleSets.StopVariablesLoop();
    SetDefaultClock(nullptr);
    if (MainForm->CurrentPage == page)
        MainForm->ShowMenu();
}

// The cable pulled during a save and put back: the save fails with a message and the list shows the
// module failed; once the port is back a good save leaves the module's row with the
// "ok" icon, not the error of the loss.
TEST_F(ModulesOnline, AfterThePortIsBackAGoodSaveLeavesNoErrorIcon)
{
    FieldBench bench("editors.json");
    TModuleSet* inputsSet = AddSetOf(ModuleSets, 1, "Inputs", {22}, true);
    TModule* inputs = inputsSet->Modules[0].get();
    for (auto& v : inputs->Variables)
        v->Valid = false;
    ShellPages.ShowModuleSets(true);
    gui::Settle();
    ASSERT_TRUE(ReadByLoop(inputs, {"Options 1", "Options 2", "Options 3"}));
    ThroughSets(inputsSet);
    Select(inputs);
    auto shows = [&](const char* look) {
        auto* icon = dynamic_cast<TvgControl*>(List()->GetItem(0)->FindBinding("commstatus"));
        return icon && icon->Visible() && icon->Resource() == look;
    };
    ASSERT_TRUE(gui::WaitFor([&] { return shows("IconCommunicationOk"); }, 5000));
    Click("AdvancedButton");
    fieldsim::FaultRule vanish;
    vanish.kind = fieldsim::FaultKind::Disappear;
    vanish.slave = 1;
    vanish.function = 16;
    bench.AddFault(vanish);
    std::string message;
    OnDialog([&](TvgMessagePopup* popup) {
        message = MessageOf(popup);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
    });
    Click(Named<TvgRadioButton>("Gi1ActiveStateOnRadioButton")->IsChecked() ? "Gi1ActiveStateOffRadioButton"
                                                                            : "Gi1ActiveStateOnRadioButton");
    ASSERT_TRUE(Named<TvgPathButton>("SaveButton")->Enabled());
    Click("SaveButton");
    EXPECT_FALSE(message.empty()) << "the failed save says nothing";
    EXPECT_TRUE(gui::WaitFor([&] { return shows("IconCommunicationKo"); }, 5000)) << "the loss shown on the row";

    bench.Restart();
    ASSERT_TRUE(gui::WaitFor([] { return !ModuleSets.PortLost.load(); }, 15000)) << "the port was not opened again";
    Click(Named<TvgRadioButton>("Gi1ActiveStateOnRadioButton")->IsChecked() ? "Gi1ActiveStateOffRadioButton"
                                                                            : "Gi1ActiveStateOnRadioButton");
    ClickSave();
    EXPECT_TRUE(gui::WaitFor([&] { return shows("IconCommunicationOk"); }, 3000)) << "the row still shows the error";
    EXPECT_EQ(inputs->ShownCommStatus(), 1);
}

// The cable pulled and put back while the page is idle (its read-once loop has read the set and sends
// nothing, so it keeps the dead port's handle): the first Save reaches the field, without a message.
TEST_F(ModulesOnline, TheFirstSaveAfterAReplugWhileIdleReachesTheField)
{
    FieldBench bench("editors.json");
    TModuleSet* inputsSet = AddSetOf(ModuleSets, 1, "Inputs", {22}, true);
    TModule* inputs = inputsSet->Modules[0].get();
    for (auto& v : inputs->Variables)
        v->Valid = false;
    ShellPages.ShowModuleSets(true);
    gui::Settle();
    ASSERT_TRUE(ReadByLoop(inputs, {"Options 1", "Options 2", "Options 3"}));
    ThroughSets(inputsSet);
    Select(inputs);
    Click("AdvancedButton");
    Click(Named<TvgRadioButton>("Gi1ActiveStateOnRadioButton")->IsChecked() ? "Gi1ActiveStateOffRadioButton"
                                                                            : "Gi1ActiveStateOnRadioButton");
    const bool off = Named<TvgRadioButton>("Gi1ActiveStateOffRadioButton")->IsChecked();
    // Idle: nothing goes to the field for a while.
    size_t seen = bench.Simulator().Log().size();
    int64_t quietSince = DefaultClock().MonotonicMs();
    ASSERT_TRUE(gui::WaitFor(
        [&] {
            if (const size_t n = bench.Simulator().Log().size(); n != seen) {
                seen = n;
                quietSince = DefaultClock().MonotonicMs();
            }
            return DefaultClock().MonotonicMs() - quietSince >= 500;
        },
        20000))
        << "the page's loop never went quiet";
    bench.Restart();
    std::string message;
    OnDialog([&](TvgMessagePopup* popup) {
        message = MessageOf(popup);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
    });
    ClickSave();
    EXPECT_TRUE(message.empty()) << message;
    EXPECT_EQ(Holding(bench.Simulator(), 1, V(inputs, "Options 1").Descriptor->Register, 1).at(0) & 0x01, off ? 1 : 0);
    EXPECT_FALSE(ModuleSets.PortLost.load());
}

// The pulse counter online: a weight typed with the user's decimal comma and a unit picked reach
// the module through the loop, and read back as typed.
TEST_F(ModulesOnline, PulseWeightAndUnitAreWrittenThroughTheLoop)
{
    testlocale::UserLocale locale("de_DE.UTF-8");
    FieldBench bench("editors.json");
    TModuleSet* pulseSet = AddSetOf(ModuleSets, 13, "Pulses", {34}, true);
    TModule* pulse = pulseSet->Modules[0].get();
    for (auto& v : pulse->Variables)
        v->Valid = false;
    ShellPages.ShowModuleSets(true);
    gui::Settle();
    ASSERT_TRUE(ReadByLoop(pulse, {"Weight 1", "Unit 1", "Weight 2", "Unit 2", "Weight 3", "Unit 3"}));
    ASSERT_NE(V(pulse, "Unit 3").AsUInt(), 9u) << "the field holds another unit";
    ThroughSets(pulseSet);
    Select(pulse);
    Click("AdvancedButton");
    Click("PcInput3TabItem");
    Type("Pc3WeightTextBox", "2,5");
    ASSERT_TRUE(Pick("Pc3UnitComboBox", 9));
    bench.Simulator().ClearLog();
    ClickSave();
    const TVariable& weight = V(pulse, "Weight 3");
    const TVariable& unit = V(pulse, "Unit 3");
    const std::vector<Write> w = Writes(bench.Simulator().Log());
    auto written = [&](const TVariable& v) {
        return std::count_if(w.begin(), w.end(),
                             [&](const Write& x) { return x.slave == 13 && x.address == v.Descriptor->Register; });
    };
    EXPECT_EQ(written(weight), 1);
    EXPECT_EQ(written(unit), 1);
    EXPECT_EQ(Holding(bench.Simulator(), 13, unit.Descriptor->Register, 1).at(0), 9);
    // Read back by the loop: the project holds what the field holds.
    ASSERT_TRUE(gui::WaitFor([&] { return weight.AsFloat() == 2.5; }, 30000)) << weight.AsFloat();
    EXPECT_EQ(Holding(bench.Simulator(), 13, weight.Descriptor->Register,
                      uint16_t(RegisterCount(weight.Descriptor->DataFormat))),
              Encoded(weight));
    // Shown again from the module-sets page, as typed.
    Click("BackButton");
    gui::Settle();
    ThroughSets(pulseSet);
    Select(pulse);
    EXPECT_EQ(Named<TvgTextBox>("Pc3WeightTextBox")->Text(), "2,50");
    EXPECT_EQ(Named<TvgStringComboBox>("Pc3UnitComboBox")->ItemIndex(), 9);
}

// The breaker online: a close delay of 5000 s typed and saved reaches the module as the word 50000
// and is read back from it as 5000.0; the open delay the field holds at the setting's top, 6000.0 s,
// is shown as it is and not marked.
TEST_F(ModulesOnline, ADelayOf5000SecondsReachesTheFieldAndComesBack)
{
    testlocale::UserLocale locale("C");
    FieldBench bench("editors.json");
    fieldsim::FieldSimulator& sim = bench.Simulator();
    TModuleSet* breakerSet = AddSetOf(ModuleSets, 10, "Breaker", {31}, true);
    TModule* breaker = breakerSet->Modules[0].get();
    for (auto& v : breaker->Variables)
        v->Valid = false;
    const uint16_t open = V(breaker, "Delay Open").Descriptor->Register;
    const uint16_t close = V(breaker, "Delay Close").Descriptor->Register;
    ASSERT_TRUE(sim.SetHoldingRegisters(10, open, {60000}));
    ShellPages.ShowModuleSets(true);
    gui::Settle();
    ASSERT_TRUE(ReadByLoop(breaker, {"Time Open", "Delay Open", "Time Close", "Delay Close"}));
    ASSERT_NEAR(V(breaker, "Delay Open").AsFloat(), 6000.0, 1e-9);
    ThroughSets(breakerSet);
    Select(breaker);
    Click("AdvancedButton");
    EXPECT_EQ(Named<TvgSpinBox>("BcODelaySpinBox")->Text(), "6000.0");
    EXPECT_FALSE(Named<TvgSpinBox>("BcODelaySpinBox")->ShowHint()) << "a delay the editor gives is not marked";
    Click("BcCloseTabItem");
    Type("BcCDelaySpinBox", "5000");
    EXPECT_EQ(Named<TvgSpinBox>("BcCDelaySpinBox")->Text(), "5000.0");
    WaitForRest();
    EXPECT_TRUE(gui::SavePng(gui::Composed(*MainForm->Window()), gui::ArtefactDir() / "modules-delay-5000.png"));
    ClickSave();
    EXPECT_EQ(Holding(sim, 10, close, 1).at(0), 50000);
    EXPECT_EQ(Holding(sim, 10, open, 1).at(0), 60000) << "the open delay as read";
    // The field's word read back as the module's variable decodes it.
    TVariable read = V(breaker, "Delay Close");
    read.Valid = false;
    ASSERT_TRUE(read.DecodeRegisters(Holding(sim, 10, close, 1), 2));
    EXPECT_TRUE(read.Valid);
    EXPECT_NEAR(read.AsFloat(), 5000.0, 1e-9);
}

// Values a field holds that the editors would not give (unit 30 of a list of 25, a transformer ratio
// of 20000, a hysteresis of 150.0 %, a delay of 31000 s), read by the loop: shown as read and marked,
// their hint says why; a save of another setting leaves them in the field, and the project file
// exported after it holds them too. A weight of 409.60, in the upper half of its register, is one
// the editor gives: shown, not marked.
TEST_F(ModulesOnline, ValuesTheEditorWouldNotGiveAreShownMarkedAndKeptBySaves)
{
    testlocale::UserLocale locale("C");
    FieldBench bench("editors.json");
    fieldsim::FieldSimulator& sim = bench.Simulator();
    TModuleSet* pulseSet = AddSetOf(ModuleSets, 13, "Pulses", {34}, true);
    TModuleSet* board = AddSetOf(ModuleSets, 17, "Board", {44, 30}, true);
    TModule* pulse = pulseSet->Modules[0].get();
    TModule* meter = board->FindByType(44);
    TModule* command = board->FindByType(30);
    for (TModuleSet* set : {pulseSet, board})
        for (auto& m : set->Modules)
            for (auto& v : m->Variables)
                v->Valid = false;
    const struct {
        TModule* module;
        uint8_t group;
        const char* name;
        uint16_t word;
    } held[] = {
        {pulse, 13, "Weight 2", 0xA000},         {pulse, 13, "Unit 2", 30},       {meter, 17, "CT Ratio", 20000},
        {meter, 17, "Hysteresis Ev1", 1500},     {meter, 17, "Delay Ev1", 31000}, {meter, 17, "Measure Ev1", 0x502A},
        {command, 17, "Map position 1", 0x5000},
    };
    for (const auto& h : held)
        ASSERT_TRUE(sim.SetHoldingRegisters(h.group, V(h.module, h.name).Descriptor->Register, {h.word}));
    ShellPages.ShowModuleSets(true);
    gui::Settle();
    ASSERT_TRUE(ReadByLoop(pulse, {"Weight 1", "Weight 2", "Weight 3", "Unit 1", "Unit 2", "Unit 3"}));
    ASSERT_TRUE(
        ReadByLoop(meter, {"Options", "CT Ratio", "Hysteresis Ev1", "Delay Ev1", "Measure Ev1", "Threshold Ev1"}));
    ASSERT_TRUE(ReadByLoop(command, {"Map position 1"}));
    ASSERT_NEAR(V(pulse, "Weight 2").AsFloat(), 409.60, 1e-9);
    const std::string why =
        "The module holds a value this editor does not set: it is kept as it is unless you change it.";

    // The pulse counter: only input 3's unit changed.
    ThroughSets(pulseSet);
    Select(pulse);
    Click("AdvancedButton");
    Click("PcInput2TabItem");
    TvgTextBox* weight = Named<TvgTextBox>("Pc2WeightTextBox");
    EXPECT_EQ(weight->Text(), "409.60");
    EXPECT_FALSE(weight->ShowHint()) << "a weight the editor gives is not marked";
    TvgStringComboBox* unit = Named<TvgStringComboBox>("Pc2UnitComboBox");
    EXPECT_EQ(unit->ItemIndex(), -1);
    EXPECT_TRUE(unit->ShowHint());
    EXPECT_EQ(unit->Hint(), why);
    WaitForRest();
    const gui::TPicture shown = gui::Composed(*MainForm->Window());
    gui::ExpectMatchesReference(shown, "modules-kept-unit");
    // The mark: an amber frame at the box's left edge (none at the unmarked box above it).
    auto amberAtLeftOf = [&](TvgVisualObject* box) {
        const TvgRect r = box->AbsoluteRect();
        for (int x = int(r.Left) - 6; x <= int(r.Left) + 4; ++x) {
            const uint32_t c = shown.At(x, int((r.Top + r.Bottom) / 2));
            if ((c >> 16 & 0xFF) > 0xC0 && (c >> 8 & 0xFF) > 0x60 && (c >> 8 & 0xFF) < 0xC0 && (c & 0xFF) < 0x60)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(amberAtLeftOf(unit));
    EXPECT_FALSE(amberAtLeftOf(weight));
    Click("PcInput3TabItem");
    ASSERT_TRUE(Pick("Pc3UnitComboBox", Named<TvgStringComboBox>("Pc3UnitComboBox")->ItemIndex() == 9 ? 10 : 9));
    sim.ClearLog();
    ClickSave();
    EXPECT_EQ(Holding(sim, 13, V(pulse, "Weight 2").Descriptor->Register, 1).at(0), 0xA000);
    EXPECT_EQ(weight->Text(), "409.60") << "still shown as the module holds it";
    EXPECT_EQ(Holding(sim, 13, V(pulse, "Unit 2").Descriptor->Register, 1).at(0), 30);

    // The measure module: only the supply direction changed.
    Click("BackButton");
    gui::Settle();
    ThroughSets(board);
    Select(meter);
    Click("AdvancedButton");
    EXPECT_EQ(Named<TvgTextBox>("MsCtRatioTextBox")->Text(), "20000");
    EXPECT_TRUE(Named<TvgTextBox>("MsCtRatioTextBox")->ShowHint());
    ASSERT_TRUE(Pick("MsSupplyComboBox", 1 - std::max(0, Named<TvgStringComboBox>("MsSupplyComboBox")->ItemIndex())));
    Click("SettingsButton");
    ASSERT_TRUE(Named<TvgLayout>("LoadSheddingDataLayout")->Visible());
    EXPECT_FLOAT_EQ(Named<TvgSpinBox>("LsHysteresisSpinBox")->Value(), 150.0f);
    EXPECT_FLOAT_EQ(Named<TvgSpinBox>("LsDelaySpinBox")->Value(), 31000.0f);
    EXPECT_TRUE(Named<TvgSpinBox>("LsHysteresisSpinBox")->ShowHint());
    WaitForRest();
    gui::ExpectMatchesReference(gui::Composed(*MainForm->Window()), "modules-kept-load-shedding");
    sim.ClearLog();
    ClickSave();
    for (const auto& h : held)
        EXPECT_EQ(Holding(sim, h.group, V(h.module, h.name).Descriptor->Register, 1).at(0), h.word) << h.name;

    // The file the project is exported to holds them as read.
    pugi::xml_document file;
    ModuleSets.SaveXml(file);
    std::ostringstream text;
    file.save(text);
    for (const char* element : {"<weight_2>409.60</weight_2>", "<ct_ratio>20000</ct_ratio>",
                                "<hysteresis_ev1>150.0</hysteresis_ev1>", "<delay_ev1>31000</delay_ev1>"})
        EXPECT_NE(text.str().find(element), std::string::npos) << element;

    // An edit into the editor's range takes the mark away and is written.
    Type("LsHysteresisSpinBox", "80");
    EXPECT_FALSE(Named<TvgSpinBox>("LsHysteresisSpinBox")->ShowHint());
    ClickSave();
    EXPECT_EQ(Holding(sim, 17, V(meter, "Hysteresis Ev1").Descriptor->Register, 1).at(0), 800) << "80.0 %";
}

// A link from the meter's event 1 to output 1 (a voltage, under, with the alarm) looks like load
// shedding in the field: the panel shows it as it is, a save of the supply direction leaves the
// event's registers alone, and Power chosen writes load shedding.
TEST_F(ModulesOnline, AnEventALinkSetSurvivesASaveOfAnotherSettingAndPowerReplacesIt)
{
    testlocale::UserLocale locale("C");
    FieldBench bench("editors.json");
    fieldsim::FieldSimulator& sim = bench.Simulator();
    TModuleSet* board = AddSetOf(ModuleSets, 17, "Board", {44, 30}, true);
    TModule* meter = board->FindByType(44);
    TModule* command = board->FindByType(30);
    for (auto& m : board->Modules)
        for (auto& v : m->Variables)
            v->Valid = false;
    // Measure Ev1 = V1, Threshold Ev1 = 230, Delay Ev1 = 4, Hysteresis Ev1 = 3.0 %, Options Ev1 =
    // alarm + linked + under; output 1 mapped to the event's page.
    const std::vector<uint16_t> event = {0x500E, 0, 230, 4, 30, 7};
    ASSERT_TRUE(sim.SetHoldingRegisters(17, 0x500D, event));
    ASSERT_TRUE(sim.SetHoldingRegisters(17, 0x1100, {0x5000}));
    ShellPages.ShowModuleSets(true);
    gui::Settle();
    ASSERT_TRUE(
        ReadByLoop(meter, {"Options", "Measure Ev1", "Threshold Ev1", "Delay Ev1", "Hysteresis Ev1", "Options Ev1"}));
    ASSERT_TRUE(ReadByLoop(command, {"Map position 1"}));
    ThroughSets(board);
    Select(meter);
    Click("SettingsButton");
    ASSERT_TRUE(Named<TvgLayout>("LoadSheddingDataLayout")->Visible());
    auto* measureBox = Named<TvgStringComboBox>("LsMeasureComboBox");
    ASSERT_GE(measureBox->ItemIndex(), 0);
    EXPECT_EQ(measureBox->Items().Get(measureBox->ItemIndex()), "V1 \u2193");
    EXPECT_TRUE(measureBox->ShowHint());
    EXPECT_EQ(Named<TvgTextBox>("LsThresholdTextBox")->Text(), "230.0");
    WaitForRest();
    EXPECT_TRUE(gui::SavePng(gui::Composed(*MainForm->Window()), gui::ArtefactDir() / "modules-held-event.png"));

    Click("AdvancedButton");
    ASSERT_TRUE(Pick("MsSupplyComboBox", 1 - std::max(0, Named<TvgStringComboBox>("MsSupplyComboBox")->ItemIndex())));
    sim.ClearLog();
    ClickSave();
    EXPECT_FALSE(Writes(sim.Log()).empty()) << "the supply direction was written";
    EXPECT_EQ(Holding(sim, 17, 0x500D, 6), event) << "the event as the link left it";
    EXPECT_EQ(Holding(sim, 17, 0x1100, 1).at(0), 0x5000);

    // Power chosen on the panel: load shedding, written whole.
    Click("SettingsButton");
    ASSERT_TRUE(Pick("LsMeasureComboBox", 0));
    EXPECT_EQ(Named<TvgTextBox>("LsThresholdTextBox")->Text(), "25.00");
    ClickSave();
    const std::vector<uint16_t> shedding = Holding(sim, 17, 0x500D, 6);
    EXPECT_EQ(shedding.at(0), 0x502A);
    EXPECT_EQ(shedding.at(5), 2) << "alarm and under cleared";
    EXPECT_EQ(Holding(sim, 17, 0x1100, 1).at(0), 0x5000);
}

}  // namespace

namespace {

// One thing a user does on an editor and what the module then holds. A step of a type is saved
// once; the steps take each setting to its limits and inside them.
enum class Way { Type, Pick, Click, Count };
struct Setting {
    int type;
    int step;
    const char* tab;     // the advanced tab item clicked first; "" for none
    const char* widget;  // what the user works
    Way way;
    const char* input;  // typed text (Type); "" otherwise
    int index;          // picked entry (Pick); the contact count (Count)
    const char* variable;
    uint32_t mask;      // option bits compared; 0 for the whole value
    double expected;    // the value (the bits under the mask) the module holds afterwards
    const char* shown;  // the box's text after the commit (Type)
};

constexpr const char* kMax16 = "99999";  // past every limit the boxes have

// clang-format off
const Setting kRoundTrip[] = {
    // inputs: both active states of each input
    {22, 0, "GiInput1TabItem", "Gi1ActiveStateOffRadioButton", Way::Click, "", 0, "Options 1", 0x11, 0x11, ""},
    {22, 0, "GiInput2TabItem", "Gi2ActiveStateOnRadioButton", Way::Click, "", 0, "Options 2", 0x11, 0x10, ""},
    {22, 0, "GiInput3TabItem", "Gi3ActiveStateOffRadioButton", Way::Click, "", 0, "Options 3", 0x11, 0x11, ""},
    {22, 1, "GiInput1TabItem", "Gi1ActiveStateOnRadioButton", Way::Click, "", 0, "Options 1", 0x11, 0x10, ""},
    {22, 1, "GiInput2TabItem", "Gi2ActiveStateOffRadioButton", Way::Click, "", 0, "Options 2", 0x11, 0x11, ""},
    {22, 1, "GiInput3TabItem", "Gi3ActiveStateOnRadioButton", Way::Click, "", 0, "Options 3", 0x11, 0x10, ""},
    // outputs (not interlocked): states, activations, times and delays at 0, the register's top, inside
    {30, 0, "GcOutput1TabItem", "Gc1NormalStateClosedRadioButton", Way::Click, "", 0, "Options 1", 0x01, 1, ""},
    {30, 0, "GcOutput1TabItem", "Gc1ActivationComboBox", Way::Pick, "", 0, "Options 1", 0x06, 0, ""},
    {30, 0, "GcOutput1TabItem", "Gc1ActivationTimeSpinBox", Way::Type, "0", 0, "Time 1", 0, 0, "0.0"},
    {30, 0, "GcOutput1TabItem", "Gc1DelaySpinBox", Way::Type, kMax16, 0, "Delay 1", 0, 6000, "6000.0"},
    {30, 0, "GcOutput2TabItem", "Gc2NormalStateOpenRadioButton", Way::Click, "", 0, "Options 2", 0x01, 0, ""},
    {30, 0, "GcOutput2TabItem", "Gc2ActivationComboBox", Way::Pick, "", 1, "Options 2", 0x06, 2, ""},
    {30, 0, "GcOutput2TabItem", "Gc2DelaySpinBox", Way::Type, "0", 0, "Delay 2", 0, 0, "0.0"},
    {30, 1, "GcOutput1TabItem", "Gc1NormalStateOpenRadioButton", Way::Click, "", 0, "Options 1", 0x01, 0, ""},
    {30, 1, "GcOutput1TabItem", "Gc1ActivationTimeSpinBox", Way::Type, kMax16, 0, "Time 1", 0, 6000, "6000.0"},
    {30, 1, "GcOutput1TabItem", "Gc1DelaySpinBox", Way::Type, "12.3", 0, "Delay 1", 0, 12.3, "12.3"},
    {30, 1, "GcOutput2TabItem", "Gc2NormalStateClosedRadioButton", Way::Click, "", 0, "Options 2", 0x01, 1, ""},
    {30, 1, "GcOutput2TabItem", "Gc2ActivationComboBox", Way::Pick, "", 0, "Options 2", 0x06, 0, ""},
    {30, 1, "GcOutput2TabItem", "Gc2ActivationTimeSpinBox", Way::Type, "0.1", 0, "Time 2", 0, 0.1, "0.1"},
    {30, 1, "GcOutput2TabItem", "Gc2DelaySpinBox", Way::Type, kMax16, 0, "Delay 2", 0, 6000, "6000.0"},
    // breaker command: times and delays of both commands
    {31, 0, "BcOpenTabItem", "BcOActivationTimeSpinBox", Way::Type, "0", 0, "Time Open", 0, 0, "0.0"},
    {31, 0, "BcOpenTabItem", "BcODelaySpinBox", Way::Type, kMax16, 0, "Delay Open", 0, 6000, "6000.0"},
    {31, 0, "BcCloseTabItem", "BcCActivationTimeSpinBox", Way::Type, "45.6", 0, "Time Close", 0, 45.6, "45.6"},
    {31, 0, "BcCloseTabItem", "BcCDelaySpinBox", Way::Type, "0", 0, "Delay Close", 0, 0, "0.0"},
    {31, 1, "BcOpenTabItem", "BcOActivationTimeSpinBox", Way::Type, kMax16, 0, "Time Open", 0, 6000, "6000.0"},
    {31, 1, "BcOpenTabItem", "BcODelaySpinBox", Way::Type, "0.1", 0, "Delay Open", 0, 0.1, "0.1"},
    {31, 1, "BcCloseTabItem", "BcCActivationTimeSpinBox", Way::Type, "0", 0, "Time Close", 0, 0, "0.0"},
    {31, 1, "BcCloseTabItem", "BcCDelaySpinBox", Way::Type, kMax16, 0, "Delay Close", 0, 6000, "6000.0"},
    // contactor command parts
    {32, 0, "", "CcsActivationTimeSpinBox", Way::Type, "0", 0, "Time", 0, 0, "0.0"},
    {32, 0, "", "CcsDelaySpinBox", Way::Type, kMax16, 0, "Delay", 0, 6000, "6000.0"},
    {32, 1, "", "CcsActivationTimeSpinBox", Way::Type, kMax16, 0, "Time", 0, 6000, "6000.0"},
    {32, 1, "", "CcsDelaySpinBox", Way::Type, "7.5", 0, "Delay", 0, 7.5, "7.5"},
    {33, 0, "", "CcsActivationTimeSpinBox", Way::Type, kMax16, 0, "Time", 0, 6000, "6000.0"},
    {33, 0, "", "CcsDelaySpinBox", Way::Type, "0", 0, "Delay", 0, 0, "0.0"},
    {33, 0, "", "CcsContactAddButton", Way::Count, "", 4, "Contacts", 0, 4, ""},
    {33, 0, "CcsContact4TabItem", "Ccs4NormalStateClosedRadioButton", Way::Click, "", 0, "Options 4", 0x01, 1, ""},
    {33, 1, "", "CcsActivationTimeSpinBox", Way::Type, "2.2", 0, "Time", 0, 2.2, "2.2"},
    {33, 1, "", "CcsContactRemoveButton", Way::Count, "", 1, "Contacts", 0, 1, ""},
    {33, 1, "CcsContact1TabItem", "Ccs1NormalStateClosedRadioButton", Way::Click, "", 0, "Options 1", 0x01, 1, ""},
    // contacts only: from none to four
    {37, 0, "", "CcsContactRemoveButton", Way::Count, "", 0, "Contacts", 0, 0, ""},
    {37, 1, "", "CcsContactAddButton", Way::Count, "", 4, "Contacts", 0, 4, ""},
    {37, 1, "CcsContact2TabItem", "Ccs2NormalStateClosedRadioButton", Way::Click, "", 0, "Options 2", 0x01, 1, ""},
    {37, 1, "CcsContact3TabItem", "Ccs3NormalStateOpenRadioButton", Way::Click, "", 0, "Options 3", 0x01, 0, ""},
    // pulse counter: weights to the register's top, 0 and inside; the first and last units
    {34, 0, "PcInput1TabItem", "Pc1WeightTextBox", Way::Type, "9999999", 0, "Weight 1", 0, 655.35, "655.35"},
    {34, 0, "PcInput1TabItem", "Pc1UnitComboBox", Way::Pick, "", 24, "Unit 1", 0, 24, ""},
    {34, 0, "PcInput2TabItem", "Pc2WeightTextBox", Way::Type, "0", 0, "Weight 2", 0, 0, "0.00"},
    {34, 0, "PcInput2TabItem", "Pc2UnitComboBox", Way::Pick, "", 0, "Unit 2", 0, 0, ""},
    {34, 0, "PcInput3TabItem", "Pc3WeightTextBox", Way::Type, "2.5", 0, "Weight 3", 0, 2.5, "2.50"},
    {34, 0, "PcInput3TabItem", "Pc3UnitComboBox", Way::Pick, "", 9, "Unit 3", 0, 9, ""},
    // measure: each network of the type's box with both supplies; the CT ratio's limits
    {35, 0, "", "MsNetwork1PhComboBox", Way::Pick, "", 0, "Options", 0xFF00, 0x1100, ""},
    {35, 0, "", "MsSupplyComboBox", Way::Pick, "", 1, "Options", 0x00FF, 1, ""},
    {35, 1, "", "MsSupplyComboBox", Way::Pick, "", 0, "Options", 0x00FF, 0, ""},
    {36, 0, "", "MsNetwork3PhComboBox", Way::Pick, "", 0, "Options", 0xFF00, 0x3300, ""},
    {36, 0, "", "MsSupplyComboBox", Way::Pick, "", 1, "Options", 0x00FF, 1, ""},
    {36, 1, "", "MsNetwork3PhComboBox", Way::Pick, "", 1, "Options", 0xFF00, 0x3400, ""},
    {36, 1, "", "MsSupplyComboBox", Way::Pick, "", 0, "Options", 0x00FF, 0, ""},
    {44, 0, "", "MsNetwork1Ph3PhComboBox", Way::Pick, "", 0, "Options", 0xFF00, 0x1100, ""},
    {44, 0, "", "MsCtRatioTextBox", Way::Type, "0", 0, "CT Ratio", 0, 1, "1"},
    {44, 1, "", "MsNetwork1Ph3PhComboBox", Way::Pick, "", 2, "Options", 0xFF00, 0x3400, ""},
    {44, 1, "", "MsSupplyComboBox", Way::Pick, "", 1, "Options", 0x00FF, 1, ""},
    {44, 1, "", "MsCtRatioTextBox", Way::Type, kMax16, 0, "CT Ratio", 0, 10000, "10000"},
    {44, 2, "", "MsNetwork1Ph3PhComboBox", Way::Pick, "", 1, "Options", 0xFF00, 0x3300, ""},
    {44, 2, "", "MsCtRatioTextBox", Way::Type, "250", 0, "CT Ratio", 0, 250, "250"},
    {49, 0, "", "MsNetwork1PhComboBox", Way::Pick, "", 0, "Options", 0xFF00, 0x1100, ""},
    {49, 0, "", "MsSupplyComboBox", Way::Pick, "", 1, "Options", 0x00FF, 1, ""},
    {50, 0, "", "MsNetwork3PhComboBox", Way::Pick, "", 1, "Options", 0xFF00, 0x3400, ""},
    {50, 0, "", "MsSupplyComboBox", Way::Pick, "", 1, "Options", 0x00FF, 1, ""},
    {51, 0, "", "MsNetwork3PhComboBox", Way::Pick, "", 0, "Options", 0xFF00, 0x3300, ""},
    {51, 0, "", "MsSupplyComboBox", Way::Pick, "", 1, "Options", 0x00FF, 1, ""},
    {52, 0, "", "MsNetwork3PhComboBox", Way::Pick, "", 1, "Options", 0xFF00, 0x3400, ""},
    {52, 0, "", "MsSupplyComboBox", Way::Pick, "", 1, "Options", 0x00FF, 1, ""},
    {53, 0, "", "MsNetwork3PhComboBox", Way::Pick, "", 0, "Options", 0xFF00, 0x3300, ""},
    {53, 0, "", "MsSupplyComboBox", Way::Pick, "", 1, "Options", 0x00FF, 1, ""},
    {54, 0, "", "MsNetwork3PhComboBox", Way::Pick, "", 1, "Options", 0xFF00, 0x3400, ""},
    {54, 0, "", "MsSupplyComboBox", Way::Pick, "", 1, "Options", 0x00FF, 1, ""},
};
// clang-format on

// The group of each type's module in the round trip's field: the scenario's, and new ones for the
// types it lacks.
uint8_t RoundTripGroup(int type)
{
    switch (type) {
    case 22: return 1;
    case 30:
    case 44: return 17;
    case 31: return 10;
    case 33: return 12;
    case 34: return 13;
    case 37: return 16;
    default: return uint8_t(100 + type);
    }
}

// The module's registers of the variable decode to the value (the bits under the mask).
testing::AssertionResult FieldHolds(fieldsim::FieldSimulator& sim, uint8_t group, const TVariable& v, uint32_t mask,
                                    double expected)
{
    const std::vector<uint16_t> held =
        Holding(sim, group, v.Descriptor->Register, uint16_t(RegisterCount(v.Descriptor->DataFormat)));
    if (held.empty())
        return testing::AssertionFailure() << "no answer";
    if (mask != 0) {
        if ((held[0] & mask) == uint32_t(expected))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << std::hex << "0x" << held[0] << " under 0x" << mask;
    }
    TVariable probe = v;
    if (v.ValueType() == kValueReal)
        probe.SetFloat(expected);
    else
        probe.SetUInt(uint32_t(expected));
    if (held == Encoded(probe))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "held 0x" << std::hex << held[0];
}

}  // namespace

// Every editable setting of every type with an editor, at its limits and inside them: set through
// the screen and saved online, the field's registers hold what the screen showed; exported to a
// project file and imported, the project holds it and the screen shows it again.
TEST_F(ModulesOnline, EverySettingAgreesOnScreenInTheFieldInTheFileAndOnScreenAgain)
{
    testlocale::UserLocale locale("C");
    fieldsim::Scenario scenario = FieldBench::Load("editors.json");
    std::vector<int> types;
    for (const Setting& s : kRoundTrip)
        if (std::find(types.begin(), types.end(), s.type) == types.end())
            types.push_back(s.type);
    for (int type : types) {
        if (RoundTripGroup(type) < 100)
            continue;
        fieldsim::ModuleDescription m;
        m.type = type;
        m.objectCode = uint16_t(type / 10 * 0x1000 + type % 10 * 0x100 + 1);
        m.id = 0x2000000000000800ull + uint64_t(type);
        m.group = RoundTripGroup(type);
        m.modelText = "JK-" + std::to_string(type);
        scenario.modules.push_back(m);
    }
    FieldBench bench(scenario);
    std::map<uint8_t, TModuleSet*> sets;
    for (int type : types) {
        const uint8_t group = RoundTripGroup(type);
        if (!sets.count(group))
            sets[group] = AddSetOf(ModuleSets, group, "G" + std::to_string(group));
        AddModuleOf(sets[group], type, true);
    }
    for (auto& [group, set] : sets)
        for (auto& m : set->Modules)
            for (auto& v : m->Variables)
                v->Valid = false;
    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .Port = Preferences.ComPort}));
    ModuleSets.SetPollFocus(nullptr, 256);

    std::map<std::pair<int, std::string>, const Setting*> last;  // per type and variable (and bits)
    size_t settings = 0;
    for (int type : types) {
        SCOPED_TRACE("type " + std::to_string(type));
        TModuleSet* set = sets[RoundTripGroup(type)];
        TModule* m = set->FindByType(type);
        ASSERT_NE(m, nullptr);
        // The editor is filled from what the loop read of the module (the page before kept the
        // loop on its own set).
        ModuleSets.SetPollFocus(nullptr, 256);
        ASSERT_TRUE(gui::WaitFor(
            [&] {
                for (const Setting& s : kRoundTrip)
                    if (s.type == type && !V(m, s.variable).Snapshot().Valid)
                        return false;
                return true;
            },
            30000))
            << "the loop reads the module";
        Open(set, true);
        Select(m);
        const bool advanced =
            TModulesForm::AdvancedTabOf(m->Model) > 0 && Named<TvgButton>("AdvancedButton")->Visible();
        if (type < 35 || type == 37) {
            ASSERT_TRUE(advanced);
            Click("AdvancedButton");
        } else {
            Click("AdvancedButton");
        }
        if (type == 30 && Named<TvgCheckBox>("Gc1InterlockedCheckBox")->IsChecked())
            Click("Gc1InterlockedCheckBox");
        for (int step = 0; step < 3; ++step) {
            std::vector<const Setting*> rows;
            for (const Setting& s : kRoundTrip)
                if (s.type == type && s.step == step)
                    rows.push_back(&s);
            if (rows.empty())
                break;
            for (const Setting* s : rows) {
                SCOPED_TRACE(s->widget);
                if (*s->tab)
                    Click(s->tab);
                switch (s->way) {
                case Way::Type: Type(s->widget, s->input); break;
                case Way::Pick: ASSERT_TRUE(Pick(s->widget, s->index)); break;
                case Way::Click: Click(s->widget); break;
                case Way::Count:
                    for (int i = 0; i < 4 && Named<TvgTabControl>("ContactorStateTabControl")->Tag != s->index; ++i)
                        Click(s->widget);
                    ASSERT_EQ(Named<TvgTabControl>("ContactorStateTabControl")->Tag, s->index);
                    break;
                }
            }
            Named<TvgPathButton>("SaveButton")->SetEnabled(true);  // a step may repeat what the module holds
            ClickSave();
            for (const Setting* s : rows) {
                SCOPED_TRACE(std::string(s->widget) + " step " + std::to_string(step));
                if (s->way == Way::Type) {
                    EXPECT_EQ(gui::Find<TvgCustomTextBox>(*page->vgScene, s->widget)->Text(), s->shown) << "as shown";
                }
                EXPECT_TRUE(FieldHolds(bench.Simulator(), set->Address, V(m, s->variable), s->mask, s->expected));
                last[{type, std::string(s->variable) + "/" + std::to_string(s->mask)}] = s;
                ++settings;
            }
        }
    }

    // Exported and imported: the project holds it, and the page offline shows it again.
    pugi::xml_document file;
    ModuleSets.SaveXml(file);
    ModuleSets.StopVariablesLoop();
    if (MainForm->CurrentPage == page)
        MainForm->ShowMenu();
    ModuleSets.LoadXml(file);
    for (int type : types) {
        SCOPED_TRACE("imported type " + std::to_string(type));
        TModuleSet* set = nullptr;
        for (auto& s : ModuleSets.Sets)
            if (s->Address == RoundTripGroup(type))
                set = s.get();
        ASSERT_NE(set, nullptr);
        TModule* m = set->FindByType(type);
        ASSERT_NE(m, nullptr);
        Open(set, false);
        Select(m);
        Click("AdvancedButton");
        for (const auto& [key, s] : last) {
            if (key.first != type)
                continue;
            SCOPED_TRACE(s->widget);
            const TVariable& v = V(m, s->variable);
            if (s->mask != 0)
                EXPECT_EQ(v.AsUInt() & s->mask, uint32_t(s->expected));
            else
                EXPECT_NEAR(v.AsFloat(), s->expected, 1e-9);
            if (*s->tab)
                Click(s->tab);
            if (s->way == Way::Type)
                EXPECT_EQ(gui::Find<TvgCustomTextBox>(*page->vgScene, s->widget)->Text(), s->shown);
            else if (s->way == Way::Pick)
                EXPECT_EQ(gui::Find<TvgComboBox>(*page->vgScene, s->widget)->ItemIndex(), s->index);
            else if (s->way == Way::Click)
                EXPECT_TRUE(gui::Find<TvgRadioButton>(*page->vgScene, s->widget)->IsChecked());
            else
                EXPECT_EQ(Named<TvgTabControl>("ContactorStateTabControl")->Tag, s->index);
        }
    }
    std::cout << "round trip: " << types.size() << " types, " << std::size(kRoundTrip) << " settings, " << settings
              << " checked in the field\n";
}
