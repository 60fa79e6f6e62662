// The alarms page's description of an entry by the set's links, without a screen: only a module whose
// type names events gives the text, the first such module (in set order) with a link of the code wins,
// and a match on a module of another type does not end the search.
#include <gtest/gtest.h>

#include "../../model/ProjectModels.h"
#include "AlarmsForm.h"

namespace {

class AlarmsDescription : public ProjectTest {
protected:
    TModuleSets project;

    TModulesLink* LinkOf(TModule* trigger, uint16_t address, int entity, const std::string& label)
    {
        TModulesLink* link = Link(project, trigger, nullptr);
        link->TriggerAddress = address;
        link->TriggerEntity = entity;
        // The model gives its modules default labels; an empty one stands for none.
        const std::string key = "Event " + std::to_string(entity) + " Tag";
        if (label.empty())
            trigger->Labels.erase(key);
        else
            trigger->Labels[key] = label;
        return link;
    }
};

TEST_F(AlarmsDescription, TheFirstEventModuleWithALinkOfTheCodeNamesIt)
{
    // Set order: a command module, an inputs module, a meter, a second inputs module.
    TModuleSet* set = AddSetOf(project, 3, "Lights", {30, 22, 35, 22});
    TModule* command = set->Modules[0].get();
    TModule* inputs = set->Modules[1].get();
    TModule* meter = set->Modules[2].get();
    TModule* inputs2 = set->Modules[3].get();
    LinkOf(command, 0x0104, 5, "command's own");  // a command names no events
    LinkOf(inputs, 0x0200, 2, "Door open");
    LinkOf(meter, 0x0104, 1, "Overvoltage");
    LinkOf(inputs2, 0x0104, 3, "Later input");
    LinkOf(command, 0x0300, 1, "command only");
    LinkOf(inputs2, 0x0400, 1, "");  // linked, without a label

    const struct {
        uint16_t code;
        const char* text;
    } cases[] = {
        {0x0104, "Overvoltage"},  // past the command's match and the inputs' other link, before inputs2
        {0x0200, "Door open"},
        {0x0300, "02:0x0300"},  // only the command has it
        {0x0400, ""},
        {0x0500, "02:0x0500"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TAlarmsForm::Description(2, c.code, set), c.text) << std::hex << c.code;
}

}  // namespace
