#pragma once
// The register maps of every model type, built at compile time (see RegisterMapBuilder.h). Code
// outside the type tables finds a type's map through ModelVariables() in ModelTypes.h.
#include "RegisterMapsBreakers.h"
#include "RegisterMapsMeasure.h"
#include "RegisterMapsModules.h"
