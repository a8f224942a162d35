// The GameObjectManager script type: objects and singleton behaviours by class name.
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/SaveableGameObject.h"
#include "tests/Game/lua/LuaFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Runs Lua texts against the script type GameObjectManager and checks the resulting objects on the
// C++ side. SetUp creates the manager, registers the script type and leaves a script global
// "objects" that the test texts call; TearDown deletes the manager again. Errors reports what a
// text logged, while Objects and Behaviours read the manager directly, so a test can compare what
// a script asked for with what exists. The empty behaviour class gives the scripts a registered
// class to name.
class ScriptMadeBehaviour : public GameBehaviour
{
};
REGISTER_GAME_BEHAVIOUR(ScriptMadeBehaviour)

using Lines = std::vector<std::string>;

class LuaGameObjectTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        new GameObjectManager();
        lua.RegisterGameObjectManagerUsertype();
        lua.RunString("objects = GameObjectManager.new()");
    }
    void TearDown() override
    {
        // The member "lua" is destroyed with the fixture object, after TearDown, so the script
        // state and its "objects" handle outlive the manager deleted here.
        delete GameObjectManager::InstanceIfExists();
        LuaTest::TearDown();
    }
    // Joins the manager's object list with its pending list, leaving out a pending object that is
    // already listed. Pending objects come last, in their own order, which lets a test find a
    // newly made object with back().
    static std::vector<GameObject*> Objects()
    {
        std::vector<GameObject*> all = GameObjectManager::Instance()->GetObjects();
        for (GameObject* object : GameObjectManager::Instance()->GetPending())
            if (std::find(all.begin(), all.end(), object) == all.end())
                all.push_back(object);
        return all;
    }
    // Only objects without a parent are asked for their components.
    static std::vector<ScriptMadeBehaviour*> Behaviours()
    {
        std::vector<ScriptMadeBehaviour*> found;
        for (GameObject* object : Objects())
            if (!object->GetTransform()->GetParent())
                for (ScriptMadeBehaviour* made : object->GetComponents<ScriptMadeBehaviour>())
                    found.push_back(made);
        return found;
    }
    // Returns the first line that the text added to the log, or an empty list if it added none.
    // Further lines, such as a traceback, are left out, so the result has at most one element.
    Lines Errors(const std::string& text)
    {
        const size_t before = LogLines().size();
        lua.RunString(text);
        const Lines lines = LogLines();
        return lines.size() > before ? Lines{lines[before]} : Lines{};
    }

    LuaState lua;
};

TEST_F(LuaGameObjectTest, InstantiateMakesObjectsOfObjectClassesOnly)
{
    const size_t before = Objects().size();
    // The three calls share one text, and an uncaught error in one would end the text before the
    // next. The empty result therefore shows that none of the three raises.
    EXPECT_EQ(Errors("objects:instantiate('ScriptMadeBehaviour', 1, 2); objects:instantiate('NoSuchClass', 1, 2); "
                     "objects:instantiate()"),
              Lines{});
    EXPECT_EQ(Objects().size(), before) << "a behaviour class or an unknown name makes nothing";
    EXPECT_EQ(Errors("objects:instantiate('saveablegameobject', 130.5, -20)"), Lines{});
    const std::vector<GameObject*> all = Objects();
    ASSERT_EQ(all.size(), before + 1) << "class names match without regard to case";
    // Both coordinates have an exact float form, so the comparisons below need no tolerance.
    const vec2f at = all.back()->GetTransform()->GetPosition();
    EXPECT_EQ(at.x, 130.5f);
    EXPECT_EQ(at.y, -20.0f);
}

TEST_F(LuaGameObjectTest, OneBehaviourPerClassMovedAndResizedByEveryExCall)
{
    EXPECT_EQ(Errors("objects:instantiateBehaviour('ScriptMadeBehaviour', 'first', false)"), Lines{});
    // Differs from the first call in the letter case, the name, the flag and the handle. The colon
    // in GameObjectManager:new() passes the type itself as an argument, which the constructor has
    // to accept.
    EXPECT_EQ(Errors("GameObjectManager:new():instantiateBehaviour('SCRIPTMADEBEHAVIOUR', 'second', true)"), Lines{});
    std::vector<ScriptMadeBehaviour*> made = Behaviours();
    ASSERT_EQ(made.size(), 1u) << "one behaviour per class";
    GameObject* owner = made[0]->GetOwner();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(std::string(made[0]->GetConfigName()), "first") << "the second call changes nothing";
    EXPECT_FALSE(owner->IsSaveable());

    // The four numbers are left, top, width and height, and the position is the middle of the
    // rectangle. For 100, 200, 60, 40 the maximum is 100 + 60 = 160 and 200 + 40 = 240, and the
    // middle is 130, 220.
    struct Case
    {
        const char* arguments;
        vec2f min, max, position;
    } cases[] = {
        {"100, 200, 60, 40", {100, 200}, {160, 240}, {130, 220}},
        {"-10, 0, 20, 10.5", {-10, 0}, {10, 10.5f}, {0, 5.25f}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Errors(std::string("objects:instantiateBehaviourEx('ScriptMadeBehaviour', 'other', true, ") +
                         c.arguments + ")"),
                  Lines{});
        ASSERT_EQ(Behaviours().size(), 1u) << c.arguments;
        EXPECT_EQ(Behaviours()[0]->GetOwner(), owner) << c.arguments;
        EXPECT_EQ(owner->GetSizeRect().GetMin(), c.min) << c.arguments;
        EXPECT_EQ(owner->GetSizeRect().GetMax(), c.max) << c.arguments;
        EXPECT_EQ(owner->GetTransform()->GetPosition(), c.position) << c.arguments;
    }
    EXPECT_EQ(Errors("objects:instantiateBehaviourEx('NoSuchBehaviour', '', true, 1, 2, 3, 4)"), Lines{});
}

TEST_F(LuaGameObjectTest, TheSaveableFlagAndMissingArguments)
{
    // Only the class name is given: the name becomes empty, the flag false, and the four numbers
    // 0, which gives an empty rectangle at the origin.
    EXPECT_EQ(Errors("objects:instantiateBehaviourEx('ScriptMadeBehaviour')"), Lines{});
    ASSERT_EQ(Behaviours().size(), 1u);
    GameObject* owner = Behaviours()[0]->GetOwner();
    EXPECT_FALSE(owner->IsSaveable()) << "a missing flag is false";
    EXPECT_EQ(std::string(Behaviours()[0]->GetConfigName()), "");
    EXPECT_EQ(owner->GetSizeRect().GetMin(), vec2f(0, 0));
    EXPECT_EQ(owner->GetSizeRect().GetMax(), vec2f(0, 0));
}

TEST_F(LuaGameObjectTest, CallsWithoutAHandleAndConstructorArgumentsAreScriptErrors)
{
    // The calls use a dot where a colon belongs, or pass a Vector, so the first argument is not a
    // manager handle. Each message is only a fragment that the logged line must contain.
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"GameObjectManager.new(1)", "sol: no matching function call"},
        {"GameObjectManager.instantiate('SaveableGameObject', 1, 2)", "'instantiate' needs a GameObjectManager"},
        {"objects.instantiateBehaviour('ScriptMadeBehaviour', '', true)", "'instantiateBehaviour' needs a"},
        {"GameObjectManager.instantiateBehaviourEx(Vector.new(), 'ScriptMadeBehaviour')",
         "'instantiateBehaviourEx' needs"},
        {"objects.name = 'x'", "sol: cannot set the field 'name'"},
    };
    for (const auto& c : cases)
    {
        const Lines lines = Errors(c.text);
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << c.text << ": " << lines[0];
    }
    EXPECT_TRUE(Behaviours().empty()) << "nothing was made";
}
} // namespace
