// The game's own skeletal animations as shipped in content/: the catalogue reads every entry, each
// skeleton file reads, every picture it names is there, and the figure plays its events.
#include "Source/Game/environment/TreeBlock.h"
#include "Source/Game/render/SpineAttachmentLoader.h"
#include "Source/Game/saves/ModSystem.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "framework/engImage.h"
#include "framework/engSpineInstance.h"
#include "framework/engTextConv.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutSpine.h"
#include "tests/Game/render/SpineTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Holds the skeletons shipped in content/ to the names that blocks, templates and entities ask
// for, so that a renamed animation, skin, bone, slot or event fails here. The fixture moves into
// content/ before a test first asks for the catalogue. The usual path is to create an entity by
// its catalogue name, then either look names up in it or select an animation and step it through
// Events, which returns one string a step, "-" where nothing fired. One test merges a mod's list
// into the game's, and one reaches its skeleton through a screen layout.
class ShippedSkeletonsTest : public spinetest::SpineFixture
{
protected:
    void SetUp() override
    {
        SpineFixture::SetUp();
        const char* source = std::getenv("QM_SOURCE_DIR");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs from the
        // wrong directory, and a null pointer never reaches the path below.
        ASSERT_NE(source, nullptr);
        // The catalogue, the skeleton files and the pictures are named by relative paths, so this
        // has to come before the first SpineAnimator::Instance().
        std::filesystem::current_path(std::filesystem::path(source) / "content");
    }
};

TEST_F(ShippedSkeletonsTest, EveryEntryReadsAndEveryPictureIsThere)
{
    SpineAnimator* catalogue = SpineAnimator::Instance();
    std::vector<std::string> names;
    for (const Ref<SpineAnimation>& resource : catalogue->GetResources())
    {
        // Names are gathered in catalogue order for the comparison after the loop.
        names.emplace_back(resource->name.Text().c_str());
        // The skins below are read from this data, so a file that does not read ends the test at
        // once and names the entry.
        ASSERT_TRUE(resource->EnsureSkeletonData()) << resource->name.Text();
        for (const SpineSkin& skin : resource->GetSkeletonData()->skins)
            for (const Skel::Skin::Entry& entry : skin->GetEntries())
                if (engImage* image = SpineAttachmentLoader::ImageOf(*entry.attachment))
                {
                    // The image keeps its path without an extension, in the engine's own text
                    // form; it becomes UTF-8 and gets ".png" before the disk is asked. Attachments
                    // without an image were passed over above.
                    const std::string path = engTextConv::Instance()->ToUtf8(image->GetPath());
                    EXPECT_TRUE(std::filesystem::exists(path + ".png")) << path;
                }
    }
    // The comparison is exact in order and in number: an entry added to the catalogue, moved or
    // dropped there must be changed in this list too.
    EXPECT_EQ(names, (std::vector<std::string>{"bird",
                                               "bats",
                                               "figure",
                                               "lantern",
                                               "bed",
                                               "totem",
                                               "cave_god",
                                               "parashute",
                                               "wine_barrel",
                                               "signal_gate",
                                               "new_year_tree",
                                               "tree_fir",
                                               "wheat",
                                               "elf_mine_table",
                                               "shop",
                                               "greate_portal",
                                               "portal_shard",
                                               "animal_trap",
                                               "arrow_tower",
                                               "mana_generator",
                                               "spawn_cube",
                                               "trap",
                                               "horn",
                                               "cannon",
                                               "incubator",
                                               "egg",
                                               "pirate_lighthouse",
                                               "pet_house",
                                               "training_dummy",
                                               "biome_crystal",
                                               "home",
                                               "beetle",
                                               "beetle_nest",
                                               "skeleton",
                                               "zombie",
                                               "thrower_giant",
                                               "beetle_nest_mossy",
                                               "beetle_queen",
                                               "beetle_child",
                                               "beetle_boss",
                                               "beetle_egg",
                                               "siege_mode_button",
                                               "map_button",
                                               "ctree_button",
                                               "marks_button",
                                               "diary_button",
                                               "rest_button",
                                               "eat_button",
                                               "equip_button",
                                               "control_button",
                                               "equip1_button",
                                               "inv_button",
                                               "ui_train_button",
                                               "zombie_score",
                                               "voduv_button",
                                               "voduv_table",
                                               "worm",
                                               "ent",
                                               "catapult_tower",
                                               "tesla_tower",
                                               "tesla_tower2",
                                               "tesla_tower3",
                                               "stay_tower",
                                               "rat",
                                               "kraken",
                                               "orc_boss",
                                               "goblin",
                                               "pirate",
                                               "gargoyle",
                                               "elf",
                                               "golem",
                                               "toad",
                                               "std_building",
                                               "wyvern",
                                               "rider",
                                               "dragon",
                                               "larva",
                                               "slug",
                                               "spider",
                                               "scorpion",
                                               "octopus",
                                               "tentacles",
                                               "predator_plant",
                                               "yeti",
                                               "giant_worm",
                                               "vampire_guard",
                                               "troll",
                                               "cave_beast",
                                               "main_menu",
                                               "menu_goblin",
                                               "icons"}));
    // Checked after the loop, so it covers the reading of each skeleton as well as of the
    // catalogue.
    EXPECT_TRUE(log.lines.empty());
    // Must be fatal, because the next line reads element 0.
    ASSERT_GE(catalogue->GetEquipSkins().size(), 1u);
    EXPECT_EQ(catalogue->GetEquipSkins()[0].key, "torso");
}

// A mod's catalogue (the sample mod's, in the form the collection editor saves) laid over the
// game's own adds its entry to the game's: the menu's figures and the rest stay. (With the game's
// list as the document's root the mod's list went inside it and was read alone.)
TEST_F(ShippedSkeletonsTest, AModsSkeletonJoinsTheGamesOwn)
{
    engXml document;
    ASSERT_TRUE(document.LoadFile("data/SpineAnimations.xml"));
    engXml overlay;
    // The working directory is content/, so the sample mod is reached one level up.
    ASSERT_TRUE(overlay.LoadFile("../tests/Game/saves/sample_mod/data/SpineAnimations.xml"));
    // The overlay's entries end up in document, which is the tree that LoadFrom reads below.
    ModSystem::MergeXml(document.GetRoot(), overlay.GetRoot(), String("stone_fields"), false);
    // LoadFrom appends to the catalogue already read: what it read follows the shipped entries.
    SpineAnimator* catalogue = SpineAnimator::Instance();
    // Taken before LoadFrom, while the catalogue holds just the shipped entries; it is also the
    // index at which the second reading starts.
    const size_t shipped = catalogue->GetResources().size();
    catalogue->LoadFrom(document.GetRoot().Element());
    const std::vector<Ref<SpineAnimation>>& all = catalogue->GetResources();
    // The shipped entries stand twice, once from Instance() and once from the merged document, and
    // the mod adds one. With 3 shipped entries there would be 3 + 3 + 1 = 7.
    ASSERT_EQ(all.size(), 2 * shipped + 1);
    std::vector<std::string> read;
    // Starts past the first reading. Searching the whole list would find "main_menu" there even if
    // the merge had lost it.
    for (size_t i = shipped; i < all.size(); ++i)
        read.emplace_back(all[i]->name.Text().c_str());
    for (const char* name : {"main_menu", "menu_goblin", "figure", "swinging_lantern"})
        EXPECT_NE(std::find(read.begin(), read.end(), name), read.end()) << name;
    // The mod's entry follows the game's own instead of being put among them.
    EXPECT_EQ(read.back(), "swinging_lantern");
}

TEST_F(ShippedSkeletonsTest, TheHudButtonsCarryTheAnimationsTheHudPlays)
{
    // Each of the 12 buttons must have all six animations, whether or not it seems to need them:
    // the two loops make 72 checks. A new HUD button belongs in this list.
    for (const char* name :
         {"siege_mode_button", "map_button", "ctree_button", "marks_button", "diary_button", "rest_button",
          "eat_button", "equip_button", "control_button", "equip1_button", "inv_button", "ui_train_button"})
    {
        Ref<SpineAnimationEntity> button = SpineAnimator::Instance()->CreateEntityByName(name, 1);
        // Fatal, since the entity is used through the pointer right after; the buttons behind a
        // missing one are then not checked.
        ASSERT_TRUE(button) << name;
        for (const char* animation : {"idle", "push", "on", "off", "1_idle", "2_idle"})
            EXPECT_TRUE(button->SetAnimationByName(String(animation), true)) << name << " " << animation;
    }
}

TEST_F(ShippedSkeletonsTest, TheInventorysButtonsCarryTheAnimationsItPlays)
{
    // Unlike the HUD buttons, these two share no names, so each carries its own list.
    const std::pair<const char*, std::vector<const char*>> buttons[] = {
        {"voduv_button", {"main", "main_glow", "voduv", "disabled"}},
        {"voduv_table", {"1_idle", "10_idle", "50_idle", "1_to_10", "10_to_50", "50_to_1"}},
    };
    for (const auto& [name, animations] : buttons)
    {
        Ref<SpineAnimationEntity> button = SpineAnimator::Instance()->CreateEntityByName(name, 1);
        ASSERT_TRUE(button) << name;
        // SetAnimationByName answers false for a name the skeleton lacks, which is all that is
        // asked here; the animation is selected but never stepped.
        for (const char* animation : animations)
            EXPECT_TRUE(button->SetAnimationByName(String(animation), true)) << name << " " << animation;
    }
}

// The towers' templates name these animations (their states and poses) and fire on these events.
TEST_F(ShippedSkeletonsTest, TheTowersCarryTheAnimationsAndEventsTheirTemplatesName)
{
    // One row a tower. The animations are a minimum, as a skeleton may have more, while the events
    // are the complete list.
    struct Tower
    {
        const char* name;
        std::vector<const char*> animations;
        std::vector<std::string> events;
    };
    const Tower towers[] = {
        {"catapult_tower", {"idle", "attack", "death"}, {"charge", "throw"}},
        {"tesla_tower", {"idle", "attack"}, {"attack"}},
        {"tesla_tower2", {"idle", "attack"}, {"attack"}},
        {"tesla_tower3", {"idle", "attack"}, {"attack"}},
        {"stay_tower", {"idle", "on_attack", "death", "death_idle"}, {}},
    };
    for (const Tower& tower : towers)
    {
        Ref<SpineAnimationEntity> skeleton = SpineAnimator::Instance()->CreateEntityByName(tower.name, 1);
        ASSERT_TRUE(skeleton) << tower.name;
        for (const char* animation : tower.animations)
            EXPECT_TRUE(skeleton->SetAnimationByName(String(animation), true)) << tower.name << " " << animation;
        // Whole lists are compared, so an extra event or another order fails too. The empty list
        // of "stay_tower" says that it must have no events at all.
        EXPECT_EQ(skeleton->GetEventNames(), tower.events) << tower.name;
    }
}

TEST_F(ShippedSkeletonsTest, TheFigureStepsAndStrikes)
{
    Ref<SpineAnimationEntity> figure = SpineAnimator::Instance()->CreateEntityByName("figure", 1);
    ASSERT_TRUE(figure);
    // The tests that step an entity through time set this before the first step; nothing in them
    // draws the entity.
    figure->SetAlwaysUpdate(true);
    ASSERT_TRUE(figure->SetAnimationByName(String("walk"), true));
    // Two steps of 0.3 s cover 0.6 s of walking, and each must bring one footfall.
    EXPECT_EQ(Events(*figure, 2, 0.3f), (std::vector<std::string>{"step", "step"}));
    // Selected without looping, on the same entity that has just walked; the events below must
    // come from the attack alone.
    ASSERT_TRUE(figure->SetAnimationByName(String("attack"), false));
    // At one and a half times the speed: the swing at frame 6, the blow at frame 12.
    EXPECT_EQ(Events(*figure, 4, 0.1f), (std::vector<std::string>{"-", "swing", "attack_begin", "attack"}));
    EXPECT_TRUE(figure->SetSkinByName("iron"));
    // The catalogue lists this entry as "lantern", so finding it in capitals shows that the lookup
    // by name ignores case.
    Ref<SpineAnimationEntity> lantern = SpineAnimator::Instance()->CreateEntityByName("LANTERN", 1);
    ASSERT_TRUE(lantern);
    // The complete list: the lantern has this one animation and no other.
    EXPECT_EQ(lantern->GetAnimationNames(), std::vector<std::string>{"swing"});
}
// The pirates' placeholder: the skins and animations the "pirate" and "pirate_captain" kinds name.
TEST_F(ShippedSkeletonsTest, ThePiratesCarryTheirSkinsAndAnimations)
{
    Ref<SpineAnimationEntity> pirate = SpineAnimator::Instance()->CreateEntityByName("pirate", 1);
    ASSERT_TRUE(pirate);
    // SetSkinByName answers whether the skin was found. Each skin replaces the one before, so the
    // pirate ends in "bones_blue", which the animation checks below do not depend on.
    for (const char* skin : {"red", "blue", "bones_red", "bones_blue"})
        EXPECT_TRUE(pirate->SetSkinByName(skin)) << skin;
    for (const char* animation :
         {"idle", "walk", "attack", "dance", "dance1", "undead_idle", "undead_walk", "dies", "dies_end"})
        EXPECT_TRUE(pirate->SetAnimationByName(String(animation), true)) << animation;
    // The complete event list in its order, not just the presence of the two names.
    EXPECT_EQ(pirate->GetEventNames(), (std::vector<std::string>{"step", "attack"}));
}

TEST_F(ShippedSkeletonsTest, TheForestFirHasEveryTrunkAnimation)
{
    Ref<SpineAnimationEntity> fir = SpineAnimator::Instance()->CreateEntityByName("tree_fir", 1);
    ASSERT_TRUE(fir);
    // The names come from the tree block's own table, so a name added there is asked of the
    // skeleton without a change here.
    for (const char* name : TreeBlock::kAnimationNames)
        EXPECT_NE(fir->FindAnimation(name), nullptr) << name;
}

// FindAnimation only looks a name up and returns null when it is absent. Nothing is selected or
// played, so the test proves that the stages exist, not what they show.
TEST_F(ShippedSkeletonsTest, TheWheatPlaysItsPlantingAndEveryStage)
{
    Ref<SpineAnimationEntity> wheat = SpineAnimator::Instance()->CreateEntityByName("wheat", 1);
    ASSERT_TRUE(wheat);
    // The names the wheat block gives in its params 2 to 6.
    for (const char* name : {"planted", "stage_1", "stage_2", "stage_3", "frozen"})
        EXPECT_NE(wheat->FindAnimation(name), nullptr) << name;
}

// Four names come from two params, so a param can hold more than one name, and each of them has to
// exist in the skeleton.
TEST_F(ShippedSkeletonsTest, ThePredatorPlantPlaysTheIdlesAndAttacksItsBlockNames)
{
    Ref<SpineAnimationEntity> plant = SpineAnimator::Instance()->CreateEntityByName("predator_plant", 1);
    ASSERT_TRUE(plant);
    // The names the "predator" block gives in its params 2 and 3.
    for (const char* name : {"idle_1", "idle_2", "attack_1", "attack_2"})
        EXPECT_NE(plant->FindAnimation(name), nullptr) << name;
}

TEST_F(ShippedSkeletonsTest, TheBarrelTreeShopAndMineTableCarryWhatTheirEntitiesAskFor)
{
    Ref<SpineAnimationEntity> barrel = SpineAnimator::Instance()->CreateEntityByName("wine_barrel", 1);
    // The four entities are checked one after another in one test, and a fatal failure at one
    // leaves those behind it unchecked.
    ASSERT_TRUE(barrel);
    barrel->SetAlwaysUpdate(true);
    ASSERT_TRUE(barrel->SetAnimationByName(String("drop"), false));
    // Four steps of 0.25 s make one second. The event falls in the second step, between 0.25 and
    // 0.5 s, and the dashes after it show that it does not come again.
    EXPECT_EQ(Events(*barrel, 4, 0.25f), (std::vector<std::string>{"-", "drop", "-", "-"}));
    for (const char* state : {"idle", "death"})
        EXPECT_NE(barrel->FindAnimation(state), nullptr) << state;

    Ref<SpineAnimationEntity> tree = SpineAnimator::Instance()->CreateEntityByName("new_year_tree", 1);
    ASSERT_TRUE(tree);
    tree->SetAlwaysUpdate(true);
    ASSERT_TRUE(tree->SetAnimationByName(String("blink"), true));
    // One event in each half second: the four lamps come on in turn during the first 2 s and go
    // off in the same order by 4 s. A shifted key would put two events in one step or leave a "-".
    EXPECT_EQ(Events(*tree, 8, 0.5f), (std::vector<std::string>{"lamp1_on", "lamp2_on", "lamp3_on", "lamp4_on",
                                                                "lamp1_off", "lamp2_off", "lamp3_off", "lamp4_off"}));
    // The slots go in pairs of lamp and light, and the first pair has no number. Valid indices
    // start at 0, so a negative one means that the slot is absent.
    for (const char* slot : {"lamp", "light", "lamp2", "light2", "lamp3", "light3", "lamp4", "light4"})
        EXPECT_GE(tree->FindSlotIndex(HashString(slot)), 0) << slot;

    Ref<SpineAnimationEntity> shop = SpineAnimator::Instance()->CreateEntityByName("shop", 1);
    ASSERT_TRUE(shop);
    // The names are not regular: day and night each have a version without the cat, while the one
    // without the orc has no time of day.
    for (const char* name :
         {"main_day", "main_day_without_cat", "main_night", "main_night_without_cat", "main_without_orc"})
        EXPECT_NE(shop->FindAnimation(name), nullptr) << name;

    Ref<SpineAnimationEntity> table = SpineAnimator::Instance()->CreateEntityByName("elf_mine_table", 1);
    ASSERT_TRUE(table);
    for (const char* state : {"off", "on", "idle", "active"})
        EXPECT_NE(table->FindAnimation(state), nullptr) << state;
    // A slot this time, not an animation: the table needs it in addition to its four states.
    EXPECT_GE(table->FindSlotIndex(HashString("resource")), 0);
}

// The great portal shows its frame and the rocks of the shards it has; each shard's skin is the
// rock it becomes.
TEST_F(ShippedSkeletonsTest, ThePortalAndItsShardsCarryTheirSkinsAndStates)
{
    Ref<SpineAnimationEntity> portal = SpineAnimator::Instance()->CreateEntityByName("greate_portal", 1);
    ASSERT_TRUE(portal);
    // The skeleton data is dereferenced on the next line, so it has to be loaded first.
    ASSERT_TRUE(portal->EnsureLoaded());
    const Skel::SkeletonData& data = *portal->GetResource()->GetSkeletonData();
    EXPECT_NE(data.FindSkin("basic_portal"), nullptr);
    for (int i = 1; i <= 11; ++i)
    {
        // Numbers are padded to two digits: 9 gives "rock_09" and 10 gives "rock_10".
        const std::string rock = (i < 10 ? "rock_0" : "rock_") + std::to_string(i);
        EXPECT_NE(data.FindSkin(rock), nullptr) << rock;
        // Each rock's slot has the same name as its skin, so one string serves both lookups;
        // renaming just one of them breaks the pair.
        EXPECT_GE(portal->FindSlotIndex(HashString(rock.c_str())), 0) << rock;
    }
    // The leading underscore is part of the name.
    for (const char* state : {"_disable", "disable_to_idle", "idle", "finish"})
        EXPECT_NE(portal->FindAnimation(state), nullptr) << state;

    Ref<SpineAnimationEntity> shard = SpineAnimator::Instance()->CreateEntityByName("portal_shard", 1);
    ASSERT_TRUE(shard);
    // The shards number their skins without padding, so skin "3" here stands beside "rock_03" of
    // the portal. Both loops run to 11, and a twelfth shard would need both changed.
    for (int i = 1; i <= 11; ++i)
        EXPECT_TRUE(shard->SetSkinByName(std::to_string(i))) << i;
    for (const char* state : {"idle", "activate", "_remove"})
        EXPECT_NE(shard->FindAnimation(state), nullptr) << state;
}
} // namespace

TEST_F(ShippedSkeletonsTest, TheParachuteGlidesAndFoldsAfterItsLanding)
{
    Ref<SpineAnimationEntity> chute = SpineAnimator::Instance()->CreateEntityByName("parashute", 1);
    ASSERT_TRUE(chute);
    chute->SetAlwaysUpdate(true);
    ASSERT_NE(chute->FindBone("end"), nullptr) << "the creature hangs from the bone \"end\"";
    ASSERT_TRUE(chute->SetAnimationByName(String("main"), true));
    // One long step is enough, since only the finished state is asked for: a looping animation
    // never reaches it, however much time has passed.
    chute->Update(5.0f, true);
    EXPECT_FALSE(chute->IsAnimationFinished()) << "the glide loops";
    // Replaces the endless glide on the same entity, now without looping, so that it can finish.
    ASSERT_TRUE(chute->SetAnimationByName(String("landing"), false));
    // Also bounds the length: the landing has to be over within one second.
    chute->Update(1.0f, true);
    EXPECT_TRUE(chute->IsAnimationFinished()) << "the landing plays once";
}

TEST_F(ShippedSkeletonsTest, TheIncubatorAndItsEggCarryTheBonesAndStagesTheEntityAsksFor)
{
    Ref<SpineAnimationEntity> incubator = SpineAnimator::Instance()->CreateEntityByName("incubator", 1);
    ASSERT_TRUE(incubator);
    for (const char* state : {"off", "on"})
        EXPECT_NE(incubator->FindAnimation(state), nullptr) << state;
    // The template's "egg_bone" and "fire_bone" name these.
    for (const char* bone : {"egg", "fire"})
        EXPECT_NE(incubator->FindBone(bone), nullptr) << bone;

    // The egg is a skeleton of its own, not a part of the incubator's, so it is created and
    // checked separately.
    Ref<SpineAnimationEntity> egg = SpineAnimator::Instance()->CreateEntityByName("egg", 1);
    ASSERT_TRUE(egg);
    for (const char* stage : {"first_stage", "second_stage", "third_stage"})
        EXPECT_NE(egg->FindAnimation(stage), nullptr) << stage;
}

TEST_F(ShippedSkeletonsTest, TheLighthouseHasEveryPieceSkinInBothStylesAndItsLight)
{
    Ref<SpineAnimationEntity> lighthouse = SpineAnimator::Instance()->CreateEntityByName("pirate_lighthouse", 1);
    ASSERT_TRUE(lighthouse);
    // Loads the data before the raw pointer to it is taken on the next line.
    ASSERT_TRUE(lighthouse->EnsureLoaded());
    // A borrowed pointer: the resource keeps the data, and the entity has to stay alive while the
    // pointer is used.
    const Skel::SkeletonData* data = lighthouse->GetResource()->GetSkeletonData().get();
    ASSERT_NE(data, nullptr);
    // The look joins the style's base with each piece, whole or in ruins; each skin dresses its
    // piece's slot.
    for (const std::string style : {"forest_", "winter_"})
        for (const std::string piece : {"base", "tower", "tower_ruins", "lamp", "lamp_ruins"})
        {
            // The part before the underscore is the slot: "tower_ruins" gives "tower". For "base"
            // find returns npos, and substr then keeps the whole word.
            const std::string slot = piece.substr(0, piece.find('_'));
            // Null entries in the skin list are stepped over before their name is read. Two styles
            // with five pieces each ask for ten skins, such as "winter_lamp_ruins".
            const auto skin = std::find_if(data->skins.begin(), data->skins.end(),
                                           [&](const auto& s) { return s && s->GetName() == style + piece; });
            // Fatal, because the iterator is dereferenced next.
            ASSERT_NE(skin, data->skins.end()) << style + piece;
            // The attachment has the slot's name in the whole and in the ruined skin alike:
            // "forest_tower" and "forest_tower_ruins" both fill slot "tower" with an attachment
            // "tower". That is how a change of skin swaps the piece.
            EXPECT_TRUE((*skin)->GetAttachment(data->FindSlotIndex(slot), slot)) << style + piece;
        }
    // "build_bones" and "light_bone".
    for (const char* bone : {"tower", "lamp"})
        EXPECT_NE(lighthouse->FindBone(bone), nullptr) << bone;
    for (const char* state : {"inactive", "active"})
        EXPECT_NE(lighthouse->FindAnimation(state), nullptr) << state;
}

TEST_F(ShippedSkeletonsTest, ThePetHouseDummyAndCrystalPlayEveryStateOfTheirTemplates)
{
    // Three separate skeletons follow; the house is only asked for its two states, while the dummy
    // and the crystal are also played.
    Ref<SpineAnimationEntity> house = SpineAnimator::Instance()->CreateEntityByName("pet_house", 1);
    ASSERT_TRUE(house);
    for (const char* state : {"empty", "idle"})
        EXPECT_NE(house->FindAnimation(state), nullptr) << state;

    Ref<SpineAnimationEntity> dummy = SpineAnimator::Instance()->CreateEntityByName("training_dummy", 1);
    ASSERT_TRUE(dummy);
    // Standing and being hit each exist in three poses, plain, up and down; "up" and "down" by
    // themselves are further animations.
    for (const char* state : {"idle", "idle_up", "idle_down", "up", "down", "walk", "hit", "hit_up", "hit_down"})
        EXPECT_NE(dummy->FindAnimation(state), nullptr) << state;
    dummy->SetAlwaysUpdate(true);
    ASSERT_TRUE(dummy->SetAnimationByName(String("hit"), false));
    // One second has to be enough for the whole hit; a longer one would not be finished here.
    dummy->Update(1.0f, true);
    EXPECT_TRUE(dummy->IsAnimationFinished()) << "a hit plays once and hands over to its next state";

    Ref<SpineAnimationEntity> crystal = SpineAnimator::Instance()->CreateEntityByName("biome_crystal", 1);
    ASSERT_TRUE(crystal);
    // Each damage step and the death come with an idle of their own, to be held once the animation
    // that plays once has ended.
    for (const char* state : {"idle", "damage1", "damage1_idle", "damage2", "damage2_idle", "death", "death_idle"})
        EXPECT_NE(crystal->FindAnimation(state), nullptr) << state;
    EXPECT_NE(crystal->FindBone("core"), nullptr) << "the back effect stands at \"back_effect_bone\"";
    crystal->SetAlwaysUpdate(true);
    ASSERT_TRUE(crystal->SetAnimationByName(String("damage1"), false));
    // A single step of 0.05 s, so the event has to lie at the very start of the damage.
    EXPECT_EQ(Events(*crystal, 1, 0.05f), std::vector<std::string>{"earthquake"});
    // Follows on the same entity, so the death also has to start properly from a "damage1" that
    // has not ended.
    ASSERT_TRUE(crystal->SetAnimationByName(String("death"), false));
    // Five steps of 0.5 s make 2.5 s. The list is kept because it is asked twice: its first step
    // must hold the earthquake, while the prize may come in any step.
    std::vector<std::string> events = Events(*crystal, 5, 0.5f);
    EXPECT_EQ(events.front(), "earthquake");
    EXPECT_NE(std::find(events.begin(), events.end(), "prize"), events.end()) << "the death ends with the prize";
    EXPECT_TRUE(crystal->IsAnimationFinished()) << "the death plays once before its idle";
}

TEST_F(ShippedSkeletonsTest, TheBeetleBitesAndItsNestsRaiseTheSpawnEvent)
{
    Ref<SpineAnimationEntity> beetle = SpineAnimator::Instance()->CreateEntityByName("beetle", 1);
    ASSERT_TRUE(beetle);
    // These are lookups only; of the six, just the attack is stepped below.
    for (const char* animation : {"idle", "idle1", "idle2", "walk", "attack", "dies"})
        EXPECT_NE(beetle->FindAnimation(animation), nullptr) << animation;
    beetle->SetAlwaysUpdate(true);
    ASSERT_TRUE(beetle->SetAnimationByName(String("attack"), false));
    // The skeleton data's own "attack_begin" comes first, the bite's "attack" at 0.3 s.
    EXPECT_EQ(Events(*beetle, 2, 0.2f), (std::vector<std::string>{"attack_begin", "attack"}));
    // The two nests are separate skeletons that must stay alike: the same three states, and the
    // spawn event at the same time.
    for (const char* name : {"beetle_nest", "beetle_nest_mossy"})
    {
        Ref<SpineAnimationEntity> nest = SpineAnimator::Instance()->CreateEntityByName(name, 1);
        ASSERT_TRUE(nest) << name;
        for (const char* state : {"idle", "spawn", "die"})
            EXPECT_NE(nest->FindAnimation(state), nullptr) << name << " " << state;
        nest->SetAlwaysUpdate(true);
        ASSERT_TRUE(nest->SetAnimationByName(String("spawn"), false));
        // The first 0.3 s are silent and the event comes by 0.6 s, so it belongs to the
        // animation's course and not to its start.
        EXPECT_EQ(Events(*nest, 2, 0.3f), (std::vector<std::string>{"-", "spawn"})) << name;
    }
}

TEST_F(ShippedSkeletonsTest, TheBeetleBiomesSkeletonsCarryTheStatesAndEventsTheirSpeciesWaitFor)
{
    // Each row names a skeleton, one of its animations and the events it must raise, in order. A
    // new species' animation is added as a row.
    const struct
    {
        const char* skeleton;
        const char* animation;
        std::vector<std::string> events;
    } cases[] = {
        {"beetle_queen", "voduv", {"egg_arrive"}},
        // The skeleton data's own "attack_begin" comes before an "attack".
        {"beetle_queen", "action", {"attack_begin", "attack"}},
        {"beetle_queen", "action_up", {"attack_begin", "attack"}},
        {"beetle_child", "attack", {"attack_begin", "attack"}},
        {"beetle_boss", "voduv", {"drop_egg"}},
        {"beetle_boss", "fall", {"jump_end"}},
        {"beetle_boss", "attack_midfront", {"attack_middle"}},
        {"beetle_boss", "attack_front", {"attack_forw"}},
        {"beetle_boss", "attack_back", {"attack_back"}},
        {"beetle_egg", "hatch", {"hatched"}},
    };
    for (const auto& c : cases)
    {
        // The checks below carry no message of their own, so the trace tells which row failed.
        SCOPED_TRACE(std::string(c.skeleton) + " " + c.animation);
        // A new entity for each row, even where the skeleton repeats, so that no time or event is
        // left over from the row before.
        Ref<SpineAnimationEntity> entity = SpineAnimator::Instance()->CreateEntityByName(c.skeleton, 1);
        ASSERT_TRUE(entity);
        entity->SetAlwaysUpdate(true);
        ASSERT_TRUE(entity->SetAnimationByName(String(c.animation), false));
        // Four steps of 0.25 s: an event later than one second would be missed, and a row for a
        // longer animation would need more steps.
        std::vector<std::string> events = Events(*entity, 4, 0.25f);
        // Drops the silent steps, so {"-", "attack_begin", "attack", "-"} becomes {"attack_begin",
        // "attack"}. The rows therefore fix the order of the events but not their times.
        events.erase(std::remove(events.begin(), events.end(), "-"), events.end());
        EXPECT_EQ(events, c.events);
    }
    Ref<SpineAnimationEntity> egg = SpineAnimator::Instance()->CreateEntityByName("beetle_egg", 1);
    ASSERT_TRUE(egg);
    // "hatch" is asked for here too, beside the stages, although the table above has already
    // played it.
    for (const char* state : {"stage1", "stage2", "stage3", "stage4", "hatch"})
        EXPECT_NE(egg->FindAnimation(state), nullptr) << state;
    Ref<SpineAnimationEntity> queen = SpineAnimator::Instance()->CreateEntityByName("beetle_queen", 1);
    ASSERT_TRUE(queen);
    // Bones are not covered by the table, so the queen and the boss are created once more to look
    // up one each.
    EXPECT_NE(queen->FindBone("strike_point"), nullptr);
    Ref<SpineAnimationEntity> boss = SpineAnimator::Instance()->CreateEntityByName("beetle_boss", 1);
    ASSERT_TRUE(boss);
    EXPECT_NE(boss->FindBone("egg"), nullptr);
}

// The banner in the middle of the screen ("NetMessage" of "ui_fade") has every skin the game shows
// it with, the start and end of every animation it plays, and draws its ribbon in each skin.
TEST_F(ShippedSkeletonsTest, TheBannerCarriesTheSkinsAndAnimationsTheGameShowsItWith)
{
    // The engine double knows the ribbons' pictures; the files themselves are checked below.
    for (const char* ribbon : {"message", "green", "red", "lose"})
    {
        const std::string path = std::string("gfx/spine/banner/ribbon_") + ribbon;
        EXPECT_TRUE(std::filesystem::exists(path + ".png")) << path;
        // The path is widened character by character, which is right because it is plain ASCII.
        // The name goes in without ".png", and the pictures have to be known before the layout
        // loads its skeleton.
        Picture(std::u16string(path.begin(), path.end()), 512, 96);
    }
    engLayout layout("ui_fade");
    engLayoutObject* banner = layout.FindObject("NetMessage");
    ASSERT_NE(banner, nullptr);
    // The cast also gives null when the child exists but is of another kind, so the next check
    // covers both a missing and a wrong object.
    auto* spine = dynamic_cast<engLayoutSpine*>(banner->FindByName("spine"));
    ASSERT_NE(spine, nullptr);
    // The instance is asked for only after this load, and the skins and animations below are read
    // from its data.
    layout.LoadAll();
    engSpineInstance* instance = spine->GetInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->GetSkeleton(), nullptr);
    const Skel::SkeletonData& data = *instance->GetSkeleton()->GetData();
    for (const char* skin : {"message_skin", "green_skin", "red_skin", "lose_skin"})
    {
        // The skin is looked up in the data first, so a missing name stops the test here instead
        // of showing up as missing triangles.
        ASSERT_NE(data.FindSkin(skin), nullptr) << skin;
        instance->SetSkin(skin);
        instance->Play("message_start", false);
        // Puts the banner one second into its start animation, so that the triangles are read from
        // a posed skeleton. The animation is started again for each skin, so every ribbon is
        // judged at the same moment.
        instance->Update(1.0f);
        EXPECT_FALSE(instance->GetWorldTriangles().empty()) << skin << " draws its ribbon";
    }
    // Four names with two endings make eight animations, from "message_start" to "lose_end". The
    // spelling "enter_biom" is the one in the skeleton and has to match it exactly.
    for (const char* animation : {"message", "enter_biom", "victory", "lose"})
        for (const char* part : {"_start", "_end"})
            EXPECT_NE(data.FindAnimation(std::string(animation) + part), nullptr) << animation << part;
}
