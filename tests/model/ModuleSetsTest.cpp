#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "Clock.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleSets.h"
#include "ProjectModels.h"
#include "UiTextHandler.h"

namespace {

using ModuleSetsTest = ProjectTest;

// Stands in for a running live loop: the project only tests that it has a thread.
class FakeLoop {
public:
    explicit FakeLoop(TModuleSets& project) : project_(project)
    {
        // The pointer is only a non-null mark and must not be followed, as there is no thread
        // object behind it. The deleter does nothing because marker_ is a member and was not
        // allocated on its own.
        project.CommThread = {reinterpret_cast<TCommThread*>(&marker_), [](TCommThread*) {}};
    }
    // Takes the pointer back while marker_ still exists. A FakeLoop therefore has to be declared
    // after its project, so that it is destroyed first.
    ~FakeLoop() { project_.CommThread.reset(); }

private:
    TModuleSets& project_;
    int marker_ = 0;
};

// A clock whose every sleep lets a stand-in for the loop thread run once.
class ServingClock final : public Clock {
public:
    explicit ServingClock(std::function<void()> serve) : serve_(std::move(serve)) {}
    int64_t MonotonicMs() const override { return now_; }
    TLocalTime LocalNow() const override { return {}; }
    int64_t UnixSeconds() const override { return 0; }
    void SleepMs(int64_t ms) override
    {
        now_ += ms;
        ++sleeps;
        serve_();
    }
    int sleeps = 0;

private:
    std::function<void()> serve_;
    int64_t now_ = 0;
};

// Installs a clock for one scope and sets the default back to null at its end. Declare it after
// the clock it is given: it is then destroyed first, and the default does not point to a dead
// object.
struct ClockGuard {
    explicit ClockGuard(Clock* clock) { SetDefaultClock(clock); }
    ~ClockGuard() { SetDefaultClock(nullptr); }
};

}  // namespace

TEST_F(ModuleSetsTest, NewProjectAndSetStartEmpty)
{
    TModuleSets project;
    EXPECT_FALSE(project.Modified);
    EXPECT_FALSE(project.LoadedFromFile);
    EXPECT_FALSE(project.SoftwareAddressing);
    EXPECT_FALSE(project.LinksRead);
    EXPECT_EQ(project.InterfaceAddress, 0);
    EXPECT_EQ(project.InterfaceModel, nullptr);
    EXPECT_FALSE(project.LoopRunning());
    EXPECT_EQ(project.PendingWrite.load(), nullptr);
    EXPECT_FALSE(project.FirstCycle);
    // The two holder fields start differently: the address at 255, the object code at 0.
    EXPECT_EQ(project.HolderAddress, 255);
    EXPECT_EQ(project.HolderObjectCode, 0);
    EXPECT_TRUE(project.Sets.empty());
    EXPECT_TRUE(project.Links.empty());

    TModuleSet set;
    EXPECT_EQ(set.Name, "");
    // A set that was given no address answers 1 and not 0.
    EXPECT_EQ(set.GroupAddress(), 1);
    EXPECT_EQ(set.LastRequestResult, 0);
    EXPECT_TRUE(set.Requests.Empty());
    EXPECT_EQ(set.CommStatus(), 0);
    // Asking for sixteen bits at once shows that no state function is found in a set without
    // modules.
    EXPECT_FALSE(set.HasFunction(kMaskState, 0xFFFF));
}

TEST_F(ModuleSetsTest, NewSetNameCountsUpWhileTheNameIsTaken)
{
    // The plain name is tried first, then the lowest free number. With "Group 12", "(1)" and "(3)"
    // taken the answer is "(2)", and a lone "Group 5 (1)" does not keep "Group 5" from being used.
    struct Case {
        std::vector<const char*> names;
        uint8_t address;
        const char* expected;
    };
    const Case cases[] = {
        {{}, 5, "Group 5"},
        {{"Group 5"}, 5, "Group 5 (1)"},
        {{"Group 5", "Group 5 (1)"}, 5, "Group 5 (2)"},
        {{"Group 5 (1)"}, 5, "Group 5"},
        {{"group 5"}, 5, "Group 5"},  // exact names only
        {{"Group 12", "Group 12 (1)", "Group 12 (3)"}, 12, "Group 12 (2)"},
        {{"Group 200"}, 200, "Group 200 (1)"},
    };
    for (const Case& c : cases) {
        TModuleSets project;
        // The sets all get address 1, whatever address the name is for, so only the names can
        // decide.
        for (const char* name : c.names)
            AddSetOf(project, 1, name, {});
        EXPECT_EQ(project.NewSetName(c.address), c.expected);
    }
}

TEST_F(ModuleSetsTest, NewSetNameIsTheChosenLanguagesOwn)
{
    // The program's own translation files, Italian chosen as a user writes it.
    TextHandler.Init(std::string(JEK_SOURCE_DIR) + "/resources/Language");
    ASSERT_TRUE(TextHandler.SetLanguage("it", false));
    TModuleSets project;
    const std::string first = project.NewSetName(2);
    // Once the first name is taken, the second call has to add a number to the Italian word as
    // well.
    AddSetOf(project, 1, first, {});
    const std::string second = project.NewSetName(2);
    // Both names are already held as strings, so the global texts can be cleared before the
    // checks.
    TextHandler.Texts.reset();
    TextHandler.LanguageCode.clear();
    EXPECT_EQ(first, "Gruppo 2");
    EXPECT_EQ(second, "Gruppo 2 (1)");
}

TEST_F(ModuleSetsTest, NextFreeAddressStaysInTheValidRange)
{
    struct Case {
        bool software;
        std::vector<uint8_t> addresses;
        uint8_t expected;
        // Rows that leave out the last value get 0 by this default.
        uint8_t interfaceAddress = 0;  // 0: not known
    };
    // The counter is wider than the addresses, so the loop would end even for an upper bound of
    // 255, where a byte would wrap to 0.
    auto range = [](unsigned from, unsigned to) {
        std::vector<uint8_t> v;
        for (unsigned a = from; a <= to; ++a)
            v.push_back(static_cast<uint8_t>(a));
        return v;
    };
    std::vector<uint8_t> all = range(1, 247);
    std::vector<uint8_t> topDecades = range(231, 247);
    // The search goes on after the highest address in use, not at the first gap: 1 and 7 give 8.
    // Once the top of 247 is reached it starts over from below, so 1, 2 and 247 give 3. With
    // rotary addressing a highest address ending in 9 first sends it back into its own decade: 11,
    // 12 and 19 give 13, and only the complete row 11 to 19 moves on to 20. A result of 0 means
    // that no address is left.
    const Case cases[] = {
        {true, {}, 1},
        {false, {}, 11},
        {false, {11, 12, 19}, 13},
        {false, {19, 11}, 12},  // a full decade's last switch: the first free one of the decade
        {false, {21, 29}, 22},
        {false, range(21, 29), 30},
        {false, range(11, 19), 20},
        {false, {5}, 11},  // rotary addressing starts above 10
        {true, {1, 7}, 8},
        {true, {7, 255}, 1},
        {true, {247}, 1},  // never above 247
        {true, {1, 2, 247}, 3},
        {false, {247}, 1},
        {false, topDecades, 1},
        {true, all, 0},  // nothing left
        // The Interface's own address is no set's: passed over, as a save would refuse it.
        {true, {246}, 1, 247},
        {true, {1, 2}, 4, 3},
        {false, {11}, 13, 12},
        {false, {}, 12, 11},
    };
    for (const Case& c : cases) {
        TModuleSets project;
        project.SoftwareAddressing = c.software;
        project.InterfaceAddress = c.interfaceAddress;
        for (uint8_t a : c.addresses)
            AddSetOf(project, a, "", {});
        // The addresses are converted to int for the message, since a byte would be printed as a
        // character.
        EXPECT_EQ(project.NextFreeAddress(), c.expected)
            << (c.software ? "software" : "rotary") << " with " << c.addresses.size() << " sets, interface "
            << int(c.interfaceAddress);
    }
}

TEST_F(ModuleSetsTest, FindsSetsByNameAndAddress)
{
    TModuleSets project;
    TModuleSet* a = AddSetOf(project, 3, "Group 3", {});
    // The next two sets share an address and differ in name only by case, so the order in the
    // project decides some of the look-ups below.
    TModuleSet* b = AddSetOf(project, 7, "Kitchen", {});
    TModuleSet* c = AddSetOf(project, 7, "kitchen", {});
    TModuleSet* d = AddSetOf(project, 9, "Énergie", {});

    struct Case {
        const char* name;
        TModuleSet* exact;
        TModuleSet* ignoringCase;
    };
    // For "kitchen" the exact search gives the later set, while the search without case stops at
    // the earlier "Kitchen". Ignoring case reaches beyond ASCII, as "éNERGIE" finds "Énergie", but
    // the accent still counts. A trailing space prevents a match.
    const Case cases[] = {
        {"Group 3", a, a}, {"group 3", nullptr, a}, {"GROUP 3", nullptr, a}, {"Group 3 ", nullptr, nullptr},
        {"kitchen", c, b}, {"", nullptr, nullptr},  {"éNERGIE", nullptr, d}, {"Energie", nullptr, nullptr},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(project.FindSetByName(k.name), k.exact) << k.name;
        EXPECT_EQ(project.FindSetByNameIC(k.name), k.ignoringCase) << k.name;
    }
    EXPECT_EQ(project.FindSetByAddress(7), b);  // the first of two
    EXPECT_EQ(project.LookupSetByAddress(7), b);
    EXPECT_EQ(project.FindSetByAddress(4), nullptr);
    EXPECT_EQ(project.LookupSetByAddress(3), a);
}

TEST_F(ModuleSetsTest, ChangesMarkTheProjectModified)
{
    // Built anew for each case, so no change can hide behind an earlier one. The stray set and
    // module belong to no project and serve the removals that find nothing.
    struct Fixture {
        TModuleSets project;
        TModuleSet* set;
        TModule* module;
        TModuleSet stray;
        TModule strayModule;
        Fixture()
        {
            set = AddSetOf(project, 2, "G", {22});
            module = set->Modules.front().get();
        }
    };
    struct Case {
        const char* what;
        std::function<void(Fixture&)> change;
        bool modified;
    };
    // The flag follows the call, not its effect: removing a set, module or link that is not there
    // also marks the project. Clearing the links, poll focus and look-ups leave it alone.
    const Case cases[] = {
        {"add set", [](Fixture& f) { f.project.AddSet(std::make_unique<TModuleSet>()); }, true},
        {"remove set", [](Fixture& f) { f.project.RemoveSet(f.set); }, true},
        {"remove absent set", [](Fixture& f) { f.project.RemoveSet(&f.stray); }, true},
        {"add module", [](Fixture& f) { f.set->AddModule(NewModule(30)); }, true},
        {"remove module", [](Fixture& f) { f.set->RemoveModule(f.module); }, true},
        {"remove absent module", [](Fixture& f) { f.set->RemoveModule(&f.strayModule); }, true},
        {"add link", [](Fixture& f) { Link(f.project, f.module, nullptr); }, true},
        {"remove absent link",
         [](Fixture& f) {
             TModulesLink l;
             f.project.RemoveLink(&l);
         },
         true},
        {"clear links", [](Fixture& f) { f.project.ClearLinks(); }, false},
        {"poll focus", [](Fixture& f) { f.project.SetPollFocus(f.set, 256); }, false},
        {"look-ups",
         [](Fixture& f) {
             f.project.FindSetByName("G");
             f.set->FindByType(22);
         },
         false},
        {"new name",
         [](Fixture& f) {
             f.project.NewSetName(2);
             f.project.NextFreeAddress();
         },
         false},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Building the fixture has already marked the project, so the flag must be cleared before
        // the change under test.
        f.project.Modified = false;
        c.change(f);
        EXPECT_EQ(f.project.Modified, c.modified) << c.what;
    }
    // Clearing the links also leaves a set flag set.
    Fixture f;
    f.project.ClearLinks();
    EXPECT_TRUE(f.project.Modified);
}

TEST_F(ModuleSetsTest, LinksAreListedByTheirModules)
{
    TModuleSets project;
    TModuleSet* set = AddSetOf(project, 2, "G", {22, 30, 35});
    TModule* inputs = set->Modules[0].get();
    TModule* command = set->Modules[1].get();
    TModule* meter = set->Modules[2].get();
    EXPECT_FALSE(set->HasLinks());

    // A link may have no second module. It is then listed by the first one alone.
    TModulesLink* alarmOnly = Link(project, meter, nullptr);
    EXPECT_EQ(meter->Links, std::vector<TModulesLink*>{alarmOnly});
    EXPECT_TRUE(set->HasLinks());
    TModulesLink* drive = Link(project, inputs, command);
    EXPECT_EQ(inputs->Links, std::vector<TModulesLink*>{drive});
    // Both ends hold the same pointer, not a link each; the project's count below goes up by one
    // only.
    EXPECT_EQ(command->Links, std::vector<TModulesLink*>{drive});
    EXPECT_EQ(project.Links.size(), 2u);

    // The modules keep plain pointers to a link that the project owns. Removal must take it off
    // both lists, or they would point to a destroyed object. The variable drive must not be
    // followed after this call either.
    project.RemoveLink(drive);
    EXPECT_TRUE(inputs->Links.empty());
    EXPECT_TRUE(command->Links.empty());
    EXPECT_EQ(project.Links.size(), 1u);

    Link(project, inputs, command);
    project.ClearLinks();
    EXPECT_TRUE(project.Links.empty());
    // The loop also covers the meter, whose link had no second module.
    for (const auto& module : set->Modules)
        EXPECT_TRUE(module->Links.empty());
    EXPECT_FALSE(set->HasLinks());
}

TEST_F(ModuleSetsTest, RemovingAModuleOrASetTakesItsLinksAlong)
{
    TModuleSets project;
    TModuleSet* first = AddSetOf(project, 2, "A", {22, 30});
    TModuleSet* second = AddSetOf(project, 3, "B", {33});
    TModule* inputs = first->Modules[0].get();
    TModule* command = first->Modules[1].get();
    TModule* contacts = second->Modules[0].get();
    // Of the three links, two end at the command module, and one of those starts in the other set.
    // Only the link from inputs to contacts avoids it.
    Link(project, inputs, command);
    Link(project, contacts, command);
    TModulesLink* kept = Link(project, inputs, contacts);

    first->RemoveModule(command);
    ASSERT_EQ(project.Links.size(), 1u);
    EXPECT_EQ(project.Links.front().get(), kept);
    EXPECT_EQ(inputs->Links, std::vector<TModulesLink*>{kept});
    // The contacts module is in a set that was not touched, yet its list must lose the link to the
    // removed module.
    EXPECT_EQ(contacts->Links, std::vector<TModulesLink*>{kept});

    // The remaining link crosses both sets, so removing the second set must also clear it from the
    // inputs module of the first.
    project.RemoveSet(second);
    EXPECT_TRUE(project.Links.empty());
    EXPECT_TRUE(inputs->Links.empty());
    EXPECT_EQ(project.Sets.size(), 1u);
}

TEST_F(ModuleSetsTest, CommStatusIsTheWorstOfTheModules)
{
    struct Case {
        std::vector<int32_t> statuses;
        int32_t expected;
    };
    // The highest value wins, wherever it stands: 1, 0, 2 gives 2, and so does 2, 1. A set without
    // modules gives 0.
    const Case cases[] = {{{}, 0}, {{0, 0}, 0}, {{1, 1}, 1}, {{0, 1}, 1}, {{1, 0, 2}, 2}, {{2, 1}, 2}};
    for (const Case& c : cases) {
        TModuleSet set;
        for (int32_t status : c.statuses)
            set.AddModule(NewModule(22))->CommStatus = status;
        EXPECT_EQ(set.CommStatus(), c.expected) << c.statuses.size() << " modules";
    }
}

TEST_F(ModuleSetsTest, PollFocusGoesToOneSetOrToAll)
{
    TModuleSets project;
    TModuleSet* a = AddSetOf(project, 2, "A", {22, 35});
    TModuleSet* b = AddSetOf(project, 3, "B", {30});
    // A value left from before, so the first case can show that focusing one set clears the mask
    // of the others.
    b->Modules[0]->FastPollMask = 7;

    struct Case {
        TModuleSet* focus;
        uint32_t mask;
        uint32_t inA, inB;
    };
    // The cases run in this order on one project, each overwriting the masks of the one before. A
    // null set means all sets, so null with mask 7 reaches both, and null with mask 0 switches
    // fast polling off everywhere.
    const Case cases[] = {{a, 256, 256, 0}, {nullptr, 7, 7, 7}, {b, 0x20, 0, 0x20}, {nullptr, 0, 0, 0}};
    for (const Case& c : cases) {
        project.SetPollFocus(c.focus, c.mask);
        for (const auto& m : a->Modules)
            EXPECT_EQ(m->FastPollMask, c.inA);
        EXPECT_EQ(b->Modules[0]->FastPollMask, c.inB);
    }
}

TEST_F(ModuleSetsTest, LooksUpModulesAndFunctionsOfASet)
{
    TModuleSets project;
    TModuleSet* set = AddSetOf(project, 2, "A", {22, 35, 35});
    TModuleSet* other = AddSetOf(project, 3, "B", {30});
    // Both modules get the same low half and differ in the high half, so a look-up that compared
    // only one half would find the wrong module.
    set->Modules[1]->IdLow = 0x10;
    set->Modules[1]->IdHigh = 0x20;
    other->Modules[0]->IdLow = 0x10;
    other->Modules[0]->IdHigh = 0x21;

    EXPECT_EQ(set->FindByType(35), set->Modules[1].get());
    EXPECT_EQ(set->FindByModel(ModelOfType(22)), set->Modules[0].get());
    EXPECT_EQ(set->FindByType(30), nullptr);  // in the catalogue, not in the set
    EXPECT_EQ(set->FindByType(99), nullptr);  // not in the catalogue
    EXPECT_EQ(set->FindById(0x10, 0x20), set->Modules[1].get());
    EXPECT_EQ(set->FindById(0x10, 0x21), nullptr);
    EXPECT_EQ(project.FindModuleById(0x10, 0x21), other->Modules[0].get());
    EXPECT_EQ(project.FindModuleById(0, 1), nullptr);
    // The first module has "Options 1", which must not pass for "Options". Of the two meters that
    // follow, the earlier one answers.
    EXPECT_EQ(set->FindVariable("Options"), set->Modules[1]->FindVariable("Options"));  // first in order
    EXPECT_EQ(set->FindVariable("Options 1"), set->Modules[0]->FindVariable("Options 1"));
    EXPECT_EQ(set->FindVariable("Nothing"), nullptr);

    struct Case {
        int index;
        uint32_t mask;
        bool expected;
    };
    // One module with a matching bit in the given word is enough. The set has inputs and meters,
    // so even the widest mask finds no command, and word indexes outside the masks give false
    // instead of reading past them.
    const Case cases[] = {
        {kMaskState, 0x10, true},          {kMaskState, 0x1, false},   {kMaskCommand, 0xFFFF, false},
        {kMaskMeasure, 0x1, true},         {kMaskMeasure, 0x10, true}, {kMaskProtection, 0xFFFF, false},
        {kMaskPulseEnergy, 0xFFFF, false}, {5, 0xFFFF, false},         {-1, 0xFFFF, false}};
    for (const Case& c : cases)
        EXPECT_EQ(set->HasFunction(c.index, c.mask), c.expected) << c.index << " " << c.mask;
    EXPECT_TRUE(other->HasFunction(kMaskCommand, 0x4));

    project.InterfaceAddress = 9;
    EXPECT_EQ(set->InterfaceAddress(), 9);
    project.SetInterfaceModel(0x2100);
    EXPECT_EQ(project.InterfaceModel, ModelOfType(21));
    // An unknown code clears the model set just before; the old one does not stay.
    project.SetInterfaceModel(0x9999);
    EXPECT_EQ(project.InterfaceModel, nullptr);
}

// The icons a row or tile shows: pulse energy counts as a measure.
TEST_F(ModuleSetsTest, IconsSayWhatTheSetOffers)
{
    // Icon fields that a row does not name are false, so each row also states which icons must be
    // absent.
    struct Case {
        const char* what;
        std::initializer_list<int32_t> types;
        bool linked;
        TSetIcons icons;
    };
    const Case cases[] = {
        {"empty", {}, false, {}},
        {"pulse counter", {kModelTypePulseCounter}, false, {.Measure = true}},
        {"meter", {kModelTypeMeasure1P}, false, {.Measure = true}},
        {"inputs", {kModelTypeInputs}, false, {.State = true}},
        {"outputs", {kModelTypeGenericCommand}, false, {.Command = true}},
        {"contacts and contactor", {kModelTypeContactsContactor}, false, {.State = true, .Command = true}},
        {"protection breaker", {kModelTypeBreakerA}, false, {.Measure = true, .State = true}},
        {"linked inputs and outputs",
         {kModelTypeInputs, kModelTypeGenericCommand},
         true,
         {.State = true, .Command = true, .Linked = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TModuleSets project;
        TModuleSet* set = AddSetOf(project, 2, "S", c.types);
        // Only the row with two modules asks for a link, as both ends are taken from the set.
        if (c.linked)
            Link(project, set->Modules[0].get(), set->Modules[1].get());
        const TSetIcons icons = set->Icons();
        // The fields are compared one by one, so a failure names the icon that is wrong.
        EXPECT_EQ(icons.Measure, c.icons.Measure);
        EXPECT_EQ(icons.State, c.icons.State);
        EXPECT_EQ(icons.Command, c.icons.Command);
        EXPECT_EQ(icons.Linked, c.icons.Linked);
    }
}

TEST_F(ModuleSetsTest, CopiedSetHoldsCopiesOfTheModulesInOrder)
{
    TModuleSets project;
    TModuleSet* source = AddSetOf(project, 5, "Lights", {30, 22, 35}, true);
    source->Modules[1]->Name = "Hall";
    source->Modules[1]->IdLow = 77;

    // The flag of the global project is cleared first, so that only the copying below can set it.
    ModuleSets.Modified = false;
    TModuleSet copy(*source);
    EXPECT_TRUE(ModuleSets.Modified);  // a set in no project reports to the program's project
    // Name and address are not copied: the source has "Lights" and 5, the copy starts like any new
    // set.
    EXPECT_EQ(copy.Name, "");
    EXPECT_EQ(copy.GroupAddress(), 1);
    ASSERT_EQ(copy.Modules.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(copy.Modules[i].get(), source->Modules[i].get());
        EXPECT_EQ(copy.Modules[i]->Model, source->Modules[i]->Model);
        // Each copied module must point back to its new set, or later changes would be reported to
        // the source.
        EXPECT_EQ(copy.Modules[i]->Set, &copy);
    }
    EXPECT_EQ(copy.Modules[1]->Name, "Hall");
    // A module's name comes along but its id does not, so 77 becomes 0 and the copy is not taken
    // for the same device.
    EXPECT_EQ(copy.Modules[1]->IdLow, 0u);
    EXPECT_EQ(copy.Modules[2]->FindVariable("Options")->AsUInt(), 0x1100u);
    // Clears the global flag that the copying set, for the tests that follow.
    ModuleSets.Modified = false;
}

TEST_F(ModuleSetsTest, PushCommandFillsTheModulesOrTheSetQueue)
{
    TModuleSet set;
    set.AddModule(NewModule(22));
    set.AddModule(NewModule(30));
    // A result from before, which the requests to the modules must leave alone and the request to
    // the set must reset.
    set.LastRequestResult = 2;

    set.PushCommand(reqLedOn, true);
    set.PushCommand(reqLedToggle, true);
    for (const auto& m : set.Modules) {
        TExtCommRequest front{};
        // Take removes the first request while Front below only reads, so one request stays in
        // each module's queue. The size of 1 checked at the end relies on that.
        ASSERT_TRUE(m->Requests.Take(front));
        EXPECT_EQ(front, reqLedOn);
        ASSERT_TRUE(m->Requests.Front(front));
        EXPECT_EQ(front, reqLedToggle);
    }
    EXPECT_TRUE(set.Requests.Empty());
    EXPECT_EQ(set.LastRequestResult, 2);

    // With false the request goes into the set's own queue, and the result returns to 0 so that an
    // old answer is not mistaken for the new one.
    set.PushCommand(reqWriteGroupName, false);
    EXPECT_EQ(set.LastRequestResult, 0);
    EXPECT_EQ(set.Requests.Size(), 1u);
    EXPECT_EQ(set.Modules[0]->Requests.Size(), 1u);
}

TEST_F(ModuleSetsTest, WriteNameNowNeedsARunningLoop)
{
    TModuleSets project;
    TModuleSet* set = AddSetOf(project, 2, "A", {});
    FakeClock clock;
    ClockGuard guard(&clock);
    EXPECT_FALSE(set->WriteNameNow());
    EXPECT_TRUE(set->Requests.Empty());  // nothing left for a later loop
    // No time has passed, so the call gave up at once and did not wait for its timeout.
    EXPECT_EQ(clock.Elapsed(), 0);
}

TEST_F(ModuleSetsTest, WriteNameNowReportsWhatTheLoopDid)
{
    // Only 1 counts as success. With 2 the loop has answered too, but the write failed and the
    // call must return false.
    for (int32_t served : {1, 2}) {
        TModuleSets project;
        TModuleSet* set = AddSetOf(project, 2, "A", {});
        FakeLoop loop(project);
        set->LastRequestResult = 1;  // an earlier result must not count
        int servedAfter = 3;
        ServingClock clock([&] {
            TExtCommRequest front{};
            if (--servedAfter == 0 && set->Requests.Take(front) && front == reqWriteGroupName)
                set->LastRequestResult = served;
        });
        ClockGuard guard(&clock);
        EXPECT_EQ(set->WriteNameNow(), served == 1);
        // Waiting must end with the sleep that brought the result; a fourth would mean the answer
        // was noticed too late.
        EXPECT_EQ(clock.sleeps, 3);
        EXPECT_TRUE(set->Requests.Empty());
    }
}

TEST_F(ModuleSetsTest, WriteNameNowGivesUpWhenTheLoopNeverAnswers)
{
    TModuleSets project;
    TModuleSet* set = AddSetOf(project, 2, "A", {});
    FakeLoop loop(project);
    FakeClock clock;
    ClockGuard guard(&clock);
    EXPECT_FALSE(set->WriteNameNow());
    EXPECT_GE(clock.Elapsed(), kWriteNameTimeoutMs);
    // The upper bound keeps the sleep steps short: the call may run past its timeout by less than
    // 10 ms.
    EXPECT_LT(clock.Elapsed(), kWriteNameTimeoutMs + 10);
    EXPECT_TRUE(set->Requests.Empty());  // withdrawn
}

TEST_F(ModuleSetsTest, WriteNameNowWaitsForTheLoopThread)
{
    TModuleSets project;
    TModuleSet* set = AddSetOf(project, 2, "A", {});
    // No clock is replaced in this test, so the call waits in real time while another thread
    // serves the queue.
    FakeLoop loop(project);
    std::thread loopThread([set] {
        TExtCommRequest front{};
        // The thread may start before the request is queued, so it tries again until Take
        // succeeds.
        while (!set->Requests.Take(front))
            std::this_thread::yield();
        set->LastRequestResult = front == reqWriteGroupName ? 1 : 2;
    });
    // A check that does not end the test is needed here, because the thread must still be joined;
    // destroying a joinable std::thread ends the program.
    EXPECT_TRUE(set->WriteNameNow());
    loopThread.join();
}

TEST_F(ModuleSetsTest, RequestQueueKeepsOrderAndWithdrawsTheLastOfAKind)
{
    TRequestQueue queue;
    TExtCommRequest front{};
    EXPECT_FALSE(queue.Front(front));
    EXPECT_FALSE(queue.Take(front));
    // The same request is queued twice, in second and fourth place. Remove takes out the fourth,
    // so the one that remains still stands before reqLedOff.
    for (TExtCommRequest r : {reqLedOn, reqWriteGroupName, reqLedOff, reqWriteGroupName})
        queue.Push(r);
    EXPECT_TRUE(queue.Remove(reqWriteGroupName));
    EXPECT_FALSE(queue.Remove(reqLedToggle));
    std::vector<TExtCommRequest> order;
    while (queue.Take(front))
        order.push_back(front);
    EXPECT_EQ(order, (std::vector<TExtCommRequest>{reqLedOn, reqWriteGroupName, reqLedOff}));
}

TEST_F(ModuleSetsTest, SortOrders)
{
    TModuleSet set;
    set.AddModule(NewModule(35));
    set.AddModule(NewModule(22));
    set.AddModule(NewModule(1000));
    set.AddModule(NewModule(30));
    std::vector<const TModule*> modules;
    // Plain pointers are collected, so sorting leaves the set's own order as it is.
    for (const auto& m : set.Modules)
        modules.push_back(m.get());
    // std::sort needs "comes before", and the comparison returns a signed number, so only a result
    // below zero counts; equal modules must give false.
    std::sort(modules.begin(), modules.end(), [](auto a, auto b) { return CompareModules(a, b) < 0; });
    std::vector<int32_t> types;
    for (const TModule* m : modules)
        types.push_back(m->ModelType());
    EXPECT_EQ(types, (std::vector<int32_t>{22, 30, 35, 1000}));

    TModuleSet low, high;
    low.Address = 3;
    // Read as a signed byte, 247 would be -9 and sort before 3, so this pair shows that addresses
    // are compared as unsigned numbers.
    high.Address = 247;
    EXPECT_LT(CompareModuleSets(&low, &high), 0);
    EXPECT_GT(CompareModuleSets(&high, &low), 0);
    EXPECT_EQ(CompareModuleSets(&low, &low), 0);
}
