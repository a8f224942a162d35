// A creature kind entering the bestiary: once per kind, with one event-log entry and one save of
// the profile.
#include "Source/Game/quests/AddBeastiaryBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/saves/Profile.h"
#include "tests/framework/EngineFixture.h"

#include <gtest/gtest.h>

using AddBeastiaryBehaviourTest = EngineFixture;

// Both meetings go through one helper, and a save is seen through the profile's save version:
// saving leaves kCurrentSaveVersion there, so a version forced to 0 that is still 0 afterwards
// means nothing was saved.
TEST_F(AddBeastiaryBehaviourTest, OnlyAKindNewToTheBestiaryAddsAnEventAndSavesTheProfile)
{
    // The profile is saved in the user folder.
    engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir / "");
    // The manager registers itself as the instance, so the pointer is not kept here; the end of
    // the test deletes it through InstanceIfExists.
    new GameObjectManager();
    // Entries or events left over from another test would upset the counts below, so both
    // singletons start afresh.
    Profile::ReleaseInstance();
    EventsManager::ReleaseInstance();
    auto meet = [](const char* kind) {
        GameBehaviour* behaviour = GameBehaviourFactory::Instance()->Create("AddBeastiaryBehaviour");
        behaviour->SetConfigText(std::string("<c><name value=\"") + kind + "\"/></c>");
        (new GameObject(true, false))->AddComponent(behaviour);
        GameObjectManager::InstanceIfExists()->Update(0.01f);
    };
    meet("Troll");
    EXPECT_TRUE(Profile::Instance()->HasBestiaryEntry(HashName("troll")));
    ASSERT_EQ(EventsManager::Instance()->GetEvents().size(), 1u);
    const InfoEvent* event = EventsManager::Instance()->GetEvents()[0].Get();
    EXPECT_EQ(event->GetKind(), 15);
    EXPECT_EQ(event->GetCell(), vec2i(0, 0));
    // Stops the test here if the event has another type, which the static_cast below would not
    // notice.
    ASSERT_NE(dynamic_cast<const NewCreatureEvent*>(event), nullptr);
    EXPECT_EQ(static_cast<const NewCreatureEvent*>(event)->GetFlag(), 1);
    EXPECT_EQ(Profile::Instance()->GetSaveVersion(), Profile::kCurrentSaveVersion) << "saved";

    // A second creature of the kind: no event, no save.
    Profile::Instance()->SetSaveVersion(0);
    // Spelled in lower case this time: "Troll" and "troll" count as one kind, so the log stays at
    // one event.
    meet("troll");
    EXPECT_EQ(EventsManager::Instance()->GetEvents().size(), 1u);
    EXPECT_EQ(Profile::Instance()->GetSaveVersion(), 0);

    delete GameObjectManager::InstanceIfExists();
    Profile::ReleaseInstance();
    EventsManager::ReleaseInstance();
}
