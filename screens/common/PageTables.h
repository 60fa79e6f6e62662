#pragma once
// What differs between the frames of the pages, one row a page; each page hands its row to
// TPageForm. The module-list page writes its title itself (the active tab's text).
#include "PageForm.h"

inline const TPageTable kModuleListPageTable{
    .RootStyle = "RootDefaultStyle",
    .TitleSection = nullptr,
    .BackTarget = TScreenSlot::Menu,
    .Icons = TIconGroup::TopIcons,
};
inline const TPageTable kModuleSetsPageTable{
    .RootStyle = "RootSystemConfigStyle",  // the list view; the grid view has "RootDefaultStyle"
    .TitleSection = "Module sets",
    .TitleDefault = "Module groups",
    .BackTarget = TScreenSlot::Menu,
    .ConfirmSection = "Module sets",
    .StopsLoopOnBack = TLoopStop::WhenOnline,
    .StopsLoopOnHome = TLoopStop::WhenOnline,
    .StopsLoopOnUpdate = TLoopStop::WhenOnline,
    .Icons = TIconGroup::HeaderIcons,
    .HintLine = true,
};
// Back keeps the loop running for the module-sets page; the page gives its set the fast-poll mask
// 256 again first when online (BeforeHeaderLeave).
inline const TPageTable kModulesPageTable{
    .RootStyle = "RootSystemConfigStyle",
    .TitleSection = "Modules",
    .TitleDefault = "Modules",
    .BackTarget = TScreenSlot::ModuleSets,
    .ConfirmSection = "Modules",
    .StopsLoopOnBack = TLoopStop::Never,
    .StopsLoopOnHome = TLoopStop::WhenOnline,
    .StopsLoopOnUpdate = TLoopStop::WhenOnline,
    .Icons = TIconGroup::HeaderIcons,
    .HintLine = true,
};
inline const TPageTable kViewPageTable{
    .RootStyle = "RootViewStyle",
    .TitleSection = "View",
    .TitleDefault = "Devices",
    .BackTarget = TScreenSlot::Menu,
    .StopsLoopOnBack = TLoopStop::Always,
    .StopsLoopOnHome = TLoopStop::Always,
    .StopsLoopOnUpdate = TLoopStop::Always,
    .Icons = TIconGroup::TopIcons,
};
inline const TPageTable kViewGridPageTable{
    .RootStyle = "RootDefaultStyle",
    .TitleSection = "View",
    .TitleDefault = "Devices",
    .BackTarget = TScreenSlot::View,
    .StopsLoopOnBack = TLoopStop::Never,
    .StopsLoopOnHome = TLoopStop::Always,
    .StopsLoopOnUpdate = TLoopStop::Always,
    .Icons = TIconGroup::TopIcons,
};
inline const TPageTable kAlarmsPageTable{
    .RootStyle = "RootDefaultStyle",
    .TitleSection = "Alarms",
    .TitleDefault = "Errors",
    .BackTarget = TScreenSlot::Menu,
    .Icons = TIconGroup::TopIcons,
};
inline const TPageTable kLinkConfigPageTable{
    .RootStyle = "RootLinkConfigStyle",
    .TitleSection = "Link config",
    .TitleDefault = "Push and link",
    .BackTarget = TScreenSlot::Links,
    .ConfirmSection = "Link config",
    .StopsLoopOnBack = TLoopStop::WhenOnline,
    .StopsLoopOnHome = TLoopStop::WhenOnline,
    .StopsLoopOnUpdate = TLoopStop::WhenOnline,
    .Icons = TIconGroup::HeaderIcons,
    .HintLine = true,
};
inline const TPageTable kLinksPageTable{
    .RootStyle = "RootLinksConfigStyle",
    .TitleSection = "Links",
    .TitleDefault = "Push and link",
    .BackTarget = TScreenSlot::Menu,
    .StopsLoopOnBack = TLoopStop::WhenOnline,
    .StopsLoopOnHome = TLoopStop::WhenOnline,
    .StopsLoopOnUpdate = TLoopStop::WhenOnline,
    .Icons = TIconGroup::HeaderIcons,
    .HintLine = true,
};
