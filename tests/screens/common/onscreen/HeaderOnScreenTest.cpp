// The header of every page as the main window shows it: one program, in Italian, a project imported
// from a file, every page shown in turn and its header band cut out. The bands go into one picture,
// Back, Home and the update button of each page are the menu's, pixel for pixel, and the texts of
// the icon buttons on the way ("indietro", "Rileggi", "Aggiungi") stand apart from their icons.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BusyWait.h"
#include "FieldBench.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "ModuleSets.h"
#include "PageFixture.h"
#include "PageForm.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "SettingsForm.h"
#include "ShellControls.h"
#include "ShellFixture.h"
#include "UiTextHandler.h"
#include "vg_buttons.h"
#include "vg_filedialog.h"
#include "vg_scene.h"

namespace {

// The scene stands at (-1,-1) in its window: a scene point is one pixel up and left on screen.
constexpr int kBandHeight = 44;
struct Part {
    const char* name;
    TWinRect at;  // in the window
};
const Part kSameOnEveryPage[] = {
    {"back", {12, 4, 12 + 83, 4 + 34}},
    {"home", {99, 4, 99 + 83, 4 + 34}},
    {"update", {787, 11, 787 + 20, 11 + 20}},
};

gui::TPicture Crop(const gui::TPicture& p, const TWinRect& r)
{
    gui::TPicture out;
    out.Width = r.Right - r.Left;
    out.Height = r.Bottom - r.Top;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            out.Cells.push_back(p.At(x, y));
    return out;
}

// The columns of a button's picture that hold ink (a cell far from its row's colour at the right
// edge, where no text reaches), in runs: the icon, then the text. The gap between the first two runs.
// The rounded corners are left out.
int IconTextGap(const gui::TPicture& p)
{
    constexpr int kInset = 4;
    std::vector<bool> ink(size_t(p.Width), false);
    for (int y = kInset; y < p.Height - kInset; ++y)
        for (int x = kInset; x < p.Width - kInset; ++x)
            if (gui::ChannelDistance(p.At(x, y), p.At(p.Width - kInset, y)) > 80)
                ink[size_t(x)] = true;
    int x = kInset;
    while (x < p.Width && !ink[size_t(x)])
        ++x;
    while (x < p.Width && ink[size_t(x)])
        ++x;
    const int iconEnd = x;
    while (x < p.Width && !ink[size_t(x)])
        ++x;
    return x < p.Width ? x - iconEnd : -1;
}

// Where an object of the shown page stands in the main window.
TWinRect InWindow(TvgCustomScene& scene, const std::string& name)
{
    auto* o = gui::Find<TvgVisualObject>(scene, name);
    if (!o)
        return {};
    const TvgPoint a = o->LocalToAbsolute(vgPoint(0, 0));
    const TWinRect s = scene.Window() ? scene.Window()->Bounds() : TWinRect{};
    const int x = int(a.X) + s.Left, y = int(a.Y) + s.Top;
    return {x, y, x + int(o->Width()), y + int(o->Height())};
}

class Header : public PageFixture {};

TEST_F(Header, IsTheSameOnEveryPage)
{
    // Every page's texts, so that the pages speak Italian.
    for (const auto& f : std::filesystem::directory_iterator(std::string(JEK_SOURCE_DIR) + "/resources/Language"))
        std::filesystem::copy_file(f.path(), dir + "/bin/Language/" + f.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    Start({"-nosplash"});
    WaitForMenu();
    ASSERT_TRUE(TextHandler.SetLanguage("it-IT", true));
    // The alarms page reads the field when shown, at the project's Interface address.
    fieldsim::Scenario field = FieldBench::Load("small.json");
    field.interface.address = 5;
    FieldBench bench(std::move(field));
    const std::string project = (Fixtures() / "project-small.xml").string();
    FileDialogHook = [project](TFileDialogRequest& r) {
        r.Path = project;
        return true;
    };
    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "SystemCfgButton"));
    ASSERT_TRUE(gui::ClickObject(*MenuForm->Scene, "FileImportButton"));
    ASSERT_FALSE(ModuleSets.Sets.empty());
    // The update button shows on every page.
    TvgMessage notice;
    notice.Msg = UM_UPDATE_NOTIFY;
    notice.WParam = 1;
    notice.LParam = 1;
    BroadcastToForms(notice);

    struct Page {
        const char* name;
        TvgCustomScene* scene;
    };
    std::vector<Page> pages{{"menu, system configuration", MenuForm->Scene}, {"settings", SettingsForm->Scene}};
    for (auto [name, slot] : {std::pair{"read from USB", TScreenSlot::ModuleList},
                              {"module groups", TScreenSlot::ModuleSets},
                              {"modules", TScreenSlot::Modules},
                              {"view", TScreenSlot::View},
                              {"grid view", TScreenSlot::ViewGrid},
                              {"errors", TScreenSlot::Alarms},
                              {"link editor", TScreenSlot::LinkConfig},
                              {"links", TScreenSlot::Links}}) {
        auto* page = dynamic_cast<TPageForm*>(ScreenForm(slot));
        ASSERT_NE(page, nullptr) << name;
        pages.push_back({name, page->vgScene});
    }

    gui::TPicture sheet;
    sheet.Width = MainForm->ClientWidth();
    std::vector<gui::TPicture> first;
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        if (page.scene != MenuForm->Scene)
            MainForm->ShowPage(page.scene);
        ASSERT_TRUE(gui::WaitFor([] { return BusyDepth() == 0; }, 10000));
        // A page with nothing of its own to focus gives Back the keyboard: its ring is a state, not
        // the header's look.
        page.scene->SetFocused(nullptr);
        ASSERT_TRUE(gui::WaitFor(gui::AnimationsAtRest));
        const gui::TPicture shown = gui::Composed(*MainForm->Window());
        // Icon buttons whose text is left-aligned beside the icon.
        for (const char* button : {"BackButton", "HomeButton", "RefreshButton", "AddButton"}) {
            auto* b = gui::Find<TvgPathButton>(*page.scene, button);
            if (!b || !gui::IsShown(*b) || b->Text().empty())
                continue;
            EXPECT_GE(IconTextGap(Crop(shown, InWindow(*page.scene, button))), 4)
                << button << " \"" << b->Text() << "\" touches its icon";
        }
        const gui::TPicture band = Crop(shown, {0, 0, sheet.Width, kBandHeight});
        sheet.Cells.insert(sheet.Cells.end(), band.Cells.begin(), band.Cells.end());
        sheet.Height += kBandHeight;
        // Saved at every page, so that a page that fails to settle still leaves the ones before.
        gui::SavePng(sheet, gui::ArtefactDir() / "page-headers.png");
        for (size_t i = 0; i < std::size(kSameOnEveryPage); ++i) {
            const gui::TPicture part = Crop(shown, kSameOnEveryPage[i].at);
            if (first.size() <= i)
                first.push_back(part);
            else
                EXPECT_EQ(gui::Compare(part, first[i], 0), "")
                    << kSameOnEveryPage[i].name << " differs from the menu's";
        }
    }
}

}  // namespace
