#pragma once
// TvgInspector: a tree view that lists the published, writable properties of one component, name
// on the left and value on the right, with the properties of owned sub-objects nested under their
// row, and edits the selected row in place with a text box, a popup box for enumerations, or an
// "Edit..." button that opens the editor of a brush, gradient, bitmap, path or font. Everything
// is read and written through the class descriptions of the reflection.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vg_treeview.h"

class TvgBitmap;
class TvgBrush;
class TvgButton;
class TvgFont;
class TvgGradient;
class TvgLabel;
class TvgPathData;
class TvgPopupBox;
class TvgTextBox;
class TvgWideStringList;

using TvgOnChangeProperty = std::function<void(TPersistent* Sender, const std::string& PropertyName)>;

// What "Edit..." opens for each edited class. The defaults run the library's editors; the brush
// designer is modeless and returns at once, the others are modal and change the value on OK only.
struct TvgInspectorEditors {
    std::function<void(TvgBrush* Brush, TComponent* Selected)> Brush;
    std::function<void(TvgGradient* Gradient)> Gradient;
    std::function<void(TvgBitmap* Bitmap)> Bitmap;
    std::function<void(TvgPathData* Path, TComponent* Owner)> PathData;
    std::function<void(TvgFont* Font)> Font;
};
TvgInspectorEditors& vgInspectorEditors();

// The text of a float as the inspector shows it: "0.###" with the user's decimal separator, or
// with the one given.
std::string vgInspectorFloatText(double Value);
std::string vgInspectorFloatText(double Value, std::string_view Sep);

class TvgInspector : public TvgTreeView {
    VG_DECLARE_CLASS
public:
    explicit TvgInspector(TComponent* AOwner);
    ~TvgInspector() override;

    TComponent* SelectedObject() const { return FSelectedObject; }
    void SetSelectedObject(TComponent* Value);
    TvgWideStringList& DisabledProperties() const { return *FDisabledProperties; }
    void SetDisabledProperties(const TvgWideStringList& Value);  // copies; the rows stay as they are
    bool ShowProperties() const { return FShowProperties; }
    void SetShowProperties(bool Value);
    bool ShowEvents() const { return FShowEvents; }
    void SetShowEvents(bool Value);
    TvgOnChangeProperty OnChangeProperty;

    // The rows anew from the selected object.
    void Rebuild();
    // The editor of the selected row, filled and laid over its value.
    void ShowEditor();
    void UpdateEditorBounds();
    // The popup box when shown, else the text box when shown, else the button.
    TvgControl* ActiveEditor() const;
    // The handler of the editors' changes and of the button's click.
    void EditorChange(TPersistent* Sender);

    TvgTextBox* EditBox() const { return FEditBox; }
    TvgPopupBox* ComboBox() const { return FComboBox; }
    TvgButton* EditButton() const { return FEditButton; }
    // The row of a property by its path from the selected object ("Fill.Color"); nullptr when none.
    TvgTreeViewItem* RowOf(const std::string& Path) const;
    // The value label of a row.
    static TvgLabel* ValueLabel(TvgTreeViewItem* Row);
    // Why the last commit was refused (a value that does not convert); empty after a good one.
    const std::string& LastError() const { return FLastError; }

    void Notification(TComponent* AComponent, TOperation Operation) override;
    void DialogKey(uint16_t& Key, TShiftState Shift) override;
    void VScrollChange(TPersistent* Sender) override;
    void SetSelected(TvgTreeViewItem* Value) override;
    // Rows move also when one above the edited row opens or closes: the editor goes with its row.
    void Realign() override;

private:
    void AddProperties(TvgObject* Parent, TPersistent* Instance, int Depth);
    TvgTreeViewItem* AddRow(TvgObject* Parent, TPersistent* Instance, const std::string& Name,
                            const std::string& Value);
    void CommitVisibleEditor();
    void CommitText(TvgTreeViewItem* Row, TPersistent* Instance, const std::string& Name);
    void Edit(TPersistent* Value);
    void Refused(TPersistent* Sender, const std::string& Name, const std::string& Why);
    template <class T>
    T* MakeEditor();

    TComponent* FSelectedObject = nullptr;
    TvgTextBox* FEditBox = nullptr;
    TvgPopupBox* FComboBox = nullptr;
    TvgButton* FEditButton = nullptr;
    std::unique_ptr<TvgWideStringList> FDisabledProperties;
    bool FShowProperties = true;
    bool FShowEvents = false;
    std::string FLastError;
    bool FTellingRefusal = false;  // the message about a refused value is open
};

// The family's class for the registration table ("Design").
const std::vector<const TClassInfo*>& vgInspectorClasses();
void vgRegisterInspectorClasses();
