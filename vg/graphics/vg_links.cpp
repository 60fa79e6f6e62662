#include "vg_links.h"

namespace {
TvgResourceLookup& Lookup()
{
    static TvgResourceLookup lookup;
    return lookup;
}
}  // namespace

void vgSetResourceLookup(TvgResourceLookup lookup) { Lookup() = std::move(lookup); }

IvgLinkTarget* vgFindObjectByResourceName(const std::string& Name)
{
    return Lookup() ? Lookup()(Name) : nullptr;
}

IvgLinkTarget* vgAsLinkTarget(TPersistent* AObject) { return dynamic_cast<IvgLinkTarget*>(AObject); }
