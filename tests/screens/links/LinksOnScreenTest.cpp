// The links page and the link editor on screen over the field simulator (every model type, with two
// links in its table): the page lists the field's links, Add creates one from input 2 of an inputs
// module to output 1 of an outputs module, Save writes the options and the mapping and links the
// pair, Test fires the trigger register, Delete resets and unlinks. Then the bad roads: a refused
// link job, a failed read that keeps the project's links, and the pictures a person looks at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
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
#include "NumberLocale.h"
#include "PageFrame.h"
#include "ProjectTags.h"
#include "Rtu.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "SerialPort.h"
#include "ShellFixture.h"
#include "Variable.h"
#include "vg_animation.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_canvas.h"
#include "vg_combos.h"
#include "vg_lists.h"
#include "vg_messagepopup.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"
#include "vg_textbox.h"
#include "vg_track.h"

namespace {

constexpr uint64_t kInputsId = 0x2000000000000100ull;     // type 22, group 1
constexpr uint64_t kOutputsId = 0x2000000000000180ull;    // type 30, group 9
constexpr uint64_t kBreakerId = 0x2000000000000110ull;    // type 23, group 2
constexpr uint64_t kCommandId = 0x2000000000000190ull;    // type 31, group 10
constexpr uint64_t kContactorId = 0x20000000000001A0ull;  // type 32, group 11
constexpr uint64_t kGoneId = 0x2000000000000990ull;       // in no set: a broken link
constexpr uint64_t kMeterId = 0x2000000000000200ull;      // type 44, group 17, four-pole

// A sign-and-magnitude pair of registers, high word first.
int64_t Sm32(uint16_t high, uint16_t low)
{
    const int64_t magnitude = int64_t(high & 0x7FFF) << 16 | low;
    return high & 0x8000 ? -magnitude : magnitude;
}

std::vector<uint16_t> Holding(fieldsim::FieldSimulator& sim, uint8_t slave, uint16_t start, uint16_t count)
{
    // Read past the line: the test's look must not take the program's place on it.
    return sim.HoldingRegisters(slave, start, count);
}

bool HasPair(const std::vector<fieldsim::LinkPair>& links, uint64_t a, uint64_t b)
{
    return std::any_of(links.begin(), links.end(), [&](const fieldsim::LinkPair& p) {
        return (p.id1 == a && p.id2 == b) || (p.id1 == b && p.id2 == a);
    });
}

fieldsim::Scenario TwoLinks()
{
    fieldsim::Scenario s = FieldBench::Load("every-model-type.json");
    // The first record names the action first: the rebuild turns the pair round by the modules' roles.
    s.links = {{kContactorId, kBreakerId}, {kGoneId, kGoneId + 1}};
    // The tests' model table has object codes of its own: the field reports those.
    for (auto& m : s.modules)
        if (const TModuleModel* model = ModuleModels.FindByType(m.type))
            m.objectCode = uint16_t(model->ObjectCode);
    return s;
}

using hands::V;

class LinksOnScreen : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        RegisterScreens();
        Start({"-nosplash"});
        WaitForMenu();
        ASSERT_NE(LinksForm, nullptr);
        ASSERT_NE(LinkConfigForm, nullptr);
    }
    void TearDown() override
    {
        if (ModuleSets.LoopRunning())
            ModuleSets.StopVariablesLoop();
        ShellFixture::TearDown();
        ResetScreenSlots();
        OfflineEditing = false;
    }
    int WatchdogSeconds() const override { return 300; }

    static void Import(FieldBench& bench)
    {
        TFieldStructure structure;
        ASSERT_EQ(ModuleSets.ReadFieldStructure(structure, bench.SlavePath()), 0u);
        ASSERT_TRUE(ModuleSets.ImportFieldStructure(structure, true));
    }
    static TModule* ById(uint64_t id) { return ModuleSets.FindModuleById(uint32_t(id), uint32_t(id >> 32)); }
    static int IndexOf(TvgStringComboBox* c, const void* object)
    {
        return c->Items().IndexOfObject(const_cast<void*>(object));
    }
    static int IndexOfCode(TvgStringComboBox* c, int code) { return TLinkConfigDriver::IndexOfCode(c, code); }
    static TLinkConfigDriver Drive(TLinkConfigForm* editor) { return TLinkConfigDriver(editor); }
    static TLinksDriver Links() { return TLinksDriver(LinksForm); }
    // The page shown and its read done: the rows are there.
    static testing::AssertionResult Listed(size_t rows)
    {
        if (gui::WaitFor(
                [&] {
                    return MainForm->CurrentPage == LinksForm && size_t(Links().ListBox->Count()) == rows &&
                           BusyDepth() == 0;
                },
                30000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "rows: " << Links().ListBox->Count();
    }
    static std::string Part(TvgObject* row, const std::string& binding)
    {
        auto* o = row ? row->FindBinding(binding) : nullptr;
        if (auto* t = dynamic_cast<TvgText*>(o))
            return t->Text();
        return {};
    }
    static uint32_t ColourOf(TvgObject* row, const std::string& binding)
    {
        auto* t = dynamic_cast<TvgText*>(row ? row->FindBinding(binding) : nullptr);
        return t ? t->Fill().GetSolidColor() : 0u;
    }
    // The darkest ink of a control as drawn (its text and glyph at their fullest): the lighter, the
    // fainter the control is drawn.
    static int DarkestInk(TvgCustomScene& scene, TvgVisualObject& control)
    {
        const gui::TPicture picture = gui::ScenePicture(scene);
        const TvgRect r = control.AbsoluteRect();
        int darkest = 3 * 255;
        for (int y = std::max(0, int(r.Top)); y < std::min(picture.Height, int(r.Bottom)); ++y)
            for (int x = std::max(0, int(r.Left)); x < std::min(picture.Width, int(r.Right)); ++x) {
                const uint32_t c = picture.At(x, y);
                darkest = std::min(darkest, int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF));
            }
        return darkest;
    }
    static bool Shown(TvgObject* row, const std::string& binding)
    {
        auto* v = dynamic_cast<TvgVisualObject*>(row ? row->FindBinding(binding) : nullptr);
        return v && v->Visible();
    }
    static void Picture(const char* name)
    {
        // What the test changed last is painted first: at rest already, the wait would not paint it.
        gui::Settle();
        gui::WaitFor(gui::AnimationsAtRest);
        gui::SavePng(gui::Composed(*MainForm->Window()), gui::ArtefactDir() / name);
    }
    // As in a session that never read them: what a masked write merges into is not known.
    static void Unread(TModule* m, std::initializer_list<const char*> names)
    {
        std::lock_guard lock(m->ValuesLock);
        for (const char* n : names)
            V(m, n).Valid = false;
    }
    // A module as the link editor's failure texts name it: as its lists show it, with set and address.
    static std::string Shown(const TModule* m)
    {
        return m->DisplayName() + " (" + m->Set->Name + ", address " + std::to_string(m->GroupAddress()) + ")";
    }
    // A text that speaks of registers, not of what the page shows.
    static bool NamesARegister(const std::string& text)
    {
        return text.find("Map position") != std::string::npos || text.find("Options ") != std::string::npos;
    }
    // The row that shows the link.
    static TvgObject* RowOf(const TModulesLink* link)
    {
        for (int i = 0; i < Links().ListBox->Count(); ++i)
            if (TvgObject* row = Links().ListBox->GetItem(i); TagLink(row) == link)
                return row;
        return nullptr;
    }
    // A click where a row's part (its edit or delete button) is on screen.
    static bool ClickPart(TvgObject* row, const std::string& binding)
    {
        auto* v = dynamic_cast<TvgVisualObject*>(row ? row->FindBinding(binding) : nullptr);
        int x = 0, y = 0;
        if (!v || !gui::CentreOf(*LinksForm->vgScene, *v, x, y))
            return false;
        gui::Click(*LinksForm->vgScene->Window(), x, y);
        return true;
    }
    // The next dialog's message into `message`, answered with OK.
    void OkInto(std::string& message)
    {
        OnDialog([&message](TvgMessagePopup* popup) {
            message = MessageOf(popup);
            EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
        });
    }
    // Yes to a question, then the next dialog's message into `message`, answered with OK.
    void YesThenOkInto(std::string& message)
    {
        OnDialog([this, &message](TvgMessagePopup* popup) {
            EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "YesButton"));
            OkInto(message);
        });
    }
    static testing::AssertionResult Pick(TvgCustomScene& scene, const std::string& name, int index, int expected = -2)
    {
        return hands::Pick(scene, name, index, expected);
    }
    // Each name as the chosen entry's text. On the face, as painted: no ink between the face's text
    // part and the arrow (a text runs under the arrow only through there) and none just above or
    // below the face. In the open list: the text's lines inside the entry's row.
    static void FitsFaceAndRows(TvgCustomScene& scene, TvgStringComboBox& combo, const std::vector<std::string>& names)
    {
        TvgListBoxItem* item = combo.ListBox()->Selected();
        auto* content = dynamic_cast<TvgVisualObject*>(combo.FindResource("content"));
        auto* arrow = dynamic_cast<TvgVisualObject*>(combo.FindResource("arrow"));
        ASSERT_TRUE(item && content && arrow) << combo.Name();
        const TvgRect box = combo.AbsoluteRect(), face = content->AbsoluteRect();
        const int gapLeft = int(std::ceil(face.Right)) + 1, gapRight = int(arrow->AbsoluteRect().Left) - 1;
        ASSERT_LT(gapLeft, gapRight);
        const auto dark = [](uint32_t c) { return ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 3 * 150; };
        // Read in the scene's own buffer (opaque there: its background is painted first).
        TvgCanvas* canvas = scene.Canvas();
        ASSERT_TRUE(canvas && canvas->BufferBits());
        const auto inkIn = [&](int x0, int y0, int x1, int y1) {
            int n = 0;
            for (int y = std::max(0, y0); y < std::min(canvas->Height(), y1); ++y)
                for (int x = std::max(0, x0); x < std::min(canvas->Width(), x1); ++x)
                    n += dark(canvas->BufferBits()[size_t(y) * canvas->Width() + x]);
            return n;
        };
        const int left = int(face.Left), right = int(face.Right), top = int(box.Top),
                  bottom = int(std::ceil(box.Bottom));
        for (const std::string& n : names) {
            item->SetText(n);
            const uint64_t passes = scene.PassCount();
            combo.Repaint();
            gui::Settle();
            ASSERT_GT(scene.PassCount(), passes) << combo.Name() << ": the face was not drawn again";
            ASSERT_GT(inkIn(left, top, right, bottom), 0) << combo.Name() << ": " << n << " not on the face";
            EXPECT_EQ(inkIn(gapLeft, top + 2, gapRight, bottom - 2), 0)
                << combo.Name() << ": " << n << " runs under the arrow (ink between x " << gapLeft << " and "
                << gapRight << ")";
            EXPECT_EQ(inkIn(left, top - 8, right, top) + inkIn(left, bottom + 1, right, bottom + 9), 0)
                << combo.Name() << ": " << n << " runs out of the face (ink above or below it)";
        }
        ASSERT_TRUE(gui::ClickObject(scene, combo.Name()));
        ASSERT_TRUE(gui::WaitFor([&] { return combo.DropDownShown(); }));
        gui::Settle();
        // A list longer than the drop-down scrolls, with a bar the mouse can take.
        if (combo.Count() > combo.DropDownCount()) {
            TvgScrollBar* bar = combo.ListBox()->VScrollBar();
            EXPECT_TRUE(bar && gui::IsShown(*bar))
                << combo.Name() << ": " << combo.Count() << " rows and no scroll bar";
        }
        // Opening the list styles its rows anew.
        auto* text = dynamic_cast<TvgText*>(item->FindResource("text"));
        ASSERT_NE(text, nullptr);
        const TvgRect row = item->AbsoluteRect();
        for (const std::string& n : names) {
            item->SetText(n);
            const TvgRect t = gui::InkOf(*text);
            EXPECT_TRUE(t.Left >= row.Left && t.Right <= row.Right && t.Top >= row.Top && t.Bottom <= row.Bottom)
                << combo.Name() << ": " << n << " leaves its row in the list: text " << t.Left << "," << t.Top << "-"
                << t.Right << "," << t.Bottom << ", row " << row.Left << "," << row.Top << "-" << row.Right << ","
                << row.Bottom;
        }
        TvgPopup* drop = combo.DropDownPopup();
        gui::PressKey(drop->PopupForm() && drop->PopupForm()->Window() ? *drop->PopupForm()->Window() : *scene.Window(),
                      vk::Escape);
        ASSERT_TRUE(gui::WaitFor([&] { return !combo.DropDownShown(); }));
    }
    // The link editor's choice of both sides, picked from its lists.
    static void Choose(TLinkConfigForm* editor, TModule* trigger, int triggerCode, TModule* action, int actionCode)
    {
        TvgCustomScene& scene = *editor->vgScene;
        EXPECT_TRUE(Pick(scene, "TriggerModuleComboBox", IndexOf(Drive(editor).TriggerModuleComboBox, trigger)));
        EXPECT_TRUE(
            Pick(scene, "TriggerEntityComboBox", IndexOfCode(Drive(editor).TriggerEntityComboBox, triggerCode)));
        EXPECT_TRUE(Pick(scene, "ActionModuleComboBox", IndexOf(Drive(editor).ActionModuleComboBox, action)));
        EXPECT_TRUE(Pick(scene, "ActionEntityComboBox", IndexOfCode(Drive(editor).ActionEntityComboBox, actionCode)));
    }
    // The threshold box emptied and typed into as a person does, Enter taking it.
    static void TypeThreshold(TLinkConfigForm* editor, const std::string& text)
    {
        ASSERT_TRUE(hands::Type(*editor->vgScene, "MsThresholdTextBox", text));
    }
    // The project's link whose trigger is the module.
    static TModulesLink* LinkOf(const TModule* trigger)
    {
        for (const auto& l : ModuleSets.Links)
            if (l->Trigger == trigger)
                return l.get();
        return nullptr;
    }
    // Add on the links page: the editor shown with its loop, which has read what the test names.
    static TLinkConfigForm* AddFromLinksPage(
        std::initializer_list<std::pair<TModule*, std::initializer_list<const char*>>> read)
    {
        if (!gui::ClickObject(*LinksForm->vgScene, "AddButton") || MainForm->CurrentPage != LinkConfigForm)
            return nullptr;
        for (const auto& [m, names] : read)
            if (!ReadByLoop(m, names))
                return nullptr;
        return LinkConfigForm;
    }
    static testing::AssertionResult ReadByLoop(TModule* m, std::initializer_list<const char*> names)
    {
        if (gui::WaitFor(
                [&] {
                    for (const char* n : names)
                        if (!V(m, n).Snapshot().Valid)
                            return false;
                    return true;
                },
                30000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "not read by the loop";
    }
};

TEST_F(LinksOnScreen, ListsAddsSavesTestsAndDeletesAgainstTheSimulator)
{
    FieldBench bench(TwoLinks());
    Import(bench);
    TModule* inputs = ById(kInputsId);
    TModule* outputs = ById(kOutputsId);
    ASSERT_TRUE(inputs && outputs);

    ShellPages.ShowLinks(true);
    ASSERT_TRUE(Listed(2));
    EXPECT_TRUE(ModuleSets.LinksRead);
    EXPECT_TRUE(pageframe::Part<TvgPathPanel>(*LinksForm, "OnlineIconPanel")->Visible());
    EXPECT_FALSE(ModuleSets.LoopRunning());
    EXPECT_EQ(Links().FilterComboBox->ItemIndex(), 0);
    EXPECT_EQ(Links().FilterComboBox->Items().Get(0), "(all modules)");
    TModule* breakerState = ById(kBreakerId);
    ASSERT_NE(breakerState, nullptr);
    TvgObject* first = Links().ListBox->GetItem(0);
    EXPECT_EQ(Part(first, "nameleft"), breakerState->Set->Name + ": " + breakerState->DisplayName());
    EXPECT_EQ(Part(first, "idleft"), "2000-0000-0000-0110");
    TModule* contactor = ById(kContactorId);
    ASSERT_NE(contactor, nullptr);
    EXPECT_EQ(Part(first, "nameright"), contactor->Set->Name + ": " + contactor->DisplayName());
    EXPECT_EQ(Part(first, "idright"), "2000-0000-0000-01A0");
    EXPECT_TRUE(Shown(first, "editbutton"));
    TvgObject* broken = Links().ListBox->GetItem(1);
    EXPECT_EQ(Part(broken, "textkoleft"), "Broken or misconfigured module");
    EXPECT_TRUE(Shown(broken, "iconkoleft"));
    EXPECT_FALSE(Shown(broken, "editbutton"));
    EXPECT_TRUE(Shown(broken, "deletebutton"));
    EXPECT_EQ(Part(broken, "textkoright"), "Broken or misconfigured module");
    EXPECT_EQ(ColourOf(broken, "textkoright"), ColourOf(broken, "textkoleft")) << "broken reads the same on both sides";

    // Add: input 2 triggers output 1.
    ASSERT_TRUE(gui::ClickObject(*LinksForm->vgScene, "AddButton"));
    TLinkConfigForm* editor = LinkConfigForm;
    ASSERT_EQ(MainForm->CurrentPage, editor);
    EXPECT_TRUE(ModuleSets.LoopRunning());
    EXPECT_FALSE(OfflineEditing);
    ASSERT_TRUE(ReadByLoop(inputs, {"Options 1", "Options 2", "Options 3"}));
    ASSERT_TRUE(ReadByLoop(outputs, {"Options 1", "Time 1", "Delay 1"}));
    Choose(editor, inputs, 2, outputs, 1);
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "AlarmCheckBox"));
    EXPECT_TRUE(Drive(editor).AlarmCheckBox->IsChecked());
    // The box comes with a text of its own: emptied first, as a person would.
    ASSERT_TRUE(gui::KeyToObject(*editor->vgScene, "AlarmMessageTextBox", vk::End));
    for (size_t i = Drive(editor).AlarmMessageTextBox->Text().size(); i > 0; --i)
        gui::PressKey(*editor->vgScene->Window(), vk::Back);
    ASSERT_TRUE(gui::TypeInto(*editor->vgScene, "AlarmMessageTextBox", "Pump fault"));
    EXPECT_EQ(Drive(editor).AlarmMessageTextBox->Text(), "Pump fault");
    ASSERT_TRUE(Drive(editor).SaveButton->Enabled());
    Picture("link-editor-input-trigger.png");
    const uint16_t r = V(inputs, "Input 2").Descriptor->Register;
    // Options not read yet: the loop reads them before their bits are merged, no error.
    Unread(inputs, {"Options 1", "Options 2", "Options 3"});
    std::string message;
    OkInto(message);
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "SaveButton"));
    EXPECT_EQ(message, "");
    fieldsim::FieldSimulator& sim = bench.Simulator();
    EXPECT_TRUE(HasPair(sim.Links(), kInputsId, kOutputsId));
    EXPECT_EQ(Holding(sim, 9, V(outputs, "Map position 1").Descriptor->Register, 1), std::vector<uint16_t>{r});
    EXPECT_EQ(Holding(sim, 9, V(outputs, "Map position 2").Descriptor->Register, 1), std::vector<uint16_t>{0x8000});
    const std::vector<uint16_t> options2 = Holding(sim, 1, V(inputs, "Options 2").Descriptor->Register, 1);
    ASSERT_EQ(options2.size(), 1u);
    EXPECT_EQ(options2[0] & 0x32, 0x32) << "linked, mapped, alarm";
    EXPECT_TRUE(ModuleSets.LoopRunning()) << "started again after the link job";
    EXPECT_EQ(pageframe::Hint(*editor), "Link saved");
    EXPECT_TRUE(Drive(editor).TestButton->Enabled());
    EXPECT_EQ(ModuleSets.Links.size(), 3u);

    // The warning before a test, Enter typed with the ring on Cancel: no test reaches the field.
    sim.ClearLog();
    OnDialog([&](TvgMessagePopup* popup) {
        TvgCustomScene* s = PopupScene(popup);
        EXPECT_TRUE(gui::RingAndPress(*s, gui::Find<TvgVisualObject>(*s, "CancelButton"), "Return"));
    });
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "TestButton"));
    ASSERT_TRUE(gui::WaitFor([] { return !MainForm->MessagePopup(); }, 10000));
    for (const fieldsim::RequestRecord& q : sim.Log())
        EXPECT_FALSE(q.innerFunction == 0x66 && q.innerSub == 0x12) << "a test request: " << fieldsim::FormatRecord(q);
    for (size_t i = 0; i < sim.ModuleCount(); ++i)
        if (sim.Module(i).id == kInputsId) {
            EXPECT_EQ(sim.Module(i).lastTestTrigger, -1);
        }

    // Test: the trigger fires once with its register. Under its warning the saved link's Save, off,
    // stays fainter than Delete beside it (Test, under the mouse, is drawn hovered).
    ASSERT_FALSE(Drive(editor).SaveButton->Enabled());
    ASSERT_TRUE(Drive(editor).DeleteButton->Enabled());
    OnDialog([&](TvgMessagePopup* popup) {
        gui::WaitFor(gui::AnimationsAtRest, 3000);
        gui::Settle();
        gui::SavePng(WithPopup(popup), gui::ArtefactDir() / "link-editor-test-warning.png");
        EXPECT_GT(DarkestInk(*editor->vgScene, *Drive(editor).SaveButton),
                  DarkestInk(*editor->vgScene, *Drive(editor).DeleteButton) + 30);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
    });
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "TestButton"));
    int lastTrigger = -2;
    for (size_t i = 0; i < sim.ModuleCount(); ++i)
        if (sim.Module(i).id == kInputsId)
            lastTrigger = sim.Module(i).lastTestTrigger;
    EXPECT_EQ(lastTrigger, r);
    EXPECT_TRUE(ModuleSets.LoopRunning());
    EXPECT_EQ(pageframe::Hint(*editor), "Link tested");

    // Enter held 1.5 s on Test, through the X server with its own key repeat: the warning that opens
    // under the key, its ring on OK, takes none of the repeats nor the release, and stays until the
    // user answers it. One test reaches the field.
    sim.ClearLog();
    Drive(editor).TestButton->SetFocus();
    // Real time: the key's repeats come from the X server, whatever the program's clock says.
    const auto released = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    bool answered = false;
    gui::When([&] { return std::chrono::steady_clock::now() > released && MainForm->MessagePopup(); },
              [&] { answered = gui::ClickObject(*PopupScene(MainForm->MessagePopup()), "OkButton"); });
    ASSERT_EQ(gui::Run("xdotool keydown Return sleep 1.5 keyup Return &"), 0);
    EXPECT_TRUE(gui::WaitFor([&] { return answered && !MainForm->MessagePopup() && BusyDepth() == 0; }, 15000))
        << "the warning was gone before the key was up";
    gui::RunFor(300);
    const std::vector<fieldsim::RequestRecord> requests = sim.Log();
    const uint8_t test[] = {0x66, 0x12, 0x12, 0x00, 0x02};  // the test itself, not the modules' preparation
    const auto tests = std::count_if(requests.begin(), requests.end(), [&](const fieldsim::RequestRecord& q) {
        return std::search(q.request.begin(), q.request.end(), std::begin(test), std::end(test)) != q.request.end();
    });
    EXPECT_EQ(tests, 1);

    // Back on the links page, the row's edit button opens the editor on the link.
    // Each read rebuilds the project's links.
    auto added = [&]() -> TModulesLink* {
        for (const auto& l : ModuleSets.Links)
            if (l->Trigger == inputs && l->Action == outputs)
                return l.get();
        return nullptr;
    };
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "BackButton"));
    ASSERT_TRUE(Listed(3));
    EXPECT_FALSE(ModuleSets.LoopRunning());
    ASSERT_NE(added(), nullptr);
    ASSERT_TRUE(ClickPart(RowOf(added()), "editbutton"));
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == editor; }));
    EXPECT_EQ(Drive(editor).Link(), added());
    EXPECT_EQ(editor->SelectedTriggerModule(), inputs);
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "BackButton"));
    ASSERT_TRUE(Listed(3));

    // The row's delete button, with the options never read in this visit of the page (no loop runs
    // here): resets, unlink, the hint, and the page reads the field again.
    const uint16_t options1 = V(inputs, "Options 1").Descriptor->Register;
    const std::vector<uint16_t> before = Holding(sim, 1, options1, 7);
    ASSERT_EQ(before.size(), 7u);
    Unread(inputs, {"Options 1", "Options 2", "Options 3"});
    message.clear();
    OnDialog([&](TvgMessagePopup* popup) {
        EXPECT_EQ(MessageOf(popup), "Are you sure you want to delete the modules link?");
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "YesButton"));
        OkInto(message);
    });
    ASSERT_TRUE(ClickPart(RowOf(added()), "deletebutton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !HasPair(sim.Links(), kInputsId, kOutputsId) && BusyDepth() == 0; }, 30000));
    ASSERT_TRUE(Listed(2));
    EXPECT_EQ(message, "");
    EXPECT_EQ(pageframe::Hint(*LinksForm), "Module link deleted");
    EXPECT_EQ(Holding(sim, 9, V(outputs, "Map position 1").Descriptor->Register, 1), std::vector<uint16_t>{0x8000});
    // Options 1, 2 and 3 are words 0, 3 and 6: the link's bits cleared, the others as they were.
    const std::vector<uint16_t> after = Holding(sim, 1, options1, 7);
    ASSERT_EQ(after.size(), 7u);
    EXPECT_EQ(before[3] & 0x22, 0x22);
    EXPECT_EQ(after[3], before[3] & ~0x22) << "Options 2";
    EXPECT_EQ(after[0], before[0] & ~0x20) << "Options 1";
    EXPECT_EQ(after[6], before[6] & ~0x20) << "Options 3";
    EXPECT_FALSE(ModuleSets.LoopRunning());
}

// Both sides of a row, "Group: model" with every model name of both languages, stay inside their
// boxes, above the separator and clear of the arrow and the edit button.
TEST_F(LinksOnScreen, EveryModelNameFitsItsRowBesideTheArrowAndButtons)
{
    std::vector<std::string> names;
    for (const std::string& n : gui::ShippedModelNames())
        names.push_back("Set 1: " + n);
    ASSERT_NE(std::find(names.begin(), names.end(), "Set 1: Modulo universale, posizione interr., replica"),
              names.end());
    FieldBench bench(TwoLinks());
    Import(bench);
    ShellPages.ShowLinks(true);
    ASSERT_TRUE(Listed(2));
    TvgObject* row = Links().ListBox->GetItem(0);
    auto* arrow = dynamic_cast<TvgVisualObject*>(row->FindBinding("arrow"));
    auto* edit = dynamic_cast<TvgVisualObject*>(row->FindBinding("editbutton"));
    ASSERT_TRUE(arrow && edit);
    const struct {
        const char* name;
        const char* separator;
        float clearOf;
    } sides[] = {{"nameleft", "hseparatorleft", arrow->AbsoluteRect().Left},
                 {"nameright", "hseparatorright", edit->AbsoluteRect().Left}};
    for (const auto& side : sides) {
        auto* text = dynamic_cast<TvgText*>(row->FindBinding(side.name));
        auto* line = dynamic_cast<TvgVisualObject*>(row->FindBinding(side.separator));
        ASSERT_TRUE(text && line) << side.name;
        const TvgRect box = text->AbsoluteRect();
        for (const std::string& n : names) {
            text->SetText(n);
            const TvgRect t = gui::InkOf(*text);
            ASSERT_GT(t.Right, t.Left) << n;
            EXPECT_TRUE(t.Left >= box.Left && t.Right <= box.Right && t.Top >= box.Top && t.Bottom <= box.Bottom)
                << side.name << ": " << n << " runs out of its box: text " << t.Left << "," << t.Top << "-" << t.Right
                << "," << t.Bottom << ", box " << box.Left << "," << box.Top << "-" << box.Right << "," << box.Bottom;
            EXPECT_LE(t.Right, side.clearOf) << side.name << ": " << n << " runs under the arrow or button";
            EXPECT_LE(t.Bottom, line->AbsoluteRect().Top) << side.name << ": " << n << " crosses the separator";
        }
    }
    dynamic_cast<TvgText*>(row->FindBinding("nameleft"))->SetText("Set 1: Breaker A with measures and earth leakage");
    dynamic_cast<TvgText*>(row->FindBinding("nameright"))
        ->SetText("Set 1: Modulo universale, posizione interr., replica");
    Picture("links-long-model-names.png");
}

// Rows scrolled far out of view and back keep what the page did to them: the edit button still
// opens the editor and the icons the page hid stay hidden.
TEST_F(LinksOnScreen, ARowScrolledFarAwayAndBackStillEdits)
{
    fieldsim::Scenario s = TwoLinks();
    s.links = {{kContactorId, kBreakerId}};
    for (uint64_t i = 0; i < 79; ++i)
        s.links.push_back({kGoneId + 2 * i, kGoneId + 2 * i + 1});
    FieldBench bench(s);
    Import(bench);
    ShellPages.ShowLinks(true);
    ASSERT_TRUE(Listed(80));
    TModulesLink* link = nullptr;
    for (const auto& l : ModuleSets.Links)
        if (l->Action)
            link = l.get();
    ASSERT_NE(link, nullptr);
    TvgScrollBar* bar = Links().ListBox->VScrollBar();
    ASSERT_TRUE(bar && bar->Max() > 5 * bar->ViewportSize()) << "too few rows to scroll far";
    gui::Settle();
    EXPECT_FALSE(Shown(RowOf(link), "iconkoleft"));
    bar->SetValue(bar->Max());
    gui::Settle();
    bar->SetValue(0);
    gui::Settle();
    TvgObject* row = RowOf(link);
    EXPECT_FALSE(Shown(row, "iconkoleft"));
    EXPECT_FALSE(Shown(row, "textkoleft"));
    ASSERT_TRUE(ClickPart(row, "editbutton"));
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == LinkConfigForm; }));
    EXPECT_EQ(Drive(LinkConfigForm).Link(), link);
    ASSERT_TRUE(gui::ClickObject(*LinkConfigForm->vgScene, "BackButton"));
    ASSERT_TRUE(Listed(80));
}

// Every model name of both languages shows whole in the boxes that list modules (the links page's
// filter, the editor's trigger and action modules): on the face, inside it and clear of the drop
// arrow, and as a row of the open list, inside the row.
TEST_F(LinksOnScreen, EveryModelNameFitsTheModuleBoxesBesideTheArrow)
{
    const std::vector<std::string> names = gui::ShippedModelNames();
    FieldBench bench(TwoLinks());
    Import(bench);
    ShellPages.ShowLinks(true);
    ASSERT_TRUE(Listed(2));
    FitsFaceAndRows(*LinksForm->vgScene, *Links().FilterComboBox, names);
    TLinkConfigForm* editor = AddFromLinksPage({});
    ASSERT_NE(editor, nullptr);
    // A module of the first set as trigger, of the last as action.
    Drive(editor).TriggerModuleComboBox->SetItemIndex(1);
    Drive(editor).ActionModuleComboBox->SetItemIndex(Drive(editor).ActionModuleComboBox->Items().Count() - 1);
    for (TvgStringComboBox* combo : {Drive(editor).TriggerModuleComboBox, Drive(editor).ActionModuleComboBox})
        FitsFaceAndRows(*editor->vgScene, *combo, names);
    // The longest name of each language on the faces, and the list open with long names in it.
    Drive(editor).TriggerModuleComboBox->ListBox()->Selected()->SetText("Modulo universale, stato interruttore");
    Drive(editor).ActionModuleComboBox->ListBox()->Selected()->SetText("Modulo universale, posizione interr., replica");
    Drive(editor).TriggerModuleComboBox->Repaint();
    Drive(editor).ActionModuleComboBox->Repaint();
    gui::Settle();
    Picture("link-editor-long-model-names.png");
    // Long names in the list's rows as well.
    for (int i = 1; i < Drive(editor).TriggerModuleComboBox->ListBox()->Count(); i += 2)
        if (auto* row = dynamic_cast<TvgListBoxItem*>(Drive(editor).TriggerModuleComboBox->ListBox()->GetItem(i)))
            row->SetText(i % 4 == 1 ? "Universal module, contacts and contactor"
                                    : "Interruttore A con misure e differenziale");
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "TriggerModuleComboBox"));
    ASSERT_TRUE(gui::WaitFor([&] { return Drive(editor).TriggerModuleComboBox->DropDownShown(); }));
    TvgPopup* drop = Drive(editor).TriggerModuleComboBox->DropDownPopup();
    ASSERT_TRUE(drop->PopupForm() && drop->PopupForm()->Window());
    gui::WaitFor(gui::AnimationsAtRest);
    gui::SavePng(gui::Composed(*drop->PopupForm()->Window()),
                 gui::ArtefactDir() / "link-editor-long-model-names-list.png");
    gui::PressKey(*drop->PopupForm()->Window(), vk::Escape);
}

TEST_F(LinksOnScreen, RefusedLinkJobFailedReadAndPictures)
{
    FieldBench bench(TwoLinks());
    Import(bench);
    TModule* inputs = ById(kInputsId);
    TModule* outputs = ById(kOutputsId);
    ShellPages.ShowLinks(true);
    ASSERT_TRUE(Listed(2));
    // An alarm-only link of the project beside the broken one.
    auto alarm = std::make_unique<TModulesLink>();
    alarm->Trigger = inputs;
    alarm->TriggerEntity = 3;
    alarm->Alarm = 1;
    TModulesLink* alarmLink = alarm.get();
    ModuleSets.AddLink(std::move(alarm));
    // Listed without a read (which would rebuild the links from the field): the filter on the inputs
    // module lists its own links only, and back on "(all modules)" every link.
    TvgCustomScene& scene = *LinksForm->vgScene;
    const int inputsEntry = Links().FilterComboBox->Items().IndexOfObject(inputs);
    ASSERT_GT(inputsEntry, 1);
    ASSERT_TRUE(Pick(scene, "FilterComboBox", inputsEntry));
    ASSERT_EQ(Links().ListBox->Count(), 1);
    EXPECT_TRUE(Links().LightCheckBox->Enabled() == ((inputs->TypeFlags() & 0x04) != 0));
    // The row that showed the breaker's link shows the alarm now, nothing of the old link left.
    TvgObject* rebound = Links().ListBox->GetItem(0);
    EXPECT_EQ(TagLink(rebound), alarmLink);
    EXPECT_EQ(Part(rebound, "nameleft"), inputs->Set->Name + ": " + inputs->DisplayName());
    EXPECT_FALSE(Shown(rebound, "nameright"));
    EXPECT_FALSE(Shown(rebound, "idright"));
    EXPECT_TRUE(Shown(rebound, "iconalarmright"));
    EXPECT_EQ(Part(rebound, "textkoright"), "Alarm 3");
    ASSERT_TRUE(Pick(scene, "FilterComboBox", 0));
    ASSERT_EQ(Links().ListBox->Count(), 3);
    TvgObject* alarmRow = Links().ListBox->GetItem(2);
    EXPECT_EQ(Part(alarmRow, "textkoright"), "Alarm 3");
    EXPECT_TRUE(Shown(alarmRow, "iconalarmright"));
    EXPECT_NE(ColourOf(alarmRow, "textkoright"), ColourOf(Links().ListBox->GetItem(1), "textkoright"))
        << "an alarm is not broken";
    EXPECT_TRUE(Shown(alarmRow, "editbutton"));
    Picture("links-page.png");

    // Filter: a header snaps back to the entry before it.
    auto* header = dynamic_cast<TvgListBoxItem*>(Links().FilterComboBox->ListBox()->GetItem(inputsEntry - 1));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Font().Style() & vgFontBold, vgFontBold);
    EXPECT_EQ(Links().FilterComboBox->Items().Get(inputsEntry - 1), "\u25BC " + inputs->Set->Name);
    ASSERT_TRUE(Pick(scene, "FilterComboBox", inputsEntry));
    EXPECT_TRUE(Pick(scene, "FilterComboBox", inputsEntry - 1, inputsEntry));
    EXPECT_EQ(Links().FilterComboBox->ItemIndex(), inputsEntry);
    EXPECT_EQ(Links().ListBox->Count(), 1);

    // The LED of a module that has one: lit, and a failed job leaves the box as it was.
    int ledEntry = -1;
    for (int i = 0; i < Links().FilterComboBox->Items().Count() && ledEntry < 0; ++i)
        if (auto* m = static_cast<TModule*>(Links().FilterComboBox->Items().GetObject(i)); m && (m->TypeFlags() & 0x04))
            ledEntry = i;
    ASSERT_GT(ledEntry, 0);
    TModule* lit = static_cast<TModule*>(Links().FilterComboBox->Items().GetObject(ledEntry));
    ASSERT_TRUE(Pick(scene, "FilterComboBox", ledEntry));
    ASSERT_TRUE(Links().LightCheckBox->Enabled());
    auto ledOf = [&] {
        for (size_t i = 0; i < bench.Simulator().ModuleCount(); ++i)
            if (bench.Simulator().Module(i).id == (uint64_t(lit->IdHigh) << 32 | lit->IdLow))
                return bench.Simulator().Module(i).led;
        return false;
    };
    ASSERT_TRUE(gui::ClickObject(*LinksForm->vgScene, "LightCheckBox"));
    ASSERT_TRUE(gui::WaitFor([&] { return BusyDepth() == 0 && Links().LightCheckBox->IsChecked(); }, 30000));
    EXPECT_TRUE(ledOf());
    fieldsim::FaultRule refuseAll;
    refuseAll.kind = fieldsim::FaultKind::Exception;
    refuseAll.value = 4;
    refuseAll.times = 0;
    bench.AddFault(refuseAll);
    ASSERT_TRUE(gui::ClickObject(*LinksForm->vgScene, "LightCheckBox"));
    gui::WaitFor([&] { return BusyDepth() == 0; }, 30000);
    gui::Settle();
    EXPECT_TRUE(Links().LightCheckBox->IsChecked()) << "a failed job leaves the box as it was";
    EXPECT_TRUE(ledOf());
    bench.Simulator().ClearFaults();
    // Space on the box switches the LED as a click does, not the box alone.
    Links().LightCheckBox->SetFocus();
    gui::PressKey(*LinksForm->vgScene->Window(), vk::Space);
    ASSERT_TRUE(gui::WaitFor([&] { return BusyDepth() == 0 && !Links().LightCheckBox->IsChecked(); }, 30000));
    EXPECT_FALSE(ledOf());

    // A Delete whose reset the module refuses (the alarm bit of input 3): the write named instead of
    // the hint, and the row goes (the link is out of the project all the same).
    ASSERT_TRUE(Pick(scene, "FilterComboBox", 0));
    ASSERT_EQ(Links().ListBox->Count(), 3);
    fieldsim::FaultRule refuseWrites;
    refuseWrites.kind = fieldsim::FaultKind::Exception;
    refuseWrites.slave = inputs->GroupAddress();
    refuseWrites.function = V(inputs, "Options 3").WriteFunction;
    refuseWrites.value = 4;
    refuseWrites.times = 0;
    bench.AddFault(refuseWrites);
    std::string message;
    YesThenOkInto(message);
    ASSERT_TRUE(ClickPart(RowOf(alarmLink), "deletebutton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !message.empty() && BusyDepth() == 0; }, 30000))
        << pageframe::Hint(*LinksForm);
    gui::Settle();
    EXPECT_EQ(message, "The modules are unlinked, but settings of " + inputs->GetLabel("Input 3 Tag") + " of " +
                           Shown(inputs) + " could not be set back.\n\n" + Shown(inputs) + " refused the request.");
    EXPECT_NE(pageframe::Hint(*LinksForm), "Module link deleted");
    EXPECT_EQ(Links().ListBox->Count(), 2);
    EXPECT_EQ(ModuleSets.Links.size(), 2u);
    EXPECT_FALSE(ModuleSets.LoopRunning());
    bench.Simulator().ClearFaults();

    // A refused link job: the error, the loop running again, Save still enabled.
    fieldsim::FaultRule refuse;
    refuse.kind = fieldsim::FaultKind::Exception;
    refuse.slave = 248;
    refuse.innerFunction = 0x67;
    refuse.innerSub = 0x34;
    refuse.value = 4;
    refuse.times = 0;
    bench.AddFault(refuse);
    TLinkConfigForm* editor = AddFromLinksPage(
        {{inputs, {"Options 1", "Options 2", "Options 3"}}, {outputs, {"Options 2", "Time 2", "Delay 2"}}});
    ASSERT_NE(editor, nullptr);
    Choose(editor, inputs, 1, outputs, 2);
    const std::vector<uint16_t> map2 =
        Holding(bench.Simulator(), 9, V(outputs, "Map position 2").Descriptor->Register, 1);
    OkInto(message);
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "SaveButton"));
    EXPECT_EQ(message.rfind("Unable to create modules link.\nError: ", 0), 0u) << message;
    // Sent to all the modules at once: no one module to name, but refused, in words.
    EXPECT_NE(message.find("\n\nA device of the field refused the request."), std::string::npos) << message;
    EXPECT_TRUE(ModuleSets.LoopRunning());
    EXPECT_TRUE(Drive(editor).SaveButton->Enabled());
    EXPECT_TRUE(Drive(editor).Unsaved());
    // Back to what the field holds: no such link in the project nor in the modules' lists, output 2
    // mapping what it mapped before, and the page on a new link whose modules can still be changed.
    fieldsim::FieldSimulator& sim = bench.Simulator();
    EXPECT_EQ(ModuleSets.Links.size(), 2u);
    EXPECT_TRUE(outputs->Links.empty());
    EXPECT_TRUE(inputs->Links.empty());
    EXPECT_EQ(Holding(sim, 9, V(outputs, "Map position 2").Descriptor->Register, 1), map2);
    EXPECT_NE(message.find("Nothing of the link was kept"), std::string::npos) << message;
    EXPECT_TRUE(Drive(editor).ActionModuleComboBox->Enabled());
    EXPECT_FALSE(Drive(editor).DeleteButton->Enabled());
    EXPECT_TRUE(Drive(editor).HoldsNewLink());
    // Another action module, the field taking the link now; deleted from its row, it leaves nothing
    // behind in the first action module, whose list the next visit reads.
    sim.ClearFaults();
    TModule* command = ById(kCommandId);
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(Pick(*editor->vgScene, "ActionModuleComboBox", IndexOf(Drive(editor).ActionModuleComboBox, command)));
    ASSERT_TRUE(Pick(*editor->vgScene, "ActionEntityComboBox", IndexOfCode(Drive(editor).ActionEntityComboBox, 1)));
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "SaveButton"));
    gui::WaitFor([&] { return BusyDepth() == 0; }, 30000);
    EXPECT_EQ(pageframe::Hint(*editor), "Link saved");
    EXPECT_TRUE(HasPair(sim.Links(), kInputsId, kCommandId));
    EXPECT_TRUE(outputs->Links.empty());
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "BackButton"));
    ASSERT_TRUE(Listed(3));
    TModulesLink* commandLink = nullptr;
    for (const auto& l : ModuleSets.Links)
        if (l->Action == command)
            commandLink = l.get();
    ASSERT_NE(commandLink, nullptr);
    message.clear();
    YesThenOkInto(message);
    ASSERT_TRUE(ClickPart(RowOf(commandLink), "deletebutton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !HasPair(sim.Links(), kInputsId, kCommandId) && BusyDepth() == 0; }, 30000));
    ASSERT_TRUE(Listed(2));
    editor = AddFromLinksPage({});
    ASSERT_NE(editor, nullptr);
    EXPECT_GE(IndexOf(Drive(editor).ActionModuleComboBox, outputs), 0);

    // A failed read keeps the project's links and its modified flag.
    ModuleSets.StopVariablesLoop();
    const size_t links = ModuleSets.Links.size();
    ModuleSets.Modified = false;
    bench.Silence();
    // Back from the new link, nothing chosen yet (no question): the links page reads the field again.
    message.clear();
    ASSERT_FALSE(Drive(editor).Unsaved());
    OkInto(message);
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "BackButton"));
    gui::WaitFor([&] { return MainForm->CurrentPage == LinksForm && BusyDepth() == 0 && !message.empty(); }, 30000);
    gui::Settle();
    EXPECT_EQ(message.rfind("Unable to read links configuration from USB.", 0), 0u) << message;
    EXPECT_EQ(ModuleSets.Links.size(), links);
    EXPECT_FALSE(ModuleSets.Modified);
    EXPECT_EQ(size_t(Links().ListBox->Count()), links);
}

// The field goes silent during Save's writes: the first write's name in the error with what the field
// holds, nothing linked. Then the port vanishes during Delete: the unlink ends, the error shows, the
// link stays on the page and in the project as the field holds it; the window kept turning.
TEST_F(LinksOnScreen, SilentWritesStopSaveAndAVanishedPortEndsDelete)
{
    FieldBench bench(TwoLinks());
    // The port under a name of this test's own, gone with the line: a vanished pty's number is free
    // again at once, and on a busy machine another program's terminal takes it, so that the page's
    // next open would reach someone else's line and wait out its timeouts instead of failing.
    const std::filesystem::path portLink =
        std::filesystem::path(testing::TempDir()) / ("links-port-" + std::to_string(::getpid()));
    std::filesystem::remove(portLink);
    std::filesystem::create_symlink(bench.SlavePath(), portLink);
    Preferences.ComPort = portLink.string();
    struct RemoveLink {
        std::filesystem::path path;
        ~RemoveLink()
        {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    } removeLink{portLink};
    Import(bench);
    TModule* inputs = ById(kInputsId);
    TModule* outputs = ById(kOutputsId);
    ShellPages.ShowLinks(true);
    ASSERT_TRUE(Listed(2));
    TModule* command = ById(kCommandId);
    ASSERT_NE(command, nullptr);
    TLinkConfigForm* editor = AddFromLinksPage({{inputs, {"Options 1", "Options 2", "Options 3"}},
                                                {outputs, {"Options 1", "Time 1", "Delay 1"}},
                                                {command, {"Time Open", "Delay Open", "Time Close", "Delay Close"}}});
    ASSERT_NE(editor, nullptr);

    // A breaker command's halves are written one after the other, each whole: with its third write
    // refused, the Open half's mapping is where Save stops, before anything of the Close half.
    Choose(editor, inputs, 2, command, 4);
    ASSERT_TRUE(Drive(editor).SaveButton->Enabled());
    fieldsim::FaultRule third;
    third.kind = fieldsim::FaultKind::Exception;
    third.slave = command->GroupAddress();
    third.function = V(command, "Map position Open").WriteFunction;
    third.occurrence = 3;
    third.times = 0;  // and its retries
    third.value = 4;
    bench.AddFault(third);
    // What was written goes back; the module refuses that mapping's undo too, but read back it holds
    // what it held, the refused write never taken.
    std::string message;
    OkInto(message);
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "SaveButton"));
    EXPECT_EQ(message, "Unable to write settings of Open to " + Shown(command) + ".\n\n" + Shown(command) +
                           " refused the request.\n\nNothing of the link was kept: the modules hold what they held "
                           "before.");
    bench.Simulator().ClearFaults();

    ASSERT_TRUE(Pick(*editor->vgScene, "ActionModuleComboBox", IndexOf(Drive(editor).ActionModuleComboBox, outputs)));
    ASSERT_TRUE(Pick(*editor->vgScene, "ActionEntityComboBox", IndexOfCode(Drive(editor).ActionEntityComboBox, 1)));
    fieldsim::FaultRule silence;
    silence.kind = fieldsim::FaultKind::Silence;
    silence.times = 0;
    bench.AddFault(silence);
    // Nothing answers the undo either: the page says so and asks whether to try again; No leaves it.
    OnDialog([&message](TvgMessagePopup* popup) {
        message = MessageOf(popup);
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "NoButton"));
    });
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "SaveButton"));
    const std::string input1 = "settings of " + inputs->GetLabel("Input 1 Tag");
    EXPECT_EQ(message.rfind("Unable to write " + input1 + " to " + Shown(inputs) + ".\n\n" + Shown(inputs) +
                                " does not answer.\n\n",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find(Shown(inputs) + ": " + input1 + " could not be read back"), std::string::npos) << message;
    EXPECT_FALSE(NamesARegister(message)) << message;
    EXPECT_EQ(ModuleSets.Links.size(), 2u) << "not added";
    EXPECT_FALSE(HasPair(bench.Simulator().Links(), kInputsId, kOutputsId));
    EXPECT_TRUE(Drive(editor).SaveButton->Enabled());
    EXPECT_TRUE(Drive(editor).HoldsNewLink());

    // Back on the links page (the unsaved edit let go), an existing link opened from its row while
    // a loop runs: the loop starts over and reads the modules again for this visit.
    bench.Simulator().ClearFaults();
    ASSERT_TRUE(Drive(editor).Unsaved());
    OnDialog([](TvgMessagePopup* popup) { EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "YesButton")); });
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "BackButton"));
    ASSERT_TRUE(Listed(2));
    TModulesLink* existing = ModuleSets.Links.front().get();
    ASSERT_NE(existing->Action, nullptr);
    ModuleSets.VariablesLoop({.Start = true, .ReadOnce = true, .Port = Preferences.ComPort});
    ASSERT_TRUE(ModuleSets.LoopRunning());
    bench.Simulator().ClearLog();
    ASSERT_TRUE(ClickPart(RowOf(existing), "editbutton"));
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == editor; }));
    ASSERT_EQ(Drive(editor).Link(), existing);
    ASSERT_TRUE(Drive(editor).DeleteButton->Enabled());
    const uint8_t contactorSlave = existing->Action->GroupAddress();
    EXPECT_TRUE(gui::WaitFor(
        [&] {
            for (const auto& r : bench.Simulator().Log())
                if (r.slave == contactorSlave && r.function == 3)
                    return true;
            return false;
        },
        10000))
        << "read again";
    // The link deleted while the port vanishes.
    fieldsim::FaultRule vanish;
    vanish.kind = fieldsim::FaultKind::Disappear;
    vanish.times = 0;
    bench.AddFault(vanish);
    std::filesystem::remove(portLink);
    // A probe that looks every few milliseconds whether it runs inside a busy wait.
    bool probed = false, deleting = true;
    std::function<void()> probe = [&] {
        if (BusyDepth() > 0)
            probed = true;
        if (!probed && deleting)
            TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 5, probe);
    };
    TEventLoop::Instance().Post(probe);
    std::vector<std::string> messages;
    OnDialog([&](TvgMessagePopup* popup) {
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "YesButton"));
        OnDialog([&](TvgMessagePopup* popup) {
            messages.push_back(MessageOf(popup));
            EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
        });
    });
    const size_t before = ModuleSets.Links.size();
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "DeleteButton"));
    deleting = false;
    EXPECT_TRUE(probed) << "the window turned during the wait";
    ASSERT_TRUE(gui::WaitFor([&] { return messages.size() == 1 && BusyDepth() == 0; }, 60000))
        << "messages " << messages.size() << ", busy " << BusyDepth() << ", popup "
        << (MainForm->MessagePopup() ? MessageOf(MainForm->MessagePopup()) : std::string("none"));
    gui::Settle();
    EXPECT_EQ(messages[0].rfind("Unable to delete modules link.\nError: ", 0), 0u) << messages[0];
    // Not unlinked: the link stays the project's and the page's, settings and all.
    EXPECT_EQ(Drive(editor).Link(), existing);
    EXPECT_EQ(ModuleSets.Links.size(), before);
    EXPECT_TRUE(HasPair(bench.Simulator().Links(), kContactorId, kBreakerId));
    EXPECT_EQ(MainForm->CurrentPage, editor);
    EXPECT_TRUE(Drive(editor).DeleteButton->Enabled());
}

// A Save, a Test or a Delete that meets a fault (a module refusing, the line silent, the port gone)
// leaves the field as the page then says: a Save stopped at the output module's last write sets back
// what it wrote, read back from the modules; a failed Test changes nothing; a Delete whose unlink
// fails keeps the whole link, in the field, the project and on the page. Each row reads the
// simulator back.
TEST_F(LinksOnScreen, AFailedSaveOrDeleteLeavesTheFieldAsThePageSays)
{
    FieldBench bench(TwoLinks());
    bench.CountTimeOutsOnTheLine();
    Import(bench);
    TModule* inputs = ById(kInputsId);
    TModule* outputs = ById(kOutputsId);
    ASSERT_TRUE(inputs && outputs);
    ShellPages.ShowLinks(true);
    ASSERT_TRUE(Listed(2));
    TLinkConfigForm* editor = AddFromLinksPage(
        {{inputs, {"Options 1", "Options 2", "Options 3"}}, {outputs, {"Options 1", "Time 1", "Delay 1"}}});
    ASSERT_NE(editor, nullptr);
    Choose(editor, inputs, 1, outputs, 1);
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "AlarmCheckBox"));
    ASSERT_TRUE(Drive(editor).SaveButton->Enabled());
    fieldsim::FieldSimulator& sim = bench.Simulator();
    // What Save writes, as the field holds it.
    const auto field = [&] {
        std::vector<uint16_t> words;
        for (const char* n : {"Options 1", "Options 2", "Options 3", "Alarm time 1", "Map position 1"})
            words.push_back(Holding(sim, 1, V(inputs, n).Descriptor->Register, 1).at(0));
        for (const char* n : {"Options 1", "Time 1", "Delay 1", "Map position 1", "Map position 2"})
            words.push_back(Holding(sim, 9, V(outputs, n).Descriptor->Register, 1).at(0));
        return words;
    };
    const std::vector<uint16_t> before = field();
    const uint16_t r = V(inputs, "Input 1").Descriptor->Register;
    // The output module's last write is its "Map position 2": after its options, time (when the page
    // lets it be written), delay and "Map position 1".
    const uint8_t f = V(outputs, "Map position 2").WriteFunction;
    int last = 1;
    for (const char* n : {"Options 1", "Time 1", "Delay 1", "Map position 1"})
        last += V(outputs, n).WriteFunction == f && (std::string(n) != "Time 1" || Drive(editor).Gc.Time->Enabled());
    const auto fault = [](fieldsim::FaultKind kind, int occurrence) {
        fieldsim::FaultRule rule;
        rule.kind = kind;
        rule.occurrence = occurrence;
        rule.times = kind == fieldsim::FaultKind::Disappear ? 1 : 3;  // the write's tries
        rule.value = 4;
        return rule;
    };
    struct Kind {
        fieldsim::FaultKind kind;
        const char* cause;  // the words of the first message
    };
    const Kind kinds[] = {{fieldsim::FaultKind::Exception, "refused the request."},
                          {fieldsim::FaultKind::Silence, "does not answer."},
                          {fieldsim::FaultKind::Disappear, "The connection to the field was lost"}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.cause);
        fieldsim::FaultRule rule = fault(k.kind, last);
        rule.slave = outputs->GroupAddress();
        rule.function = f;
        bench.AddFault(rule);
        // A port gone: the undo cannot reach the field, the page says what it holds and asks to try
        // again; it is back for the second try.
        std::vector<std::string> messages;
        OnDialog([&](TvgMessagePopup* popup) {
            messages.push_back(MessageOf(popup));
            if (k.kind != fieldsim::FaultKind::Disappear) {
                EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
                return;
            }
            gui::SavePng(WithPopup(popup), gui::ArtefactDir() / "link-editor-undo-failed.png");
            bench.Restart();
            SerialLineClock().SleepMs(2000);
            EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "YesButton"));
            OnDialog([&](TvgMessagePopup* popup) {
                messages.push_back(MessageOf(popup));
                EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
            });
        });
        ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "SaveButton"));
        const size_t shown = k.kind == fieldsim::FaultKind::Disappear ? 2 : 1;
        ASSERT_TRUE(gui::WaitFor([&] { return messages.size() == shown && BusyDepth() == 0; }, 60000));
        const std::string output1 = "settings of " + outputs->GetLabel("Output 1 Tag"),
                          output2 = "settings of " + outputs->GetLabel("Output 2 Tag");
        EXPECT_NE(messages.front().find(output2), std::string::npos) << messages.front();
        EXPECT_NE(messages.front().find(Shown(outputs)), std::string::npos) << messages.front();
        EXPECT_NE(messages.front().find(k.cause), std::string::npos) << messages.front();
        for (const std::string& m : messages)
            EXPECT_FALSE(NamesARegister(m)) << m;
        if (k.kind == fieldsim::FaultKind::Disappear) {
            EXPECT_NE(messages.front().find(Shown(outputs) + ": " + output2 + ", " + output1 + ", "), std::string::npos)
                << messages.front();
        }
        EXPECT_NE(messages.back().find("Nothing of the link was kept"), std::string::npos) << messages.back();
        EXPECT_EQ(field(), before) << "every write set back";
        EXPECT_FALSE(HasPair(sim.Links(), kInputsId, kOutputsId));
        EXPECT_EQ(ModuleSets.Links.size(), 2u);
        EXPECT_TRUE(Drive(editor).HoldsNewLink());
        EXPECT_TRUE(Drive(editor).SaveButton->Enabled());
        sim.ClearFaults();
    }

    // Saved whole, then deleted while the unlink fails: the link stays whole, in the field and on the
    // page, which may delete it again.
    std::string message;
    OkInto(message);
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "SaveButton"));
    ASSERT_EQ(pageframe::Hint(*editor), "Link saved") << message;
    ASSERT_TRUE(HasPair(sim.Links(), kInputsId, kOutputsId));
    const TModulesLink* saved = Drive(editor).Link();
    const std::vector<uint16_t> linked = field();
    EXPECT_EQ(linked[8], r) << "output 1 mapped";
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.cause);
        // A test cut off at its test request changes nothing of the link.
        fieldsim::FaultRule test = fault(k.kind, 1);
        test.slave = 248;
        test.innerFunction = 0x66;
        test.innerSub = 0x12;
        bench.AddFault(test);
        message.clear();
        OnDialog([&](TvgMessagePopup* popup) {
            EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "OkButton"));
            OkInto(message);
        });
        ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "TestButton"));
        ASSERT_TRUE(gui::WaitFor([&] { return !message.empty() && BusyDepth() == 0; }, 60000));
        EXPECT_EQ(message.rfind("Unable to test modules link.\nError: ", 0), 0u) << message;
        // The test request goes to the trigger, named as the page lists it.
        if (k.kind != fieldsim::FaultKind::Disappear) {
            EXPECT_NE(message.find("\n\n" + Shown(inputs) + " " + k.cause), std::string::npos) << message;
        }
        EXPECT_TRUE(HasPair(sim.Links(), kInputsId, kOutputsId));
        EXPECT_EQ(field(), linked);
        EXPECT_TRUE(ModuleSets.LoopRunning());
        sim.ClearFaults();
        if (k.kind == fieldsim::FaultKind::Disappear) {
            bench.Restart();
            SerialLineClock().SleepMs(2000);
        }
        fieldsim::FaultRule rule = fault(k.kind, 1);
        rule.slave = 248;
        rule.innerFunction = 0x67;
        rule.innerSub = 0x34;
        bench.AddFault(rule);
        message.clear();
        YesThenOkInto(message);
        ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "DeleteButton"));
        ASSERT_TRUE(gui::WaitFor([&] { return !message.empty() && BusyDepth() == 0; }, 60000));
        EXPECT_EQ(message.rfind("Unable to delete modules link.\nError: ", 0), 0u) << message;
        EXPECT_EQ(MainForm->CurrentPage, editor);
        EXPECT_EQ(Drive(editor).Link(), saved);
        EXPECT_TRUE(std::any_of(ModuleSets.Links.begin(), ModuleSets.Links.end(),
                                [&](const auto& l) { return l.get() == saved; }));
        EXPECT_TRUE(HasPair(sim.Links(), kInputsId, kOutputsId));
        EXPECT_EQ(field(), linked) << "the settings kept";
        EXPECT_TRUE(Drive(editor).TestButton->Enabled());
        EXPECT_TRUE(Drive(editor).DeleteButton->Enabled());
        sim.ClearFaults();
        if (k.kind == fieldsim::FaultKind::Disappear) {
            bench.Restart();
            SerialLineClock().SleepMs(2000);  // a cable plugged in again takes its time
        }
    }

    // From the links page: a refused unlink keeps the row, the next Delete takes it.
    ModuleSets.StopVariablesLoop();
    ShellPages.ShowLinks(true);
    ASSERT_TRUE(Listed(3));
    const auto link = [&]() -> TModulesLink* {
        for (const auto& l : ModuleSets.Links)
            if (l->Trigger == inputs && l->Action == outputs)
                return l.get();
        return nullptr;
    };
    ASSERT_NE(link(), nullptr);
    fieldsim::FaultRule refused = fault(fieldsim::FaultKind::Exception, 1);
    refused.slave = 248;
    refused.innerFunction = 0x67;
    refused.innerSub = 0x34;
    bench.AddFault(refused);
    message.clear();
    YesThenOkInto(message);
    ASSERT_TRUE(ClickPart(RowOf(link()), "deletebutton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !message.empty() && BusyDepth() == 0; }, 60000));
    gui::Settle();
    EXPECT_EQ(message.rfind("Unable to delete modules link.\nError: ", 0), 0u) << message;
    EXPECT_EQ(Links().ListBox->Count(), 3);
    ASSERT_NE(RowOf(link()), nullptr) << "the row of the link the field holds";
    EXPECT_TRUE(HasPair(sim.Links(), kInputsId, kOutputsId));
    sim.ClearFaults();
    message.clear();
    YesThenOkInto(message);
    ASSERT_TRUE(ClickPart(RowOf(link()), "deletebutton"));
    ASSERT_TRUE(gui::WaitFor([&] { return !HasPair(sim.Links(), kInputsId, kOutputsId) && BusyDepth() == 0; }, 30000));
    ASSERT_TRUE(Listed(2));
    EXPECT_EQ(message, "");
    EXPECT_EQ(Holding(sim, 9, V(outputs, "Map position 1").Descriptor->Register, 1), std::vector<uint16_t>{0x8000});
}

// The cable pulled and put back while the link editor is idle (its loop has read what it needs and
// sends nothing, so it keeps the dead port's handle): the first Save reaches the field, the link is
// in the field's table and the output follows the input. Then the field goes for good: the next Save
// says that the connection was lost, as every page does, not that the module refused the write.
TEST_F(LinksOnScreen, TheFirstSaveAfterAReplugWhileIdleReachesTheField)
{
    FieldBench bench(TwoLinks());
    Import(bench);
    TModule* inputs = ById(kInputsId);
    TModule* outputs = ById(kOutputsId);
    ASSERT_TRUE(inputs && outputs);
    ShellPages.ShowLinks(true);
    ASSERT_TRUE(Listed(2));
    TLinkConfigForm* editor = AddFromLinksPage(
        {{inputs, {"Options 1", "Options 2", "Options 3"}}, {outputs, {"Options 1", "Time 1", "Delay 1"}}});
    ASSERT_NE(editor, nullptr);
    Choose(editor, inputs, 2, outputs, 1);
    ASSERT_TRUE(Drive(editor).SaveButton->Enabled());
    // Idle: nothing goes to the field for a while.
    fieldsim::FieldSimulator& sim = bench.Simulator();
    size_t seen = sim.Log().size();
    int64_t quietSince = DefaultClock().MonotonicMs();
    ASSERT_TRUE(gui::WaitFor(
        [&] {
            if (const size_t n = sim.Log().size(); n != seen) {
                seen = n;
                quietSince = DefaultClock().MonotonicMs();
            }
            return DefaultClock().MonotonicMs() - quietSince >= 500;
        },
        20000))
        << "the editor's loop never went quiet";
    ASSERT_TRUE(ModuleSets.LoopAlive());
    bench.Restart();

    std::string message;
    OkInto(message);
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "SaveButton"));
    EXPECT_EQ(message, "");
    EXPECT_EQ(pageframe::Hint(*editor), "Link saved");
    EXPECT_TRUE(HasPair(sim.Links(), kInputsId, kOutputsId)) << "the link is in the field's table at the first Save";
    EXPECT_EQ(Holding(sim, 9, V(outputs, "Map position 1").Descriptor->Register, 1),
              std::vector<uint16_t>{V(inputs, "Input 2").Descriptor->Register});
    const std::vector<uint16_t> options2 = Holding(sim, 1, V(inputs, "Options 2").Descriptor->Register, 1);
    ASSERT_EQ(options2.size(), 1u);
    EXPECT_EQ(options2[0] & 0x30, 0x30) << "linked and mapped";

    // The field gone for good (its line and the path to it): the next Save says so.
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "AlarmCheckBox"));
    ASSERT_TRUE(Drive(editor).SaveButton->Enabled());
    fieldsim::FaultRule vanish;
    vanish.kind = fieldsim::FaultKind::Disappear;
    vanish.times = 0;
    bench.AddFault(vanish);
    message.clear();
    OnDialog([&message](TvgMessagePopup* popup) {
        message = MessageOf(popup);
        gui::SavePng(WithPopup(popup), gui::ArtefactDir() / "link-editor-connection-lost.png");
        // What was written cannot be set back over the lost line: asked whether to try again.
        EXPECT_TRUE(gui::ClickObject(*PopupScene(popup), "NoButton"));
    });
    ASSERT_TRUE(gui::ClickObject(*editor->vgScene, "SaveButton"));
    // What failed is said in the page's terms: the write met the lost line, the undo could not follow.
    EXPECT_EQ(message.rfind("The connection to the field was lost while ", 0), 0u) << message;
    EXPECT_NE(message.find(" was written."), std::string::npos) << message;
    EXPECT_FALSE(NamesARegister(message)) << message;
    EXPECT_NE(message.find("\n\nThe modules could not all be set back."), std::string::npos) << message;
    EXPECT_TRUE(Drive(editor).SaveButton->Enabled());
}

// A measure link as a new user makes it on a four-pole meter: "U13" (the modules' U31), then, reopened,
// "IN"; after each save the simulator holds what the screen shows, and the link reopens from its row
// as saved. The 27 entries of the measure list scroll.
TEST_F(LinksOnScreen, MeasureLinksOnU13AndOnINHoldWhatTheScreenShows)
{
    FieldBench bench(TwoLinks());
    Import(bench);
    ASSERT_TRUE(ModuleSets.ReadValuesOnce(bench.SlavePath()));  // as Continue does
    TModule* meter = ById(kMeterId);
    TModule* outputs = ById(kOutputsId);
    ASSERT_TRUE(meter && outputs);
    ShellPages.ShowLinks(true);
    ASSERT_TRUE(Listed(2));
    TLinkConfigForm* editor = AddFromLinksPage(
        {{meter, {"Options", "Measure Ev1", "Options Ev1"}}, {outputs, {"Options 2", "Time 2", "Delay 2"}}});
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(gui::IsShown(*Drive(editor).SettingsTitleLabel)) << "no title over settings not there yet";
    Picture("link-editor-new-link.png");
    TvgCustomScene& scene = *editor->vgScene;
    Choose(editor, meter, 1, outputs, 2);
    ASSERT_TRUE(Drive(editor).MsMeasure4PComboBox->Visible());
    EXPECT_TRUE(gui::IsShown(*Drive(editor).SettingsTitleLabel));
    // The long list opens with a scroll bar, and the wheel, the bar and the keys each bring its last
    // entry into view (pictures kept).
    ASSERT_TRUE(gui::ClickObject(scene, "MsMeasure4PComboBox"));
    ASSERT_TRUE(gui::WaitFor([&] { return Drive(editor).MsMeasure4PComboBox->DropDownShown(); }));
    gui::Settle();
    TvgPopup* drop = Drive(editor).MsMeasure4PComboBox->DropDownPopup();
    ASSERT_TRUE(drop->PopupForm() && drop->PopupForm()->Window() && drop->PopupScene());
    TWindow& dropWindow = *drop->PopupForm()->Window();
    TvgCustomScene& dropScene = *drop->PopupScene();
    TvgComboListBox* list = Drive(editor).MsMeasure4PComboBox->ListBox();
    ASSERT_EQ(list->Count(), 27);
    const int first = list->ItemIndex();
    const auto shot = [&](const char* name) {
        gui::Settle();
        gui::WaitFor(gui::AnimationsAtRest);
        const gui::TPicture p = gui::Composed(dropWindow);
        gui::SavePng(p, gui::ArtefactDir() / name);
        return p;
    };
    // Whole inside the list's view, as drawn.
    const auto inView = [&](int index) {
        auto* view = dynamic_cast<TvgVisualObject*>(list->FindResource("content"));
        TvgVisualObject* item = list->ItemByIndex(index);
        if (!view || !item)
            return false;
        const TvgRect v = view->AbsoluteRect(), r = item->AbsoluteRect();
        return r.Top >= v.Top - 0.5f && r.Bottom <= v.Bottom + 0.5f;
    };
    ASSERT_TRUE(inView(0));
    EXPECT_FALSE(inView(26));
    TvgScrollBar* bar = list->VScrollBar();
    ASSERT_NE(bar, nullptr) << "no vertical scroll bar";
    ASSERT_TRUE(gui::IsShown(*bar));
    // The thumb drawn in the bar's place: its colour right of the rows, none in the rows.
    {
        const gui::TPicture p = shot("link-editor-measure-list.png");
        const TvgRect b = bar->AbsoluteRect();
        const int left = dropScene.Left() + int(b.Left), top = dropScene.Top() + int(b.Top);
        const uint32_t thumb = 0xFF8A97A6;
        int inBar = 0;
        for (int y = std::max(top, 0); y < top + int(b.Bottom - b.Top) && y < p.Height; ++y)
            for (int x = std::max(left - 1, 0); x < left + int(b.Right - b.Left) + 1 && x < p.Width; ++x)
                inBar += gui::ChannelDistance(p.At(x, y), thumb) <= 12;
        EXPECT_GT(inBar, 40) << "no thumb drawn";
    }
    int bx = 0, by = 0;
    ASSERT_TRUE(gui::CentreOf(dropScene, *list, bx, by));
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    ws.InjectMouseMove(dropWindow, bx, by);
    for (int i = 0; i < 20 && !inView(26); ++i) {
        ws.InjectWheel(dropWindow, -1);
        gui::WaitFor([&] { return inView(26); }, 60);
    }
    EXPECT_TRUE(gui::WaitFor([&] { return inView(26); }, 3000)) << "the wheel does not reach the last entry";
    EXPECT_FALSE(inView(0));
    shot("link-editor-measure-list-wheel.png");
    for (int i = 0; i < 20 && !inView(0); ++i) {
        ws.InjectWheel(dropWindow, 1);
        gui::WaitFor([&] { return inView(0); }, 60);
    }
    ASSERT_TRUE(gui::WaitFor([&] { return inView(0); }, 3000));
    // The thumb dragged to the bottom of its track, once the wheel's scrolling has come to rest (a
    // press while the thumb still slides up lands on the track, not on the thumb).
    gui::Settle();
    gui::WaitFor(gui::AnimationsAtRest);
    {
        // The thumb stands at the top of its track while the list shows its first rows.
        int tx = 0, ty = 0;
        ASSERT_TRUE(gui::CentreOf(dropScene, *bar, tx, ty));
        ty = dropScene.Top() + int(bar->AbsoluteRect().Top) + 12;
        const int bottom = dropScene.Top() + int(bar->AbsoluteRect().Bottom) + 10;
        ws.InjectMouseMove(dropWindow, tx, ty);
        ws.InjectMouseButton(dropWindow, TMouseButton::mbLeft, true, tx, ty);
        gui::Settle();
        for (int y = ty; y <= bottom; y += 8) {
            ws.InjectMouseMove(dropWindow, tx, y);
            gui::Settle();
        }
        ws.InjectMouseButton(dropWindow, TMouseButton::mbLeft, false, tx, bottom);
        gui::Settle();
    }
    EXPECT_TRUE(gui::WaitFor([&] { return inView(26); }, 2000)) << "the bar does not reach the last entry";
    EXPECT_TRUE(drop->IsOpen()) << "the drag chose nothing";
    EXPECT_EQ(list->ItemIndex(), first);
    shot("link-editor-measure-list-bar.png");
    gui::PressKey(dropWindow, vk::Home);
    EXPECT_TRUE(gui::WaitFor([&] { return inView(0); }, 2000));
    gui::PressKey(dropWindow, vk::End);
    EXPECT_EQ(list->ItemIndex(), 26);
    EXPECT_TRUE(gui::WaitFor([&] { return inView(26); }, 2000)) << "the keys do not bring the last entry into view";
    shot("link-editor-measure-list-end.png");
    gui::PressKey(dropWindow, vk::Escape);
    ASSERT_TRUE(gui::WaitFor([&] { return !Drive(editor).MsMeasure4PComboBox->DropDownShown(); }));
    ASSERT_TRUE(Pick(scene, "MsMeasure4PComboBox", 26));

    fieldsim::FieldSimulator& sim = bench.Simulator();
    const std::string sep = UserDecimalSeparator();
    struct Step {
        int entry;
        const char* variable;
        const char* typed;
    };
    for (const Step& step : {Step{7, "U31", "400.45"}, Step{15, "IN", "12.5"}}) {
        SCOPED_TRACE(step.variable);
        ASSERT_TRUE(Pick(scene, "MsMeasure4PComboBox", step.entry));
        TypeThreshold(editor, step.typed);
        const std::string shown = Drive(editor).MsThresholdTextBox->Text();
        ASSERT_TRUE(Drive(editor).SaveButton->Enabled());
        ASSERT_TRUE(gui::ClickObject(scene, "SaveButton"));
        gui::WaitFor([&] { return BusyDepth() == 0; }, 30000);
        EXPECT_EQ(pageframe::Hint(*editor), "Link saved");
        EXPECT_EQ(Drive(editor).MsThresholdTextBox->Text(), shown);
        // Measure, threshold (two words), delay, hysteresis, options, as the meter holds them.
        const std::vector<uint16_t> held =
            Holding(sim, meter->GroupAddress(), V(meter, "Measure Ev1").Descriptor->Register, 6);
        ASSERT_EQ(held.size(), 6u);
        const TVariable& measured = V(meter, step.variable);
        EXPECT_EQ(held[0], measured.Descriptor->Register);
        double value = 0;
        ASSERT_TRUE(ParseLocaleNumber(shown, sep, value)) << shown;
        const TVariable* factorOf = measured.Dependency;
        const double factor = factorOf && factorOf->Snapshot().Valid && factorOf->AsInt() != 0 ? factorOf->AsInt() : 1;
        EXPECT_EQ(Sm32(held[1], held[2]), std::llround(value / measured.Descriptor->Scale * factor)) << shown;
        EXPECT_EQ(held[3], std::lround(Drive(editor).MsDelaySpinBox->Value())) << "delay";
        EXPECT_EQ(held[4], std::lround(Drive(editor).MsHysteresisSpinBox->Value() * 10)) << "hysteresis";
        EXPECT_EQ(held[5] & 7, 2);
        const float delay = Drive(editor).MsDelaySpinBox->Value(),
                    hysteresis = Drive(editor).MsHysteresisSpinBox->Value();
        if (step.entry == 15)
            Picture("link-editor-measure-IN-saved.png");
        // Reopened from its row.
        ASSERT_TRUE(gui::ClickObject(scene, "BackButton"));
        ASSERT_TRUE(Listed(3));
        ASSERT_NE(LinkOf(meter), nullptr);
        ASSERT_TRUE(ClickPart(RowOf(LinkOf(meter)), "editbutton"));
        ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == editor; }));
        EXPECT_EQ(Drive(editor).MsMeasure4PComboBox->ItemIndex(), step.entry);
        EXPECT_EQ(Drive(editor).MsThresholdTextBox->Text(), shown);
        EXPECT_FLOAT_EQ(Drive(editor).MsDelaySpinBox->Value(), delay);
        EXPECT_FLOAT_EQ(Drive(editor).MsHysteresisSpinBox->Value(), hysteresis);
    }
}

// Links as the page rebuilds them from the field: an alarm link of input 1 (its alarm byte taken
// from the module) moved to input 3 leaves input 1's alarm off in the module; a row with a module the
// project lacks is deleted for good.
TEST_F(LinksOnScreen, AnAlarmLinkMovedOffInput1AndABrokenRowDeleted)
{
    fieldsim::Scenario s = TwoLinks();
    s.links.push_back({kInputsId, kOutputsId});
    s.links.push_back({kCommandId, kGoneId + 2});
    for (auto& m : s.modules) {
        auto& holding = m.registers[fieldsim::Table::Holding];
        if (m.id == kInputsId) {
            holding[0x1001] = 0x32;  // Options 1: linked, alarm
            holding[0x1004] = 0;
            holding[0x1007] = 0;
        }
        if (m.id == kOutputsId) {
            holding[0x1100] = 0x1000;  // Map position 1: Input 1
            holding[0x1105] = 0x8000;
        }
        if (m.id == kCommandId)
            holding[0x4806] = 0x4000;  // Map position Open: a breaker's Opened
    }
    FieldBench bench(s);
    Import(bench);
    ASSERT_TRUE(ModuleSets.ReadValuesOnce(bench.SlavePath()));
    TModule* inputs = ById(kInputsId);
    TModule* outputs = ById(kOutputsId);
    ASSERT_TRUE(inputs && outputs);
    ASSERT_EQ(V(inputs, "Options 1").Descriptor->Register, 0x1001);
    ASSERT_EQ(V(outputs, "Map position 2").Descriptor->Register, 0x1105);
    ShellPages.ShowLinks(true);
    ASSERT_TRUE(Listed(4));
    TModulesLink* moved = LinkOf(inputs);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->TriggerEntity, 1);
    EXPECT_EQ(moved->Alarm, 1) << "as input 1's options hold it";
    ASSERT_TRUE(ClickPart(RowOf(moved), "editbutton"));
    ASSERT_TRUE(gui::WaitFor([&] { return MainForm->CurrentPage == LinkConfigForm; }));
    TLinkConfigForm* editor = LinkConfigForm;
    TvgCustomScene& scene = *editor->vgScene;
    EXPECT_TRUE(Drive(editor).AlarmCheckBox->IsChecked());
    ASSERT_TRUE(Pick(scene, "TriggerEntityComboBox", IndexOfCode(Drive(editor).TriggerEntityComboBox, 3)));
    if (!Drive(editor).AlarmCheckBox->IsChecked()) {
        ASSERT_TRUE(gui::ClickObject(scene, "AlarmCheckBox"));
    }
    ASSERT_TRUE(Drive(editor).SaveButton->Enabled());
    ASSERT_TRUE(gui::ClickObject(scene, "SaveButton"));
    gui::WaitFor([&] { return BusyDepth() == 0; }, 30000);
    EXPECT_EQ(pageframe::Hint(*editor), "Link saved");
    fieldsim::FieldSimulator& sim = bench.Simulator();
    const std::vector<uint16_t> options = Holding(sim, inputs->GroupAddress(), 0x1001, 7);
    ASSERT_EQ(options.size(), 7u);
    EXPECT_EQ(options[0], 0x10) << "input 1: alarm and link bits off";
    EXPECT_EQ(options[6] & 0x32, 0x32) << "input 3: linked, alarm";
    EXPECT_EQ(Holding(sim, outputs->GroupAddress(), 0x1100, 1),
              std::vector<uint16_t>{V(inputs, "Input 3").Descriptor->Register});
    Picture("link-editor-alarm-moved.png");

    // The row whose trigger the project lacks: deleted, it stays gone after the page reads the field,
    // and the action module maps nothing any more.
    ASSERT_TRUE(gui::ClickObject(scene, "BackButton"));
    ASSERT_TRUE(Listed(4));
    TModule* command = ById(kCommandId);
    ASSERT_NE(command, nullptr);
    auto brokenLink = [&]() -> TModulesLink* {
        for (const auto& l : ModuleSets.Links)
            if (l->Action == command)
                return l.get();
        return nullptr;
    };
    ASSERT_NE(brokenLink(), nullptr);
    TvgObject* row = RowOf(brokenLink());
    EXPECT_EQ(Part(row, "textkoleft"), "Broken or misconfigured module");
    EXPECT_EQ(Part(row, "nameright"), command->Set->Name + ": " + command->DisplayName());
    Picture("links-page-broken-row.png");
    std::string message;
    YesThenOkInto(message);
    ASSERT_TRUE(ClickPart(row, "deletebutton"));
    EXPECT_TRUE(
        gui::WaitFor([&] { return !HasPair(sim.Links(), kCommandId, kGoneId + 2) && BusyDepth() == 0; }, 30000));
    ASSERT_TRUE(Listed(3));
    EXPECT_EQ(message, "");
    EXPECT_EQ(pageframe::Hint(*LinksForm), "Module link deleted");
    EXPECT_EQ(brokenLink(), nullptr);
    EXPECT_EQ(Holding(sim, command->GroupAddress(), V(command, "Map position Open").Descriptor->Register, 1),
              std::vector<uint16_t>{0x8000});

    // The row whose two modules are both gone from the bus: nothing to reset, the unlink names the
    // field's two ids, and the Interface's table drops the record, so the row stays gone when the
    // page is shown again.
    auto orphan = [&]() -> TModulesLink* {
        for (const auto& l : ModuleSets.Links)
            if (!l->Trigger && !l->Action)
                return l.get();
        return nullptr;
    };
    ASSERT_NE(orphan(), nullptr);
    row = RowOf(orphan());
    EXPECT_EQ(Part(row, "textkoleft"), "Broken or misconfigured module");
    EXPECT_EQ(Part(row, "textkoright"), "Broken or misconfigured module");
    sim.ClearLog();
    message.clear();
    YesThenOkInto(message);
    ASSERT_TRUE(ClickPart(row, "deletebutton"));
    EXPECT_TRUE(gui::WaitFor([&] { return !HasPair(sim.Links(), kGoneId, kGoneId + 1) && BusyDepth() == 0; }, 30000))
        << "the field still holds the record";
    ASSERT_TRUE(Listed(2));
    EXPECT_EQ(message, "");
    EXPECT_EQ(pageframe::Hint(*LinksForm), "Module link deleted");
    int unlinks = 0, writes = 0;
    for (const auto& r : sim.Log()) {
        if (r.innerFunction == 0x67 && r.innerSub == 0x34 && r.broadcast && r.request.size() >= 12 &&
            r.request[11] == 0x11)
            ++unlinks;
        if (r.function == 6 || r.function == 16 || r.function == 5 || r.function == 15)
            ++writes;
    }
    EXPECT_EQ(unlinks, 1) << "one unlink by broadcast";
    EXPECT_EQ(writes, 0) << "no module to reset";
    ASSERT_TRUE(gui::ClickObject(*LinksForm->vgScene, "RefreshButton"));
    ASSERT_TRUE(Listed(2));
    EXPECT_EQ(orphan(), nullptr);
    Picture("links-page-orphan-deleted.png");
}

}  // namespace
