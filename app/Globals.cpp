// The program-wide objects of the shell. ModuleSets and ModuleModels live with the model.
#include "Config.h"
#include "UiTextHandler.h"

TConfig Config;
TPreferences Preferences;
TCmdLineSwitches CmdLineSwitches;
TData ProjectData;
TUiTextHandler TextHandler;
