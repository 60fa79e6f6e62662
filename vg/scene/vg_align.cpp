// Layout of a visual object's children by their Align.
#include <algorithm>
#include <cmath>

#include "vg_cast.h"
#include "vg_visual.h"

// Lays out the visible children of a visual object inside its margins. Realign gathers the aligned
// children, walks the align kinds in a fixed order and hands each child to PlaceChild together
// with one shared rectangle, the space still free. Edge kinds cut their strip off it, so later
// kinds get what is left. Children that follow the parent's growth are measured against the size
// of the last layout, which is stored after all are placed. A child whose size changes lays out
// its own children in turn.
void TvgVisualObject::SetAlign(TvgAlign Value) {
    if (Value == FAlign) return;
    FAlign = Value;
    if (TvgVisualObject* p = VisualParent()) {
        p->FNeedAlign = true;
        if (!IsLoading()) p->Realign();
    }
}

// Margins inset the area this object offers its children, so its own layout is redone.
void TvgVisualObject::MarginsChanged(TPersistent*) { Realign(); }

// Padding is space around the object inside its parent, so the parent has to lay out again.
void TvgVisualObject::PaddingChanged(TPersistent*) {
    if (TvgVisualObject* p = VisualParent()) p->Realign();
}

void TvgVisualObject::Realign() {
    if (IsDestroying()) return;
    // A nearly collapsed object keeps its last stored size: shrunk from 200 to 0 and back to 200,
    // it gives vaScale children a ratio of 1.
    if ((FWidth > -2 && FWidth < 2) || (FHeight > -2 && FHeight < 2)) return;
    // FDisableAlign is also set during the pass below, so a call coming back from a child ends
    // here.
    if (FDisableDefaultAlign || FDisableAlign || FUpdating > 0) return;
    // While loading only the size is recorded, so the first layout measures growth from the loaded
    // size.
    if (IsLoading()) {
        FLastWidth = FWidth;
        FLastHeight = FHeight;
        return;
    }
    if ((FWidth != FLastWidth || FHeight != FLastHeight) && FHasEffect) UpdateEffects();
    if (!FNeedAlign || ChildrenCount() == 0) return;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{FDisableAlign};
    FDisableAlign = true;

    TvgRect R = FMargins.MarginRect(GetLocalRect());
    // The order decides who gets the corners: vaLeft comes after vaTop and starts below it.
    // vaTopLeft is not listed, so such a child stays where it is.
    static constexpr TvgAlign order[] = {vaMostTop,  vaMostBottom, vaMostLeft,   vaMostRight,  vaTop,      vaBottom,
                                         vaLeft,     vaRight,      vaClient,     vaHorizontal, vaVertical, vaContents,
                                         vaCenter,   vaHorzCenter, vaVertCenter, vaScale,      vaFit,      vaFitLeft,
                                         vaFitRight, vaTopRight,   vaBottomLeft, vaBottomRight};
    // The aligned children found once: a kind none of them has is passed over without a walk.
    std::vector<TvgVisualObject*> aligned, group;
    uint64_t kinds = 0;
    for (int i = 0; i < ChildrenCount(); ++i) {
        auto* c = vgAsVisual(GetChild(i));
        if (!c || !c->FVisible || c->FAlign == vaNone) continue;
        aligned.push_back(c);
        // One bit per kind; the 64-bit operand keeps the shift valid for ordinals from 32 to 63.
        kinds |= uint64_t(1) << unsigned(c->FAlign);
    }
    for (TvgAlign k : order) {
        if (!(kinds & (uint64_t(1) << unsigned(k)))) continue;
        group.clear();
        for (TvgVisualObject* c : aligned)
            if (c->FAlign == k) group.push_back(c);
        auto x = [](TvgVisualObject* c) { return c->FPosition.X(); };
        auto y = [](TvgVisualObject* c) { return c->FPosition.Y(); };
        switch (k) {
        case vaTop:
        case vaMostTop:
            std::stable_sort(group.begin(), group.end(), [&](auto a, auto b) { return y(a) < y(b); });
            break;
        case vaLeft:
        case vaMostLeft:
            std::stable_sort(group.begin(), group.end(), [&](auto a, auto b) { return x(a) < x(b); });
            break;
        case vaRight:
        case vaMostRight:
            // Descending right edge; of equal edges the later child goes first.
            std::reverse(group.begin(), group.end());
            std::stable_sort(group.begin(), group.end(),
                             [&](auto a, auto b) { return x(a) + a->FWidth > x(b) + b->FWidth; });
            break;
        case vaBottom:
        case vaMostBottom:
            std::reverse(group.begin(), group.end());
            // With bottom edges at 100 and 80, the child at 100 goes first and gets the lowest
            // strip.
            std::stable_sort(group.begin(), group.end(),
                             [&](auto a, auto b) { return y(a) + a->FHeight > y(b) + b->FHeight; });
            break;
        default: break;
        }
        for (TvgVisualObject* c : group) PlaceChild(c, k, R);
    }
    // Stored only after the loop, because PlaceChild still needs the old size for the corner kinds
    // and vaScale.
    FLastWidth = FWidth;
    FLastHeight = FHeight;
    Repaint();
}

void TvgVisualObject::PlaceChild(TvgVisualObject* C, TvgAlign K, TvgRect& R) {
    const TvgRect P = C->FPadding.GetRect();
    const float padW = P.Left + P.Right, padH = P.Top + P.Bottom;
    float W = R.Right - R.Left, H = R.Bottom - R.Top;
    const bool ownWidth = K == vaTopLeft || K == vaTopRight || K == vaBottomLeft || K == vaBottomRight || K == vaLeft ||
                          K == vaRight || K == vaMostLeft || K == vaMostRight || K == vaVertical;
    const bool ownHeight = K == vaTopLeft || K == vaTopRight || K == vaBottomLeft || K == vaBottomRight || K == vaTop ||
                           K == vaBottom || K == vaMostTop || K == vaMostBottom || K == vaHorizontal;
    // W and H include the padding. When earlier strips have used up more than the space, the child
    // falls back to its own size.
    if (W < 0 || ownWidth) W = C->FWidth + padW;
    if (H < 0 || ownHeight) H = C->FHeight + padH;
    float X = R.Left, Y = R.Top;
    if (K == vaVertical) X = C->FPosition.X() - P.Left;
    if (K == vaHorizontal) Y = C->FPosition.Y() - P.Top;

    // Stores position and size without the change handlers; the matrix is rebuilt once after.
    auto storePlace = [&](float px, float py, float w, float h) {
        C->StorePosition({px, py});
        C->FWidth = w;
        C->FHeight = h;
        C->MatrixChanged(C);
        C->Realign();
    };

    switch (K) {
    // Keeps the distance to the right edge: when the parent grows from 200 to 250, a child at 150
    // moves to 200.
    case vaTopRight: C->FPosition.SetX(C->FPosition.X() + FWidth - FLastWidth); return;
    case vaBottomLeft: C->FPosition.SetY(C->FPosition.Y() + FHeight - FLastHeight); return;
    case vaBottomRight:
        C->FPosition.SetPoint({C->FPosition.X() + FWidth - FLastWidth, C->FPosition.Y() + FHeight - FLastHeight});
        return;
    case vaTop:
    // Y was read before this, so the child takes the old top: height 20 with padding 2 and 2 puts
    // it at 2 and moves R.Top from 0 to 24.
    case vaMostTop: R.Top += H; break;
    case vaLeft:
    case vaMostLeft: R.Left += W; break;
    case vaRight:
    case vaMostRight:
        R.Right -= W;
        X = R.Right;
        break;
    case vaBottom:
    case vaMostBottom:
        R.Bottom -= H;
        Y = R.Bottom;
        break;
    case vaCenter:
    case vaHorzCenter:
    case vaVertCenter:
        if (K != vaVertCenter) {
            // Truncated to a whole offset: a child of 50 in a space of 101 starts at 25, not 25.5.
            X = std::trunc((W - (C->FWidth + padW)) / 2) + R.Left;
            W = C->FWidth + padW;
        }
        if (K != vaHorzCenter) {
            Y = std::trunc((H - (C->FHeight + padH)) / 2) + R.Top;
            H = C->FHeight + padH;
        }
        break;
    // Covers the whole object, ignoring margins and strips already taken.
    case vaContents: storePlace(P.Left, P.Top, FWidth - P.Left - P.Right, FHeight - P.Top - P.Bottom); return;
    case vaScale:
        if (FLastWidth > 0 && FLastHeight > 0 && FWidth > 0 && FHeight > 0) {
            const float sx = FWidth / FLastWidth, sy = FHeight / FLastHeight;
            storePlace(C->FPosition.X() * sx, C->FPosition.Y() * sy, C->FWidth * sx, C->FHeight * sy);
        }
        return;
    case vaFit:
    case vaFitLeft:
    case vaFitRight: {
        // Built from the full size less the margins, not from R, so docked siblings do not shrink
        // it.
        const TvgRect B =
            vgRect(FMargins.Left(), FMargins.Top(), FWidth - FMargins.Right(), FHeight - FMargins.Bottom());
        TvgRect Q = vgRect(C->FPosition.X() - P.Left, C->FPosition.Y() - P.Top, C->FPosition.X() + C->FWidth + P.Right,
                           C->FPosition.Y() + C->FHeight + P.Bottom);
        // A box without area has no ratio to scale by: the child stays as it is.
        if (vgRectWidth(Q) <= 0 || vgRectHeight(Q) <= 0 || vgRectWidth(B) <= 0 || vgRectHeight(B) <= 0) return;
        const float ratio = vgFitRect(Q, B);
        if (ratio < 1 && ratio > 0) {
            // Dividing by a ratio below 1 enlarges: 0.5 turns a width of 50 into 100. It moves the
            // box too, hence the centring after it.
            Q = vgRect(Q.Left / ratio, Q.Top / ratio, Q.Right / ratio, Q.Bottom / ratio);
            vgRectCenter(Q, B);
        }
        if (K == vaFitLeft) vgOffsetRect(Q, B.Left - Q.Left, 0);
        if (K == vaFitRight) vgOffsetRect(Q, B.Right - Q.Right, 0);
        storePlace(Q.Left + P.Left, Q.Top + P.Top, vgRectWidth(Q) - padW, vgRectHeight(Q) - padH);
        return;
    }
    default:  // vaClient, vaHorizontal, vaVertical: the box as computed
        break;
    }

    C->StorePosition({X + P.Left, Y + P.Top});
    // A child that only moved does not lay out its own children again.
    if (W - padW != C->FWidth || H - padH != C->FHeight) {
        C->FWidth = W - padW;
        C->FHeight = H - padH;
        C->Realign();
    }
    C->MatrixChanged(C);

    // Not zero when the child's size after its Realign differs from the one given. A vaTop child
    // given 30 that ends at 24 returns 6 to the free space.
    const float dw = W - (C->FWidth + padW), dh = H - (C->FHeight + padH);
    if (dw != 0 || dh != 0) {
        switch (K) {
        case vaTop: R.Top -= dh; break;
        case vaBottom: R.Bottom += dh; break;
        case vaLeft: R.Left -= dw; break;
        case vaRight: R.Right += dw; break;
        case vaClient:
            R.Right += dw;
            R.Bottom += dh;
            break;
        default: break;
        }
    }
}
