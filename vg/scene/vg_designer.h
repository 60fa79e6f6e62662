#pragma once
// The hook through which a form designer learns about scenes and selections. The library asks the
// one process-wide instance only at design time; without one every designer path is skipped.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "vg_object.h"

class TvgResources;

class TvgDesigner : public TComponent {
public:
    explicit TvgDesigner(TComponent* AOwner) : TComponent(AOwner) {}
    virtual void SelectObject(TComponent* ADesigner, TvgObject* AObject,
                              const std::vector<TvgObject*>& MultiSelection) = 0;
    virtual void Modified(TComponent* ADesigner) = 0;
    virtual std::string UniqueName(TComponent* ADesigner, const std::string& ClassName) = 0;
    virtual bool IsSelected(TComponent* ADesigner, const TPersistent* AObject) = 0;
    virtual void AddScene(IvgScene* Scene);
    virtual void RemoveScene(IvgScene* Scene);
    // A design environment overrides these; here they do nothing.
    virtual void EditStyle(TvgResources* Res, const std::string& ASelected) { (void)Res, (void)ASelected; }
    virtual void AddObject(TvgObject* AObject) { (void)AObject; }
    virtual void DeleteObject(TvgObject* AObject) { (void)AObject; }
    virtual TvgMethod AddMethod(const std::string& MethodName) {
        (void)MethodName;
        return {};
    }
    virtual std::string GetMethodName(const TvgMethod& Method) {
        (void)Method;
        return {};
    }

    // Selects the object in every registered scene, in list order, and redraws each.
    void SelectInScenes(TvgObject* AObject);
    const std::vector<IvgScene*>* Scenes() const { return FScenes.get(); }

private:
    std::unique_ptr<std::vector<IvgScene*>> FScenes;
};

extern TvgDesigner* GlobalDesigner;
