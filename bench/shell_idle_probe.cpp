// The program idling on one page, measured from outside by shell_idle.sh: starts as the program
// does with -nosplash, shows the page named by --page and then only runs its event loop until it is
// ended. Pages: menu (the default), module_sets (online) and view (the live view); the two field
// pages take their project from the scenario given by --scenario (each module by its object code in
// its group) and talk to the field simulator on the port given by --port. Prints "shown" once the
// page is drawn.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Config.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "Scenario.h"
#include "Screens.h"
#include "ShellApp.h"
#include "vg_scene.h"

int main(int argc, char** argv)
{
    std::string page = "menu", scenario, port;
    std::vector<std::string> args{"-nosplash"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--page" && i + 1 < argc)
            page = argv[++i];
        else if (arg == "--scenario" && i + 1 < argc)
            scenario = argv[++i];
        else if (arg == "--port" && i + 1 < argc)
            port = argv[++i];
        else
            args.push_back(arg);
    }
    RegisterScreens();
    SetShellArguments(args);
    TEventLoop& loop = TEventLoop::Instance();
    if (!loop.Windows())
        return 1;
    CreateShellForms();
    MainForm->Show();
    loop.RunUntil([] {
        return MainForm->CurrentPage == MenuForm && MenuForm->Scene->PassCount() > 0 &&
               MenuForm->Scene->UpdateRects().empty();
    });
    if (page != "menu") {
        if (scenario.empty() || port.empty()) {
            std::fprintf(stderr, "the field pages need --scenario and --port\n");
            return 2;
        }
        const fieldsim::Scenario field = fieldsim::LoadScenarioFile(scenario);
        ModuleSets.InterfaceAddress = field.interface.address;
        for (const auto& description : field.modules) {
            TModuleSet* set = ModuleSets.FindSetByAddress(description.group);
            if (!set) {
                auto made = std::make_unique<TModuleSet>();
                made->Address = description.group;
                made->Name = "Set " + std::to_string(description.group);
                set = ModuleSets.AddSet(std::move(made));
            }
            auto module = std::make_unique<TModule>();
            if (TModuleModel* model = ModuleModels.FindByObjectCode(description.objectCode);
                model && module->InitFromModel(model, false))
                set->AddModule(std::move(module));
        }
        Preferences.ComPort = port;
        if (page == "module_sets" && ShellPages.ShowModuleSets)
            ShellPages.ShowModuleSets(true);
        else if (page == "view" && ShellPages.ShowView)
            ShellPages.ShowView();
        else {
            std::fprintf(stderr, "unknown page %s\n", page.c_str());
            return 2;
        }
    }
    loop.RunUntil([] { return MainForm->CurrentScene && MainForm->CurrentScene->PassCount() > 0; });
    std::printf("shown\n");
    std::fflush(stdout);
    return loop.Run();
}
