#pragma once
// The open and save dialog, built of the library's own controls: places (home, documents, the
// program's data folders), the folders and the files of the current folder (the files through the
// chosen filter), a name box and the filter. It never replaces a file without a yes, and a folder
// or file it cannot read gives a message in the dialog, which stays usable.
#include <functional>
#include <string>
#include <vector>

#include "vg_control.h"
#include "vg_imagecontrol.h"

class TvgButton;
class TvgStringComboBox;
class TvgLabel;
class TvgTextBox;
class TvgVertScrollBox;

enum TvgFileDialogKind { vgFileOpen, vgFileSave };

// The dialog's words. A program in another language gives its own; "%1" is the file or folder named,
// "%2" the system's reason.
struct TvgFileDialogTexts {
    std::string Home = "Home";
    std::string Documents = "Documents";
    std::string ProgramData = "Program data";
    std::string ProgramFolder = "Program folder";
    std::string NameLabel = "Name:";
    std::string Open = "Open";
    std::string Save = "Save";
    std::string Cancel = "Cancel";
    std::string Yes = "Yes";
    std::string No = "No";
    std::string UpFolder = ".. (up)";
    std::string AllFiles = "All files";
    std::string FolderUnreadable = "The folder \"%1\" cannot be read: %2.";
    std::string NoName = "Type a file name or choose a file.";
    std::string FileMissing = "The file \"%1\" does not exist.";
    std::string FileUnreadable = "The file \"%1\" cannot be read: %2.";
    std::string FolderNotWritable = "The folder \"%1\" cannot be written to.";
    std::string AskReplace = "\"%1\" already exists. Replace it?";
};
// The words every dialog opened from now on starts with (English until the program sets them).
TvgFileDialogTexts& vgFileDialogTexts();

struct TvgFilePlace {
    std::string Caption;
    std::string Folder;
};

// What the dialog lists and decides, without any control: tested on its own.
class TvgFileDialogModel {
public:
    struct TFilter {
        std::string Caption;
        std::vector<std::string> Patterns;  // "*.png"; "*" takes every file
    };
    enum TChoice { chChosen, chAskReplace, chRefused, chFolder };

    TvgFileDialogModel();

    // "Images|*.png;*.jpg|All files|*" (caption and patterns in pairs); a bare "*.png;*.jpg" is one filter.
    void SetFilter(const std::string& Filter);
    const std::vector<TFilter>& Filters() const { return FFilters; }
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int Value);
    bool Matches(const std::string& Name) const;

    // Reads the folder; false with a message when it cannot, the current folder and lists kept.
    bool SetFolder(const std::string& Folder, std::string& Error);
    bool Refresh(std::string& Error) { return SetFolder(FFolder, Error); }
    const std::string& Folder() const { return FFolder; }
    const std::vector<std::string>& Folders() const { return FFolders; }  // ".." first unless at the root
    const std::vector<std::string>& Files() const { return FFiles; }

    std::vector<TvgFilePlace>& Places() { return FPlaces; }

    const TvgFileDialogTexts& Texts() const { return FTexts; }
    // New words: the places' captions and the messages from now on.
    void SetTexts(const TvgFileDialogTexts& Texts);

    TvgFileDialogKind Kind = vgFileOpen;
    std::string DefaultExt;  // without the dot; added to a name saved without a type
    // A name typed or picked: chosen (FileName set), a save over an existing file (ask first), a
    // folder to open (FileName its path), or refused with a message (open of a missing or unreadable
    // file, an empty name).
    TChoice Choose(const std::string& Name, std::string& FileName, std::string& Message) const;

private:
    void FillPlaces();

    TvgFileDialogTexts FTexts;
    std::vector<TFilter> FFilters;
    int FFilterIndex = 0;
    std::string FFolder;
    std::vector<std::string> FFolders, FFiles;
    std::vector<TvgFilePlace> FPlaces;
};

// The dialog as a panel of controls; a host puts it in a form (vgExecuteFileDialog) or a scene.
class TvgFileDialog : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgFileDialog(TComponent* AOwner);

    TvgFileDialogModel& Model() { return FModel; }
    void SetKind(TvgFileDialogKind Kind);
    // The words of the controls and messages; set before the folder is opened.
    void SetTexts(const TvgFileDialogTexts& Texts);
    void SetFilter(const std::string& Filter);
    bool OpenFolder(const std::string& Folder);  // false: the message is shown, nothing else changes
    void SetFileName(const std::string& Name);

    // The OK button: chosen, asking, or a message.
    void Accept();
    void Cancel();
    void AnswerReplace(bool Yes);

    const std::string& Message() const { return FMessageText; }
    void ShowMessage(const std::string& Text);
    bool Asking() const { return FAsking; }
    bool Done() const { return FDone; }
    const TvgOpenDialogResult& Result() const { return FResult; }
    std::function<void()> OnDone;

    TvgTextBox* NameBox() const { return FNameBox; }

private:
    void Build();
    void FillLists();
    void PickFile(const std::string& Name);
    void Finish(bool Confirmed, const std::string& FileName);
    TvgVisualObject* Row(TvgVertScrollBox* List, const std::string& Name, const std::string& Caption, float Y,
                         std::function<void()> Click, std::function<void()> DblClick);

    TvgFileDialogModel FModel;
    TvgLabel* FPath = nullptr;
    TvgLabel* FNameLabel = nullptr;
    TvgVertScrollBox* FPlacesList = nullptr;
    TvgVertScrollBox* FFolderList = nullptr;
    TvgVertScrollBox* FFileList = nullptr;
    TvgTextBox* FNameBox = nullptr;
    TvgStringComboBox* FFilterBox = nullptr;
    TvgButton* FOk = nullptr;
    TvgButton* FCancel = nullptr;
    TvgLabel* FMessage = nullptr;
    TvgButton* FYes = nullptr;
    TvgButton* FNo = nullptr;
    std::string FMessageText;
    std::string FPending;  // the file waiting for a yes
    bool FAsking = false;
    bool FDone = false;
    TvgOpenDialogResult FResult;
};

class TvgForm;

struct TvgFileDialogOptions {
    TvgFileDialogKind Kind = vgFileOpen;
    std::string Title;  // empty: the words for open or save
    std::string Filter;
    std::string Folder;        // empty: the user's documents
    std::string FileName;      // proposed name
    std::string DefaultExt;    // a name saved without a type gets it
    TvgForm* Owner = nullptr;  // centred over it; nullptr: the form that has the focus
    TvgFileDialogTexts Texts = vgFileDialogTexts();
};
// Runs the dialog in a window of its own until the user chooses or cancels.
TvgOpenDialogResult vgExecuteFileDialog(const TvgFileDialogOptions& Options);
// Installs the dialog as the image control's open dialog.
void vgInstallFileDialog();

// The dialog's class for the registration table.
const std::vector<const TClassInfo*>& vgFileDialogClasses();
