/*
 * Gives value objects access to scene objects through an installed look-up, and checks enumeration
 * values read from properties.
 */
#include "vg_links.h"

namespace {
TvgResourceLookup& Lookup() {
    static TvgResourceLookup lookup;
    return lookup;
}
}  // namespace

void vgSetResourceLookup(TvgResourceLookup lookup) { Lookup() = std::move(lookup); }

// Until a look-up is installed, every name gives nullptr.
IvgLinkTarget* vgFindObjectByResourceName(const std::string& Name) { return Lookup() ? Lookup()(Name) : nullptr; }

IvgLinkTarget* vgAsLinkTarget(TPersistent* AObject) { return dynamic_cast<IvgLinkTarget*>(AObject); }

int vgEnumOrdinal(const TVariant& Value, const TEnumInfo& Info) {
    const int64_t ordinal = Value.IsString() ? Info.IndexOf(Value.ToString()) : Value.ToInt();
    // An unknown name must give a negative index to be refused here.
    if (ordinal < 0 || ordinal >= int64_t(Info.Names.size()))
        throw EConvertError("'" + Value.ToString() + "' is not a valid " + Info.TypeName + " value");
    return int(ordinal);
}
