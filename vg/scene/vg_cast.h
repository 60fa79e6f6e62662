#pragma once
// Down-casts for the loops that test every child of every object in each paint and layout.
#include <cstdint>
#include <typeinfo>

#include "vg_object.h"

// dynamic_cast walks the class chain comparing type names at each step. Whether an object is a T
// depends on its dynamic type alone, so the answer is remembered per type (a few dozen per scene),
// in a small table indexed by the type's address: a form with many kinds of objects finds its
// answer at the first or second slot instead of scanning every type seen so far.
template <class T>
T* vgCastTo(TvgObject* o) {
    if (!o) return nullptr;
    struct Entry {
        const std::type_info* type;
        bool is;
    };
    constexpr std::uintptr_t kSize = 128;  // a power of two
    thread_local Entry cache[kSize];
    const std::type_info* t = &typeid(*o);
    std::uintptr_t i = (reinterpret_cast<std::uintptr_t>(t) * 0x9E3779B97F4A7C15ull) >> 57;
    for (std::uintptr_t n = 0; n < kSize; ++n, i = (i + 1) & (kSize - 1)) {
        Entry& e = cache[i];
        if (e.type == t) return e.is ? static_cast<T*>(o) : nullptr;
        if (!e.type) {
            T* r = dynamic_cast<T*>(o);
            e = {t, r != nullptr};
            return r;
        }
    }
    return dynamic_cast<T*>(o);  // the table is full: no longer remembered
}
