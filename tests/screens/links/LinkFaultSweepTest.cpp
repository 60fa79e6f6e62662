// A link's Save, Test and Delete cut off at each of their requests in turn, by each kind of fault
// (the port gone for good, the addressed device silent, the addressed device refusing), driven
// through the screen. The requests of each are counted from a clean run first. After each row the
// simulator is read back: what the field holds of the link (the Interface's table, the modules'
// option bits, mappings and alarm time) is what the page lists, and a row that did not end as
// asked says so in a box, never with the success hint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "BusyWait.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "FieldBench.h"
#include "FieldStructure.h"
#include "Hands.h"
#include "LinkConfigDriver.h"
#include "LinkConfigForm.h"
#include "LinksDriver.h"
#include "LinksForm.h"
#include "MainForm.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "PageFixture.h"
#include "PageFrame.h"
#include "ProjectTags.h"
#include "Screens.h"
#include "SerialPort.h"
#include "Variable.h"
#include "vg_lists.h"
#include "vg_messagepopup.h"

namespace {

using fieldsim::FaultKind;
using hands::V;

constexpr uint64_t kSweepInputsId = 0x2000000000000100ull;     // type 22, group 1
constexpr uint64_t kSweepOutputsId = 0x2000000000000180ull;    // type 30, group 9
constexpr uint64_t kSweepBreakerId = 0x2000000000000110ull;    // type 23, group 2
constexpr uint64_t kSweepContactorId = 0x20000000000001A0ull;  // type 32, group 11

fieldsim::Scenario OneLink()
{
    fieldsim::Scenario s = FieldBench::Load("every-model-type.json");
    s.links = {{kSweepContactorId, kSweepBreakerId}};
    for (auto& m : s.modules)
        if (const TModuleModel* model = ModuleModels.FindByType(m.type))
            m.objectCode = uint16_t(model->ObjectCode);
    return s;
}

// What the field holds of the link from input 2 to output 1.
struct Held {
    std::vector<uint16_t> words;
    bool paired = false;
    bool operator==(const Held&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Held& h)
{
    out << (h.paired ? "paired" : "not paired") << std::hex;
    for (uint16_t w : h.words)
        out << ' ' << w;
    return out << std::dec;
}

struct Cut {
    FaultKind kind;
    const char* name;
};
constexpr Cut kCuts[] = {
    {FaultKind::Disappear, "the port gone"}, {FaultKind::Silence, "silent"}, {FaultKind::Exception, "refused"}};

// The fault that meets the clean run's request k (from 1) when the job runs again: the same kind of
// request to the same device, counted among its likes so that the loop's reads in between do not
// move it. Silent and refusing, the device stays so for that kind of request until the row ends.
fieldsim::FaultRule FaultAt(FaultKind kind, const std::vector<fieldsim::RequestRecord>& clean, size_t k)
{
    const fieldsim::RequestRecord& at = clean[k - 1];
    fieldsim::FaultRule rule;
    rule.kind = kind;
    rule.value = 4;
    rule.times = kind == FaultKind::Disappear ? 1 : 0;
    rule.slave = at.slave;
    rule.function = at.function;
    if (at.sub >= 0)
        rule.sub = uint8_t(at.sub);
    if (at.innerFunction >= 0)
        rule.innerFunction = uint8_t(at.innerFunction);
    if (at.innerSub >= 0)
        rule.innerSub = uint8_t(at.innerSub);
    rule.occurrence = int(std::count_if(clean.begin(), clean.begin() + std::ptrdiff_t(k), [&](const auto& r) {
        return r.slave == at.slave && r.function == at.function && r.sub == at.sub &&
               r.innerFunction == at.innerFunction && r.innerSub == at.innerSub;
    }));
    return rule;
}

std::string Describe(const fieldsim::RequestRecord& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "slave %d function 0x%02X sub %d inner 0x%02X/%d", r.slave, r.function, r.sub,
                  r.innerFunction & 0xFF, r.innerSub);
    return text;
}

class LinkFaultSweep : public PageFixture {
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        if (HasFatalFailure())
            return;
        Start({"-nosplash"});
        WaitForMenu();
        ASSERT_NE(LinksForm, nullptr);
        ASSERT_NE(LinkConfigForm, nullptr);
    }
    void TearDown() override
    {
        answerer = nullptr;
        if (ModuleSets.LoopRunning())
            ModuleSets.StopVariablesLoop();
        PageFixture::TearDown();
        OfflineEditing = false;
    }
    int WatchdogSeconds() const override { return 1500; }

    static TModule* ById(uint64_t id) { return ModuleSets.FindModuleById(uint32_t(id), uint32_t(id >> 32)); }
    static TLinksDriver Links() { return TLinksDriver(LinksForm); }
    static TLinkConfigDriver Editor() { return TLinkConfigDriver(LinkConfigForm); }
    static bool Idle() { return BusyDepth() == 0 && !MainForm->MessagePopup(); }

    // The words of the link, in order: the inputs' option bits, input 2's alarm time and mapping, the
    // output's options, delay and mappings.
    std::vector<std::pair<TModule*, const char*>> Words() const
    {
        return {{inputs, "Options 1"},    {inputs, "Options 2"},       {inputs, "Options 3"},
                {inputs, "Alarm time 2"}, {inputs, "Map position 2"},  {outputs, "Options 1"},
                {outputs, "Delay 1"},     {outputs, "Map position 1"}, {outputs, "Map position 2"}};
    }
    // A row that left the words otherwise: set as they were past the line, so that the next row
    // starts where it should.
    void Put(const Held& h)
    {
        const auto words = Words();
        for (size_t i = 0; i < words.size(); ++i)
            bench->Simulator().SetHoldingRegisters(
                words[i].first->GroupAddress(), V(words[i].first, words[i].second).Descriptor->Register, {h.words[i]});
    }
    Held Field() const
    {
        fieldsim::FieldSimulator& sim = bench->Simulator();
        Held h;
        for (const auto& [m, name] : Words()) {
            const std::vector<uint16_t> w = sim.HoldingRegisters(m->GroupAddress(), V(m, name).Descriptor->Register, 1);
            h.words.push_back(w.empty() ? 0xDEAD : w[0]);
        }
        for (const fieldsim::LinkPair& p : sim.Links())
            h.paired = h.paired || (p.id1 == kSweepInputsId && p.id2 == kSweepOutputsId) ||
                       (p.id1 == kSweepOutputsId && p.id2 == kSweepInputsId);
        return h;
    }
    // The project's link from the inputs to the outputs module, and its row on the links page.
    static TModulesLink* ProjectLink()
    {
        for (const auto& l : ModuleSets.Links)
            if (l->Trigger && l->Trigger->IdLow == uint32_t(kSweepInputsId) && l->Action &&
                l->Action->IdLow == uint32_t(kSweepOutputsId))
                return l.get();
        return nullptr;
    }
    static TvgObject* RowOf(const TModulesLink* link)
    {
        for (int i = 0; link && i < Links().ListBox->Count(); ++i)
            if (TvgObject* row = Links().ListBox->GetItem(i); TagLink(row) == link)
                return row;
        return nullptr;
    }
    static testing::AssertionResult Listed(size_t rows)
    {
        if (gui::WaitFor(
                [&] {
                    return MainForm->CurrentPage == LinksForm && size_t(Links().ListBox->Count()) == rows && Idle();
                },
                30000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "rows: " << Links().ListBox->Count();
    }
    // Add on the links page, input 2 with its alarm driving output 1, once the loop has read them.
    testing::AssertionResult NewLinkOnEditor()
    {
        if (!gui::ClickObject(*LinksForm->vgScene, "AddButton") || MainForm->CurrentPage != LinkConfigForm)
            return testing::AssertionFailure() << "no editor";
        if (!gui::WaitFor(
                [&] {
                    for (auto [m, n] : {std::pair{inputs, "Options 2"},
                                        {inputs, "Options 3"},
                                        {outputs, "Options 1"},
                                        {outputs, "Delay 1"}})
                        if (!V(m, n).Snapshot().Valid)
                            return false;
                    return true;
                },
                30000))
            return testing::AssertionFailure() << "not read by the loop";
        if (auto r = Editor().Choose(inputs, 2, outputs, 1); !r)
            return r;
        if (auto r = hands::Check(*LinkConfigForm->vgScene, "AlarmCheckBox", true); !r)
            return r;
        if (!Editor().SaveButton->Enabled())
            return testing::AssertionFailure() << "Save off";
        return testing::AssertionSuccess();
    }
    // The link again for the next row, set up past the page: the modules' words as a Save leaves
    // them, the pair linked, the project's values read from the field and the list read anew.
    testing::AssertionResult Relink(const Held& linked)
    {
        Put(linked);
        const std::string port = Preferences.ComPort;
        if (const uint32_t r = ModuleSets.LinkModules(inputs, outputs, 0, port); r != 0)
            return testing::AssertionFailure() << "link job " << std::hex << r;
        if (!ModuleSets.ReadValuesOnce(port))
            return testing::AssertionFailure() << "values not read";
        if (auto r = hands::Click(*LinksForm->vgScene, "RefreshButton"); !r)
            return r;
        return Listed(2);
    }
    // Until nothing has gone to the field for a while: the editor's loop done with its reads.
    void Quiet()
    {
        size_t seen = SIZE_MAX;
        int settled = 0;
        gui::WaitFor(
            [&] {
                const size_t n = bench->Simulator().Log().size();
                settled = n == seen ? settled + 1 : 0;
                seen = n;
                return settled >= 10;
            },
            20000);
    }
    // Runs what the screen does with a clean line, and returns the requests it sent.
    // The reads of the editor's loop, which goes on reading other modules meanwhile, are left out.
    std::vector<fieldsim::RequestRecord> Clean(const std::function<void()>& act)
    {
        Quiet();
        bench->Simulator().ClearLog();
        act();
        gui::WaitFor(Idle, 30000);
        std::vector<fieldsim::RequestRecord> requests = bench->Simulator().Log();
        std::erase_if(requests, [](const fieldsim::RequestRecord& r) {
            return r.slave != fieldsim::kServiceAddress && r.function >= 1 && r.function <= 4;
        });
        return requests;
    }

    // Every box answered as it comes, each once: marked on the box itself, so that a box saying
    // what the one before said (a second offer to try again) is answered too.
    void AnswerEach(std::function<void(TvgMessagePopup*)> act)
    {
        const bool polling = static_cast<bool>(answerer);
        answerer = std::move(act);
        if (!polling && answerer)
            TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 20, [this] { AnswerStep(); });
    }
    void AnswerStep()
    {
        if (!answerer || !MainForm)
            return;
        TvgMessagePopup* popup = MainForm->MessagePopup();
        TvgCustomScene* scene = popup && popup->Tag != kAnswered ? PopupScene(popup) : nullptr;
        if (scene && scene->PassCount() > 0 && (scene->UpdateRects().empty() || ++tries > 25)) {
            popup->Tag = kAnswered;
            tries = 0;
            answerer(popup);
        }
        if (answerer)
            TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 20, [this] { AnswerStep(); });
    }
    static constexpr intptr_t kAnswered = 0x5EE;
    std::function<void(TvgMessagePopup*)> answerer;
    int tries = 0;

    // One row: the fault planted, the screen acted on, every box answered: the confirmation with
    // yes, an offer to try again with yes once the field is back, an error with OK.
    struct Row {
        std::vector<std::string> messages;
        bool fired = false;
        std::vector<fieldsim::RequestRecord> log;
    };
    static int Failures()
    {
        return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }
    // A row that failed shows what went to the field.
    struct LogOnFailure {
        const Row& row;
        int failures = Failures();
        ~LogOnFailure()
        {
            if (Failures() == failures)
                return;
            std::string lines;
            for (const std::string& m : row.messages)
                lines += "\n  box: " + m;
            for (const auto& r : row.log)
                lines += "\n  " + fieldsim::FormatRecord(r);
            ADD_FAILURE() << "the row's requests:" << lines;
        }
    };
    Row Run(const Cut& cut, const fieldsim::FaultRule& rule, const std::function<void()>& act)
    {
        fieldsim::FieldSimulator& sim = bench->Simulator();
        sim.ClearFaults();
        sim.ClearLog();
        Row row;
        bool back = false;
        const auto bringBack = [&] {
            sim.ClearFaults();
            if (back)
                return;
            back = true;
            const auto log = sim.Log();
            if (cut.kind == FaultKind::Disappear &&
                std::any_of(log.begin(), log.end(), [](const auto& r) { return r.faulted; })) {
                bench->Restart();
                SerialLineClock().SleepMs(2000);  // a cable plugged in again takes its time
            }
        };
        AnswerEach([&](TvgMessagePopup* popup) {
            const std::string m = MessageOf(popup);
            row.messages.push_back(m);
            TvgCustomScene* scene = PopupScene(popup);
            const bool again = m.find("Try again?") != std::string::npos;
            if (!picture.empty() && m.rfind("You are testing", 0) != 0 && m.rfind("Are you sure", 0) != 0) {
                gui::SavePng(WithPopup(popup), gui::ArtefactDir() / picture);
                picture.clear();
            }
            if (again)
                bringBack();
            if (m.rfind("You are testing", 0) == 0)
                EXPECT_TRUE(gui::ClickObject(*scene, "OkButton"));
            else if (m.rfind("Are you sure you want to delete", 0) == 0 || again)
                EXPECT_TRUE(gui::ClickObject(*scene, again && row.messages.size() > 4 ? "NoButton" : "YesButton"));
            else
                EXPECT_TRUE(gui::ClickObject(*scene, "OkButton"));
        });
        sim.AddFault(rule);
        act();
        EXPECT_TRUE(gui::WaitFor(Idle, 60000)) << "still busy";
        gui::Settle();
        const auto log = sim.Log();
        row.fired = std::any_of(log.begin(), log.end(), [](const auto& r) { return r.faulted; });
        bringBack();
        AnswerEach([](TvgMessagePopup* popup) {
            ADD_FAILURE() << "a box after the row: " << MessageOf(popup);
            EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
        });
        row.log = log;
        return row;
    }
    static std::string Last(const Row& row) { return row.messages.empty() ? std::string() : row.messages.back(); }

    std::string picture;  // the next row's first failure box, saved under this name
    std::unique_ptr<FieldBench> bench;
    TModule* inputs = nullptr;
    TModule* outputs = nullptr;
};

TEST_F(LinkFaultSweep, SaveTestAndDeleteCutAtEachRequestLeaveTheFieldAsThePageLists)
{
    // What each part costs, in seconds of the process's CPU (all its threads).
    std::clock_t mark = std::clock();
    bench = std::make_unique<FieldBench>(OneLink());
    bench->CountTimeOutsOnTheLine();
    {
        TFieldStructure structure;
        ASSERT_EQ(ModuleSets.ReadFieldStructure(structure, bench->SlavePath()), 0u);
        ASSERT_TRUE(ModuleSets.ImportFieldStructure(structure, true));
    }
    inputs = ById(kSweepInputsId);
    outputs = ById(kSweepOutputsId);
    ASSERT_TRUE(inputs && outputs);
    ShellPages.ShowLinks(true);
    ASSERT_TRUE(Listed(1));

    // Clean runs: Save, Test and, from the links page, Delete, each counted.
    ASSERT_TRUE(NewLinkOnEditor());
    const auto saveRequests = Clean([&] { EXPECT_TRUE(hands::Click(*LinkConfigForm->vgScene, "SaveButton")); });
    ASSERT_EQ(pageframe::Hint(*LinkConfigForm), "Link saved");
    const Held linked = Field();
    ASSERT_TRUE(linked.paired);
    const auto testRequests = Clean([&] {
        AnswerEach([](TvgMessagePopup* popup) { EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton")); });
        EXPECT_TRUE(hands::Click(*LinkConfigForm->vgScene, "TestButton"));
    });
    ASSERT_EQ(pageframe::Hint(*LinkConfigForm), "Link tested");
    ASSERT_TRUE(hands::Click(*LinkConfigForm->vgScene, "BackButton"));
    ASSERT_TRUE(Listed(2));
    const auto deleteRequests = Clean([&] {
        AnswerEach([](TvgMessagePopup* popup) { EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "YesButton")); });
        TvgObject* row = RowOf(ProjectLink());
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(gui::ClickObject(*LinksForm->vgScene, row->FindBinding("deletebutton")));
    });
    ASSERT_TRUE(Listed(1));
    ASSERT_EQ(pageframe::Hint(*LinksForm), "Module link deleted");
    const Held unlinked = Field();
    ASSERT_FALSE(unlinked.paired);
    ASSERT_FALSE(saveRequests.empty());
    ASSERT_FALSE(testRequests.empty());
    ASSERT_FALSE(deleteRequests.empty());
    RecordProperty("save requests", int(saveRequests.size()));
    RecordProperty("test requests", int(testRequests.size()));
    RecordProperty("delete requests", int(deleteRequests.size()));

    const auto cost = [&mark](const char* name) {
        const std::clock_t now = std::clock();
        RecordProperty(name, std::to_string(double(now - mark) / CLOCKS_PER_SEC));
        mark = now;
    };
    cost("clean runs cpu s");

    // Save: stopped anywhere, the field holds nothing of the link and the editor holds a new link
    // still to save; one that got over the fault (a retry) holds the whole link.
    ASSERT_TRUE(NewLinkOnEditor());
    picture = "link-sweep-save-failed.png";
    for (const Cut& cut : kCuts)
        for (size_t k = 1; k <= saveRequests.size(); ++k) {
            SCOPED_TRACE(std::string("Save, ") + cut.name + " at request " + std::to_string(k) + " of " +
                         std::to_string(saveRequests.size()) + ": " + Describe(saveRequests[k - 1]));
            const Row row = Run(cut, FaultAt(cut.kind, saveRequests, k),
                                [&] { EXPECT_TRUE(hands::Click(*LinkConfigForm->vgScene, "SaveButton")); });
            const LogOnFailure onFailure{row};
            EXPECT_TRUE(row.fired);
            const Held held = Field();
            if (row.messages.empty()) {
                EXPECT_EQ(pageframe::Hint(*LinkConfigForm), "Link saved");
                EXPECT_EQ(held, linked);
                EXPECT_NE(ProjectLink(), nullptr);
                // Back to a link still to save: deleted on the editor, added anew.
                ASSERT_TRUE(held.paired);
                AnswerEach([](TvgMessagePopup* p) { EXPECT_TRUE(gui::ClickObject(*PopupScene(p), "YesButton")); });
                ASSERT_TRUE(hands::Click(*LinkConfigForm->vgScene, "DeleteButton"));
                ASSERT_TRUE(Listed(1));
                ASSERT_TRUE(NewLinkOnEditor());
                continue;
            }
            EXPECT_NE(pageframe::Hint(*LinkConfigForm), "Link saved");
            EXPECT_NE(Last(row).find("Nothing of the link was kept"), std::string::npos) << Last(row);
            EXPECT_EQ(held, unlinked) << "every write set back";
            EXPECT_EQ(ProjectLink(), nullptr) << "the project lists no link the field lacks";
            EXPECT_TRUE(Editor().HoldsNewLink());
            EXPECT_TRUE(Editor().SaveButton->Enabled());
            if (held.words != unlinked.words)
                Put(unlinked);
        }

    cost("save sweep cpu s");

    // Test: a failed test changes nothing of the saved link, in the field or on the page.
    ASSERT_TRUE(hands::Click(*LinkConfigForm->vgScene, "SaveButton"));
    ASSERT_TRUE(gui::WaitFor(Idle, 30000));
    ASSERT_EQ(pageframe::Hint(*LinkConfigForm), "Link saved");
    ASSERT_EQ(Field(), linked);
    const TModulesLink* saved = Editor().Link();
    for (const Cut& cut : kCuts)
        for (size_t k = 1; k <= testRequests.size(); ++k) {
            SCOPED_TRACE(std::string("Test, ") + cut.name + " at request " + std::to_string(k) + " of " +
                         std::to_string(testRequests.size()) + ": " + Describe(testRequests[k - 1]));
            const Row row = Run(cut, FaultAt(cut.kind, testRequests, k),
                                [&] { EXPECT_TRUE(hands::Click(*LinkConfigForm->vgScene, "TestButton")); });
            const LogOnFailure onFailure{row};
            EXPECT_TRUE(row.fired);
            ASSERT_FALSE(row.messages.empty());
            if (row.messages.size() > 1)
                EXPECT_EQ(Last(row).rfind("Unable to test modules link.\nError: ", 0), 0u) << Last(row);
            else
                EXPECT_EQ(pageframe::Hint(*LinkConfigForm), "Link tested");
            EXPECT_EQ(Field(), linked);
            EXPECT_EQ(Editor().Link(), saved);
            EXPECT_EQ(ProjectLink(), saved);
            EXPECT_TRUE(Editor().DeleteButton->Enabled());
            EXPECT_TRUE(Editor().TestButton->Enabled());
            EXPECT_TRUE(ModuleSets.LoopRunning());
        }

    cost("test sweep cpu s");

    // Delete from the links page: the row stays exactly while the field holds the link; a link the
    // field still pairs keeps its settings; one it let go is listed no more, its settings set back
    // or named in the box.
    ASSERT_TRUE(hands::Click(*LinkConfigForm->vgScene, "BackButton"));
    ASSERT_TRUE(Listed(2));
    picture = "link-sweep-delete-failed.png";
    for (const Cut& cut : kCuts)
        for (size_t k = 1; k <= deleteRequests.size(); ++k) {
            SCOPED_TRACE(std::string("Delete, ") + cut.name + " at request " + std::to_string(k) + " of " +
                         std::to_string(deleteRequests.size()) + ": " + Describe(deleteRequests[k - 1]));
            TModulesLink* link = ProjectLink();
            ASSERT_NE(RowOf(link), nullptr);
            const Row row = Run(cut, FaultAt(cut.kind, deleteRequests, k), [&] {
                TvgObject* at = RowOf(link);
                EXPECT_TRUE(at && gui::ClickObject(*LinksForm->vgScene, at->FindBinding("deletebutton")));
            });
            const LogOnFailure onFailure{row};
            EXPECT_TRUE(row.fired);
            ASSERT_FALSE(row.messages.empty());
            const Held held = Field();
            // The deleted row goes after the box.
            gui::WaitFor([&] { return held.paired || !RowOf(link); }, 5000);
            const TModulesLink* listed = nullptr;
            for (int i = 0; i < Links().ListBox->Count(); ++i)
                if (const TModulesLink* l = TagLink(Links().ListBox->GetItem(i)); l && l == ProjectLink())
                    listed = l;
            EXPECT_EQ(listed != nullptr, held.paired) << "the page lists the link exactly while the field holds it";
            EXPECT_EQ(ProjectLink() != nullptr, held.paired);
            if (held.paired) {
                EXPECT_EQ(Last(row).rfind("Unable to delete modules link.\nError: ", 0), 0u) << Last(row);
                EXPECT_EQ(held, linked) << "a link the field still holds keeps its settings";
                if (held.words != linked.words)
                    Put(linked);
                continue;
            }
            // The links read again after a deletion may fail in turn, which the page says after its hint.
            const bool readFailed = Last(row).rfind("Unable to read links configuration from USB.", 0) == 0;
            if (row.messages.size() > 1 && !readFailed) {
                // The hint line may still hold an earlier row's deletion: the box is this row's word.
                EXPECT_NE(Last(row).find("The modules are unlinked"), std::string::npos) << Last(row);
            } else {
                EXPECT_EQ(pageframe::Hint(*LinksForm), "Module link deleted");
                EXPECT_EQ(held, unlinked) << "deleted without a word: every setting set back";
            }
            ASSERT_TRUE(Listed(1));
            ASSERT_TRUE(Relink(linked));
            ASSERT_EQ(Field(), linked);
        }
    cost("delete sweep cpu s");
    answerer = nullptr;
    gui::RunFor(60);
}

}  // namespace
