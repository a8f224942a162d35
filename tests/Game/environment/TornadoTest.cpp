// The tornado: its funnel's radius and the cells it covers, its first heading, the debris that
// rises, fades at the top and all fades once its life is over, its end, its turn at the land's
// edges, a remote copy's life, and its record.
#include "Source/Game/environment/EnvironmentRecordVersions.h"
#include "Source/Game/environment/TornadoEntity.h"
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
    void TearDown() override
    {
        tornadoes.clear();
        manager.reset();
        WeatherWorldTest::TearDown();
    }
    TornadoEntity& Make(const vec2i& cell)
    {
        auto* tornado = new TornadoEntity();
        tornadoes.emplace_back(tornado);
        tornado->SetCellXY(cell.x, cell.y);
        return *tornado;
    }

    std::unique_ptr<GameObjectManager> manager;
    std::vector<Ref<TornadoEntity>> tornadoes;
};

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
    tornado.SetFunnel(20.0f * cell, 2.0f * cell);
    tornado.SetStrength(1.0f);
    struct Case
    {
        const char* what;
        vec2i cell;
        bool covered;
    };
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
        EXPECT_EQ(TornadoEntity::FindAt(c.cell) == &tornado, c.covered) << c.what;
    }
    EXPECT_EQ(FindNearestTornado(vec2i(10, 10)), &tornado);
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
    for (const Case& c : {Case{40, 60.0f}, Case{160, -60.0f}, Case{100, 0.0f}})
    {
        TornadoEntity& tornado = Make(vec2i(c.column, 29));
        tornado.OnFirstUpdate(0.0f);
        EXPECT_EQ(tornado.GetSpeed(), c.speed) << c.column;
    }
    // Within 20 columns of the edge it turns back.
    TornadoEntity& edge = Make(vec2i(185, 29));
    edge.OnFirstUpdate(0.0f);
    edge.SetSpeed(60.0f);
    edge.Update(0.01f);
    EXPECT_EQ(edge.GetSpeed(), -60.0f);
}

TEST_F(TornadoTest, DebrisRisesFadesAtTheTopAndAllFadesOnceLifeIsOver)
{
    TornadoEntity& tornado = Make(vec2i(100, 29));
    tornado.SetFunnel(10000.0f, 60.0f);
    for (int32_t i = 0; i < 59; ++i)
        tornado.AddPiece();
    // One update while it lasts counts 60 live pieces (it adds one more).
    tornado.Update(0.01f);
    EXPECT_EQ(tornado.GetLivePieces(), 60);
    tornado.lifetime = 0.0f;
    tornado.Update(0.01f);
    EXPECT_EQ(tornado.GetLivePieces(), 60) << "none is at the top, and more than 50 were live";
    tornado.Update(0.01f);
    EXPECT_EQ(tornado.GetLivePieces(), 60);

    // Pieces that reach the top fade; once fewer than 50 are live, all fade and then go.
    TornadoEntity& low = Make(vec2i(100, 29));
    low.SetFunnel(40.0f, 60.0f);
    for (int32_t i = 0; i < 59; ++i)
        low.AddPiece();
    low.Update(0.01f);
    low.lifetime = 0.0f;
    for (int32_t i = 0; i < 8 && !low.IsDestroyed(); ++i)
        low.Update(0.5f);
    EXPECT_TRUE(low.GetPieces().empty());
    EXPECT_TRUE(low.IsDestroyed()) << "no life and no piece left";
}

TEST_F(TornadoTest, ALiveTornadoAddsPiecesAndGrowsStronger)
{
    TornadoEntity& tornado = Make(vec2i(100, 29));
    tornado.lifetime = 100.0f;
    for (int32_t i = 0; i < 20; ++i)
        tornado.Update(0.05f);
    EXPECT_GE(tornado.GetPieces().size(), 19u);
    EXPECT_NEAR(tornado.GetStrength(), 0.04f, 1e-3f);
    EXPECT_NEAR(tornado.lifetime, 99.0f, 1e-3f);
    for (const TornadoPiece& piece : tornado.GetPieces())
    {
        EXPECT_GE(piece.angle, 0.0f);
        EXPECT_LT(piece.angle, 360.0f);
        EXPECT_EQ(piece.y, -piece.height);
    }
}

TEST_F(TornadoTest, ARemoteCopysLifeIsTheHosts)
{
    watertest::NetworkRole client(false);
    TornadoEntity& tornado = Make(vec2i(100, 29));
    tornado.lifetime = 5.0f;
    tornado.Update(1.0f);
    EXPECT_EQ(tornado.lifetime, 5.0f);
    NetParamValue finish;
    finish.kind = NetParamValue::kBool;
    finish.a = 1;
    tornado.ReceiveParam(HashName("NET_PARAM_FINISH"), finish);
    EXPECT_EQ(tornado.lifetime, 0.0f) << "the host's end";
}

TEST_F(TornadoTest, TheHostsEndIsMarkedForThePlayers)
{
    TornadoEntity& tornado = Make(vec2i(100, 29));
    tornado.lifetime = 0.5f;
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
    tornado.Update(0.1f);
    MemoryByteStream stream;
    tornado.SaveState(stream);

    TornadoEntity& loaded = Make(vec2i(100, 29));
    stream.Rewind();
    {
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
    const size_t countAt = 6 * 4;
    bytes[countAt] = 0xFF;
    bytes[countAt + 1] = 0xFF;
    bytes[countAt + 2] = 0x00;
    MemoryByteStream bad(bytes);
    TornadoEntity& refused = Make(vec2i(100, 29));
    FileUtils::LoadVersionScope version(SaveVersion::kCurrent);
    EXPECT_FALSE(refused.LoadState(bad));
    EXPECT_TRUE(refused.GetPieces().empty());
}
} // namespace
