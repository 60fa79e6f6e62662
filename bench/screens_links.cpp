// The push & link pages against the field simulator on a private display: the links page's refresh
// of 64 links between 128 modules against the read job alone; the link editor's FormShow over 192
// modules; an online Save of an existing link against the same writes made through the loop without
// the page. Run by bench/screens_links.sh, which lays the program's files beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "FieldBench.h"
#include "FieldLinks.h"
#include "FieldStructure.h"
#include "LinkConfigForm.h"
#include "LinksForm.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "PtyServer.h"
#include "Screens.h"
#include "ShellApp.h"
#include "Variable.h"
#include "VirtualDisplay.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_lists.h"
#include "vg_scene.h"
#include "vg_textbox.h"

// The pages' handlers timed alone, without the display's events around them.
struct TLinksBench {
    static void Refresh(TLinksForm* Page) { Page->RefreshButtonClick(Page); }
    static bool ReadLinks(TLinksForm* Page) { return Page->ReadLinks(); }
    // The parts benchmark calls ReadLinks first and hands this reference to RebuildLinks. It
    // refers to the page's own member, not to a copy.
    static TFieldLinks& FieldLinks(TLinksForm* Page) { return Page->FieldLinks; }
    static int Rows(const TLinksForm* Page) { return Page->ListBox->Count(); }
    // The rows built anew from the project, as a change of the filter to all modules does.
    static void ShowAllRows(TLinksForm* Page)
    {
        // With -1 stored, the page's remembered filter differs from the index 0 picked next, even
        // when the filter already stood at all modules.
        Page->FilterIndex = -1;
        Page->FilterComboBox->SetItemIndex(0);
    }
};

struct TLinkConfigBench {
    static void FormShow(TLinkConfigForm* Page) { Page->FormShow(Page); }
    static int TriggerModuleItems(const TLinkConfigForm* Page) { return Page->TriggerModuleComboBox->Items().Count(); }
    // The change handler is called with the alarm text left as it is, so the page hears of an edit
    // before each save while the message stays the same from one iteration to the next.
    static void EditAndSave(TLinkConfigForm* Page)
    {
        Page->EditControlsChange(Page->AlarmMessageTextBox);
        Page->SaveButtonClick(Page->SaveButton);
    }
};

namespace {

// Also the number of rows main waits for before any benchmark runs. The pairs take the group
// numbers 1 to 64, which the extra sets of the link editor benchmark stay clear of by starting at
// address 100.
constexpr int kPairs = 64;  // 64 inputs modules each linked to one of 64 outputs modules

fieldsim::Scenario Field()
{
    // The scenario file lends only its interface and one module of each of the two types; its
    // other modules and its links are not taken over.
    fieldsim::Scenario base = FieldBench::Load("every-model-type.json");
    fieldsim::Scenario s;
    s.interface = base.interface;
    fieldsim::ModuleDescription inputs, outputs;
    // There is no break, so the last module of each type in the file is the one copied. A type the
    // file lacks would leave its description as default-constructed.
    for (const auto& m : base.modules) {
        if (m.type == 22)
            inputs = m;
        if (m.type == 30)
            outputs = m;
    }
    for (int i = 0; i < kPairs; ++i) {
        fieldsim::ModuleDescription a = inputs, b = outputs;
        // One pair a set: two modules of one type at one address would clash.
        a.group = b.group = uint8_t(1 + i);
        // Each pair takes two neighbouring ids, the inputs module the even one. Pair 0 has offsets
        // 0 and 1, pair 63 has 126 and 127, so all 128 ids differ and each link, which names its
        // ends by id, has one meaning.
        a.id = 0x3000000000000000ull + uint64_t(2 * i);
        b.id = a.id + 1;
        s.modules.push_back(a);
        s.modules.push_back(b);
        s.links.push_back({a.id, b.id});
    }
    return s;
}

// The paced server is built on a reference to the paced simulator, so the simulator has to outlive
// it. The member order keeps to this as well: members are destroyed in reverse, the line before
// its simulator.
struct Bench {
    std::unique_ptr<FieldBench> field;
    // The same field on a line paced as the real one (38400 baud): the read's figure a user meets.
    std::unique_ptr<fieldsim::FieldSimulator> pacedField;
    std::unique_ptr<fieldsim::PtyServer> pacedLine;
};
Bench& State()
{
    static Bench b;
    return b;
}

void Settle()
{
    TEventLoop::Instance().ProcessPending();
}

// Runs the loop until done or the bound has passed; done's last answer.
bool RunFor(const std::function<bool()>& done, int64_t boundMs)
{
    const int64_t end = DefaultClock().MonotonicMs() + boundMs;
    bool ok = false;
    // The condition is asked before the clock, so an answer that turns true just after the bound
    // still counts as success. Once it is true the clock is not read, and ok tells the caller
    // which of the two ended the loop.
    TEventLoop::Instance().RunUntil([&] { return (ok = done()) || DefaultClock().MonotonicMs() > end; });
    return ok;
}

// The read is called directly, with no page and no rebuild of the project's links, into a fresh
// TFieldLinks each time. This is the base the page's refresh is compared with.
void BM_ReadLinksJob(benchmark::State& state)
{
    for (auto _ : state) {
        TFieldLinks links;
        if (ModuleSets.ReadFieldLinks(links, Preferences.ComPort) != 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(links.Items.data());
    }
}

// The read and the refresh over the paced line; the port is the paced one only meanwhile.
void BM_ReadLinksJobPaced(benchmark::State& state)
{
    const std::string saved = Preferences.ComPort;
    Preferences.ComPort = State().pacedLine->SlavePath();
    for (auto _ : state) {
        TFieldLinks links;
        if (ModuleSets.ReadFieldLinks(links, Preferences.ComPort) != 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(links.Items.data());
    }
    // The later benchmarks take their port from the same preference, so leaving the paced one in
    // place would slow their figures too.
    Preferences.ComPort = saved;
}

void BM_LinksPageRefreshPaced(benchmark::State& state)
{
    const std::string saved = Preferences.ComPort;
    Preferences.ComPort = State().pacedLine->SlavePath();
    for (auto _ : state) {
        TLinksBench::Refresh(LinksForm);
        // Settle belongs to the timed part: the refresh counts together with the work it leaves
        // pending in the loop.
        Settle();
    }
    Preferences.ComPort = saved;
    state.counters["rows"] = TLinksBench::Rows(LinksForm);
}

void BM_LinksPageRefresh(benchmark::State& state)
{
    for (auto _ : state) {
        TLinksBench::Refresh(LinksForm);
        Settle();
    }
    state.counters["rows"] = TLinksBench::Rows(LinksForm);
    state.counters["links"] = double(ModuleSets.Links.size());
}

// The refresh's parts, as counters in ms: the read on the busy wait, the rebuild, the rows.
void BM_LinksPageRefreshParts(benchmark::State& state)
{
    using clk = std::chrono::steady_clock;
    double read = 0, rebuild = 0, rows = 0, paint = 0;
    for (auto _ : state) {
        // Neighbouring parts share a time point, so the four differences add up to the whole span
        // from t0 to t4 with no gap. The steady clock measures elapsed time, so the waiting inside
        // the read is included, which a CPU time would leave out.
        auto t0 = clk::now();
        TLinksBench::ReadLinks(LinksForm);
        auto t1 = clk::now();
        // The order is that of the data: the links read go into the project here, and only then
        // can the rows be built from the project.
        ModuleSets.RebuildLinks(TLinksBench::FieldLinks(LinksForm));
        auto t2 = clk::now();
        TLinksBench::ShowAllRows(LinksForm);
        auto t3 = clk::now();
        Settle();
        auto t4 = clk::now();
        read += std::chrono::duration<double, std::milli>(t1 - t0).count();
        rebuild += std::chrono::duration<double, std::milli>(t2 - t1).count();
        rows += std::chrono::duration<double, std::milli>(t3 - t2).count();
        paint += std::chrono::duration<double, std::milli>(t4 - t3).count();
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = read / n;
    state.counters["rebuild_ms"] = rebuild / n;
    state.counters["rows_ms"] = rows / n;
    state.counters["paint_ms"] = paint / n;
}

void BM_LinkEditorFormShow192(benchmark::State& state)
{
    // 192 modules: the field's 64 plus 128 offline ones in sets of their own.
    static bool built = false;
    // The library may call this function several times while it looks for an iteration count;
    // without the flag each call would add another 128 modules. They stay in the project
    // afterwards, which is why this benchmark is registered after those of the links page.
    if (!built) {
        built = true;
        for (int s = 0; s < 32; ++s) {
            auto set = std::make_unique<TModuleSet>();
            // Addresses 100 to 131, which fit the byte and meet none of the field's sets.
            set->Address = uint8_t(100 + s);
            set->Name = "Extra " + std::to_string(s);
            // The project takes over the set, so the local pointer is empty from here on and the
            // modules are added through the one returned.
            TModuleSet* added = ModuleSets.AddSet(std::move(set));
            for (int k = 0; k < 4; ++k) {
                auto m = std::make_unique<TModule>();
                // Types alternate within a set: k of 0 and 2 gives type 22, 1 and 3 gives type 30,
                // so the extra sets hold 64 of each.
                m->InitFromModel(ModuleModels.FindByType(k % 2 ? 30 : 22), true);
                added->AddModule(std::move(m));
            }
        }
    }
    LinkConfigForm->SetLink(nullptr, false);
    for (auto _ : state)
        TLinkConfigBench::FormShow(LinkConfigForm);
    state.counters["modules"] = 64 + 128;
    state.counters["trigger_items"] = TLinkConfigBench::TriggerModuleItems(LinkConfigForm);
}

TModulesLink* FirstLink()
{
    // Links with an end missing are passed over, so callers may use both ends unchecked. The link
    // stays owned by the project, and null means that none fits.
    for (const auto& l : ModuleSets.Links)
        if (l->Trigger && l->Action && l->Trigger->ModelType() == 22)
            return l.get();
    return nullptr;
}

bool WaitRead(TModule* m, std::initializer_list<const char*> names)
{
    // All the names must be valid in one and the same check. Each must exist in the module, since
    // the variable found is used without a test.
    return RunFor(
        [&] {
            for (const char* n : names)
                if (!m->FindVariable(n)->Snapshot().Valid)
                    return false;
            return true;
        },
        30000);
}

void BM_OnlineSaveThroughThePage(benchmark::State& state)
{
    TModulesLink* link = FirstLink();
    if (!link)
        return state.SkipWithError("no link");
    LinkConfigForm->SetLink(link, true);
    MainForm->ShowPage(SceneOf(LinkConfigForm));
    Settle();
    // The action's variables are waited for only once the trigger's have come, so a field that
    // answers late can hold this up for twice 30 seconds. The wait lies before the timed loop and
    // does not enter the figure.
    if (!WaitRead(link->Trigger, {"Options 1", "Options 2", "Options 3"}) ||
        !WaitRead(link->Action, {"Options 1", "Options 2", "Time 1", "Delay 1"}))
        return state.SkipWithError("not read");
    for (auto _ : state) {
        // No Settle follows, so the figure covers what the two handlers do until they return.
        TLinkConfigBench::EditAndSave(LinkConfigForm);
    }
}

// The same variables written through the loop's slot one after the other, without the page.
void BM_OnlineSaveWritesAlone(benchmark::State& state)
{
    TModulesLink* link = FirstLink();
    if (!link)
        return state.SkipWithError("no link");
    TModule* t = link->Trigger;
    TModule* a = link->Action;
    const std::string c = std::to_string(link->TriggerEntity);
    for (auto _ : state) {
        // With TriggerEntity 2, "Options 1" and "Options 3" get the pair 0 and 0x20, "Options 2"
        // gets 0x30 and 0x37, and "Map position 2" is the only map position written: four writes
        // on the trigger.
        for (int k = 1; k <= 3; ++k) {
            const std::string ks = std::to_string(k);
            t->FindVariable("Options " + ks)
                ->WriteUInt(k == link->TriggerEntity ? 0x30 : 0, k == link->TriggerEntity ? 0x37 : 0x20);
            if (k == link->TriggerEntity)
                t->FindVariable("Map position " + ks)->WriteUInt(0x8000);
        }
        const std::string ac = std::to_string(link->ActionEntity);
        a->FindVariable("Options " + ac)->WriteUInt(0, 0x0F);
        a->FindVariable("Time " + ac)->WriteFloat(1);
        a->FindVariable("Delay " + ac)->WriteFloat(0);
        // With ActionEntity 1, "Map position 1" gets the trigger's address and "Map position 2"
        // gets 0x8000. Together with the three writes above that makes five on the action, nine in
        // an iteration.
        for (int k = 1; k <= 2; ++k)
            a->FindVariable("Map position " + std::to_string(k))
                ->WriteUInt(k == link->ActionEntity ? link->TriggerAddress : 0x8000);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Despite the variable's name this is an error text: empty means that the display is there.
    const std::string display = EnsureVirtualDisplay();
    if (!display.empty()) {
        std::fprintf(stderr, "%s\n", display.c_str());
        return 1;
    }
    SetShellArguments({"-nosplash"});
    RegisterScreens();
    TEventLoop& loop = TEventLoop::Instance();
    if (!loop.Windows())
        return 1;
    CreateShellForms();
    MainForm->Show();
    // Unlike RunFor this wait has no bound. It ends once the menu is the current page and its
    // scene has made at least one pass.
    loop.RunUntil([] { return MainForm->CurrentPage == MenuForm && MenuForm->Scene->PassCount() > 0; });
    State().field = std::make_unique<FieldBench>(Field());
    // A second simulator with the same modules and links, so both lines give the same read, while
    // what the save benchmarks write reaches only the first.
    State().pacedField = std::make_unique<fieldsim::FieldSimulator>(Field());
    fieldsim::PtyServer::Options paced;
    paced.pace = true;
    State().pacedLine = std::make_unique<fieldsim::PtyServer>(*State().pacedField, paced);
    State().pacedLine->Start();
    TFieldStructure structure;
    if (ModuleSets.ReadFieldStructure(structure, Preferences.ComPort) != 0 ||
        !ModuleSets.ImportFieldStructure(structure, true)) {
        std::fprintf(stderr, "import failed\n");
        return 1;
    }
    LinksForm->SetOnline(true);
    MainForm->ShowPage(SceneOf(LinksForm));
    // The refresh benchmarks start from a page that already shows one row for each of the 64
    // links.
    if (!RunFor([] { return TLinksBench::Rows(LinksForm) == kPairs; }, 60000)) {
        std::fprintf(stderr, "links page not filled\n");
        return 1;
    }

    benchmark::RegisterBenchmark("ReadLinksJob", BM_ReadLinksJob)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LinksPageRefresh", BM_LinksPageRefresh)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LinksPageRefreshParts", BM_LinksPageRefreshParts)->Unit(benchmark::kMillisecond);
    // The count is fixed because the library otherwise goes by the thread's CPU time, and a read
    // that mostly waits on the line uses so little of it that the run would become very long.
    benchmark::RegisterBenchmark("ReadLinksJobPaced", BM_ReadLinksJobPaced)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("LinksPageRefreshPaced", BM_LinksPageRefreshPaced)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("LinkEditorFormShow192", BM_LinkEditorFormShow192)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OnlineSaveThroughThePage", BM_OnlineSaveThroughThePage)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OnlineSaveWritesAlone", BM_OnlineSaveWritesAlone)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    // The variables loop uses the port, so it is stopped before the simulated field behind the
    // port is taken down.
    if (ModuleSets.LoopRunning())
        ModuleSets.StopVariablesLoop();
    // The server goes before the simulator it refers to.
    State().pacedLine.reset();
    State().pacedField.reset();
    State().field.reset();
    DestroyShellForms();
    return 0;
}
