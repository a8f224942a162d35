// Class names from type information.
#include "core/TypeName.h"

#include <gtest/gtest.h>

// Checks that the word "class" is cut from type names and that a name comes from an object's
// dynamic type, using a small polymorphic hierarchy.
struct GameObject
{
    virtual ~GameObject() = default;
};
namespace Behaviour
{
struct AIGoto : GameObject
{
};
} // namespace Behaviour

TEST(TypeName, StripClassKeyword)
{
    // The cut hits the word anywhere, even inside "Subclasser", while "struct" stays; leading
    // digits go too, so "123" ends empty.
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"class GameObject", "GameObject"},
        {"class Behaviour::AIGoto", "Behaviour::AIGoto"},
        {"struct Foo", "struct Foo"},
        {"A<class B>", "A< B>"},
        {"class Subclasser", "Suber"},
        {"10GameObject", "GameObject"},
        {"123", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripClassKeyword(c.in), c.out) << c.in;
}

TEST(TypeName, DynamicTypeOfObject)
{
    Behaviour::AIGoto go;
    const GameObject& base = go;
    EXPECT_EQ(TypeNameOf(base), "Behaviour::AIGoto");
    EXPECT_EQ(TypeNameOf(GameObject{}), "GameObject");
}
