#pragma once
// The about box of a universal module's mode: its title, its description, the schema picture and
// the wiring diagram, the pictures read from the companion resource bundle. It has no OK button:
// the close element of the title bar ends it.
#include <string>

#include "ModelTypes.h"
#include "vg_form.h"

class TvgScene;
class TvgBackground;
class TvgLabel;
class TvgRectangle;
class TvgText;
class TvgImage;
class TvgLayout;
class TvgBitmap;

class TUnivModuleAboutForm : public TvgForm {
    VG_DECLARE_CLASS
public:
    explicit TUnivModuleAboutForm(TComponent* AOwner);
    ~TUnivModuleAboutForm() override;

    TvgScene* vgScene = nullptr;

    // Fills the box for the mode of the kind (state or command) and shows it modally.
    void ShowMode(TUnivKind kind, int mode);
    // ShowMode's filling alone (tests look at the box without its modal run).
    void FillMode(TUnivKind kind, int mode);

    void Dispatch(TvgMessage& Message) override;
    void ApplyTexts();

    // The bundle entry of a picture resource.
    static std::string PictureEntry(int id);

private:
    TvgBackground* Root = nullptr;
    TvgBackground* Background = nullptr;
    TvgLabel* Title1Label = nullptr;
    TvgRectangle* Box1Rectangle = nullptr;
    TvgText* DescriptionText = nullptr;
    TvgImage* SchemaImage = nullptr;
    TvgText* SchemaReplicaText = nullptr;
    TvgLayout* BottomLayout = nullptr;
    TvgLabel* Title2Label = nullptr;
    TvgRectangle* Box2Rectangle = nullptr;
    TvgImage* WiringImage = nullptr;

    // Handlers, bound to the layout's objects and the title bar.
    void RootApplyResource(TPersistent* Sender);
    void CancelButtonClick(TPersistent* Sender);
    void FormResize(TPersistent* Sender);
    void FormShow(TPersistent* Sender);

    void LayoutBox();
    std::string FCaption;
    int FSchemaHeight = -1;  // of the schema picture; -1 none
    bool FWiring = false, FReplica = false;
    void LoadPictures(int schemaId, int wiringId, TvgBitmap& schema, TvgBitmap& wiring);
};

extern TUnivModuleAboutForm* UnivModuleAboutForm;
