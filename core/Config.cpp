// The program-wide configuration records.
#include "Config.h"

TConfig Config;
TPreferences Preferences;
TCmdLineSwitches CmdLineSwitches;
TData ProjectData;
