// The Vector script type: its members, the overloads of new, and calls that have no Vector where
// one belongs.
#include "Source/Game/lua/LuaVector.h"
#include "tests/Game/lua/LuaFixture.h"

#include <cmath>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// Checks the script type Vector from Lua and its C++ counterpart luaVector directly. One test
// prints expressions and compares the text, the next runs misuses and looks for the message in the
// log, and the last repeats the float steps in C++ without any script state. The printed form has
// two decimals per component, so rounding in single precision is visible only through single
// members or in the last test.
TEST_F(LuaTest, VectorMembersAndOverloads)
{
    LuaState lua;
    struct Case
    {
        // Assigning a Vector shares it, so b.x = 9 also changes a, while + makes a new one. ==
        // compares identity here, and equal compares the components, so NaN is not equal to NaN. A
        // text written to a member is converted, and 'many' gives 0.
        const char* expression;
        // The quarter turn gives "-0.00" because the float nearest to pi/2 lies slightly above it,
        // which makes the cosine a tiny negative number. Bare booleans print nothing, so one equal
        // case expects an empty line and the next uses tostring.
        const char* printed;
    } cases[] = {
        {"Vector.new()", "0.00,0.00"},
        {"Vector.new(1, 2)", "1.00,2.00"},
        {"Vector:new(1, 2)", "1.00,2.00"},
        {"Vector:new()", "0.00,0.00"},
        {"Vector.new(3, 4):length()", "5"},
        {"Vector.new(3, 4):normalized()", "0.60,0.80"},
        {"Vector.new(1, 0):rotate(math.pi / 2)", "-0.00,1.00"},
        {"Vector.new(1, 2) * Vector.new(3, 4)", "3.00,8.00"},
        {"Vector.new(1, 2) + Vector.new(3, 4)", "4.00,6.00"},
        {"Vector.new(1, 2) - Vector.new(3, 5)", "-2.00,-3.00"},
        {"Vector.new(1, 2):equal(Vector.new(1, 2)), Vector.new(1, 2):equal(Vector.new(1, 3))", ""},
        {"tostring(Vector.new(1, 2):equal(Vector.new(1, 2))), tostring(Vector.new(0/0, 0):equal(Vector.new(0/0, 0)))",
         "truefalse"},
        {"Vector.new(0.1, 0).x", "0.1"},
        {"(function() local v = Vector.new(); v.x = '5'; v.y = 'many'; return v end)()", "5.00,0.00"},
        {"(function() local a = Vector.new(1, 1); local b = a; b.x = 9; return a end)()", "9.00,1.00"},
        {"(function() local a = Vector.new(1, 1); local b = a + Vector.new(); b.x = 9; return a end)()", "1.00,1.00"},
        {"tostring(Vector.new(1, 1) == Vector.new(1, 1))", "false"},
        {"Vector.new(1, 2).missing", ""},
        {"Vector.new(16777217, 0).x", "1.677722e+07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Printed(lua, std::string("print(") + c.expression + ")"), (Lines{c.printed})) << c.expression;

    // With length 0 the factor is 1/0, infinity, and 0 times infinity is NaN. n.x ~= n.x is true
    // only for NaN; an infinite component is accepted as well.
    const std::vector<std::string> normal =
        Printed(lua, "local n = Vector.new(0, 0):normalized() "
                     "print(tostring(n.x ~= n.x or n.x == math.huge or n.x == -math.huge))");
    EXPECT_EQ(normal, (Lines{"true"})) << "the zero length gives non-finite components";
}

TEST_F(LuaTest, VectorCallsWithoutAVectorAreScriptErrors)
{
    LuaState lua;
    struct Case
    {
        // In 2 * Vector.new(1, 2) Lua finds the operator through the right operand, so the left
        // one needs checking too. The constructor refuses the text '1' although a member accepts a
        // text when written.
        const char* text;
        const char* message;
    } cases[] = {
        {"Vector.new(1)", "sol: no matching function call takes this number of arguments and the specified types"},
        {"Vector.new('1', 2)", "sol: no matching function call takes this number of arguments and the specified types"},
        {"Vector.new(1, 2, 3)",
         "sol: no matching function call takes this number of arguments and the specified types"},
        {"Vector.length()", "'length' needs a Vector as its first argument"},
        {"Vector.length(5)", "'length' needs a Vector as its first argument"},
        {"Vector.rotate({x = 1, y = 2}, 1)", "'rotate' needs a Vector as its first argument"},
        {"Vector.new(1, 2):equal(5)", "an operand of Vector equal is not a Vector"},
        {"local v = Vector.new(1, 2) + 1", "an operand of Vector + is not a Vector"},
        {"local v = 2 * Vector.new(1, 2)", "an operand of Vector * is not a Vector"},
        {"local v = Vector.new(1, 2) - {}", "an operand of Vector - is not a Vector"},
        {"Vector.new(1, 2).z = 1", "only x and y can be written"},
    };
    for (const Case& c : cases)
    {
        const size_t before = LogLines().size();
        lua.RunString(c.text);
        const Lines lines = LogLines();
        ASSERT_GT(lines.size(), before) << c.text;
        // rfind with position 0 can match only at the very start, so 0 means that the line begins
        // with this prefix.
        EXPECT_EQ(lines[before].rfind("sol: runtime error: ", 0), 0u) << lines[before];
        EXPECT_NE(lines[before].find(c.message), std::string::npos) << c.text << ": " << lines[before];
    }
}

TEST(LuaVector, PrecisionOfTheMembers)
{
    // The single-precision steps as the type defines them.
    const luaVector v{0.1f, 0.2f};
    // The products and the sum are single precision; only the square root is taken in double and
    // then narrowed. The comparison is exact, so a length computed wholly in double could differ
    // in the last bit.
    const float sum = 0.1f * 0.1f + 0.2f * 0.2f;
    EXPECT_EQ(luaVector::Length(v), static_cast<float>(std::sqrt(static_cast<double>(sum))));
    const float f = 1.0f / luaVector::Length(v);
    // Normalizing multiplies by the reciprocal of the length. Dividing each component by the
    // length may round differently.
    EXPECT_EQ(luaVector::Normalized(v).x, 0.1f * f);
    // Turning (1, 0) leaves just the cosine in x and the sine in y, so each can be compared with
    // its narrowed double value.
    const luaVector turned = luaVector::Rotate(luaVector{1.0f, 0.0f}, 1.0f);
    EXPECT_EQ(turned.x, static_cast<float>(std::cos(1.0)));
    EXPECT_EQ(turned.y, static_cast<float>(std::sin(1.0)));
}
