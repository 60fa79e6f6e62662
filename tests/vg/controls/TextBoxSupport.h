#pragma once
// Shared by the editor tests: a windowless scene with the default style, a box in it, and the key
// and character entry points as the scene window calls them.
#include <memory>
#include <string>

#include "ControlsSupport.h"
#include "vg_buttons.h"
#include "vg_textbox.h"

class EditorFixture : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgRegisterTextBoxClasses();
        // Read the default style again: an earlier test of the process may have read it before
        // the classes of the editors' styles were known.
        vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
        scene = std::make_unique<ControlScene>(nullptr, 320, 240);
        root = std::make_unique<TvgBackground>(nullptr);
        root->SetBounds(0, 0, 320, 240);
        scene->SetRoot(root.get());
        vgSetClipboardProcs({});
        vgSetClipboardText("");
    }
    void TearDown() override
    {
        vgSetTextMenuProc(nullptr);
        // The focused box commits while the scene goes; the tests' handlers are gone by then.
        for (int i = 0; i < root->ChildrenCount(); ++i)
            if (auto* box = dynamic_cast<TvgCustomTextBox*>(root->GetChild(i)))
                box->OnChange = box->OnTyping = box->OnChangeTracking = nullptr;
        root.reset();
        scene.reset();
        SceneFixture::TearDown();
    }

    template <class T>
    T* Add(float X, float Y, float W, float H)
    {
        auto* box = new T(root.get());
        box->SetBounds(X, Y, W, H);
        root->AddObject(box);
        box->ApplyResource();
        return box;
    }

    static void Key(TvgVisualObject* O, uint16_t Vk, TShiftState Shift = 0)
    {
        char32_t c = 0;
        O->KeyDown(Vk, c, Shift);
    }
    static void Char(TvgVisualObject* O, char32_t C, TShiftState Shift = 0)
    {
        uint16_t k = 0;
        O->KeyDown(k, C, Shift);
    }
    static void Type(TvgVisualObject* O, const std::u32string& S)
    {
        for (char32_t c : S)
            Char(O, c);
    }

    std::unique_ptr<ControlScene> scene;
    std::unique_ptr<TvgBackground> root;
};
