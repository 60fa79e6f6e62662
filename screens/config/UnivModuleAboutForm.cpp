/*
 * Fills, sizes and places a modal about box for one mode of a universal module. ShowMode calls
 * FillMode, which looks up the texts by kind and mode, reads two pictures from the resource bundle
 * and records what it found in FSchemaHeight, FWiring and FReplica. LayoutBox turns those three
 * fields into visibility and heights, then calls FormResize to place the box vertically. FormShow
 * runs LayoutBox a second time, so the layout has to be repeatable from the fields alone. FCaption
 * outlives the filling because the caption is bound again after each restyle.
 */
#include "UnivModuleAboutForm.h"

#include <algorithm>
#include <cmath>

#include "Config.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "PageHelpers.h"
#include "ResourceBundle.h"
#include "Window.h"
#include "vg_bitmap.h"
#include "vg_layouts.h"
#include "vg_persistent.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"

TUnivModuleAboutForm* UnivModuleAboutForm = nullptr;

namespace {

constexpr char kSection[] = "Univ. config";
constexpr TSectionText Text{kSection};

// A null TitleKey marks a mode without texts. FillMode tests that key alone before using all four
// pointers, so an entry is either complete or left empty.
struct TModeText {
    const char* TitleKey;
    const char* TitleDefault;
    const char* DescrKey;
    const char* DescrDefault;
};

// These descriptions are shared by a state mode and the one 8 above it: modes 3 and 11 both show
// this one.
constexpr char kBreakerPositionDescr[] = "Association with an electro-mechanical signalling contact.";
constexpr char kBreakerStateDescr[] = "Association with an electro-mechanical auxiliary contact + fault contact.";
constexpr char kContactorStateDescr[] =
    "Association with an electro-mechanical Contactor or Latching relay auxiliary contact.";
// The escapes are the UTF-8 bytes of curly quotation marks. A hex escape swallows any hex digits
// after it, so the text following one must not begin with 0-9 or a-f.
constexpr char kSpringStateDescr[] =
    "Association with an electro-mechanical contact \xE2\x80\x9Cready to close\xE2\x80\x9D with charged spring.";

// Index kind x 16 + mode; an entry without keys stays empty.
const TModeText kModeTexts[32] = {
    {"GenericInput0AboutTitle", "Remote configuration", "GenericInput0AboutDescr", "Remote configuration"},
    {"GenericInput1AboutTitle", "Generic input", "GenericInput1AboutDescr",
     "This mode allows to visualize and supervision external devices (e.g. alarms probes and sensors, etc.). The "
     "local leds will show the state of the three contacts."},
    {"GenericInput2AboutTitle", "Generic input", "GenericInput2AboutDescr",
     "This mode allows to visualize and supervision external devices (e.g. alarms probes and sensors, etc.). The "
     "local leds will be disabled."},
    {"BreakerPosition3AboutTitle", "Breaker position", "BreakerPosition3AboutDescr", kBreakerPositionDescr},
    {"BreakerState4AboutTitle", "Breaker state", "BreakerState4AboutDescr", kBreakerStateDescr},
    {"GeneralTripped5AboutTitle", "General tripped", "GeneralTripped5AboutDescr",
     "Association with several electro-mechanical fault contact."},
    {"ContactorState6AboutTitle", "Contactor state", "ContactorState6AboutDescr", kContactorStateDescr},
    {"SpringState7AboutTitle", "Spring state", "SpringState7AboutDescr", kSpringStateDescr},
    {},
    {},
    {},
    {"BreakerPosition11AboutTitle", "Breaker position", "BreakerPosition11AboutDescr", kBreakerPositionDescr},
    {"breakerState12AboutTitle", "Breaker state", "breakerState12AboutDescr", kBreakerStateDescr},
    {},
    {"ContactorState14AboutTitle", "Contactor state", "ContactorState14AboutDescr", kContactorStateDescr},
    {"SpringState15AboutTitle", "Spring state", "SpringState15AboutDescr", kSpringStateDescr},
    {"GenericCommand0AboutTitle", "Remote configuration", "GenericCommand0AboutDescr", "Remote configuration"},
    {"GenericCommand1AboutTitle", "Generic command", "GenericCommand1AboutDescr", "Generic command"},
    {"GenericCommand2AboutTitle", "Generic command", "GenericCommand2AboutDescr", "Generic command"},
    {"ContactorCommand3AboutTitle", "Contactor command", "ContactorCommand3AboutDescr",
     "Association with Latching relay."},
    {"ContactorCommand4AboutTitle", "Contactor command", "ContactorCommand4AboutDescr", "Association with Contactors."},
    {"GenericCommand5AboutTitle", "Generic command", "GenericCommand5AboutDescr", "Generic command"},
    {"GenericCommand6AboutTitle", "Generic command", "GenericCommand6AboutDescr", "Generic command"},
    {"GenericCommand7AboutTitle", "Generic command", "GenericCommand7AboutDescr", "Generic command"},
    {"GenericCommand8AboutTitle", "Generic command", "GenericCommand8AboutDescr", "Generic command"},
    {"GenericCommand9AboutTitle", "Generic command", "GenericCommand9AboutDescr", "Generic command"},
    {"GenericCommand10AboutTitle", "Generic command", "GenericCommand10AboutDescr", "Generic command"},
    {"GenericCommand11AboutTitle", "Generic command", "GenericCommand11AboutDescr", "Generic command"},
    {"BreakerCommand12AboutTitle", "Breaker command", "BreakerCommand12AboutDescr",
     "Association with Motor Driven Control module with ON/OFF maintained commands."},
    {"BreakerCommand13AboutTitle", "Breaker command", "BreakerCommand13AboutDescr",
     "Association with Motor Driven Control module with ON/OFF separated commands."},
    {"BreakerCommand14AboutTitle", "Breaker command", "BreakerCommand14AboutDescr",
     "Association with Motor Driven Control module with ON/OFF cyclic command."},
    {"BreakerCommand15AboutTitle", "Breaker command", "BreakerCommand15AboutDescr",
     "Control by changeover switch (sustained voltage)."},
};

// The display that holds most of the window, else the first; none without a display.
bool UsableBoundsFor(const TWinRect& r, TWinRect& usable)
{
    TWindowSystem* ws = TEventLoop::Instance().Windows();
    if (!ws) return false;
    const std::vector<TDisplayInfo> displays = ws->Displays();
    if (displays.empty()) return false;
    // The window's midpoint alone picks the display: a window from 200 to 1000 is judged by x =
    // 600. The right and bottom edges are exclusive, so a point on the seam of two adjoining
    // displays belongs to one of them.
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    // Stays in force when no display contains the midpoint, as with a window dragged mostly off
    // the screens.
    usable = displays.front().UsableBounds;
    for (const TDisplayInfo& d : displays)
        if (cx >= d.Bounds.Left && cx < d.Bounds.Right && cy >= d.Bounds.Top && cy < d.Bounds.Bottom)
            usable = d.UsableBounds;
    return true;
}

}  // namespace

const TClassInfo& TUnivModuleAboutForm::StaticClassInfo()
{
    static const TClassInfo info("TUnivModuleAboutForm", &TvgForm::StaticClassInfo(),
                                 TComponent::Factory<TUnivModuleAboutForm>());
    return info;
}

// The id becomes part of a path inside the bundle: 1003 gives "rcdata/1003.png".
std::string TUnivModuleAboutForm::PictureEntry(int id) { return "rcdata/" + std::to_string(id) + ".png"; }

TUnivModuleAboutForm::TUnivModuleAboutForm(TComponent* AOwner) : TvgForm(AOwner)
{
    UnivModuleAboutForm = this;
    // OnCreate and the methods below use these members without a null check, so each one has to be
    // filled before they run.
    BindMember("vgScene", vgScene);
    BindMember("Root", Root);
    BindMember("Background", Background);
    BindMember("Title1Label", Title1Label);
    BindMember("Box1Rectangle", Box1Rectangle);
    BindMember("DescriptionText", DescriptionText);
    BindMember("SchemaImage", SchemaImage);
    BindMember("SchemaReplicaText", SchemaReplicaText);
    BindMember("BottomLayout", BottomLayout);
    BindMember("Title2Label", Title2Label);
    BindMember("Box2Rectangle", Box2Rectangle);
    BindMember("WiringImage", WiringImage);
    BindHandler("FormShow", &TUnivModuleAboutForm::FormShow);
    SetLayered(true);
    // The constructor itself touches none of the bound objects; everything that dereferences them
    // waits for OnCreate.
    OnCreate = [this](TPersistent*) {
        if (MainForm) vgScene->SetStyle(MainForm->vgResources);
        // The close element and the caption live in the background's style: bound again whenever
        // the style is applied.
        Background->OnApplyResource = [this](TPersistent* s) { RootApplyResource(s); };
        // SetStyle ran before the hook above was in place, so the first binding is made by hand.
        RootApplyResource(Root);
        ApplyTexts();
    };
}

TUnivModuleAboutForm::~TUnivModuleAboutForm()
{
    // A newer instance may have taken over the global pointer; only the instance it still names
    // may clear it.
    if (UnivModuleAboutForm == this) UnivModuleAboutForm = nullptr;
}

void TUnivModuleAboutForm::RootApplyResource(TPersistent*)
{
    // Binding FCaption here as well as in FillMode lets the current title survive a style change
    // while the box is open.
    Background->SetBinding("closebutton", MethodToVariant([this](TPersistent* s) { CancelButtonClick(s); }, this));
    Background->SetBinding("caption", TVariant(FCaption));
}

void TUnivModuleAboutForm::Dispatch(TvgMessage& Message)
{
    // The message stops here and does not reach the base class. Only the two fixed labels change
    // at once; the title and description keep their language until the next FillMode.
    if (Message.Msg == UM_TEXTS_CHANGED)
        ApplyTexts();
    else
        TvgForm::Dispatch(Message);
}

void TUnivModuleAboutForm::ApplyTexts()
{
    Title2Label->SetText(Text("WiringDiagram", "Wiring diagram"));
    SchemaReplicaText->SetText(Text("Replica", "REPLICA"));
}

// ShowMode ignores the modal result, so mrCancel serves only to end the modal run.
void TUnivModuleAboutForm::CancelButtonClick(TPersistent*) { SetModalResult(mrCancel); }

void TUnivModuleAboutForm::LoadPictures(int schemaId, int wiringId, TvgBitmap& schema, TvgBitmap& wiring)
{
    // The caller passes two empty bitmaps, and each early return leaves them so. A bundle that
    // cannot be opened therefore costs the pictures, while the texts still show.
    if (Config.ResourceDllPath.empty()) return;
    ResourceBundle bundle;
    try {
        bundle.Open(Config.ResourceDllPath);
    } catch (const std::exception&) {
        return;
    }
    // A missing entry, a damaged one or a picture that does not decode leaves its bitmap empty.
    auto load = [&](int id, TvgBitmap& bitmap) {
        try {
            if (std::optional<std::string> bytes = bundle.ReadEntry(PictureEntry(id))) {
                TMemoryStream stream(TBytes(bytes->begin(), bytes->end()));
                bitmap.LoadFromStream(stream);
            }
        } catch (const std::exception&) {
            bitmap.SetSize(0, 0);
        }
    };
    // Each call catches its own failure, so a bad schema picture does not keep the wiring diagram
    // from loading.
    load(schemaId, schema);
    load(wiringId, wiring);
}

void TUnivModuleAboutForm::FillMode(TUnivKind kind, int mode)
{
    // Each opening starts afresh: the part clicked to end the last one (OK, the close element) keeps
    // no focus ring into the next.
    vgScene->SetFocused(nullptr);
    // A kind or mode outside the tables shows empty texts rather than reading past them.
    const bool known = (kind == TUnivKind::State || kind == TUnivKind::Command) && mode >= 0 && mode < 16;
    // The table order needs State to count as 0 and Command as 1: State mode 12 reads entry 12,
    // Command mode 3 reads entry 19, "Contactor command". The -1 is never used as an index,
    // because hasText tests known first.
    const int index = known ? int(kind) * 16 + mode : -1;
    // Looked up at every showing, so a box shown after a language change speaks the new language.
    const bool hasText = known && kModeTexts[index].TitleKey;
    const std::string title =
        hasText ? Text(kModeTexts[index].TitleKey, kModeTexts[index].TitleDefault) : std::string();
    FCaption = title;
    Background->SetBinding("caption", TVariant(FCaption));
    Title1Label->SetText(title);
    DescriptionText->SetText(hasText ? Text(kModeTexts[index].DescrKey, kModeTexts[index].DescrDefault)
                                     : std::string());

    // State mode 3 asks for pictures 1003 and 1019, Command mode 3 for 1103 and 1119. A mode in
    // range but without texts, such as State 8, still tries its pictures.
    TvgBitmap schema(0, 0), wiring(0, 0);
    if (known)
        LoadPictures((kind == TUnivKind::State ? 1000 : 1100) + mode, (kind == TUnivKind::State ? 1016 : 1116) + mode,
                     schema, wiring);

    // Keeps the picture's full height. LayoutBox shrinks only a local copy, so its second run
    // starts from the same figure as its first.
    FSchemaHeight = schema.IsEmpty() ? -1 : schema.Height();
    FWiring = !wiring.IsEmpty();
    // Bit 0x08 marks the replica of a state mode: 11 is 8 + 3, the replica of 3. kUnivNoMode is
    // ruled out first so that its bits are not read as that mark.
    FReplica = kind == TUnivKind::State && mode != kUnivNoMode && (mode & 0x08) != 0;
    // Without a new picture the image object keeps the bitmap of an earlier mode; LayoutBox hides
    // it, so the old picture does not appear under the new title.
    if (!schema.IsEmpty()) SchemaImage->SetBitmap(schema);
    if (FWiring) WiringImage->SetBitmap(wiring);
    LayoutBox();
}

// Works in two passes: with both blocks visible it measures where the schema picture begins, then
// it hides what is absent, sets the height of Box1Rectangle, realigns and derives the form's
// height from the result.
void TUnivModuleAboutForm::LayoutBox()
{
    // The tops below are those of the top alignment once the description has its size; a hidden
    // object is not placed by the alignment, so both blocks take part while they are measured.
    SchemaImage->SetVisible(true);
    BottomLayout->SetVisible(true);
    Root->Realign();
    Background->Realign();
    Box1Rectangle->Realign();
    // Relative to Box1Rectangle, whose own position is added wherever a place in the form is
    // needed. Both measures are taken before the picture may be hidden.
    const float schemaTop = SchemaImage->Position()->Y();
    const float pad = SchemaImage->Padding()->Bottom();
    const bool haveSchema = FSchemaHeight >= 0;
    const bool haveWiring = FWiring;
    SchemaImage->SetVisible(haveSchema);
    BottomLayout->SetVisible(haveWiring);

    // The box never grows taller than the usable part of its display: the schema picture gives way.
    const float fixed = Box1Rectangle->Position()->Y() + schemaTop + pad + 20 + 30 +
                        (haveWiring ? 20 + Title2Label->Height() + Box2Rectangle->Height() : 0);
    // Turns the -1 of a missing picture into 0.
    float pictureHeight = float(std::max(FSchemaHeight, 0));
    TWinRect usable;
    const TWinRect around = MainForm && MainForm->Window() ? MainForm->Window()->ScreenBounds() : TWinRect{};
    // With 700 usable and 450 fixed, a picture 300 high is cut to 250; with 720 fixed it is cut to
    // 0, never below. If no display is found the full height stays.
    if (haveSchema && UsableBoundsFor(around, usable))
        pictureHeight = std::max(0.f, std::min(pictureHeight, float(usable.Height()) - fixed));

    if (haveSchema) {
        SchemaReplicaText->SetVisible(FReplica);
        Box1Rectangle->SetHeight(schemaTop + pictureHeight + pad);
    } else {
        SchemaReplicaText->SetVisible(false);
        // Without a picture the box ends where the picture would have begun, and the padding below
        // it is dropped too.
        Box1Rectangle->SetHeight(schemaTop);
    }
    // BottomLayout's position is read next, and it follows the new height of Box1Rectangle only
    // after this realignment.
    Background->Realign();
    float bottom = Box1Rectangle->Position()->Y() + Box1Rectangle->Height();
    if (haveWiring) bottom = BottomLayout->Position()->Y() + Box2Rectangle->Position()->Y() + Box2Rectangle->Height();
    // The 50 added here is the same 20 + 30 counted in fixed above; change both together, or the
    // limit on the picture no longer matches the real height.
    SetClientHeight(int(std::lround(bottom + 20 + 15 + 15)));
    // The vertical place depends on the client height just set, so it is worked out again at once.
    FormResize(this);
}

void TUnivModuleAboutForm::FormShow(TPersistent*)
{
    // The description measures itself only once the box has a window to draw in.
    LayoutBox();
}

void TUnivModuleAboutForm::ShowMode(TUnivKind kind, int mode)
{
    FillMode(kind, mode);
    ShowModal();
}

void TUnivModuleAboutForm::FormResize(TPersistent*)
{
    // Centred on the main window's client area, as the dialog beneath it is (the main window may
    // stand anywhere once the user moves it). Kept on the usable part of the display; the horizontal
    // place stays.
    TWindow* main = MainForm ? MainForm->Window() : nullptr;
    // Falls back from the main window to this form's own window, then to an empty rectangle, which
    // leaves the choice of display to UsableBoundsFor.
    const TWinRect around = main ? main->ScreenBounds() : (Window() ? Window()->ScreenBounds() : TWinRect{});
    TWinRect usable;
    if (!UsableBoundsFor(around, usable)) return;
    // A main window at top 100 with height 800 puts a box of 500 at 100 + 150 = 250.
    const int top = main ? around.Top + (around.Height() - ClientHeight()) / 2
                         : usable.Top + (usable.Height() - ClientHeight()) / 2;
    // The upper limit is applied last, so it wins when the box is too tall: with usable 0 to 700
    // and a height of 760 the lower limit gives -60, and the top becomes 0, keeping the title bar
    // with its close element in view.
    SetTop(std::max(usable.Top, std::min(top, usable.Bottom - ClientHeight())));
}
