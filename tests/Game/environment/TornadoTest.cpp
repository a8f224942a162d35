// The tornado: its funnel's radius and the cells it covers, its first heading, the debris that
// rises, fades at the top and all fades once its life is over, its end, its turn at the land's
// edges, a remote copy's life, and its record.
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/CombatTypes.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/environment/EnvironmentRecordVersions.h"
#include "Source/Game/environment/TornadoEntity.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/net/NetPositionSync.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/FileUtils.h"
#include "tests/Game/environment/WaterGrid.h"
#include "tests/Game/environment/WeatherWorld.h"
#include "tests/support/MemoryByteStream.h"

#include <memory>
#include <vector>

namespace
{
using testsupport::MemoryByteStream;
using weathertest::WeatherWorldTest;

// Drives single tornadoes through funnel shape, heading, debris, network copies, saved records and
// the catching of drops, water, blocks and creatures, by setting their state directly and stepping
// their updates by hand. This fixture builds a flat world of 200 columns whose ground starts at
// row 30, so row 29 is the lowest open row, with the start cell in column 100. The fixtures
// further down derive from it, add a tornado at full strength and trigger one catch at a time.
// World, manager and tornadoes are built in that order and torn down in reverse.
class TornadoTest : public WeatherWorldTest
{
protected:
    void SetUp() override
    {
        WeatherWorldTest::SetUp();
        Flat(200, 40, 30);
        world.SetStartCell(CellPos{100, 29});
        manager = std::make_unique<GameObjectManager>();
    }
    // The tornadoes go while their manager and the world still exist, then the manager, then the
    // world. A new fixture that adds objects of its own has to fit them into this order.
    void TearDown() override
    {
        tornadoes.clear();
        manager.reset();
        WeatherWorldTest::TearDown();
    }
    // Hands out a reference to an entity that the list keeps alive. Further calls may move the
    // list's Refs but not the entities, so earlier references stay good until the list is cleared.
    TornadoEntity& Make(const vec2i& cell)
    {
        auto* tornado = new TornadoEntity();
        tornadoes.emplace_back(tornado);
        tornado->SetCellXY(cell.x, cell.y);
        return *tornado;
    }

    std::unique_ptr<GameObjectManager> manager;
    // Holds a Ref to each tornado made, so a test can still read one after it has been destroyed
    // in the game's sense. Tests that need it gone clear the list as well.
    std::vector<Ref<TornadoEntity>> tornadoes;
};

// With a base of 90, the funnel gains 32.4 at half its height and 518.4 at the top. That is
// sixteen times the gain for twice the height, which fits growth with the fourth power of the
// height.
TEST_F(TornadoTest, TheFunnelWidensSteeplyWithHeight)
{
    TornadoEntity& tornado = Make(vec2i(50, 29));
    tornado.SetFunnel(1200.0f, 90.0f);
    tornado.SetStrength(1.0f);
    EXPECT_FLOAT_EQ(tornado.RadiusAt(0.0f), 90.0f);
    EXPECT_NEAR(tornado.RadiusAt(600.0f), 122.4f, 1e-3f);
    EXPECT_NEAR(tornado.RadiusAt(1200.0f), 608.4f, 1e-2f);
    tornado.SetStrength(0.5f);
    EXPECT_FLOAT_EQ(tornado.RadiusAt(0.0f), 45.0f) << "the strength scales it";
}

TEST_F(TornadoTest, TheFunnelCoversCellsFromItsRowUpToItsTop)
{
    TornadoEntity& tornado = Make(vec2i(50, 29));
    const float cell = Cell();
    // The funnel is given in world units, so cells are multiplied by the cell size. From row 29, a
    // height of 20 cells puts the top row at 9, and the base radius is 2 cells.
    tornado.SetFunnel(20.0f * cell, 2.0f * cell);
    tornado.SetStrength(1.0f);
    struct Case
    {
        const char* what;
        vec2i cell;
        bool covered;
    };
    // Sideways, the base radius of 2 cells plus one reaches column 53 but not 54. Upwards, 29 - 20
    // = 9 is still covered and row 8 is not.
    const Case cases[] = {
        {"its own cell", {50, 29}, true},
        {"a row below it", {50, 30}, false},
        {"within the base radius plus one", {53, 29}, true},
        {"beyond it", {54, 29}, false},
        {"its top row", {50, 9}, true},
        {"above its top", {50, 8}, false},
        {"high up, its reach counted in rows is nearly the base's", {53, 11}, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(tornado.Covers(c.cell), c.covered) << c.what;
        // The static search has to agree with the tornado's own answer. With a single tornado
        // made, a cell outside its funnel must not lead to it.
        EXPECT_EQ(TornadoEntity::FindAt(c.cell) == &tornado, c.covered) << c.what;
    }
    EXPECT_EQ(FindNearestTornado(vec2i(10, 10)), &tornado);
    // The second tornado is 2 columns from the asked cell and the first is 40 away on the same
    // row, so the nearest one changes as soon as it exists.
    TornadoEntity& other = Make(vec2i(12, 29));
    EXPECT_EQ(FindNearestTornado(vec2i(10, 10)), &other);
}

TEST_F(TornadoTest, ItFirstHeadsForTheStartColumnAndTurnsAtTheLandsEdges)
{
    struct Case
    {
        int32_t column;
        float speed;
    };
    // The start cell is in column 100: from 40 the way there is to the right, so the speed is
    // positive, from 160 it is negative, and in column 100 itself there is no way to go.
    for (const Case& c : {Case{40, 60.0f}, Case{160, -60.0f}, Case{100, 0.0f}})
    {
        TornadoEntity& tornado = Make(vec2i(c.column, 29));
        tornado.OnFirstUpdate(0.0f);
        EXPECT_EQ(tornado.GetSpeed(), c.speed) << c.column;
    }
    // Within 20 columns of the edge it turns back.
    TornadoEntity& edge = Make(vec2i(185, 29));
    edge.OnFirstUpdate(0.0f);
    // From column 185 the first heading is already to the left, towards column 100. The speed is
    // therefore set outwards by hand, so that the turn has something to reverse: 200 - 185 = 15
    // columns are left, fewer than 20.
    edge.SetSpeed(60.0f);
    edge.Update(0.01f);
    EXPECT_EQ(edge.GetSpeed(), -60.0f);
}

TEST_F(TornadoTest, DebrisRisesFadesAtTheTopAndAllFadesOnceLifeIsOver)
{
    TornadoEntity& tornado = Make(vec2i(100, 29));
    // The funnel is so tall that no piece reaches its top in three updates of 0.01 s. The count of
    // live pieces can then change only through the rule for the tornado's end.
    tornado.SetFunnel(10000.0f, 60.0f);
    for (int32_t i = 0; i < 59; ++i)
        tornado.AddPiece();
    // One update while it lasts counts 60 live pieces (it adds one more).
    tornado.Update(0.01f);
    EXPECT_EQ(tornado.GetLivePieces(), 60);
    // Life is ended by hand after an update has counted 60 live pieces. As that is more than 50,
    // the end alone does not make the pieces fade, and the count is still 60 two updates later.
    tornado.lifetime = 0.0f;
    tornado.Update(0.01f);
    EXPECT_EQ(tornado.GetLivePieces(), 60) << "none is at the top, and more than 50 were live";
    tornado.Update(0.01f);
    EXPECT_EQ(tornado.GetLivePieces(), 60);

    // Pieces that reach the top fade; once fewer than 50 are live, all fade and then go.
    TornadoEntity& low = Make(vec2i(100, 29));
    // A funnel of only 40 units with steps of half a second brings the pieces to the top quickly,
    // so the live count drops below 50 and the rest fade too.
    low.SetFunnel(40.0f, 60.0f);
    for (int32_t i = 0; i < 59; ++i)
        low.AddPiece();
    low.Update(0.01f);
    low.lifetime = 0.0f;
    // At most 8 updates, 4 seconds in all, are allowed for the pieces to fade and go. The loop
    // stops at the destruction so that a finished tornado is not updated again.
    for (int32_t i = 0; i < 8 && !low.IsDestroyed(); ++i)
        low.Update(0.5f);
    EXPECT_TRUE(low.GetPieces().empty());
    EXPECT_TRUE(low.IsDestroyed()) << "no life and no piece left";
}

TEST_F(TornadoTest, ALiveTornadoAddsPiecesAndGrowsStronger)
{
    TornadoEntity& tornado = Make(vec2i(100, 29));
    tornado.lifetime = 100.0f;
    // Twenty updates of 0.05 s make one second: the lifetime goes from 100 to 99 and the strength
    // from nothing to 0.04. At that pace full strength takes 25 seconds, which is why the catch
    // tests set it directly.
    for (int32_t i = 0; i < 20; ++i)
        tornado.Update(0.05f);
    EXPECT_GE(tornado.GetPieces().size(), 19u);
    EXPECT_NEAR(tornado.GetStrength(), 0.04f, 1e-3f);
    EXPECT_NEAR(tornado.lifetime, 99.0f, 1e-3f);
    for (const TornadoPiece& piece : tornado.GetPieces())
    {
        EXPECT_GE(piece.angle, 0.0f);
        EXPECT_LT(piece.angle, 360.0f);
        // Heights count upwards from the base while y grows downwards, so a piece 40 units up has
        // a y of -40.
        EXPECT_EQ(piece.y, -piece.height);
    }
}

TEST_F(TornadoTest, ARemoteCopysLifeIsTheHosts)
{
    // The argument tells host from client: false makes this side a client for as long as the
    // object lives. A tornado updated meanwhile acts as a remote copy.
    watertest::NetworkRole client(false);
    TornadoEntity& tornado = Make(vec2i(100, 29));
    tornado.lifetime = 5.0f;
    tornado.Update(1.0f);
    EXPECT_EQ(tornado.lifetime, 5.0f);
    // The end comes as a flag and not as a remaining time. Until it arrives, the copy's lifetime
    // stays at 5 even though a whole second has been updated.
    NetParamValue finish;
    finish.kind = NetParamValue::kBool;
    finish.a = 1;
    tornado.ReceiveParam(HashName("NET_PARAM_FINISH"), finish);
    EXPECT_EQ(tornado.lifetime, 0.0f) << "the host's end";
}

// In a network game the host moves and sends its position; a remote copy stays where it is until
// the host's position comes, then goes there.
TEST_F(TornadoTest, InANetworkGameTheHostDrivesThePositionAndACopyFollowsIt)
{
    {
        TornadoEntity& alone = Make(vec2i(60, 29));
        alone.Update(0.5f);
        EXPECT_EQ(alone.GetPositionSync(), nullptr) << "no sync in single play";
        EXPECT_GT(alone.GetSpeed(), 0.0f) << "it heads for the start column";
    }
    {
        // Each role lives in its own block, so it ends before the next one begins, and the
        // single-play case above runs before there is any role.
        watertest::NetworkRole host(true);
        TornadoEntity& tornado = Make(vec2i(60, 29));
        // The value is taken before the update, since the position read afterwards is the moved
        // one. From column 60 the speed is 60 to the right, so half a second gives 30 units.
        const float x = tornado.GetTransform()->GetPosition().x;
        tornado.Update(0.5f);
        ASSERT_NE(tornado.GetPositionSync(), nullptr);
        EXPECT_FLOAT_EQ(tornado.GetTransform()->GetPosition().x, x + 30.0f) << "the host moves";
        EXPECT_EQ(tornado.GetPositionSync()->GetPosition(), tornado.GetTransform()->GetPosition());
        EXPECT_FLOAT_EQ(tornado.GetPositionSync()->GetInterval(), 0.05f);
        EXPECT_EQ(tornado.GetPositionSync()->GetMessageId(), NetPositionSync::kMessageId);
    }
    {
        watertest::NetworkRole client(false);
        TornadoEntity& copy = Make(vec2i(60, 29));
        const vec2f at = copy.GetTransform()->GetPosition();
        copy.Update(0.5f);
        ASSERT_NE(copy.GetPositionSync(), nullptr);
        EXPECT_EQ(copy.GetTransform()->GetPosition(), at) << "a copy does not move itself";
        // The sample lies 400 units away. At the tornado's own speed of 60 a step of 0.05 s would
        // cover only 3 units, so arriving within 1 unit shows a jump and not a glide.
        const vec2f sent(at.x + 400.0f, at.y);
        copy.GetPositionSync()->AddSample(sent, 1.0f);
        copy.Update(0.05f);
        EXPECT_NEAR(copy.GetTransform()->GetPosition().x, sent.x, 1.0f) << "a far jump is taken at once";
    }
}

TEST_F(TornadoTest, TheHostsEndIsMarkedForThePlayers)
{
    TornadoEntity& tornado = Make(vec2i(100, 29));
    tornado.lifetime = 0.5f;
    // The step of 0.6 s goes past the 0.5 s left, so the life ends inside this update. The
    // parameter then holds 1 and is marked as changed; it is the same one that sets a copy's
    // lifetime to 0.
    tornado.Update(0.6f);
    EXPECT_TRUE(tornado.IsParamDirty(HashName("NET_PARAM_FINISH")));
    EXPECT_EQ(tornado.GetIntParam(HashName("NET_PARAM_FINISH"), 0), 1);
}

TEST_F(TornadoTest, TheRecordKeepsTheFunnelAndItsPiecesAndRefusesACountPastItsEnd)
{
    TornadoEntity& tornado = Make(vec2i(100, 29));
    tornado.SetFunnel(700.0f, 48.0f);
    tornado.SetStrength(0.75f);
    tornado.SetSpeed(-60.0f);
    tornado.lifetime = 33.0f;
    for (int32_t i = 0; i < 3; ++i)
        tornado.AddPiece();
    // Updating before saving moves the pieces off their starting values. The loaded tornado is
    // compared with this one's state after the update, not with the numbers set above.
    tornado.Update(0.1f);
    MemoryByteStream stream;
    tornado.SaveState(stream);

    TornadoEntity& loaded = Make(vec2i(100, 29));
    stream.Rewind();
    {
        // The record is read under the version this scope sets, so the scope must be open around
        // the load. Here its block ends right after it.
        FileUtils::LoadVersionScope version(SaveVersion::kCurrent);
        ASSERT_TRUE(loaded.LoadState(stream));
    }
    EXPECT_EQ(loaded.GetHeight(), tornado.GetHeight());
    EXPECT_EQ(loaded.size, tornado.size);
    EXPECT_EQ(loaded.GetStrength(), tornado.GetStrength());
    EXPECT_EQ(loaded.GetSpeed(), tornado.GetSpeed());
    EXPECT_EQ(loaded.lifetime, tornado.lifetime);
    ASSERT_EQ(loaded.GetPieces().size(), tornado.GetPieces().size());
    for (size_t i = 0; i < loaded.GetPieces().size(); ++i)
    {
        EXPECT_EQ(loaded.GetPieces()[i].height, tornado.GetPieces()[i].height);
        EXPECT_EQ(loaded.GetPieces()[i].angle, tornado.GetPieces()[i].angle);
    }

    // A piece count past the record's end is refused before anything is read.
    std::vector<uint8_t> bytes;
    MemoryByteStream out;
    tornado.SaveState(out);
    bytes = out.Bytes();
    // Six values of four bytes come before the piece count, so it starts at byte 24. A field added
    // to the record ahead of the count moves this offset.
    const size_t countAt = 6 * 4;
    // The count is stored low byte first, so FF FF 00 followed by its untouched zero byte reads as
    // 65535 pieces, far more than the few that follow in the record.
    bytes[countAt] = 0xFF;
    bytes[countAt + 1] = 0xFF;
    bytes[countAt + 2] = 0x00;
    MemoryByteStream bad(bytes);
    TornadoEntity& refused = Make(vec2i(100, 29));
    FileUtils::LoadVersionScope version(SaveVersion::kCurrent);
    EXPECT_FALSE(refused.LoadState(bad));
    // A refused record must not leave pieces behind: the list is still as empty as in a new
    // tornado.
    EXPECT_TRUE(refused.GetPieces().empty());
}
} // namespace

namespace
{
// Sets up catches without waiting for them: a tornado already at full strength, objects placed
// relative to its point, and one catch per call. Tests then look up the piece that carries an
// object, or find that none does.
class TornadoCatchTest : public TornadoTest
{
protected:
    // A tornado at full strength over the ground row, 1200 units high with a base radius of 90.
    TornadoEntity& Strong()
    {
        // Speed 0 keeps the tornado in its column unless a test gives it a heading, and a lifetime
        // of 100 s outlasts the longest loop here, 600 updates of 0.05 s or 30 s.
        TornadoEntity& tornado = Make(vec2i(100, 29));
        // Standing on the ground at the middle of its column.
        tornado.SetPosition(100.5f * Cell(), 30.0f * Cell() - 1.0f);
        tornado.SetFunnel(1200.0f, 90.0f);
        tornado.SetStrength(1.0f);
        tornado.SetSpeed(0.0f);
        tornado.lifetime = 100.0f;
        return tornado;
    }
    // The tornado's point plus an offset.
    vec2f Near(const TornadoEntity& tornado, float dx, float dy) const
    {
        const vec2f& at = tornado.GetTransform()->GetPosition();
        return vec2f(at.x + dx, at.y + dy);
    }
    // The check for null only records a failure and goes on, because a fatal assertion of
    // GoogleTest cannot be used in a function that returns a value.
    DynamicEntity* Drop(const vec2f& at)
    {
        DynamicEntity* drop = world.SpawnDroppedResource(0, at, -1);
        EXPECT_NE(drop, nullptr);
        return drop;
    }
    // The catch interval over: one catch.
    static void OneCatch(TornadoEntity& tornado)
    {
        // A timer at zero counts as an interval that has run out. The catch is called directly,
        // without an update, so pieces do not move and the tornado does not age between two
        // catches.
        tornado.SetCatchTimer(0.0f);
        tornado.TryCatch();
    }
    // Finds the piece by the identity of the object it carries. The result points into the
    // tornado's own list, so look it up again after anything that adds or removes pieces.
    static const TornadoPiece* Carrying(const TornadoEntity& tornado, const DynamicEntity* drop)
    {
        for (const TornadoPiece& piece : tornado.GetPieces())
            if (piece.entity.Get() == static_cast<const Entity*>(drop))
                return &piece;
        return nullptr;
    }
};
} // namespace

TEST_F(TornadoCatchTest, AtFullStrengthItCatchesOneFreeDropInItsFunnel)
{
    struct Case
    {
        const char* what;
        float dx;
        float dy;
        int32_t collectState;
        bool caught;
    };
    // Each refused case differs from the first in one value. At 40 units up the radius is still
    // about 90, so an offset of 20 is inside and 400 is outside; a positive dy lies below the
    // base.
    const Case cases[] = {
        {"a drop in the funnel", 20.0f, -40.0f, 0, true},
        {"a drop beside the funnel", 400.0f, -40.0f, 0, false},
        {"a drop below its base", 20.0f, 40.0f, 0, false},
        {"a drop a dwarf has taken", 20.0f, -40.0f, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TornadoEntity& tornado = Strong();
        DynamicEntity* drop = Drop(Near(tornado, c.dx, c.dy));
        drop->SetCollectState(c.collectState);
        OneCatch(tornado);
        EXPECT_EQ(drop->IsCaptured(), c.caught);
        const TornadoPiece* piece = Carrying(tornado, drop);
        EXPECT_EQ(piece != nullptr, c.caught);
        if (piece)
        {
            // The drop lay 40 units above the tornado's point, so its piece starts there plus the
            // catch lift, with one unit of tolerance, and not at the foot of the funnel.
            EXPECT_GE(piece->height, 40.0f + TornadoEntity::kCatchLift - 1.0f) << "from its own height";
        }
        // Destroying the tornado and dropping the fixture's Ref ends it completely. The drop
        // belongs to the world and outlives it, so its captured state can still be read.
        GameObject::Destroy(&tornado);
        tornadoes.clear();
        EXPECT_FALSE(drop->IsCaptured()) << "a tornado that goes lets go";
    }
}

TEST_F(TornadoCatchTest, ADropUnderCoverStaysAndOnlyOneIsCaughtAPass)
{
    TornadoEntity& tornado = Strong();
    // A roof of rock three rows above the first drop's cell.
    const vec2f at = Near(tornado, 20.0f, -40.0f);
    const CellPos under = world.PointToCell(at);
    // The roof stands in the front layer, while the drop's cell and the two cells between get only
    // back walls. The drop therefore lies in an open but enclosed space and not inside a block.
    world.GetCell(under.x, under.y - 3)->front = static_cast<int16_t>(Block("rock").id);
    world.GetCell(under.x, under.y - 2)->back = static_cast<int16_t>(Block("rock").id);
    world.GetCell(under.x, under.y - 1)->back = static_cast<int16_t>(Block("rock").id);
    world.GetCell(under.x, under.y)->back = static_cast<int16_t>(Block("rock").id);
    DynamicEntity* covered = Drop(at);
    DynamicEntity* first = Drop(Near(tornado, -30.0f, -40.0f));
    DynamicEntity* second = Drop(Near(tornado, -40.0f, -40.0f));
    OneCatch(tornado);
    EXPECT_FALSE(covered->IsCaptured()) << "sheltered";
    // Exactly one of the two must be caught, whichever it is, so the test does not depend on the
    // order in which drops are searched.
    EXPECT_NE(first->IsCaptured(), second->IsCaptured()) << "one catch per interval";
    OneCatch(tornado);
    EXPECT_TRUE(first->IsCaptured() && second->IsCaptured()) << "the other one at the next interval";
    EXPECT_FALSE(covered->IsCaptured());
}

TEST_F(TornadoCatchTest, ACarriedDropRisesWithItsPieceAndIsThrownOnTheLeadingSide)
{
    TornadoEntity& tornado = Strong();
    tornado.SetSpeed(60.0f);
    DynamicEntity* drop = Drop(Near(tornado, 20.0f, -40.0f));
    OneCatch(tornado);
    ASSERT_TRUE(drop->IsCaptured());
    float highest = 0.0f;
    // The limit of 600 updates, 30 seconds, only keeps a failure from looping for ever; the
    // assertion after the loop tells a throw from a timeout.
    for (int32_t i = 0; i < 600 && drop->IsCaptured(); ++i)
    {
        // The height is read before the update because the throw removes the piece. What remains
        // at the end is the last height before the throw, at least two thirds of 1200 less 10, or
        // 790.
        if (const TornadoPiece* piece = Carrying(tornado, drop))
            highest = piece->height;
        tornado.Update(0.05f);
    }
    ASSERT_FALSE(drop->IsCaptured()) << "thrown out";
    EXPECT_GE(highest, 2.0f * tornado.GetHeight() / 3.0f - 10.0f) << "from two thirds of the funnel";
    EXPECT_EQ(Carrying(tornado, drop), nullptr);
    EXPECT_EQ(std::fabs(drop->GetVelocity().x), TornadoEntity::kThrowSpeed);
    EXPECT_EQ(drop->GetVelocity().y, TornadoEntity::kThrowLift);
    EXPECT_GT(drop->GetTransform()->GetPosition().y, 0.0f);
}

TEST_F(TornadoCatchTest, ARemoteCopyCatchesAndLetsGoOfWhatTheHostNames)
{
    watertest::NetworkRole client(false);
    TornadoEntity& tornado = Strong();
    DynamicEntity* drop = Drop(Near(tornado, 20.0f, -40.0f));
    // The identifier needs more than 32 bits, so the lookup works only if both halves of the
    // parameter are put together again.
    drop->SetIdentifier(0x1234567890ull);
    OneCatch(tornado);
    EXPECT_FALSE(drop->IsCaptured()) << "a remote copy catches no drop by itself";
    for (int32_t i = 0; i < 50; ++i)
        tornado.Update(0.05f);
    EXPECT_FALSE(drop->IsCaptured());
    // Packs a 64-bit identifier into the two integers of a parameter, low half in a and high half
    // in b. 0x1234567890 becomes 0x34567890 and 0x12.
    auto id = [](uint64_t value) {
        NetParamValue v;
        v.kind = NetParamValue::kIntPair;
        v.a = static_cast<int32_t>(static_cast<uint32_t>(value));
        v.b = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
        return v;
    };
    tornado.ReceiveParam(HashName("NET_PARAM_CATCH_RESOURCE"), id(0x99));
    EXPECT_TRUE(tornado.GetPieces().empty() || !Carrying(tornado, drop)) << "an unknown drop";
    tornado.ReceiveParam(HashName("NET_PARAM_CATCH_RESOURCE"), id(0x1234567890ull));
    EXPECT_TRUE(drop->IsCaptured());
    ASSERT_NE(Carrying(tornado, drop), nullptr);
    // Letting go on the host's word also throws the drop, with the same upward speed as a throw
    // from the top of the funnel.
    tornado.ReceiveParam(HashName("NET_PARAM_CATCH_RESOURCE_FREE"), id(0x1234567890ull));
    EXPECT_FALSE(drop->IsCaptured());
    EXPECT_EQ(Carrying(tornado, drop), nullptr);
    EXPECT_EQ(drop->GetVelocity().y, TornadoEntity::kThrowLift);
}

TEST_F(TornadoCatchTest, TheWaterOfANaturalCellIsTakenButNotUnderCoverOrOfABuiltCell)
{
    struct Case
    {
        const char* what;
        bool roof;
        bool built;
        bool wall;
        bool taken;
    };
    const Case cases[] = {
        {"a natural cell before its wall", false, false, true, true},
        {"water in the open, with neither block nor wall", false, false, false, false},
        {"under a block two rows up", true, false, true, false},
        {"a cell the colony built, without a block", false, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TornadoEntity& tornado = Strong();
        Water& water = Water::For(world);
        const vec2i at = tornado.GetCellPos();
        const CellPos cell{at.x + 1, at.y};
        // The amount of water is in the low five bits, so 0x1F is a full cell. The check below
        // masks the same bits, and any smaller amount means that some was taken.
        world.GetCell(cell.x, cell.y)->water = 0x1F;
        world.GetCell(cell.x, cell.y)->flags = c.built ? 0x0008 : 0;
        world.GetCell(cell.x, cell.y)->back = c.wall ? static_cast<int16_t>(Block("rock").id) : -1;
        world.GetCell(cell.x, cell.y - 2)->front = c.roof ? static_cast<int16_t>(Block("rock").id) : -1;
        // Drops from earlier cases stay in the world, so the count is compared with the one just
        // before the catch and not with zero.
        const size_t drops = world.GetDroppedEntities().size();
        OneCatch(tornado);
        EXPECT_EQ((world.GetCell(cell.x, cell.y)->water & 0x1F) < 0x1F, c.taken);
        ASSERT_EQ(world.GetDroppedEntities().size(), drops + (c.taken ? 1u : 0u));
        if (c.taken)
        {
            const DynamicEntity* drop = world.GetDroppedEntities().back().Get();
            EXPECT_TRUE(drop->IsCaptured()) << "carried as a drop of the water's resource";
            EXPECT_EQ(drop->GetResource(), water.GetWaterResourceIndex());
        }
        // The next tornado stands in the same place and uses the same cell, so water, wall and
        // roof are cleared for the next case.
        world.GetCell(cell.x, cell.y)->water = 0;
        world.GetCell(cell.x, cell.y)->back = -1;
        world.GetCell(cell.x, cell.y - 2)->front = -1;
        GameObject::Destroy(&tornado);
        tornadoes.clear();
    }
}

TEST_F(TornadoCatchTest, ALoadedTornadoFindsTheDropItCarriedAndForgetsOneThatIsGone)
{
    TornadoEntity& tornado = Strong();
    DynamicEntity* kept = Drop(Near(tornado, 20.0f, -40.0f));
    kept->SetIdentifier(0x51);
    DynamicEntity* gone = Drop(Near(tornado, -20.0f, -40.0f));
    gone->SetIdentifier(0x52);
    // One call catches one drop, so two calls are needed before both are carried and go into the
    // record.
    OneCatch(tornado);
    OneCatch(tornado);
    ASSERT_TRUE(kept->IsCaptured() && gone->IsCaptured());
    MemoryByteStream stream;
    tornado.SaveState(stream);
    GameObject::Destroy(&tornado);
    tornadoes.clear();
    ASSERT_FALSE(kept->IsCaptured());
    // The record still names 0x52, which no drop has any longer. The piece must end up without a
    // drop instead of taking another one.
    gone->SetIdentifier(0x99);

    TornadoEntity& loaded = Strong();
    stream.Rewind();
    {
        FileUtils::LoadVersionScope version(SaveVersion::kCurrent);
        ASSERT_TRUE(loaded.LoadState(stream));
    }
    // Loading brings back identities, and after the first update the drop with identifier 0x51 is
    // captured again. The step is short so that the pieces hardly move.
    loaded.Update(0.01f);
    EXPECT_TRUE(kept->IsCaptured());
    EXPECT_NE(Carrying(loaded, kept), nullptr);
    EXPECT_FALSE(gone->IsCaptured()) << "its identity is not found";
    EXPECT_EQ(Carrying(loaded, gone), nullptr);
}

namespace
{
constexpr uint16_t kBuilt = 0x0008;

// Adds block helpers for catches in the cell beside the tornado, where the base radius easily
// reaches. A caught block is gone from its cell and comes back as a dropped resource carried by a
// piece.
class TornadoBlockCatchTest : public TornadoCatchTest
{
protected:
    // The cell beside the tornado's own, on its row.
    CellPos Beside(const TornadoEntity& tornado) const
    {
        const vec2i at = tornado.GetCellPos();
        return CellPos{at.x + 1, at.y};
    }
    int16_t Id(const char* name) { return static_cast<int16_t>(Block(name).id); }
    // The drops a catch made and carries.
    size_t CarriedDrops(const TornadoEntity& tornado) const
    {
        // Loose debris pieces carry no entity and are left out of the count, so it gives only
        // pieces with something real on them.
        size_t count = 0;
        for (const TornadoPiece& piece : tornado.GetPieces())
            count += piece.entity ? 1u : 0u;
        return count;
    }
    int32_t Wood() const { return world.FindResourceIndex(HashString("wood")); }
};

// Adds creatures that are registered as active enemies, which is where a catch takes them from and
// a throw puts them back. The enemy manager is created after the base set-up and released last,
// since it is handed plain pointers to creatures this fixture owns.
class TornadoCreatureCatchTest : public TornadoCatchTest
{
protected:
    void SetUp() override
    {
        TornadoCatchTest::SetUp();
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        // The creatures go first, while tornadoes and enemy manager still exist. A tornado copes
        // with a carried creature that ends; its piece is left empty.
        creatures.clear();
        TornadoCatchTest::TearDown();
        EnemyManager::ReleaseInstance();
    }
    Battle& Creature(const vec2f& at, int32_t type = Combat::kCategoryMonster)
    {
        // Each creature is allocated on its own, so the returned reference survives growth of the
        // list, and so does the pointer given to the enemy manager.
        creatures.push_back(std::make_unique<Battle>(String("test_creature"), &world));
        Battle& creature = *creatures.back();
        const CellPos cell = world.PointToCell(at);
        // Cell and exact point come from the same position, so the two agree from the start.
        creature.SetCell(cell.x, cell.y);
        creature.SetExactPosition(at);
        creature.SetTypeCode(type);
        EnemyManager::Instance()->AddActive(&creature);
        return creature;
    }
    // This overload hides the base fixture's one for drops, as a name declared in a derived class
    // does in C++. Looking up a drop from here needs the base class's name in front.
    static const TornadoPiece* Carrying(const TornadoEntity& tornado, const Battle& creature)
    {
        for (const TornadoPiece& piece : tornado.GetPieces())
            if (piece.GetCreature() == static_cast<const GameObject*>(&creature))
                return &piece;
        return nullptr;
    }
    std::vector<std::unique_ptr<Battle>> creatures;
};
} // namespace

TEST_F(TornadoBlockCatchTest, ABushIsUprootedFromItsOwnLayerAndItsDropsAreCarried)
{
    for (const bool back : {false, true})
    {
        SCOPED_TRACE(back ? "a bush in the back layer" : "a bush in the front layer");
        TornadoEntity& tornado = Strong();
        const CellPos cell = Beside(tornado);
        WorldCell* at = world.GetCell(cell.x, cell.y);
        (back ? at->back : at->front) = Id("bush");
        // The bush was put in one layer only, without the built flag, yet it is taken: plants need
        // no colony flag, unlike the planks of the next test.
        const size_t drops = world.GetDroppedEntities().size();
        OneCatch(tornado);
        EXPECT_EQ(at->front, -1);
        EXPECT_EQ(at->back, -1);
        ASSERT_EQ(world.GetDroppedEntities().size(), drops + 1u) << "one drop for its one drop entry";
        const DynamicEntity* drop = world.GetDroppedEntities().back().Get();
        EXPECT_TRUE(drop->IsCaptured());
        EXPECT_EQ(drop->GetResource(), Wood());
        EXPECT_EQ(CarriedDrops(tornado), 1u);
        // A second catch proves that the cell was really emptied. If the bush were still there,
        // another drop would appear.
        OneCatch(tornado);
        EXPECT_EQ(world.GetDroppedEntities().size(), drops + 1u) << "an uprooted bush gives nothing more";
        GameObject::Destroy(&tornado);
        tornadoes.clear();
    }
}

TEST_F(TornadoBlockCatchTest, TheColonysBlocksAreTakenUnlessTheyResistTheWindOrAreShielded)
{
    struct Case
    {
        const char* what;
        const char* front;
        const char* back;
        uint16_t flags;
        // A block one row up in the same column (built).
        const char* above;
        bool taken;
    };
    // The built flag covers both layers of a cell, so it lets a plank go from the front as well as
    // from the wall. A block above shields only if it resists the wind itself: under the anchor
    // the plank stays, under another plank it does not.
    const Case cases[] = {
        {"a built plank", "plank", nullptr, kBuilt, nullptr, true},
        {"a built plank wall", nullptr, "plank", kBuilt, nullptr, true},
        {"a natural plank", "plank", nullptr, 0, nullptr, false},
        {"a metallic block", "iron", nullptr, kBuilt, nullptr, false},
        {"a built plank under a block that resists", "plank", nullptr, kBuilt, "anchor", false},
        {"a built plank under a built plank", "plank", nullptr, kBuilt, "plank", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TornadoEntity& tornado = Strong();
        const CellPos cell = Beside(tornado);
        WorldCell* at = world.GetCell(cell.x, cell.y);
        // Each case writes both layers and the flags of both cells, with -1 for an empty layer, so
        // nothing depends on what the case before left.
        at->front = c.front ? Id(c.front) : -1;
        at->back = c.back ? Id(c.back) : -1;
        at->flags = c.flags;
        WorldCell* up = world.GetCell(cell.x, cell.y - 1);
        up->front = c.above ? Id(c.above) : -1;
        up->flags = c.above ? kBuilt : 0;
        const size_t drops = world.GetDroppedEntities().size();
        OneCatch(tornado);
        EXPECT_EQ(world.GetDroppedEntities().size(), drops + (c.taken ? 1u : 0u));
        if (c.taken)
        {
            EXPECT_EQ(world.GetDroppedEntities().back()->GetResource(), Wood());
            EXPECT_TRUE(world.GetDroppedEntities().back()->IsCaptured());
            // The upper block goes first; its cell's flags with it.
            const WorldCell* taken = c.above ? up : at;
            // With a plank on top of a plank, the upper cell is the one emptied by this single
            // catch. Losing the built flag as well makes the cell a natural one again.
            EXPECT_EQ(taken->front, -1);
            EXPECT_EQ(taken->back, -1);
            EXPECT_EQ(taken->flags & kBuilt, 0);
        }
        else
        {
            EXPECT_EQ(at->front, c.front ? Id(c.front) : -1);
            EXPECT_EQ(at->back, c.back ? Id(c.back) : -1);
        }
        at->front = at->back = up->front = -1;
        at->flags = up->flags = 0;
        GameObject::Destroy(&tornado);
        tornadoes.clear();
    }
}

TEST_F(TornadoBlockCatchTest, TheFirstBlockTypeOfTheTableHoldsOnFourTimesInFive)
{
    TornadoEntity& tornado = Strong();
    const CellPos cell = Beside(tornado);
    WorldCell* at = world.GetCell(cell.x, cell.y);
    int32_t taken = 0;
    constexpr int32_t kTries = 400;
    for (int32_t i = 0; i < kTries; ++i)
    {
        // The block and its flag are put back before each try, because a successful catch clears
        // both. A try that fails leaves the front layer filled and counts as 0.
        at->front = Id("rock");
        at->flags = kBuilt;
        OneCatch(tornado);
        taken += at->front < 0 ? 1 : 0;
    }
    // One in five of 400 tries is 80 on average, with a standard deviation of 8. The bounds of 40
    // and 120 are five deviations away, so chance alone hardly ever fails the test.
    EXPECT_GT(taken, kTries / 10);
    EXPECT_LT(taken, kTries * 3 / 10);
}

TEST_F(TornadoCreatureCatchTest, ACreatureInTheFunnelIsCaughtCarriedAndThrownOutOnTheLeadingSide)
{
    TornadoEntity& tornado = Strong();
    tornado.SetSpeed(60.0f);
    // Of the three, only the last can be caught: the first stands 400 units away, far beyond the
    // radius of about 90, and the second is of a type the tornado leaves alone. One catch is
    // therefore enough.
    Battle& beside = Creature(Near(tornado, 400.0f, -10.0f));
    Battle& slug = Creature(Near(tornado, 10.0f, -10.0f), Combat::kTypeSlug);
    Battle& creature = Creature(Near(tornado, 20.0f, -10.0f));
    OneCatch(tornado);
    EXPECT_FALSE(beside.IsHeld()) << "outside the funnel";
    EXPECT_FALSE(slug.IsHeld()) << "slugs and toads stay";
    ASSERT_TRUE(creature.IsHeld());
    // While carried, the creature is not in the list of active enemies, and the throw adds it
    // again. Both ends are checked, since a creature missing there afterwards could not be
    // attacked.
    EXPECT_FALSE(EnemyManager::Instance()->Contains(&creature)) << "out of the active enemies";
    const TornadoPiece* piece = Carrying(tornado, creature);
    ASSERT_NE(piece, nullptr);
    EXPECT_GE(piece->height, 10.0f + TornadoEntity::kCatchLift - 1.0f) << "from its own height";
    float highest = 0.0f;
    float lowestY = creature.GetExactPosition().y;
    bool seenHidden = false, seenFull = false;
    for (int32_t i = 0; i < 600 && creature.IsHeld(); ++i)
    {
        tornado.Update(0.05f);
        // The piece is looked up after the update, so its angle is the one the creature's colour
        // was just set from. After the throw there is no piece and the checks are skipped.
        if (const TornadoPiece* carried = Carrying(tornado, creature))
        {
            highest = carried->height;
            EXPECT_FALSE(creature.Collides() || creature.HasGravity() || creature.Walks());
            // Drawn white, unseen behind the funnel and fading in and out at its sides.
            const float a = carried->angle;
            // From 0 to 180 degrees the creature is behind the funnel and hidden. It fades in up
            // to 210, is full up to 330 and fades out up to 360: 195 and 345 degrees both give
            // 0.5, an alpha of about 127.
            const float visibility = a <= 180.0f  ? 0.0f
                                     : a > 330.0f ? 1.0f - (a - 330.0f) / 30.0f
                                     : a < 210.0f ? (a - 180.0f) / 30.0f
                                                  : 1.0f;
            const Color4i* colour = creature.GetColor();
            EXPECT_EQ(colour->r, 255);
            EXPECT_EQ(colour->b, 255);
            EXPECT_NEAR(colour->a, visibility * 255.0f, 1.0f) << "at " << a << " degrees";
            seenHidden = seenHidden || colour->a == 0;
            seenFull = seenFull || colour->a == 255;
        }
        // Smaller y is higher up, so the minimum over all updates is the highest point reached. It
        // must lie more than 300 units above the tornado's point, which shows that the creature
        // moved with its piece.
        lowestY = std::min(lowestY, creature.GetExactPosition().y);
    }
    ASSERT_FALSE(creature.IsHeld()) << "thrown out";
    EXPECT_GE(highest, 2.0f * tornado.GetHeight() / 3.0f - 10.0f) << "from two thirds of the funnel";
    EXPECT_LT(lowestY, tornado.GetTransform()->GetPosition().y - 300.0f) << "it went up the funnel";
    EXPECT_EQ(Carrying(tornado, creature), nullptr);
    EXPECT_EQ(std::fabs(creature.GetVelocity().x), TornadoEntity::kThrowSpeed);
    EXPECT_EQ(creature.GetVelocity().y, TornadoEntity::kThrowLift);
    // Everything switched off while it was carried has to be on again, or the thrown creature
    // would hang in the air or be unable to walk.
    EXPECT_TRUE(creature.Collides() && creature.HasGravity() && creature.Walks());
    EXPECT_EQ(creature.GetRotation(), 0.0f);
    EXPECT_TRUE(seenHidden && seenFull) << "it went round the funnel";
    EXPECT_EQ(creature.GetColor()->a, 255) << "drawn in full again";
    EXPECT_TRUE(EnemyManager::Instance()->Contains(&creature)) << "back among the attackable objects";
}

TEST_F(TornadoCreatureCatchTest, ATornadoThatGoesLetsGoAndALoadedOneFindsItsCreatureAgain)
{
    TornadoEntity& tornado = Strong();
    Battle& creature = Creature(Near(tornado, 20.0f, -10.0f));
    // The network id is what identifies the creature across saving and loading, so it has to be
    // set before the record is written.
    creature.SetNetworkId(0x77);
    OneCatch(tornado);
    ASSERT_TRUE(creature.IsHeld());
    MemoryByteStream stream;
    tornado.SaveState(stream);
    // Alpha 0 is what a creature has behind the funnel. Setting it by hand puts the release at the
    // worst moment, without turning the piece there first.
    creature.SetColor(Color4i(255, 255, 255, 0));
    GameObject::Destroy(&tornado);
    tornadoes.clear();
    EXPECT_FALSE(creature.IsHeld());
    EXPECT_EQ(creature.GetColor()->a, 255) << "let go behind the funnel, it is seen again";
    EXPECT_TRUE(EnemyManager::Instance()->Contains(&creature));

    TornadoEntity& loaded = Strong();
    stream.Rewind();
    {
        FileUtils::LoadVersionScope version(SaveVersion::kCurrent);
        ASSERT_TRUE(loaded.LoadState(stream));
    }
    // Being held again is checked after an update, as for drops. The creature is the same object
    // as before, since only the tornado was destroyed and loaded anew.
    loaded.Update(0.01f);
    EXPECT_TRUE(creature.IsHeld());
    EXPECT_NE(Carrying(loaded, creature), nullptr);
    // A creature that ends while carried leaves its piece empty.
    creatures.clear();
    // The tornado must get through an update with the creature gone, and no piece may still lead
    // to the freed object.
    loaded.Update(0.01f);
    for (const TornadoPiece& piece : loaded.GetPieces())
        EXPECT_EQ(piece.GetCreature(), nullptr);
}
