// Behaviour lists: reading the entries, the chance and network tests, behaviours on the object or
// on new child objects, the "once" mode, tag-selected instantiation and the manager's scene-wide
// list.
#include "Source/Game/objects/BehaviourSetDesc.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "core/Random.h"
#include "framework/engXml.h"
#include "tests/Game/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace objtest;

namespace
{
// Runs small XML behaviour lists against game objects and checks what appears: behaviours, child
// objects, tags, flags and parameters. The two empty behaviour classes differ just in type, which
// lets a test tell which entry of a list took effect. Most tests parse a list into a set through
// the fixture, instantiate it on a fresh object and then count components on that object or its
// children. The last test hands the XML element straight to the manager, which places the
// behaviours in the scene itself.
class TestSparkBehaviour : public GameBehaviour
{
};
class TestGlowBehaviour : public GameBehaviour
{
};
} // namespace

// The lists refer to classes by string, so both names must be registered for their entries to
// create anything.
REGISTER_GAME_BEHAVIOUR(TestSparkBehaviour)
REGISTER_GAME_BEHAVIOUR(TestGlowBehaviour)

namespace
{
class BehaviourSetDescTest : public ObjectTest
{
protected:
    void TearDown() override
    {
        // The role outlives a single test, and the server-only test ends as a joined client.
        // Without this reset, later tests would start in that role and their server_only entries
        // would be skipped.
        NetworkHelper::SetRole(NetworkHelper::Role::Alone);
        ObjectTest::TearDown();
    }
    // A set read from the text of a list element.
    static BehaviourSetDesc Set(const char* xml)
    {
        // The document is gone once the set is returned, so a loaded set must not depend on its
        // nodes. The parse check is an EXPECT because a fatal ASSERT cannot be used in a function
        // that returns a value.
        engXml doc;
        EXPECT_TRUE(doc.Parse(xml));
        BehaviourSetDesc set;
        set.Load(doc.GetRoot().Element());
        return set;
    }
    static std::vector<GameObject*> Children(const GameObject* object)
    {
        std::vector<GameObject*> children;
        for (const Transform* child : object->GetTransform()->GetChildren())
            children.push_back(child->GetOwner());
        return children;
    }
};
} // namespace

TEST_F(BehaviourSetDescTest, ReadsEachEntryWithItsDefaults)
{
    // The three entries use different element names, item, other and plain, yet all are read, so
    // the attributes carry the meaning and not the element name.
    const BehaviourSetDesc set = Set(R"(<behaviours saveable="true" tags="a,b">
        <item value="TestSparkBehaviour" config="spark.xml" chance="0.5" tags="x" instantiate="host"
              new_gameobject="true" server_only="true" allow_dublicate="true" parent_transform="true"/>
        <other value="TestGlowBehaviour" saveable="false" instantiate="client"><speed value="3"/></other>
        <plain instantiate="both"/>
    </behaviours>)");
    EXPECT_TRUE(set.IsSaveable());
    EXPECT_EQ(set.GetTags(), (std::vector<String>{"a", "b"}));
    // Sides are bits: host is 1, client is 2 and both is 3. The entries below give 1, 2 and 3, and
    // the whole list reports 3.
    EXPECT_EQ(set.GetSideMask(), 3);
    ASSERT_EQ(set.GetDescriptors().size(), 3u);
    const BehaviourDesc& spark = set.GetDescriptors()[0];
    EXPECT_EQ(spark.className, "TestSparkBehaviour");
    EXPECT_EQ(spark.configName, "spark.xml");
    // The entry has no saveable attribute of its own and takes the value true from the list
    // element. The next entry overrides it with false.
    EXPECT_TRUE(spark.saveable);
    // An entry without child elements keeps no configuration text, while the one holding a speed
    // element keeps its own XML.
    EXPECT_EQ(spark.configText, "");
    EXPECT_EQ(spark.tags, (std::vector<String>{"x"}));
    EXPECT_EQ(spark.chance, 0.5f);
    EXPECT_TRUE(spark.newGameObject && spark.serverOnly && spark.allowDuplicate && spark.parentTransform);
    EXPECT_EQ(spark.side, 1);
    const BehaviourDesc& glow = set.GetDescriptors()[1];
    EXPECT_FALSE(glow.saveable);
    EXPECT_EQ(glow.side, 2);
    EXPECT_NE(glow.configText.find("<speed value=\"3\""), String::npos);
    // Searching backwards from position 0 can match just at the start, so this checks that the
    // text begins with the entry's own element and not with its child.
    EXPECT_EQ(glow.configText.rfind("<other", 0), 0u);
    const BehaviourDesc& plain = set.GetDescriptors()[2];
    // An entry without a class name is still kept, with chance 1 and both sides as defaults.
    EXPECT_EQ(plain.className, "");
    EXPECT_EQ(plain.chance, 1.0f);
    EXPECT_EQ(plain.side, 3);
    EXPECT_FALSE(plain.newGameObject || plain.serverOnly || plain.allowDuplicate || plain.parentTransform);

    // Loading null into a filled copy must drop the old entries and the saveable flag, not leave
    // them in place.
    BehaviourSetDesc empty = set;
    empty.Load(nullptr);
    EXPECT_TRUE(empty.GetDescriptors().empty());
    EXPECT_FALSE(empty.IsSaveable());
}

TEST_F(BehaviourSetDescTest, TheChanceDecidesEachTimeAndCertaintyDrawsNothing)
{
    const BehaviourSetDesc quarter = Set(R"(<b><e value="TestSparkBehaviour" chance="0.25"/></b>)");
    // The fixed seed makes the count repeatable. With chance 0.25, 400 tries give about 100
    // behaviours, and the bounds accept 71 to 129.
    Random::Seed(2024);
    int made = 0;
    for (int i = 0; i < 400; ++i)
    {
        auto* object = new GameObject(true, false);
        quarter.InstantiateOn(object, false);
        made += object->HasComponent<TestSparkBehaviour>() ? 1 : 0;
    }
    EXPECT_GT(made, 70);
    EXPECT_LT(made, 130);

    const BehaviourSetDesc certain = Set(R"(<b><e value="TestSparkBehaviour" chance="1"/><e chance="1"/></b>)");
    // Records the first number after seed 7, then seeds again and instantiates. If a chance of 1
    // consumed a random number, the next draw would be the second of the sequence and the
    // comparison would fail.
    Random::Seed(7);
    const uint32_t first = Random::Next();
    Random::Seed(7);
    certain.InstantiateOn(new GameObject(true, false), false);
    EXPECT_EQ(Random::Next(), first);
}

TEST_F(BehaviourSetDescTest, ANewObjectEntryMakesAChildThatHoldsTheBehaviour)
{
    const BehaviourSetDesc set = Set(R"(<b tags="lit">
        <e value="TestSparkBehaviour" new_gameobject="true" parent_transform="true" saveable="true" tags="fx"/>
    </b>)");
    auto* torch = new GameObject(true, false);
    set.InstantiateOn(torch, false);
    // The behaviour goes to the child alone, but the list's own tag goes to both objects. The
    // entry's tag fx is checked on the child.
    EXPECT_TRUE(torch->GetBehaviours().empty());
    EXPECT_TRUE(torch->HasTag(HashString("lit")));
    const std::vector<GameObject*> children = Children(torch);
    ASSERT_EQ(children.size(), 1u);
    GameObject* child = children[0];
    EXPECT_TRUE(child->GetTransform()->IsRelative());
    EXPECT_TRUE(child->IsUpdatable());
    EXPECT_TRUE(child->IsSaveable());
    EXPECT_TRUE(child->HasTag(HashString("lit")));
    EXPECT_TRUE(child->HasTag(HashString("fx")));
    ASSERT_NE(child->GetComponent<TestSparkBehaviour>(), nullptr);
    EXPECT_TRUE(child->GetComponent<TestSparkBehaviour>()->IsSaveable());
}

TEST_F(BehaviourSetDescTest, OnceModeAddsEachClassOnceUnlessDuplicatesAreAllowed)
{
    const BehaviourSetDesc set = Set(R"(<b>
        <e value="TestSparkBehaviour"/>
        <e value="TestGlowBehaviour" new_gameobject="true"/>
        <e value="RecordingBehaviourThatIsNotRegistered" tags="kept"/>
    </b>)");
    auto* object = new GameObject(true, false);
    // The second pass must find what the first one made, including the glow behaviour that sits on
    // a child, or it would add a second child.
    set.InstantiateOn(object, true);
    set.InstantiateOn(object, true);
    EXPECT_EQ(object->GetComponents<TestSparkBehaviour>().size(), 1u);
    // GetComponents counts behaviours on child objects too, since this entry places its behaviour
    // on a child. GetComponent does not, as the tag test below shows.
    EXPECT_EQ(object->GetComponents<TestGlowBehaviour>().size(), 1u);
    EXPECT_EQ(Children(object).size(), 1u);
    // An entry whose class is unknown still tags its object.
    EXPECT_TRUE(object->HasTag(HashString("kept")));

    // Without the once mode, presence is not checked: one more spark lands on the object and one
    // more glow on a new child, so both counts go from 1 to 2.
    set.InstantiateOn(object, false);
    EXPECT_EQ(object->GetComponents<TestSparkBehaviour>().size(), 2u);
    EXPECT_EQ(object->GetComponents<TestGlowBehaviour>().size(), 2u);

    // The attribute is spelled allow_dublicate in the data, and the reader expects that spelling.
    const BehaviourSetDesc duplicates = Set(R"(<b><e value="TestSparkBehaviour" allow_dublicate="true"/></b>)");
    auto* other = new GameObject(true, false);
    duplicates.InstantiateOn(other, true);
    duplicates.InstantiateOn(other, true);
    EXPECT_EQ(other->GetComponents<TestSparkBehaviour>().size(), 2u);
}

TEST_F(BehaviourSetDescTest, OnceModeGivesAPresentBehaviourTheEntrysConfiguration)
{
    auto* object = new GameObject(true, false);
    auto* present = new TestSparkBehaviour();
    present->SetSaveable(true);
    object->AddComponent(present);
    // A zero-length update is enough to awaken the behaviour, which the later check of the awoken
    // flag needs as its starting state.
    m_manager->Update(0.0f);
    ASSERT_TRUE(present->IsAwoken());

    // The set is a temporary that dies at the end of this statement, so the behaviour must keep
    // what it needs of the configuration for the update below.
    Set(R"(<b><e value="TestSparkBehaviour" saveable="false"><speed value="5"/></e></b>)").InstantiateOn(object, true);
    EXPECT_EQ(object->GetBehaviours().size(), 1u);
    EXPECT_TRUE(present->IsSaveable()) << "an entry never clears the saveable flag";
    // Receiving a configuration puts the behaviour back to not awoken. The object's next update
    // then runs before the parameter is read.
    EXPECT_FALSE(present->IsAwoken());
    object->Update(0.0f);
    EXPECT_EQ(present->GetParam(HashString("speed")), "5");
}

TEST_F(BehaviourSetDescTest, ServerOnlyEntriesAreLeftToTheHost)
{
    const BehaviourSetDesc set = Set(R"(<b>
        <e value="TestSparkBehaviour" server_only="true"/>
        <e value="TestGlowBehaviour" instantiate="host"/>
    </b>)");
    const NetworkHelper::Role roles[] = {NetworkHelper::Role::Alone, NetworkHelper::Role::Host,
                                         NetworkHelper::Role::JoinedClient};
    for (NetworkHelper::Role role : roles)
    {
        NetworkHelper::SetRole(role);
        auto* object = new GameObject(true, false);
        set.InstantiateOn(object, false);
        // Playing alone counts as hosting here, so the entry is skipped just for a joined client.
        EXPECT_EQ(object->HasComponent<TestSparkBehaviour>(), role != NetworkHelper::Role::JoinedClient);
        // "instantiate" does not filter: every set is made on both sides.
        EXPECT_TRUE(object->HasComponent<TestGlowBehaviour>());
    }
}

TEST_F(BehaviourSetDescTest, TagsChooseTheEntriesAndTagTheObjects)
{
    // Asking for on_use picks the first two entries. The third differs in case and the fourth has
    // no tags, so neither is made. Were the third accepted, its glow behaviour would sit on the
    // object itself, which the null check below would catch.
    const BehaviourSetDesc set = Set(R"(<b tags="set_tag">
        <e value="TestSparkBehaviour" tags="on_use,other"/>
        <e value="TestGlowBehaviour" tags="on_use" new_gameobject="true"/>
        <e value="TestGlowBehaviour" tags="On_Use"/>
        <e value="TestSparkBehaviour"/>
    </b>)");
    auto* object = new GameObject(true, false);
    set.InstantiateWithTags(object, false, {"on_use"});
    EXPECT_EQ(object->GetComponents<TestSparkBehaviour>().size(), 1u);
    EXPECT_EQ(object->GetComponent<TestGlowBehaviour>(), nullptr);
    // The object gets the requested tag, but neither the list's own tag nor the other tag of the
    // matching entry.
    EXPECT_TRUE(object->HasTag(HashString("on_use")));
    EXPECT_FALSE(object->HasTag(HashString("set_tag")));
    EXPECT_FALSE(object->HasTag(HashString("other")));
    const std::vector<GameObject*> children = Children(object);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_TRUE(children[0]->HasTag(HashString("on_use")));
    EXPECT_NE(children[0]->GetComponent<TestGlowBehaviour>(), nullptr);

    auto* untouched = new GameObject(true, false);
    // An empty tag list selects nothing, not even the entry without tags.
    set.InstantiateWithTags(untouched, false, {});
    EXPECT_TRUE(untouched->GetBehaviours().empty());
    EXPECT_TRUE(Children(untouched).empty());
    // Has no expectation to check: the test passes here if a null object is tolerated.
    set.InstantiateWithTags(nullptr, false, {"on_use"});
}

TEST_F(BehaviourSetDescTest, TheManagersListKeepsOneBehaviourOfEachClassInTheScene)
{
    engXml doc;
    ASSERT_TRUE(doc.Parse(R"(<b>
        <e value="TestSparkBehaviour" saveable="true"/>
        <e value="NoSuchBehaviour"/>
        <e value="TestGlowBehaviour"><speed value="2"/></e>
    </b>)"));
    // Unlike a set put on an object, this gives each created behaviour an object of its own
    // without new_gameobject. The unknown class leaves no empty object behind, so three entries
    // end in two objects.
    m_manager->InstantiateDescriptors(doc.GetRoot().Element());
    auto* spark = m_manager->FindObjectOfType<TestSparkBehaviour>();
    auto* glow = m_manager->FindObjectOfType<TestGlowBehaviour>();
    ASSERT_NE(spark, nullptr);
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(spark->IsSaveable());
    // The entry's saveable flag reaches the owner as well as the behaviour.
    EXPECT_TRUE(spark->GetOwner()->IsSaveable());
    EXPECT_NE(spark->GetOwner(), glow->GetOwner());
    EXPECT_EQ(m_manager->GetObjects().size(), 2u);

    // Again: the behaviours present are reused and take the entries' flags (which may clear them).
    engXml again;
    ASSERT_TRUE(again.Parse(R"(<b><e value="TestSparkBehaviour" saveable="false"/></b>)"));
    m_manager->InstantiateDescriptors(again.GetRoot().Element());
    // The same pointer shows that the behaviour was reused, not replaced by a new one. Its flag is
    // now cleared, which a set applied to an object in once mode would not do.
    EXPECT_EQ(m_manager->FindObjectOfType<TestSparkBehaviour>(), spark);
    EXPECT_FALSE(spark->IsSaveable());
    EXPECT_EQ(m_manager->GetObjects().size(), 2u);
}
