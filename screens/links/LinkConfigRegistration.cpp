// Registers the link editor (ScreenRegistry.h) and offers the links page its opening and DeleteLink.
#include "LinkConfigForm.h"
#include "Screens.h"

void RegisterLinkConfigScreen()
{
    RegisterScreenForm<TLinkConfigForm>(TScreenSlot::LinkConfig);
    PageCalls.EditLink = [](TModulesLink* link, bool online) {
        if (!LinkConfigForm) return;
        LinkConfigForm->SetLink(link, online);
        ShowScreen(TScreenSlot::LinkConfig);
    };
    PageCalls.DeleteLink = [](TModulesLink* link, bool online) -> std::string {
        return LinkConfigForm ? LinkConfigForm->DeleteLinkError(LinkConfigForm->DeleteLink(link, online))
                              : std::string();
    };
}
