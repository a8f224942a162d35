// The player's mana: adding and setting it, its ceiling, its regeneration, the cost by distance,
// casting spells with their refusals, and the mana preview's pulse; and what the game draws by
// its screen state.
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/combat/SpellForbidBehaviour.h"
#include "Source/Game/creatures/PyramidSpawnerEntity.h"
#include "Source/Game/hud/FlyAwayer.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/ILayerPasses.h"
#include "core/Config.h"
#include "framework/engXml.h"
#include "tests/Game/app/PaintedGameTest.h"

#include <bit>
#include <memory>

namespace
{
// Adds to the painted world a replaceable fireball cast and the cleanup of the globals that mana
// touches. Globals not named in TearDown, such as unlimited resources, the local player index or
// the layer passes, must be put back by the test that changes them.
class GameManaTest : public gametest::PaintedGameTest
{
protected:
    void SetUp() override
    {
        PaintedGameTest::SetUp();
        // The cast is kept before a test can replace it, so that TearDown has the real one to
        // register again.
        fireballCast = SpellCasts::Find(Prop_magic_fireball);
    }
    void TearDown() override
    {
        // The replacement cast captures this fixture, so it must leave the static registry before
        // the fixture is destroyed.
        SpellCasts::Register(Prop_magic_fireball, fireballCast);
        Config::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        Reciper::ReleaseInstance();
        MatchStatistics::Reset();
        NetworkHelper::GetSentMessages().clear();
        Game::ManaPulseTimer() = 0.0f;
        // The base is torn down last, the reverse of SetUp.
        PaintedGameTest::TearDown();
    }
    // Fetches the spell from the current world, so Paint must have run first. The tests change
    // this resource in place: its properties, its stock and its recipe.
    VoduvResource* Fireball() { return Game::Instance()->GetWorld()->GetResource(1); }
    // Every cast of the fireball succeeds and is counted.
    void CastsSucceed()
    {
        SpellCasts::Register(Prop_magic_fireball, [this](World&, const CellPos& cell, const Item* spell) {
            casts.push_back(cell);
            EXPECT_NE(spell, nullptr);
            return true;
        });
    }
    // Stays empty while spells are refused, which shows that a refusal comes before the cast is
    // called.
    std::vector<CellPos> casts;
    SpellCasts::Cast fireballCast;
};

TEST_F(GameManaTest, AddManaClampsToZeroAndTheMaximum)
{
    struct Case
    {
        float mana;
        int32_t delta;
        float expected;
    };
    Game* game = Paint({"."});
    // The expected values rest on a ceiling of 10, so the test stops here if the level gives
    // another one.
    ASSERT_FLOAT_EQ(game->GetMaxMana(), 10.0f);
    // The last case, 2.5 - 2 = 0.5, shows that an integer change keeps the fraction of the pool.
    for (const Case& c : {Case{3.0f, -5, 0.0f}, Case{4.0f, 100, 10.0f}, Case{4.0f, 3, 7.0f}, Case{2.5f, -2, 0.5f}})
    {
        game->SetMana(c.mana);
        game->AddMana(c.delta);
        EXPECT_FLOAT_EQ(game->GetMana(), c.expected) << c.mana << " " << c.delta;
    }
}

TEST_F(GameManaTest, TheCeilingFollowsTheLevelTheNetworkModeAndTheExpanders)
{
    Game* game = Paint({"...."});
    CharLevels::Instance()->SetLevel(3);
    game->RefreshMaxMana();
    EXPECT_FLOAT_EQ(game->GetMaxMana(), 14.0f);
    // A refresh of the ceiling also marks the mana display for redrawing.
    EXPECT_TRUE(game->GetHud()->IsManaRefreshMarked());
    // The mana is not clamped by a lower ceiling.
    game->SetMana(30.0f);
    game->RefreshMaxMana();
    EXPECT_FLOAT_EQ(game->GetMana(), 30.0f);
    World* world = game->GetWorld();
    // The item comes from the fixture's own item data. The assertion guards the entity made from
    // it below.
    Item* tower = world->FindItemByHash(HashString("tower").Hash());
    ASSERT_NE(tower, nullptr);
    world->CreateItemEntity(tower, CellPos{1, 0}, nullptr, -1);
    game->RefreshMaxMana();
    EXPECT_FLOAT_EQ(game->GetMaxMana(), 21.0f); // 14 + 50 % of 14
    game->SetNetworkMode(Game::kNetworkOlderLobby);
    game->RefreshMaxMana();
    // The older lobby sets its own base of 200, and the tower's 50 % applies to that as well: 200
    // + 100.
    EXPECT_FLOAT_EQ(game->GetMaxMana(), 300.0f);
}

TEST_F(GameManaTest, SetManaClampsAndRefreshesTheHudUnlessTheAmountIsZero)
{
    Game* game = Paint({"."});
    FastPanelDialog* hud = game->GetHud();
    // Zero has to come first, while the mark is still clear. After the -4 below it is set, and a
    // missing mark could no longer be seen.
    game->SetMana(int32_t{0});
    EXPECT_FLOAT_EQ(game->GetMana(), 0.0f);
    EXPECT_FALSE(hud->IsManaRefreshMarked());
    // The requested amount decides about the HUD, not the clamped one: -4 also ends at 0 but marks
    // the refresh.
    game->SetMana(int32_t{-4});
    EXPECT_FLOAT_EQ(game->GetMana(), 0.0f);
    EXPECT_TRUE(hud->IsManaRefreshMarked());
    game->SetMana(int32_t{99});
    EXPECT_FLOAT_EQ(game->GetMana(), 10.0f);
}

TEST_F(GameManaTest, TheCostGrowsWithTheDistanceFromHomeOrTheNearestWell)
{
    Game* game = Paint({"..........", ".........."});
    World* world = game->GetWorld();
    world->SetStartCell(CellPos{0, 0});
    struct Case
    {
        CellPos cell;
        float cost;
        float expected;
    };
    // floor(2^((0.09 dx + 0.035 dy) x 0.13) x cost)
    const Case cases[] = {
        {{0, 0}, 10.7f, 10.0f}, {{9, 0}, 10.0f, 10.0f}, {{9, 1}, 100.0f, 107.0f}, {{9, 0}, 0.4f, 0.0f}};
    // The floor applies at distance 0 too, so 10.7 costs 10. At nine columns 10 comes to 10.76 and
    // is still 10, while 0.4 comes to 0.43 and costs nothing.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(game->ManaCostByDistance(c.cell, c.cost), c.expected) << c.cell.x << "," << c.cell.y;
    // A mana well nearer than home is the reference: (5, 0) is 4 columns and 1 row from it.
    world->CreateItemEntity(world->FindItemByHash(HashString("well").Hash()), CellPos{9, 1}, nullptr, -1);
    // On the well's own cell the distance is 0, so the factor is 1 and the plain cost remains.
    EXPECT_FLOAT_EQ(game->ManaCostByDistance(CellPos{9, 1}, 100.0f), 100.0f);
    // From the well the exponent is 0.395 x 0.13, which gives 103. From home it would be 0.45 x
    // 0.13 and give 104, so the result tells which reference was taken.
    EXPECT_FLOAT_EQ(game->ManaCostByDistance(CellPos{5, 0}, 100.0f), 103.0f);
    // A level made for several players prices spells with the networked factor, as its authority
    // when nothing is networked: floor(2^((0.09 x 4 + 0.035) x 0.4) x 100).
    LevelConfig::Instance()->SetText("params/multiplayer", String("1"));
    // The exponent is now 0.395 x 0.4 = 0.158 and the price 111.6, floored to 111.
    EXPECT_FLOAT_EQ(game->ManaCostByDistance(CellPos{5, 0}, 100.0f), 111.0f);
    // A newly constructed LevelConfig becomes the current instance. This one lacks the multiplayer
    // setting, so the price returns to 103.
    new LevelConfig();
    EXPECT_FLOAT_EQ(game->ManaCostByDistance(CellPos{5, 0}, 100.0f), 103.0f);
    // The authority of a networked game pays more.
    game->SetNetworkMode(Game::kNetworkSecondLayer);
    // The factor is the same 0.4 as for the multiplayer level, so the same 111 results although
    // the reason differs.
    EXPECT_FLOAT_EQ(game->ManaCostByDistance(CellPos{5, 0}, 100.0f), 111.0f);
}

TEST_F(GameManaTest, InAGameOfTheSecondLayerItsPriceSettingDecidesFromThePlayersMainBuilding)
{
    // Written before Paint, so that the painted world knows an item with the main_portal property.
    dir.Write("data/items.xml", R"(<items><item name="portal" properties="main_portal"/></items>)");
    Game* game = Paint({"..........", ".........."});
    World* world = game->GetWorld();
    world->SetStartCell(CellPos{0, 0});
    game->SetNetworkMode(Game::kNetworkSecondLayer);
    HLK_Client* client = HLK_Client::CreateInstance();
    ServerInfo settings;
    // The settings are handed to the client again for each price, so one lambda can walk through
    // the settings while cell and cost stay fixed.
    const auto price = [&](int32_t setting) {
        settings.manaReduction = setting;
        client->SetServerInfo(settings);
        return game->ManaCostByDistance(CellPos{5, 0}, 100.0f);
    };
    // floor(2^((0.09 x 5) x factor) x 100) from the home cell; 0 or less asks the plain cost, a
    // setting past 3 keeps the factor of a joined player, 1.0 (a client runs here, no server).
    const std::pair<int32_t, float> cases[] = {{0, 100.0f}, {-2, 100.0f}, {1, 109.0f},
                                               {2, 124.0f}, {3, 140.0f},  {7, 136.0f}};
    // Setting 1 gives 2^(0.45 x 0.3) x 100 = 109.8, floored to 109. Setting 7 costs 136 and not
    // the 140 of setting 3, so a value past the range is not cut down to 3.
    for (const auto& [setting, expected] : cases)
        EXPECT_FLOAT_EQ(price(setting), expected) << setting;
    // This player's main building is the reference, another player's is not: one column and one
    // row from (4, 1) at 0.3 is floor(2^(0.125 x 0.3) x 100).
    NetworkHelper::SetLocalPlayerIndex(2);
    Item* portal = world->FindItemByHash(HashString("portal").Hash());
    world->CreateItemEntity(portal, CellPos{9, 0}, nullptr, -1)->SetOwner(1);
    // The price has not moved from the one measured from home. Had the portal of player 1 counted,
    // four columns away, it would have dropped to 107.
    EXPECT_FLOAT_EQ(price(1), 109.0f);
    world->CreateItemEntity(portal, CellPos{4, 1}, nullptr, -1)->SetOwner(2);
    EXPECT_FLOAT_EQ(price(1), 102.0f);
    // The index is static and the client a singleton. TearDown resets neither, so both are put
    // back here.
    NetworkHelper::SetLocalPlayerIndex(-1);
    HLK_Client::DestroyInstance();
}

TEST_F(GameManaTest, RegenerationAddsAPointEachIntervalBelowTheMaximum)
{
    Game* game = Paint({"."});
    // The interval is read from the config, so every expected timer below derives from this 10.
    Config::Instance()->manarestoretime = 10;
    FastPanelDialog* hud = game->GetHud();
    game->SetMana(5.0f);
    // The countdown has nothing left at the start, so a step of 0.1 is enough for the first point.
    // It then restarts at the full interval.
    game->UpdateManaRegeneration(0.1f);
    EXPECT_FLOAT_EQ(game->GetMana(), 6.0f);
    EXPECT_FLOAT_EQ(game->GetManaRegenerationTimer(), 10.0f);
    EXPECT_EQ(hud->GetManaTimer(), 10);
    game->UpdateManaRegeneration(4.5f);
    EXPECT_FLOAT_EQ(game->GetMana(), 6.0f);
    // 5.5 remain after the step, and the HUD gets the whole seconds.
    EXPECT_EQ(hud->GetManaTimer(), 5);
    // At the maximum no point is added and the countdown is hidden.
    game->SetMana(10.0f);
    // 20 is longer than two rests of the timer, so a point would be due if the pool were not full.
    // The timer goes back to the whole interval, so spending mana later starts a fresh wait.
    game->UpdateManaRegeneration(20.0f);
    EXPECT_FLOAT_EQ(game->GetMana(), 10.0f);
    EXPECT_FLOAT_EQ(game->GetManaRegenerationTimer(), 10.0f);
    // The value -1 tells the HUD to show no countdown.
    EXPECT_EQ(hud->GetManaTimer(), -1);
}

TEST_F(GameManaTest, ALibraryBonusOf100HalvesTheTimePerPoint)
{
    Game* game = Paint({"."});
    Config::Instance()->manarestoretime = 10;
    // The scene must exist before the object is made, so that it can take the object in.
    GameObjectManager::Instance();
    GameObject* holder = new GameObject(String("board"), true, false);
    holder->AddComponent(new Blackboard());
    // The mana learns of the bonus through this blackboard key and not through a call, so the name
    // must match the one it looks up.
    Blackboard::SetValue(HashString("library_mana"), SimpleVariant(100.0f));
    game->SetMana(1.0f);
    game->UpdateManaRegeneration(0.1f);
    // The interval of 10 shrinks to 5 at a bonus of 100. The gain itself is unchanged: one point,
    // from 1 to 2.
    EXPECT_FLOAT_EQ(game->GetManaRegenerationTimer(), 5.0f);
    EXPECT_FLOAT_EQ(game->GetMana(), 2.0f);
}

TEST_F(GameManaTest, ACastSpendsItsCostAndShowsIt)
{
    Game* game = Paint({"...."});
    game->GetWorld()->SetStartCell(CellPos{0, 0});
    game->SetMana(10.0f);
    // Without a cast of its kind the spell is not cast and costs nothing.
    SpellCasts::Register(Prop_magic_fireball, nullptr);
    EXPECT_FALSE(game->CastSpell(CellPos{2, 0}, Fireball()));
    EXPECT_FLOAT_EQ(game->GetMana(), 10.0f);
    CastsSucceed();
    // The same call as the one just refused. The registered cast is the sole difference, so it
    // explains the new answer.
    EXPECT_TRUE(game->CastSpell(CellPos{2, 0}, Fireball()));
    EXPECT_EQ(casts, (std::vector<CellPos>{CellPos{2, 0}}));
    EXPECT_FLOAT_EQ(game->GetMana(), 6.0f); // the template's "use_mana" 4
    ASSERT_EQ(game->GetFlyAwayTexts().size(), 1u);
    EXPECT_EQ(game->GetFlyAwayTexts()[0]->GetText(), "- 4");
    // It rises from the cell's centre, 20 units to the right, in the world.
    EXPECT_EQ(game->GetFlyAwayTexts()[0]->GetPosition(), vec2f(2.5f * 40.0f + 20.0f, 20.0f));
    EXPECT_TRUE(game->GetFlyAwayTexts()[0]->IsWorldPoint());
    EXPECT_TRUE(game->GetFlyAwayTexts()[0]->IsGain());
    EXPECT_EQ(game->GetFlyAwayTexts()[0]->GetImage(), String("gfx/ui/icons/mana_blue"));
    // Too little mana: the hint "NoMana" and nothing spent.
    game->SetMana(3.0f);
    // 3 is below the cost of 4. The cast is registered and would succeed, so the refusal can come
    // from the mana alone.
    EXPECT_FALSE(game->CastSpell(CellPos{2, 0}, Fireball()));
    EXPECT_FLOAT_EQ(game->GetMana(), 3.0f);
    ASSERT_FALSE(Helper::Instance()->GetHints().empty());
    EXPECT_EQ(Helper::Instance()->GetHints().back().text, "NoMana");
    EXPECT_EQ(casts.size(), 1u);
}

TEST_F(GameManaTest, AForbiddingObjectRefusesSpellsOverItsCellsWithNoMagic)
{
    Game* game = Paint({"....."});
    game->GetWorld()->SetStartCell(CellPos{0, 0});
    CastsSucceed();
    game->SetMana(10.0f);
    // A forbidding zone without radius covers its object's rectangle: cells 2 and 3.
    const float size = static_cast<float>(game->GetWorld()->GetCellSize());
    GameObjectManager::Instance(); // the scene takes the object
    auto* object = new GameObject(true, false);
    object->GetTransform()->SetPosition(vec2f(2.0f * size, 0.0f));
    object->GetSizeRect() = BBox::FromCornerSize(vec2f(2.0f * size, 0.0f), vec2f(2.0f * size, size));
    auto* forbid = static_cast<SpellForbidBehaviour*>(GameBehaviourFactory::Instance()->Create("SpellForbidBehaviour"));
    object->AddComponent(forbid);
    // Awake is called by hand here. The check after it confirms that the game now finds the
    // behaviour among the forbidding ones.
    forbid->Awake();
    ASSERT_EQ(game->CollectSpellForbidables().size(), 1u);
    for (int32_t x : {2, 3})
    {
        EXPECT_FALSE(game->CastSpell(CellPos{x, 0}, Fireball())) << x;
        ASSERT_FALSE(Helper::Instance()->GetHints().empty());
        EXPECT_EQ(Helper::Instance()->GetHints().back().text, "NoMagic");
    }
    // A refusal must leave the pool and the cast untouched, whichever of the two cells was chosen.
    EXPECT_FLOAT_EQ(game->GetMana(), 10.0f);
    EXPECT_TRUE(casts.empty());
    // The forbidding zone is checked before the mana: no mana still answers "NoMagic" there.
    game->SetMana(0.0f);
    EXPECT_FALSE(game->CastSpell(CellPos{2, 0}, Fireball()));
    EXPECT_EQ(Helper::Instance()->GetHints().back().text, "NoMagic");
    game->SetMana(10.0f);
    // Cell 4 begins exactly where the rectangle ends, at four cell sizes. It is free, so the right
    // edge does not belong to the zone.
    EXPECT_TRUE(game->CastSpell(CellPos{4, 0}, Fireball()));
    EXPECT_EQ(casts, (std::vector<CellPos>{CellPos{4, 0}}));
}

TEST_F(GameManaTest, AClosedPyramidRefusesSpellsNearItsStoneWithItsOwnMessage)
{
    // The item that refuses is tied to block data: the painted '#' must be a block with the
    // pyramid_block property, so the file is written before Paint.
    dir.Write("data/blocks.xml", R"(<blocks><block name="rock" properties="pyramid_block"/>)"
                                 R"(<block name="wall" draw_layer="back"/></blocks>)");
    // Pyramid stone in column 6; the pyramid's area covers columns 4 to 7.
    Game* game = Paint({"......#...........", "......#...........", "......#..........."});
    game->GetWorld()->SetStartCell(CellPos{0, 0});
    CastsSucceed();
    game->SetMana(10.0f);
    // Held by a Ref for the whole test, since the refusal depends on this pyramid being alive.
    Ref<PyramidSpawnerEntity> pyramid(new PyramidSpawnerEntity());
    pyramid->SetArea({4, 0, 3, 2});
    // Column 3 lies outside the area of columns 4 to 7. The refusal therefore shows that the box
    // is widened before the cell is tested.
    EXPECT_FALSE(game->CastSpell(CellPos{3, 1}, Fireball())) << "3 columns from the stone, inside the grown box";
    ASSERT_FALSE(Helper::Instance()->GetHints().empty());
    // This hint differs from the "NoMagic" of forbidding zones and temples, so the player can tell
    // the reasons apart.
    EXPECT_EQ(Helper::Instance()->GetHints().back().text, "NoMagicPyramide");
    EXPECT_TRUE(casts.empty());
    EXPECT_FLOAT_EQ(game->GetMana(), 10.0f);
    EXPECT_TRUE(game->CastSpell(CellPos{14, 1}, Fireball())) << "outside the grown box";
    // The call is made for its effect and its result is dropped: afterwards the pyramid counts as
    // open, and the cell refused above accepts the spell.
    pyramid->CanBeCrashed();
    EXPECT_TRUE(game->CastSpell(CellPos{3, 1}, Fireball())) << "an open pyramid refuses nothing";
}

TEST_F(GameManaTest, ATempleThatIsNotActiveForbidsMagicWithinFiveCells)
{
    Game* game = Paint({"............."});
    game->GetWorld()->SetStartCell(CellPos{0, 0});
    CastsSucceed();
    // Three casts at 4 need 12, more than the ceiling of 10. The float overload does not clamp, so
    // the pool can be filled beyond it.
    game->SetMana(100.0f);
    GameObjectManager::Instance(); // the scene takes the temple
    Ref<TempleEntity> temple(new TempleEntity());
    temple->SetCellXY(6, 0);
    // The qualified name calls the version of StateEntity directly, so an override in the temple
    // does not run and the state is simply set.
    temple->StateEntity::SetState(TempleEntity::kDisabled);
    // Cells 1 and 11 are exactly five columns from the temple at 6, so the limit is inclusive.
    // Cells 0 and 12, at six, are free.
    for (int32_t x : {1, 6, 11})
    {
        EXPECT_FALSE(game->CastSpell(CellPos{x, 0}, Fireball())) << x;
        EXPECT_EQ(Helper::Instance()->GetHints().back().text, "NoMagic");
    }
    EXPECT_TRUE(game->CastSpell(CellPos{0, 0}, Fireball())) << "six cells away";
    EXPECT_TRUE(game->CastSpell(CellPos{12, 0}, Fireball()));
    temple->StateEntity::SetState(TempleEntity::kActive);
    EXPECT_TRUE(game->CastSpell(CellPos{6, 0}, Fireball())) << "an active temple allows magic";
    // Two casts outside the range and one after activation. The three refusals left no entry.
    EXPECT_EQ(casts.size(), 3u);
}

TEST_F(GameManaTest, ACostBelowOneSpendsNothingAndShowsNoText)
{
    Game* game = Paint({"...."});
    game->GetWorld()->SetStartCell(CellPos{0, 0});
    CastsSucceed();
    VoduvResource* spell = Fireball();
    // Properties are replaced before parsing, so nothing of the template's entries can remain
    // beside the new text.
    spell->properties = Properties();
    // The resource carries no cost of its own here. It names its spell through magic_item, and the
    // item with that property supplies use_mana.
    spell->properties.ParseText("magic,magic_item=magic_fireball,use_mana_interpolate");
    Item* item = game->GetWorld()->FindItemByHash(HashString("fireball_spell").Hash());
    item->properties = Properties();
    item->properties.ParseText("magic_fireball,use_mana=0.4");
    game->SetMana(5.0f);
    // Cast on the start cell, the distance adds nothing: 0.4 is floored to 0. The spell still
    // works, so a cost of 0 is no refusal.
    EXPECT_TRUE(game->CastSpell(CellPos{0, 0}, spell));
    EXPECT_FLOAT_EQ(game->GetMana(), 5.0f);
    EXPECT_TRUE(game->GetFlyAwayTexts().empty());
}

TEST_F(GameManaTest, ThePoolLosesTheTruncatedCostWhileTheTextShowsItRounded)
{
    Game* game = Paint({"........"});
    game->GetWorld()->SetStartCell(CellPos{0, 0});
    CastsSucceed();
    // The cost is changed on the item and not on the resource, since that is where the price of
    // this spell comes from.
    Item* item = game->GetWorld()->FindItemByHash(HashString("fireball_spell").Hash());
    struct Case
    {
        const char* cost;
        float mana;
        float after;
        const char* text; // null: no floating text
    };
    // 2.9 takes 2 and shows 3; a cost equal to the pool is enough; 0.5 shows nothing.
    const Case cases[] = {{"2.9", 10.0f, 8.0f, "- 3"}, {"7", 7.0f, 0.0f, "- 7"}, {"0.5", 4.0f, 4.0f, nullptr}};
    // Moves one cell on with each case, so no two casts share a cell.
    int32_t x = 1;
    for (const Case& c : cases)
    {
        item->properties = Properties();
        item->properties.ParseText(std::string("magic_fireball,use_mana=") + c.cost);
        game->SetMana(c.mana);
        // Texts of earlier cases stay in the list, so the check compares with the count just
        // before the cast.
        const size_t texts = game->GetFlyAwayTexts().size();
        EXPECT_TRUE(game->CastSpell(CellPos{x++, 0}, Fireball())) << c.cost;
        // 2.9 takes 2 from 10 and leaves 8. For 0.5 nothing is taken, and the pool stays at 4.
        EXPECT_FLOAT_EQ(game->GetMana(), c.after) << c.cost;
        if (c.text)
        {
            ASSERT_EQ(game->GetFlyAwayTexts().size(), texts + 1) << c.cost;
            EXPECT_EQ(game->GetFlyAwayTexts().back()->GetText(), c.text);
        }
        else
            EXPECT_EQ(game->GetFlyAwayTexts().size(), texts) << c.cost;
    }
    // One point short: "NoMana" at the centre of the cell, nothing spent.
    item->properties = Properties();
    item->properties.ParseText("magic_fireball,use_mana=5");
    game->SetMana(4.0f);
    EXPECT_FALSE(game->CastSpell(CellPos{6, 0}, Fireball()));
    EXPECT_FLOAT_EQ(game->GetMana(), 4.0f);
    const HelpItem& hint = Helper::Instance()->GetHints().back();
    EXPECT_EQ(hint.text, "NoMana");
    // The hint points at the middle of cell 6, 260 across and 20 down. The text of a paid cast
    // starts 20 units further right.
    EXPECT_EQ(hint.target, vec2f(6.5f * 40.0f, 20.0f));
}

TEST_F(GameManaTest, BiomePortalsOpenAtTheHomeCellAndUnlimitedGamesCastForFree)
{
    Game* game = Paint({"........"});
    World* world = game->GetWorld();
    world->SetStartCell(CellPos{0, 0});
    // Start cell and home cell differ on purpose: the first is the reference for the cost, the
    // second is where the portal must open.
    world->SetHomeCell(CellPos{5, 0});
    std::vector<CellPos> portals;
    // The lambda refers to a local vector. TearDown restores the fireball's cast and not this one,
    // so the test has to unregister it before it ends.
    SpellCasts::Register(Prop_magic_portal_biome, [&](World&, const CellPos& cell, Item*) {
        portals.push_back(cell);
        return true;
    });
    VoduvResource* spell = Fireball();
    spell->properties = Properties();
    spell->properties.ParseText("magic,magic_item=magic_portal_biome,use_mana_interpolate");
    Item* item = world->FindItemByHash(HashString("fireball_spell").Hash());
    item->properties = Properties();
    item->properties.ParseText("magic_portal_biome,use_mana=100");
    game->SetMana(10.0f);
    // 100 at seven columns from the start is far beyond the pool.
    EXPECT_FALSE(game->CastSpell(CellPos{7, 0}, spell));
    EXPECT_TRUE(portals.empty());
    GameSession::SetUnlimitedResources(true);
    // Unlimited resources make the distance price 0, which lets the same spell pass the mana check
    // that just refused it.
    EXPECT_FLOAT_EQ(game->ManaCostByDistance(CellPos{7, 0}, 100.0f), 0.0f);
    EXPECT_TRUE(game->CastSpell(CellPos{7, 0}, spell));
    GameSession::SetUnlimitedResources(false);
    SpellCasts::Register(Prop_magic_portal_biome, nullptr);
    EXPECT_EQ(portals, (std::vector<CellPos>{CellPos{5, 0}})) << "the home cell, not the chosen one";
    // The pool is still 10, since the refused cast and the free one both took nothing.
    EXPECT_FLOAT_EQ(game->GetMana(), 10.0f);
}

TEST_F(GameManaTest, AnExplosionCastBreaksTheBlocksAroundTheCellHalfASecondLater)
{
    // Both data files must be written before Paint, which builds the world from them. The order
    // matters as well: the blast is the third resource and is fetched by index 2.
    dir.Write("data/voduv_resources.xml",
              R"(<resources><resource name="stone" application="block"/>)"
              R"(<resource name="fireball" properties="magic,magic_item=magic_fireball"/>)"
              R"(<resource name="blast" properties="magic,magic_item=magic_explosion,use_mana=3"/></resources>)");
    dir.Write("data/items.xml", R"(<items><item name="blast_spell" properties="magic_explosion,radius=1"/>)"
                                R"(<item name="well" properties="reset_mana_drain"/></items>)");
    Game* game = Paint({"xxxxxxx", "xxxxxxx", "xxxxxxx"});
    World* world = game->GetWorld();
    world->SetStartCell(CellPos{0, 0});
    const VoduvResource* blast = world->GetResource(2);
    ASSERT_NE(blast, nullptr);
    // The well's box covers its cell: its blocks stay.
    world->CreateItemEntity(world->FindItemByHash(HashString("well").Hash()), CellPos{3, 1}, nullptr, -1);
    game->SetMana(10.0f);
    // Draws the world back into text: 'x' has a front and a back block, '#' a front block alone,
    // 'w' a back block alone, '.' neither.
    const auto picture = [&] {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < world->GetHeight(); ++y)
        {
            std::string row;
            for (int32_t x = 0; x < world->GetWidth(); ++x)
                row += world->GetFrontBlock(x, y) ? (world->GetBackBlock(x, y) ? 'x' : '#')
                                                  : (world->GetBackBlock(x, y) ? 'w' : '.');
            rows.push_back(row);
        }
        return rows;
    };
    // The cast answers true and takes its 3 points at once, although the blocks break later.
    EXPECT_TRUE(game->CastSpell(CellPos{2, 1}, blast));
    EXPECT_FLOAT_EQ(game->GetMana(), 7.0f);
    ASSERT_EQ(game->GetFlyAwayTexts().size(), 1u);
    EXPECT_EQ(game->GetFlyAwayTexts()[0]->GetText(), "- 3");
    // A second explosion on the same cell while the first waits: silently nothing.
    const size_t hints = Helper::Instance()->GetHints().size();
    // Neither mana nor a hint is spent on the repeat. The hint count taken just before is compared
    // further down, after another silent refusal.
    EXPECT_FALSE(game->CastSpell(CellPos{2, 1}, blast));
    EXPECT_FLOAT_EQ(game->GetMana(), 7.0f);
    // Half of the delay has passed, so the row through the cell must still be whole.
    world->Update(0.25f);
    EXPECT_EQ(picture()[1], "xxxxxxx");
    // The second quarter completes the half second, and the explosion takes place within this
    // update.
    world->Update(0.25f);
    // Radius 1 reaches the cell itself and its direct neighbours, not the diagonals. (3, 1) would
    // belong to them but stands under the well, so row 1 loses columns 1 and 2 alone. Both layers
    // go, hence the '.'.
    EXPECT_EQ(picture(), (std::vector<std::string>{"xx.xxxx", "x..xxxx", "xx.xxxx"}));
    EXPECT_EQ(world->FindItemEntityAt(CellPos{2, 1}, Prop_magic_explosion), nullptr) << "the spell is gone";
    // A hidden cell refuses without a hint; too little mana refuses with "NoMana".
    world->SetCellFlags(5, 1, CellFlags::kHidden);
    EXPECT_FALSE(game->CastSpell(CellPos{5, 1}, blast));
    EXPECT_EQ(Helper::Instance()->GetHints().size(), hints);
    game->SetMana(2.0f);
    // Another cell than the hidden one, so the missing mana is the reason: 2 against a cost of 3.
    EXPECT_FALSE(game->CastSpell(CellPos{5, 0}, blast));
    ASSERT_EQ(Helper::Instance()->GetHints().size(), hints + 1);
    EXPECT_EQ(Helper::Instance()->GetHints().back().text, "NoMana");
    EXPECT_FLOAT_EQ(game->GetMana(), 2.0f);
    // The text of the paid cast is still the single one: none of the three refusals added any.
    EXPECT_EQ(game->GetFlyAwayTexts().size(), 1u);
}

TEST_F(GameManaTest, ACastIsBookedInTheMatchTheQuestsAndItsRecipe)
{
    Game* game = Paint({"...."});
    game->GetWorld()->SetStartCell(CellPos{0, 0});
    CastsSucceed();
    // The recipe lives on the stack while the resource points to it, so the pointer is cleared at
    // the end of the test.
    Recipe recipe;
    recipe.index = 3;
    Fireball()->recipe = &recipe;
    game->SetMana(10.0f);
    // Outside a biome level the match counts nothing.
    EXPECT_TRUE(game->CastSpell(CellPos{1, 0}, Fireball()));
    EXPECT_FLOAT_EQ(MatchStatistics::Get(MatchStatistics::kManaSpent), 0.0f);
    ASSERT_EQ(QuestsManager::Instance()->GetRaisedEvents().size(), 1u);
    EXPECT_EQ(QuestsManager::Instance()->GetRaisedEvents()[0].event, 8);
    // The quest event names the spell by its property, so a quest can ask for one kind of magic.
    EXPECT_EQ(QuestsManager::Instance()->GetRaisedEvents()[0].parameters, (std::vector<int32_t>{Prop_magic_fireball}));
    EXPECT_EQ(recipe.useCount, 1);
    // On a biome level of a network game the counter grows and the peers hear its total.
    dir.Write("levels/biome.xml", R"(<level name="b" horizont="10"><params><isBiome value="1"/></params></level>)");
    LevelConfig::ReleaseInstance();
    // The old config is released first. The new one registers itself as the instance on
    // construction, which the IsBiome check then confirms.
    new LevelConfig(String("levels/biome.xml"));
    ASSERT_TRUE(game->IsBiome());
    game->SetNetworkMode(Game::kNetworkSecondLayer);
    // Emptied so that the count below covers the message of this cast and nothing that was queued
    // before.
    NetworkHelper::GetQueue().Clear();
    EXPECT_TRUE(game->CastSpell(CellPos{2, 0}, Fireball()));
    const float spent = MatchStatistics::Get(MatchStatistics::kManaSpent);
    // The total is 4 and not 8, because the first cast took place outside a biome level.
    EXPECT_FLOAT_EQ(spent, 4.0f);
    // The total goes to the older layer's reliable queue.
    ASSERT_EQ(NetworkHelper::GetQueue().ReliableCount(), 1u);
    std::vector<uint8_t> message;
    // The bytes are copied within the callback, so the checks afterwards do not depend on the
    // queue's own buffer.
    NetworkHelper::GetQueue().Drain(
        [&](const uint8_t* data, uint32_t size, int32_t) { message.assign(data, data + size); });
    ASSERT_EQ(message.size(), MatchStatistics::kMessageSize);
    EXPECT_EQ(message[0], MatchStatistics::kMessageId);
    EXPECT_EQ(message[1], MatchStatistics::kManaSpent);
    // The total starts at byte 2, after the id and the counter's number. It is put together with
    // the lowest byte first, so the test does not depend on the machine's byte order.
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(message[static_cast<size_t>(2 + i)]) << (8 * i);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(bits), spent);
    // The recipe counts both casts, on a biome level or not, unlike the match counter.
    EXPECT_EQ(recipe.useCount, 2);
    Fireball()->recipe = nullptr;
}

TEST_F(GameManaTest, SiegeModeNamesItsModeOnTheHudAndClearsTheOrderMarks)
{
    Game* game = Paint({"."});
    IEnemyBase marked;
    // The mark gets a kind other than the default, so the check at the end can see the kind being
    // reset as well as the mark.
    marked.SetMark(true, IEnemyBase::kMarkScissors);
    EnemyManager::Instance()->AddActive(&marked);
    struct Case
    {
        int32_t mode;
        bool quiet;
        const char16_t* hint;
        size_t events;
    };
    // Without texts for the keys the keys show.
    const Case cases[] = {{0, false, u"NormalModeEnabled", 0},
                          {1, true, u"SiegeModeEnabled", 0},
                          {1, false, u"SiegeModeEnabled", 1},
                          {2, false, u"", 1}};
    // The event column is a running total. Mode 1 adds an entry when not quiet, while modes 0 and
    // 2 add none. The HUD text follows the mode even in the quiet case, and mode 2 shows an empty
    // one.
    for (const Case& c : cases)
    {
        game->SetSiegeMode(c.mode, c.quiet);
        EXPECT_EQ(game->GetSiegeMode(), c.mode);
        EXPECT_EQ(game->GetHud()->GetSiegeHintText(), c.hint) << c.mode;
        EXPECT_EQ(EventsManager::Instance()->GetEvents().size(), c.events) << c.mode << c.quiet;
    }
    EXPECT_EQ(EventsManager::Instance()->GetEvents()[0]->GetKind(), 14);
    EXPECT_FALSE(marked.IsMarked());
    // Clearing a mark also returns its kind to kMarkTarget, so no scissors remain for the next
    // order.
    EXPECT_EQ(marked.GetMarkKind(), IEnemyBase::kMarkTarget);
}

TEST_F(GameManaTest, AClickWithASpellCastsItAtTheCell)
{
    Game* game = Paint({"...."});
    CastsSucceed();
    Fireball()->SetStockCount(2);
    // Slot 0 is given resource 1, the fireball, and is then chosen. A click in the world acts on
    // the chosen slot.
    game->GetHud()->SetSlot(0, 1);
    game->GetHud()->SetChosenSlot(0);
    const vec2i point = Centre(3, 0);
    EXPECT_TRUE(game->OnWorldClick(static_cast<float>(point.x), static_cast<float>(point.y), true));
    EXPECT_EQ(casts, (std::vector<CellPos>{CellPos{3, 0}}));
    // One scroll of the two is used up by the successful cast.
    EXPECT_EQ(Fireball()->GetStockCount(), 1);
    // A spell refused for want of mana keeps its scroll.
    game->SetMana(0.0f);
    // The click answers true here as well, so its result does not tell whether the spell was cast.
    // The stock and the recorded casts do.
    EXPECT_TRUE(game->OnWorldClick(static_cast<float>(point.x), static_cast<float>(point.y), true));
    EXPECT_EQ(Helper::Instance()->GetHints().back().text, "NoMana");
    EXPECT_EQ(casts.size(), 1u);
    EXPECT_EQ(Fireball()->GetStockCount(), 1);
}

TEST_F(GameManaTest, ThePreviewPulsesFromThreeTimesTheBase)
{
    Game::ManaPulseTimer() = 0.25f;
    // Below a ratio of 3 the scale rests at 0.5 and the timer does not run: 2.9 leaves it at 0.25.
    EXPECT_FLOAT_EQ(Game::ManaPreviewScale(2.9f, 0.1f), 0.5f);
    EXPECT_FLOAT_EQ(Game::ManaPulseTimer(), 0.25f);
    // t = 0.15: sin(90 degrees) x 0.3 + 0.5.
    EXPECT_FLOAT_EQ(Game::ManaPreviewScale(3.0f, 0.1f), 0.8f);
    // The timer is lowered before the scale is computed: 0.25 - 0.1 is the 0.15 used above.
    EXPECT_FLOAT_EQ(Game::ManaPulseTimer(), 0.15f);
    // At 0 the timer restarts, sooner the larger the ratio.
    struct Case
    {
        float ratio;
        float restart;
    };
    for (const Case& c : {Case{3.0f, 1.3f}, Case{4.5f, 0.85f}, Case{9.0f, 0.4f}})
    {
        // A step of 0.1 takes 0.05 below 0, which triggers the restart. That frame shows the
        // resting scale of 0.5.
        Game::ManaPulseTimer() = 0.05f;
        EXPECT_FLOAT_EQ(Game::ManaPreviewScale(c.ratio, 0.1f), 0.5f);
        EXPECT_FLOAT_EQ(Game::ManaPulseTimer(), c.restart);
    }
}

// Counts the frames that drew the world's layers (the weather's pass is one of them).
struct WorldPassCounter : ILayerPasses
{
    // The other passes keep the interface's own bodies, so this one override is enough to count.
    void DrawWeather() override { ++frames; }
    int frames = 0;
};

TEST_F(GameManaTest, WhileLoadingOnlyTheDialogsAreDrawn)
{
    Game* game = Paint({"#"});
    WorldPassCounter counter;
    // The previous passes are kept because the counter is a local object: Render must not hold its
    // address after the test.
    ILayerPasses* previous = Render::Instance()->GetLayerPasses();
    Render::Instance()->SetLayerPasses(&counter);
    struct Case
    {
        bool loading;
        int32_t state;
        int world;
    };
    // The first case loads in the play state and still draws no world, so loading takes precedence
    // over the state. The slots screen draws the world, unlike the other menu states listed.
    for (const Case& c : {Case{true, Game::kScreenPlay, 0}, Case{false, Game::kScreenInitial, 0},
                          Case{false, Game::kScreenLevelChoice, 0}, Case{false, Game::kScreenNetworkWait, 0},
                          Case{false, Game::kScreenPlay, 1}, Case{false, Game::kScreenSlots, 1}})
    {
        counter.frames = 0;
        game->SetLoading(c.loading);
        game->SetScreenState(c.state);
        game->Draw();
        EXPECT_EQ(counter.frames, c.world) << c.loading << " " << c.state;
    }
    // The HUD shows in free play and hides in a dialog state.
    game->SetScreenState(Game::kScreenGameMenu);
    game->Draw();
    // Visibility is checked after Draw, which is where the HUD follows the screen state.
    EXPECT_FALSE(game->GetHud()->IsShown());
    game->SetScreenState(Game::kScreenPlay);
    game->Draw();
    EXPECT_TRUE(game->GetHud()->IsShown());
    Render::Instance()->SetLayerPasses(previous);
}
} // namespace

TEST_F(GameManaTest, ABehaviourSpellMakesAnObjectOfTheResourcesMagicBehaviours)
{
    Game* game = Paint({"...."});
    game->GetWorld()->SetStartCell(CellPos{0, 0});
    game->SetMana(10.0f);
    engXml document;
    ASSERT_TRUE(document.Parse(R"(<resource name="rune" properties="magic_behaviour,use_mana=2">
        <behaviours><b value="ResourceDropBehaviour" tags="magic"/><b value="ResourceDropBehaviour"/></behaviours>
        </resource>)"));
    // The resource is loaded by hand and not taken from the world's list. It carries its own
    // use_mana and needs no separate spell item.
    VoduvResource rune;
    rune.LoadFromXml(document.GetRoot(), game->GetWorld());
    std::unique_ptr<GameObjectManager> scene;
    // A scene is made just when none exists. In that case the unique_ptr owns it and removes it at
    // the end of the test.
    if (!GameObjectManager::InstanceIfExists())
        scene.reset(new GameObjectManager());
    // The scene may already hold objects, so the test counts from here instead of expecting a
    // total.
    const size_t before = GameObjectManager::InstanceIfExists()->GetObjects().size();
    EXPECT_TRUE(game->CastSpell(CellPos{2, 0}, &rune));
    EXPECT_FLOAT_EQ(game->GetMana(), 8.0f);
    ASSERT_EQ(GameObjectManager::InstanceIfExists()->GetObjects().size(), before + 1);
    // The new object is found at the end of the list, as the one added last.
    GameObject* spell = GameObjectManager::InstanceIfExists()->GetObjects().back();
    EXPECT_EQ(spell->GetTransform()->GetCell(), vec2i(2, 0));
    EXPECT_EQ(spell->GetBehaviours().size(), 1u) << "only the entries tagged \"magic\"";

    // Without a behaviour list nothing is cast and nothing spent.
    ASSERT_TRUE(document.Parse(R"(<resource name="blank" properties="magic_behaviour,use_mana=2"/>)"));
    VoduvResource blank;
    blank.LoadFromXml(document.GetRoot(), game->GetWorld());
    EXPECT_FALSE(game->CastSpell(CellPos{2, 0}, &blank));
    EXPECT_FLOAT_EQ(game->GetMana(), 8.0f);
}
