#pragma once
// Shared by the tests of the list family: the scrolling fixture with the list classes known before
// the default style is read, and lists filled with plain text items.
#include <string>
#include <vector>

#include "ScrollSupport.h"
#include "vg_listclasses.h"
#include "vg_lists.h"

class ListFixture : public ScrollFixture {
protected:
    void SetUp() override
    {
        vgRegisterListControlClasses();
        ScrollFixture::SetUp();
    }

    // Items with these texts, each Height high, added to List in order.
    static std::vector<TvgListBoxItem*> Fill(TvgListBox* List, const std::vector<std::string>& Texts, float Height = 19)
    {
        std::vector<TvgListBoxItem*> items;
        for (const std::string& t : Texts) {
            auto* item = new TvgListBoxItem(nullptr);
            item->SetText(t);
            item->SetHeight(Height);
            List->AddObject(item);
            items.push_back(item);
        }
        return items;
    }
    static std::vector<TvgListBoxItem*> Fill(TvgListBox* List, int N, float Height = 19)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < N; ++i)
            texts.push_back("Item " + std::to_string(i));
        return Fill(List, texts, Height);
    }
};

// The Senders of OnChange, as item texts or "nil", comma separated.
struct ChangeLog {
    std::string text;
    void Attach(TvgListBox* List)
    {
        List->OnChange = [this](TPersistent* Sender) {
            auto* item = dynamic_cast<TvgListBoxItem*>(Sender);
            if (!text.empty())
                text += ",";
            text += item ? item->Text() : std::string("nil");
        };
    }
};
