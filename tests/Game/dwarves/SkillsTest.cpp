// The skill definitions, the rule that adds and raises skills, and the skill list's saved record
// with its older layouts.
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using testsupport::Bytes;
using testsupport::MemoryByteStream;

// Writes a small definition file for each test and checks what Skills makes of it. The definitions
// are one static list shared by all Skills objects, while each object keeps its own entries of
// value, step and a pointer to a definition. Lessons reach an entry by name, by property flag or
// by name hash, and follow one rule for growth and cap. Records are saved to and loaded from a
// stream in memory, with the save version set around each load, so older layouts can be read as
// well.
constexpr const char* kDefinitions = R"(<skills>
    <skill name="logger" title="Logger" properties="logger=1"/>
    <skill name="miner" title="Miner" properties="miner=1.5"/>
    <other name="cook" title="Cook" properties="cook=1,smith=2"/>
    <skill name="miner" title="Second miner" properties="stonecutter=1"/>
    <skill name="" title="Nameless"/>
    <skill name="swordsman" title="Swordsman" properties="swordsman=1"/>
    <skill name="archer" title="Archer" properties="archer=1"/>
</skills>)";

class SkillsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        dir.Write(Skills::kFile, kDefinitions);
        // Must come after the file is written. The list is static, so loading here also replaces
        // whatever an earlier test left in it.
        Skills::LoadDefinitions();
    }
    void TearDown() override
    {
        // In this file LibraryBonus is what makes the manager on purpose. Without one there is
        // nothing to delete, and deleting null does nothing.
        delete GameObjectManager::InstanceIfExists();
        WorldDataTest::TearDown();
    }
    static float Value(const Skills& skills, size_t i) { return skills.GetEntries()[i].value.Get(); }
    static float Step(const Skills& skills, size_t i) { return skills.GetEntries()[i].step.Get(); }
    static void LibraryBonus(float bonus)
    {
        // Makes sure the manager exists before the object is created. The blackboard is attached
        // next and the value set last, because the static SetValue is given no blackboard to write
        // to.
        GameObjectManager::Instance();
        GameObject* holder = new GameObject(String("board"), true, false);
        holder->AddComponent(new Blackboard());
        Blackboard::SetValue(HashString("library_skill"), SimpleVariant(bonus));
    }
    static bool Load(Skills& skills, int version, const Bytes& bytes)
    {
        // The version applies while this object lives, so LoadState has to run before the function
        // returns.
        FileUtils::LoadVersionScope scope(version);
        MemoryByteStream in(bytes.v);
        return skills.LoadState(in);
    }
};

TEST_F(SkillsTest, DefinitionsAreEveryElementFromTheFirstSkillOnInFileOrder)
{
    const auto& definitions = Skills::GetDefinitions();
    // The indexes used below follow the file: 2 is "cook", 3 the second "miner" and 4 the nameless
    // one.
    ASSERT_EQ(definitions.size(), 7u) << "siblings of another name and empty names count too";
    EXPECT_EQ(definitions[2]->name, "cook");
    EXPECT_EQ(definitions[2]->title, u"Cook");
    EXPECT_EQ(definitions[2]->id, Prop_cook) << "the key of the first value record";
    EXPECT_TRUE(definitions[2]->properties.HasFlag(Prop_smith));
    EXPECT_EQ(definitions[4]->id, Skills::kNoId) << "no properties, no id";
    EXPECT_EQ(Skills::FindDefinition("miner"), definitions[1].get()) << "the first of a repeated name";
    EXPECT_EQ(Skills::FindDefinition("Miner"), nullptr) << "names compare exactly";

    // The titles follow a change of language; the definitions stay the same objects.
    const SkillDefinition* miner = definitions[1].get();
    dir.Write(Skills::kFile, R"(<skills><skill name="miner" title="Bergmann"/><x name="none" title="?"/></skills>)");
    Skills::ReloadTitles();
    // Titles are matched by name and go to the first definition of that name. The second "miner"
    // keeps its title, and the new name "none" adds no definition.
    EXPECT_EQ(miner->title, u"Bergmann");
    EXPECT_EQ(definitions[3]->title, u"Second miner");
    EXPECT_EQ(Skills::GetDefinitions().size(), 7u);

    // A file that cannot be read leaves no definitions, so no dwarf gets a skill.
    std::filesystem::remove(dir / Skills::kFile);
    Skills::LoadDefinitions();
    EXPECT_TRUE(Skills::GetDefinitions().empty());
    Skills skills(3);
    // The name form tries to load definitions when there are none, but the file is gone, so the
    // skill stays unknown and nothing is added.
    EXPECT_FALSE(skills.AddOrImproveByName("miner", 10.0f));
    dir.Write(Skills::kFile, "<skills><skill name=\"miner\"");
    Skills::LoadDefinitions();
    EXPECT_TRUE(Skills::GetDefinitions().empty()) << "a broken document";
}

TEST_F(SkillsTest, ShippedSkillsEachCarryTheirOwnParameter)
{
    EnterShippedContent();
    // SetUp loaded the small test file, so the definitions have to be loaded again once the
    // shipped content is in place.
    Skills::LoadDefinitions();
    const std::pair<const char*, int32_t> wanted[] = {
        {"logger", Prop_logger}, {"miner", Prop_miner},   {"cook", Prop_cook},       {"carpenter", Prop_carpenter},
        {"smith", Prop_smith},   {"fisher", Prop_fisher}, {"swimmer", Prop_swimmer}, {"stonecutter", Prop_stonecutter},
    };
    for (const auto& [name, id] : wanted)
    {
        const SkillDefinition* definition = Skills::FindDefinition(name);
        ASSERT_NE(definition, nullptr) << name;
        EXPECT_EQ(definition->id, id) << name;
        EXPECT_TRUE(definition->properties.HasFlag(id)) << name;
        EXPECT_GT(definition->properties.GetFloat(static_cast<PropertyEnum>(id), 0.0f, 0.0f), 0.0f) << name;
        EXPECT_FALSE(definition->title.empty()) << name;
    }
}

TEST_F(SkillsTest, BooksAddTenThenNineAndStopAtTheCap)
{
    Skills skills(3);
    EXPECT_TRUE(skills.AddOrImproveByName("miner", 10.0f));
    EXPECT_FLOAT_EQ(Value(skills, 0), 10.0f);
    // A new skill takes the lesson as both its value and its step.
    EXPECT_FLOAT_EQ(Step(skills, 0), 10.0f);
    // Each book on a known skill adds ceil(step * 0.9): 9, and 9 again.
    for (float expected : {19.0f, 28.0f})
    {
        // ceil(10 * 0.9) = 9 brings the value to 19, and ceil(9 * 0.9) = ceil(8.1) = 9 brings it
        // to 28. Rounding up is what holds the step at 9.
        EXPECT_TRUE(skills.AddOrImproveByFlag(Prop_miner, 10.0f));
        EXPECT_FLOAT_EQ(Value(skills, 0), expected);
        EXPECT_FLOAT_EQ(Step(skills, 0), 9.0f);
    }
    // A smaller lesson lowers the step for good; a whole step below 10 stays as it is.
    EXPECT_TRUE(skills.AddOrImproveByName("miner", 5.0f));
    // The lesson of 5 is smaller than the step of 9, so it is what counts: 28 + 5 = 33.
    EXPECT_FLOAT_EQ(Value(skills, 0), 33.0f);
    EXPECT_TRUE(skills.AddOrImproveByName("miner", 10.0f));
    // A lesson of 10 now adds only 5, because the stored step stays at ceil(5 * 0.9) = ceil(4.5) =
    // 5.
    EXPECT_FLOAT_EQ(Value(skills, 0), 38.0f);

    // Up to the cap, then a book answers false and leaves the value at the cap.
    skills.GetEntries()[0].value.Set(97.0f);
    // 97 + 5 would be 102, so the value stops at 100. The answer is still true because the skill
    // grew.
    EXPECT_TRUE(skills.AddOrImproveByName("miner", 10.0f));
    EXPECT_FLOAT_EQ(Value(skills, 0), 100.0f);
    EXPECT_FALSE(skills.AddOrImproveByName("miner", 10.0f));
    EXPECT_FLOAT_EQ(Value(skills, 0), 100.0f);
    // A value above the cap is pulled down to it.
    skills.GetEntries()[0].value.Set(130.0f);
    // False although the value changes from 130 to 100: the answer tells whether the skill was
    // raised.
    EXPECT_FALSE(skills.AddOrImproveByFlag(Prop_miner, 10.0f));
    EXPECT_FLOAT_EQ(Value(skills, 0), 100.0f);
    // The colony's library raises the cap.
    LibraryBonus(20.0f);
    // The bonus is added to the ordinary cap: 100 + 20 = 120. The skill that was stuck at 100 can
    // then grow by its step of 5.
    EXPECT_FLOAT_EQ(Skills::GetCap(), 120.0f);
    EXPECT_TRUE(skills.AddOrImproveByName("miner", 10.0f));
    EXPECT_FLOAT_EQ(Value(skills, 0), 105.0f);
}

TEST_F(SkillsTest, AListTakesNoMoreThanItsMaximumAndOnlyKnownSkills)
{
    Skills skills(3);
    EXPECT_FALSE(skills.AddOrImproveByName("nosuchskill", 10.0f));
    EXPECT_FALSE(skills.AddOrImproveByFlag(Prop_fisher, 10.0f)) << "no definition has the flag";
    // Flags outside the property range, at either end, are refused like unknown skills.
    EXPECT_FALSE(skills.AddOrImproveByFlag(kPropertyCount, 10.0f));
    EXPECT_FALSE(skills.AddOrImproveByFlag(-1, 10.0f));
    EXPECT_TRUE(skills.AddOrImproveByName("logger", 10.0f));
    // The flag finds the first definition with it: "cook" also answers to "smith".
    EXPECT_TRUE(skills.AddOrImproveByFlag(Prop_smith, 10.0f));
    EXPECT_EQ(skills.GetEntries()[1].definition->name, "cook");
    // The hash is unsigned and the parameter signed, hence the cast. This is the third entry,
    // which fills the list.
    EXPECT_TRUE(skills.AddOrImproveByHash(static_cast<int32_t>(HashName("swordsman")), 10.0f));
    EXPECT_FALSE(skills.AddOrImproveByName("archer", 10.0f)) << "a fourth skill";
    // A hash that a definition has answers true even when the list is full.
    EXPECT_TRUE(skills.AddOrImproveByHash(static_cast<int32_t>(HashName("archer")), 10.0f));
    EXPECT_FALSE(skills.AddOrImproveByHash(12345, 10.0f));
    // The true answer for "archer" did not add it. Callers of the hash form cannot take true as
    // proof that the dwarf has the skill.
    ASSERT_EQ(skills.GetEntries().size(), 3u);
    EXPECT_EQ(skills.FindByFlag(Prop_cook), &skills.GetEntries()[1]);
    EXPECT_EQ(skills.FindByFlag(Prop_archer), nullptr);
    EXPECT_EQ(skills.FindByFlag(kPropertyCount), nullptr);

    // Parameters: the first non-zero keyed value of the entries' definitions.
    EXPECT_FLOAT_EQ(skills.GetParam(Prop_smith), 2.0f);
    EXPECT_FLOAT_EQ(skills.GetParam(Prop_logger), 1.0f);
    // The miner is defined but not in this list, so its parameter is zero.
    EXPECT_FLOAT_EQ(skills.GetParam(Prop_miner), 0.0f);
    skills.Clear();
    EXPECT_TRUE(skills.GetEntries().empty());
}

TEST_F(SkillsTest, PeerHashesWaitForLoadedDefinitions)
{
    std::filesystem::remove(dir / Skills::kFile);
    // Loading while the file is missing empties the static list. The file is then put back, so the
    // definitions can be read but are not loaded, which is the state this test needs.
    Skills::LoadDefinitions();
    dir.Write(Skills::kFile, kDefinitions);
    Skills skills(3);
    EXPECT_FALSE(skills.AddOrImproveByHash(static_cast<int32_t>(HashName("miner")), 10.0f))
        << "the hash form never loads the definitions";
    EXPECT_TRUE(Skills::GetDefinitions().empty());
    EXPECT_TRUE(skills.AddOrImproveByName("miner", 10.0f)) << "the other forms load them on first use";
    // One lesson by name brought in the whole file, not just the skill asked for.
    EXPECT_EQ(Skills::GetDefinitions().size(), 7u);
}

TEST_F(SkillsTest, ReloadingDefinitionsLeavesEntriesPointingAtLiveDefinitions)
{
    Skills skills(3);
    ASSERT_TRUE(skills.AddOrImproveByName("logger", 10.0f));
    // Entries keep plain pointers to definitions. A reload that destroyed the old ones would leave
    // this entry dangling, so replaced definitions have to stay alive.
    Skills::LoadDefinitions();
    // The entry's definition was replaced in the list but is still readable.
    EXPECT_EQ(skills.GetEntries()[0].definition->name, "logger");
    EXPECT_FLOAT_EQ(skills.GetParam(Prop_logger), 1.0f);
}

TEST_F(SkillsTest, SaveAndLoadGiveTheSameBytes)
{
    Skills skills(3);
    skills.AddOrImproveByName("miner", 10.0f);
    skills.AddOrImproveByName("miner", 10.0f);
    skills.AddOrImproveByName("cook", 42.5f);
    MemoryByteStream out;
    EXPECT_TRUE(skills.SaveState(out));
    // The record is the count, then value, step and name for each entry. The second miner lesson
    // made it 10 + 9 = 19 with a step of 9, and the new cook has 42.5 for both. The step has to be
    // saved, or later lessons would add a different amount after loading.
    const Bytes expected = Bytes().I32(2).F32(19.0f).F32(9.0f).Str("miner").F32(42.5f).F32(42.5f).Str("cook");
    EXPECT_EQ(out.Bytes(), expected.v);

    Skills again(3);
    ASSERT_TRUE(Load(again, SaveVersion::kCurrent, expected));
    ASSERT_EQ(again.GetEntries().size(), 2u);
    // The pointer itself is compared: loading looks the name up among the current definitions and
    // does not make a copy.
    EXPECT_EQ(again.GetEntries()[0].definition, Skills::FindDefinition("miner"));
    EXPECT_FLOAT_EQ(Step(again, 0), 9.0f);
    MemoryByteStream second;
    again.SaveState(second);
    EXPECT_EQ(second.Bytes(), expected.v);
}

TEST_F(SkillsTest, OlderLayoutsNameSkillsByHash)
{
    // The hash ignores case, so this one, made from capitals, still has to find "logger".
    const uint32_t logger = HashNoCaseSdbm("LOGGER");
    // A spelling that matches no current definition. Loading has to map its hash to "miner".
    const uint32_t oldMiner = HashNoCaseSdbm("minner");
    struct Case
    {
        const char* what;
        int version;
        Bytes bytes;
    };
    // The versions sit right at the changes: one below kObjectId64 still has 4-byte hashes, one
    // below kNamesNotHashes has 8-byte ones, and kNamesNotHashes itself has names. The two entries
    // are the same in each row, so the checks below fit all three.
    const Case cases[] = {
        {"8-byte hashes before names", SaveVersion::kNamesNotHashes - 1,
         Bytes().I32(2).F32(30.0f).F32(9.0f).U64(logger).F32(55.0f).F32(0.0f).U64(oldMiner)},
        {"4-byte hashes before 8-byte ids", SaveVersion::kObjectId64 - 1,
         Bytes()
             .I32(2)
             .F32(30.0f)
             .F32(9.0f)
             .I32(static_cast<int32_t>(logger))
             .F32(55.0f)
             .F32(0.0f)
             .I32(static_cast<int32_t>(oldMiner))},
        {"names", SaveVersion::kNamesNotHashes,
         Bytes().I32(2).F32(30.0f).F32(9.0f).Str("logger").F32(55.0f).F32(0.0f).Str("miner")},
    };
    for (const Case& c : cases)
    {
        Skills skills(3);
        ASSERT_TRUE(Load(skills, c.version, c.bytes)) << c.what;
        ASSERT_EQ(skills.GetEntries().size(), 2u) << c.what;
        EXPECT_EQ(skills.GetEntries()[0].definition->name, "logger") << c.what;
        EXPECT_EQ(skills.GetEntries()[1].definition->name, "miner") << c.what << ": the old name is the miner";
        EXPECT_FLOAT_EQ(Value(skills, 1), 55.0f) << c.what;
        // Saved again in the newest layout, it reads back the same.
        MemoryByteStream out;
        // Saving writes names whichever layout was read, which is why the result is loaded as the
        // current version.
        skills.SaveState(out);
        Skills again(3);
        out.Rewind();
        EXPECT_TRUE(Load(again, SaveVersion::kCurrent, Bytes{out.Bytes()})) << c.what;
        EXPECT_EQ(again.GetEntries().size(), 2u) << c.what;
    }
}

TEST_F(SkillsTest, LoadingDropsUnknownSkillsKeepsLongListsAndRefusesBadRecords)
{
    Skills skills(3);
    // Four entries load (the maximum applies to adding only); an unknown name is dropped.
    const Bytes four = Bytes()
                           .I32(5)
                           .F32(1.0f)
                           .F32(0.0f)
                           .Str("logger")
                           .F32(2.0f)
                           .F32(0.0f)
                           .Str("gone")
                           .F32(3.0f)
                           .F32(0.0f)
                           .Str("miner")
                           .F32(4.0f)
                           .F32(0.0f)
                           .Str("cook")
                           .F32(5.0f)
                           .F32(0.0f)
                           .Str("archer");
    ASSERT_TRUE(Load(skills, SaveVersion::kCurrent, four));
    EXPECT_EQ(skills.GetEntries().size(), 4u);
    // "gone" is read to its end and then dropped, so the next entry starts at the right byte. The
    // miner, third in the record, moves up to index 1 with its value of 3.
    EXPECT_FLOAT_EQ(Value(skills, 1), 3.0f);

    struct Case
    {
        const char* what;
        Bytes bytes;
        bool ok;
        size_t entries;
    };
    // The count is judged before entries are read: 0x7FFFFFFF leaves none, though a whole miner
    // entry follows it. A believable count of 2 keeps the good entry that comes before the cut
    // one, so a refused load can still leave entries behind.
    const Case cases[] = {
        {"no entries", Bytes().I32(0), true, 0},
        {"a negative count is no entries", Bytes().I32(-7), true, 0},
        {"an empty stream", Bytes(), false, 0},
        {"a count beyond the stream", Bytes().I32(0x7FFFFFFF).F32(1.0f).F32(1.0f).Str("miner"), false, 0},
        {"a cut value", Bytes().I32(1).F32(1.0f).U8(0), false, 0},
        {"a name longer than the stream", Bytes().I32(1).F32(1.0f).F32(1.0f).I32(900).U8('m'), false, 0},
        {"a name longer than any name", Bytes().I32(1).F32(1.0f).F32(1.0f).I32(5000).U8('m').I32(0).I32(0), false, 0},
        {"a good entry, then a cut one", Bytes().I32(2).F32(1.0f).F32(1.0f).Str("miner").F32(1.0f).F32(1.0f).I32(9),
         false, 1},
    };
    for (const Case& c : cases)
    {
        Skills loaded(3);
        // Puts an entry in first, so that a count of zero afterwards shows the load removed it,
        // also where the load fails.
        loaded.AddOrImproveByName("logger", 10.0f);
        EXPECT_EQ(Load(loaded, SaveVersion::kCurrent, c.bytes), c.ok) << c.what;
        EXPECT_EQ(loaded.GetEntries().size(), c.entries) << c.what << ": the list is emptied first";
    }
}
} // namespace
