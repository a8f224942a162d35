// Shared pieces of the creature tests: a grid world with creature definitions and an object
// manager, and a creature class that records its drops and its light steps.
#pragma once

#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/Config.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/GridTable.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace creaturetest
{
// A creature that records what it drops and how it is stepped.
class RecordingCreature : public Creature
{
public:
    using Creature::Creature;
    void DropResourceAt(int32_t resource, int32_t count, const vec2f& point) override
    {
        (void)point;
        dropped.emplace_back(resource, count);
    }
    void Update(float dt) override
    {
        steps.push_back(dt);
        Creature::Update(dt);
    }
    void LightUpdate() override { ++lightSteps; }
    void Draw(const vec2f& offset) override
    {
        (void)offset;
        ++draws;
    }
    void PlayStepEffect(float dt) override
    {
        ++replicaSteps;
        Creature::PlayStepEffect(dt);
    }
    void UpdateReplica(float dt) override
    {
        ++replicaUpdates;
        Creature::UpdateReplica(dt);
    }
    bool KeepsBodyWhenDead() const override { return keepsBody; }
    std::vector<std::pair<int32_t, int32_t>> dropped;
    std::vector<float> steps;
    bool keepsBody = false;
    int32_t lightSteps = 0;
    int32_t replicaSteps = 0;
    int32_t replicaUpdates = 0;
    int32_t draws = 0;
};

class CreatureWorldTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="meat"/><resource name="bone"/><resource name="wool"/>)");
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="lava" through="true" properties="lava"/>)" +
               R"(<block name="pen" through="true" properties="farm_fence"/>)");
        LoadResourcesAndBlocks();
        legendFront['#'] = Index("rock");
        legendFront['L'] = Index("lava");
        legendFront['F'] = Index("pen");
        Paint({"..........", "..........", "..........", "##########"});
        Config* config = Config::Instance();
        config->daytime = 400.0f;
        config->nighttime = 100.0f;
        config->risefalltime = 50.0f;
        config->doagaintime = 2.0f;
        config->workerruntotaltimelimit = 1000;
        config->workerrunperpointtimelimit = 1000;
        m_objects = new GameObjectManager();
        GameObjectFactory::RegisterClass<RecordingCreature>("RecordingCreature");
        Creature::ResetGodDeaths();
        // The path search's frame budget belongs to the whole program, and the tests drive their
        // frames without the game's update: the searches of earlier tests, their makers gone,
        // would still hold the turns of the frame and keep this test's searches waiting. Two
        // frames end here: the first ends the last test's frame, the second lets go of the
        // searches that waited in it and asked no more.
        PathSearchBudget::Reset();
        PathSearchBudget::Reset();
    }
    void TearDown() override
    {
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    // The creature definitions file.
    void Creatures(const std::string& inner)
    {
        dir.Write("data/creatures.xml", "<creatures>" + inner + "</creatures>");
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
    }
    // A creature of the kind, its parameters read, on the cell.
    RecordingCreature* Make(const char* kind, const vec2i& cell = vec2i(2, 2))
    {
        auto* creature = new RecordingCreature(String(kind), &world);
        creature->LoadParams();
        creature->SetCell(cell.x, cell.y);
        return creature;
    }
    float Size() const { return static_cast<float>(world.GetCellSize()); }

    GameObjectManager* m_objects = nullptr;
};
// A visual event an object sent (message 37 with a point): its kind and the point.
struct NetEvent
{
    int32_t kind = 0;
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const NetEvent&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const NetEvent& e)
{
    return out << "{" << e.kind << ", " << e.x << ", " << e.y << "}";
}

// The visual events sent so far for the object of the network id, oldest first (the record's
// words are little-endian).
inline std::vector<NetEvent> SentNetEvents(uint64_t id)
{
    const auto word = [](const std::vector<uint8_t>& bytes, size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
        return value;
    };
    std::vector<NetEvent> out;
    for (const NetworkHelper::SentMessage& message : NetworkHelper::GetSentMessages())
    {
        const std::vector<uint8_t>& bytes = message.bytes;
        if (bytes.size() != 21 || bytes[0] != 37)
            continue;
        const uint64_t owner = static_cast<uint64_t>(word(bytes, 1)) | (static_cast<uint64_t>(word(bytes, 5)) << 32);
        if (owner != id)
            continue;
        NetEvent e;
        e.kind = static_cast<int32_t>(word(bytes, 9));
        const uint32_t x = word(bytes, 13), y = word(bytes, 17);
        std::memcpy(&e.x, &x, sizeof x);
        std::memcpy(&e.y, &y, sizeof y);
        out.push_back(e);
    }
    return out;
}
} // namespace creaturetest
