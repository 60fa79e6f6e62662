/*
 * Holds one table row for each slot number: the page's name, its factory and a weak reference to
 * the form made. SetScreenFactory fills a row, InstallScreenSlots gives the shell one creation
 * callback for each page slot, and running a callback stores the form that ScreenForm and
 * ShowScreen look up afterwards. The menu lies below the pages' range, so its slot is answered
 * from MenuForm and takes no row.
 */
#include "ScreenRegistry.h"

#include <array>
#include <stdexcept>
#include <string>

#include "MainForm.h"
#include "MenuForm.h"
#include "vg_scene.h"

namespace {
struct Slot {
    std::string Name;
    TScreenFactory Factory;
    TWeakRef<TvgForm> Form;
};
std::array<Slot, kLastScreenSlot + 1>& Slots()
{
    // Sized to the last slot plus one so that a slot's number is its index; the rows below
    // kFirstScreenSlot stay empty.
    static std::array<Slot, kLastScreenSlot + 1> slots;
    return slots;
}
bool InRange(TScreenSlot s) { return int(s) >= kFirstScreenSlot && int(s) <= kLastScreenSlot; }
}  // namespace

void SetScreenFactory(TScreenSlot Slot, const std::string& Name, TScreenFactory Factory)
{
    // Ignored, the page would never be made and the button leading to it would do nothing.
    if (!InRange(Slot))
        throw std::out_of_range("screen slot " + std::to_string(int(Slot)) + " is outside the pages' slots " +
                                std::to_string(kFirstScreenSlot) + " to " + std::to_string(kLastScreenSlot) +
                                ": give the page its place in TScreenSlot, above End (ScreenRegistry.h)");
    auto& s = Slots()[size_t(Slot)];
    // The later would silently take the earlier's place: the menu's entry to the one would open
    // the other.
    if (s.Factory)
        throw std::logic_error("screen slot " + std::to_string(int(Slot)) + " is given to both " + s.Name + " and " +
                               Name + ": give each page its own place in TScreenSlot (ScreenRegistry.h)");
    s = {Name, std::move(Factory), {}};
}

void ClearScreenSlot(TScreenSlot Slot)
{
    if (InRange(Slot)) Slots()[size_t(Slot)] = {};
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
            // The row is read when the shell calls, not when the callback is made, so a factory
            // set after InstallScreenSlots still counts. An empty row yields nullptr, yet keeps
            // its place in the order.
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
