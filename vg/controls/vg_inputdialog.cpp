#include "vg_inputdialog.h"

#include "EventLoop.h"
#include "vg_buttons.h"
#include "vg_scene.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

namespace {

TvgInputQueryProc& QueryProc() {
    static TvgInputQueryProc proc;
    return proc;
}

constexpr uint32_t kFaultColor = 0xFFD23C3C;

}  // namespace

const TClassInfo& TvgInputDialog::StaticClassInfo() {
    static const TClassInfo info("TvgInputDialog", &TvgForm::StaticClassInfo());
    return info;
}

TvgInputDialog::TvgInputDialog(TComponent* AOwner) : TvgForm(AOwner) {
    SetBounds(0, 0, 340, 132);
    SetPosition(poOwnerFormCenter);
    Scene = new TvgScene(this);
    Scene->SetName("InputScene");
    Scene->SetAlign(alClient);
    Root = new TvgBackground(this);
    Root->SetName("InputRoot");
    Root->SetHitTest(false);
    Scene->AddObject(Root);
    Root->SetBounds(0, 0, 340, 132);

    PromptLabel = new TvgLabel(this);
    PromptLabel->SetName("InputPrompt");
    PromptLabel->SetBounds(12, 10, 316, 20);
    PromptLabel->SetTextAlign(vgTextAlignNear);
    Root->AddObject(PromptLabel);
    Edit = new TvgTextBox(this);
    Edit->SetName("InputEdit");
    Edit->SetBounds(12, 34, 316, 22);
    Root->AddObject(Edit);
    MessageLabel = new TvgLabel(this);
    MessageLabel->SetName("InputMessage");
    MessageLabel->SetBounds(12, 60, 316, 30);
    MessageLabel->SetTextAlign(vgTextAlignNear);
    MessageLabel->SetWordWrap(true);
    MessageLabel->FontFill().SetSolidColor(kFaultColor);
    Root->AddObject(MessageLabel);
    OkButton = new TvgButton(this);
    OkButton->SetName("InputOk");
    OkButton->SetText("OK");
    OkButton->SetBounds(172, 98, 75, 24);
    OkButton->SetDefault(true);
    OkButton->SetResource("defaultbuttonstyle");
    Root->AddObject(OkButton);
    CancelButton = new TvgButton(this);
    CancelButton->SetName("InputCancel");
    CancelButton->SetText("Cancel");
    CancelButton->SetBounds(253, 98, 75, 24);
    CancelButton->SetCancel(true);
    CancelButton->SetModalResult(mrCancel);
    Root->AddObject(CancelButton);
    OkButton->OnClick = [this](TPersistent*) { Accept(); };
    Edit->OnTyping = [this](TPersistent*) {
        // A fresh edit clears the old complaint.
        if (FMessageText.empty()) return;
        FMessageText.clear();
        MessageLabel->SetText("");
    };
}

void TvgInputDialog::Setup(const std::string& Caption, const std::string& Prompt, const std::string& Value,
                           TvgInputCheck Check) {
    SetCaption(Caption);
    PromptLabel->SetText(Prompt);
    Edit->SetText(Value);
    Edit->SelectAll();
    FCheck = std::move(Check);
    FMessageText.clear();
    MessageLabel->SetText("");
}

std::string TvgInputDialog::Value() const { return Edit->Text(); }

void TvgInputDialog::Accept() {
    FMessageText = FCheck ? FCheck(Edit->Text()) : std::string();
    MessageLabel->SetText(FMessageText);
    if (FMessageText.empty())
        SetModalResult(mrOk);
    else
        Edit->SetFocus();
}

void vgSetInputQueryProc(TvgInputQueryProc Proc) { QueryProc() = std::move(Proc); }

bool vgInputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value,
                  const TvgInputCheck& Check) {
    if (QueryProc()) {
        std::string v = Value;
        if (!QueryProc()(Caption, Prompt, v, Check)) return false;
        Value = v;
        return true;
    }
    if (!TEventLoop::Instance().Windows()) return false;
    TvgInputDialog dialog(nullptr);
    dialog.Setup(Caption, Prompt, Value, Check);
    dialog.OnShow = [&dialog](TPersistent*) { dialog.Edit->SetFocus(); };
    if (dialog.ShowModal() != mrOk) return false;
    Value = dialog.Value();
    return true;
}
