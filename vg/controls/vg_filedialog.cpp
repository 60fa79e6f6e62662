/*
 * Lists a folder, checks a typed name and returns the chosen file, either from a panel placed on a
 * page or from a modal window around that panel. The model reads the disk and holds the folder,
 * filters, places and texts; the panel keeps no listing of its own and rebuilds its rows from the
 * model after a change. Clicks, double clicks and keys end up in OpenFolder, PickFile or Accept,
 * and Accept acts on what the model's Choose decides. An answer goes through Finish, which stores
 * the result and then calls OnDone; the modal function uses that call to close its form. The
 * filter belongs before the first folder, because files are filtered while the folder is read.
 */
#include "vg_filedialog.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "EventLoop.h"
#include "Folders.h"
#include "TextCase.h"
#include "vg_brush.h"
#include "vg_buttons.h"
#include "vg_combo.h"
#include "vg_combos.h"
#include "vg_form.h"
#include "vg_popup.h"
#include "vg_registry.h"
#include "vg_scene.h"
#include "vg_scrollbox.h"
#include "vg_shapes.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

namespace {

// Empty pieces are kept, so "a||b" gives three pieces and an empty text gives one empty piece. The
// result therefore has at least one element, and SetFilter reads parts[0] without a check.
std::vector<std::string> Split(const std::string& S, char Sep) {
    std::vector<std::string> r;
    size_t b = 0;
    for (;;) {
        const size_t e = S.find(Sep, b);
        r.push_back(S.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) return r;
        b = e + 1;
    }
}

std::string Trim(std::string S) {
    while (!S.empty() && S.back() == ' ') S.pop_back();
    while (!S.empty() && S.front() == ' ') S.erase(S.begin());
    return S;
}

// Expects a path without a trailing slash: "/home/x" gives "/home", "/home" gives "/", while
// "/home/" would give "/home". SetFolder strips the slashes before the folder gets here.
std::string ParentFolder(const std::string& Folder) {
    const size_t p = Folder.find_last_of('/');
    if (p == std::string::npos || p == 0) return "/";
    return Folder.substr(0, p);
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined counts as no folder.
bool IsFolder(const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Orders by the first differing character after ASCII lowering; if there is none, the shorter name
// goes first. Names that differ only in case compare as equal, so their order among themselves is
// not fixed.
bool LessNoCase(const std::string& A, const std::string& B) {
    const size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        const char a = AsciiLower(A[i]), b = AsciiLower(B[i]);
        if (a != b) return a < b;
    }
    return A.size() < B.size();
}

// The text with "%1" and "%2" replaced (each once).
std::string Fill(std::string Text, const std::string& First, const std::string& Second = {}) {
    // "%2" goes first, so that a "%2" inside the inserted First is not taken for a placeholder.
    // For the same reason a "%1" found behind the place of "%2" is left alone, since it may come
    // from Second. A text that uses both must have "%1" before "%2".
    const size_t second = Text.find("%2");
    if (second != std::string::npos) Text.replace(second, 2, Second);
    if (const size_t first = Text.find("%1");
        first != std::string::npos && (second == std::string::npos || first < second))
        Text.replace(first, 2, First);
    return Text;
}

}  // namespace

TvgFileDialogTexts& vgFileDialogTexts() {
    // One shared set for the program. A model copies it when it is constructed, so a change here
    // reaches only the dialogs made afterwards.
    static TvgFileDialogTexts texts;
    return texts;
}

// ---------------------------------------------------------------- model

TvgFileDialogModel::TvgFileDialogModel() : FTexts(vgFileDialogTexts()) {
    // Needs FTexts to be filled already: an empty filter falls back to the caption in
    // FTexts.AllFiles. From here on there is at least one filter, which Matches and SetFilterIndex
    // rely on.
    SetFilter("");
    FillPlaces();
}

// A place whose folder is unknown is left out, so the number of places varies. Nothing here checks
// that a folder exists; opening a missing one ends in the panel's message.
void TvgFileDialogModel::FillPlaces() {
    FPlaces.clear();
    if (const char* home = std::getenv("HOME"); home && *home) FPlaces.push_back({FTexts.Home, home});
    if (const std::string docs = KnownFolder(FolderKind::Documents); !docs.empty())
        FPlaces.push_back({FTexts.Documents, docs});
    if (const std::string data = KnownFolder(FolderKind::LocalAppData); !data.empty())
        FPlaces.push_back({FTexts.ProgramData, CombinePath(data, ProgramStem())});
    if (const std::string dir = ProgramDir(); !dir.empty()) FPlaces.push_back({FTexts.ProgramFolder, dir});
}

void TvgFileDialogModel::SetTexts(const TvgFileDialogTexts& Texts) {
    // The "all files" filter made with the old words takes the new ones.
    for (TFilter& f : FFilters)
        if (f.Caption == FTexts.AllFiles && f.Patterns == std::vector<std::string>{"*"}) f.Caption = Texts.AllFiles;
    // Must come after the loop, which recognises the default filter by comparing its caption with
    // the old text.
    FTexts = Texts;
    FillPlaces();
}

// Reads pairs of caption and patterns: "Pictures|*.png;*.jpg|All files|*" gives two filters, the
// first with two patterns. A text without a bar serves as both caption and pattern list.
void TvgFileDialogModel::SetFilter(const std::string& Filter) {
    FFilters.clear();
    const std::vector<std::string> parts = Split(Filter, '|');
    auto patterns = [](const std::string& S) {
        std::vector<std::string> r;
        for (std::string p : Split(S, ';'))
            if (!(p = Trim(p)).empty()) r.push_back(p);
        return r;
    };
    if (parts.size() == 1) {
        if (!Trim(parts[0]).empty()) FFilters.push_back({Trim(parts[0]), patterns(parts[0])});
    } else {
        // Steps by two and needs a partner for each caption, so a last piece without one is
        // dropped: "A|*.a|B" gives only the filter A.
        for (size_t i = 0; i + 1 < parts.size(); i += 2) FFilters.push_back({Trim(parts[i]), patterns(parts[i + 1])});
    }
    if (FFilters.empty()) FFilters.push_back({FTexts.AllFiles, {"*"}});
    FFilterIndex = 0;
}

void TvgFileDialogModel::SetFilterIndex(int Value) {
    // The clamp needs a non-empty list: without filters its upper bound would be -1, below the
    // lower one. SetFilter makes sure of that by adding the default filter.
    FFilterIndex = std::clamp(Value, 0, int(FFilters.size()) - 1);
    // Filled by Refresh but not passed on: the caller of this method does not learn of a folder
    // that can no longer be read.
    std::string error;
    if (!FFolder.empty()) Refresh(error);
}

// One matching pattern is enough; a filter without patterns matches nothing.
bool TvgFileDialogModel::Matches(const std::string& Name) const {
    for (const std::string& p : FFilters[size_t(FFilterIndex)].Patterns) {
        // Extensions are matched whatever their case: "*.PNG" is a picture too.
        std::string lp = p, ln = Name;
        for (char& c : lp) c = AsciiLower(c);
        for (char& c : ln) c = AsciiLower(c);
        // FNM_PERIOD keeps a leading dot from being matched by a wildcard, so "*" does not cover
        // ".profile".
        if (::fnmatch(lp.c_str(), ln.c_str(), FNM_PERIOD) == 0) return true;
    }
    return false;
}

// The new listing is gathered in local variables and the members are replaced only at the end. If
// the folder cannot be opened, the old folder and its lists stay as they were and Error tells why.
bool TvgFileDialogModel::SetFolder(const std::string& Folder, std::string& Error) {
    // An empty name means the root. Trailing slashes go, so "/home/x//" becomes "/home/x";
    // ParentFolder and the marking of the current place depend on this form.
    std::string folder = Folder.empty() ? "/" : Folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    DIR* d = ::opendir(folder.c_str());
    if (!d) {
        Error = Fill(FTexts.FolderUnreadable, folder, std::strerror(errno));
        return false;
    }
    std::vector<std::string> folders, files;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // Names with a leading dot are left out of both lists; the entry for the parent is added
        // by hand below.
        if (name == "." || name == ".." || name.empty() || name[0] == '.') continue;
        const std::string path = CombinePath(folder == "/" ? std::string() : folder, name);
        // Folders are listed whatever the filter says, otherwise "*.png" would leave no way down
        // to the pictures.
        if (IsFolder(folder == "/" ? "/" + name : path))
            folders.push_back(name);
        else if (Matches(name))
            files.push_back(name);
    }
    ::closedir(d);
    std::sort(folders.begin(), folders.end(), LessNoCase);
    std::sort(files.begin(), files.end(), LessNoCase);
    // Inserted after sorting so that it stays the first row. The root has no parent and gets no
    // such row.
    if (folder != "/") folders.insert(folders.begin(), "..");
    FFolder = folder;
    FFolders = std::move(folders);
    FFiles = std::move(files);
    Error.clear();
    return true;
}

// Decides what a typed name means, without changing the model. FileName is set for a folder, a
// chosen file and a file to be replaced; Message is set for a refusal and for the question about
// replacing. The caller should read only the one that goes with the returned choice.
TvgFileDialogModel::TChoice TvgFileDialogModel::Choose(const std::string& Name, std::string& FileName,
                                                       std::string& Message) const {
    std::string name = Trim(Name);
    if (name.empty()) {
        Message = FTexts.NoName;
        return chRefused;
    }
    // An absolute name is taken as it is, any other one is placed in the current folder. For the
    // root the slash is put in front by hand: "b.txt" becomes "/b.txt".
    auto fullPath = [this](const std::string& N) {
        const std::string path = N[0] == '/' ? N : CombinePath(FFolder == "/" ? "" : FFolder, N);
        return N[0] == '/' || FFolder != "/" ? path : "/" + N;
    };
    std::string full = fullPath(name);
    // Tested before anything else, so that a folder's name opens the folder instead of being
    // treated as a file.
    if (IsFolder(full)) {
        FileName = full;
        return chFolder;
    }
    // A name saved without a type gets the default one, before the question about replacing.
    if (Kind == vgFileSave && !DefaultExt.empty() &&
        name.substr(name.find_last_of('/') + 1).find('.') == std::string::npos) {
        // Only the part after the last slash is searched for a dot: with DefaultExt "png",
        // "/a.b/plan" becomes "/a.b/plan.png", while "plan.txt" stays. DefaultExt is given without
        // a dot, since the dot is added here.
        name += "." + DefaultExt;
        full = fullPath(name);
        // The longer name is a different path and may itself be a folder, so the test is repeated.
        if (IsFolder(full)) {
            FileName = full;
            return chFolder;
        }
    }
    struct stat st {};
    const bool exists = ::stat(full.c_str(), &st) == 0;
    if (Kind == vgFileOpen) {
        if (!exists) {
            Message = Fill(FTexts.FileMissing, name);
            return chRefused;
        }
        if (::access(full.c_str(), R_OK) != 0) {
            Message = Fill(FTexts.FileUnreadable, name, std::strerror(errno));
            return chRefused;
        }
        FileName = full;
        return chChosen;
    }
    // A new file needs an existing folder in which entries can be created, so the folder is tested
    // and not the file.
    if (!IsFolder(ParentFolder(full)) || ::access(ParentFolder(full).c_str(), W_OK) != 0) {
        Message = Fill(FTexts.FolderNotWritable, ParentFolder(full));
        return chRefused;
    }
    // Set before the question too: the panel keeps this path and finishes with it if the answer is
    // yes.
    FileName = full;
    if (exists) {
        Message = Fill(FTexts.AskReplace, name);
        return chAskReplace;
    }
    return chChosen;
}

// ---------------------------------------------------------------- a list of rows for the keyboard

namespace {

// The fill is also the record of which row is current: Current() looks for kRowCurrent. The two
// row colours must differ, and Row and PickFile, which write the same values as plain numbers,
// must change along with them.
constexpr TvgColor kRowFill = 0x00FFFFFF, kRowCurrent = 0x331F6FD1, kFieldBorder = 0xFFC9D1DA,
                   kFieldFocused = 0xFF1F6FD1;

// Places, folders and files: Tab reaches the list, the arrows, Home and End move its current row
// (kept in view), Enter does what a double click on the row does.
class TvgFileRowList : public TvgVertScrollBox {
public:
    explicit TvgFileRowList(TComponent* AOwner) : TvgVertScrollBox(AOwner) { SetCanFocused(true); }

    // Called at the end of every SetCurrent on a list that has rows, even if the row was current
    // already.
    std::function<void(TvgVisualObject*)> OnCurrent;   // the row became current
    std::function<bool(TvgVisualObject*)> OnActivate;  // Enter on it; false leaves Enter to the dialog
    // Not owned, and may be null.
    TvgShape* Field = nullptr;                         // drawn in the accent while focused

    // Returns a snapshot of the rectangles in child order. The pointers are good only until the
    // list is refilled, as that deletes the rows.
    std::vector<TvgVisualObject*> Rows() {
        std::vector<TvgVisualObject*> r;
        if (TvgObject* c = Content())
            for (int i = 0; i < c->ChildrenCount(); ++i)
                if (auto* v = dynamic_cast<TvgRectangle*>(c->GetChild(i))) r.push_back(v);
        return r;
    }
    // Gives -1 when no row carries the current colour, as in a list that has just been refilled.
    int Current() {
        const std::vector<TvgVisualObject*> rows = Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (static_cast<TvgRectangle*>(rows[i])->Fill().GetSolidColor() == kRowCurrent) return int(i);
        return -1;
    }
    void SetCurrent(int Index) {
        const std::vector<TvgVisualObject*> rows = Rows();
        if (rows.empty()) return;
        // Callers may pass an index beyond either end: Up on the first row asks for -1 and stays
        // on row 0.
        Index = std::clamp(Index, 0, int(rows.size()) - 1);
        for (size_t i = 0; i < rows.size(); ++i)
            static_cast<TvgRectangle*>(rows[i])->Fill().SetSolidColor(int(i) == Index ? kRowCurrent : kRowFill);
        TvgVisualObject* row = rows[size_t(Index)];
        // The 2 is the gap between rows. ScrollTo gets a difference, not a position: with a view
        // of 240 at offset 0, row 11 starts at 244 and ends at 266, so the call passes 240 - 266 =
        // -26.
        const float top = row->Position()->Y(), bottom = top + row->Height() + 2;
        const float offset = VScrollOffset(), view = ClientHeight();
        if (top < offset)
            ScrollTo(0, offset - top);
        else if (bottom > offset + view)
            ScrollTo(0, offset + view - bottom);
        if (OnCurrent) OnCurrent(row);
    }

    bool TakesEnter() const override { return true; }
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override {
        const int count = int(Rows().size()), cur = Current();
        switch (Key) {
        case vk::Up:
            SetCurrent(cur < 0 ? 0 : cur - 1);
            Key = 0;
            return;
        case vk::Down:
            // With no current row this is -1 + 1, the first row.
            SetCurrent(cur + 1);
            Key = 0;
            return;
        case vk::Home:
            SetCurrent(0);
            Key = 0;
            return;
        case vk::End:
            SetCurrent(count - 1);
            Key = 0;
            return;
        case vk::Prior:
            // A page is the number of whole rows in view, each taking 22 (20 high plus the gap of
            // 2): a view of 240 moves by 10 rows.
            SetCurrent(cur - int(ClientHeight() / 22));
            Key = 0;
            return;
        case vk::Next:
            SetCurrent(cur + int(ClientHeight() / 22));
            Key = 0;
            return;
        case vk::Return:
            // Key is cleared only if the handler took the Enter. The file list has no OnActivate,
            // so there the key stays set for the dialog. The handler may delete all the rows, so
            // the next line asks for them anew instead of using cur.
            if (cur >= 0 && OnActivate && OnActivate(Rows()[size_t(cur)])) {
                Key = 0;
                if (IsFocused() && Current() < 0) SetCurrent(0);  // a folder opened: its first row
            }
            return;
        default: TvgVertScrollBox::KeyDown(Key, KeyChar, Shift);
        }
    }
    void EnterFocus() override {
        TvgVertScrollBox::EnterFocus();
        if (Field) Field->Stroke().SetSolidColor(kFieldFocused);
        // A row marked earlier, by a click for instance, stays current. In the file list, choosing
        // the first row here also writes its name into the name box through OnCurrent.
        if (Current() < 0) SetCurrent(0);
    }
    void KillFocus() override {
        TvgVertScrollBox::KillFocus();
        if (Field) Field->Stroke().SetSolidColor(kFieldBorder);
    }
};

}  // namespace

// ---------------------------------------------------------------- the panel

const TClassInfo& TvgFileDialog::StaticClassInfo() {
    static const TClassInfo info("TvgFileDialog", &TvgControl::StaticClassInfo(), TComponent::Factory<TvgFileDialog>());
    return info;
}

const std::vector<const TClassInfo*>& vgFileDialogClasses() {
    static const std::vector<const TClassInfo*> classes = {&TvgFileDialog::StaticClassInfo()};
    return classes;
}

TvgFileDialog::TvgFileDialog(TComponent* AOwner) : TvgControl(AOwner) {
    // The children are placed at fixed coordinates for this size, and vgExecuteFileDialog opens
    // its form with the same 560 by 380.
    SetWidth(560);
    SetHeight(380);
    Build();
}

namespace {

void SetPageFont(TvgFont& Font) {
    Font.SetFamily("Arial");
    Font.SetSize(12);
}

template <class T>
T* Make(TvgVisualObject* Parent, const std::string& Name, float X, float Y, float W, float H) {
    // The new object gets the parent's owner, or the parent itself if that has none; AddObject
    // then makes it a visual child of the parent.
    auto* o = new T(Parent->Owner() ? Parent->Owner() : Parent);
    o->SetName(Name);
    o->SetStored(false);
    o->SetBounds(X, Y, W, H);
    Parent->AddObject(o);
    return o;
}

}  // namespace

// Creates the parts in the order they need each other: frames before the lists that point to them,
// and all controls before SetFilter and SetTexts, which write to them.
void TvgFileDialog::Build() {
    auto* back = new TvgRectangle(this);
    back->SetStored(false);
    back->SetAlign(vaContents);
    back->SetHitTest(false);
    back->Fill().SetSolidColor(0xFFF4F6F8);
    // A frame in the strong border: the dialog stands out from the page it opens over.
    back->Stroke().SetSolidColor(0xFF8A97A6);
    AddObject(back);
    FPath = Make<TvgLabel>(this, "FolderPath", 12, 8, 536, 20);
    FPath->SetTextAlign(vgTextAlignNear);
    FPath->SetWordWrap(false);
    // Each list on a white field of its own.
    std::vector<TvgRectangle*> fields;
    for (float x : {12.0f, 140.0f, 338.0f}) {
        auto* field = new TvgRectangle(this);
        // The order places, folders, files is relied on below, where each list gets its frame by
        // index.
        fields.push_back(field);
        field->SetStored(false);
        field->SetHitTest(false);
        // Each frame reaches one unit beyond its list on every side: the list at 12 with width 120
        // gets a frame at 11 with width 122.
        field->SetBounds(x - 1, 31, x == 12 ? 122 : x == 140 ? 192 : 212, 242);
        field->Fill().SetSolidColor(0xFFFFFFFF);
        field->Stroke().SetSolidColor(0xFFC9D1DA);
        field->SetxRadius(4);
        field->SetyRadius(4);
        AddObject(field);
    }
    auto* places = Make<TvgFileRowList>(this, "Places", 12, 32, 120, 240);
    auto* folders = Make<TvgFileRowList>(this, "FolderList", 140, 32, 190, 240);
    auto* files = Make<TvgFileRowList>(this, "FileList", 338, 32, 210, 240);
    places->Field = fields[0];
    folders->Field = fields[1];
    files->Field = fields[2];
    // A place or a folder opens with Enter; a file becomes the name as the row comes, so Enter
    // there is the dialog's Open.
    const auto opens = [](TvgVisualObject* Row) {
        // A copy: opening a folder refills the lists and frees the row with its handlers.
        const TNotifyEvent open = Row->OnDblClick ? Row->OnDblClick : Row->OnClick;
        // Place rows carry only a click handler and folder rows only a double click handler, so
        // the choice above finds the one that opens. Neither uses the sender, so null will do.
        if (open) open(nullptr);
        return true;
    };
    places->OnActivate = opens;
    folders->OnActivate = opens;
    // The name box is created further down; the handler reads the member only when it runs.
    // TagString holds the full file name.
    files->OnCurrent = [this](TvgVisualObject* Row) { FNameBox->SetText(Row->TagString); };
    FPlacesList = places;
    FFolderList = folders;
    FFileList = files;
    auto* nameLabel = Make<TvgLabel>(this, "NameLabel", 12, 282, 60, 22);
    FNameLabel = nameLabel;
    nameLabel->SetTextAlign(vgTextAlignNear);
    FNameBox = Make<TvgTextBox>(this, "NameBox", 76, 282, 254, 22);
    FNameBox->SetCursor(crIBeam);
    // A pick list, not a text box: nothing to type, so no caret.
    FFilterBox = Make<TvgStringComboBox>(this, "FilterBox", 338, 282, 210, 22);
    FFilterBox->SetTextAlign(vgTextAlignNear);
    SetPageFont(FFilterBox->Font());
    FFilterBox->OnChange = [this](TPersistent*) {
        // SetTexts and SetFilter refill the box and then select the model's own index. Comparing
        // with that index keeps such a refill from reading the folder again, and a negative index,
        // meaning no selection, is ignored.
        if (FFilterBox->ItemIndex() >= 0 && FFilterBox->ItemIndex() != FModel.FilterIndex()) {
            FModel.SetFilterIndex(FFilterBox->ItemIndex());
            FillLists();
        }
    };
    FMessage = Make<TvgLabel>(this, "Message", 12, 314, 340, 40);
    FMessage->SetTextAlign(vgTextAlignNear);
    FMessage->SetFontFill(TvgBrush(vgBrushSolid, 0xFFB3261E));
    FYes = Make<TvgButton>(this, "ReplaceYes", 360, 318, 60, 24);
    FYes->OnClick = [this](TPersistent*) { AnswerReplace(true); };
    FNo = Make<TvgButton>(this, "ReplaceNo", 424, 318, 60, 24);
    FNo->OnClick = [this](TPersistent*) { AnswerReplace(false); };
    // Both stay hidden until Accept has a question to ask.
    FYes->SetVisible(false);
    FNo->SetVisible(false);
    FOk = Make<TvgButton>(this, "OkButton", 392, 348, 76, 24);
    FOk->SetResource("defaultbuttonstyle");  // what Enter in the name box does
    FOk->SetDefault(true);
    FOk->OnClick = [this](TPersistent*) { Accept(); };
    FCancel = Make<TvgButton>(this, "CancelButton", 472, 348, 76, 24);
    FCancel->OnClick = [this](TPersistent*) { Cancel(); };
    FNameBox->OnChange = nullptr;
    SetFilter("");
    // The text of the pages that open it: Arial 12.
    for (TvgTextControl* t :
         {static_cast<TvgTextControl*>(FPath), static_cast<TvgTextControl*>(nameLabel),
          static_cast<TvgTextControl*>(FMessage), static_cast<TvgTextControl*>(FYes), static_cast<TvgTextControl*>(FNo),
          static_cast<TvgTextControl*>(FOk), static_cast<TvgTextControl*>(FCancel)})
        SetPageFont(t->Font());
    SetPageFont(*FNameBox->Font());
    // Comes last because it writes to the labels, the buttons and the places. No folder is open
    // yet, so the folder and file lists stay empty.
    SetTexts(FModel.Texts());
}

void TvgFileDialog::SetTexts(const TvgFileDialogTexts& Texts) {
    FModel.SetTexts(Texts);
    FNameLabel->SetText(Texts.NameLabel);
    FYes->SetText(Texts.Yes);
    FNo->SetText(Texts.No);
    FOk->SetText(FModel.Kind == vgFileSave ? Texts.Save : Texts.Open);
    FCancel->SetText(Texts.Cancel);
    // Read before the box is cleared, so the selection can be restored whatever the clearing sets
    // off.
    const int filter = FModel.FilterIndex();
    FFilterBox->Items().Clear();
    for (const auto& f : FModel.Filters()) FFilterBox->Items().Add(f.Caption);
    FFilterBox->SetItemIndex(filter);
    // Deleting a child takes it out of the parent, so child 0 is a new one each time and the loop
    // ends.
    while (FPlacesList->Content() && FPlacesList->Content()->ChildrenCount() > 0)
        delete FPlacesList->Content()->GetChild(0);
    float y = 0;
    for (const TvgFilePlace& p : FModel.Places()) {
        // The handler keeps its own copy: the next SetTexts rebuilds the list of places that p
        // refers to.
        const std::string folder = p.Folder;
        Row(
            FPlacesList, "Place", p.Caption, y, [this, folder] { OpenFolder(folder); }, nullptr);
        y += 22;
    }
    FPlacesList->Realign();
    if (!FModel.Folder().empty()) FillLists();
}

// Builds one row with its label. An empty handler is not wrapped but left unset, which is how
// Enter in a list can tell a row that opens on a click from one that opens on a double click.
TvgVisualObject* TvgFileDialog::Row(TvgVertScrollBox* List, const std::string& Name, const std::string& Caption,
                                    float Y, std::function<void()> Click, std::function<void()> DblClick) {
    auto* row = new TvgRectangle(List->Owner() ? List->Owner() : List);
    // Component names are identifiers: the row is named by its place in the list and carries
    // the shown name in its tag.
    row->SetName(Name + std::to_string(List->Content() ? List->Content()->ChildrenCount() : 0));
    row->TagString = Caption;
    row->SetStored(false);
    // For a list 190 wide the row is 172 wide and starts at 2, which leaves 16 free on the right.
    row->SetBounds(2, Y + 2, List->Width() - 18, 20);
    row->Fill().SetSolidColor(0x00FFFFFF);
    row->Stroke().SetStyle(vgBrushNone);
    row->SetxRadius(3);
    row->SetyRadius(3);
    row->SetHitTest(true);
    if (Click) row->OnClick = [Click](TPersistent*) { Click(); };
    if (DblClick) row->OnDblClick = [DblClick](TPersistent*) { DblClick(); };
    List->AddObject(row);
    // Owned by the row, so it goes when the row is deleted. It takes no hits, so a click on the
    // text reaches the row's handlers.
    auto* text = new TvgLabel(row);
    text->SetStored(false);
    text->SetBounds(4, 0, row->Width() - 8, 20);
    text->SetHitTest(false);
    text->SetWordWrap(false);
    text->SetTextAlign(vgTextAlignNear);
    text->SetText(Caption);
    SetPageFont(text->Font());
    row->AddObject(text);
    return row;
}

void TvgFileDialog::SetKind(TvgFileDialogKind Kind) {
    FModel.Kind = Kind;
    FOk->SetText(Kind == vgFileSave ? FModel.Texts().Save : FModel.Texts().Open);
}

void TvgFileDialog::SetFilter(const std::string& Filter) {
    FModel.SetFilter(Filter);
    FFilterBox->Items().Clear();
    for (const auto& f : FModel.Filters()) FFilterBox->Items().Add(f.Caption);
    // The model has gone back to its first filter as well, so the two agree.
    FFilterBox->SetItemIndex(0);
    if (!FModel.Folder().empty()) FillLists();
}

// On failure the lists keep showing the previous folder and only the message changes; callers use
// the returned value to try another folder or to keep the typed name.
bool TvgFileDialog::OpenFolder(const std::string& Folder) {
    std::string error;
    if (!FModel.SetFolder(Folder, error)) {
        ShowMessage(error);
        return false;
    }
    ShowMessage("");
    // Folder can refer to text held by a row's handler, and this call deletes those rows, so
    // Folder must not be used after it.
    FillLists();
    return true;
}

void TvgFileDialog::SetFileName(const std::string& Name) { FNameBox->SetText(Name); }

void TvgFileDialog::FillLists() {
    FPath->SetText(FModel.Folder());
    // The place shown is marked among the places; another folder marks none. Two places can be one
    // folder (documents in the home folder where none is configured): the first of them is marked.
    if (TvgObject* c = FPlacesList->Content()) {
        // The rows are matched to the places by position, which holds because SetTexts creates one
        // row for each place in the same order.
        const std::vector<TvgFilePlace>& places = FModel.Places();
        int row = 0;
        bool marked = false;
        for (int i = 0; i < c->ChildrenCount(); ++i)
            if (auto* r = dynamic_cast<TvgRectangle*>(c->GetChild(i))) {
                // Brought to the form SetFolder stores, so a home folder given as "/home/x/" still
                // matches "/home/x".
                std::string folder = row < int(places.size()) ? places[size_t(row)].Folder : std::string();
                while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
                const bool current = !marked && folder == FModel.Folder();
                r->Fill().SetSolidColor(current ? kRowCurrent : kRowFill);
                marked = marked || current;
                ++row;
            }
    }
    // The old rows go together with their handlers; pointers to them from before this loop are no
    // longer valid.
    for (TvgVertScrollBox* l : {FFolderList, FFileList})
        while (l->Content() && l->Content()->ChildrenCount() > 0) delete l->Content()->GetChild(0);
    float y = 0;
    for (const std::string& f : FModel.Folders()) {
        const std::string target =
            f == ".." ? ParentFolder(FModel.Folder()) : CombinePath(FModel.Folder() == "/" ? "" : FModel.Folder(), f);
        // Under the root the path is "/" plus the name; everywhere else target is used, which for
        // ".." is the parent folder.
        const std::string full = f != ".." && FModel.Folder() == "/" ? "/" + f : target;
        Row(FFolderList, "Folder", f == ".." ? FModel.Texts().UpFolder : f + "/", y, nullptr,
            [this, full] { OpenFolder(full); });
        y += 22;
    }
    y = 0;
    for (const std::string& f : FModel.Files()) {
        // A click only puts the name in the box; a double click also accepts it, with the same
        // checks as the Open button.
        Row(
            FFileList, "File", f, y, [this, f] { PickFile(f); },
            [this, f] {
                FNameBox->SetText(f);
                Accept();
            });
        y += 22;
    }
    FFolderList->Realign();
    FFileList->Realign();
    Repaint();
}

// Marks the row by the name in its tag, in the colours the keyboard list looks for, so the arrows
// go on from the clicked row.
void TvgFileDialog::PickFile(const std::string& Name) {
    FNameBox->SetText(Name);
    TvgObject* c = FFileList->Content();
    for (int i = 0; c && i < c->ChildrenCount(); ++i)
        if (auto* row = dynamic_cast<TvgRectangle*>(c->GetChild(i)))
            row->Fill().SetSolidColor(row->TagString == Name ? 0x331F6FD1 : 0x00FFFFFF);
}

void TvgFileDialog::ShowMessage(const std::string& Text) {
    FMessageText = Text;
    FMessage->SetText(Text);
}

void TvgFileDialog::Accept() {
    // Once there is a result, a further Enter or click must not check the name again or call
    // OnDone a second time.
    if (FDone) return;
    std::string file, message;
    switch (FModel.Choose(FNameBox->Text(), file, message)) {
    case TvgFileDialogModel::chChosen: Finish(true, file); break;
    case TvgFileDialogModel::chAskReplace:
        // The path is kept here, so a yes saves to the file that was asked about even if the name
        // box has been edited since.
        FPending = file;
        FAsking = true;
        ShowMessage(message);
        FYes->SetVisible(true);
        FNo->SetVisible(true);
        break;
    case TvgFileDialogModel::chRefused: ShowMessage(message); break;
    case TvgFileDialogModel::chFolder:
        // A folder typed opens, as a double click on it would; the name is typed anew there.
        if (OpenFolder(file)) FNameBox->SetText("");
        break;
    }
}

void TvgFileDialog::AnswerReplace(bool Yes) {
    // Does nothing unless a question is open, so an answer counts only once.
    if (!FAsking) return;
    FAsking = false;
    FYes->SetVisible(false);
    FNo->SetVisible(false);
    if (Yes) {
        Finish(true, FPending);
    } else {
        ShowMessage("");
        FNameBox->SetFocus();
    }
}

void TvgFileDialog::Cancel() { Finish(false, ""); }

void TvgFileDialog::Finish(bool Confirmed, const std::string& FileName) {
    // The flag and the result are set before OnDone, because its handler may end the modal loop
    // whose caller then reads both.
    FDone = true;
    FResult = {Confirmed, FileName, ""};
    if (OnDone) OnDone();
}

// ---------------------------------------------------------------- in a window of its own

TvgOpenDialogResult vgExecuteFileDialog(const TvgFileDialogOptions& Options) {
    // The third field carries the reason why no dialog was shown; Finish leaves it empty.
    if (!TEventLoop::Instance().Windows()) return {false, "", "No display to show the file dialog on."};
    // A dialog of this program: centred over the form it was opened from (not a popup's window,
    // which goes when the dialog takes the focus). The form is not owned by it: a form frees the
    // forms it owns, and this one lives on the stack.
    TvgForm* owner = Options.Owner;
    // Read before the dialog's form exists, because that form takes the focus later.
    TWindow* focusWindow = TEventLoop::Instance().Windows()->Focus();
    // An owner given in the options wins. Otherwise the live forms are searched for the one whose
    // window holds the focus; owner stays null if there is none, and the dialog opens at 120, 120.
    if (!owner)
        if (TWindow* focus = focusWindow)
            for (TvgForm* f : LiveForms())
                if (f->Window() && f->Window() == focus->TopLevel() && !dynamic_cast<TvgPopupForm*>(f)) owner = f;
    constexpr int kWidth = 560, kHeight = 380;
    int left = 120, top = 120;
    if (owner && owner->Window()) {
        const TWinRect b = owner->Window()->ScreenBounds();
        // An owner reaching from 100 to 900 has its middle at 500, so the dialog starts at 500 -
        // 280 = 220.
        left = (b.Left + b.Right) / 2 - kWidth / 2;
        top = (b.Top + b.Bottom) / 2 - kHeight / 2;
    }
    TvgForm form(nullptr);
    form.SetCaption(Options.Title.empty() ? (Options.Kind == vgFileSave ? Options.Texts.Save : Options.Texts.Open)
                                          : Options.Title);
    form.SetBounds(left, top, kWidth, kHeight);
    // Its window belongs to the owner's (a window manager keeps it above the owner and gives it the
    // keyboard): the form without an owner of its own takes the window with the keyboard for it.
    form.SetPosition(poOwnerFormCenter);
    if (owner && owner->Window() && !(focusWindow && focusWindow->TopLevel() == owner->Window()))
        owner->Window()->SetFocus();
    // Scene and dialog are owned by the form on the stack and are freed with it when the function
    // returns.
    auto* scene = new TvgScene(&form);
    scene->SetAlign(alClient);
    auto* dialog = new TvgFileDialog(&form);
    dialog->SetName("FileDialog");
    dialog->SetAlign(vaClient);
    scene->AddObject(dialog);
    dialog->SetKind(Options.Kind);
    dialog->SetTexts(Options.Texts);
    dialog->Model().DefaultExt = Options.DefaultExt;
    dialog->SetFilter(Options.Filter);
    // If no documents folder is known either, start is empty and SetFolder takes it as the root.
    const std::string start = Options.Folder.empty() ? KnownFolder(FolderKind::Documents) : Options.Folder;
    if (!dialog->OpenFolder(start)) {
        // Somewhere to start from; the message says why it is not the folder asked for.
        const std::string why = dialog->Message();
        const char* home = std::getenv("HOME");
        if (!(home && dialog->OpenFolder(home))) dialog->OpenFolder("/");
        // A folder that opens clears the message, so the first reason is put back after the
        // fallbacks.
        dialog->ShowMessage(why);
    }
    dialog->SetFileName(Options.FileName);
    dialog->NameBox()->SetFocus();  // a name can be typed at once
    // The value only has to end ShowModal; whether a file was chosen is read from the dialog's
    // result.
    dialog->OnDone = [&form] { form.SetModalResult(1); };
    form.ShowModal();
    // A window closed without an answer leaves Done false and gives a default result. The result
    // is copied out before the form and the dialog in it are destroyed.
    return dialog->Done() ? dialog->Result() : TvgOpenDialogResult{};
}

void vgInstallFileDialog() {
    vgSetOpenDialogProc([](const std::string& Filter) {
        TvgFileDialogOptions o;
        o.Kind = vgFileOpen;
        // A bare pattern list gets a caption; a filter that brings its own captions is kept whole.
        if (!Filter.empty())
            o.Filter = (Filter.find('|') == std::string::npos ? "Pictures|" + Filter : Filter) + "|All files|*";
        // "*.png;*.jpg" arrives here as "Pictures|*.png;*.jpg|All files|*". An empty filter stays
        // empty and SetFilter supplies its default. No owner is set, so the dialog belongs to the
        // form that has the focus.
        return vgExecuteFileDialog(o);
    });
}
