// Object templates: node identities, reading sizes and transforms, the chance and network tests,
// and making a template onto an object or as new objects, twice without duplicates.
#include "Source/Game/objects/ObjectTemplate.h"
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
// Empty behaviours suffice here, since the tests only ask whether one was made, on which object
// and with which configuration. The class name has to equal the "value" attribute in the XML.
class TestTemplateLamp : public GameBehaviour
{
};
class TestTemplateFlame : public GameBehaviour
{
};
} // namespace

// Registration makes the class creatable by name, which the templates below rely on when they turn
// a behaviour element into a component.
REGISTER_GAME_BEHAVIOUR(TestTemplateLamp)
REGISTER_GAME_BEHAVIOUR(TestTemplateFlame)

namespace
{
// Each test gets a new fixture, so a matching switch or side mask set on m_template ends with its
// test. The network role is static and outlives the fixture.
class ObjectTemplateTest : public ObjectTest
{
protected:
    void TearDown() override
    {
        // Put back before the base class deletes the manager, so a test that ends early under
        // another role can't pass that role on to the next one.
        NetworkHelper::SetRole(NetworkHelper::Role::Alone);
        ObjectTest::TearDown();
    }
    void Load(const char* xml)
    {
        ASSERT_TRUE(m_doc.Parse(xml));
        // A failed ASSERT leaves only this helper, not the calling test. The macro also needs the
        // function to return void.
        ASSERT_NE(m_template.Load(m_doc.GetRoot().Element()), nullptr);
    }
    static std::vector<GameObject*> Children(const GameObject* object)
    {
        std::vector<GameObject*> children;
        // Keeps the order of the transform's children, which the tests rely on when they index the
        // result.
        for (const Transform* child : object->GetTransform()->GetChildren())
            children.push_back(child->GetOwner());
        return children;
    }
    // The 64-bit djb2 of a text, the way identifiers are made.
    static uint64_t Djb2(const std::string& text)
    {
        // Starts at 5381 and takes h * 33 + c for each byte, wrapping modulo 2^64. Going through
        // signed char gives the same result whether plain char is signed or not: byte 0xc3 adds
        // -61, not 195.
        uint64_t h = 5381;
        for (char c : text.substr(0, 64))
            h = h * 33 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
        return h;
    }

    engXml m_doc;
    ObjectTemplate m_template;
};

// Covers several reading rules at once: two transform elements, tags in different letter case, two
// siblings both named "flame", a size in small and in large numbers, and an element of an unknown
// kind that must not become a child.
const char* const kTorch = R"(<torch name="torch" tags="light,warm" saveable="true" force_saveable="true">
    <transform position="5,6"/>
    <Transform parent_depended="true" position="10,-20"/>
    <behaviour value="TestTemplateLamp" config="lamp.xml"/>
    <gameobject name="flame" size="2,3">
        <behaviour value="TestTemplateFlame"><speed value="4"/></behaviour>
    </gameobject>
    <gameobject name="flame" size="45,30" active="false"/>
    <GAMEOBJECT name="ember"/>
    <other/>
</torch>)";
} // namespace

TEST_F(ObjectTemplateTest, IdentifiersHashTheElementsIdentity)
{
    engXml doc;
    ASSERT_TRUE(doc.Parse(R"(<list>
        <gameobject value="v" name="n"/>
        <gameobject value="v" name="n" id="fixed"/>
        <behaviour value="AVeryLongBehaviourClassNameThatGoesOnAndOn" name="AndAVeryLongObjectNameToo" id="x"/>
    </list>)"));
    const TiXmlElement* first = doc.GetRoot().Element()->FirstChildElement();
    const TiXmlElement* second = first->NextSiblingElement();
    const TiXmlElement* third = second->NextSiblingElement();
    // The literal pins the value itself; comparing with Djb2 alone would not notice if both
    // calculations changed in the same way.
    EXPECT_EQ(ObjectTemplate::MakeId(first, 0), 0x55a93d8352ac8ed6ull);
    // The hashed text is tag, value, name and id joined without separators. Without an id
    // attribute, "id_" and the index stand in for it.
    EXPECT_EQ(ObjectTemplate::MakeId(first, 0), Djb2("gameobjectvnid_0"));
    EXPECT_EQ(ObjectTemplate::MakeId(first, 1), Djb2("gameobjectvnid_1"));
    // An explicit id replaces the index part, so the 7 leaves no trace in the hash.
    EXPECT_EQ(ObjectTemplate::MakeId(second, 7), Djb2("gameobjectvnfixed"));
    // Only the first 64 bytes count.
    EXPECT_EQ(ObjectTemplate::MakeId(third, 0),
              Djb2("behaviourAVeryLongBehaviourClassNameThatGoesOnAndOnAndAVeryLongObjectNameToox"));
    // The joined text is 77 characters long and is cut after "AndAVeryLongO", so the id "x" is
    // never reached. The index plays no part either, because an id is given.
    EXPECT_EQ(ObjectTemplate::MakeId(third, 0), ObjectTemplate::MakeId(third, 3));

    // Bytes above 127 enter as negative numbers.
    engXml accented;
    ASSERT_TRUE(accented.Parse("<node name=\"\xc3\xa9\"/>"));
    // The two bytes of the name count as -61 and -87; reading them as 195 and 169 would give
    // another identifier.
    EXPECT_EQ(ObjectTemplate::MakeId(accented.GetRoot().Element(), 0), 0x727222f08868a253ull);
}

TEST_F(ObjectTemplateTest, ReadsNodesBehavioursAndTransforms)
{
    Load(kTorch);
    const ObjectTemplateNode* root = m_template.GetRoot();
    EXPECT_EQ(root->name, "torch");
    // Without a size attribute a node measures 60 by 60.
    EXPECT_EQ(root->size, vec2f(60.0f, 60.0f));
    EXPECT_EQ(root->params.tags, (std::vector<String>{"light", "warm"}));
    ASSERT_TRUE(root->transform.has_value());
    EXPECT_TRUE(root->transform->parentDepended) << "the last transform element counts";
    EXPECT_EQ(root->transform->position, vec2f(10.0f, -20.0f));
    ASSERT_EQ(root->behaviours.size(), 1u);
    EXPECT_EQ(root->behaviours[0].configName, "lamp.xml");
    // This behaviour element has no children, so there is no inline configuration to keep.
    EXPECT_EQ(root->behaviours[0].configText, "");
    ASSERT_EQ(root->children.size(), 3u);
    // The small size "2,3" is multiplied by 60 to 120 by 180, while "45,30" on the next child is
    // taken as it stands.
    EXPECT_EQ(root->children[0]->size, vec2f(120.0f, 180.0f));
    EXPECT_EQ(root->children[1]->size, vec2f(45.0f, 30.0f));
    EXPECT_FALSE(root->children[1]->active);
    EXPECT_NE(root->children[0]->behaviours[0].configText.find("<speed value=\"4\""), String::npos);
    // Equal siblings differ by their index.
    EXPECT_EQ(root->children[0]->params.index, 0);
    EXPECT_EQ(root->children[1]->params.index, 1);
    // The texts differ only at the end, "gameobjectflameid_0" against "gameobjectflameid_1".
    EXPECT_NE(root->children[0]->params.identifier, root->children[1]->params.identifier);
}

TEST_F(ObjectTemplateTest, WithoutAParentTheRootIsANewObjectWithItsIdentity)
{
    Load(kTorch);
    GameObject* torch = m_template.Instantiate(nullptr);
    ASSERT_NE(torch, nullptr);
    EXPECT_EQ(torch->GetIdentity()->GetIdentifier(), m_template.GetRoot()->params.identifier);
    EXPECT_EQ(torch->GetName(), "torch");
    EXPECT_TRUE(torch->HasTag(HashString("warm")));
    EXPECT_TRUE(torch->IsSaveable());
    EXPECT_TRUE(torch->IsForceSaveable());
    EXPECT_TRUE(torch->GetTransform()->IsRelative());
    EXPECT_EQ(torch->GetTransform()->GetLocalPosition(), vec2f(10.0f, -20.0f));
    auto* lamp = torch->GetComponent<TestTemplateLamp>();
    ASSERT_NE(lamp, nullptr);
    // The behaviour carries its node's identifier as its value, just as the object carries its own
    // in its identity.
    EXPECT_EQ(static_cast<uint64_t>(lamp->GetValue()), m_template.GetRoot()->behaviours[0].params.identifier);
    EXPECT_EQ(lamp->GetConfigName(), "lamp.xml");

    const std::vector<GameObject*> children = Children(torch);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0]->GetSizeRect().GetSize(), vec2f(120.0f, 180.0f));
    EXPECT_TRUE(children[0]->IsActiveSelf());
    EXPECT_FALSE(children[1]->IsActiveSelf());
    // The root's saveable flag is not handed down to its children.
    EXPECT_FALSE(children[1]->IsSaveable());
    EXPECT_EQ(children[2]->GetName(), "ember");
    auto* flame = children[0]->GetComponent<TestTemplateFlame>();
    ASSERT_NE(flame, nullptr);
    EXPECT_NE(flame->GetConfigText().find("<speed value=\"4\""), String::npos);
}

TEST_F(ObjectTemplateTest, WithAParentTheRootDescribesTheParent)
{
    Load(kTorch);
    auto* holder = new GameObject("holder", true, false);
    const uint64_t identity = holder->GetIdentity()->GetIdentifier();
    EXPECT_EQ(m_template.Instantiate(holder), holder);
    EXPECT_EQ(holder->GetName(), "torch");
    EXPECT_TRUE(holder->HasTag(HashString("light")));
    // Name, tags, behaviours and children come from the root node, but an existing object keeps
    // the identity it had.
    EXPECT_EQ(holder->GetIdentity()->GetIdentifier(), identity);
    EXPECT_NE(holder->GetComponent<TestTemplateLamp>(), nullptr);
    EXPECT_EQ(Children(holder).size(), 3u);
}

TEST_F(ObjectTemplateTest, MakingItTwiceReusesWhatItMade)
{
    Load(kTorch);
    auto* holder = new GameObject(true, false);
    m_template.Instantiate(holder);
    m_template.Instantiate(holder);
    EXPECT_EQ(holder->GetComponents<TestTemplateLamp>().size(), 1u);
    ASSERT_EQ(Children(holder).size(), 3u);
    // The flame belongs to the first child, not to the holder, so this count expects the search to
    // reach below the object.
    EXPECT_EQ(holder->GetComponents<TestTemplateFlame>().size(), 1u);

    // Without matching every run makes its own.
    m_template.SetMatching(false);
    m_template.Instantiate(holder);
    EXPECT_EQ(holder->GetComponents<TestTemplateLamp>().size(), 2u);
    // Three children from the matched runs and three new ones.
    EXPECT_EQ(Children(holder).size(), 6u);
}

TEST_F(ObjectTemplateTest, AFailedChanceMakesNothingOfTheSubtree)
{
    Load(R"(<root>
        <gameobject name="never" chance="0"><gameobject name="below"/></gameobject>
        <gameobject name="always"/>
        <behaviour value="TestTemplateLamp" chance="0"/>
    </root>)");
    Random::Seed(1);
    auto* holder = new GameObject(true, false);
    m_template.Instantiate(holder);
    const std::vector<GameObject*> children = Children(holder);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->GetName(), "always");
    EXPECT_TRUE(holder->GetBehaviours().empty());
    // The holder and "always" are the only objects in the manager, so "below" was not made
    // somewhere outside the holder either.
    EXPECT_EQ(m_manager->GetObjects().size(), 2u);
}

TEST_F(ObjectTemplateTest, NetworkTestsFollowTheMachinesPart)
{
    Load(R"(<root>
        <gameobject name="server" server_only="true"/>
        <gameobject name="host" instantiate="host"/>
        <gameobject name="client" instantiate="client"/>
        <gameobject name="both"/>
    </root>)");
    struct Case
    {
        NetworkHelper::Role role;
        // Bit 1 admits nodes marked "host" and bit 2 those marked "client"; 3 admits both.
        // Unmarked nodes pass with each mask.
        int32_t sideMask;
        std::vector<String> made;
    };
    // The joined client loses only the server_only node and still makes "host", so that attribute
    // follows the mask and not the role.
    const Case cases[] = {
        {NetworkHelper::Role::Alone, 3, {"server", "host", "client", "both"}},
        {NetworkHelper::Role::Host, 3, {"server", "host", "client", "both"}},
        {NetworkHelper::Role::JoinedClient, 3, {"host", "client", "both"}},
        {NetworkHelper::Role::Alone, 2, {"server", "client", "both"}},
        {NetworkHelper::Role::Alone, 1, {"server", "host", "both"}},
    };
    for (const Case& c : cases)
    {
        NetworkHelper::SetRole(c.role);
        m_template.SetSideMask(c.sideMask);
        // A new holder for each case, because children left from an earlier case would show up in
        // the list.
        auto* holder = new GameObject(true, false);
        m_template.Instantiate(holder);
        std::vector<String> made;
        for (const GameObject* child : Children(holder))
            made.push_back(child->GetName());
        EXPECT_EQ(made, c.made) << c.sideMask;
    }
}

TEST_F(ObjectTemplateTest, ANodeNeverClearsTheSaveableFlag)
{
    Load(R"(<root saveable="false"/>)");
    // The second argument makes the holder saveable before the template is applied;
    // saveable="false" must leave that as it is.
    auto* holder = new GameObject(true, true);
    m_template.Instantiate(holder);
    EXPECT_TRUE(holder->IsSaveable());
}

TEST_F(ObjectTemplateTest, NothingLoadedMakesNothing)
{
    EXPECT_EQ(m_template.Load(nullptr), nullptr);
    EXPECT_EQ(m_template.Instantiate(nullptr), nullptr);
    EXPECT_TRUE(m_manager->GetObjects().empty());
}
