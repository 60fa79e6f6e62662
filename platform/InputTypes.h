#pragma once
// Mouse buttons and shift-state bits, shared by the window layer and the GUI library so that both
// can be seen from one file (the scene window, the test driver).
#include <cstdint>

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
using TShiftState = uint16_t;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64;
