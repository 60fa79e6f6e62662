#pragma once
// Down-casts for the loops that test every child of every object in each paint and layout.
#include <cstdint>
#include <typeinfo>

#include "vg_object.h"

// (vgIsA: o is not null.) dynamic_cast walks the class chain comparing type names at each step. Whether an object is a T
// depends on its dynamic type alone, so the answer is remembered per type (a few dozen per scene),
// in a small table indexed by the type's address: a form with many kinds of objects finds its
// answer at the first or second slot instead of scanning every type seen so far.
template <class T>
bool vgIsA(TvgObject* o) {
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
        if (e.type == t) return e.is;
        if (!e.type) {
            e = {t, dynamic_cast<T*>(o) != nullptr};
            return e.is;
        }
    }
    return dynamic_cast<T*>(o) != nullptr;  // the table is full: no longer remembered
}

template <class T>
T* vgCastTo(TvgObject* o) {
    return o && vgIsA<T>(o) ? static_cast<T*>(o) : nullptr;
}

// The same for an interface the object's class may add beside TvgObject: a yes still needs the cast
// by type to find the interface in the object, but the far more common no is remembered.
template <class I>
I* vgCrossCast(TvgObject* o) {
    return o && vgIsA<I>(o) ? dynamic_cast<I*>(o) : nullptr;
}
