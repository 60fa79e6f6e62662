#pragma once
// Rows and tiles carry the project object they show in their scene Tag. The project's sets,
// modules and links are no streamable objects, so TagObject cannot hold them; the Tag holds the
// pointer. A tag set for one kind is read back only as that kind by the page that set it.
#include <cstdint>

#include "vg_object.h"

class TModuleSet;
class TModule;
struct TModulesLink;

inline void SetTagSet(TvgObject& Object, TModuleSet* Set) { Object.Tag = reinterpret_cast<intptr_t>(Set); }
inline void SetTagModule(TvgObject& Object, TModule* Module) { Object.Tag = reinterpret_cast<intptr_t>(Module); }
inline void SetTagLink(TvgObject& Object, TModulesLink* Link) { Object.Tag = reinterpret_cast<intptr_t>(Link); }

inline TModuleSet* TagSet(const TvgObject* Object)
{
    return Object ? reinterpret_cast<TModuleSet*>(Object->Tag) : nullptr;
}
inline TModule* TagModule(const TvgObject* Object)
{
    return Object ? reinterpret_cast<TModule*>(Object->Tag) : nullptr;
}
inline TModulesLink* TagLink(const TvgObject* Object)
{
    return Object ? reinterpret_cast<TModulesLink*>(Object->Tag) : nullptr;
}

// The first object of class T from Object up through its parents (itself included): the row or
// tile a clicked style element belongs to.
template <class T>
T* ParentOfClass(TvgObject* Object)
{
    for (TvgObject* o = Object; o; o = o->Parent())
        if (auto* t = dynamic_cast<T*>(o)) return t;
    return nullptr;
}
