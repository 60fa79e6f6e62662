/*
 * Checks the ownership rules of components: owners free what they own, names are unique under an
 * owner, and destruction is announced to those who asked. Watcher records these announcements as
 * text, so their order and number can be compared.
 */
#include <gtest/gtest.h>

#include "vg_component.h"

namespace {

class Watcher : public TComponent {
public:
    using TComponent::TComponent;
    std::vector<std::string> Events;
    void Notification(TComponent* c, TOperation op) override
    {
        Events.push_back((op == TOperation::opInsert ? "insert " : "remove ") + c->Name());
    }
};

}  // namespace

// The log lives inside the owner, so it is read before the owner is deleted. The names in it are
// empty because a component is announced while being constructed, before SetName can run.
TEST(Component, TheOwnerFreesWhatItOwnsAndHearsOfItsComings)
{
    auto* owner = new Watcher(nullptr);
    auto* a = new TComponent(owner);
    a->SetName("A");
    TWeakRef<TComponent> weakA(a);
    auto* b = new TComponent(owner);
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->FindComponent("a"), a);
    delete b;
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->Events, (std::vector<std::string>{"insert ", "insert ", "remove "}));
    delete owner;
    EXPECT_FALSE(weakA);
}

// Names are compared without regard to case, so "button1" clashes with "Button1". An empty name is
// allowed.
TEST(Component, NamesAreIdentifiersUniqueUnderTheirOwner)
{
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("Button1");
    EXPECT_THROW(b->SetName("button1"), EConvertError);
    for (const char* bad : {"1st", "a b", "é", "a-b"})
        EXPECT_THROW(b->SetName(bad), EConvertError) << bad;
    b->SetName("_ok2");
    b->SetName("");
    EXPECT_EQ(b->Name(), "");
    a->SetName("Button1");  // its own name again is no clash
}

TEST(Component, FreeNotificationsReachEitherSideOnce)
{
    Watcher listener(nullptr);
    auto* target = new TComponent(nullptr);
    target->SetName("T");
    // Asking twice must still give one notice, as the comparison with a single entry shows.
    target->FreeNotification(&listener);
    target->FreeNotification(&listener);
    delete target;
    EXPECT_EQ(listener.Events, (std::vector<std::string>{"remove T"}));

    auto* gone = new Watcher(nullptr);
    TComponent other(nullptr);
    other.SetName("O");
    other.FreeNotification(gone);
    delete gone;  // the link is dropped: other's destruction touches nothing
    auto* quiet = new TComponent(nullptr);
    Watcher w(nullptr);
    quiet->FreeNotification(&w);
    quiet->RemoveFreeNotification(&w);
    delete quiet;
    EXPECT_TRUE(w.Events.empty());
}

TEST(Component, DesignStateReachesOwnedComponentsOnlyWhenAsked)
{
    TComponent owner(nullptr);
    auto* c = new TComponent(&owner);
    // The second argument keeps the flag from the owned components; leaving it out passes the flag
    // on.
    owner.SetDesigning(true, false);
    EXPECT_TRUE(owner.IsDesigning());
    EXPECT_FALSE(c->IsDesigning());
    owner.SetDesigning(true);
    EXPECT_TRUE(c->IsDesigning());
    owner.SetState(csLoading, true);
    owner.Loaded();
    EXPECT_FALSE(owner.IsLoading());
}
