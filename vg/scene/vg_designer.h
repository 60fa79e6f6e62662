#pragma once
// The hook through which a form designer learns about scenes and selections. The library asks the
// one process-wide instance only at design time; without one every designer path is skipped.
#include <string>
#include <vector>

#include "vg_object.h"

class TvgDesigner : public TComponent {
public:
    explicit TvgDesigner(TComponent* AOwner) : TComponent(AOwner) {}
    virtual void SelectObject(TComponent* ADesigner, TvgObject* AObject,
                              const std::vector<TvgObject*>& MultiSelection) = 0;
    virtual void Modified(TComponent* ADesigner) = 0;
    virtual std::string UniqueName(TComponent* ADesigner, const std::string& ClassName) = 0;
    virtual bool IsSelected(TComponent* ADesigner, const TPersistent* AObject) = 0;
};

extern TvgDesigner* GlobalDesigner;
