#pragma once
// An object that implements it is a size grip: a press on it makes the scene resize its owner
// form instead of handing the press to the object.
class IvgSizeGrip {
public:
    virtual ~IvgSizeGrip() = default;
};
