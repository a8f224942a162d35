// The block sound bindings: the file's sections, matches by name, base name and property, the
// first match winning, null sounds, and the block types' own parameters overriding.
#include "tests/Game/render/SoundTestSupport.h"

#include "Source/Game/world/BlockType.h"

#include <map>
#include <memory>
#include <vector>

using soundtest::SoundTest;

namespace
{
constexpr const char* kCatalogue = R"(
    <sound name="thud" file="sounds/hit_dirt.ogg" /><sound name="clink" file="sounds/hit_stone.ogg" />
    <sound name="crash" file="sounds/break_stone.ogg" /><sound name="creak" file="sounds/click.ogg" />)";

constexpr const char* kBindings = R"(<sound_bind>
    <hit>
      <bind sound="clink" blocks="stone, granite" />
      <bind sound="thud" blocks="stone,dirt" props="soft" />
      <bind sound="nothing" blocks="mud" />
      <bind sound="thud" blocks="mud,clay" />
    </hit>
    <break><bind sound="crash" props="wooden" /></break>
    <open><bind sound="creak" props="door" /></open>
    <close><bind sound="creak" blocks="gate" /></close>
    <build><bind sound="thud" props="no_such_property" /></build>
  </sound_bind>)";

// The fields of a block type that the binding pass reads and writes.
struct FakeBlock
{
    HashString name;
    FakeBlock* base = nullptr;
    Properties properties;
    std::map<uint32_t, String> params;
    std::array<Ref<Sound>, SoundBinder::kKindCount> sounds;

    const FakeBlock* GetBase() const { return base; }
    String& Param(const HashString& key) { return params[key.Hash()]; }
};

std::unique_ptr<FakeBlock> Block(const char* name, const char* properties = "", FakeBlock* base = nullptr)
{
    auto block = std::make_unique<FakeBlock>();
    block->name = HashString(name);
    block->properties.ParseText(String(properties));
    block->base = base;
    return block;
}

// The names in a block's five slots ("-" for none).
std::vector<std::string> Slots(const FakeBlock& block)
{
    std::vector<std::string> names;
    for (const Ref<Sound>& sound : block.sounds)
        names.push_back(sound ? std::string(sound->name.Text().c_str()) : "-");
    return names;
}

class SoundBinderTest : public SoundTest
{
protected:
    SoundBinder* UseBindings(const char* text)
    {
        UseCatalogue(kCatalogue);
        engXml xml;
        EXPECT_TRUE(xml.Parse(text));
        SoundBinder* binder = SoundBinder::Instance();
        binder->LoadFrom(xml.GetRoot());
        return binder;
    }
};
} // namespace

TEST_F(SoundBinderTest, TheFileFillsOneListPerEvent)
{
    SoundBinder* binder = UseBindings(kBindings);
    ASSERT_EQ(binder->Records(SoundBinder::kHit).size(), 4u);
    const SoundBinder::BindRecord& first = binder->Records(SoundBinder::kHit)[0];
    EXPECT_EQ(first.sound.Get(), Sounds::Instance()->Find(String("clink")));
    EXPECT_EQ(first.blocks, (std::vector<int32_t>{static_cast<int32_t>(HashName("stone")),
                                                  static_cast<int32_t>(HashName(" granite"))}));
    EXPECT_EQ(binder->Records(SoundBinder::kHit)[1].properties, (std::vector<int32_t>{0}));
    EXPECT_EQ(binder->Records(SoundBinder::kHit)[2].sound.Get(), nullptr);
    EXPECT_EQ(binder->Records(SoundBinder::kBreak)[0].properties, (std::vector<int32_t>{Prop_wooden}));
    for (int32_t kind : {SoundBinder::kOpen, SoundBinder::kClose, SoundBinder::kBuild, SoundBinder::kBreak})
        EXPECT_EQ(binder->Records(kind).size(), 1u) << kind;

    engXml empty;
    binder->LoadFrom(empty.GetRoot());
    for (int32_t kind = 0; kind < SoundBinder::kKindCount; ++kind)
        EXPECT_TRUE(binder->Records(kind).empty()) << kind;
}

TEST_F(SoundBinderTest, BlockTypesGetTheFirstMatchingBindingOfEachEvent)
{
    UseBindings(kBindings);
    auto stone = Block("stone");
    auto marble = Block("marble", "", stone.get());
    auto dirt = Block("Dirt");
    auto mud = Block("mud");
    auto door = Block("door_left", "door=door_left,wooden");
    auto gate = Block("gate", "", door.get());
    auto odd = Block("odd", "unknown_word");
    std::vector<FakeBlock*> blocks{stone.get(), marble.get(), dirt.get(), mud.get(),
                                   door.get(),  gate.get(),   odd.get(),  nullptr};
    SoundBinder::Bind(blocks);

    // Slots: hit, open, close, build, break.
    const struct
    {
        const FakeBlock* block;
        std::vector<std::string> slots;
    } kCases[] = {
        // The first of two matching records wins.
        {stone.get(), {"clink", "-", "-", "-", "-"}},
        // Imported from stone: stone's bindings.
        {marble.get(), {"clink", "-", "-", "-", "-"}},
        // Names are compared by their case-insensitive hash.
        {dirt.get(), {"thud", "-", "-", "-", "-"}},
        // A record whose sound is not in the catalogue gives no sound, and ends the search.
        {mud.get(), {"-", "-", "-", "-", "-"}},
        {door.get(), {"-", "creak", "-", "-", "crash"}},
        // Properties of the base count too.
        {gate.get(), {"-", "creak", "creak", "-", "crash"}},
        // A property name outside the table matches nothing.
        {odd.get(), {"-", "-", "-", "-", "-"}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Slots(*c.block), c.slots) << c.block->name.Text().c_str();
    // Every kind's parameter was asked for, and added empty.
    EXPECT_EQ(stone->params.size(), 5u);
    EXPECT_EQ(stone->params.at(HashName("sound_on_break")), "");
}

TEST_F(SoundBinderTest, ABlockTypesOwnParameterOverridesTheBinding)
{
    UseBindings(kBindings);
    auto door = Block("door_left", "wooden");
    door->Param(HashString("sound_on_break")) = String("thud");
    door->Param(HashString("sound_on_hit")) = String("no_such_sound");
    auto stone = Block("stone");
    stone->Param(HashString("sound_on_hit")) = String("CRASH");
    std::vector<std::unique_ptr<FakeBlock>> blocks;
    blocks.push_back(std::move(door));
    blocks.push_back(std::move(stone));
    SoundBinder::Bind(blocks);
    EXPECT_EQ(Slots(*blocks[0]), (std::vector<std::string>{"-", "-", "-", "-", "thud"}));
    EXPECT_EQ(Slots(*blocks[1]), (std::vector<std::string>{"crash", "-", "-", "-", "-"}));
}

TEST_F(SoundBinderTest, TheShippedBindingsGiveTheGamesBlocksTheirSounds)
{
    // The world's own block types: the pass works on them as on any list.
    auto stone = std::make_shared<BlockType>();
    stone->name = HashString("stone");
    auto door = std::make_shared<BlockType>();
    door->name = HashString("door");
    door->properties.ParseText(String("wooden"));
    std::vector<std::shared_ptr<BlockType>> blocks{stone, door};
    SoundBinder::Bind(blocks);
    EXPECT_EQ(stone->sounds[BlockType::kSoundHit]->name.Text(), "hit_stone");
    EXPECT_EQ(stone->sounds[BlockType::kSoundBreak]->name.Text(), "break_stone");
    EXPECT_EQ(stone->sounds[BlockType::kSoundOpen].Get(), nullptr);
    EXPECT_EQ(door->sounds[BlockType::kSoundOpen]->name.Text(), "click");
    EXPECT_EQ(door->sounds[BlockType::kSoundClose]->name.Text(), "click");
    EXPECT_EQ(door->sounds[BlockType::kSoundBuild]->name.Text(), "hit_dirt");
}
