/*
 * Tests the file dialog at two levels. The model tests set a folder and a filter directly, then
 * check the listings and the verdict Choose gives on a typed name. The panel tests drive the
 * dialog built on that model through the handlers of its rows, its filter box, Accept and
 * AnswerReplace. Both work on a small folder tree that MakeTree lays out on disk and that is
 * deleted after the test. The panel tests also run on a fake clock and timer queue, which are
 * installed before the dialog is made.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Clock.h"
#include "FakeTimerQueue.h"
#include "Folders.h"
#include "TextBoxSupport.h"
#include "vg_animation.h"
#include "vg_combo.h"
#include "vg_combos.h"
#include "vg_filedialog.h"
#include "vg_filter_pixbuf.h"
#include "vg_scrollbox.h"
#include "vg_scrollclasses.h"
#include "vg_text_controls.h"

namespace fs = std::filesystem;

namespace {

// A folder of the test's own (tests run side by side), with a fixed path, so the picture shows
// the same path on every machine.
fs::path MakeTree()
{
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const fs::path d =
        fs::temp_directory_path() / (test == "LooksAsBefore" ? "jek-filedialog" : "jek-filedialog-" + test);
    // Clears what a run that was broken off may have left, since an extra file would change the
    // listings and counts the tests expect.
    fs::remove_all(d);
    fs::create_directories(d / "Plans");
    fs::create_directories(d / "attic");
    // The names mix upper and lower case to show that sorting and patterns disregard it, and one
    // starts with a dot to be left out of listings. Each stream is a temporary, closed at the end
    // of its statement, so the files are complete when the function returns.
    for (const char* f : {"kitchen.png", "Garden.JPG", "notes.txt", "hall.png", ".hidden.png"})
        std::ofstream(d / f) << "x";
    return d;
}

// Deletes the tree when the test's scope ends, which includes the early return of a failed ASSERT.
struct Cleanup {
    fs::path Dir;
    ~Cleanup() { fs::remove_all(Dir); }
};

TEST(FileDialogModel, FiltersAndListings)
{
    const fs::path d = MakeTree();
    const Cleanup cleanup{d};
    TvgFileDialogModel m;
    // Captions and pattern lists alternate, parted by bars, and a semicolon parts the patterns
    // within a list. These four parts make two filters.
    m.SetFilter("Pictures|*.png;*.jpg|All files|*");
    ASSERT_EQ(m.Filters().size(), 2u);
    EXPECT_EQ(m.Filters()[0].Patterns, (std::vector<std::string>{"*.png", "*.jpg"}));
    std::string error;
    // The slash at the end is dropped: Folder() below gives the path without it.
    ASSERT_TRUE(m.SetFolder(d.string() + "/", error)) << error;
    EXPECT_EQ(m.Folder(), d.string());
    // The way up comes first, then the folders sorted without regard to case: by plain character
    // codes "Plans" would come before "attic".
    EXPECT_EQ(m.Folders(), (std::vector<std::string>{"..", "attic", "Plans"}));
    EXPECT_EQ(m.Files(), (std::vector<std::string>{"Garden.JPG", "hall.png", "kitchen.png"}));
    m.SetFilterIndex(1);
    EXPECT_EQ(m.Files().size(), 4u);  // hidden files stay hidden
    // An index past the last filter is ignored, so the choice stays at 1.
    m.SetFilterIndex(9);
    EXPECT_EQ(m.FilterIndex(), 1);

    struct Case {
        const char* Filter;
        size_t Count;
    };
    // An empty text still gives one filter, and so does a pattern list without a caption. In the
    // last case the caption B has no patterns after it and adds no filter.
    for (const Case& c : {Case{"", 1}, Case{"*.png;*.jpg", 1}, Case{"A|*.a|B|*.b", 2}, Case{"A|*.a|B", 1}}) {
        m.SetFilter(c.Filter);
        EXPECT_EQ(m.Filters().size(), c.Count) << c.Filter;
    }
}

TEST(FileDialogModel, UnreadableFolderKeepsTheCurrentOne)
{
    const fs::path d = MakeTree();
    const Cleanup cleanup{d};
    TvgFileDialogModel m;
    std::string error;
    ASSERT_TRUE(m.SetFolder(d.string(), error));
    // One path does not exist and the other is a file. Both must give an error and leave the
    // folder and its listing as they were.
    for (const fs::path& bad : {d / "missing", d / "notes.txt"}) {
        EXPECT_FALSE(m.SetFolder(bad.string(), error));
        EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
        EXPECT_EQ(m.Folder(), d.string());
        EXPECT_FALSE(m.Files().empty());
    }
    EXPECT_TRUE(m.SetFolder("/", error));
    // Emptiness is tested first, so the first entry is read only when there is one.
    EXPECT_EQ(m.Folders().empty() || m.Folders()[0] != "..", true);  // no way up from the root
}

TEST(FileDialogModel, ChoicesOpenAndSave)
{
    const fs::path d = MakeTree();
    const Cleanup cleanup{d};
    TvgFileDialogModel m;
    std::string error;
    ASSERT_TRUE(m.SetFolder(d.string(), error));
    struct Case {
        TvgFileDialogKind Kind;
        const char* Name;
        TvgFileDialogModel::TChoice Choice;
        const char* InMessage;
        const char* DefaultExt = "";
        const char* File = nullptr;  // nullptr: the name as typed
    };
    // Each row gives a typed name and the verdict on it, with part of the message expected. The
    // default type is added only when saving, and only to a name that has no type and is no
    // folder: "hall" becomes "hall.png", while "memo.txt" and "Plans" stay as typed. When opening,
    // "hall" is looked for as it is and refused.
    const Case cases[] = {
        {vgFileOpen, "hall.png", TvgFileDialogModel::chChosen, ""},
        {vgFileOpen, "gone.png", TvgFileDialogModel::chRefused, "does not exist"},
        {vgFileOpen, "Plans", TvgFileDialogModel::chFolder, ""},  // opened, as a double click does
        {vgFileOpen, "  ", TvgFileDialogModel::chRefused, "Type a file name"},
        {vgFileSave, "new.png", TvgFileDialogModel::chChosen, ""},
        {vgFileSave, "hall.png", TvgFileDialogModel::chAskReplace, "already exists"},
        {vgFileSave, "nowhere/new.png", TvgFileDialogModel::chRefused, "cannot be written"},
        // A save without a type takes the default one before the question about replacing.
        {vgFileSave, "hall", TvgFileDialogModel::chAskReplace, "already exists", "png", "hall.png"},
        {vgFileSave, "fresh", TvgFileDialogModel::chChosen, "", "png", "fresh.png"},
        {vgFileSave, "memo.txt", TvgFileDialogModel::chChosen, "", "png"},
        {vgFileSave, "Plans", TvgFileDialogModel::chFolder, "", "png"},
        {vgFileOpen, "hall", TvgFileDialogModel::chRefused, "does not exist", "png"},
    };
    // One model serves all rows, so kind and default type are set anew each time. Choose reports a
    // folder without moving into it: the rows after "Plans" still expect paths under the same
    // folder.
    for (const Case& c : cases) {
        m.Kind = c.Kind;
        m.DefaultExt = c.DefaultExt;
        std::string file, message;
        EXPECT_EQ(m.Choose(c.Name, file, message), c.Choice) << c.Name;
        // An empty text is found in every string, so rows with an empty InMessage check nothing
        // about the message.
        EXPECT_NE(message.find(c.InMessage), std::string::npos) << message;
        if (c.Choice != TvgFileDialogModel::chRefused) {
            EXPECT_EQ(file, (d / (c.File ? c.File : c.Name)).string()) << c.Name;
        }
    }
}

// Puts a dialog of 560 by 380 into the editor fixture's root, over a fresh tree and with time
// under the test's control.
class FileDialogPanel : public EditorFixture {
protected:
    void SetUp() override
    {
        // The animation thread is freed before the fake clock and queue go in, and again in
        // TearDown before they are taken out, so that no animation carries over from one clock to
        // the other. The fakes are members and must not stay installed once the fixture is
        // destroyed.
        vgFreeAniThread();
        SetDefaultClock(&clock);
        SetDefaultTimerQueue(&queue);
        vgRegisterComboClasses();
        vgRegisterScrollControlClasses();
        vgRegisterControlClasses();
        EditorFixture::SetUp();
        // Every place present, whatever the machine knows: the picture shows their captions.
        SetFolderOverride(FolderKind::Documents, fs::temp_directory_path().string());
        // The last argument of setenv below is 0, so a HOME that is already set is kept and only a
        // missing one is filled in.
        SetFolderOverride(FolderKind::LocalAppData, fs::temp_directory_path().string());
        ::setenv("HOME", fs::temp_directory_path().c_str(), 0);
        dir = MakeTree();
        dialog = new TvgFileDialog(root.get());
        dialog->SetBounds(0, 0, 560, 380);
        root->AddObject(dialog);
    }
    void TearDown() override
    {
        // The base fixture is torn down first, while the folder overrides, the tree and the fake
        // clock are still in place.
        EditorFixture::TearDown();
        ClearFolderOverrides();
        fs::remove_all(dir);
        vgFreeAniThread();
        SetDefaultTimerQueue(nullptr);
        SetDefaultClock(nullptr);
    }
    // A control by name, or a list row by the text it shows ("File:hall.png").
    TvgObject* Named(const std::string& Name)
    {
        // With a colon, the part before it must begin the control's name and the part after it
        // must equal its TagString: "File:hall.png" finds a control named "File..." whose
        // TagString is "hall.png". Without one, the whole name must match.
        const size_t colon = Name.find(':');
        // A std::function, because the lambda calls itself. It goes depth first and returns the
        // first match, or null when there is none, which the tests also use to show that a row is
        // absent.
        std::function<TvgObject*(TvgObject*)> find = [&](TvgObject* o) -> TvgObject* {
            if (colon == std::string::npos
                    ? o->Name() == Name
                    : o->Name().rfind(Name.substr(0, colon), 0) == 0 && o->TagString == Name.substr(colon + 1))
                return o;
            for (int i = 0; i < o->ChildrenCount(); ++i)
                if (TvgObject* r = find(o->GetChild(i)))
                    return r;
            return nullptr;
        };
        return find(dialog);
    }
    // Declared before the queue, which is built on it: members are made in the order of their
    // declaration and destroyed in reverse.
    FakeClock clock{1000};
    FakeTimerQueue queue{clock};
    fs::path dir;
    TvgFileDialog* dialog = nullptr;
};

TEST_F(FileDialogPanel, SaveAsksBeforeReplacing)
{
    dialog->SetKind(vgFileSave);
    dialog->SetFilter("Pictures|*.png|All files|*");
    ASSERT_TRUE(dialog->OpenFolder(dir.string()));
    int done = 0;
    dialog->OnDone = [&] { ++done; };
    auto* row = dynamic_cast<TvgVisualObject*>(Named("File:hall.png"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Named("File:notes.txt"), nullptr);  // filtered out
    // The filter is picked from its list; the other filter lists what the first left out.
    auto* filter = dynamic_cast<TvgStringComboBox*>(Named("FilterBox"));
    ASSERT_NE(filter, nullptr);
    filter->SetItemIndex(1);
    EXPECT_NE(Named("File:notes.txt"), nullptr);
    filter->SetItemIndex(0);
    EXPECT_EQ(Named("File:notes.txt"), nullptr);
    // Looked up again because the filter changes above listed the files anew, and the earlier
    // pointer may belong to a row that is gone.
    row = dynamic_cast<TvgVisualObject*>(Named("File:hall.png"));
    ASSERT_NE(row, nullptr);
    // A single click only puts the name into the box; it takes Accept to choose the file.
    row->OnClick(row);
    EXPECT_EQ(dialog->NameBox()->Text(), "hall.png");
    dialog->Accept();
    EXPECT_TRUE(dialog->Asking());
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(dynamic_cast<TvgVisualObject*>(Named("ReplaceYes"))->Visible());
    dialog->AnswerReplace(false);  // no: nothing chosen, the dialog goes on
    EXPECT_FALSE(dialog->Asking());
    EXPECT_EQ(done, 0);
    // The refusal left the name in the box and the file on disk, so accepting again brings the
    // same question, this time answered with yes. Only then does OnDone run, once.
    dialog->Accept();
    dialog->AnswerReplace(true);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(dialog->Result().Confirmed);
    EXPECT_EQ(dialog->Result().FileName, (dir / "hall.png").string());
}

TEST_F(FileDialogPanel, FoldersOpenAndBadOnesLeaveItUsable)
{
    dialog->SetFilter("*.png");
    ASSERT_TRUE(dialog->OpenFolder(dir.string()));
    // Folder rows show more than the bare name: a slash at the end, and "(up)" after the two dots.
    auto* plans = dynamic_cast<TvgVisualObject*>(Named("Folder:Plans/"));
    ASSERT_NE(plans, nullptr);
    plans->OnDblClick(plans);
    EXPECT_EQ(dialog->Model().Folder(), (dir / "Plans").string());
    auto* up = dynamic_cast<TvgVisualObject*>(Named("Folder:.. (up)"));
    ASSERT_NE(up, nullptr);
    up->OnDblClick(up);
    EXPECT_EQ(dialog->Model().Folder(), dir.string());
    EXPECT_FALSE(dialog->OpenFolder((dir / "missing").string()));
    EXPECT_NE(dialog->Message().find("cannot be read"), std::string::npos);
    EXPECT_EQ(dialog->Model().Folder(), dir.string());
    // The failed OpenFolder must leave the dialog working, so a name that does not exist and then
    // a real file are tried in the same one.
    dialog->SetFileName("gone.png");
    dialog->Accept();
    EXPECT_FALSE(dialog->Done());
    EXPECT_NE(dialog->Message().find("does not exist"), std::string::npos);
    auto* kitchen = dynamic_cast<TvgVisualObject*>(Named("File:kitchen.png"));
    ASSERT_NE(kitchen, nullptr);
    kitchen->OnDblClick(kitchen);  // a double click opens at once
    EXPECT_TRUE(dialog->Done());
    EXPECT_EQ(dialog->Result().FileName, (dir / "kitchen.png").string());
}

TEST_F(FileDialogPanel, LooksAsBefore)
{
    // Replaces the fixture's scene with one exactly as large as the dialog, so the picture holds
    // nothing else.
    scene = std::make_unique<ControlScene>(nullptr, 560, 380);
    scene->SetRoot(root.get());
    root->SetBounds(0, 0, 560, 380);
    dialog->SetKind(vgFileSave);
    dialog->SetFilter("Pictures|*.png;*.jpg|All files|*");
    ASSERT_TRUE(dialog->OpenFolder(dir.string()));
    dialog->SetFileName("hall.png");
    dialog->Accept();  // asks before replacing
    // Moves the fake time on instead of waiting, so each run paints the same moment.
    queue.Advance(200);
    scene->PaintAll();
    const auto artefact = TempDir() / "file-dialog.png";
    ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(artefact.string(), *scene->bitmap, ""));
    const std::string reference = (fs::path(JEK_FIXTURES) / "pictures" / "file-dialog.png").string();
    const char* update = std::getenv("JEK_UPDATE_REFERENCES");
    if (update && *update == '1') {
        ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(reference, *scene->bitmap, ""));
        return;
    }
    TvgBitmap expected;
    // A missing reference fails the test; it is written only when an update is asked for.
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
    EXPECT_TRUE(Matches(*scene->bitmap, expected)) << "see " << artefact;
}

}  // namespace
