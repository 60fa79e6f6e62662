// The module-list page through the exact line (tools/linesim, 38400 baud emulated byte by byte), on
// a private display under the shell fixture:
//  - read and table of 1, 16, 64 and 192 modules (the page's ReadFieldStructure and BeginSession up to
//    the painted table) against the same read jobs run alone (structure, Interface clock, versions,
//    dip switches); goal: the page adds at most 5 %;
//  - UpdateAddressingResults of the addressing table at 192 entries, one typed address per keystroke
//    (the spin box's handler as typing runs it); goal: under 16 ms.
// Figures are printed; nothing is asserted on time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include "Config.h"
#include "FieldSimulator.h"
#include "FieldStructure.h"
#include "LineEmulator.h"
#include "MainForm.h"
#include "ModuleListForm.h"
#include "ModuleListShell.h"
#include "ModuleSets.h"
#include "PtyServer.h"
#include "Scenario.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "SerialPort.h"
#include "vg_spinbox.h"
#include "vg_text_controls.h"

namespace {

// CPU time of the calling (GUI) thread.
double ThreadCpuMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The exact line's installation: modules of type 22, four to a group from 5 on, each rotary switch
// at its group (rotary-switch addressing, the basic table).
// With rotary false every switch is at 0: software addressing, the addressing table.
std::string Installation(int modules, bool rotary = true)
{
    std::string text = std::string(R"({"interface": {"type": 21, "object_code": "0x2101", "address": 3, "rotary": )") +
                       (rotary ? "3" : "0") + R"(}, "modules": [)";
    for (int i = 0; i < modules; ++i) {
        char module[200];
        std::snprintf(module, sizeof module,
                      R"(%s{"type": 22, "object_code": "0x2201", "id": "0x%X", "group": %d, "rotary": %d})",
                      i ? ", " : "", 0x1000 + i, 5 + i / 4, rotary ? 5 + i / 4 : 0);
        text += module;
    }
    return text + "]}";
}

// A field behind the exact line.
struct Line {
    explicit Line(int modules, bool rotary = true)
        : sim(fieldsim::ParseScenario(Installation(modules, rotary), "bench")),
          server(sim, fieldsim::PtyServer::Options{})
    {
        server.Start();
        linesim::LineEmulator::Options options;
        options.deviceB = server.SlavePath();
        line = std::make_unique<linesim::LineEmulator>(options);
        line->Start();
    }
    fieldsim::FieldSimulator sim;
    fieldsim::PtyServer server;
    std::unique_ptr<linesim::LineEmulator> line;
};

class ModuleListBench : public ModuleListShell {
protected:
    void SetUp() override
    {
        ModuleListShell::SetUp();
        if (HasFatalFailure())
            return;
        SetPseudoTerminalsPaced(true);
    }
    int WatchdogSeconds() const override { return 1800; }
};

TEST_F(ModuleListBench, ReadAndTableAgainstTheJobsAlone)
{
    Start({"-nosplash"});
    WaitForMenu();
    TModuleListForm* page = Page();
    ASSERT_NE(page, nullptr);
    OnDialog([](TvgMessagePopup* popup) {
        ADD_FAILURE() << "message: " << MessageOf(popup);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    std::printf("\n== Read and table of the module-list page through the exact line, against the jobs alone\n");
    std::printf("%8s %10s %10s %8s %10s %10s %10s %10s %10s %6s %6s\n", "modules", "jobs ms", "page ms", "ratio",
                "jobs read", "page read", "page rest", "paint", "paint cpu", "jobs x", "page x");
    for (const int n : {1, 16, 64, 192}) {
        Line field(n);
        const std::string port = field.line->PathA();
        Preferences.ComPort = port;

        // The jobs alone, on this thread (with the pre-check that selects the entries whose versions
        // are read).
        TFieldStructure structure;
        field.sim.ClearLog();
        double start = NowMs();
        uint32_t r = ModuleSets.ReadFieldStructure(structure, port);
        if (r == 0)
            r = ModuleSets.ReadInterfaceRtc(structure, port);
        const double jobsReadMs = NowMs() - start;
        ModuleSets.PreCheckBasic(structure);
        if (r == 0)
            r = ModuleSets.ReadFieldVersions(structure, port);
        if (r == 0)
            r = ModuleSets.ReadFieldDipSwitches(structure, port);
        const double jobsMs = NowMs() - start;
        const size_t jobsExchanges = field.sim.Log().size();
        ASSERT_EQ(r, 0u) << n;
        ASSERT_EQ(structure.Count(), uint32_t(n + 1));

        // The page: the same jobs through its busy wait, the checks and the table, painted.
        ShellPages.ShowModuleList();
        gui::Settle();
        field.sim.ClearLog();
        start = NowMs();
        ASSERT_EQ(page->ReadFieldStructure(), TReadResult::Read);
        const double pageReadMs = NowMs() - start;
        page->ShowFirstTab();
        page->BeginSession(TSessionMode::Import, false);
        const double pageShownMs = NowMs() - start;
        const double cpu = ThreadCpuMs();
        gui::Settle();
        const double paintCpuMs = ThreadCpuMs() - cpu;
        const double pageMs = NowMs() - start;
        const size_t pageExchanges = field.sim.Log().size();
        ASSERT_EQ(page->FieldStructure().Count(), uint32_t(n + 1));
        std::printf("%8d %10.1f %10.1f %8.3f %10.1f %10.1f %10.1f %10.1f %10.1f %6zu %6zu\n", n, jobsMs, pageMs,
                    pageMs / jobsMs, jobsReadMs, pageReadMs, pageShownMs - pageReadMs, pageMs - pageShownMs, paintCpuMs,
                    jobsExchanges, pageExchanges);
        // Where the page's time goes beyond the read: the session again on the structure read, its
        // firmware check (the version and dip-switch jobs through the busy wait) and the table built
        // anew, against those jobs alone.
        start = NowMs();
        page->BeginSession(TSessionMode::Keep, false);
        const double sessionMs = NowMs() - start;
        std::printf("%8s firmware check and table %.1f ms (jobs alone %.1f ms)\n", "", sessionMs, jobsMs - jobsReadMs);
        std::fflush(stdout);
        MainForm->ShowMenu();
        gui::Settle();
    }
    std::printf("goal: ratio <= 1.05 at every size\n");
}

TEST_F(ModuleListBench, AddressingResultsPerKeystrokeAt192Entries)
{
    Start({"-nosplash"});
    WaitForMenu();
    TModuleListForm* page = Page();
    ASSERT_NE(page, nullptr);
    Line field(191, false);
    Preferences.ComPort = field.line->PathA();
    ShellPages.ShowModuleList();
    ASSERT_EQ(page->ReadFieldStructure(), TReadResult::Read);
    page->ShowFirstTab();
    page->BeginSession(TSessionMode::Import, false);
    gui::Settle();
    ASSERT_EQ(page->FieldStructure().Count(), 192u);
    ASSERT_EQ(page->TabPrefix(), "UsbAddressing");

    std::vector<TvgSpinBox*> spins;
    TvgObject* panel = gui::FindObject(*page->vgScene, "UsbAddressingTablePanel");
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < panel->ChildrenCount(); ++i)
        if (auto* label = dynamic_cast<TvgLabel*>(panel->GetChild(i)))
            for (int j = 0; j < label->ChildrenCount(); ++j)
                if (auto* b = dynamic_cast<TvgSpinBox*>(label->GetChild(j)); b && b->Tag > 0)
                    spins.push_back(b);
    ASSERT_GE(spins.size(), 100u);

    // Each keystroke types a digit into another module's box, as typing a new address does.
    std::vector<double> handler, painted, paintCpu;
    for (size_t k = 0; k < 100; ++k) {
        TvgSpinBox* spin = spins[k];
        spin->SetText(std::to_string(5 + (k * 7) % 40));
        double start = NowMs();
        spin->OnChangeTracking(spin);
        handler.push_back(NowMs() - start);
        const double cpu = ThreadCpuMs();
        gui::Settle();
        painted.push_back(NowMs() - start);
        paintCpu.push_back(ThreadCpuMs() - cpu);
    }
    std::sort(handler.begin(), handler.end());
    std::sort(painted.begin(), painted.end());
    std::sort(paintCpu.begin(), paintCpu.end());
    std::printf("\n== UpdateAddressingResults at 192 entries, per keystroke (100 keystrokes)\n");
    std::printf(
        "handler: median %.2f ms, max %.2f ms (goal < 16 ms); until the loop is idle: median %.2f ms, max %.2f ms,"
        " of which GUI-thread CPU median %.2f ms\n",
        handler[50], handler.back(), painted[50], painted.back(), paintCpu[50]);
}

}  // namespace
