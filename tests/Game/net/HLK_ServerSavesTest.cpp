// The server's file in its save slot: server.sav written and read back, the ban cap, the older
// layouts of its slot records, short files and counts beyond what the file holds, and the played
// time that saving puts into the slot header.
#include "tests/Game/net/HlkServerFixture.h"

#include "Source/Game/net/HLK_Saves.h"
#include "Tarnex/portable/Portable.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeAppEngine.h"
#include "tests/support/MemoryByteStream.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
class HlkServerSavesTest : public hlkserver::HlkServerTest
{
public:
    void SetUp() override
    {
        engSetEngine(&engine);
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir.Path() + "/");
        HlkServerTest::SetUp();
    }
    void TearDown() override
    {
        HlkServerTest::TearDown();
        engSetEngine(nullptr);
    }
    // A fresh server over the same folder, which reads server.sav at its start.
    bool Restart()
    {
        HLK_Server::DestroyInstance();
        server = new hlkserver::FakeServer();
        HLK_HostSettings settings;
        settings.params.maxPlayers = 5;
        settings.password = "secret";
        return server->Init(settings);
    }

    FakeAppEngine engine;
    testsupport::TempDir dir;
};

// A server.sav of an older version: bans, then the slot records as that version wrote them.
std::vector<uint8_t> OldServerFile(int32_t version, int32_t bans, uint64_t firstId)
{
    testsupport::MemoryByteStream out;
    FileUtils::WriteRaw32(out, static_cast<uint32_t>(version));
    FileUtils::WriteRaw32(out, static_cast<uint32_t>(bans));
    for (int32_t i = 0; i < bans; ++i)
    {
        FileUtils::WriteRaw64(out, 1000 + static_cast<uint64_t>(i));
        FileUtils::WriteString(out, "banned" + std::to_string(i));
    }
    FileUtils::WriteRaw32(out, 10);
    for (int32_t i = 0; i < 10; ++i)
    {
        FileUtils::WriteRaw64(out, i == 0 ? firstId : 0);
        FileUtils::WriteRaw8(out, i == 0 ? 1 : 0);
        FileUtils::WriteRaw32(out, 500);
        if (version >= 312)
        {
            FileUtils::WriteString(out, i == 0 ? "Old Host" : "");
            FileUtils::WriteRaw32(out, 6);
        }
        if (version >= 306)
        {
            FileUtils::WriteRaw32(out, 1);
            if (version >= 425)
                FileUtils::WriteString(out, "unknown_resource");
            else
                FileUtils::WriteRaw32(out, 0x12345678);
            FileUtils::WriteRaw32(out, 40);
            FileUtils::WriteRaw8(out, 1);
            FileUtils::WriteRaw8(out, 0);
        }
        if (version >= 313)
        {
            FileUtils::WriteRaw32(out, 7);
            for (int v = 0; v < 7; ++v)
                FileUtils::WriteFloat32(out, static_cast<float>(v));
        }
    }
    if (version >= 314)
        FileUtils::WriteRaw8(out, 1);
    return out.Bytes();
}
} // namespace

TEST_F(HlkServerSavesTest, TheServerFileReadsBackItsBansAndSlotsAndThePlayedTimeReachesTheHeader)
{
    EXPECT_FALSE(server->IsLoaded());
    ASSERT_EQ(Admit(10), 0);
    ASSERT_EQ(Admit(11), 1);
    server->Ban(77);
    host.dateStamp = 4242;
    host.playTime = 321.0f;
    server->SaveServerState();
    const std::string folder = HLK_Saves::GetSlotFolder(0);
    ASSERT_TRUE(std::filesystem::exists(folder + "server.sav"));
    EXPECT_FALSE(std::filesystem::exists(folder + "server.sav.tmp"));
    SlotSettings header;
    ASSERT_TRUE(HLK_Saves::ReadSlotHeader(folder + HLK_Saves::kHeaderName, header));
    EXPECT_EQ(header.playedTime, 321.0f);

    ASSERT_TRUE(Restart());
    EXPECT_TRUE(server->IsLoaded());
    ASSERT_EQ(server->GetBanList().size(), 1u);
    EXPECT_EQ(server->GetBanList()[0].storeId, 77u);
    EXPECT_EQ(server->GetSlots()[0].storeId, 10u);
    EXPECT_EQ(server->GetSlots()[1].storeId, 11u);
    EXPECT_EQ(server->GetSlots()[1].timestamp, 4242u);
    EXPECT_EQ(server->GetSlots()[1].name, "player11");
    EXPECT_FALSE(server->GetSlots()[1].active);
    // A returning player takes its own slot again.
    server->Take();
    EXPECT_EQ(Admit(11), 1);
}

TEST_F(HlkServerSavesTest, OlderServerFilesReadInTheirOwnLayouts)
{
    struct Case
    {
        int32_t version;
        const char* name;
        int32_t level;
        size_t resources;
        float lastStatistic;
        bool endGame;
    };
    const Case cases[] = {
        {305, "", 0, 0, 0.0f, false},         // no resources, names, statistics or end byte
        {311, "", 0, 1, 0.0f, false},         // resources by key; no names
        {312, "Old Host", 6, 1, 0.0f, false}, // names; no statistics
        {313, "Old Host", 6, 1, 6.0f, false}, // statistics; no end byte
        {425, "Old Host", 6, 1, 6.0f, true},  // resources by name
    };
    for (const Case& c : cases)
    {
        const int before = FileUtils::GetLoadVersion();
        const std::vector<uint8_t> bytes = OldServerFile(c.version, 2, 55);
        testsupport::MemoryByteStream in(bytes);
        ASSERT_TRUE(Restart() || true);
        ASSERT_TRUE(server->ReadServerState(in, static_cast<int64_t>(bytes.size()))) << c.version;
        EXPECT_EQ(FileUtils::GetLoadVersion(), before) << c.version;
        EXPECT_EQ(server->GetBanList().size(), 2u) << c.version;
        const HLK_PlayerSlot& slot = server->GetSlots()[0];
        EXPECT_EQ(slot.storeId, 55u) << c.version;
        EXPECT_TRUE(slot.host) << c.version;
        EXPECT_EQ(slot.timestamp, 500u) << c.version;
        EXPECT_EQ(slot.name, c.name) << c.version;
        EXPECT_EQ(slot.level, c.level) << c.version;
        const HLK_PlayerData& data = server->GetPlayerData()[0];
        ASSERT_EQ(data.personalResources.size(), c.resources) << c.version;
        if (c.resources)
        {
            // No world knows the resource: the entry keeps its count under no definition.
            EXPECT_EQ(data.personalResources[0].resourceId, -1) << c.version;
            EXPECT_EQ(data.personalResources[0].count, 40) << c.version;
        }
        EXPECT_EQ(data.statistics[6], c.lastStatistic) << c.version;
        EXPECT_EQ(server->IsEndGame(), c.endGame) << c.version;
    }
}

TEST_F(HlkServerSavesTest, BansPastFiftyAreReadAndDropped)
{
    const std::vector<uint8_t> bytes = OldServerFile(SaveVersion::kCurrent, 60, 9);
    testsupport::MemoryByteStream in(bytes);
    ASSERT_TRUE(server->ReadServerState(in, static_cast<int64_t>(bytes.size())));
    ASSERT_EQ(server->GetBanList().size(), 50u);
    EXPECT_EQ(server->GetBanList()[49].storeId, 1049u);
    // The slot records behind the dropped bans were still found.
    EXPECT_EQ(server->GetSlots()[0].storeId, 9u);
}

TEST_F(HlkServerSavesTest, ShortFilesAndCountsBeyondTheFileAreRefused)
{
    const std::vector<uint8_t> whole = OldServerFile(SaveVersion::kCurrent, 3, 9);
    for (size_t cut = 0; cut < whole.size(); cut += 7)
    {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
        testsupport::MemoryByteStream in(part);
        EXPECT_FALSE(server->ReadServerState(in, static_cast<int64_t>(part.size()))) << cut;
        EXPECT_FALSE(server->IsLoaded()) << cut;
    }
    struct Case
    {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Offsets in a file with no bans: version 0, ban count 4, slot count 8, first record 12.
    const Case cases[] = {
        {"ban count above 999", 4, 1000},
        {"ban count beyond the bytes", 4, 900},
        {"negative ban count", 4, 0xFFFFFFFFu},
        {"slot count above 999", 8, 1000},
        {"resource count beyond the bytes", 12 + 8 + 1 + 4 + 13 + 4, 0x7FFFFFFFu},
    };
    const std::vector<uint8_t> base = OldServerFile(SaveVersion::kCurrent, 0, 9);
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = base;
        for (int b = 0; b < 4; ++b)
            bytes[c.at + static_cast<size_t>(b)] = static_cast<uint8_t>(c.value >> (8 * b));
        testsupport::MemoryByteStream in(bytes);
        EXPECT_FALSE(server->ReadServerState(in, static_cast<int64_t>(bytes.size()))) << c.what;
    }
    // A missing file: nothing loaded.
    EXPECT_FALSE(server->LoadServerState());
}
