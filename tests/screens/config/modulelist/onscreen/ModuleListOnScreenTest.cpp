// The module-list page as a new user meets it, under the private display through the menu, against
// the field simulator: the read, the result table, the diagnostic LED, Continue to the module sets,
// the online export, the error table, the addressing table and the help callout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <thread>

#include "AppUpdaterThread.h"
#include "BusyWait.h"
#include "Config.h"
#include "EventLoop.h"
#include "FieldBench.h"
#include "FirmwareUpdaterFactory.h"
#include "FirmwareUpgradeForm.h"
#include "FormattedHintWindow.h"
#include "Hands.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "Module.h"
#include "ModuleListForm.h"
#include "ModuleListLogic.h"
#include "ModuleListShell.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "PageCalls.h"
#include "ReleaseNotesView.h"
#include "SafeFormat.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "ShellApp.h"
#include "ShellControls.h"
#include "TestFolder.h"
#include "UiTextHandler.h"
#include "UnivConfigTiles.h"
#include "UnivContactorModuleConfigForm.h"
#include "UnivStateModuleConfigForm.h"
#include "Variable.h"
#include "tools/fwsim/FirmwareSimulator.h"
#include "vg_animation.h"
#include "vg_animations.h"
#include "vg_bitmap.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_control.h"
#include "vg_lists.h"
#include "vg_messagepopup.h"
#include "vg_scene.h"
#include "vg_scrollbox.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"

namespace fs = std::filesystem;

namespace {

std::string LayoutText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The layout text without the object of that name and all it holds.
std::string Without(const std::string& text, const std::string& name)
{
    const size_t at = text.find("object " + name + ":");
    if (at == std::string::npos)
        return text;
    const size_t lineStart = text.rfind('\n', at) + 1;
    const std::string end = "\n" + text.substr(lineStart, at - lineStart) + "end\n";
    const size_t stop = text.find(end, at);
    return text.substr(0, lineStart) + text.substr(stop + end.size());
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

class ModuleListPage : public ModuleListShell {
protected:
    void SetUp() override
    {
        ModuleListShell::SetUp();
        if (HasFatalFailure())
            return;
        PageCalls = {};
        ShellPages.ShowModuleSets = [this](bool online) {
            moduleSetsShown = true;
            moduleSetsOnline = online;
        };
    }
    void TearDown() override
    {
        if (ModuleSets.LoopRunning())
            ModuleSets.StopVariablesLoop();
        ModuleListShell::TearDown();
        PageCalls = {};
        // A test in Italian leaves the next one in English.
        TextHandler.Texts.reset();
        TextHandler.LanguageCode.clear();
        SetFirmwareUpdaterFactory(nullptr);
    }
    int WatchdogSeconds() const override { return 300; }

    static TvgCustomScene& Scene() { return *Page()->vgScene; }
    // The program on screen with its preferred port on the simulator (the start reads the settings).
    void StartOn(FieldBench& bench)
    {
        Start({"-nosplash"});
        WaitForMenu();
        Preferences.ComPort = bench.SlavePath();
    }
    // The menu's sheet of the configuration entries, then the entry.
    void Menu(const std::string& entry)
    {
        // A message nobody expected fails the test instead of holding its loop.
        if (!expectDialog)
            OnDialog([](TvgMessagePopup* popup) {
                ADD_FAILURE() << "unexpected message: " << MessageOf(popup);
                gui::PressKey(*PopupWindow(popup), vk::Return);
            });
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "SystemCfgButton"));
        ASSERT_TRUE(gui::WaitFor([] { return MenuShowsSheet("SystemCfgTabItem") && gui::AnimationsAtRest(); }));
        ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, entry));
    }
    bool PageShown() const { return MainForm->CurrentPage == Page(); }
    // Every language file the program ships, for the page's own texts in Italian.
    void CopyLanguageFiles()
    {
        for (const auto& f : fs::directory_iterator(std::string(JEK_SOURCE_DIR) + "/resources/Language"))
            fs::copy_file(f.path(), dir + "/bin/Language/" + f.path().filename().string(),
                          fs::copy_options::overwrite_existing);
    }
    void Picture(const std::string& name)
    {
        gui::WaitFor(gui::AnimationsAtRest);
        ASSERT_TRUE(gui::SaveWindowPng(Scene(), gui::ArtefactDir() / (name + ".png")));
    }
    std::string Label(const std::string& name) { return gui::TextOf(*gui::FindObject(Scene(), name)); }
    // The addressing table's spin box of an entry.
    static TvgSpinBox* SpinOf(size_t entry)
    {
        TvgObject* panel = gui::FindObject(Scene(), "UsbAddressingTablePanel");
        for (int i = 0; i < panel->ChildrenCount(); ++i)
            if (auto* label = dynamic_cast<TvgLabel*>(panel->GetChild(i)); label && label->Visible())
                for (int j = 0; j < label->ChildrenCount(); ++j)
                    if (auto* b = dynamic_cast<TvgSpinBox*>(label->GetChild(j)); b && size_t(b->Tag) == entry)
                        return b;
        return nullptr;
    }
    // The object lies whole in the scroll box's visible area.
    static bool InView(TvgScrollBox& scroll, TvgVisualObject& object)
    {
        const TvgRect view = scroll.ContentLayout()->AbsoluteRect();
        const TvgRect r = object.AbsoluteRect();
        return r.Top >= view.Top && r.Bottom <= view.Bottom && r.Left >= view.Left && r.Right <= view.Right;
    }
    // No animation moves (the wheel's and a fling's scrolling are animated).
    static bool Resting() { return gui::AnimationsAtRest(); }
    static bool Scrolling(TvgScrollBox& scroll) { return scroll.VScrollAni() && scroll.VScrollAni()->Running(); }
    template <class T>
    static T* FirstUnder(TvgObject& object)
    {
        for (int i = 0; i < object.ChildrenCount(); ++i) {
            if (auto* t = dynamic_cast<T*>(object.GetChild(i)))
                return t;
            if (T* t = FirstUnder<T>(*object.GetChild(i)))
                return t;
        }
        return nullptr;
    }
    // Clicked through the display, the box's address deleted and the text typed, as a user does.
    void Type(TvgSpinBox* spin, const std::string& text)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(gui::CentreOf(Scene(), *spin, x, y));
        gui::Click(*Scene().Window(), x, y);
        ASSERT_TRUE(gui::WaitFor([&] { return spin->IsFocused(); }));
        gui::PressKey(*Scene().Window(), vk::End);
        for (int i = 0; i < 4; ++i)
            gui::PressKey(*Scene().Window(), vk::Back);
        gui::TypeText(*Scene().Window(), text);
    }

    // The program's firmware dialog, its component simulated: each upgrade the component reports
    // done gives the field device the package's version. Before Start.
    void WithFirmwareDialog(FieldBench& bench)
    {
        ResetScreenSlots();
        RegisterModuleListScreen();
        RegisterFirmwareUpgradeDialog();
        InstallScreenSlots();
        firmware = std::make_shared<fwsim::Bench>();
        firmware->Plan.Actions.assign(4, fwsim::ActionScript{0, 2, 10});
        firmware->OnSuccess = [this, &bench](const fwsim::ActionArgs& a) {
            // The Interface is the simulator's group 0.
            const uint8_t group = a.ObjectCode == 0x2101 ? 0 : a.DeviceAddress;
            EXPECT_TRUE(bench.Simulator().SetFirmware(group, a.ObjectCode, a.Kind, versions[a.ObjectCode]));
        };
        SetFirmwareUpdaterFactory(fwsim::FactoryOf(firmware));
    }
    // A firmware package of one model as the program finds them: its description and one file of
    // kind 0x11 (version as six digits).
    void Package(const std::string& name, uint16_t objectCode, const std::string& version, const std::string& entry)
    {
        char hw[8];
        std::snprintf(hw, sizeof hw, "0x%04X", objectCode);
        fs::create_directories(dir + "/firmware");
        testfiles::WriteZip(
            dir + "/firmware/" + name,
            {{"fwz.xml", std::string("<?xml version=\"1.0\"?>\n<FWZ><HW ID=\"") + hw + "\"><FW ID=\"11\" FW_VER=\"" +
                             version + "\" NAME=\"" + entry + "\"/></HW></FWZ>\n"},
             {entry, PackageFile(entry)}});
        versions[objectCode] = uint32_t(std::stoul(version.substr(0, 2)) << 16 | std::stoul(version.substr(2, 2)) << 8 |
                                        std::stoul(version.substr(4, 2)));
    }
    static std::string PackageFile(const std::string& entry) { return entry + std::string(3000, char(entry[0])); }
    // The program's scan of its firmware folder.
    void ScanPackages()
    {
        const auto problems = ModuleModels.ScanFirmwarePackages(dir + "/firmware");
        EXPECT_TRUE(problems.empty()) << problems.front();
        Config.AppDataDir = dir + "/data";
    }
    // Closes the firmware dialog with OK once its run has ended, as the user does.
    void CloseFirmwareDialogWhenDone()
    {
        gui::When(
            [] {
                auto* form = dynamic_cast<TFirmwareUpgradeForm*>(ScreenForm(TScreenSlot::FirmwareUpgrade));
                if (!form || !form->Visible())
                    return false;
                auto* ok = gui::Find<TvgPathButton>(*form->vgScene, "OkButton");
                return ok && ok->Visible();
            },
            [this] {
                auto* form = dynamic_cast<TFirmwareUpgradeForm*>(ScreenForm(TScreenSlot::FirmwareUpgrade));
                EXPECT_EQ(form->OkResult(), mrOk) << hands::Named<TvgLabel>(*form->vgScene, "OverallLabel2")->Text();
                EXPECT_TRUE(gui::ClickObject(*form->vgScene, "OkButton"));
                firmwareDialogClosed = true;
            });
    }

    std::shared_ptr<fwsim::Bench> firmware;
    std::map<uint16_t, uint32_t> versions;
    bool firmwareDialogClosed = false;
    bool expectDialog = false;
    // Every message from now on is kept in `into` and closed with Enter, as a user closes it.
    std::function<void(TvgMessagePopup*)> answerEvery;
    void AnswerEveryMessage(std::vector<std::string>& into)
    {
        answerEvery = [this, &into](TvgMessagePopup* popup) {
            into.push_back(MessageOf(popup));
            OnDialog(answerEvery);
            gui::PressKey(*PopupWindow(popup), vk::Return);
        };
        OnDialog(answerEvery);
    }
    // The field read through the menu's USB import: whether the page showed within the bound.
    bool ReadOntoPage(FieldBench& bench, int64_t boundMs = 60000)
    {
        StartOn(bench);
        Menu("UsbImportButton");
        return gui::WaitFor([&] { return PageShown(); }, boundMs);
    }
    // The field of four rows read onto the page through the menu, the universal dialogs answering as
    // `dialogs` does and every message answered into `messages`; nullptr (a failure) when it did not show.
    TModuleListForm* ReadUniversalField(FieldBench& bench, std::vector<std::string>& messages,
                                        std::function<int(TUnivKind, int)> dialogs)
    {
        PageCalls.ConfigureUniversal = std::move(dialogs);
        if (!ReadOntoPage(bench)) {
            ADD_FAILURE() << "the page did not show";
            return nullptr;
        }
        TModuleListForm* page = Page();
        if (page->FieldStructure().Count() != 4u) {
            ADD_FAILURE() << page->FieldStructure().Count() << " rows, not 4";
            return nullptr;
        }
        AnswerEveryMessage(messages);
        return page;
    }
    bool moduleSetsShown = false;
    bool moduleSetsOnline = false;
    // The module-sets page and the links page it opens, the program's own, beside this one. Before
    // Start.
    static void WithModuleSetsPages()
    {
        ResetScreenSlots();
        RegisterModuleListScreen();
        RegisterModuleSetsScreen();
        RegisterLinksScreen();
        InstallScreenSlots();
    }
    static size_t ProjectModules()
    {
        size_t n = 0;
        for (const auto& set : ModuleSets.Sets)
            n += set->Modules.size();
        return n;
    }
};

// Registers (functions 3, 4) or bits (1, 2) of the simulated field, asked directly.
std::vector<uint16_t> FieldWords(fieldsim::FieldSimulator& sim, uint8_t slave, uint8_t function, uint16_t start,
                                 uint16_t count)
{
    const fieldsim::Bytes pdu{function, uint8_t(start >> 8), uint8_t(start), uint8_t(count >> 8), uint8_t(count)};
    fieldsim::Bytes answer;
    for (const auto& chunk : sim.Handle(fieldsim::MakeFrame(slave, pdu)).chunks)
        answer.insert(answer.end(), chunk.bytes.begin(), chunk.bytes.end());
    std::vector<uint16_t> values;
    if (answer.size() < 5 || answer[1] != function)
        return values;
    for (uint16_t i = 0; i < count; ++i)
        values.push_back(function <= 2 ? uint16_t((answer[3 + i / 8] >> (i % 8)) & 1)
                                       : uint16_t(answer[3 + 2 * i] << 8 | answer[4 + 2 * i]));
    return values;
}

// The persistent variables an export writes: those of the project's modules that apply.
template <class F>
void ForEachPersistent(F&& f)
{
    for (const auto& set : ModuleSets.Sets)
        for (const auto& module : set->Modules)
            for (const auto& v : module->Variables)
                if ((v->Descriptor->Flags & kFlagPersistent) && module->IsVariableUsed(v.get()))
                    f(*module, *v);
}

// The text of the result cell of an entry's row on the import tab.
std::string ResultOfRow(TvgCustomScene& scene, size_t entry);

// small.json with every rotary switch at its device's address: rotary-switch addressing.
fieldsim::Scenario RotaryField()
{
    fieldsim::Scenario s = FieldBench::Load("small.json");
    s.interface.rotary = s.interface.address;
    for (auto& m : s.modules)
        m.rotary = m.group;
    return s;
}

// universal.json with its devices on their rotary switches (the Interface at 1, the modules at 2, 3
// and 4): the universal modules in the basic table.
fieldsim::Scenario UniversalOnRotarySwitches()
{
    fieldsim::Scenario s = FieldBench::Load("universal.json");
    s.interface.address = s.interface.rotary = 1;
    uint8_t address = 2;
    for (auto& m : s.modules)
        m.rotary = m.group = address++;
    return s;
}

// RotaryField with names for two more groups in its display (the Interface's model type stores
// none), and a three-channel measure module in a group of its own.
fieldsim::Scenario NamedField()
{
    fieldsim::Scenario s = RotaryField();
    for (auto& m : s.modules)
        if (m.holdsGroupNames)
            m.groupNames = {{5, "Main board"}, {6, "Feeder"}, {7, "Meters L1"}, {9, "Meters L3"}};
    // Each channel answers at an address of its own.
    for (uint64_t channel = 0; channel < 3; ++channel) {
        fieldsim::ModuleDescription m;
        m.type = 49;
        m.objectCode = 0x4901;
        m.id = 0x1000000000000300 + channel;
        m.group = m.rotary = uint8_t(7 + channel);
        m.modelText = "JK-49";
        m.firmware = {{0x11, 0x010000, 0x020003, 0x010000}};
        s.modules.push_back(m);
    }
    return s;
}

TEST_F(ModuleListPage, ReadShowsTheTableLightsALedAndContinuesToTheModuleSets)
{
    FieldBench bench(NamedField());
    ASSERT_TRUE(ReadOntoPage(bench));
    TModuleListForm* page = Page();
    EXPECT_EQ(page->TabPrefix(), "UsbImport");
    EXPECT_EQ(Label("HeaderTitleLabel"), "Read configuration from USB");
    const size_t modules = bench.Simulator().ModuleCount();
    EXPECT_EQ(page->FieldStructure().Count(), modules + 1);
    EXPECT_NE(Label("UsbImportResultLabel1").find("Found:\n"), std::string::npos);
    Picture("modulelist-basic-table");

    // The first light check box lights its module in the field; the box follows.
    TvgCheckBox* light = nullptr;
    auto* panel = gui::Find<TvgVisualObject>(Scene(), "UsbImportTablePanel");
    for (int i = 0; i < panel->ChildrenCount() && !light; ++i)
        if (auto* cell = dynamic_cast<TvgLabel*>(panel->GetChild(i)); cell && cell->Visible())
            for (int j = 0; j < cell->ChildrenCount() && !light; ++j)
                if (auto* box = dynamic_cast<TvgCheckBox*>(cell->GetChild(j));
                    box && box->Resource() == "CheckBoxPhysicalButtonStyle")
                    light = box;
    ASSERT_NE(light, nullptr);
    const size_t entry = size_t(light->Tag);
    ASSERT_GE(entry, 1u);
    // Clicked as a user clicks it: the job runs within the click.
    int lightX = 0, lightY = 0;
    ASSERT_TRUE(gui::CentreOf(Scene(), *light, lightX, lightY));
    gui::Click(*Scene().Window(), lightX, lightY);
    EXPECT_TRUE(light->IsChecked());
    EXPECT_TRUE(bench.Simulator().Module(entry - 1).led);
    // A job that fails leaves the box as it was.
    bench.Silence();
    gui::Click(*Scene().Window(), lightX, lightY);
    EXPECT_TRUE(light->IsChecked());
    bench.Simulator().ClearFaults();

    // The three channels share one light cell and one firmware cell three rows tall.
    size_t firstChannel = 0;
    while (page->FieldStructure().Entries[firstChannel].ObjectCode != 0x4901)
        ++firstChannel;
    std::vector<TvgLabel*> tall;
    for (int i = 0; i < panel->ChildrenCount(); ++i)
        if (auto* cell = dynamic_cast<TvgLabel*>(panel->GetChild(i)); cell && cell->Visible() && cell->Height() > 80)
            tall.push_back(cell);
    ASSERT_EQ(tall.size(), 2u);
    EXPECT_FLOAT_EQ(tall[0]->Height(), 81);
    EXPECT_EQ(tall[0]->Position()->Y(), tall[1]->Position()->Y());
    EXPECT_EQ(page->FieldStructure().Entries[firstChannel].Channel, 1);
    // The light box sits in the middle of its tall cell, as in a one-row cell.
    TvgCheckBox* tallLight = nullptr;
    for (TvgLabel* cell : tall)
        for (int j = 0; j < cell->ChildrenCount(); ++j)
            if (auto* box = dynamic_cast<TvgCheckBox*>(cell->GetChild(j)))
                tallLight = box;
    ASSERT_NE(tallLight, nullptr);
    EXPECT_NEAR(tallLight->Position()->Y() + tallLight->Height() / 2, 81.0f / 2, 1.0f);

    // Continue imports the structure, its names and links, and opens the module sets online.
    ASSERT_TRUE(gui::Find<TvgVisualObject>(Scene(), "UsbImportContinueButton")->Enabled());
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 60000));
    EXPECT_TRUE(moduleSetsOnline);
    EXPECT_FALSE(ModuleSets.SoftwareAddressing);
    ASSERT_EQ(ModuleSets.Sets.size(), 5u);
    // A group the holder has no name for keeps the one the import gave it.
    const std::pair<int, std::string> names[] = {
        {5, "Main board"}, {6, "Feeder"}, {7, "Meters L1"}, {8, "Group 8"}, {9, "Meters L3"}};
    for (const auto& [address, name] : names) {
        ASSERT_NE(ModuleSets.FindSetByAddress(uint8_t(address)), nullptr) << address;
        EXPECT_EQ(ModuleSets.FindSetByAddress(uint8_t(address))->Name, name);
    }
    EXPECT_EQ(ModuleSets.HolderObjectCode, 0x4801);
    ASSERT_EQ(ModuleSets.Links.size(), 1u);
}

TEST_F(ModuleListPage, SoftwareAddressedFieldShowsTheAddressingTableAndWritesTypedAddresses)
{
    FieldBench bench("small.json");
    ASSERT_TRUE(ReadOntoPage(bench));
    TModuleListForm* page = Page();
    EXPECT_FALSE(page->BasicAddressing());
    EXPECT_EQ(page->TabPrefix(), "UsbAddressing");
    auto* cont = gui::Find<TvgVisualObject>(Scene(), "UsbAddressingContinueButton");
    EXPECT_TRUE(cont->Enabled());
    Picture("modulelist-addressing-table");
    // The modules with dip switches report them configured: no universal button is offered.
    for (size_t i = 1; i < page->FieldStructure().Count(); ++i) {
        EXPECT_FALSE(page->FieldStructure().Entries[i].Unconfigured) << i;
        EXPECT_EQ(gui::FindObject(Scene(), "UsbAddressingActionButton" + std::to_string(i)), nullptr) << i;
    }

    // Basic shows the switches at 0 as errors, on the structure already read; Advanced goes back to
    // the addressing table and reads the field again, as it does after giving missing addresses.
    bench.Simulator().ClearLog();
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbAddressingBasicButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return page->TabPrefix() == "UsbImport"; }));
    EXPECT_TRUE(page->BasicAddressing());
    EXPECT_EQ(Label("UsbImportTableTitleLabel"), "Found errors");
    EXPECT_NE(Label("UsbImportResultLabel1").find("modules with error"), std::string::npos);
    EXPECT_TRUE(bench.Simulator().Log().empty());
    EXPECT_TRUE(gui::IsShown(*gui::FindObject(Scene(), "UsbImportAdvancedButton")));
    EXPECT_FALSE(gui::IsShown(*gui::FindObject(Scene(), "UsbImportBasicButton")));
    EXPECT_FALSE(gui::Find<TvgVisualObject>(Scene(), "UsbImportContinueButton")->Enabled());
    // The keyboard stays where the button pressed was, on the one that switches back.
    gui::Settle();
    EXPECT_EQ(Scene().GetFocused(), gui::FindObject(Scene(), "UsbImportAdvancedButton"));
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportAdvancedButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return page->TabPrefix() == "UsbAddressing"; }, 60000));
    EXPECT_FALSE(page->BasicAddressing());
    gui::Settle();
    EXPECT_EQ(Scene().GetFocused(), gui::FindObject(Scene(), "UsbAddressingBasicButton"));
    EXPECT_FALSE(bench.Simulator().Log().empty());
    EXPECT_TRUE(cont->Enabled());

    // A letter typed into the emptied box is refused: the box stays empty, Continue is disabled and
    // the address kept; a number is validated at once.
    TvgSpinBox* spin = nullptr;
    for (TvgObject* cell = gui::FindObject(Scene(), "UsbAddressingTablePanel"); cell && !spin;) {
        for (int i = 0; i < cell->ChildrenCount() && !spin; ++i)
            if (auto* label = dynamic_cast<TvgLabel*>(cell->GetChild(i)); label && label->Visible())
                for (int j = 0; j < label->ChildrenCount() && !spin; ++j)
                    if (auto* b = dynamic_cast<TvgSpinBox*>(label->GetChild(j)); b && b->Tag > 0)
                        spin = b;
        break;
    }
    ASSERT_NE(spin, nullptr);
    const size_t entry = size_t(spin->Tag);
    const uint8_t before = page->FieldStructure().Entries[entry].DesiredGroupAddress;
    Type(spin, "x");
    EXPECT_EQ(spin->Text(), "");
    EXPECT_FALSE(cont->Enabled());
    EXPECT_EQ(page->FieldStructure().Entries[entry].DesiredGroupAddress, before);
    Type(spin, "9");
    EXPECT_TRUE(cont->Enabled());
    EXPECT_EQ(page->FieldStructure().Entries[entry].DesiredGroupAddress, 9);
    {
        // The advice changes with the verdict (the Interface's address given to a module, then taken
        // back): what the window shows around it is what a fresh paint gives, nothing of the old
        // text left under it.
        auto* advice = gui::Find<TvgVisualObject>(Scene(), "UsbAddressingResultLabel2");
        auto stale = [&] {
            gui::WaitFor(gui::AnimationsAtRest);
            gui::WaitFor([&] { return Scene().UpdateRects().empty(); });
            const gui::TPicture shown = gui::Composed(*Scene().Window());
            const gui::TPicture fresh = gui::ScenePicture(Scene());
            if (shown.Cells.empty() || fresh.Cells.empty())
                return -1;
            // The scene stands at (-1,-1) in the window, as every page's does.
            const int dx = Scene().Left(), dy = Scene().Top();
            const TvgRect r = advice->AbsoluteRect();
            int cells = 0;
            for (int y = std::max(-dy, int(r.Top) - 12); y < std::min(shown.Height - dy, int(r.Bottom) + 12); ++y)
                for (int x = std::max(-dx, int(r.Left)); x < std::min(shown.Width - dx, int(r.Right)); ++x)
                    cells += gui::ChannelDistance(shown.At(x + dx, y + dy), fresh.At(x, y)) > 24;
            return cells;
        };
        const std::string ok = gui::TextOf(*advice);
        Type(spin, std::to_string(page->FieldStructure().Entries[0].DesiredGroupAddress));
        ASSERT_NE(gui::TextOf(*advice), ok);
        EXPECT_EQ(stale(), 0) << "after the advice changed";
        Type(spin, "9");
        ASSERT_EQ(gui::TextOf(*advice), ok);
        EXPECT_EQ(stale(), 0) << "after it changed back";
    }
    {
        // 300 typed and the box left: it takes 247, and the page says so.
        std::vector<std::string> said;
        expectDialog = true;
        OnDialog([&](TvgMessagePopup* popup) {
            said.push_back(MessageOf(popup));
            gui::PressKey(*PopupWindow(popup), vk::Return);
        });
        Type(spin, "300");
        gui::PressKey(*Scene().Window(), vk::Tab);
        ASSERT_TRUE(gui::WaitFor([&] { return !said.empty(); }, 10000));
        EXPECT_EQ(said, std::vector<std::string>{"Addresses go from 1 to 247: 300 was set to 247."});
        EXPECT_EQ(spin->Text(), "247");
        EXPECT_EQ(page->FieldStructure().Entries[entry].DesiredGroupAddress, 247);
        // Back to 9 for what follows.
        Type(spin, "9");
        ASSERT_TRUE(cont->Enabled());
        gui::RunFor(300);  // a second message would have come by now
        EXPECT_EQ(said.size(), 1u);
        expectDialog = false;
        OnDialog([](TvgMessagePopup* popup) {
            ADD_FAILURE() << "unexpected message: " << MessageOf(popup);
            gui::PressKey(*PopupWindow(popup), vk::Return);
        });
    }

    // Continue writes the address, imports in software addressing and opens the module sets.
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbAddressingContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 60000));
    EXPECT_TRUE(ModuleSets.SoftwareAddressing);
    EXPECT_EQ(bench.Simulator().Module(entry - 1).group, 9);
    ASSERT_NE(ModuleSets.FindSetByAddress(9), nullptr);
    // The group names come from the scenario's display; the new group has none there.
    EXPECT_EQ(ModuleSets.HolderObjectCode, 0x4801);
    ASSERT_NE(ModuleSets.FindSetByAddress(5), nullptr);
    ASSERT_NE(ModuleSets.FindSetByAddress(6), nullptr);
    EXPECT_EQ(ModuleSets.FindSetByAddress(5)->Name, "Main board");
    EXPECT_EQ(ModuleSets.FindSetByAddress(6)->Name, "Feeder");
    EXPECT_NE(ModuleSets.FindSetByAddress(9)->Name, "Main board");
}

TEST_F(ModuleListPage, AddressesThatCannotBeWrittenAreReportedAndThePageStays)
{
    FieldBench bench("small.json");
    ASSERT_TRUE(ReadOntoPage(bench));
    ASSERT_EQ(Page()->TabPrefix(), "UsbAddressing");
    // A new address for a module, and the field falls silent before Continue writes it.
    ASSERT_NE(SpinOf(1), nullptr);
    Type(SpinOf(1), "9");
    bench.Silence();
    std::vector<std::string> messages;
    AnswerEveryMessage(messages);
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbAddressingContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty(); }, 60000));
    gui::RunFor(1000);  // a second message, or a page shown, would have come by now
    ASSERT_EQ(messages.size(), 1u) << messages[0] << " / " << messages.back();
    EXPECT_EQ(messages[0].rfind("Unable to assign address to modules.\nError: 0001-", 0), 0u) << messages[0];
    EXPECT_TRUE(PageShown());
    EXPECT_FALSE(moduleSetsShown);
    EXPECT_TRUE(ModuleSets.Sets.empty()) << "nothing imported";
    EXPECT_EQ(Page()->FieldStructure().Entries[1].DesiredGroupAddress, 9) << "the table as the user left it";
    EXPECT_TRUE(gui::Find<TvgVisualObject>(Scene(), "UsbAddressingContinueButton")->Enabled());
}

// A configuration the addressing table's Continue cannot write is said as such, naming its module,
// not as addresses that could not be assigned.
TEST_F(ModuleListPage, AConfigurationWriteFailingInTheAddressingTableNamesItsModule)
{
    FieldBench bench("universal.json");
    PageCalls.ConfigureUniversal = [](TUnivKind kind, int) { return kind == TUnivKind::State ? 11 : -1; };
    ASSERT_TRUE(ReadOntoPage(bench));
    ASSERT_EQ(Page()->TabPrefix(), "UsbAddressing");
    size_t state = 1;
    while (state < Page()->FieldStructure().Count() && Page()->FieldStructure().Entries[state].ObjectCode != 0x4201)
        ++state;
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbAddressingActionButton" + std::to_string(state)));
    ASSERT_TRUE(gui::WaitFor([&] { return Page()->FieldStructure().Entries[state].DesiredConfiguration == 11; }));
    gui::RunFor(300);
    fieldsim::FaultRule mute;
    mute.kind = fieldsim::FaultKind::Silence;
    mute.innerFunction = 0x67;
    mute.innerSub = 0x28;
    mute.times = 0;
    bench.AddFault(mute);
    bench.CountTimeOutsOnTheLine();
    std::vector<std::string> messages;
    AnswerEveryMessage(messages);
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbAddressingContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty(); }, 60000));
    gui::RunFor(500);  // a second message, or a page shown, would have come by now
    ASSERT_EQ(messages.size(), 1u) << messages.back();
    const TFieldModule& e = Page()->FieldStructure().Entries[state];
    EXPECT_EQ(messages[0].rfind("Unable to write the configuration to the modules.\nError: 0003-0201", 0), 0u)
        << messages[0];
    EXPECT_NE(messages[0].find("\n\n"), std::string::npos) << messages[0];
    EXPECT_TRUE(messages[0].ends_with(", address " + std::to_string(e.GroupAddress) + ") does not answer."))
        << messages[0];
    EXPECT_TRUE(PageShown());
    EXPECT_FALSE(moduleSetsShown);
    EXPECT_EQ(bench.Simulator().Module(state - 1).configuration, 255);
}

TEST_F(ModuleListPage, UniversalModuleTakesTheChosenFunctionAtContinue)
{
    FieldBench bench(UniversalOnRotarySwitches());
    ASSERT_TRUE(ReadOntoPage(bench));
    TModuleListForm* page = Page();
    ASSERT_TRUE(page->BasicAddressing());
    ASSERT_EQ(page->FieldStructure().Count(), 4u);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_TRUE(page->FieldStructure().Entries[i].Unconfigured) << i;
    // Without the universal-module dialogs the buttons are there but cannot be pressed.
    auto* action = gui::Find<TvgVisualObject>(Scene(), "UsbImportActionButton1");
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->Enabled());

    std::vector<std::pair<int, int>> asked;
    PageCalls.ConfigureUniversal = [&](TUnivKind kind, int mode) {
        asked.emplace_back(int(kind), mode);
        return kind == TUnivKind::State ? 11
                                        : -1;  // the state module becomes a breaker position replica; others cancelled
    };
    page->BeginSession(TSessionMode::Keep, false);
    action = gui::Find<TvgVisualObject>(Scene(), "UsbImportActionButton1");
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->Enabled());
    Picture("modulelist-universal");

    // Cancelled: nothing changes.
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportActionButton2"));
    ASSERT_TRUE(gui::WaitFor([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked[0], std::make_pair(1, 255));
    EXPECT_EQ(page->FieldStructure().Entries[2].DesiredObjectCode, 0x420Au);

    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportActionButton1"));
    ASSERT_TRUE(gui::WaitFor([&] { return asked.size() == 2; }));
    EXPECT_EQ(asked[1], std::make_pair(0, 255));
    const TFieldModule& state = page->FieldStructure().Entries[1];
    EXPECT_EQ(state.DesiredConfiguration, 11);
    EXPECT_EQ(state.DesiredObjectCode, 0x4206u);
    ASSERT_NE(state.DesiredModel, nullptr);
    EXPECT_EQ(state.DesiredModel->ObjectCode, 0x4206);
    gui::Settle();
    auto* name = gui::Find<TvgObject>(Scene(), "UsbImportActionButton1");
    ASSERT_NE(name, nullptr);
    // The chosen name, whole, or cut with an ellipsis where the cell is too narrow and whole in its hint.
    auto* cell = dynamic_cast<TvgLabel*>(name->Parent());
    ASSERT_NE(cell, nullptr);
    const std::string full = state.DesiredModel->DisplayName(), shown = gui::TextOf(*cell);
    const std::string ellipsis = "\u2026";
    if (shown != full) {
        ASSERT_TRUE(shown.size() > ellipsis.size() && shown.ends_with(ellipsis)) << shown;
        EXPECT_TRUE(full.starts_with(shown.substr(0, shown.size() - ellipsis.size()))) << shown << " / " << full;
        EXPECT_EQ(cell->Hint(), full);
    }

    // A silent field at Continue: the dip switch is not written, the page says so and stays, and
    // the project is as it was.
    bench.Silence();
    std::vector<std::string> messages;
    AnswerEveryMessage(messages);
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty(); }, 60000));
    gui::RunFor(300);  // a second message, or a page shown, would have come by now
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Unable to write the configuration to the modules.\nError: 0001-", 0), 0u)
        << messages[0];
    EXPECT_FALSE(moduleSetsShown);
    EXPECT_TRUE(PageShown());
    EXPECT_TRUE(ModuleSets.Sets.empty());
    EXPECT_EQ(bench.Simulator().Module(0).configuration, 255);
    bench.Simulator().ClearFaults();

    // Continue writes the dip switch: the field module now is a breaker position replica.
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 60000));
    EXPECT_EQ(bench.Simulator().Module(0).objectCode, 0x4206);
    EXPECT_EQ(bench.Simulator().Module(0).configuration, 11);
}

namespace {

// Where two pictures of the scene differ so that a user sees it, around a cell (a little beyond it on
// every side, so that ink running out of it counts): the first and last column and row, -1 when none.
struct TInk {
    int Left = -1, Right = -1, Top = -1, Bottom = -1;
};
TInk InkBetween(const gui::TPicture& before, const gui::TPicture& after, const TvgRect& cell)
{
    TInk ink;
    const int x0 = std::max(0, int(cell.Left) - 40), x1 = std::min(after.Width, int(cell.Right) + 40);
    const int y0 = std::max(0, int(cell.Top) - 4), y1 = std::min(after.Height, int(cell.Bottom) + 4);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t a = before.At(x, y), b = after.At(x, y);
            int most = 0;
            for (int shift : {0, 8, 16})
                most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
            if (most <= 24)  // fainter than a tenth of the way to the text colour
                continue;
            ink.Left = ink.Left < 0 ? x : std::min(ink.Left, x);
            ink.Right = std::max(ink.Right, x);
            ink.Top = ink.Top < 0 ? y : std::min(ink.Top, y);
            ink.Bottom = std::max(ink.Bottom, y);
        }
    return ink;
}

// The clear pixels between a name and the button beside it, as elsewhere on the page.
constexpr int kNameButtonGap = 4;

// Every shipped model name, English and Italian, put into the model cell of the row with the button
// `button` as the tables put it, drawn: its ink stays in the cell on one line, and clear of the
// button, its focus ring shown, by the gap the page keeps elsewhere. Measured on the scene's pixels.
void ExpectEveryNameClearOfTheButton(TModuleListForm& page, const std::string& button)
{
    TvgCustomScene& scene = *page.vgScene;
    auto* knob = gui::Find<TvgVisualObject>(scene, button);
    ASSERT_NE(knob, nullptr) << button;
    ASSERT_TRUE(knob->Visible()) << button;
    auto* cell = dynamic_cast<TvgLabel*>(knob->Parent());
    ASSERT_NE(cell, nullptr);
    const TFieldModule& entry = page.FieldStructure().Entries[size_t(knob->Tag)];
    const std::string shown = entry.DesiredModel ? entry.DesiredModel->DisplayName() : "-";
    const TvgRect box = cell->AbsoluteRect();
    // The button holding the keyboard, as after a click on it: its focus ring is the widest it draws.
    knob->SetFocus();
    ASSERT_TRUE(knob->IsFocused());
    gui::WaitFor(gui::AnimationsAtRest);
    page.SetModelName(cell, "", true);
    const gui::TPicture bare = gui::ScenePicture(scene);
    knob->SetVisible(false);
    const TInk ring = InkBetween(gui::ScenePicture(scene), bare, box);
    knob->SetVisible(true);
    ASSERT_GT(ring.Left, int(box.Left + box.Right) / 2) << "no button drawn at the cell's right";
    knob->SetFocus();
    gui::WaitFor(gui::AnimationsAtRest);
    ASSERT_TRUE(knob->IsFocused());
    for (const std::string& name : gui::ShippedModelNames()) {
        page.SetModelName(cell, name, true);
        const TInk ink = InkBetween(bare, gui::ScenePicture(scene), box);
        ASSERT_GE(ink.Left, 0) << name << " not drawn";
        EXPECT_TRUE(ink.Left >= box.Left && ink.Top >= box.Top && ink.Bottom < box.Bottom - 1)
            << name << " runs out of its cell: ink " << ink.Left << "," << ink.Top << "-" << ink.Right << ","
            << ink.Bottom << ", cell " << box.Left << "," << box.Top << "-" << box.Right << "," << box.Bottom;
        EXPECT_LT(ink.Bottom - ink.Top, int(1.6f * cell->Font().Size())) << name << " takes more than one line";
        EXPECT_GE(ring.Left - ink.Right - 1, kNameButtonGap)
            << button << ": " << name << " (shown \"" << cell->Text() << "\") ends at " << ink.Right
            << ", the button's ring starts at " << ring.Left;
    }
    page.SetModelName(cell, shown, true);
}

}  // namespace

// Every model name the program ships, in English and Italian, stays on one line inside its table
// cell (smaller or cut with an ellipsis when it must) and clear of the cell's "..." button.
TEST_F(ModuleListPage, EveryModelNameFitsItsCellBesideTheActionButton)
{
    FieldBench bench(UniversalOnRotarySwitches());
    ASSERT_TRUE(ReadOntoPage(bench));
    gui::Settle();
    ExpectEveryNameClearOfTheButton(*Page(), "UsbImportActionButton1");

    const std::vector<std::string> names = gui::ShippedModelNames();
    const auto longest = [](const std::vector<std::string>& list) {
        return *std::max_element(list.begin(), list.end(),
                                 [](const auto& a, const auto& b) { return a.size() < b.size(); });
    };
    const std::string longestEnglish = longest(gui::ShippedModelNames("en-EN"));
    const std::string longestItalian = longest(gui::ShippedModelNames("it-IT"));
    ASSERT_EQ(longestItalian, "Modulo universale, posizione interr., replica");

    for (int index = 1; index <= 3; ++index) {
        auto* button = gui::Find<TvgVisualObject>(Scene(), "UsbImportActionButton" + std::to_string(index));
        ASSERT_NE(button, nullptr) << index;
        auto* cell = dynamic_cast<TvgLabel*>(button->Parent());
        ASSERT_NE(cell, nullptr);
        const TvgRect box = cell->AbsoluteRect(), knob = button->AbsoluteRect();
        for (const std::string& name : names) {
            Page()->SetModelName(cell, name, true);
            auto* text = dynamic_cast<TvgText*>(cell->FindResource("text"));
            ASSERT_NE(text, nullptr);
            const TvgRect t = gui::InkOf(*text);
            ASSERT_GT(t.Right, t.Left) << name;
            // Clear of the row's line, the cell's last pixel row.
            EXPECT_TRUE(t.Left >= box.Left && t.Right <= box.Right && t.Top >= box.Top && t.Bottom <= box.Bottom - 1)
                << name << " runs out of its cell: text " << t.Left << "," << t.Top << "-" << t.Right << "," << t.Bottom
                << ", cell " << box.Left << "," << box.Top << "-" << box.Right << "," << box.Bottom;
            EXPECT_LE(t.Right, knob.Left) << name << " runs under the button";
            // On one line: a second one would sit on the row's line.
            EXPECT_LT(t.Bottom - t.Top, 1.6f * cell->Font().Size()) << name << " takes more than one line";
        }
        // A cut name takes the keyboard: its ring goes round the name, clear of the button.
        Page()->SetModelName(cell, longestItalian, true);
        ASSERT_TRUE(cell->CanFocused());
        cell->Realign();
        auto* ring = dynamic_cast<TvgVisualObject*>(cell->FindResource("focusring"));
        ASSERT_NE(ring, nullptr);
        const TvgRect r = ring->AbsoluteRect();
        EXPECT_TRUE(r.Right <= knob.Left || r.Left >= knob.Right)
            << "the ring " << r.Left << "-" << r.Right << " encloses the button " << knob.Left << "-" << knob.Right;
    }
    // The longest of each language side by side, as the picture shows them.
    const std::string shown[] = {longestEnglish, longestItalian, "Interruttore A con misure e differenziale"};
    for (int index = 1; index <= 3; ++index) {
        TvgObject* button = gui::FindObject(Scene(), "UsbImportActionButton" + std::to_string(index));
        ASSERT_NE(button, nullptr) << index;
        auto* row = dynamic_cast<TvgLabel*>(button->Parent());
        ASSERT_NE(row, nullptr) << index;
        Page()->SetModelName(row, shown[index - 1], true);
    }

    // The Interface's row has no action button: its name takes the whole cell, so a name cut beside
    // a button shows whole there.
    auto* buttonCell = dynamic_cast<TvgLabel*>(gui::FindObject(Scene(), "UsbImportActionButton1")->Parent());
    auto hasButton = [](TvgObject* o) {
        for (int i = 0; i < o->ChildrenCount(); ++i)
            if (auto* b = dynamic_cast<TvgCustomButton*>(o->GetChild(i)); b && b->Visible())
                return true;
        return false;
    };
    TvgLabel* bare = nullptr;
    for (int i = 0; i < buttonCell->Parent()->ChildrenCount() && !bare; ++i)
        if (auto* l = dynamic_cast<TvgLabel*>(buttonCell->Parent()->GetChild(i));
            l && l != buttonCell && gui::IsShown(*l) && l->Position()->X() == buttonCell->Position()->X() &&
            l->Position()->Y() < buttonCell->Position()->Y() && !hasButton(l))
            bare = l;
    ASSERT_NE(bare, nullptr) << "no row without a button";
    const std::string previousName = bare->Text();
    const std::string ellipsis = "\u2026";
    auto cut = [&](const std::string& t) { return t.size() >= 3 && t.compare(t.size() - 3, 3, ellipsis) == 0; };
    Page()->SetModelName(buttonCell, longestItalian, true);
    ASSERT_TRUE(cut(buttonCell->Text())) << "the longest name is not cut beside a button";
    Page()->SetModelName(bare, longestItalian);
    EXPECT_EQ(bare->Text(), longestItalian) << "cut beside free space";

    // A name cut even there: the mouse resting on it and F1 where the keyboard is show it whole.
    const std::string tooLong = longestItalian + ", " + longestEnglish;
    Page()->SetModelName(bare, tooLong);
    ASSERT_TRUE(cut(bare->Text()));
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    const THintPresenter shell = ws.HintPresenter();
    std::string hinted;
    ws.SetHintPresenter({[&](const std::string& h, int x, int y) {
                             hinted = h;
                             if (shell.Show)
                                 shell.Show(h, x, y);
                         },
                         shell.Hide});
    // What the screen shows, the hint's own window included.
    auto screenPicture = [](const std::string& name) {
        gui::ScreenStill();
        gui::TPicture p;
        const TWinRect m = MainForm->Window()->ScreenBounds();
        if (gui::ScreenRegion(m.Left, m.Top, m.Width(), m.Height(), p))
            gui::SavePng(p, gui::ArtefactDir() / (name + ".png"));
    };
    int x = 0, y = 0;
    ASSERT_TRUE(gui::CentreOf(Scene(), *bare, x, y));
    MainForm->Window()->ClientToScreen(x, y);
    ASSERT_EQ(gui::Run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
    EXPECT_TRUE(gui::WaitFor([&] { return ws.HintShowing() && hinted == tooLong; }, 5000))
        << "hint under the mouse: " << hinted;
    screenPicture("modulelist-cut-name-hint-mouse");
    // Clicked, it takes the keyboard; the mouse goes away and F1 brings the hint back.
    ASSERT_EQ(gui::Run("xdotool click 1"), 0);
    EXPECT_TRUE(gui::WaitFor([&] { return Scene().GetFocused() == bare; }, 3000));
    const TWinRect m = MainForm->Window()->ScreenBounds();
    ASSERT_EQ(gui::Run("xdotool mousemove --sync " + std::to_string(m.Left + 5) + " " + std::to_string(m.Bottom - 5)),
              0);
    ASSERT_TRUE(gui::WaitFor([&] { return !ws.HintShowing(); }, 3000));
    hinted.clear();
    ASSERT_EQ(gui::Run("xdotool key F1"), 0);
    EXPECT_TRUE(gui::WaitFor([&] { return ws.HintShowing() && hinted == tooLong; }, 3000)) << "hint on F1: " << hinted;
    screenPicture("modulelist-cut-name-hint-f1");
    ws.SetHintPresenter(shell);
    ws.CancelHint();
    Page()->SetModelName(bare, previousName);
    gui::WaitFor([] { return !AniThread || AniThread->Animations().empty(); });
    Picture("modulelist-long-model-names");
}

// The addressing table as the read table: every model name beside the "..." button of a universal
// module keeps clear of it, and so does the one a user chooses through the button.
TEST_F(ModuleListPage, EveryModelNameKeepsClearOfTheButtonInTheAddressingTable)
{
    FieldBench bench("universal.json");
    // The command module becomes a breaker command; the others are cancelled.
    PageCalls.ConfigureUniversal = [](TUnivKind kind, int) { return kind == TUnivKind::Command ? 12 : -1; };
    ASSERT_TRUE(ReadOntoPage(bench));
    TModuleListForm* page = Page();
    ASSERT_EQ(page->TabPrefix(), "UsbAddressing");
    ASSERT_TRUE(gui::WaitFor([] { return BusyDepth() == 0; }));
    size_t command = 1;
    while (command < page->FieldStructure().Count() && page->FieldStructure().Entries[command].ObjectCode != 0x420A)
        ++command;
    ASSERT_LT(command, page->FieldStructure().Count());
    const std::string button = "UsbAddressingActionButton" + std::to_string(command);
    ExpectEveryNameClearOfTheButton(*page, button);

    ASSERT_TRUE(gui::ClickObject(Scene(), button));
    ASSERT_TRUE(gui::WaitFor([&] { return page->FieldStructure().Entries[command].DesiredConfiguration == 12; }));
    gui::WaitFor(gui::AnimationsAtRest);
    // The clicked button keeps the keyboard: its focus ring shows beside the name.
    EXPECT_EQ(Scene().GetFocused(), gui::FindObject(Scene(), button));
    auto* cell = dynamic_cast<TvgLabel*>(gui::FindObject(Scene(), button)->Parent());
    ASSERT_NE(cell, nullptr);
    // Whole, or cut with an ellipsis and whole in its hint.
    const std::string chosenName = "Universal module, breaker command";
    if (cell->Text() != chosenName) {
        EXPECT_TRUE(cell->Text().ends_with("\u2026")) << cell->Text();
        EXPECT_EQ(cell->Hint(), chosenName);
    }
    const gui::TPicture chosen = gui::ScenePicture(Scene());
    const std::string text = cell->Text();
    cell->SetText("");
    const gui::TPicture bare = gui::ScenePicture(Scene());
    auto* knob = gui::Find<TvgVisualObject>(Scene(), button);
    knob->SetVisible(false);
    const TInk ring = InkBetween(gui::ScenePicture(Scene()), bare, cell->AbsoluteRect());
    knob->SetVisible(true);
    knob->SetFocus();  // hidden, it gave the keyboard away
    cell->SetText(text);
    const TInk ink = InkBetween(bare, chosen, cell->AbsoluteRect());
    ASSERT_GE(ink.Left, 0);
    EXPECT_GE(ring.Left - ink.Right - 1, kNameButtonGap)
        << "the name ends at " << ink.Right << ", the ring starts at " << ring.Left;

    // The longest names of each language beside the chosen one, as a user would read them.
    const auto longest = [](const std::vector<std::string>& list) {
        return *std::max_element(list.begin(), list.end(),
                                 [](const auto& a, const auto& b) { return a.size() < b.size(); });
    };
    const std::string others[] = {longest(gui::ShippedModelNames("en-EN")), longest(gui::ShippedModelNames("it-IT"))};
    int k = 0;
    for (size_t i = 1; i < page->FieldStructure().Count(); ++i)
        if (i != command)
            if (auto* b = gui::FindObject(Scene(), "UsbAddressingActionButton" + std::to_string(i)); b && k < 2)
                page->SetModelName(dynamic_cast<TvgLabel*>(b->Parent()), others[k++], true);
    Picture("modulelist-addressing-long-model-names");
}

TEST_F(ModuleListPage, UniversalModuleIsConfiguredThroughTheProgramsDialog)
{
    FieldBench bench(UniversalOnRotarySwitches());
    ResetScreenSlots();
    RegisterModuleListScreen();
    RegisterUnivModuleDialogs();
    InstallScreenSlots();
    ASSERT_TRUE(ReadOntoPage(bench));
    TModuleListForm* page = Page();
    auto* action = gui::Find<TvgVisualObject>(Scene(), "UsbImportActionButton1");
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->Enabled());
    auto* dialog = dynamic_cast<TUnivStateModuleConfigForm*>(ScreenForm(TScreenSlot::UnivStateModuleConfig));
    ASSERT_NE(dialog, nullptr);
    auto click = [dialog](TvgVisualObject* o) {
        int x = 0, y = 0;
        if (!o || !gui::CentreOf(*dialog->vgScene, *o, x, y))
            return false;
        gui::Click(*dialog->Window(), x, y);
        return true;
    };
    auto whenShown = [dialog](std::function<void()> steps) {
        gui::When([dialog] { return dialog->Modal() && dialog->Window() && dialog->vgScene->PassCount() > 0; },
                  [dialog, steps] {
                      steps();
                      if (dialog->ModalResult() == mrNone)
                          dialog->SetModalResult(mrCancel);
                  });
    };
    // Closed by its close element without a choice: nothing changes.
    bool shown = false;
    whenShown([&] {
        shown = true;
        ASSERT_TRUE(click(dynamic_cast<TvgVisualObject*>(
            gui::Find<TvgBackground>(*dialog->vgScene, "Background")->FindBinding("closebutton"))));
        EXPECT_EQ(dialog->ModalResult(), mrCancel);
    });
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportActionButton1"));
    ASSERT_TRUE(gui::WaitFor([&] { return shown && !dialog->Modal(); }, 20000));
    EXPECT_EQ(page->FieldStructure().Entries[1].DesiredConfiguration, 255);

    // The user picks "General tripped" on the main page, mode 5, and OK.
    bool chosen = false;
    whenShown([&] {
        ASSERT_TRUE(click(univcfg::ConfigRadio(dialog->Tile("GtConfigPanel"))));
        ASSERT_TRUE(
            gui::WaitFor([dialog] { return gui::Find<TvgPathButton>(*dialog->vgScene, "OkButton")->Enabled(); }, 2000));
        chosen = gui::ClickObject(*dialog->vgScene, "OkButton");
    });
    // (The table is rebuilt after the click, so the button is looked up again.)
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportActionButton1"));
    ASSERT_TRUE(
        gui::WaitFor([&] { return chosen && page->FieldStructure().Entries[1].DesiredConfiguration == 5; }, 20000));
    const TFieldModule& state = page->FieldStructure().Entries[1];
    EXPECT_EQ(state.DesiredObjectCode, 0x4204u);
    ASSERT_NE(state.DesiredModel, nullptr);
    // The row names the function the tile names (a row rebuilt may lack its button for a while).
    auto rowText = [&] {
        auto* button = gui::Find<TvgObject>(Scene(), "UsbImportActionButton1");
        return button && button->Parent() ? gui::TextOf(*button->Parent()) : std::string("<no button>");
    };
    ASSERT_TRUE(gui::WaitFor([&] { return rowText() == "Universal module, general tripped"; })) << rowText();
    Picture("modulelist-universal-general-tripped");

    // The contactor chosen by keys alone (hold relay and front handle by Space, OK by Enter): the row
    // holds 9, and the dialog opened on the row again shows 9.
    auto* contactor = dynamic_cast<TUnivContactorModuleConfigForm*>(ScreenForm(TScreenSlot::UnivContactorModuleConfig));
    ASSERT_NE(contactor, nullptr);
    auto byKeys = [contactor](const std::vector<TvgVisualObject*>& spaced) {
        TWindow& w = *contactor->Window();
        auto ringOn = [&](TvgVisualObject* target) {
            for (int tabs = 0; tabs < 20 && contactor->vgScene->GetFocused() != target; ++tabs)
                gui::PressKey(w, vk::Tab);
            return contactor->vgScene->GetFocused() == target;
        };
        for (TvgVisualObject* half : spaced) {
            ASSERT_TRUE(ringOn(half));
            gui::PressKey(w, vk::Space);
        }
        ASSERT_TRUE(ringOn(gui::Find<TvgPathButton>(*contactor->vgScene, "OkButton")));
        gui::PressKey(w, vk::Return);
    };
    bool confirmed = false;
    gui::When([contactor] { return contactor->Modal() && contactor->Window() && contactor->vgScene->PassCount() > 0; },
              [&] {
                  byKeys({contactor->BitRadio(0, 1), contactor->BitRadio(3, 1)});
                  confirmed = contactor->ModalResult() == mrOk;
                  if (contactor->ModalResult() == mrNone)
                      contactor->SetModalResult(mrCancel);
              });
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportActionButton3"));
    ASSERT_TRUE(gui::WaitFor([&] { return confirmed && !contactor->Modal(); }, 20000)) << "Enter did not confirm";
    EXPECT_TRUE(gui::WaitFor([&] { return page->FieldStructure().Entries[3].DesiredConfiguration == 9; }, 5000))
        << page->FieldStructure().Entries[3].DesiredConfiguration;
    int reopened = -1;
    gui::When([contactor] { return contactor->Modal() && contactor->Window() && contactor->vgScene->PassCount() > 0; },
              [&] {
                  reopened = 0;
                  for (int b = 0; b < 4; ++b)
                      reopened |= int(contactor->BitRadio(b, 1)->IsChecked()) << b;
                  contactor->SetModalResult(mrCancel);
              });
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportActionButton3"));
    ASSERT_TRUE(gui::WaitFor([&] { return reopened >= 0 && !contactor->Modal(); }, 20000));
    EXPECT_EQ(reopened, 9);

    // Continue writes the dip switch: the field module now is the general tripped one, and so is the
    // module imported.
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 60000));
    EXPECT_EQ(bench.Simulator().Module(0).objectCode, 0x4204);
    EXPECT_EQ(bench.Simulator().Module(0).configuration, 5);
    const TModuleSet* set = ModuleSets.FindSetByAddress(2);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->Modules.size(), 1u);
    ASSERT_NE(set->Modules[0]->Model, nullptr);
    EXPECT_EQ(set->Modules[0]->ObjectCode(), 0x4204);
    EXPECT_EQ(set->Modules[0]->Model->DisplayName(), "Universal module, general tripped");
}

TEST_F(ModuleListPage, OldFirmwareIsOfferedSelectedAndUpgradedThroughTheFirmwareDialog)
{
    FieldBench bench(RotaryField());
    WithFirmwareDialog(bench);
    StartOn(bench);
    // Newer files for the Interface and two modules, in packages as the program finds them.
    Package("intf.fwz", 0x2101, "010300", "intf.bin");
    Package("in.fwz", 0x2201, "010400", "in.bin");
    Package("cc.fwz", 0x3201, "010200", "cc.bin");
    ScanPackages();
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown(); }, 60000));
    TModuleListForm* page = Page();
    EXPECT_EQ(page->UpgradableFirmwareCount(), 3);
    ASSERT_EQ(page->FirmwareCheckBoxes().size(), 3u);
    auto* all = gui::Find<TvgCheckBox>(Scene(), "UsbImportAllFirmwareCheckBox");
    auto* button = gui::Find<TvgVisualObject>(Scene(), "UsbImportFirmwareButton");
    EXPECT_TRUE(all->IsChecked());
    EXPECT_TRUE(button->Enabled());
    EXPECT_NE(Label("UsbImportResultLabel2").find("obsolete firmware"), std::string::npos);
    // The advice names the button as it reads.
    EXPECT_NE(Label("UsbImportResultLabel2").find("\u201c" + gui::TextOf(*button) + "\u201d"), std::string::npos)
        << Label("UsbImportResultLabel2");

    // One of three unchecked: the all box stays checked with a half-opaque mark.
    TvgCheckBox* first = page->FirmwareCheckBoxes()[0];
    EXPECT_EQ(first->Tag, 0);
    int fx = 0, fy = 0;
    ASSERT_TRUE(gui::CentreOf(Scene(), *first, fx, fy));
    gui::Click(*Scene().Window(), fx, fy);
    ASSERT_TRUE(gui::WaitFor([&] { return !first->IsChecked(); }));
    gui::WaitFor(gui::AnimationsAtRest);
    EXPECT_TRUE(all->IsChecked());
    auto* mark = dynamic_cast<TvgVisualObject*>(all->FindResource("checkmark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_FLOAT_EQ(mark->Opacity(), 0.5f);
    Picture("modulelist-firmware");
    {
        // Resting on a module's box shows its firmware as the hint (in the program's hint window,
        // one of the test's own here): the version, the newer one in red.
        TWindowSystem& ws = *TEventLoop::Instance().Windows();
        TFormattedHintWindow hint;
        ws.SetHintPresenter(hint.Presenter());
        int x = 0, y = 0;
        ASSERT_TRUE(gui::CentreOf(Scene(), *page->FirmwareCheckBoxes()[1], x, y));
        ws.InjectMouseMove(*Scene().Window(), x, y);
        const bool shown = gui::WaitFor([&] { return hint.Showing() && !hint.PaintedWords().empty(); });
        const std::string caption = hint.Caption();
        TWinRect bounds;
        if (shown) {
            EXPECT_TRUE(
                gui::SavePng(gui::Composed(*hint.Window()), gui::ArtefactDir() / "modulelist-firmware-hint.png"));
            bounds = hint.Window()->ScreenBounds();
        }
        // Whole on the 1280-pixel display, though the box lies near the window's right edge.
        const TWinRect screen = ws.Displays().at(0).Bounds;
        EXPECT_TRUE(bounds.Left >= screen.Left && bounds.Right <= screen.Right && bounds.Bottom <= screen.Bottom)
            << bounds.Left << "-" << bounds.Right << " on " << screen.Left << "-" << screen.Right;
        ws.CancelHint();
        ws.SetHintPresenter({});
        ASSERT_TRUE(shown);
        EXPECT_NE(caption.find("upgradable to: <b>1.4.0</b>"), std::string::npos) << caption;
    }
    // All unchecked: the all box clears and the button is disabled; the two modules checked again.
    for (TvgCheckBox* b : page->FirmwareCheckBoxes())
        b->SetIsChecked(false);
    EXPECT_FALSE(all->IsChecked());
    EXPECT_FALSE(button->Enabled());
    page->FirmwareCheckBoxes()[1]->SetIsChecked(true);
    page->FirmwareCheckBoxes()[2]->SetIsChecked(true);

    // "Update FW" opens the program's dialog, which upgrades the two and is closed with OK.
    CloseFirmwareDialogWhenDone();
    const size_t logBefore = bench.Simulator().Log().size();
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportFirmwareButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return firmwareDialogClosed; }, 60000));
    ASSERT_EQ(firmware->Actions.size(), 2u);
    EXPECT_EQ(firmware->Actions[0].ObjectCode, 0x2201);
    EXPECT_EQ(firmware->Actions[0].DeviceAddress, 5);
    EXPECT_EQ(firmware->Actions[0].AppVersion, "1.3.0");
    EXPECT_TRUE(firmware->Actions[0].FileContent == PackageFile("in.bin")) << "the file came out of its package whole";
    EXPECT_EQ(firmware->Actions[1].ObjectCode, 0x3201);
    EXPECT_TRUE(firmware->Actions[1].FileContent == PackageFile("cc.bin"));
    EXPECT_EQ(firmware->InitPort, bench.SlavePath());
    // The field is read again afterwards: the two are up to date, the Interface still offered.
    EXPECT_TRUE(gui::WaitFor([&] { return bench.Simulator().Log().size() > logBefore + 5; }, 60000));
    ASSERT_TRUE(gui::WaitFor([&] { return page->UpgradableFirmwareCount() == 1; }, 60000));
    ASSERT_EQ(page->FirmwareCheckBoxes().size(), 1u);
    EXPECT_EQ(page->FirmwareCheckBoxes()[0]->Tag, 0);
    int updated = 0;
    for (const TFieldModule& e : page->FieldStructure().Entries)
        if (e.ObjectCode == 0x2201 || e.ObjectCode == 0x3201) {
            ++updated;
            EXPECT_NE(FirmwareCellOf(e).Hint.find("<c=green>updated</c>"), std::string::npos)
                << std::hex << e.ObjectCode;
        }
    EXPECT_EQ(updated, 2);
    EXPECT_FLOAT_EQ(mark->Opacity(), 1.0f);
}

TEST_F(ModuleListPage, WithoutTheFirmwareDialogOrTheModuleSetsPageThePageStays)
{
    FieldBench bench(RotaryField());
    StartOn(bench);
    ShellPages.ShowModuleSets = nullptr;
    ModuleModels.FindByObjectCode(0x2201)->AddFirmwareFile(0x11, 0x010400, "/fw/mod.fwz", "in.bin", 2000);
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown(); }, 60000));
    TModuleListForm* page = Page();
    ASSERT_GE(page->UpgradableFirmwareCount(), 1);
    // Without the dialog nothing offers the upgrade: boxes and button off.
    auto* all = gui::Find<TvgCheckBox>(Scene(), "UsbImportAllFirmwareCheckBox");
    auto* button = gui::Find<TvgVisualObject>(Scene(), "UsbImportFirmwareButton");
    EXPECT_FALSE(all->Enabled());
    EXPECT_FALSE(all->IsChecked());
    EXPECT_FALSE(button->Enabled());
    page->FirmwareCheckBoxes()[0]->SetIsChecked(true);
    EXPECT_FALSE(button->Enabled());

    // Continue imports, then has nowhere to go: the page stays.
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return ModuleSets.Sets.size() == 2; }, 60000));
    gui::RunFor(300);  // a page shown would have come by now
    EXPECT_TRUE(PageShown());

    // An automatic Continue (online editing, clean table) that cannot go on shows the page.
    MainForm->ShowMenu();
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm; }));
    gui::WaitFor(gui::AnimationsAtRest);
    Menu("EditOnlineButton");
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown(); }, 60000));
    EXPECT_EQ(page->Mode(), TSessionMode::Export);
    EXPECT_TRUE(gui::Find<TvgVisualObject>(Scene(), "UsbImportContinueButton")->Enabled());
}

TEST_F(ModuleListPage, BrokenInterfaceIsRecoveredThroughTheFirmwareDialogAndReadAgain)
{
    // No configuration table, one firmware of kind 0x11 at version 0: an Interface without a
    // running application.
    fieldsim::Scenario broken = RotaryField();
    broken.interface.hasConfigurationTable = false;
    broken.interface.firmware = {fieldsim::Firmware{0x11, 0, 0, 0x010000}};
    FieldBench bench(broken);
    WithFirmwareDialog(bench);
    StartOn(bench);
    Package("intf.fwz", 0x2101, "010300", "intf.bin");
    ScanPackages();
    expectDialog = true;
    std::vector<std::string> messages;
    OnDialog([&](TvgMessagePopup* popup) {
        messages.push_back(MessageOf(popup));
        gui::PressKey(*PopupWindow(popup), vk::Return);  // Yes
        // The dialog follows the answer.
        CloseFirmwareDialogWhenDone();
    });
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown(); }, 60000));
    ASSERT_EQ(messages.size(), 1u) << "only the question, no error";
    EXPECT_EQ(messages[0],
              "Communication interface seems to run a broken firmware.\n\nWould you like to upload a valid firmware "
              "and try to recover it?");
    EXPECT_TRUE(firmwareDialogClosed);
    // The dialog wrote the Interface the package's application.
    ASSERT_EQ(firmware->Actions.size(), 1u);
    EXPECT_EQ(firmware->Actions[0].ObjectCode, 0x2101);
    EXPECT_EQ(firmware->Actions[0].Kind, 0x11);
    EXPECT_EQ(firmware->Actions[0].AppVersion, "0.0.0");
    EXPECT_TRUE(firmware->Actions[0].FileContent == PackageFile("intf.bin"));
    // The menu read again: the recovered Interface and its modules, firmware up to date.
    EXPECT_EQ(Page()->FieldStructure().Count(), bench.Simulator().ModuleCount() + 1);
    EXPECT_EQ(Label("UsbImportTableTitleLabel"), "Found modules");
    ASSERT_GE(Page()->FieldStructure().Entries[0].FirmwareCount, 1u);
    EXPECT_EQ(Page()->FieldStructure().Entries[0].Firmware[0].ApplicationVersion, 0x010300u);

    // Declined, nothing is upgraded and the menu stays without another word.
    FieldBench again(broken);
    Preferences.ComPort = again.SlavePath();
    messages.clear();
    firmwareDialogClosed = false;
    OnDialog([&](TvgMessagePopup* popup) {
        messages.push_back(MessageOf(popup));
        gui::PressKey(*PopupWindow(popup), vk::Escape);  // No
    });
    MainForm->ShowMenu();
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm; }));
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty(); }, 60000));
    gui::RunFor(500);  // a second message, or a page shown, would have come by now
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(MainForm->CurrentPage, MenuForm);
    EXPECT_EQ(firmware->Actions.size(), 1u);
    EXPECT_TRUE(Page()->FieldStructure().Entries.empty());
}

TEST_F(ModuleListPage, WithoutAFlashingComponentNothingOffersTheUpgrade)
{
    // The program as installed: the firmware dialog is there, no flashing component is.
    FieldBench bench(RotaryField());
    ResetScreenSlots();
    RegisterModuleListScreen();
    RegisterFirmwareUpgradeDialog();
    InstallScreenSlots();
    StartOn(bench);
    Package("in.fwz", 0x2201, "010400", "in.bin");
    ScanPackages();
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown(); }, 60000));
    TModuleListForm* page = Page();
    ASSERT_GE(page->UpgradableFirmwareCount(), 1);
    auto* all = gui::Find<TvgCheckBox>(Scene(), "UsbImportAllFirmwareCheckBox");
    auto* button = gui::Find<TvgVisualObject>(Scene(), "UsbImportFirmwareButton");
    EXPECT_FALSE(all->IsChecked());
    EXPECT_FALSE(all->Enabled());
    ASSERT_FALSE(page->FirmwareCheckBoxes().empty());
    for (TvgCheckBox* box : page->FirmwareCheckBoxes()) {
        EXPECT_FALSE(box->IsChecked());
        EXPECT_FALSE(box->Enabled());
    }
    EXPECT_FALSE(button->Enabled());
    const std::string needs =
        "Upgrading firmware needs the firmware-update component, which is not installed on this computer.";
    EXPECT_EQ(button->Hint(), needs);
    const std::string advice = Label("UsbImportResultLabel2");
    EXPECT_NE(advice.find(needs), std::string::npos) << advice;
    EXPECT_EQ(advice.find("obsolete firmware, press"), std::string::npos) << advice;
    Picture("modulelist-firmware-nocomponent");

    // An Interface with a broken application: no recovery question, a message that says why.
    fieldsim::Scenario broken = RotaryField();
    broken.interface.hasConfigurationTable = false;
    broken.interface.firmware = {fieldsim::Firmware{0x11, 0, 0, 0x010000}};
    FieldBench again(broken);
    Preferences.ComPort = again.SlavePath();
    Package("intf.fwz", 0x2101, "010300", "intf.bin");
    ScanPackages();
    expectDialog = true;
    std::vector<std::string> messages;
    OnDialog([&](TvgMessagePopup* popup) {
        messages.push_back(MessageOf(popup));
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    MainForm->ShowMenu();
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm; }));
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty(); }, 60000));
    gui::RunFor(500);  // a second message, or a page shown, would have come by now
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "Communication interface seems to run a broken firmware.\n\nRecovering it needs the "
              "firmware-update component, which is not installed on this computer.");
    EXPECT_EQ(MainForm->CurrentPage, MenuForm);
}

TEST_F(ModuleListPage, ModulesWithoutAddressAreGivenFreeOnesAndTypedOnesAreWritten)
{
    fieldsim::Scenario s = FieldBench::Load("small.json");
    s.modules.resize(3);
    s.links.clear();
    for (auto& m : s.modules)
        m.group = 254;  // as the field reports a module that has no address
    FieldBench bench(s);
    ASSERT_TRUE(ReadOntoPage(bench));
    TModuleListForm* page = Page();
    EXPECT_FALSE(page->BasicAddressing());
    // The lowest free addresses were written before the table was drawn.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(bench.Simulator().Module(i).group, i + 1) << i;
    ASSERT_EQ(page->FieldStructure().Count(), 4u);
    for (size_t i = 1; i < 4; ++i) {
        ASSERT_NE(SpinOf(i), nullptr) << i;
        EXPECT_EQ(SpinOf(i)->Text(), std::to_string(i)) << i;
    }

    // Two typed into one group; Continue writes them and imports in software addressing.
    Type(SpinOf(1), "5");
    Type(SpinOf(2), "5");
    ASSERT_TRUE(gui::Find<TvgVisualObject>(Scene(), "UsbAddressingContinueButton")->Enabled());
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbAddressingContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 60000));
    EXPECT_EQ(bench.Simulator().Module(0).group, 5);
    EXPECT_EQ(bench.Simulator().Module(1).group, 5);
    EXPECT_EQ(bench.Simulator().Module(2).group, 3);
    EXPECT_TRUE(ModuleSets.SoftwareAddressing);
    ASSERT_NE(ModuleSets.FindSetByAddress(5), nullptr);
    EXPECT_EQ(ModuleSets.FindSetByAddress(5)->Modules.size(), 2u);
    EXPECT_NE(ModuleSets.FindSetByAddress(3), nullptr);
}

TEST_F(ModuleListPage, NoFreeAddressIsSaidNothingIsWrittenAndTheLongTableScrollsToTheModuleWithoutOne)
{
    // Every address a module may have (1 to 247) is taken, and one more module has none.
    fieldsim::Scenario s = FieldBench::Load("small.json");
    const fieldsim::ModuleDescription inputs = s.modules[0];
    s.modules.clear();
    s.links.clear();
    for (int i = 0; i <= 247; ++i) {
        fieldsim::ModuleDescription m = inputs;
        m.id = 0x1000000000001000 + uint64_t(i);
        m.group = i < 247 ? uint8_t(i + 1) : 254;
        m.live.clear();
        s.modules.push_back(m);
    }
    FieldBench bench(s);
    StartOn(bench);
    std::vector<std::string> messages;
    expectDialog = true;
    OnDialog([&](TvgMessagePopup* popup) {
        messages.push_back(MessageOf(popup));
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty(); }, 120000));
    EXPECT_EQ(messages[0], "No free address is left for the modules without address.");
    gui::Settle();
    EXPECT_EQ(messages.size(), 1u);
    // No address was written: the module keeps none, the others theirs.
    EXPECT_EQ(bench.Simulator().Module(247).group, 254);
    for (size_t i = 0; i < 247; ++i)
        ASSERT_EQ(bench.Simulator().Module(i).group, i + 1) << i;
    EXPECT_TRUE(ModuleSets.Sets.empty()) << "nothing imported";
    EXPECT_EQ(Page()->FieldStructure().Entries.back().DesiredGroupAddress, 254);
    EXPECT_TRUE(PageShown()) << "the menu shows the page, as after any failed start";
    // The page shows what was read, and offers nothing that would take the module without address.
    EXPECT_EQ(Label("UsbAddressingTableTitleLabel"), "Found modules");
    EXPECT_TRUE(gui::IsShown(*gui::FindObject(Scene(), "UsbAddressingTablePanel")));
    EXPECT_TRUE(gui::IsShown(*gui::FindObject(Scene(), "UsbAddressingErrorLabel248")));
    EXPECT_EQ(Label("UsbAddressingResultLabel2")
                  .rfind("Group modules in sets assigning the same address.\nPress \u201cRefresh\u201d to retry.", 0),
              0u);
    EXPECT_FALSE(gui::Find<TvgVisualObject>(Scene(), "UsbAddressingContinueButton")->Enabled());
    // Update FW offers the module nothing: the Interface could not reach it.
    const TFieldModule& last = Page()->FieldStructure().Entries.back();
    for (uint32_t f = 0; f < last.FirmwareCount; ++f)
        EXPECT_EQ(last.Firmware[f].Flags & kFirmwareUpgradable, 0u);
    // Its row, at the end of the table, shows no address (not the spin box's bound 247).
    TvgSpinBox* box = SpinOf(248);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Text(), "");
    Picture("modulelist-no-free-address");

    // That row lies far below the view: the user reaches it with the wheel over the table...
    auto* scroll = gui::Find<TvgScrollBox>(Scene(), "UsbAddressingScrollBox");
    TvgScrollBar* bar = scroll->VScrollBar();
    ASSERT_NE(bar, nullptr) << "the long table has no vertical bar";
    ASSERT_TRUE(gui::IsShown(*bar));
    EXPECT_FALSE(InView(*scroll, *box));
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    TWindow& window = *Scene().Window();
    int x = 0, y = 0;
    ASSERT_TRUE(gui::CentreOf(Scene(), *SpinOf(3), x, y));
    ws.InjectMouseMove(window, x, y);
    ws.InjectWheel(window, -60);
    // The long table repaints slowly on a loaded machine: the scroll and the animations it starts
    // come to rest later than the usual bound.
    ASSERT_TRUE(gui::WaitFor([&] { return InView(*scroll, *box) && Resting(); }, 30000))
        << "in view " << InView(*scroll, *box) << ", at rest " << Resting() << ", bar at " << bar->Value() << " of "
        << bar->Max() - bar->ViewportSize();
    EXPECT_FLOAT_EQ(bar->Value(), bar->Max() - bar->ViewportSize());
    Picture("modulelist-long-table-end");
    {
        // Its result is an error, not the check mark of a sound module.
        auto* result = gui::Find<TvgLabel>(Scene(), "UsbAddressingErrorLabel248");
        result->ApplyResource();
        auto element = [&](const char* name) { return dynamic_cast<TvgVisualObject*>(result->FindResource(name)); };
        ASSERT_TRUE(element("iconerror") && element("iconok") && element("text"));
        EXPECT_TRUE(element("iconerror")->Visible());
        EXPECT_FALSE(element("iconok")->Visible());
        EXPECT_EQ(gui::TextOf(*element("text")), "Invalid address");
        // The modules beside it keep theirs.
        auto* other = gui::Find<TvgLabel>(Scene(), "UsbAddressingErrorLabel247");
        other->ApplyResource();
        EXPECT_TRUE(dynamic_cast<TvgVisualObject*>(other->FindResource("iconok"))->Visible());
    }
    // ...drags the bar's thumb back to the top...
    TvgThumb* thumb = FirstUnder<TvgThumb>(*bar);
    ASSERT_NE(thumb, nullptr);
    int tx = 0, ty = 0, top = 0;
    ASSERT_TRUE(gui::CentreOf(Scene(), *thumb, tx, ty));
    ASSERT_TRUE(gui::CentreOf(Scene(), *scroll, x, top));
    ws.InjectMouseMove(window, tx, ty);
    ws.InjectMouseButton(window, mbLeft, true, tx, ty);
    for (int step = ty; step > top - 400; step -= 40)
        ws.InjectMouseMove(window, tx, step);
    ws.InjectMouseButton(window, mbLeft, false, tx, top - 400);
    ASSERT_TRUE(gui::WaitFor([&] { return bar->Value() == 0 && Resting(); }));
    EXPECT_TRUE(InView(*scroll, *SpinOf(1)));
    // ...and with the keyboard: Tab from the last box in view goes to the next row's address box (the
    // user types the addresses row by row), and what takes the focus comes into view.
    size_t seen = 1;
    while (InView(*scroll, *SpinOf(seen + 1)))
        ++seen;
    ASSERT_TRUE(gui::CentreOf(Scene(), *SpinOf(seen), x, y));
    gui::Click(window, x, y);
    ASSERT_TRUE(gui::WaitFor([&] { return SpinOf(seen)->IsFocused() && !Scrolling(*scroll); }));
    // (Under load a key held long may repeat: count boxes reached, not presses.)
    auto focusedEntry = [&]() -> long {
        auto* spin = dynamic_cast<TvgSpinBox*>(Scene().Focused());
        return spin ? long(spin->Tag) : -1;
    };
    for (int tab = 0; tab < 6 && focusedEntry() < long(seen + 3); ++tab) {
        const long before = focusedEntry();
        gui::PressKey(window, vk::Tab);
        // (A focused box's caret keeps an animation running: wait for the scrolling alone.)
        ASSERT_TRUE(gui::WaitFor([&] { return focusedEntry() != before && !Scrolling(*scroll); }))
            << tab << " " << (Scene().Focused() ? Scene().Focused()->ClassInfo().Name() : "nothing");
        EXPECT_GT(focusedEntry(), before) << "Tab leaves the address boxes";
        EXPECT_TRUE(InView(*scroll, *Scene().Focused())) << tab;
    }
    EXPECT_GE(focusedEntry(), long(seen + 3));
    EXPECT_GT(bar->Value(), 0);
}

TEST_F(ModuleListPage, ModuleAtRotaryZeroIsAnErrorUntilFixedAndRefreshed)
{
    fieldsim::Scenario faulty = RotaryField();
    faulty.modules[1].rotary = 0;
    auto bench = std::make_unique<FieldBench>(faulty);
    StartOn(*bench);
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown(); }, 60000));
    EXPECT_EQ(Label("UsbImportResultLabel1"), "Found:\n1 module with error");
    EXPECT_EQ(Label("UsbImportTableTitleLabel"), "Found errors");
    EXPECT_FALSE(gui::Find<TvgVisualObject>(Scene(), "UsbImportContinueButton")->Enabled());
    EXPECT_TRUE(gui::IsShown(*gui::FindObject(Scene(), "UsbImportAdvancedButton")));
    Picture("modulelist-error-table");

    // The switch set right in the field, Refresh reads again and shows the modules.
    auto fixed = std::make_unique<FieldBench>(RotaryField());
    bench.reset();
    Preferences.ComPort = fixed->SlavePath();
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportRefreshButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return Label("UsbImportTableTitleLabel") == "Found modules"; }, 60000));
    EXPECT_EQ(Label("UsbImportResultLabel1"), "Found:\n5 modules - 2 groups");
    EXPECT_TRUE(gui::Find<TvgVisualObject>(Scene(), "UsbImportContinueButton")->Enabled());
}

TEST_F(ModuleListPage, EditOnlineExportsTheImportedProjectToTheField)
{
    FieldBench bench(RotaryField());
    ASSERT_TRUE(ReadOntoPage(bench));
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 60000));
    ASSERT_EQ(ModuleSets.Sets.size(), 2u);

    // The project changed since: one register setting of each module takes another value.
    std::set<const TModule*> changed;
    ForEachPersistent([&](TModule& module, TVariable& v) {
        if (changed.count(&module) || !v.Valid || v.WriteFunction != 16 || v.Descriptor->DataFormat != kFormatU16)
            return;
        TVariable probe(v);
        probe.ValueToWrite = v.Value;
        uint16_t raw = 0;
        if (probe.EncodeRegisters(std::span<uint16_t>(&raw, 1)) != 1)
            return;
        const uint16_t next = raw ^ 1;
        probe.DecodeRegisters(std::span<const uint16_t>(&next, 1), 2);
        probe.ValueToWrite = probe.Value;
        uint16_t again = 0;
        if (probe.EncodeRegisters(std::span<uint16_t>(&again, 1)) != 1 || again != next)
            return;
        v.Value = probe.Value;
        changed.insert(&module);
    });
    ASSERT_GE(changed.size(), 3u);

    // Online editing with export: a clean validation goes on by itself, exporting on the way.
    moduleSetsShown = false;
    MainForm->ShowMenu();
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm; }));
    gui::WaitFor(gui::AnimationsAtRest);
    bench.Simulator().ClearLog();
    Menu("EditOnlineButton");
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 60000));
    EXPECT_EQ(Page()->Mode(), TSessionMode::Export);
    EXPECT_FALSE(PageShown());
    EXPECT_TRUE(moduleSetsOnline);
    size_t writes = 0, failed = 0;
    for (const auto& r : bench.Simulator().Log()) {
        const int f = r.innerFunction >= 0 ? r.innerFunction : r.function;
        if (f == 16 || f == 6)
            ++writes;
        if (r.failed)
            ++failed;
    }
    EXPECT_GT(writes, 0u);
    EXPECT_EQ(failed, 0u);
    // Every setting the export wrote is in the field as the project holds it.
    size_t compared = 0;
    ForEachPersistent([&](TModule& module, TVariable& v) {
        if (!v.Valid)
            return;
        TVariable wanted(v);
        wanted.ValueToWrite = v.Value;
        std::array<uint16_t, 8> words{};
        const bool coil = v.WriteFunction == 5;
        const int n = coil ? 1 : wanted.EncodeRegisters(words);
        if (coil)
            words[0] = wanted.CoilValue();
        if (n == 0)
            return;
        EXPECT_EQ(
            FieldWords(bench.Simulator(), module.GroupAddress(), coil ? 1 : 3, v.Descriptor->Register, uint16_t(n)),
            std::vector<uint16_t>(words.begin(), words.begin() + n))
            << std::hex << module.ObjectCode() << " " << v.Name();
        ++compared;
    });
    EXPECT_GT(compared, changed.size());
}

TEST_F(ModuleListPage, LeftShiftEditsOnlineWithoutExportAndARefusedPassIsCounted)
{
    FieldBench bench(RotaryField());
    ASSERT_TRUE(ReadOntoPage(bench));
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 60000));
    const size_t modules = bench.Simulator().ModuleCount();

    // "Edit configuration online" with left Shift held: the values are read, nothing is written.
    moduleSetsShown = false;
    MainForm->ShowMenu();
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm; }));
    gui::WaitFor(gui::AnimationsAtRest);
    bench.Simulator().ClearLog();
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    ws.InjectKey(*MainForm->Window(), vk::Shift, true, ssShift);
    gui::Settle();
    ASSERT_TRUE(ws.LeftShiftDown());
    Menu("EditOnlineButton");
    ws.InjectKey(*MainForm->Window(), vk::Shift, false);
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 60000));
    EXPECT_EQ(Page()->Mode(), TSessionMode::Online);
    EXPECT_FALSE(PageShown());
    size_t writes = 0, reads = 0;
    for (const auto& r : bench.Simulator().Log()) {
        const int f = r.innerFunction >= 0 ? r.innerFunction : r.function;
        writes += f == 5 || f == 6 || f == 15 || f == 16;
        reads += f == 1 || f == 3 || f == 4;
    }
    EXPECT_EQ(writes, 0u);
    EXPECT_GT(reads, 0u);
    EXPECT_EQ(ModuleSets.Sets.size(), 2u) << "the project stays as it was";

    // With a live loop already running the pass is refused: every module counts as not read, and
    // the page goes on all the same.
    moduleSetsShown = false;
    ShellPages.ShowModuleList();
    ASSERT_EQ(Page()->BeginSession(TSessionMode::Online, false), TSessionResult::Shown);
    ASSERT_TRUE(gui::Find<TvgVisualObject>(Scene(), "UsbImportContinueButton")->Enabled());
    ASSERT_TRUE(ModuleSets.VariablesLoop({.Start = true, .ReadOnce = true, .Port = Preferences.ComPort}));
    expectDialog = true;
    std::string message;
    OnDialog([&](TvgMessagePopup* popup) {
        message = MessageOf(popup);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 60000));
    ModuleSets.StopVariablesLoop();
    EXPECT_EQ(message, "Unable to read the configuration of " + std::to_string(modules) + " modules.");
}

TEST_F(ModuleListPage, AnExportTheFieldRefusesShowsTheTableInsteadOfGoingOn)
{
    FieldBench bench(RotaryField());
    ASSERT_TRUE(ReadOntoPage(bench));
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 60000));

    // A register write refused at each of its tries: the automatic Continue of online editing fails,
    // says so, and the menu shows the page with its table instead of leaving the user on the menu.
    moduleSetsShown = false;
    MainForm->ShowMenu();
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm; }));
    gui::WaitFor(gui::AnimationsAtRest);
    fieldsim::FaultRule refuse;
    refuse.kind = fieldsim::FaultKind::Exception;
    refuse.function = 16;
    refuse.value = 4;
    refuse.times = 3;
    bench.AddFault(refuse);
    // The project stands for one opened from a file: the export asks first, saying how much it
    // writes. Yes writes, and the refusal is said over the page, which can try again, naming the
    // module not written whole.
    ModuleSets.LoadedFromFile = true;
    size_t settings = 0;
    ForEachPersistent([&](TModule&, TVariable&) { ++settings; });
    expectDialog = true;
    std::vector<std::string> messages;
    std::vector<bool> overPage;
    const char* answers[] = {"YesButton", "OkButton", "NoButton"};
    std::function<void(TvgMessagePopup*)> answer = [&](TvgMessagePopup* popup) {
        const char* button = answers[std::min<size_t>(messages.size(), 2)];
        messages.push_back(MessageOf(popup));
        overPage.push_back(PageShown());
        OnDialog(answer);
        if (!gui::ClickObject(*PopupScene(popup), button)) {
            ADD_FAILURE() << "no " << button << " on: " << messages.back();
            gui::PressKey(*PopupWindow(popup), vk::Return);
        }
    };
    OnDialog(answer);
    Menu("EditOnlineButton");
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown() && messages.size() >= 2; }, 60000));
    gui::RunFor(300);  // a third message, or a page shown, would have come by now
    ASSERT_EQ(messages.size(), 2u) << messages.back();
    const std::string question = FormatText(
        "%u settings of %u modules will be written to the field, in place of what the modules hold.\n\nDo "
        "you want to write them?",
        {unsigned(settings), unsigned(bench.Simulator().ModuleCount())});
    EXPECT_EQ(messages[0], question);
    EXPECT_EQ(messages[1].rfind("Unable to write the configuration to the modules.\nError: 0002-0304", 0), 0u)
        << messages[1];
    EXPECT_TRUE(overPage[1]);
    std::vector<std::string> halfWritten;
    ForEachPersistent([&](TModule& module, TVariable& v) {
        if (v.WriteStatus == 2 && (halfWritten.empty() || halfWritten.back() != module.DisplayName()))
            halfWritten.push_back(module.DisplayName());
    });
    ASSERT_EQ(halfWritten.size(), 1u);
    EXPECT_NE(messages[1].find("\n\u2022 " + halfWritten[0] + " (Module ID "), std::string::npos) << messages[1];
    EXPECT_FALSE(moduleSetsShown);
    EXPECT_EQ(Page()->Mode(), TSessionMode::Export);
    EXPECT_EQ(Label("UsbImportTableTitleLabel"), "Found modules");
    EXPECT_TRUE(gui::Find<TvgVisualObject>(Scene(), "UsbImportContinueButton")->Enabled());

    // No at the page's Continue leaves the field as it is.
    bench.Simulator().ClearLog();
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return messages.size() == 3; }, 60000));
    EXPECT_EQ(messages[2], question);
    gui::RunFor(300);
    for (const auto& r : bench.Simulator().Log())
        EXPECT_NE(r.innerFunction >= 0 ? r.innerFunction : r.function, 16) << "written after No";
    EXPECT_FALSE(moduleSetsShown);
    EXPECT_TRUE(PageShown());
}

TEST_F(ModuleListPage, ProjectModulesMissingFromTheFieldFillPlaceholderRows)
{
    // Imported in software addressing, then one module is taken out of the field.
    auto bench = std::make_unique<FieldBench>("small.json");
    StartOn(*bench);
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown(); }, 60000));
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbAddressingContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 60000));
    ASSERT_TRUE(ModuleSets.SoftwareAddressing);
    fieldsim::Scenario less = FieldBench::Load("small.json");
    less.modules.erase(less.modules.begin() + 1);  // the contactor command of group 5
    less.links.clear();
    auto field = std::make_unique<FieldBench>(less);
    bench.reset();
    Preferences.ComPort = field->SlavePath();

    MainForm->ShowMenu();
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm; }));
    gui::WaitFor(gui::AnimationsAtRest);
    Menu("EditOnlineButton");
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown(); }, 60000));
    EXPECT_EQ(Page()->Mode(), TSessionMode::Export);
    EXPECT_EQ(Page()->TabPrefix(), "UsbAddressing");
    auto* row = gui::Find<TvgVisualObject>(Scene(), "UsbAddressingRow0");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->Visible());
    EXPECT_EQ(gui::TextOf(*gui::FindObject(Scene(), "UsbAddressingModelNoLabel0")),
              ModuleModels.FindByObjectCode(0x3201)->Name);
    EXPECT_EQ(gui::TextOf(*gui::FindObject(Scene(), "UsbAddressingAddressLabel0")), "5");
    // Only the one module is missing: the other placeholders stay hidden.
    auto* next = gui::Find<TvgVisualObject>(Scene(), "UsbAddressingRow1");
    ASSERT_NE(next, nullptr) << "one placeholder row for each project module";
    EXPECT_FALSE(next->Visible());
    EXPECT_FALSE(gui::Find<TvgVisualObject>(Scene(), "UsbAddressingContinueButton")->Enabled());
    Picture("modulelist-placeholder-rows");
}

// An Interface without a links table holds no links: the import takes every module without a word.
TEST_F(ModuleListPage, AnInterfaceWithoutALinksTableIsImportedWithNoLinks)
{
    WithModuleSetsPages();
    fieldsim::Scenario none = RotaryField();
    none.interface.hasLinkTable = false;
    FieldBench bench(none);
    ASSERT_TRUE(ReadOntoPage(bench));
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    auto* sets = dynamic_cast<TPageForm*>(ScreenForm(TScreenSlot::ModuleSets));
    ASSERT_NE(sets, nullptr);
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == sets; }, 60000));
    EXPECT_EQ(ProjectModules(), bench.Simulator().ModuleCount());
    EXPECT_TRUE(ModuleSets.Links.empty());
    gui::WaitFor(gui::AnimationsAtRest);
    ASSERT_TRUE(gui::SaveWindowPng(*sets->vgScene, gui::ArtefactDir() / "modulesets-import-without-links-table.png"));
    // The links page lists none, without a word.
    bench.Simulator().ClearLog();
    ASSERT_TRUE(gui::ClickObject(*sets->vgScene, "LinksButton"));
    auto* links = dynamic_cast<TPageForm*>(ScreenForm(TScreenSlot::Links));
    ASSERT_NE(links, nullptr);
    auto linksAsked = [&] {
        for (const auto& r : bench.Simulator().Log())
            if (r.slave == 248 && r.function == 0x68 && r.sub == 0x30)
                return true;
        return false;
    };
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == links && linksAsked(); }, 60000));
    gui::RunFor(500);  // a message would have come by now
    EXPECT_EQ(gui::Find<TvgListBox>(*links->vgScene, "ListBox")->Count(), 0);
}

// A holder of the group names that refuses them is named, and nothing is imported; a links table
// that cannot be read lets the rest in, says why, and the links page reads it again.
TEST_F(ModuleListPage, UnreadableNamesOrLinksAreSaidWithTheirCause)
{
    WithModuleSetsPages();
    FieldBench bench(RotaryField());
    ASSERT_TRUE(ReadOntoPage(bench));
    std::vector<std::string> messages;
    AnswerEveryMessage(messages);
    fieldsim::FaultRule refused;
    refused.kind = fieldsim::FaultKind::ModuleException;
    refused.value = 4;
    refused.times = 3;
    refused.module = 0x1000000000000202;  // the display keeps the names
    bench.AddFault(refused);
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty(); }, 60000));
    EXPECT_NE(messages[0].find("Unable to read the names of the module sets.\nError: 0001-0504"), std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find(" at address 6 refused the request."), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("Nothing was imported"), std::string::npos) << messages[0];
    EXPECT_TRUE(PageShown());
    EXPECT_TRUE(ModuleSets.Sets.empty());

    // The links table comes with its pages out of order.
    fieldsim::FaultRule pages;
    pages.kind = fieldsim::FaultKind::PageMismatch;
    pages.slave = 248;
    pages.function = 0x68;
    pages.sub = 0x30;
    pages.times = 0;
    bench.AddFault(pages);
    messages.clear();
    auto* sets = dynamic_cast<TPageForm*>(ScreenForm(TScreenSlot::ModuleSets));
    ASSERT_NE(sets, nullptr);
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == sets; }, 60000));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "The modules were imported, but their links could not be read.\nError: 0003-0404\n\n"
              "The links table the Interface sent is damaged.\n\n"
              "The links are read again when the links page is opened from the module sets.");
    EXPECT_EQ(ProjectModules(), bench.Simulator().ModuleCount());
    EXPECT_TRUE(ModuleSets.Links.empty());

    // The links page reads them, says how to try again while it cannot, and reads them on Refresh.
    messages.clear();
    ASSERT_TRUE(gui::ClickObject(*sets->vgScene, "LinksButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty(); }, 60000));
    EXPECT_NE(messages[0].find("Error: 0003-0404.\n\nPress \u201cRefresh\u201d to read them again."), std::string::npos)
        << messages[0];
    bench.Simulator().ClearFaults();
    auto* links = dynamic_cast<TPageForm*>(ScreenForm(TScreenSlot::Links));
    ASSERT_NE(links, nullptr);
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == links && gui::AnimationsAtRest(); }));
    ASSERT_TRUE(gui::ClickObject(*links->vgScene, "RefreshButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return ModuleSets.Links.size() == 1; }, 60000));
    EXPECT_EQ(messages.size(), 1u) << messages.back();
}

TEST_F(ModuleListPage, PortVanishingAtContinueKeepsTheProjectAndSaysSoOnce)
{
    FieldBench bench(RotaryField());
    StartOn(bench);
    // The project the user had: one set with its module and its name.
    {
        auto set = std::make_unique<TModuleSet>();
        set->Name = "Kept";
        set->Address = 42;
        auto module = std::make_unique<TModule>();
        module->InitFromModel(ModuleModels.FindByObjectCode(0x2201), false);
        set->AddModule(std::move(module));
        ModuleSets.AddSet(std::move(set));
        ModuleSets.Modified = false;
    }
    const TModuleSet* kept = ModuleSets.Sets[0].get();
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown(); }, 60000));

    // The first request of Continue finds the port gone; every message is answered and kept.
    fieldsim::FaultRule vanish;
    vanish.kind = fieldsim::FaultKind::Disappear;
    vanish.times = 0;
    bench.AddFault(vanish);
    // A probe posted to the loop from another thread (the simulator's, as Continue's first request
    // comes) runs while Continue's job holds the busy wait: the request waits, within a bound, until
    // the probe has run, so a short job cannot end first. The line's clock stands meanwhile, so the
    // request is not timed out. A probe still queued when the test ends keeps its flags alive.
    bench.CountTimeOutsOnTheLine();
    auto probeRan = std::make_shared<std::atomic<bool>>(false);
    auto probeDone = std::make_shared<std::atomic<bool>>(false);
    auto probePosted = std::make_shared<bool>(false);  // the simulator's thread only
    bool probeBeforeMessage = false;
    bench.Simulator().SetLogSink([probeRan, probeDone, probePosted](const std::string&) {
        if (*probePosted)
            return;
        *probePosted = true;
        TEventLoop::Instance().Post([probeRan, probeDone] {
            *probeRan = BusyDepth() > 0;
            *probeDone = true;
        });
        for (int waited = 0; waited < 10000 && !*probeDone; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::vector<std::string> messages;
    std::vector<size_t> setsWhileSaid;
    std::function<void(TvgMessagePopup*)> answer = [&](TvgMessagePopup* popup) {
        if (messages.empty())
            probeBeforeMessage = *probeRan;
        messages.push_back(MessageOf(popup));
        setsWhileSaid.push_back(ModuleSets.Sets.size());
        OnDialog(answer);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    };
    OnDialog(answer);
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty(); }, 60000));
    gui::RunFor(1000);  // a second message, or a page shown, would have come by now
    bench.Simulator().SetLogSink(nullptr);
    EXPECT_TRUE(probeBeforeMessage);
    // The first read that failed (the display's group names) says the connection went, and that
    // nothing went in; the page stays, and the project is the one the user had, already while the
    // message shows.
    ASSERT_EQ(messages.size(), 1u) << messages.back();
    EXPECT_EQ(messages[0].rfind("The connection to the Interface was lost while reading the modules.\n", 0), 0u)
        << messages[0];
    EXPECT_NE(messages[0].find("Nothing was imported: the project is as it was."), std::string::npos) << messages[0];
    EXPECT_EQ(setsWhileSaid[0], 1u);
    EXPECT_FALSE(moduleSetsShown);
    EXPECT_TRUE(PageShown());
    ASSERT_EQ(ModuleSets.Sets.size(), 1u);
    EXPECT_EQ(ModuleSets.Sets[0].get(), kept);
    EXPECT_EQ(ModuleSets.Sets[0]->Name, "Kept");
    EXPECT_EQ(ModuleSets.Sets[0]->Modules.size(), 1u);
    EXPECT_FALSE(ModuleSets.Modified);
}

// The port goes after the structure was read, during the firmware check: the rows of the modules it
// could not read show it, the page says so, and nothing continues or is imported.
TEST_F(ModuleListPage, PortLostDuringTheFirmwareCheckIsShownAndNothingIsImported)
{
    FieldBench bench(RotaryField());
    StartOn(bench);
    fieldsim::FaultRule vanish;
    vanish.kind = fieldsim::FaultKind::Disappear;
    vanish.function = 0x42;  // the first request to the modules: the versions
    vanish.times = 0;
    bench.AddFault(vanish);
    expectDialog = true;
    std::vector<std::string> messages;
    AnswerEveryMessage(messages);
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty() && PageShown(); }, 60000));
    gui::RunFor(500);  // a second message, or a page shown, would have come by now
    ASSERT_EQ(messages.size(), 1u) << messages.back();
    EXPECT_EQ(messages[0].rfind("Unable to read the firmware of the modules.\nPlease check the connection", 0), 0u)
        << messages[0];
    EXPECT_FALSE(moduleSetsShown);
    EXPECT_TRUE(ModuleSets.Sets.empty());
    TModuleListForm* page = Page();
    ASSERT_GT(page->FieldStructure().Count(), 2u);
    EXPECT_EQ(page->FieldStructure().Entries[0].Status, fsOk) << "the Interface was read";
    for (size_t i = 1; i < page->FieldStructure().Count(); ++i)
        EXPECT_EQ(page->FieldStructure().Entries[i].Status, InvalidFw) << i;
    // Their rows say the firmware was not read, not that it is broken.
    for (size_t i = 1; i < page->FieldStructure().Count(); ++i)
        EXPECT_EQ(ResultOfRow(Scene(), i), "Firmware not read") << i;
    EXPECT_FALSE(gui::Find<TvgVisualObject>(Scene(), "UsbImportContinueButton")->Enabled());
    EXPECT_EQ(Label("UsbImportResultLabel2").find("Continue"), std::string::npos) << "no Continue to press";
    // A click on the disabled Continue takes nothing over.
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    gui::RunFor(200);  // a page shown would have come by now
    EXPECT_FALSE(moduleSetsShown);
    EXPECT_TRUE(ModuleSets.Sets.empty());
    Picture("modulelist-port-lost-at-firmware-check");
}

// A large healthy field on a line paced at 38400 baud: 276 modules, two to a set, read and continued
// to the module sets with every configuration read, however long the pass takes.
TEST_F(ModuleListPage, LargeFieldOnARealLineIsReadWholeAndContinued)
{
    fieldsim::Scenario s = RotaryField();
    s.modules.clear();
    s.links.clear();
    s.interface.address = s.interface.rotary = 247;  // clear of the sets' addresses
    for (int i = 0; i < 276; ++i) {
        fieldsim::ModuleDescription m;
        const bool inputs = i % 2 == 0;
        m.type = inputs ? 22 : 35;  // one configuration block, and three
        m.objectCode = inputs ? 0x2201 : 0x3501;
        m.id = 0x5000000000000000 + uint64_t(i);
        m.group = m.rotary = uint8_t(1 + i / 2);
        m.modelText = inputs ? "JK-22" : "JK-35";
        m.firmware = {{0x11, 0x010000, 0x020000, 0x010000}};  // what the measure module needs at least
        m.dipSwitches[0] = m.dipSwitches[1] = 1;              // configured
        s.modules.push_back(m);
    }
    FieldBench bench(s, FieldBench::Paced{});
    StartOn(bench);
    // Any message (an "Unable to read" above all) fails the test.
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown(); }, 120000));
    Picture("modulelist-large-field");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 240000));
    std::printf(
        "large field: Continue to the module sets in %lld ms\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
    EXPECT_EQ(Page()->FieldStructure().Count(), 277u);
    size_t modules = 0;
    for (const auto& set : ModuleSets.Sets)
        modules += set->Modules.size();
    EXPECT_EQ(modules, 276u);
    EXPECT_EQ(ModuleSets.Sets.size(), 138u);
    // Every module's configuration came from the field in this pass.
    size_t unread = 0;
    for (const auto& set : ModuleSets.Sets)
        for (const auto& module : set->Modules)
            for (const auto& v : module->Variables)
                if (v->IsDue(module->FastPollMask.load(), true) > 0)
                    ++unread;
    EXPECT_EQ(unread, 0u);
    // How long the pass took on the line, for the record: from its first block read to its last.
    int64_t first = -1, last = -1;
    for (const auto& r : bench.Simulator().Log())
        if (r.slave >= 1 && r.slave <= 138 && (r.function == 3 || r.function == 4)) {
            if (first < 0)
                first = r.timeMs;
            last = r.timeMs;
        }
    std::printf("read-once pass of 276 modules at 38400 baud: %lld ms\n", static_cast<long long>(last - first));
}

// A Refresh of the addressing table that finds the field silent says so once, not again for the read
// that follows a gift of addresses.
TEST_F(ModuleListPage, AFailedRefreshOfTheAddressingTableSaysSoOnce)
{
    FieldBench bench("small.json");
    ASSERT_TRUE(ReadOntoPage(bench));
    ASSERT_EQ(Page()->TabPrefix(), "UsbAddressing");
    bench.CountTimeOutsOnTheLine();
    bench.Silence();
    std::vector<std::string> messages;
    AnswerEveryMessage(messages);
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbAddressingRefreshButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty(); }, 60000));
    gui::WaitFor([&] { return messages.size() > 1; }, 3000);
    ASSERT_EQ(messages.size(), 1u) << messages.back();
    EXPECT_NE(messages[0].find("Unable to read module structure from USB."), std::string::npos) << messages[0];
}

TEST_F(ModuleListPage, SilenceAtTheReadSaysWhichStep)
{
    FieldBench bench("small.json");
    StartOn(bench);
    bench.Silence();
    expectDialog = true;
    std::string message;
    OnDialog([&](TvgMessagePopup* popup) {
        message = MessageOf(popup);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return !message.empty(); }, 60000));
    EXPECT_NE(message.find("Unable to read module structure from USB."), std::string::npos);
    EXPECT_NE(message.find("Error: 0001-0201.\n\nThe interface does not answer."), std::string::npos) << message;
    gui::RunFor(500);  // a page shown would have come by now
    EXPECT_FALSE(PageShown());
}

TEST_F(ModuleListPage, AnEmptyTableIsAReadThatFoundNothingAndSaysSo)
{
    FieldBench bench(RotaryField());
    StartOn(bench);
    // The Interface hands its table out whole but empty, not even its own record: at the first read
    // and at the third.
    for (int occurrence : {1, 3}) {
        fieldsim::FaultRule empty;
        empty.kind = fieldsim::FaultKind::Empty;
        empty.function = 0x68;
        empty.sub = 0x29;
        empty.occurrence = occurrence;
        bench.AddFault(empty);
    }
    expectDialog = true;
    std::vector<std::string> messages;
    auto answer = [&] {
        OnDialog([&](TvgMessagePopup* popup) {
            messages.push_back(MessageOf(popup));
            gui::PressKey(*PopupWindow(popup), vk::Return);
        });
    };
    answer();
    const std::string nothing =
        "Unable to read module structure from USB.\nPlease check the connection or the power "
        "supply.\n\nError: 0000-0000.";
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty(); }, 60000));
    EXPECT_EQ(messages[0], nothing);
    gui::RunFor(500);  // a page shown would have come by now
    EXPECT_FALSE(PageShown()) << "the menu stays";
    EXPECT_EQ(Page()->FieldStructure().Count(), 0u);

    // Read whole the next time (the menu's sheet is still open); Refresh then meets the empty table
    // again, says so and shows that nothing was found.
    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "UsbImportButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown(); }, 60000));
    EXPECT_EQ(Label("UsbImportResultLabel1"), "Found:\n5 modules - 2 groups");
    answer();
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportRefreshButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return messages.size() == 2 && Label("UsbImportResultLabel1").empty(); }, 60000));
    EXPECT_EQ(messages[1], nothing);
    EXPECT_EQ(Label("UsbImportResultLabel2"), "No modules found. Press \u201cRefresh\u201d to retry.");
    EXPECT_FALSE(gui::IsShown(*gui::FindObject(Scene(), "UsbImportTablePanel")));
    EXPECT_FALSE(gui::Find<TvgVisualObject>(Scene(), "UsbImportContinueButton")->Enabled());
    EXPECT_TRUE(PageShown());
    Picture("modulelist-nothing-found");
}

TEST_F(ModuleListPage, AClockThatCannotBeReadFailsTheReadOfAGoodStructure)
{
    FieldBench bench(RotaryField());
    StartOn(bench);
    // The Interface refuses its clock registers at every try.
    fieldsim::FaultRule refuse;
    refuse.kind = fieldsim::FaultKind::Exception;
    refuse.slave = 248;
    refuse.function = 3;
    refuse.value = 4;
    refuse.times = 0;
    bench.AddFault(refuse);
    expectDialog = true;
    std::string message;
    OnDialog([&](TvgMessagePopup* popup) {
        message = MessageOf(popup);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return !message.empty(); }, 60000));
    EXPECT_NE(message.find("Unable to read module structure from USB."), std::string::npos) << message;
    EXPECT_NE(message.find("Error: 0001-0304.\n\nThe interface refused the request."), std::string::npos) << message;
    // The structure itself was read; the menu stays.
    EXPECT_EQ(Page()->FieldStructure().Count(), bench.Simulator().ModuleCount() + 1);
    gui::RunFor(300);  // a page shown would have come by now
    EXPECT_FALSE(PageShown());
}

TEST_F(ModuleListPage, PortVanishingMidReadIsReportedWhileTheLoopKeepsRunning)
{
    FieldBench bench("small.json");
    StartOn(bench);
    // The port goes away at the third request of the read and stays away.
    fieldsim::FaultRule vanish;
    vanish.kind = fieldsim::FaultKind::Disappear;
    vanish.occurrence = 3;
    vanish.times = 0;
    bench.AddFault(vanish);
    // The second answer comes late, so the wait outlasts the probes' period by far.
    fieldsim::FaultRule late;
    late.kind = fieldsim::FaultKind::Late;
    late.occurrence = 2;
    late.value = 300;
    bench.AddFault(late);
    // Probes posted to the loop from another thread run while the read holds the busy wait.
    bool probeRan = false, probeBeforeMessage = false;
    std::jthread prober([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            TEventLoop::Instance().Post([&] {
                if (BusyDepth() > 0)
                    probeRan = true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    expectDialog = true;
    std::string message;
    OnDialog([&](TvgMessagePopup* popup) {
        probeBeforeMessage = probeRan;
        message = MessageOf(popup);
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return !message.empty(); }, 60000));
    EXPECT_NE(message.find("Unable to read module structure from USB."), std::string::npos) << message;
    // The line went: said so, not a silent Interface; nothing sent past the third request.
    EXPECT_NE(message.find("\n\nThe connection to the field was lost."), std::string::npos) << message;
    EXPECT_EQ(message.find("does not answer"), std::string::npos) << message;
    EXPECT_LE(bench.Simulator().Log().size(), 3u);
    EXPECT_TRUE(probeBeforeMessage);
    prober.request_stop();
    prober.join();
    gui::RunFor(500);  // a page shown would have come by now
    EXPECT_FALSE(PageShown());
    EXPECT_TRUE(ModuleSets.Sets.empty());
}

TEST_F(ModuleListPage, InterfaceClockOffTimeIsSetByItsButton)
{
    fieldsim::Scenario late = RotaryField();
    late.interface.clock.kind = fieldsim::ClockSetting::Kind::Fixed;
    late.interface.clock.year = 2020;
    FieldBench bench(late);
    ASSERT_TRUE(ReadOntoPage(bench));
    TModuleListForm* page = Page();
    const int32_t status = page->FieldStructure().Entries[0].Status;
    ASSERT_TRUE(status == DesyncRtc || status == InvalidRtc) << status;
    auto* clock = gui::Find<TvgVisualObject>(Scene(), "UsbImportActionButton0");
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->Enabled());

    // The clock is written to the Interface; its row then shows no clock fault and no button.
    const std::vector<uint16_t> before = bench.Simulator().ClockRegisters();
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportActionButton0"));
    ASSERT_TRUE(
        gui::WaitFor([&] { return gui::Find<TvgVisualObject>(Scene(), "UsbImportActionButton0") == nullptr; }, 60000));
    // The first register carries the year since 2000 in its high byte.
    ASSERT_EQ(before[0] >> 8, 20);
    EXPECT_GT(bench.Simulator().ClockRegisters()[0] >> 8, 20);
    EXPECT_EQ(page->FieldStructure().ClockOffset, 0);
    EXPECT_NE(page->FieldStructure().Entries[0].Status, DesyncRtc);
    EXPECT_NE(page->FieldStructure().Entries[0].Status, InvalidRtc);
}

TEST_F(ModuleListPage, HelpCalloutShowsTheInstalledPageOrSaysNoneIs)
{
    FieldBench bench("small.json");
    ASSERT_TRUE(ReadOntoPage(bench));
    TModuleListForm* page = Page();
    auto* callout = gui::Find<TvgCalloutPanel>(Scene(), "HelpCalloutPanel");
    ASSERT_NE(callout, nullptr);

    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbAddressingHelpPanel"));
    ASSERT_TRUE(gui::WaitFor([&] { return callout->Visible(); }));
    EXPECT_TRUE(page->HelpPage().empty());
    EXPECT_NE(page->HelpText().find("No help is installed."), std::string::npos);
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbAddressingHelpPanel"));
    ASSERT_TRUE(gui::WaitFor([&] { return !callout->Visible(); }));

    // The English page is installed beside the program; another language shows it too.
    const fs::path help = fs::path(dir) / "bin/jekcfg.eng.help";
    fs::create_directories(help);
    fs::copy_file(std::string(JEK_SOURCE_DIR) + "/resources/help/jekcfg.eng.help/addressingprocedure.htm",
                  help / "addressingprocedure.htm");
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbAddressingHelpPanel"));
    ASSERT_TRUE(gui::WaitFor([&] { return callout->Visible(); }));
    EXPECT_EQ(page->HelpPage(), (help / "addressingprocedure.htm").string());
    EXPECT_NE(page->HelpText().find("address"), std::string::npos);
    Picture("modulelist-help-callout");
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbAddressingHelpPanel"));
    ASSERT_TRUE(gui::WaitFor([&] { return !callout->Visible(); }));

    // A page that is not HTML is shown as its text, navigated again at the next showing.
    {
        std::ofstream(help / "addressingprocedure.htm") << "Plain words <not a tag\nsecond line";
    }
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbAddressingHelpPanel"));
    ASSERT_TRUE(gui::WaitFor([&] { return callout->Visible(); }));
    EXPECT_NE(page->HelpText().find("Plain words"), std::string::npos) << page->HelpText();

    // Closed by its own "x", clicked through the X server: the callout goes, the page stays drawn.
    auto* close = dynamic_cast<TvgVisualObject*>(callout->FindResource("closebutton"));
    ASSERT_NE(close, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(gui::CentreOf(Scene(), *close, x, y));
    page->Window()->ClientToScreen(x, y);
    ASSERT_EQ(gui::Run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);
    ASSERT_TRUE(gui::WaitFor([&] { return !callout->Visible(); }, 3000));
    gui::WaitFor(gui::AnimationsAtRest);
    EXPECT_TRUE(page->Visible());
    const gui::TPicture shot = gui::Composed(*MainForm->Window());
    gui::SavePng(shot, gui::ArtefactDir() / "modulelist-help-closed-by-x.png");
    size_t light = 0;
    for (uint32_t c : shot.Cells)
        light += (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3 > 200;
    EXPECT_GT(light, shot.Cells.size() / 2) << "the window went dark";
    // And the callout opens again from its icon.
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbAddressingHelpPanel"));
    EXPECT_TRUE(gui::WaitFor([&] { return callout->Visible(); }));
}

TEST_F(ModuleListPage, FirmwareFilesNoticeWarnsOnBothButtonsUntilTheTextsAreApplied)
{
    FieldBench bench(RotaryField());
    // The notice concerns an upgrade that can run: the dialog and a flashing component there.
    WithFirmwareDialog(bench);
    ASSERT_TRUE(ReadOntoPage(bench));
    auto* basic = gui::Find<TvgVisualObject>(Scene(), "UsbImportFirmwareButton");
    auto* advanced = gui::Find<TvgVisualObject>(Scene(), "UsbAddressingFirmwareButton");
    const std::string plain = FirmwareButtonHint(false);
    // The updater absent (as before the start timer): the files may be stale.
    TAppUpdaterThread* const updater = AppUpdaterThread;
    AppUpdaterThread = nullptr;
    TvgMessage notice{0x8002, 2, 1, 0};
    Page()->Dispatch(notice);
    AppUpdaterThread = updater;
    EXPECT_NE(basic->Hint().find("may be not updated"), std::string::npos) << basic->Hint();
    EXPECT_EQ(advanced->Hint(), basic->Hint());
    Page()->ApplyTexts();
    EXPECT_EQ(basic->Hint(), plain);
    EXPECT_EQ(advanced->Hint(), plain);
}

// The widgets of both tabs are bound when the page is made: a layout that lacks one, or has it of
// another class, is refused whole with the file and the object named, instead of a table that stops
// half built when the user reaches it.
TEST_F(ModuleListPage, ATabLackingOneOfItsWidgetsIsRefusedAtLoad)
{
    RegisterShellClasses();
    const std::string good = LayoutText(JEK_SOURCE_DIR "/resources/forms/TModuleListForm.vgform");
    const fs::path dir = TestFolder("ml-layout");
    SetFormsFolder(dir.string());
    struct Restore {
        ~Restore() { SetFormsFolder(""); }
    } restore;
    const size_t forms = LiveForms().size();
    const struct {
        const char* what;
        std::string text;
        const char* expected;
    } cases[] = {
        {"the addressing tab's Refresh", Without(good, "UsbAddressingRefreshButton"),
         "no object named UsbAddressingRefreshButton"},
        {"a template cell", Without(good, "UsbImportTableLabel6"), "no object named UsbImportTableLabel6"},
        {"the placeholder row of another class",
         Replaced(good, "object UsbAddressingTableLayout: TvgLayout", "object UsbAddressingTableLayout: TvgPanel"),
         "UsbAddressingTableLayout is a TvgPanel, the form needs a TvgLayout"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.text, good) << c.what;
        std::ofstream(dir / "TModuleListForm.vgform") << c.text;
        try {
            delete CreateForm<TModuleListForm>(nullptr);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EFormError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("TModuleListForm.vgform"), std::string::npos) << e.what();
        }
        EXPECT_EQ(LiveForms().size(), forms) << c.what << ": nothing left behind";
    }
}

}  // namespace

namespace {

// The result cell of an entry's row in the basic table (its rows are the entries in order), or nullptr.
TvgLabel* ResultCellOfRow(TvgCustomScene& scene, size_t entry)
{
    auto* panel = gui::FindObject(scene, "UsbImportTablePanel");
    auto* column = gui::Find<TvgVisualObject>(scene, "UsbImportTableLabel6");
    std::vector<TvgLabel*> cells;
    for (int i = 0; panel && column && i < panel->ChildrenCount(); ++i)
        if (auto* label = dynamic_cast<TvgLabel*>(panel->GetChild(i));
            label && label->Visible() && label->Resource().rfind("LabelTableCell", 0) == 0 &&
            label->Position()->X() == column->Position()->X())
            cells.push_back(label);
    std::sort(cells.begin(), cells.end(),
              [](TvgLabel* a, TvgLabel* b) { return a->Position()->Y() < b->Position()->Y(); });
    return entry < cells.size() ? cells[entry] : nullptr;
}

// The text the result cell of an entry's row shows: the status or note drawn, empty when only the
// icon shows.
std::string ResultOfRow(TvgCustomScene& scene, size_t entry)
{
    TvgLabel* cell = ResultCellOfRow(scene, entry);
    if (!cell)
        return "(no row)";
    cell->ApplyResource();
    auto* text = dynamic_cast<TvgText*>(cell->FindResource("text"));
    return text && text->Visible() ? text->Text() : "";
}

// UniversalOnRotarySwitches whose state module lacks configuration 5, "general tripped".
fieldsim::Scenario UniversalWithoutGeneralTripped()
{
    fieldsim::Scenario scenario = UniversalOnRotarySwitches();
    auto& lists = scenario.modules[0].configurations;
    lists.erase(std::remove_if(lists.begin(), lists.end(), [](const auto& d) { return d.configuration == 5; }),
                lists.end());
    return scenario;
}

// The dip-switch configurations the simulator was sent (broadcasts to every module).
size_t DipSwitchWrites(FieldBench& bench)
{
    const auto log = bench.Simulator().Log();
    return size_t(std::count_if(log.begin(), log.end(),
                                [](const auto& r) { return r.innerFunction == 0x67 && r.innerSub == 0x28; }));
}

}  // namespace

// A configuration a module does not take: the contactor's hold relay without front handle is no
// contactor function at all, and the state module here lacks "general tripped". The write goes out
// by broadcast, the structure read back shows the module as it was: it is named, its row says so,
// nothing is imported, and the import then takes it as the field has it.
TEST_F(ModuleListPage, AConfigurationTheModuleDoesNotTakeIsNamedMarkedAndNotImported)
{
    FieldBench bench(UniversalWithoutGeneralTripped());
    std::vector<std::string> messages;
    TModuleListForm* page = ReadUniversalField(bench, messages, [](TUnivKind kind, int) {
        return kind == TUnivKind::State ? 5 : kind == TUnivKind::Contactor ? 1 : -1;
    });
    ASSERT_NE(page, nullptr);

    // Hold relay on the contactor: no contactor function has it, the page says so and keeps the row.
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportActionButton3"));
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty(); }, 20000));
    EXPECT_EQ(messages[0], "The module has no function for this configuration: nothing was changed.");
    EXPECT_EQ(page->FieldStructure().Entries[3].DesiredConfiguration, 255);

    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportActionButton1"));
    ASSERT_TRUE(gui::WaitFor([&] { return page->FieldStructure().Entries[1].DesiredConfiguration == 5; }, 20000));
    gui::Settle();
    bench.Simulator().ClearLog();
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return messages.size() == 2 || moduleSetsShown; }, 60000));
    gui::RunFor(300);
    EXPECT_EQ(DipSwitchWrites(bench), 1u) << "the state module's configuration, and only it, was sent";
    EXPECT_EQ(bench.Simulator().Module(0).configuration, 255);
    ASSERT_EQ(messages.size(), 2u);
    const std::string& said = messages[1];
    EXPECT_EQ(said.rfind("1 module did not take the chosen configuration and keeps the one it has:\n\u2022 ", 0), 0u)
        << said;
    EXPECT_NE(said.find(", address 2): Universal module, general tripped"), std::string::npos) << said;
    EXPECT_NE(said.find("Universal module, general tripped"), std::string::npos) << said;
    EXPECT_NE(said.find("Nothing was imported."), std::string::npos) << said;
    EXPECT_FALSE(moduleSetsShown);
    EXPECT_TRUE(ModuleSets.Sets.empty());
    // The row and the advice say it; the module is as the field has it.
    ASSERT_TRUE(gui::WaitFor([&] { return ResultOfRow(Scene(), 1) == "Configuration not taken"; }, 5000))
        << ResultOfRow(Scene(), 1);
    EXPECT_EQ(ResultOfRow(Scene(), 2), "Configurable function");
    EXPECT_EQ(Label("UsbImportResultLabel2").rfind("1 module did not take the chosen configuration.", 0), 0u)
        << Label("UsbImportResultLabel2");
    const TFieldModule& state = page->FieldStructure().Entries[1];
    EXPECT_EQ(state.Configuration, 255);
    EXPECT_EQ(state.ObjectCode, 0x4201u);
    EXPECT_EQ(state.DesiredObjectCode, 0x4201u);
    Picture("modulelist-configuration-not-taken");
    // What the mouse resting on the note shows, the keyboard reaches: the cell takes the focus and
    // F1 shows the hint.
    TvgLabel* note = ResultCellOfRow(Scene(), 1);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(gui::HintOnF1(Scene(), *note),
              "The module did not take the chosen configuration and keeps the one it has.");
    EXPECT_EQ(Scene().GetFocused(), note);
    Picture("modulelist-note-focused");
    // In Italian the one module takes a singular verb.
    {
        struct TEnglishAgain {
            ~TEnglishAgain()
            {
                TextHandler.Texts.reset();
                TextHandler.LanguageCode.clear();
            }
        } english;
        // The Italian words of the shipped file, for one module and for several.
        TextHandler.Texts = std::make_unique<TUiTextHandler::TTextStore>();
        (*TextHandler.Texts)["usbimport"]["configurationrefusedadviceone"] =
            "1 modulo non ha accettato la configurazione scelta.\nSceglierne un'altra o premere \u201cContinua\u201d "
            "per "
            "prenderlo cos\u00ec com'\u00e8.";
        (*TextHandler.Texts)["usbimport"]["configurationrefusedadvice2"] =
            "%u %s non hanno accettato la configurazione scelta.\nSceglierne un'altra o premere \u201cContinua\u201d "
            "per "
            "prenderli cos\u00ec come sono.";
        (*TextHandler.Texts)["usbimport"]["onemodule"] = "modulo";
        // The table is drawn again when another module is given a function.
        PageCalls.ConfigureUniversal = [](TUnivKind kind, int) { return kind == TUnivKind::Command ? 12 : -1; };
        ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportActionButton2"));
        ASSERT_TRUE(gui::WaitFor([&] { return Label("UsbImportResultLabel2").rfind("1 modulo", 0) == 0; }, 5000))
            << Label("UsbImportResultLabel2");
        EXPECT_EQ(Label("UsbImportResultLabel2").rfind("1 modulo non ha accettato la configurazione scelta.\n", 0), 0u)
            << Label("UsbImportResultLabel2");
        Picture("modulelist-configuration-not-taken-it");
    }
    PageCalls.ConfigureUniversal = [](TUnivKind kind, int) { return kind == TUnivKind::Command ? 13 : -1; };
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportActionButton2"));
    ASSERT_TRUE(gui::WaitFor([&] { return Label("UsbImportResultLabel2").rfind("1 module", 0) == 0; }, 5000))
        << Label("UsbImportResultLabel2");

    // Continue now imports the module as it is: unconfigured.
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 60000));
    EXPECT_EQ(messages.size(), 2u);
    const TModuleSet* set = ModuleSets.FindSetByAddress(2);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->Modules.size(), 1u);
    EXPECT_EQ(set->Modules[0]->ObjectCode(), 0x4201);
    EXPECT_EQ(set->Modules[0]->DipSwitches, 255);
    // A new read shows the same.
    ASSERT_EQ(page->ReadFieldStructure(), TReadResult::Read);
    EXPECT_EQ(page->FieldStructure().Entries[1].Configuration, 255);
    EXPECT_EQ(page->FieldStructure().Entries[1].ObjectCode, 0x4201u);
}

// The settings of one module cannot be read at the import: the message and its row name it, the
// project stays, and the next Continue imports the others.
TEST_F(ModuleListPage, AModuleWhoseSettingsCannotBeReadIsNamedMarkedAndLeftOut)
{
    fieldsim::Scenario scenario = RotaryField();
    scenario.modules[3].group = scenario.modules[3].rotary = 7;  // the breaker, in a group of its own
    FieldBench bench(scenario);
    ASSERT_TRUE(ReadOntoPage(bench));
    TModuleListForm* page = Page();
    ASSERT_EQ(page->FieldStructure().Count(), 6u);
    size_t silent = 0;
    for (size_t i = 1; i < 6; ++i)
        if (page->FieldStructure().Entries[i].GroupAddress == 7)
            silent = i;
    ASSERT_NE(silent, 0u);
    fieldsim::FaultRule mute;
    mute.kind = fieldsim::FaultKind::Silence;
    mute.slave = 7;
    mute.times = 0;
    bench.AddFault(mute);
    std::vector<std::string> messages;
    AnswerEveryMessage(messages);
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty() || moduleSetsShown; }, 120000));
    gui::RunFor(300);
    ASSERT_EQ(messages.size(), 1u);
    const TFieldModule& e = page->FieldStructure().Entries[silent];
    EXPECT_EQ(
        messages[0].rfind("Unable to read the configuration of 1 module.\n\u2022 " + e.ModelText + " (Module ID ", 0),
        0u)
        << messages[0];
    EXPECT_NE(messages[0].find(
                  ", address 7)\n\nNothing was imported: the project is as it was.\nPress \u201cContinue\u201d to "
                  "import the structure without this module."),
              std::string::npos)
        << messages[0];
    EXPECT_FALSE(moduleSetsShown);
    EXPECT_TRUE(ModuleSets.Sets.empty());
    ASSERT_TRUE(gui::WaitFor([&] { return ResultOfRow(Scene(), silent) == "Configuration not read"; }, 5000))
        << ResultOfRow(Scene(), silent);
    for (size_t i = 1; i < 6; ++i)
        if (i != silent) {
            EXPECT_EQ(ResultOfRow(Scene(), i), "") << i;
        }
    EXPECT_EQ(Label("UsbImportResultLabel2"),
              "The configuration of 1 module could not be read.\nPress \u201cContinue\u201d to "
              "import structure without it or press \u201cRefresh\u201d to retry.");
    Picture("modulelist-settings-not-read");

    // Continue: every module is asked again; the others are imported, the one still silent is not,
    // and the page names it.
    bench.Simulator().ClearLog();
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 120000));
    gui::RunFor(300);
    const auto log = bench.Simulator().Log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const auto& r) { return r.slave == 7; })) << "not asked again";
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].rfind("1 module was left out of the import: its configuration could not be read.\n\u2022 " +
                                    e.ModelText + " (Module ID ",
                                0),
              0u)
        << messages[1];
    EXPECT_EQ(ModuleSets.FindSetByAddress(7), nullptr);
    ASSERT_NE(ModuleSets.FindSetByAddress(5), nullptr);
    ASSERT_NE(ModuleSets.FindSetByAddress(6), nullptr);
    EXPECT_EQ(ModuleSets.FindSetByAddress(5)->Modules.size() + ModuleSets.FindSetByAddress(6)->Modules.size(), 4u);
}

// A configuration write that fails part-way: the state module is sent "general tripped", which it
// lacks, then the command module's write goes unanswered. What was sent is read back before anything
// is imported: the state module's row says it did not take it, and the next Continue writes only the
// command module and imports both as the field holds them.
TEST_F(ModuleListPage, AConfigurationWriteThatFailsPartWayIsReadBack)
{
    FieldBench bench(UniversalWithoutGeneralTripped());
    std::vector<std::string> messages;
    TModuleListForm* page = ReadUniversalField(bench, messages, [](TUnivKind kind, int) {
        return kind == TUnivKind::State ? 5 : kind == TUnivKind::Command ? 12 : -1;
    });
    ASSERT_NE(page, nullptr);
    for (const char* button : {"UsbImportActionButton1", "UsbImportActionButton2"}) {
        ASSERT_TRUE(gui::ClickObject(Scene(), button)) << button;
        gui::RunFor(300);
    }
    ASSERT_EQ(page->FieldStructure().Entries[2].DesiredConfiguration, 12);
    // The second configuration write, and every one after it, goes unanswered.
    fieldsim::FaultRule mute;
    mute.kind = fieldsim::FaultKind::Silence;
    mute.innerFunction = 0x67;
    mute.innerSub = 0x28;
    mute.occurrence = 2;
    mute.times = 0;
    bench.AddFault(mute);
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty() || moduleSetsShown; }, 60000));
    gui::RunFor(500);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Unable to write the configuration to the modules.\nError: 0003-", 0), 0u)
        << messages[0];
    EXPECT_FALSE(moduleSetsShown);
    EXPECT_TRUE(ModuleSets.Sets.empty());
    // The rows say what the field holds: the state module as it was, the command module still to write.
    ASSERT_TRUE(gui::WaitFor([&] { return ResultOfRow(Scene(), 1) == "Configuration not taken"; }, 5000))
        << ResultOfRow(Scene(), 1);
    const TFieldModule& state = page->FieldStructure().Entries[1];
    EXPECT_EQ(state.Configuration, 255);
    EXPECT_EQ(state.ObjectCode, 0x4201u);
    EXPECT_EQ(state.DesiredConfiguration, 255);
    EXPECT_EQ(bench.Simulator().Module(0).configuration, 255);
    EXPECT_EQ(page->FieldStructure().Entries[2].Configuration, 255);
    EXPECT_EQ(page->FieldStructure().Entries[2].DesiredConfiguration, 12);
    Picture("modulelist-write-failed-part-way");

    // The line answers again: Continue writes the command module alone and imports what the field holds.
    bench.Simulator().ClearFaults();
    bench.Simulator().ClearLog();
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown || messages.size() > 1; }, 60000));
    EXPECT_EQ(messages.size(), 1u) << messages.back();
    EXPECT_EQ(DipSwitchWrites(bench), 1u);
    EXPECT_EQ(bench.Simulator().Module(1).configuration, 12);
    const struct {
        uint8_t address;
        int32_t code;
        uint8_t configuration;
    } held[] = {{2, 0x4201, 255}, {3, 0x420B, 12}};
    for (const auto& h : held) {
        const TModuleSet* set = ModuleSets.FindSetByAddress(h.address);
        ASSERT_NE(set, nullptr) << int(h.address);
        ASSERT_EQ(set->Modules.size(), 1u);
        EXPECT_EQ(set->Modules[0]->ObjectCode(), h.code) << int(h.address);
        EXPECT_EQ(set->Modules[0]->DipSwitches, h.configuration) << int(h.address);
    }
}

// The cable pulled while Continue reads the settings of a large field (the rotary switches at the
// group addresses): the page says the connection was lost, imports nothing and marks no module; with
// the simulator back, Continue reads every module again and imports them all.
TEST_F(ModuleListPage, ACablePulledDuringTheSettingsReadIsSaidAndContinueThenReadsEveryModule)
{
    fieldsim::Scenario scenario = FieldBench::Load("large.json");
    scenario.interface.rotary = scenario.interface.address;
    for (auto& m : scenario.modules)
        m.rotary = m.group;
    FieldBench bench(scenario);
    ASSERT_TRUE(ReadOntoPage(bench, 120000));
    TModuleListForm* page = Page();
    ASSERT_EQ(page->FieldStructure().Count(), scenario.modules.size() + 1);
    ASSERT_TRUE(gui::Find<TvgVisualObject>(Scene(), "UsbImportContinueButton")->Enabled());
    std::vector<std::string> messages;
    AnswerEveryMessage(messages);
    // The port vanishes at the first request to group 30, well into the settings read.
    fieldsim::FaultRule vanish;
    vanish.kind = fieldsim::FaultKind::Disappear;
    vanish.slave = 30;
    bench.AddFault(vanish);
    bench.Simulator().ClearLog();
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty() || moduleSetsShown; }, 120000));
    gui::RunFor(500);
    {
        const auto log = bench.Simulator().Log();
        ASSERT_TRUE(std::any_of(log.begin(), log.end(), [](const auto& r) { return r.slave == 29 && !r.failed; }))
            << "the cable was pulled before the settings read";
    }
    ASSERT_EQ(messages.size(), 1u) << messages.back();
    EXPECT_EQ(messages[0],
              "The connection to the Interface was lost while reading the modules.\n\nNothing was imported: the "
              "project is as it was.\nCheck the connection, then press \u201cContinue\u201d to try again or "
              "\u201cRefresh\u201d to read the field again.");
    EXPECT_FALSE(moduleSetsShown);
    EXPECT_TRUE(ModuleSets.Sets.empty());
    ASSERT_TRUE(gui::WaitFor(
        [&] {
            return Label("UsbImportResultLabel2").rfind("The connection was lost while reading the modules.", 0) == 0;
        },
        5000))
        << Label("UsbImportResultLabel2");
    EXPECT_EQ(Label("UsbImportResultLabel2"),
              "The connection was lost while reading the modules.\nPress \u201cContinue\u201d to "
              "try again or \u201cRefresh\u201d to read the field again.");
    for (size_t i = 1; i < page->FieldStructure().Count(); ++i)
        EXPECT_NE(ResultOfRow(Scene(), i), "Configuration not read") << i;
    EXPECT_TRUE(gui::Find<TvgVisualObject>(Scene(), "UsbImportContinueButton")->Enabled());
    Picture("modulelist-connection-lost-in-settings-read");

    // The simulator back on its link: Continue, as the page advises, reads every module and imports all.
    bench.Restart();
    bench.Simulator().ClearLog();
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown || messages.size() > 1; }, 120000));
    EXPECT_EQ(messages.size(), 1u) << messages.back();
    const auto log = bench.Simulator().Log();
    for (const auto& m : scenario.modules) {
        SCOPED_TRACE(m.id);
        EXPECT_TRUE(
            std::any_of(log.begin(), log.end(), [&](const auto& r) { return r.slave == m.group && !r.failed; }));
        const TModuleSet* set = ModuleSets.FindSetByAddress(m.group);
        ASSERT_NE(set, nullptr);
        EXPECT_NE(set->FindById(uint32_t(m.id), uint32_t(m.id >> 32)), nullptr);
    }
    size_t modules = 0;
    for (const auto& set : ModuleSets.Sets)
        modules += set->Modules.size();
    EXPECT_EQ(modules, scenario.modules.size());
}

// Long waits say what they do and how far they are: the versions of a field whose modules are all
// silent to them (the menu on screen), and the dip switches written at Continue (the page on screen).
TEST_F(ModuleListPage, LongWaitsShowWhatTheyDoAndHowFar)
{
    FieldBench bench(UniversalOnRotarySwitches());
    fieldsim::FaultRule mute;
    mute.kind = fieldsim::FaultKind::Silence;
    mute.innerFunction = 0x68;
    mute.innerSub = 0x05;
    mute.times = 0;
    bench.AddFault(mute);
    PageCalls.ConfigureUniversal = [](TUnivKind kind, int) {
        return kind == TUnivKind::State ? 11 : kind == TUnivKind::Command ? 12 : 9;
    };
    StartOn(bench);
    // What the note says, sampled from the loop while the jobs run, with a picture of its first showing.
    auto seen = std::make_shared<std::vector<std::string>>();
    // The pictures taken, each once: a picture is slow, and the probes queue up behind it.
    auto pictured = std::make_shared<std::set<std::string>>();
    // The note either hides a control of the page whole or leaves it alone: never a torn button or row.
    auto torn = std::make_shared<std::set<std::string>>();
    std::jthread prober([seen, pictured, torn](std::stop_token stop) {
        while (!stop.stop_requested()) {
            TEventLoop::Instance().Post([seen, pictured, torn] {
                if (!MainForm || !MainForm->CurrentPage)
                    return;
                TvgCustomScene* scene = SceneOf(MainForm->CurrentPage);
                auto* label = scene ? gui::FindObject(*scene, "JobProgressLabel") : nullptr;
                if (!label || BusyDepth() == 0)
                    return;
                const std::string text = gui::TextOf(*label);
                if (seen->empty() || seen->back() != text)
                    seen->push_back(text);
                if (auto* note = gui::Find<TvgVisualObject>(*scene, "JobProgressPanel"))
                    for (const char* name :
                         {"UsbImportContinueButton", "UsbImportRefreshButton", "UsbImportFirmwareButton",
                          "UsbImportAdvancedButton", "UsbImportTablePanel"}) {
                        auto* control = gui::Find<TvgVisualObject>(*scene, name);
                        if (!control || !control->Visible())
                            continue;
                        const TvgRect n = note->AbsoluteRect(), c = control->AbsoluteRect();
                        const bool apart =
                            c.Right <= n.Left || c.Left >= n.Right || c.Bottom <= n.Top || c.Top >= n.Bottom;
                        const bool under =
                            c.Left >= n.Left && c.Right <= n.Right && c.Top >= n.Top && c.Bottom <= n.Bottom;
                        if (!apart && !under)
                            torn->insert(name);
                    }
                auto picture = [&](bool when, const std::string& name) {
                    if (when && pictured->insert(name).second)
                        gui::SaveWindowPng(*scene, gui::ArtefactDir() / (name + ".png"));
                };
                picture(text.rfind("Reading", 0) == 0 && text.find("module 2 of") != std::string::npos,
                        "modulelist-progress-versions");
                picture(text.rfind("Writing", 0) == 0 && text.find("module 3 of") != std::string::npos,
                        "modulelist-progress-writing");
                picture(text.rfind("Pausing", 0) == 0, "modulelist-progress-pausing");
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown() && BusyDepth() == 0; }, 120000));
    auto saw = [&](const std::string& text) { return std::find(seen->begin(), seen->end(), text) != seen->end(); };
    EXPECT_TRUE(saw("Reading the firmware of the modules: module 2 of 3")) << ::testing::PrintToString(*seen);
    EXPECT_TRUE(saw("Reading the firmware of the modules: module 3 of 3")) << ::testing::PrintToString(*seen);
    EXPECT_EQ(gui::FindObject(*MenuForm->Scene, "JobProgressPanel"), nullptr) << "gone with the job";
    EXPECT_EQ(gui::FindObject(Scene(), "JobProgressPanel"), nullptr);

    // The versions read again, every universal module given a function: Continue writes three, half
    // a second each.
    bench.Simulator().ClearFaults();
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportRefreshButton"));
    ASSERT_TRUE(
        gui::WaitFor([&] { return gui::Find<TvgVisualObject>(Scene(), "UsbImportContinueButton")->Enabled(); }, 60000));
    // The command module keeps its configuration: at it the job only pauses, and says so.
    for (const char* button : {"UsbImportActionButton1", "UsbImportActionButton3"}) {
        ASSERT_TRUE(gui::ClickObject(Scene(), button)) << button;
        gui::RunFor(300);
    }
    seen->clear();
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return moduleSetsShown; }, 60000));
    prober.request_stop();
    prober.join();
    EXPECT_TRUE(saw("Pausing: module 2 of 3 keeps its configuration")) << ::testing::PrintToString(*seen);
    EXPECT_FALSE(saw("Writing the configuration of the modules: module 2 of 3")) << ::testing::PrintToString(*seen);
    EXPECT_TRUE(saw("Writing the configuration of the modules: module 3 of 3")) << ::testing::PrintToString(*seen);
    EXPECT_TRUE(torn->empty()) << ::testing::PrintToString(*torn);
    EXPECT_EQ(gui::FindObject(Scene(), "JobProgressPanel"), nullptr);
    EXPECT_EQ(bench.Simulator().Module(2).configuration, 9);
}

// The dip switches cannot be read: the rows of those modules and the advice say so (not the
// firmware), and a read that goes through shows them as they are.
TEST_F(ModuleListPage, DipSwitchesThatCannotBeReadAreSaidInTheRowsAndTheAdvice)
{
    // Beside the universal modules an inputs module, which has dip switches but no function to choose.
    fieldsim::Scenario scenario = UniversalOnRotarySwitches();
    fieldsim::ModuleDescription inputs = scenario.modules[0];
    inputs.objectCode = 0x2201;
    inputs.id = 0x2000000000000204;
    inputs.group = inputs.rotary = 5;
    inputs.modelText = "JK-22";
    inputs.configuration = 0;
    inputs.dipSwitches[0] = inputs.dipSwitches[1] = 1;  // configured
    inputs.configurations.clear();
    scenario.modules.push_back(inputs);
    FieldBench bench(scenario);
    PageCalls.ConfigureUniversal = [](TUnivKind kind, int) { return kind == TUnivKind::State ? 11 : -1; };
    fieldsim::FaultRule mute;
    mute.kind = fieldsim::FaultKind::Silence;
    mute.innerFunction = 0x6B;
    mute.innerSub = 0x22;
    mute.times = 0;
    bench.AddFault(mute);
    StartOn(bench);
    expectDialog = true;
    std::vector<std::string> messages;
    // The message names Refresh: it stands over the page that holds it, not over the menu.
    std::string under;
    OnDialog([&](TvgMessagePopup* popup) {
        auto* refresh = gui::FindObject(Scene(), "UsbImportRefreshButton");
        under = !PageShown()                        ? "another page"
                : refresh && gui::IsShown(*refresh) ? "the page with Refresh"
                                                    : "no Refresh";
        gui::SavePng(WithPopup(popup), gui::ArtefactDir() / "modulelist-dip-switches-message.png");
        AnswerEveryMessage(messages);
        messages.push_back(MessageOf(popup));
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return !messages.empty() && PageShown(); }, 120000));
    gui::RunFor(500);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(under, "the page with Refresh");
    EXPECT_EQ(messages[0].rfind("Unable to read the dip switches of the modules.\nPlease check the connection", 0), 0u)
        << messages[0];
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(ResultOfRow(Scene(), i), "Dip switches not read") << i;
    EXPECT_EQ(ResultOfRow(Scene(), 0), "");
    EXPECT_EQ(Label("UsbImportResultLabel2"),
              "The dip switches of 4 modules could not be read.\nPress \u201cRefresh\u201d to retry.");
    EXPECT_FALSE(gui::Find<TvgVisualObject>(Scene(), "UsbImportContinueButton")->Enabled());
    // Only the universal modules may be given a function.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_NE(gui::FindObject(Scene(), "UsbImportActionButton" + std::to_string(i)), nullptr) << i;
    EXPECT_EQ(gui::FindObject(Scene(), "UsbImportActionButton4"), nullptr)
        << "an inputs module has no function to choose";
    EXPECT_EQ(Page()->FieldStructure().Entries[4].Status, fsOk);
    Picture("modulelist-dip-switches-not-read");
    // A function chosen for a universal module whose switches were not read: its row still says so.
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportActionButton1"));
    ASSERT_TRUE(gui::WaitFor([&] { return Page()->FieldStructure().Entries[1].DesiredConfiguration == 11; }, 5000));
    gui::RunFor(300);
    EXPECT_EQ(ResultOfRow(Scene(), 1), "Dip switches not read");
    EXPECT_EQ(messages.size(), 1u);

    bench.Simulator().ClearFaults();
    ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportRefreshButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return ResultOfRow(Scene(), 2) == "Configurable function"; }, 60000))
        << ResultOfRow(Scene(), 2);
    EXPECT_EQ(ResultOfRow(Scene(), 4), "");
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(Label("UsbImportResultLabel2").find("could not be read"), std::string::npos);
    EXPECT_TRUE(gui::Find<TvgVisualObject>(Scene(), "UsbImportContinueButton")->Enabled());

    // In Italian the message names "Rileggi", the caption of the page's button it stands over.
    CopyLanguageFiles();
    ASSERT_TRUE(TextHandler.SetLanguage("it-IT", true));
    bench.AddFault(mute);
    MainForm->ShowMenu();
    ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm; }));
    gui::WaitFor(gui::AnimationsAtRest);
    std::string refreshShown;
    OnDialog([&](TvgMessagePopup* popup) {
        auto* refresh = gui::FindObject(Scene(), "UsbImportRefreshButton");
        refreshShown = PageShown() && refresh && gui::IsShown(*refresh) ? gui::TextOf(*refresh) : "";
        gui::SavePng(WithPopup(popup), gui::ArtefactDir() / "modulelist-dip-switches-message-it.png");
        messages.push_back(MessageOf(popup));
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return messages.size() == 2 && PageShown(); }, 120000));
    EXPECT_NE(messages[1].find("premere \u201cRileggi\u201d"), std::string::npos) << messages[1];
    EXPECT_EQ(refreshShown, "Rileggi");
}

// 68 of 69 modules do not give their settings at the import: the message names the first few and
// how many more (the rows mark them all), and keeps its head, names and advice inside its box, in
// English and in Italian.
TEST_F(ModuleListPage, AMessageNamingSixtyEightModulesKeepsEveryLineInItsBox)
{
    CopyLanguageFiles();
    fieldsim::Scenario field = FieldBench::Load("large.json");
    field.interface.rotary = field.interface.address;
    for (auto& m : field.modules)
        m.rotary = m.group;
    FieldBench bench(field);
    StartOn(bench);
    expectDialog = true;
    const struct {
        const char* language;
        const char* head;
        const char* more;
        const char* advice;
        const char* picture;
    } languages[] = {
        {"en-EN", "Unable to read the configuration of 68 modules.\n\u2022 ",
         "\n\u2026 and 63 more, marked in the table.\n",
         "\nPress \u201cContinue\u201d to import the structure without these modules.", "modulelist-68-unread"},
        {"it-IT", "Impossibile leggere la configurazione di 68 moduli.\n\u2022 ",
         "\n\u2026 e altri 63, segnalati nella tabella.\n",
         "\nPremere \u201cContinua\u201d per importare la struttura senza questi moduli.", "modulelist-68-unread-it"},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        ASSERT_TRUE(TextHandler.SetLanguage(l.language, true));
        MainForm->ShowMenu();
        ASSERT_TRUE(gui::WaitFor([] { return MainForm->CurrentPage == MenuForm; }));
        gui::WaitFor(gui::AnimationsAtRest);
        Menu("UsbImportButton");
        ASSERT_TRUE(gui::WaitFor([&] { return PageShown() && BusyDepth() == 0; }, 120000));
        // Every group but 4, whose one module answers, refuses the reads from now on.
        for (uint8_t group = 1; group <= 32; ++group) {
            if (group == 4)
                continue;
            fieldsim::FaultRule refuse;
            refuse.kind = fieldsim::FaultKind::Exception;
            refuse.slave = group;
            refuse.value = 4;
            refuse.times = 0;
            bench.AddFault(refuse);
        }
        std::string message, strays = "no box";
        OnDialog([&](TvgMessagePopup* popup) {
            message = MessageOf(popup);
            strays = MessageBoxStrays(popup);
            gui::SavePng(WithPopup(popup), gui::ArtefactDir() / (std::string(l.picture) + ".png"));
            gui::PressKey(*PopupWindow(popup), vk::Return);
        });
        ASSERT_TRUE(gui::ClickObject(Scene(), "UsbImportContinueButton"));
        ASSERT_TRUE(gui::WaitFor([&] { return !message.empty(); }, 120000));
        bench.Simulator().ClearFaults();
        EXPECT_EQ(message.rfind(l.head, 0), 0u) << message;
        EXPECT_NE(message.find(l.more), std::string::npos) << message;
        EXPECT_TRUE(message.ends_with(l.advice)) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 9) << message;
        EXPECT_EQ(strays, "");
        EXPECT_FALSE(moduleSetsShown);
    }
}

// Where a result cell's icon and text put their ink in a picture of it (the rect, in the picture's
// cells): the first column holding a cell of the icon's colour, and the first holding text ink; -1
// for none.
struct TResultInk {
    int Icon = -1, Text = -1;
};
TResultInk InkOfResult(const gui::TPicture& picture, const TWinRect& r, uint32_t iconColour)
{
    TResultInk ink;
    const int right = std::min(picture.Width, r.Right), bottom = std::min(picture.Height, r.Bottom);
    for (int x = std::max(0, r.Left); x < right && (ink.Icon < 0 || ink.Text < 0); ++x)
        for (int y = std::max(0, r.Top); y < bottom; ++y) {
            const uint32_t c = picture.At(x, y);
            const int red = int(c >> 16 & 0xFF), green = int(c >> 8 & 0xFF), blue = int(c & 0xFF);
            if (ink.Icon < 0 && gui::ChannelDistance(c, iconColour) <= 40)
                ink.Icon = x;
            // The text's colour is a dark grey-blue; no icon has a cell that dark and grey.
            if (ink.Text < 0 && std::max({red, green, blue}) < 0x70 && std::abs(red - blue) < 0x30)
                ink.Text = x;
        }
    return ink;
}

uint32_t IconColourOf(int code)
{
    if (code == 0)
        return 0xFF2E9E5Bu;
    return code <= 4 ? 0xFFE0A100u : 0xFFD23C3Cu;
}

// The cell's own picture, painted now over white without the window: cheap enough for a sweep.
gui::TPicture CellPicture(TvgVisualObject& cell)
{
    gui::TPicture p;
    const std::unique_ptr<TvgBitmap> shot(cell.MakeScreenshot());
    if (!shot)
        return p;
    p.Width = shot->Width();
    p.Height = shot->Height();
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            // Premultiplied: over white each channel gains what the cell leaves uncovered.
            const uint32_t c = shot->GetPixels(x, y), clear = 0xFF - (c >> 24);
            p.Cells.push_back(0xFF000000u | ((c >> 16 & 0xFF) + clear) << 16 | ((c >> 8 & 0xFF) + clear) << 8 |
                              ((c & 0xFF) + clear));
        }
    return p;
}

// The cell shows the code's icon at its left, and its text (every code but 0 has one) right of it:
// in the picture given, where the cell lies at r.
testing::AssertionResult IconBeforeText(const gui::TPicture& picture, const TWinRect& r, int code)
{
    const TResultInk ink = InkOfResult(picture, r, IconColourOf(code));
    if (ink.Icon < 0)
        return testing::AssertionFailure() << "no icon of status " << code;
    if (ink.Icon > r.Left + 40)
        return testing::AssertionFailure() << "the icon of status " << code << " at " << ink.Icon - r.Left;
    if (code == 0)
        return ink.Text < 0 ? testing::AssertionSuccess() : testing::AssertionFailure() << "text beside OK";
    if (ink.Text <= ink.Icon)
        return testing::AssertionFailure()
               << "status " << code << ": text ink at " << ink.Text - r.Left << ", icon at " << ink.Icon - r.Left;
    return testing::AssertionSuccess();
}
testing::AssertionResult IconBeforeText(TvgVisualObject& cell, int code)
{
    const gui::TPicture p = CellPicture(cell);
    return IconBeforeText(p, {0, 0, p.Width, p.Height}, code);
}

// A warning row turned into an error by the address a user types keeps its icon before its text, and
// so does every other change of a result: any status to any other on a cell that showed the first,
// and a long walk through them on one cell.
TEST_F(ModuleListPage, AResultCellShowsItsIconBeforeItsTextAfterEveryChange)
{
    FieldBench bench("universal.json");
    StartOn(bench);
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown() && BusyDepth() == 0; }, 60000));
    TModuleListForm* page = Page();
    ASSERT_FALSE(page->BasicAddressing());
    auto* cell = gui::Find<TvgLabel>(Scene(), "UsbAddressingErrorLabel1");
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(AddressingRowStatus(page->FieldStructure(), 1), NotConfigured);
    // On the window as the display shows it.
    auto onWindow = [&](int code) {
        gui::WaitFor(gui::AnimationsAtRest);
        const TvgRect r = cell->AbsoluteRect();
        return IconBeforeText(gui::Composed(*Scene().Window()), {int(r.Left), int(r.Top), int(r.Right), int(r.Bottom)},
                              code);
    };
    EXPECT_TRUE(onWindow(NotConfigured));

    // The Interface's address typed into the module's box: the row is an error, then a warning again.
    TvgSpinBox* spin = SpinOf(1);
    ASSERT_NE(spin, nullptr);
    const std::string address = spin->Text();
    Type(spin, "247");
    ASSERT_TRUE(gui::WaitFor([&] { return AddressingRowStatus(page->FieldStructure(), 1) == SameAddressAsIntf; }));
    Picture("modulelist-result-error-after-warning");
    EXPECT_TRUE(onWindow(SameAddressAsIntf));
    Type(spin, address);
    ASSERT_TRUE(gui::WaitFor([&] { return AddressingRowStatus(page->FieldStructure(), 1) == NotConfigured; }));
    EXPECT_TRUE(onWindow(NotConfigured));

    // Every status to every other on new cells of the table beside the row's, each cell's own
    // picture taken without the display; then a walk through them on one cell.
    auto probe = [&] {
        auto* c = new TvgLabel(page);
        c->SetParent(cell->Parent());
        c->SetBounds(cell->Position()->X(), cell->Position()->Y(), cell->Width(), cell->Height());
        c->SetResource("LabelTableCellResultStyle");
        c->SetVisible(true);
        return std::unique_ptr<TvgLabel>(c);
    };
    for (int from = 0; from < kStatusCount; ++from)
        for (int to = 0; to < kStatusCount; ++to) {
            const auto c = probe();
            page->SetResultCell(c.get(), from);
            ASSERT_TRUE(IconBeforeText(*c, from)) << "first " << from;
            page->SetResultCell(c.get(), to);
            EXPECT_TRUE(IconBeforeText(*c, to)) << from << " to " << to;
        }
    const auto c = probe();
    std::mt19937 random(7);
    for (int step = 0; step < 60; ++step) {
        const int code = int(random() % kStatusCount);
        page->SetResultCell(c.get(), code);
        ASSERT_TRUE(IconBeforeText(*c, code)) << "step " << step;
    }
    // The program closes with the box still holding the keyboard: what the box reports as the page
    // goes must reach no handler of the page gone (the sanitizers stop the run otherwise).
    EXPECT_TRUE(spin->IsFocused());
}

// The first time the module list shows, the window never goes black where the page is light: right
// after the page is put in the window the display holds the page or what was there before, never a
// picture of the page not painted yet.
TEST_F(ModuleListPage, TheFirstShowOfThePageNeverPutsABlackWindowOnTheDisplay)
{
    FieldBench bench(RotaryField());
    StartOn(bench);
    gui::TPicture atShow;
    bool caught = false;
    const auto show = ShellPages.ShowModuleList;
    ASSERT_TRUE(show);
    ShellPages.ShowModuleList = [&] {
        show();
        // Before the loop turns again: what the display received while the page was put on it.
        caught = gui::XScreenshot(MainForm->Window()->NativeId(), atShow);
    };
    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown() && BusyDepth() == 0; }, 60000));
    ASSERT_TRUE(caught);
    gui::WaitFor(gui::AnimationsAtRest);
    ASSERT_TRUE(gui::ScreenStill());
    gui::TPicture page;
    ASSERT_TRUE(gui::XScreenshot(MainForm->Window()->NativeId(), page));
    ASSERT_EQ(atShow.Width, page.Width);
    ASSERT_EQ(atShow.Height, page.Height);
    auto light = [](uint32_t c) { return ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0 && (c & 0xFF) > 0xC0; };
    auto black = [](uint32_t c) { return ((c >> 16) & 0xFF) < 0x10 && ((c >> 8) & 0xFF) < 0x10 && (c & 0xFF) < 0x10; };
    size_t lightCells = 0, blackWhereLight = 0;
    for (size_t i = 0; i < page.Cells.size(); ++i)
        if (light(page.Cells[i])) {
            ++lightCells;
            blackWhereLight += black(atShow.Cells[i]);
        }
    EXPECT_GT(lightCells, page.Cells.size() / 2);
    EXPECT_EQ(blackWhereLight, 0u);
    if (blackWhereLight)
        gui::SavePng(atShow, gui::ArtefactDir() / "modulelist-first-frame.png");
}

// Clicks on empty background as a new user makes them, also under a window manager: the scene's own
// hit test over a grid of the menu's two sheets and of the read table finds nothing unseen, and a
// few of those blank points clicked through the display leave the sheet and the picture as they
// were (the mouse rests there first, so no hover changes between the two pictures).
class BlankClicks : public ModuleListPage {
protected:
    // The scene's picture and `same` before and after a click at each point.
    void ClickBlank(TvgCustomScene& scene, const std::vector<std::pair<int, int>>& points,
                    const std::function<bool()>& same, const std::string& what)
    {
        TWindowSystem& ws = *TEventLoop::Instance().Windows();
        for (const auto& [x, y] : points) {
            ws.InjectMouseMove(*scene.Window(), x, y);
            gui::Settle();
            gui::WaitFor(gui::AnimationsAtRest, 3000);
            const gui::TPicture before = gui::ScenePicture(scene);
            gui::Click(*scene.Window(), x, y);
            gui::Settle();
            gui::WaitFor(gui::AnimationsAtRest, 3000);
            EXPECT_TRUE(same()) << what << ": the click at (" << x << ", " << y << ") switched the sheet";
            const gui::TPicture after = gui::ScenePicture(scene);
            EXPECT_EQ(gui::Compare(after, before, gui::kPictureTolerance), "")
                << what << ": the click at (" << x << ", " << y << ") changed the picture";
        }
    }
};

TEST_F(BlankClicks, OnTheMenuAndTheReadTableReachNothing)
{
    FieldBench bench(NamedField());
    StartOn(bench);
    TvgCustomScene& menu = *MenuForm->Scene;
    auto onMain = [] { return MenuShowsSheet("MainTabItem"); };
    ASSERT_TRUE(onMain());
    EXPECT_EQ(gui::HitsOnNothingVisible(menu), std::vector<std::string>{}) << "the menu's main sheet";
    ClickBlank(menu, {{59, 107}, {120, 107}}, onMain, "the menu");

    Menu("UsbImportButton");
    ASSERT_TRUE(gui::WaitFor([&] { return PageShown(); }, 60000));
    TModuleListForm* page = Page();
    auto* tabs = gui::Find<TvgTabControl>(Scene(), "TabControl");
    ASSERT_NE(tabs, nullptr);
    TvgTabItem* sheet = tabs->ActiveTabItem();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(page->TabPrefix(), "UsbImport");
    EXPECT_EQ(gui::HitsOnNothingVisible(Scene()), std::vector<std::string>{}) << "the read table";
    ClickBlank(
        Scene(), {{59, 107}, {120, 107}, {20, 300}},
        [&] { return tabs->ActiveTabItem() == sheet && page->TabPrefix() == "UsbImport"; }, "the read table");
    Picture("blank-clicks-read-table");
    ASSERT_TRUE(gui::Find<TvgVisualObject>(Scene(), "UsbImportContinueButton")->Enabled());

    // The menu's other sheet, reached by its button, holds against blank clicks too.
    MainForm->ShowMenu();
    ASSERT_TRUE(gui::WaitFor([] { return MenuForm->Scene->PassCount() > 0 && MainForm->CurrentPage != Page(); }));
    ASSERT_TRUE(gui::ClickObject(menu, "SystemCfgButton"));
    auto onSystem = [] { return MenuShowsSheet("SystemCfgTabItem"); };
    ASSERT_TRUE(gui::WaitFor([&] { return onSystem() && gui::AnimationsAtRest(); }));
    EXPECT_EQ(gui::HitsOnNothingVisible(menu), std::vector<std::string>{}) << "the menu's configuration sheet";
    ClickBlank(menu, {{59, 107}, {120, 107}}, onSystem, "the menu's configuration sheet");
}
