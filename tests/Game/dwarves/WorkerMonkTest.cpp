// The monk kinds of a dwarf: each kind's skills at 100 with empty equipment, an ordinary dwarf
// left as it is, a change of kind and a kind outside the four.
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Checks what SetMonkKind does to a dwarf's slots and skills. SetUp needs the base class first,
// then writes a small skills file and loads it, because skills are added and compared by name.
// Equip gives a dwarf something to lose, and SkillsOf turns its skills into name and value pairs
// in stored order, so the comparisons cover order as well as content. TearDown deletes the object
// manager before the base class cleans up.
class WorkerMonkTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        std::string skills = "<skills>";
        // Six of these names are skills the four kinds receive. The seventh, cook, belongs to no
        // kind, so one left over from Equip shows up in the comparison.
        for (const char* name : {"logger", "miner", "fisher", "smith", "climber", "swimmer", "cook"})
            skills += std::string("<skill name=\"") + name + "\" properties=\"" + name + "=1\"/>";
        dir.Write(Skills::kFile, skills + "</skills>");
        Skills::LoadDefinitions();
        GameObjectManager::Instance();
    }
    void TearDown() override
    {
        delete GameObjectManager::InstanceIfExists();
        WorldDataTest::TearDown();
    }
    // A dwarf with something in every slot and extra, and two skills.
    static void Equip(Worker& dwarf)
    {
        for (int32_t slot = 0; slot < Worker::kSlotCount; ++slot)
        {
            // Items and defaults differ and none is -1, the empty mark: slot 3 holds 13 and 23. A
            // cleared slot or a default copied over its item is thus noticed.
            dwarf.SetSlotItem(slot, 10 + slot);
            dwarf.SetSlotDefault(slot, 20 + slot);
        }
        dwarf.GetSkills().AddOrImproveByName("cook", 30.0f);
        // Kind 2 also grants miner, so this value of 12 must end at exactly 100, and behind
        // climber in the order.
        dwarf.GetSkills().AddOrImproveByName("miner", 12.0f);
    }
    static std::vector<std::pair<std::string, float>> SkillsOf(const Worker& dwarf)
    {
        std::vector<std::pair<std::string, float>> out;
        for (const SkillEntry& entry : dwarf.GetSkills().GetEntries())
            out.emplace_back(entry.definition->name, entry.value.Get());
        return out;
    }
};
} // namespace

TEST_F(WorkerMonkTest, EachKindGetsItsSkillsAndEmptySlots)
{
    using Skills = std::vector<std::pair<std::string, float>>;
    // The last two kinds lie outside 0 to 3. They are still stored as given and still strip slots
    // and skills, but grant nothing; just -1, tested below, leaves a dwarf alone.
    const struct
    {
        int32_t kind;
        Skills skills;
    } cases[] = {
        {0, {{"climber", 100.0f}, {"logger", 100.0f}}},
        {1, {{"smith", 100.0f}}},
        {2, {{"climber", 100.0f}, {"miner", 100.0f}}},
        {3, {{"swimmer", 100.0f}, {"fisher", 100.0f}}},
        {4, {}},
        {-2, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Worker dwarf{String("worker")};
        Equip(dwarf);
        dwarf.SetMonkKind(c.kind);
        EXPECT_EQ(dwarf.GetMonkKind(), c.kind);
        EXPECT_EQ(SkillsOf(dwarf), c.skills);
        for (int32_t slot = 0; slot < Worker::kSlotCount; ++slot)
        {
            EXPECT_EQ(dwarf.GetSlotItem(slot), -1) << slot;
            EXPECT_EQ(dwarf.GetSlotDefault(slot), -1) << slot;
        }
    }
}

TEST_F(WorkerMonkTest, AnOrdinaryDwarfKeepsItsEquipmentAndSkills)
{
    Worker dwarf{String("worker")};
    Equip(dwarf);
    // Taken before the call, as the expected list must be the dwarf's own earlier state, values
    // and order included.
    const auto skills = SkillsOf(dwarf);
    dwarf.SetMonkKind(Worker::kMonkNone);
    EXPECT_EQ(dwarf.GetMonkKind(), -1);
    EXPECT_EQ(SkillsOf(dwarf), skills);
    for (int32_t slot = 0; slot < Worker::kSlotCount; ++slot)
    {
        EXPECT_EQ(dwarf.GetSlotItem(slot), 10 + slot);
        EXPECT_EQ(dwarf.GetSlotDefault(slot), 20 + slot);
    }
}

TEST_F(WorkerMonkTest, AChangeOfKindReplacesTheSkills)
{
    Worker dwarf{String("worker")};
    dwarf.SetMonkKind(2);
    // Both kinds grant climber, so it must appear once after the change, with logger in the place
    // of miner.
    dwarf.SetMonkKind(0);
    EXPECT_EQ(SkillsOf(dwarf), (std::vector<std::pair<std::string, float>>{{"climber", 100.0f}, {"logger", 100.0f}}))
        << "the earth monk's miner is gone";
}
