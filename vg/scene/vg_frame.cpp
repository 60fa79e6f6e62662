/*
 * Shows another scene's root inside a frame by moving that root under the frame, painting it into
 * a bitmap and drawing the bitmap on the frame's canvas. SetSceneObject borrows a free scene at
 * once; for one already open elsewhere it sets FNeedClone, and the next Paint makes the copy. The
 * scene's FOpenInFrame names the frame holding its root, and FCloneFrame holds a copied form for
 * GiveBack to delete. GiveBack has to run before FSceneObject changes, because it finds the root's
 * home through that pointer. The TvgDesigner methods keep the list of scenes that selection
 * changes are sent to.
 */
#include "vg_frame.h"

#include <algorithm>
#include <cmath>

#include "vg_canvas.h"
#include "vg_designer.h"
#include "vg_form.h"
#include "vg_registry.h"
#include "vg_scene.h"

const TClassInfo& TvgFrame::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgFrame", &TvgVisualObject::StaticClassInfo(), TComponent::Factory<TvgFrame>());
        // Setting anything that is not a TvgCustomScene arrives as null and clears the frame's
        // scene.
        c.AddReference<TvgFrame>(
            "SceneObject", [](const TvgFrame& f) { return static_cast<TPersistent*>(f.SceneObject()); },
            [](TvgFrame& f, TPersistent* v) { f.SetSceneObject(dynamic_cast<TvgCustomScene*>(v)); });
        return c;
    }();
    return info;
}

void vgRegisterFrameClass() { RegisterObjectClasses("Layout", {&TvgFrame::StaticClassInfo()}); }

TvgFrame::TvgFrame(TComponent* AOwner) : TvgVisualObject(AOwner) {}

TvgFrame::~TvgFrame() {
    // At design time SetSceneObject returns before Borrow, so there is no root to hand back.
    if (!DesignTime()) GiveBack();
    if (FSceneObject) FSceneObject->RemoveFreeNotification(this);
    FSceneObject = nullptr;
    FBuffer.reset();
}

// The frame's first child goes back to its scene as a root; a form made for a second frame goes.
void TvgFrame::GiveBack() {
    TvgCustomScene* s = FSceneObject;
    // A frame still waiting for its copy points at a scene that another frame holds; it must not
    // touch that root.
    if (!s || s->OpenInFrame() != this) return;
    if (TvgObject* root = ChildrenCount() ? GetChild(0) : nullptr) {
        if (s->IsDestroying())
            RemoveObject(root);  // its form frees it
        else
            s->AddObject(root);
    }
    s->FOpenInFrame = nullptr;
    // The links are cut before the delete, so when the copy's scene goes down with its form,
    // SceneDestroying and Notification no longer match this frame.
    if (TvgForm* copy = s->FCloneFrame; copy && !s->IsDestroying()) {
        s->FCloneFrame = nullptr;
        FSceneObject = nullptr;
        s->RemoveFreeNotification(this);
        delete copy;  // the copy's scene goes with it
    }
}

void TvgFrame::Borrow() {
    TvgCustomScene* s = FSceneObject;
    if (!s || s->OpenInFrame() || !s->Root()) return;
    // Marked before the root moves, so code run by SetParent already finds the scene taken.
    s->FOpenInFrame = this;
    TvgObject* root = s->Root();
    root->SetParent(this);
    if (auto* v = dynamic_cast<TvgVisualObject*>(root)) {
        v->SetAlign(vaClient);
        Realign();
    }
}

void TvgFrame::SetSceneObject(TvgCustomScene* Value) {
    if (Value == FSceneObject) return;
    // The frame lives in that scene's tree, so borrowing its root would hang the tree under
    // itself.
    if (Value && Scene() && Value == Scene()->GetComponent()) return;
    const bool design = DesignTime();
    if (!design) GiveBack();
    // GiveBack may have deleted a copied form and nulled FSceneObject, hence the second test.
    if (FSceneObject) FSceneObject->RemoveFreeNotification(this);
    FSceneObject = Value;
    if (Value) Value->FreeNotification(this);
    if (design) {
        Repaint();
        return;
    }
    if (Value) {
        if (Value->OpenInFrame() && Value->OpenInFrame() != this)
            FNeedClone = true;
        else
            Borrow();
    }
}

void TvgFrame::Paint() {
    const bool design = DesignTime();
    if (FNeedClone) {
        FNeedClone = false;
        // Checked again because the other frame may have given the root back since FNeedClone was
        // set; the original is then borrowed below without a copy.
        if (!design && FSceneObject && FSceneObject->OpenInFrame() && FSceneObject->OpenInFrame() != this) {
            TvgCustomScene* shown = FSceneObject;
            TvgForm* form = TvgForm::FormOf(shown->Owner());
            TvgCustomScene* copyScene = nullptr;
            if (form && IsFormClassRegistered(form->ClassName())) {
                TvgForm* copy = CreateForm(form->ClassName(), form->Owner());
                // The copy's scene is found by the name of the original, so the form must create
                // it under the same name.
                copyScene = copy ? dynamic_cast<TvgCustomScene*>(copy->FindComponent(shown->Name())) : nullptr;
                if (copyScene)
                    copyScene->FCloneFrame = copy;
                else
                    delete copy;
            }
            // The free notification moves from the original to the copy. If no copy could be made,
            // FSceneObject becomes null and the frame paints nothing.
            shown->RemoveFreeNotification(this);
            FSceneObject = copyScene;
            if (copyScene) copyScene->FreeNotification(this);
        }
        if (FSceneObject && !FSceneObject->OpenInFrame() && FSceneObject->Root()) Borrow();
    }
    if (design || !FSceneObject || FSceneObject->OpenInFrame() != this || ChildrenCount() == 0) return;
    auto* root = dynamic_cast<TvgVisualObject*>(GetChild(0));
    if (!root) return;
    // Sizes are cut, not rounded: a width of 100.6 gives an image 100 wide, and 0.5 gives 0, which
    // paints nothing.
    const int w = int(std::trunc(Width())), h = int(std::trunc(Height()));
    if (w <= 0 || h <= 0) return;
    if (!FBuffer) FBuffer = std::make_unique<TvgBitmap>(vgRound(Width()), vgRound(Height()));
    if (FBuffer->Width() != w || FBuffer->Height() != h) FBuffer->SetSize(w, h);
    FBuffer->Clear(0);
    // Drawing the borrowed root into the image asks for no repaint of the frame's own scene.
    IvgScene* scene = Scene();
    // The earlier state is kept and put back, so updates that were already off stay off after this
    // paint.
    const bool disabled = scene && scene->GetDisableUpdate();
    if (scene) scene->SetDisableUpdate(true);
    // The root takes the frame's full size only for this paint; its former bounds come back
    // afterwards, with width and height worked out from the rect's edges.
    const TvgRect was = root->ParentedRect();
    root->SetBounds(0, 0, Width(), Height());
    root->PaintTo(FBuffer->GetCanvas(), LocalRect());
    root->SetBounds(was.Left, was.Top, was.Right - was.Left, was.Bottom - was.Top);
    if (scene) scene->SetDisableUpdate(disabled);
    // The whole image at its own size (a rect one pixel smaller would resample it).
    Canvas()->DrawBitmap(*FBuffer, vgRect(0, 0, float(FBuffer->Width()), float(FBuffer->Height())),
                         vgRect(0, 0, float(FBuffer->Width()), float(FBuffer->Height())), 1);
}

// The scene is half gone here: only forget it (its destructor already took the root back).
void TvgFrame::Notification(TComponent* AComponent, TOperation Operation) {
    TvgVisualObject::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FSceneObject) {
        FSceneObject = nullptr;
        FNeedClone = false;
        Repaint();
    }
}

void TvgFrame::SceneDestroying(TvgCustomScene* Scene) {
    // Also ends the call early when GiveBack is deleting a copy, since it has already cleared
    // FSceneObject.
    if (Scene != FSceneObject) return;
    if (Scene->FOpenInFrame == this) {
        if (TvgObject* root = ChildrenCount() ? GetChild(0) : nullptr) RemoveObject(root);  // its form frees it
        Scene->FOpenInFrame = nullptr;
    }
    Scene->RemoveFreeNotification(this);
    FSceneObject = nullptr;
    FNeedClone = false;
}

// The borrowed root belongs to its scene's form: a frame streams no children.
void TvgFrame::GetChildren(const TGetChildProc&, TComponent*) {}

// ---------------------------------------------------------------- the designer hook

void TvgDesigner::AddScene(IvgScene* Scene) {
    // FScenes exists only while it holds a scene: RemoveScene drops the empty list, so null means
    // none.
    if (!FScenes) FScenes = std::make_unique<std::vector<IvgScene*>>();
    if (std::find(FScenes->begin(), FScenes->end(), Scene) == FScenes->end()) FScenes->push_back(Scene);
}

void TvgDesigner::RemoveScene(IvgScene* Scene) {
    if (!FScenes) return;
    FScenes->erase(std::remove(FScenes->begin(), FScenes->end(), Scene), FScenes->end());
    if (FScenes->empty()) FScenes.reset();
}

void TvgDesigner::SelectInScenes(TvgObject* AObject) {
    if (!FScenes) return;
    // Walks a copy, so a change to FScenes during DesignSelect does not upset the loop.
    for (IvgScene* s : std::vector<IvgScene*>(*FScenes)) {
        s->DesignSelect(AObject);
        s->AddUpdateRect(vgRect(0, 0, 10000, 10000));
    }
}
