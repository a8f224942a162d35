// The object manager's passes call the same hooks in the same order whatever the scene does to
// itself meanwhile: behaviours that override some hooks and not others, objects with hooks of
// their own, and hooks that enable, disable, add, destroy and delete objects and behaviours in the
// middle of a pass.
#include "tests/Game/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace objtest;

namespace
{
// The calls of one run folded into a hash, with their count, so that a long run compares as one
// value.
struct CallLog
{
    uint64_t hash = 14695981039346656037ull;
    int64_t calls = 0;

    void Add(const std::string& entry)
    {
        for (const char c : entry)
            hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
        hash = (hash ^ 0xFFu) * 1099511628211ull;
        ++calls;
    }
};

CallLog g_log;
std::mt19937 g_rng;

uint32_t Pick(size_t count) { return static_cast<uint32_t>(g_rng() % static_cast<uint32_t>(count)); }

class TrackedBehaviour;
class TrackedObject;
std::vector<TrackedBehaviour*> g_behaviours;
std::vector<TrackedObject*> g_objects;
int g_nextId = 0;

// Overrides no hook: the passes have nothing to call on it.
class TrackedBehaviour : public GameBehaviour
{
public:
    TrackedBehaviour() : m_id(g_nextId++) { g_behaviours.push_back(this); }
    ~TrackedBehaviour() override { std::erase(g_behaviours, this); }
    void Note(const char* hook) const { g_log.Add("b" + std::to_string(m_id) + hook); }
    int m_id;
};

class FixedOnly : public TrackedBehaviour
{
public:
    void FixedUpdate(float) override { Note("F"); }
};

class UpdateOnly : public TrackedBehaviour
{
public:
    void Update(float) override { Note("U"); }
};

class LateOnly : public TrackedBehaviour
{
public:
    void LateUpdate(float) override { Note("L"); }
};

// Overrides Update and still calls the empty hook of the base.
class UpdateCallingBase : public TrackedBehaviour
{
public:
    void Update(float dt) override
    {
        GameBehaviour::Update(dt);
        Note("u");
    }
};

class EveryHook : public TrackedBehaviour
{
public:
    void Awake() override { Note("a"); }
    void Start() override { Note("s"); }
    void FixedUpdate(float) override { Note("F"); }
    void Update(float) override { Note("U"); }
    void LateUpdate(float) override { Note("L"); }
    void Render() override { Note("R"); }
    void OnDestroy() override { Note("d"); }
};

class TrackedObject : public GameObject
{
public:
    TrackedObject() : GameObject(true, false), m_id(g_nextId++) { g_objects.push_back(this); }
    ~TrackedObject() override { std::erase(g_objects, this); }
    int m_id;
};

// An object with hooks of its own around the base ones.
class HookedObject : public TrackedObject
{
public:
    void FixedUpdate(float step) override
    {
        g_log.Add("o" + std::to_string(m_id) + "F");
        GameObject::FixedUpdate(step);
    }
    void Update(float dt) override
    {
        g_log.Add("o" + std::to_string(m_id) + "U");
        GameObject::Update(dt);
    }
    void LateUpdate(float dt) override
    {
        GameObject::LateUpdate(dt);
        g_log.Add("o" + std::to_string(m_id) + "L");
    }
};

TrackedBehaviour* MakeBehaviour(uint32_t kind)
{
    switch (kind % 6)
    {
    case 0: return new TrackedBehaviour();
    case 1: return new FixedOnly();
    case 2: return new UpdateOnly();
    case 3: return new LateOnly();
    case 4: return new UpdateCallingBase();
    default: return new EveryHook();
    }
}

TrackedObject* MakeObject()
{
    TrackedObject* object = Pick(5) == 0 ? new HookedObject() : new TrackedObject();
    const uint32_t count = 1 + Pick(4);
    for (uint32_t i = 0; i < count; ++i)
        object->AddComponent(MakeBehaviour(Pick(6)));
    return object;
}

// Changes the scene at random from inside every pass, now and then.
class Mutator : public TrackedBehaviour
{
public:
    void FixedUpdate(float) override { Act('F'); }
    void Update(float) override { Act('U'); }
    void LateUpdate(float) override { Act('L'); }

private:
    void Act(char pass)
    {
        g_log.Add("m" + std::to_string(m_id) + pass);
        // Rare enough that most passes run over a scene that stays as it was.
        if (Pick(40) != 0)
            return;
        const uint32_t action = Pick(11);
        g_log.Add("act" + std::to_string(action));
        TrackedBehaviour* behaviour = g_behaviours[Pick(g_behaviours.size())];
        TrackedObject* object = g_objects[Pick(g_objects.size())];
        const bool own = behaviour == this || behaviour->GetOwner() == GetOwner() || object == GetOwner();
        switch (action)
        {
        case 0:
        case 1: behaviour->SetEnabled(!behaviour->IsEnabled()); break;
        case 2: object->AddComponent(MakeBehaviour(Pick(6))); break;
        case 3: GameObject::DestroyComponent(behaviour); break;
        case 4:
            if (!own)
                GameObject::Destroy(object);
            break;
        case 5: MakeObject(); break;
        case 6: object->SetActive(!object->IsActiveSelf()); break;
        case 7:
            if (!own && behaviour->GetOwner())
                delete behaviour;
            break;
        case 8:
            if (!own)
                delete object;
            break;
        case 9: behaviour->SetConfigText("<c/>"); break;
        default: object->SetUpdatable(!object->IsUpdatable()); break;
        }
    }
};

class SceneCallOrderTest : public ObjectTest
{
protected:
    void TearDown() override
    {
        // The manager deletes only the updatable objects it holds.
        for (TrackedObject* object : g_objects)
            object->SetUpdatable(true);
        ObjectTest::TearDown();
        g_behaviours.clear();
        g_objects.clear();
    }
};
} // namespace

// A long run of a busy scene gives the calls it gave before the passes kept call lists of their
// own: the hash and count below were taken from the plain per-object passes.
TEST_F(SceneCallOrderTest, ABusySceneCallsTheSameHooksInTheSameOrder)
{
    g_log = CallLog();
    g_rng.seed(44);
    g_nextId = 0;
    for (int i = 0; i < 120; ++i)
        MakeObject();
    for (int i = 0; i < 6; ++i)
        g_objects[Pick(g_objects.size())]->AddComponent(new Mutator());
    const float steps[] = {1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 30.0f, 1.0f / 120.0f, 0.05f};
    for (int frame = 0; frame < 600; ++frame)
    {
        // Keeps the scene from dying out or growing without end.
        while (g_objects.size() < 40)
            MakeObject();
        m_manager->Update(steps[Pick(5)]);
        m_manager->Render();
        g_log.Add("frame");
    }
    EXPECT_EQ(g_log.calls, 214858);
    EXPECT_EQ(g_log.hash, 16241404300658645844ull);
}
