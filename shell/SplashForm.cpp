#include "SplashForm.h"

#include "Config.h"
#include "MainForm.h"
#include "vg_control.h"
#include "vg_scene.h"
#include "vg_text_image.h"

TSplashForm* SplashForm = nullptr;

const TClassInfo& TSplashForm::StaticClassInfo()
{
    static const TClassInfo info("TSplashForm", &TvgForm::StaticClassInfo(), TComponent::Factory<TSplashForm>());
    return info;
}

TSplashForm::TSplashForm(TComponent* AOwner) : TvgForm(AOwner)
{
    SplashForm = this;
    BindMember("Scene", Scene);
    BindMember("ProductNameText", ProductNameText);
    BindHandler("FormShow", &TSplashForm::FormShow);
    // Every scene of the program uses the main window's style.
    // Built at every start, shown at few: its controls take their looks when first drawn.
    OnCreate = [this](TPersistent*) {
        if (!MainForm) return;
        TvgControl::TLooksLater later(true);
        Scene->SetStyle(MainForm->vgResources);
    };
}

TSplashForm::~TSplashForm()
{
    if (SplashForm == this) SplashForm = nullptr;
}

void TSplashForm::FormShow(TPersistent*) { ProductNameText->SetText(Config.ProductName); }
