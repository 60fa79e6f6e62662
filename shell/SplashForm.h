#pragma once
// The splash screen: a small borderless, per-pixel transparent window with the product name, shown
// by the start sequence for two seconds.
#include "vg_form.h"

class TvgScene;
class TvgText;

class TSplashForm : public TvgForm {
    VG_DECLARE_CLASS
public:
    explicit TSplashForm(TComponent* AOwner);
    ~TSplashForm() override;
    TvgScene* Scene = nullptr;
    void FormShow(TPersistent* Sender);

    // How long the start sequence shows it.
    static constexpr int kShowMs = 2000;

private:
    TvgText* ProductNameText = nullptr;
};

extern TSplashForm* SplashForm;
