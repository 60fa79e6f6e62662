// The default style of the expander, popup box, image control, state button, Hud window and
// message popups: it reads whole with every part, and pictures drawn with it look as before.
// JEK_UPDATE_REFERENCES=1 writes the reference pictures anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "Clock.h"
#include "ControlsSupport.h"
#include "FakeTimerQueue.h"
#include "vg_animation.h"
#include "vg_expander.h"
#include "vg_filter_pixbuf.h"
#include "vg_grid.h"
#include "vg_imagecontrol.h"
#include "vg_messagepopup.h"
#include "vg_popupbox.h"
#include "vg_registration.h"
#include "vg_statebutton.h"
#include "vg_streams.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"
#include "vg_windows.h"

namespace {

// The built-in default style read anew while it lives.
class DefaultStyleScope {
public:
    // Setting the source again is what matters, not its value, which stays the same: it makes the
    // style be read anew. Build the scope in the test body, after SetUp has registered the
    // controls, so that the reader knows their classes.
    DefaultStyleScope()
    {
        vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
    }
    ~DefaultStyleScope()
    {
        // Resets once more, so that a later test does not go on with the tree read here.
        vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
    }
};

const std::filesystem::path Pictures = std::filesystem::path(JEK_FIXTURES) / "pictures";

// Runs its tests on a fake clock: an animation stands still until a test calls queue.Advance,
// which makes the pictures repeatable.
class StylePictures : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // Goes before the new defaults are set, since an animation clock left by an earlier test
        // would still run on another queue.
        vgFreeAniThread();
        SetDefaultClock(&clock);
        SetDefaultTimerQueue(&queue);
        vgRegisterControls();
    }
    void TearDown() override
    {
        // The animation clock goes while the fake queue is still installed. The defaults are
        // cleared after it because clock and queue are members and die with the fixture.
        vgFreeAniThread();
        SetDefaultTimerQueue(nullptr);
        SetDefaultClock(nullptr);
        SceneFixture::TearDown();
    }
    // Saves the picture as an artefact and compares it with its reference.
    void Compare(const TvgBitmap& Picture, const std::string& Name)
    {
        const auto artefact = TempDir() / Name;
        // Saved before the comparison, so a failed run leaves a picture to look at. ASSERT_TRUE
        // leaves only this function; the calling test goes on.
        ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(artefact.string(), const_cast<TvgBitmap&>(Picture), ""));
        const std::string reference = (Pictures / Name).string();
        const char* update = std::getenv("JEK_UPDATE_REFERENCES");
        // Only the first character counts: "1" and "10" both rewrite the reference, "true" does
        // not. A rewriting run returns before the comparison, so it says nothing about the look.
        if (update && *update == '1') {
            ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(reference, const_cast<TvgBitmap&>(Picture), ""));
            return;
        }
        TvgBitmap expected;
        ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
        EXPECT_TRUE(Matches(Picture, expected)) << "see " << artefact;
    }
    // A small picture of our own: a sky, a sun and a hill.
    static std::unique_ptr<TvgBitmap> Landscape(int W, int H)
    {
        auto b = std::make_unique<TvgBitmap>(W, H);
        TvgCanvas* c = b->GetCanvas();
        // Without a canvas or a scene the bitmap is returned undrawn, never null, so callers may
        // dereference the result.
        if (!c || !c->BeginScene())
            return b;
        c->Clear(0xFF9CC7EE);
        c->Fill().SetStyle(vgBrushSolid);
        c->Fill().SetSolidColor(0xFFF2C230);
        // The height is taken from W as well, which keeps the sun round: at 160 x 100 it spans
        // 99.2 to 131.2 across and 15 to 47 down, 32 each way.
        c->FillEllipse(vgRect(W * 0.62f, H * 0.15f, W * 0.82f, H * 0.15f + W * 0.2f), 1);
        c->Fill().SetSolidColor(0xFF3E8E4F);
        // The ellipse reaches past three edges, so only its top shows as the hill: at 160 x 100 it
        // runs from -48 to 208 across and from 55 to 160 down.
        c->FillEllipse(vgRect(-W * 0.3f, H * 0.55f, W * 1.3f, H * 1.6f), 1);
        c->EndScene();
        return b;
    }
    // Must stay declared before the queue, which is constructed from it.
    FakeClock clock{1000};
    FakeTimerQueue queue{clock};
};

// Searches depth first and tests the object itself before its children, so the first match in
// child order wins. Null when no object has the name; O itself must not be null.
TvgObject* FindNamed(TvgObject* O, const std::string& Name)
{
    if (O->Name() == Name)
        return O;
    for (int i = 0; i < O->ChildrenCount(); ++i)
        if (TvgObject* f = FindNamed(O->GetChild(i), Name))
            return f;
    return nullptr;
}

template <class T>
T* Named(TvgObject* Root, const char* Name)
{
    // A missing name and an object of another class both end as null here, and the failure is
    // reported under the name.
    auto* found = dynamic_cast<T*>(FindNamed(Root, Name));
    EXPECT_NE(found, nullptr) << Name;
    return found;
}

// Every object of the tree the text made, depth first (what controls in it build for themselves,
// such as a header's filler item and its grips, is not counted).
size_t Count(TvgObject* O)
{
    // The owner tells built items from read ones, and returning 0 cuts off everything beneath such
    // an item too.
    if (dynamic_cast<TvgHeader*>(O->Owner()) || dynamic_cast<TvgHeaderItem*>(O->Owner()))
        return 0;
    size_t n = 1;
    for (int i = 0; i < O->ChildrenCount(); ++i)
        n += Count(O->GetChild(i));
    return n;
}

}  // namespace

TEST_F(StylePictures, DefaultStyleReadsWholeWithTheseStyles)
{
    DefaultStyleScope fresh;
    TvgObject* root = LoadDefaultStyleRoot();
    ASSERT_NE(root, nullptr) << DefaultStyleError();
    const std::string& text = vgDefaultStyleText();
    size_t objects = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t word = line.find_first_not_of(' ');
        // Counts the lines whose first word is "object", whatever their indent. The npos test has
        // to come first, as compare throws when the position lies beyond the end of the line.
        objects += word != std::string::npos && line.compare(word, 7, "object ") == 0;
    }
    EXPECT_EQ(Count(root), objects);  // with the controls registered nothing is skipped
    struct {
        const char* style;
        // Names looked up inside the style; an empty list checks only that the style itself is
        // there.
        std::vector<const char*> parts;
    } const styles[] = {
        {"expanderstyle", {"button", "checkbox", "text"}},
        {"expanderbuttonstyle", {}},
        {"popupboxstyle", {"text", "focusring"}},
        {"hudpopupboxstyle", {"text", "focusring"}},
        {"imagecontrolstyle", {"image", "focusring"}},
        {"hudwindowstyle", {"back", "stroke", "caption", "close", "text", "sizegrip"}},
        {"messagepopupstyle", {}},
        {"iconwarning", {}},
        {"iconerror", {}},
        {"iconinformation", {}},
        {"iconconfirmation", {}},
    };
    for (const auto& k : styles) {
        TvgObject* s = root->FindResource(k.style);
        ASSERT_NE(s, nullptr) << k.style;
        for (const char* part : k.parts)
            EXPECT_NE(s->FindResource(part), nullptr) << k.style << "." << part;
    }
    // Found by class name, the layer window by its parent's.
    for (TvgControl* c : std::initializer_list<TvgControl*>{new TvgExpander(nullptr), new TvgPopupBox(nullptr),
                                                            new TvgHudPopupBox(nullptr), new TvgImageControl(nullptr),
                                                            new TvgHudWindow(nullptr), new TvgLayerWindow(nullptr),
                                                            new TvgMessagePopup(nullptr)}) {
        // These controls have no owner, no parent and no style name set, so a link can only come
        // from the lookup by class.
        c->ApplyResource();
        EXPECT_NE(c->ResourceLink(), nullptr) << c->ClassName();
        delete c;
    }
}

TEST_F(StylePictures, GalleryLooksAsBefore)
{
    DefaultStyleScope fresh;
    TFileStream file((std::filesystem::path(JEK_FIXTURES) / "scenes" / "panels-popups-gallery.vg").string(),
                     TFileStream::fmOpenRead);
    const TBytes bytes = file.ReadRest();
    // Declared before the scene, so on leaving the test the scene is destroyed first and the root
    // outlives it.
    auto owner = std::make_unique<TvgBackground>(nullptr);
    TvgBackground* root = owner.get();
    TComponentReader reader;
    // Reads into the existing root, which takes its size from the file; the scene below is sized
    // from it and so has to come later.
    reader.ReadInto(TextToStreamObject(std::string(bytes.begin(), bytes.end())), *root);
    ControlScene scene(nullptr, int(root->Width()), int(root->Height()));
    scene.SetRoot(root);

    auto* groups = Named<TvgExpander>(root, "Groups");
    EXPECT_TRUE(groups->IsExpanded());
    EXPECT_EQ(groups->Content()->ChildrenCount(), 2);  // the text and the box went into the content
    auto* alarms = Named<TvgExpander>(root, "Alarms");
    EXPECT_FALSE(alarms->IsExpanded());
    EXPECT_EQ(alarms->Content()->Height(), 105);  // what it unfolds to
    EXPECT_EQ(Named<TvgPopupBox>(root, "Day")->Text(), "Tuesday");
    // The landscape is a temporary that is gone at the end of this statement.
    Named<TvgImageControl>(root, "Picture")->SetBitmap(*Landscape(160, 100));
    Named<TvgBitmapStateButton>(root, "State")->Bitmap().Assign(*Landscape(40, 40));

    scene.PaintAll();  // styles applied lazily, as a window's first paint does
    // Hover and focus come after the first paint because the styles that show them are applied
    // there.
    Named<TvgPopupBox>(root, "Hovered")->MouseEnter();
    Named<TvgPopupBox>(root, "Focused")->SetFocus();
    queue.Advance(400);  // every state animation has ended
    scene.PaintAll(0xFFF4F6F8);
    Compare(*scene.bitmap, "panels-popups-gallery.png");

    // Unfolded only after the picture is taken, as it changes the layout. The full height of 130
    // is the content's 105 plus 25 for the rest of the control.
    alarms->SetIsExpanded(true);
    EXPECT_EQ(alarms->Height(), 130);
}

TEST_F(StylePictures, MessagePopupsOfEveryKindLookAsBefore)
{
    DefaultStyleScope fresh;
    struct Case {
        const char* name;
        TvgMessageType type;
        TvgMessageButtons buttons;
        const char* title;
        const char* text;
    } const cases[] = {
        {"warning", vgMessageWarning, vgMessageButtons({vgButtonYes, vgButtonNo}), "Write to the field?",
         "The installation's 12 modules get the new parameters."},
        {"error", vgMessageError, vgMessageButtons({vgButtonOK}), "No answer",
         "The Interface did not answer on /dev/ttyACM0."},
        {"information", vgMessageInformation, vgMessageButtons({vgButtonOK}), "Done", "All modules were read."},
        {"confirmation", vgMessageConfirmation, vgMessageButtons({vgButtonYes, vgButtonNo, vgButtonCancel}),
         "Save the project?", "There are changes that have not been saved."},
        {"custom", vgMessageCustom, vgMessageButtons({vgButtonOK, vgButtonHelp}), "About",
         "A custom message without an icon."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlScene scene(nullptr, 520, 170);
        // Declared after the scene, so the root is destroyed before it at the end of each round.
        TvgBackground root(nullptr);
        root.SetBounds(0, 0, 520, 170);
        scene.SetRoot(&root);
        root.ApplyResource();
        TvgMessagePopup* p =
            BuildMessagePopup(nullptr, c.title, c.text, c.type, c.buttons, nullptr, nullptr, nullptr, nullptr);
        root.AddObject(p);
        p->SetPosition({10, 8});
        p->Realign();
        // The first paint applies the styles; the second, after 300 ms of fake time, gives the
        // picture that is compared.
        scene.PaintAll();
        queue.Advance(300);
        scene.PaintAll();
        Compare(*scene.bitmap, std::string("message-popup-") + c.name + ".png");
        // Reached even when Compare fails, and done while the root, its parent, still stands.
        delete p;
    }
}
