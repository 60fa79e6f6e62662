#pragma once
// Down-casts for the loops that test every child of every object in each paint and layout.
#include <typeinfo>

#include "vg_object.h"

// dynamic_cast walks the class chain comparing type names at each step. Whether an object is a T
// depends on its dynamic type alone, so the answer is remembered per type (a handful per scene).
template <class T>
T* vgCastTo(TvgObject* o) {
    if (!o) return nullptr;
    struct Entry {
        const std::type_info* type;
        bool is;
    };
    constexpr int kSize = 64;
    thread_local Entry cache[kSize];
    thread_local int used = 0;
    const std::type_info* t = &typeid(*o);
    for (int i = 0; i < used; ++i)
        if (cache[i].type == t) return cache[i].is ? static_cast<T*>(o) : nullptr;
    T* r = dynamic_cast<T*>(o);
    if (used < kSize) cache[used++] = {t, r != nullptr};
    return r;
}
