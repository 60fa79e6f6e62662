#pragma once
// The direction of tracks, scroll bars, progress bars and horizontal lists.
#include "vg_persistent.h"

enum TvgOrientation { vgHorizontal, vgVertical };

const TEnumInfo& vgOrientationInfo();
