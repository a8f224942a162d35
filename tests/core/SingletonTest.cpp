// The three singleton lifetimes.
#include "core/Singleton.h"

#include <gtest/gtest.h>

namespace
{
// Counts destructor runs over the whole program, so each test that reads it sets it back to zero
// first.
int g_managerDeaths = 0;
struct Manager : IInstance<Manager>
{
    ~Manager() override { ++g_managerDeaths; }
};

struct Lobby : IInstanceManual<Lobby>
{
};

// A manager whose destruction asks for the current instance, as the objects it owns do when
// they go with it.
const void* g_ownerSeenWhileDying = nullptr;
struct Owner : IInstance<Owner>
{
    // InstanceIfExists gives null rather than creating, so asking from a destructor cannot bring a
    // new Owner to life.
    ~Owner() override { g_ownerSeenWhileDying = InstanceIfExists(); }
};

int g_registryDeaths = 0;
struct Registry : Singleton<Registry>
{
    ~Registry() override { ++g_registryDeaths; }
};
} // namespace

TEST(IInstance, AccessorCreatesOnce)
{
    g_managerDeaths = 0;
    Manager* a = Manager::Instance();
    EXPECT_EQ(Manager::Instance(), a);
    // Two accessor calls leave the count at 1: the stored instance accounts for that one
    // reference, and handing out a raw pointer adds none.
    EXPECT_EQ(a->GetRefCount(), 1);
    Manager::ReleaseInstance();
    EXPECT_EQ(g_managerDeaths, 1);
    EXPECT_EQ(Manager::InstanceIfExists(), nullptr);
}

TEST(IInstance, NewInstanceReplacesUnheldOne)
{
    g_managerDeaths = 0;
    Manager::Instance();
    // Constructing the object makes it the current instance, so the test never deletes it;
    // ReleaseInstance at the end does that.
    auto* second = new Manager;
    EXPECT_EQ(g_managerDeaths, 1);
    EXPECT_EQ(Manager::Instance(), second);
    Manager::ReleaseInstance();
}

TEST(IInstance, HeldOldInstanceOutlivesReplacementWithoutHarmingIt)
{
    g_managerDeaths = 0;
    // The second reference. Replacing the instance gives up only the stored one, so the old
    // Manager lives until held.Reset().
    Ref<Manager> held(Manager::Instance());
    auto* second = new Manager;
    EXPECT_EQ(g_managerDeaths, 0);
    EXPECT_EQ(Manager::Instance(), second);
    held.Reset();
    EXPECT_EQ(g_managerDeaths, 1);
    // The current instance is untouched by its predecessor's death.
    EXPECT_EQ(Manager::Instance(), second);
    EXPECT_EQ(second->GetRefCount(), 1);
    Manager::ReleaseInstance();
    EXPECT_EQ(g_managerDeaths, 2);
}

TEST(IInstance, AReplacedInstanceDiesWhileStillTheCurrentOne)
{
    // From the next statement on, first is only an address to compare with; its object is gone and
    // must not be read.
    Owner* first = Owner::Instance();
    auto* second = new Owner;
    // Not the half-built successor: the replaced one saw itself while it died.
    EXPECT_EQ(g_ownerSeenWhileDying, first);
    EXPECT_EQ(Owner::Instance(), second);
    Owner::ReleaseInstance();
    EXPECT_EQ(Owner::InstanceIfExists(), nullptr);
}

TEST(IInstanceManual, AccessorNeverCreates)
{
    EXPECT_EQ(Lobby::Instance(), nullptr);
    auto* lobby = new Lobby;
    EXPECT_EQ(Lobby::Instance(), lobby);
    EXPECT_TRUE(lobby->IsManualInstance());
    // Here the creator deletes the object itself, and the destructor clears the stored pointer so
    // that the accessor returns null again.
    delete lobby;
    EXPECT_EQ(Lobby::Instance(), nullptr);
}

TEST(Singleton, ConstructingAgainDeletesPrevious)
{
    g_registryDeaths = 0;
    Registry* first = Registry::Instance();
    EXPECT_EQ(Registry::Instance(), first);
    auto* second = new Registry;
    EXPECT_EQ(g_registryDeaths, 1);
    EXPECT_EQ(Registry::Instance(), second);
    delete second;
    EXPECT_EQ(g_registryDeaths, 2);
}

namespace
{
struct Scene;
// Declared ahead of Scene because the destructor inside the struct writes to it.
Scene* g_seenWhileDying = nullptr;
bool g_sceneDied = false;
struct Scene : Singleton<Scene>
{
    // What the dying instance's clean-up finds as the current instance.
    ~Scene() override
    {
        // The stored pointer is dropped before the lookup, so the lookup finds null while this
        // object is still being destroyed.
        ForgetInstance();
        g_seenWhileDying = InstanceIfExists();
        g_sceneDied = true;
    }
};
} // namespace

TEST(Singleton, ReplacedInstanceDiesWhileNoInstanceIsStored)
{
    EXPECT_EQ(Scene::InstanceIfExists(), nullptr);
    Scene* first = Scene::Instance();
    // Starts out non-null, so the null expected below can only have been written by the destructor
    // and is not the initial value.
    g_seenWhileDying = first;
    auto* second = new Scene;
    EXPECT_TRUE(g_sceneDied);
    EXPECT_EQ(g_seenWhileDying, nullptr);
    EXPECT_EQ(Scene::InstanceIfExists(), second);
    delete second;
    EXPECT_EQ(Scene::InstanceIfExists(), nullptr);
}
