// A held key through the scene's key routing, as the window hands it on: the press, the keyboard's
// repeats, each with the character it types, and the release. What acts (a button, a menu entry, a
// check box, a tile, a default or cancel button) acts once; an editor keeps its repeats.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../scene/TestScene.h"
#include "EventLoop.h"
#include "Window.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_form.h"
#include "vg_memo.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

namespace {

constexpr int kRepeats = 20;  // about a second of the keyboard's repeat after its delay

class HeldKeys : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgRegisterSceneWindowClasses();
        vgRegisterControlClasses();
        vgRegisterTextBoxClasses();
        vgRegisterMemoClasses();
        vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
        TEventLoop::Instance();
        form = std::make_unique<TvgForm>(nullptr);
        form->SetBounds(0, 0, 400, 300);
        scene = new TvgScene(form.get());
        scene->CreateEmbedded(400, 300, [](TPersistent*) {});
        root = new TvgBackground(form.get());
        root->SetBounds(0, 0, 400, 300);
        scene->AddObject(root);
    }
    void TearDown() override
    {
        form.reset();
        TEventLoop::Shutdown();
        SceneFixture::TearDown();
    }
    template <class T>
    T* Add(float Y)
    {
        auto* o = new T(form.get());
        o->SetBounds(10, Y, 120, 22);
        root->AddObject(o);
        return o;
    }
    // Down, the repeats and up, each down and repeat followed by the character the window makes of
    // it (Space types a blank, Enter and Esc their control characters).
    void Hold(uint16_t key)
    {
        const char32_t typed = key == vk::Space ? U' ' : char32_t(key);
        for (int i = 0; i <= kRepeats; ++i) {
            uint16_t k = key;
            char32_t c = 0;
            if (i == 0)
                scene->KeyDown(k, c, 0);
            else
                scene->KeyRepeat(k, c, 0);
            scene->CharTyped(typed, 0);
        }
        uint16_t k = key;
        char32_t c = 0;
        scene->KeyUp(k, c, 0);
    }

    std::unique_ptr<TvgForm> form;
    TvgScene* scene = nullptr;
    TvgBackground* root = nullptr;
};

// Each row builds its control (focused, or for a default or cancel button the focus elsewhere) and
// counts what it does: clicks, changes, or the runs of a handler that acts on the key.
TEST_F(HeldKeys, EveryControlThatActsActsOncePerPress)
{
    using TMake = std::function<void(int& acts)>;
    const auto clicks = [](TvgVisualObject* o, int& acts) { o->OnClick = [&acts](TPersistent*) { ++acts; }; };
    // A key handler of the application's kind: Enter or Space on the focused control does its work.
    const auto actsOnKey = [](TvgVisualObject* o, int& acts) {
        o->OnKeyDown = [&acts](TPersistent*, uint16_t& k, char32_t&, TShiftState) {
            if (k == vk::Return || k == vk::Space) {
                ++acts;
                k = 0;
            }
        };
    };
    struct Row {
        const char* control;
        std::vector<uint16_t> keys;
        TMake make;
    };
    const Row rows[] = {
        {"button",
         {vk::Return, vk::Space},
         [&](int& acts) {
             auto* b = Add<TvgButton>(10);
             clicks(b, acts);
             b->SetFocus();
         }},
        {"menu entry",
         {vk::Return, vk::Space},
         [&](int& acts) {
             auto* b = Add<TvgPathButton>(10);
             clicks(b, acts);
             b->SetFocus();
         }},
        {"round table button",
         {vk::Return, vk::Space},
         [&](int& acts) {
             auto* b = Add<TvgCircleButton>(10);
             clicks(b, acts);
             b->SetFocus();
         }},
        {"check box",
         {vk::Return, vk::Space},
         [&](int& acts) {
             auto* b = Add<TvgCheckBox>(10);
             b->OnChange = [&acts](TPersistent*) { ++acts; };
             b->SetFocus();
         }},
        {"check box that switches by its own handler",
         {vk::Return, vk::Space},
         [&](int& acts) {
             auto* b = Add<TvgCheckBox>(10);
             b->SetAutomatic(false);
             actsOnKey(b, acts);
             b->SetFocus();
         }},
        {"tile's radio button",
         {vk::Return, vk::Space},
         [&](int& acts) {
             auto* other = Add<TvgRadioButton>(40);
             other->SetIsChecked(true);
             // The tile's choice runs from its key handler; the radio button checks itself.
             auto* r = Add<TvgRadioButton>(10);
             r->OnKeyDown = [&acts](TPersistent*, uint16_t& k, char32_t&, TShiftState) {
                 acts += k == vk::Return || k == vk::Space;
             };
             r->SetFocus();
         }},
        {"help icon",
         {vk::Return, vk::Space},
         [&](int& acts) {
             auto* p = Add<TvgPanel>(10);
             p->SetCanFocused(true);
             actsOnKey(p, acts);
             p->SetFocus();
         }},
        {"default button, the focus on a box's text",
         {vk::Return},
         [&](int& acts) {
             auto* b = Add<TvgButton>(10);
             b->SetDefault(true);
             clicks(b, acts);
             Add<TvgTextBox>(40)->SetFocus();
         }},
        {"default button, nothing focused",
         {vk::Return},
         [&](int& acts) {
             auto* b = Add<TvgButton>(10);
             b->SetDefault(true);
             clicks(b, acts);
         }},
        {"cancel button",
         {vk::Escape},
         [&](int& acts) {
             auto* b = Add<TvgButton>(10);
             b->SetCancel(true);
             clicks(b, acts);
         }},
        // The click shows another sheet, whose first entry takes the keyboard: the repeats press
        // neither.
        {"button whose click focuses another",
         {vk::Return, vk::Space},
         [&](int& acts) {
             auto* next = Add<TvgPathButton>(40);
             clicks(next, acts);
             auto* b = Add<TvgPathButton>(10);
             b->OnClick = [&acts, next](TPersistent*) {
                 ++acts;
                 next->SetFocus();
             };
             b->SetFocus();
         }},
    };
    for (const Row& row : rows)
        for (uint16_t key : row.keys) {
            SCOPED_TRACE(std::string(row.control) + ", key " + std::to_string(key));
            scene->SetFocused(nullptr);
            int acts = 0;
            row.make(acts);
            Hold(key);
            EXPECT_EQ(acts, 1);
            while (root->ChildrenCount() > 0)
                delete root->GetChild(0);
        }
}

// Held keys keep repeating where people expect it: blanks typed, lines broken, moves by the arrows;
// an editor's repeats never reach the default button.
TEST_F(HeldKeys, EditorsAndArrowsKeepTheRepeats)
{
    auto* ok = Add<TvgButton>(200);
    ok->SetDefault(true);
    int okClicks = 0;
    ok->OnClick = [&](TPersistent*) { ++okClicks; };

    auto* box = Add<TvgTextBox>(10);
    box->SetFocus();
    Hold(vk::Space);
    EXPECT_EQ(box->Text(), std::string(kRepeats + 1, ' '));

    auto* memo = Add<TvgMemo>(40);
    memo->SetHeight(100);
    memo->SetFocus();
    Hold(vk::Return);
    EXPECT_EQ(memo->Lines().Count(), kRepeats + 2);
    EXPECT_EQ(okClicks, 0);

    // A focused box commits on Enter and the default button answers it, once.
    box->SetFocus();
    Hold(vk::Return);
    EXPECT_EQ(okClicks, 1);

    int downs = 0;
    auto* list = Add<TvgPanel>(150);
    list->SetCanFocused(true);
    list->OnKeyDown = [&](TPersistent*, uint16_t& k, char32_t&, TShiftState) { downs += k == vk::Down; };
    list->SetFocus();
    Hold(vk::Down);
    EXPECT_EQ(downs, kRepeats + 1);
}

}  // namespace
