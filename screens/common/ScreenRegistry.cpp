#include "ScreenRegistry.h"

#include <array>

#include "MainForm.h"
#include "MenuForm.h"
#include "vg_scene.h"

namespace {
struct Slot {
    TScreenFactory Factory;
    TWeakRef<TvgForm> Form;
};
std::array<Slot, kLastScreenSlot + 1>& Slots()
{
    static std::array<Slot, kLastScreenSlot + 1> slots;
    return slots;
}
bool InRange(TScreenSlot s) { return int(s) >= kFirstScreenSlot && int(s) <= kLastScreenSlot; }
}  // namespace

void SetScreenFactory(TScreenSlot Slot, TScreenFactory Factory)
{
    if (InRange(Slot)) Slots()[size_t(Slot)].Factory = std::move(Factory);
}

void ResetScreenSlots()
{
    for (Slot& s : Slots()) s = {};
}

void InstallScreenSlots()
{
    ShellPages.CreateForms.clear();
    for (int i = kFirstScreenSlot; i <= kLastScreenSlot; ++i)
        ShellPages.CreateForms.push_back([i](TComponent* owner) -> TvgForm* {
            Slot& s = Slots()[size_t(i)];
            if (!s.Factory) return nullptr;
            TvgForm* form = s.Factory(owner);
            s.Form = TWeakRef<TvgForm>(form);
            return form;
        });
}

bool ScreenBuilt(TScreenSlot Slot)
{
    if (Slot == TScreenSlot::Menu) return true;
    return InRange(Slot) && static_cast<bool>(Slots()[size_t(Slot)].Factory);
}

TvgForm* ScreenForm(TScreenSlot Slot)
{
    if (Slot == TScreenSlot::Menu) return MenuForm;
    return InRange(Slot) ? Slots()[size_t(Slot)].Form.Get() : nullptr;
}

TvgCustomScene* SceneOf(TvgForm* Form)
{
    if (!Form) return nullptr;
    for (int i = 0; i < Form->ComponentCount(); ++i)
        if (auto* scene = dynamic_cast<TvgCustomScene*>(Form->Component(i))) return scene;
    return nullptr;
}

bool ShowScreen(TScreenSlot Slot)
{
    TvgCustomScene* scene = SceneOf(ScreenForm(Slot));
    if (!scene || !MainForm) return false;
    MainForm->ShowPage(scene);
    return true;
}
