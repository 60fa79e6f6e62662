#include "ViewHarmonicsBar.h"

#include <algorithm>

#include "vg_brush.h"
#include "vg_canvas.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_shapes.h"

THarmonicsBar::THarmonicsBar(TComponent* AOwner) : TvgProgressBar(AOwner) {}

THarmonicsBar::~THarmonicsBar() = default;

TvgRect THarmonicsBar::FillRect() const
{
    if (!(Max() > Min())) return {};
    const float part = std::min(1.0f, (Value() - Min()) / (Max() - Min()));
    const float h = part * Height();
    if (!(h > 2)) return {};
    return vgRect(0, Height() - h, Width(), Height());
}

// The style is read, not cloned: its indicator's brush is kept, looked up once per style container
// (this runs before every paint of the bar).
void THarmonicsBar::ApplyResource()
{
    TvgVisualObject::ApplyResource();
    TvgObject* root = Scene() && Scene()->GetStyle() ? Scene()->GetStyle()->Root() : nullptr;
    if (!root) root = DefaultStyleRoot();
    if (FLooked && root == FStyleRoot) return;
    FLooked = true;
    FStyleRoot = root;
    FFill.reset();
    TvgObject* style = root ? root->FindResource(Resource()) : nullptr;
    auto* indicator = style ? dynamic_cast<TvgShape*>(style->FindResource("vindicator")) : nullptr;
    if (!indicator) return;
    FFill = std::make_unique<TvgBrush>();
    FFill->Assign(indicator->Fill());
}

void THarmonicsBar::UpdateResource()
{
    FLooked = false;  // the style may have been read anew into the same container
    TvgProgressBar::UpdateResource();
}

void THarmonicsBar::Paint()
{
    const TvgRect r = FillRect();
    if (!FFill || !(r.Bottom > r.Top)) return;
    TvgCanvas* c = Canvas();
    c->Fill().Assign(*FFill);
    c->FillRect(r, 0, 0, AllCorners, AbsoluteOpacity(), vgCornerRound);
}
