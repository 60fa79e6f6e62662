#pragma once
// The registration of the controls' classes with the streaming system and the designer's palette
// categories. Each family of controls lists its classes through a function of its own; the
// registration takes them from there in the palette's order, and a class no family lists yet is
// left out.
#include <string>
#include <vector>

class TClassInfo;

struct TvgControlCategory {
    std::string Name;
    std::vector<std::string> Classes;  // class names in palette order
};

// The palette of the controls unit, in registration order.
const std::vector<TvgControlCategory>& vgControlCategories();
// Classes streams may name that the palette does not show.
const std::vector<std::string>& vgControlStreamOnlyClasses();
// The palette of the layouts unit: "Layout", then the scroll boxes under "Controls".
const std::vector<TvgControlCategory>& vgLayoutCategories();

// Every class the families built so far offer, by name; nullptr for one none offers.
const TClassInfo* vgControlClass(const std::string& Name);

// Registers the scene classes the controls draw with, then every control class, once.
void vgRegisterControls();
