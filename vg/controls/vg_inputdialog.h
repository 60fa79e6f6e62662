#pragma once
// A small modal dialog that asks for one line of text: a prompt, a text box, OK and Cancel. An
// optional check runs on OK; while it answers a message the dialog stays open and shows it, so a
// refused text is never handed back.
#include <functional>
#include <string>

#include "vg_form.h"

class TvgBackground;
class TvgButton;
class TvgLabel;
class TvgScene;
class TvgTextBox;

// Answers why a text is refused; empty when it is accepted.
using TvgInputCheck = std::function<std::string(const std::string& Text)>;

class TvgInputDialog : public TvgForm {
    VG_DECLARE_CLASS
public:
    explicit TvgInputDialog(TComponent* AOwner);

    void Setup(const std::string& Caption, const std::string& Prompt, const std::string& Value, TvgInputCheck Check);
    std::string Value() const;
    // OK: checks the text; accepted closes the dialog with mrOk, refused shows the message.
    void Accept();
    const std::string& Message() const { return FMessageText; }

    TvgScene* Scene;
    TvgBackground* Root;
    TvgLabel* PromptLabel;
    TvgTextBox* Edit;
    TvgLabel* MessageLabel;
    TvgButton* OkButton;
    TvgButton* CancelButton;

private:
    TvgInputCheck FCheck;
    std::string FMessageText;
};

// Asks for a text; true with Value replaced when the user confirmed an accepted text, false (Value
// unchanged) on Cancel or without a display.
bool vgInputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value,
                  const TvgInputCheck& Check = {});

// Stands in for the dialog (tests, hosts); an empty one puts the dialog back.
using TvgInputQueryProc = std::function<bool(const std::string& Caption, const std::string& Prompt, std::string& Value,
                                             const TvgInputCheck& Check)>;
void vgSetInputQueryProc(TvgInputQueryProc Proc);
