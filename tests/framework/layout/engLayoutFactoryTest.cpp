// The layout factory: self-registered classes by case-insensitive type name, the standard names
// first in their order, replacement of a registered class, and every registered class created by
// name, saved and loaded back.
#include "framework/engXml.h"
#include "framework/layout/engLayoutFactoryManager.h"
#include "framework/layout/engLayoutObject.h"
#include "tests/framework/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The probe object of the layout tests registers itself like every widget class does.
ENG_LAYOUT_CLASS(ProbeObject, "probe");

namespace
{
// Registered by the replacement test to make two hidden events visible: its destructor adds one to
// the caller's int, and OnCreated leaves a mark in the var of the created object. The base class
// does the actual creation.
class CountingFactory : public engLayoutFactoryConcrete<engLayoutObject>
{
public:
    CountingFactory(const char* name, int* destroyed) : engLayoutFactoryConcrete(name), m_destroyed(destroyed) {}
    ~CountingFactory() override { ++*m_destroyed; }
    void OnCreated(engLayoutObject* object) override { object->SetVar("made by counting factory"); }

private:
    int* m_destroyed;
};

// Saves the object under a fresh "root" node and returns the whole document as text, so two
// objects can be compared with one string comparison. The same text can be parsed again, with that
// node as its root.
std::string Saved(const engLayoutObject& object)
{
    engXml xml;
    engXmlNode root = xml.AddDeclaration("root");
    object.SaveXml(root);
    return xml.ToString();
}
} // namespace

TEST_F(LayoutFixture, FactoryFindsTypeNamesIgnoringCase)
{
    engLayoutFactoryManager* factories = engLayoutFactoryManager::Instance();
    ASSERT_NE(factories->Find("object"), nullptr);
    EXPECT_EQ(factories->Find("OBJECT"), factories->Find("object"));
    EXPECT_EQ(factories->IndexOf("Object"), 0) << "\"object\" is the first standard type name";
    EXPECT_EQ(factories->Find("frame"), nullptr);
    EXPECT_EQ(factories->IndexOf("frame"), -1);
    EXPECT_EQ(factories->Find(""), nullptr);

    // The manager is asked in capitals, so a class name of "probe" below can only come from the
    // registration. The test owns what Create returns.
    std::unique_ptr<engLayoutObject> made(factories->Find("PROBE")->Create("p1"));
    ASSERT_NE(dynamic_cast<ProbeObject*>(made.get()), nullptr) << "a class registered next to its definition";
    EXPECT_EQ(made->GetClassName(), "probe") << "the registered type name, not the name asked for";
    EXPECT_STREQ(made->GetName(), "p1");
    EXPECT_EQ(made->GetParent(), nullptr);
}

TEST_F(LayoutFixture, FactoryKeepsTheStandardOrderWhateverTheRegistrationOrder)
{
    engLayoutFactoryManager* factories = engLayoutFactoryManager::Instance();
    int previous = -1;
    for (const char* name : engLayoutFactoryManager::kStandardTypes)
    {
        const int index = factories->IndexOf(name);
        // A standard name without a registered class has index -1. It is skipped, and previous
        // keeps the index of the last name found, so gaps in the list do not disturb the order
        // check.
        if (index < 0)
            continue;
        EXPECT_GT(index, previous) << name;
        previous = index;
    }
    EXPECT_GT(factories->IndexOf("probe"), previous) << "other classes follow the standard ones";
}

TEST_F(LayoutFixture, FactoryRegistrationReplacesTheClassInPlace)
{
    engLayoutFactoryManager* factories = engLayoutFactoryManager::Instance();
    int destroyed = 0;
    factories->Register(new CountingFactory("replaceable", &destroyed));
    // Index and count are taken before the second registration. If that one were appended instead
    // of replacing the first, the count would grow by one.
    const int index = factories->IndexOf("replaceable");
    const int count = factories->GetCount();
    ASSERT_GE(index, 0);

    factories->Register(new CountingFactory("REPLACEABLE", &destroyed));
    EXPECT_EQ(destroyed, 1) << "the earlier factory is destroyed";
    EXPECT_EQ(factories->IndexOf("replaceable"), index);
    EXPECT_EQ(factories->GetCount(), count);
    std::unique_ptr<engLayoutObject> made(factories->Find("replaceable")->Create("x"));
    EXPECT_EQ(made->GetVar(), "made by counting factory") << "OnCreated runs after every creation";
    // The lookup uses lower case, yet the object carries the spelling of the latest registration.
    EXPECT_EQ(made->GetClassName(), "REPLACEABLE");
}

// Every registered class: created by its type name, saved, loaded into a second object of the
// same class and saved again gives the same XML, class included.
TEST_F(LayoutFixture, EveryRegisteredClassSavesAndLoadsBack)
{
    engLayoutFactoryManager* factories = engLayoutFactoryManager::Instance();
    // Without this check an empty registry would pass the test, as the loop would run no checks at
    // all.
    ASSERT_GE(factories->IndexOf("object"), 0);
    for (int i = 0; i < factories->GetCount(); ++i)
    {
        engLayoutFactory* factory = factories->GetFactory(i);
        std::unique_ptr<engLayoutObject> first(factory->Create("first"));
        ASSERT_NE(first, nullptr) << factory->GetTypeName();
        EXPECT_EQ(first->GetClassName(), factory->GetTypeName());
        // Position, angle and var are set after creation, so they replace whatever OnCreated may
        // have written. The numbers are exact as floats.
        first->SetPosition(12, -3.5f);
        first->SetAngle(30);
        first->SetVar("v");
        const std::string saved = Saved(*first);

        engXml xml;
        ASSERT_TRUE(xml.Parse(saved.c_str()));
        // Both objects get the name "first", so a difference between the two texts cannot come
        // from the name. The second one receives no setter calls: its position, angle and var have
        // to come from LoadXml.
        std::unique_ptr<engLayoutObject> second(factory->Create("first"));
        second->LoadXml(xml.GetRoot());
        EXPECT_EQ(Saved(*second), saved) << factory->GetTypeName();
    }
}
