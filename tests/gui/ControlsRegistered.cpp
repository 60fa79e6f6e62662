// Every control class is registered before any test reads the default style, as the program does at
// start: a style read earlier lacks the parts of the classes registered later, and which test ran
// first would decide how the next one looks.
#include <gtest/gtest.h>

#include "vg_registration.h"

namespace {
class ControlsRegistered : public ::testing::Environment {
public:
    void SetUp() override { vgRegisterControls(); }
};

[[maybe_unused]] ::testing::Environment* const kControlsRegistered =
    ::testing::AddGlobalTestEnvironment(new ControlsRegistered);
}  // namespace
