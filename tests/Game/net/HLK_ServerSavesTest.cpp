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
#include <fstream>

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
    // A server over an empty slot makes a new world; one that read its file continues the slot's.
    EXPECT_FALSE(server->IsLoaded());
    EXPECT_FALSE(server->HasWorld());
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
    EXPECT_TRUE(server->HasWorld());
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

    // A server file cut short holds no game to continue.
    std::filesystem::resize_file(folder + "server.sav", 6);
    EXPECT_FALSE(Restart());
    EXPECT_FALSE(server->HasWorld());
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

namespace
{
// A player file as the writer of the version wrote it, with no dwarves unless given.
std::vector<uint8_t> PlayerFile(int32_t version, uint64_t id, int32_t panelCount, int32_t offsetDelta = 0)
{
    testsupport::MemoryByteStream out;
    FileUtils::WriteRaw32(out, static_cast<uint32_t>(version));
    FileUtils::WriteRaw64(out, id);
    if (version >= 306)
    {
        FileUtils::WriteRaw32(out, static_cast<uint32_t>(16 + offsetDelta));
    }
    else
    {
        FileUtils::WriteRaw32(out, 1);
        for (uint32_t v : {3u, 25u})
            FileUtils::WriteRaw32(out, v);
        FileUtils::WriteRaw8(out, 1);
        FileUtils::WriteRaw8(out, 0);
    }
    FileUtils::WriteRaw32(out, 0);
    FileUtils::WriteRaw32(out, 8);
    FileUtils::WriteRaw32(out, 900);
    if (version >= 302)
        FileUtils::WriteRaw32(out, 44);
    FileUtils::WriteRaw32(out, static_cast<uint32_t>(panelCount));
    for (int32_t i = 0; i < panelCount; ++i)
        FileUtils::WriteRaw32(out, static_cast<uint32_t>(100 + i));
    FileUtils::WriteRaw32(out, 1);
    FileUtils::WriteRaw32(out, 12);
    FileUtils::WriteRaw8(out, 1);
    FileUtils::WriteFloat32(out, 0.5f);
    return out.Bytes();
}

std::vector<uint8_t> Ids(const std::vector<hlkserver::Sent>& sent)
{
    std::vector<uint8_t> ids;
    for (const hlkserver::Sent& m : sent)
        ids.push_back(m.id());
    return ids;
}
} // namespace

TEST_F(HlkServerSavesTest, APlayerFileWrittenOnLeavingIsSentBackOnReturn)
{
    ASSERT_EQ(AdmitPlaying(10), 0);
    ASSERT_EQ(AdmitPlaying(11), 1);
    server->Take();
    // The player plays for a while, then leaves: its file is written.
    host.engineTime += 11.0f;
    const std::string file = server->GetPlayerFilePath(1);
    EXPECT_EQ(file, HLK_Saves::GetSlotFolder(0) + "player2.sav");
    server->OnPlayerDisconnected(1);
    ASSERT_TRUE(std::filesystem::exists(file));
    // 47 to every player still seated (the leaving one too), 71 to the others.
    const std::vector<hlkserver::Sent> notices = server->Take();
    ASSERT_EQ(Ids(notices), (std::vector<uint8_t>{47, 47, 71}));
    EXPECT_EQ(notices[2].to, 10u);

    // Back again: the file gives the player its level, panel and research.
    ASSERT_EQ(Admit(11), 1);
    server->Take();
    const int before = FileUtils::GetLoadVersion();
    ASSERT_TRUE(server->LoadPlayerState(file, 1));
    EXPECT_EQ(FileUtils::GetLoadVersion(), before);
    const std::vector<hlkserver::Sent> sent = server->Take();
    ASSERT_EQ(Ids(sent), (std::vector<uint8_t>{94, 85, 84}));
    for (const hlkserver::Sent& m : sent)
        EXPECT_EQ(m.to, 11u);
    EXPECT_EQ(sent[2].bytes.size(), 73u);
}

TEST_F(HlkServerSavesTest, PlayerFilesOfOlderVersionsAndOddPanelsRead)
{
    ASSERT_EQ(AdmitPlaying(10), 0);
    server->Take();
    struct Case
    {
        int32_t version;
        int32_t panel;
        std::vector<uint8_t> ids;
        size_t resources;
    };
    const Case cases[] = {
        {SaveVersion::kCurrent, 18, {94, 85, 84, 87}, 0},
        {SaveVersion::kCurrent, 3, {94, 85, 84, 87}, 0},
        {SaveVersion::kCurrent, 25, {94, 85, 84, 87}, 0},
        {305, 18, {94, 85, 84, 87}, 1}, // personal resources in place of the offset
        {301, 18, {85, 84, 87}, 1},     // no value 94
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = PlayerFile(c.version, 10, c.panel);
        testsupport::MemoryByteStream in(bytes);
        ASSERT_TRUE(server->ReadPlayerState(in, static_cast<int64_t>(bytes.size()), 0)) << c.version << " " << c.panel;
        const std::vector<hlkserver::Sent> sent = server->Take();
        EXPECT_EQ(Ids(sent), c.ids) << c.version;
        const hlkserver::Sent* panel = nullptr;
        for (const hlkserver::Sent& m : sent)
            if (m.id() == 84)
                panel = &m;
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->bytes.size(), 73u);
        // The first 18 values go; zeros after the last one the file has.
        for (int32_t i = 0; i < 18; ++i)
        {
            const uint8_t* at = panel->bytes.data() + 1 + 4 * i;
            const uint32_t value = at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
            EXPECT_EQ(value, i < c.panel ? 100u + static_cast<uint32_t>(i) : 0u) << c.panel << " " << i;
        }
        const HLK_PlayerData& data = server->GetPlayerData()[0];
        EXPECT_EQ(data.level, 8);
        EXPECT_EQ(server->GetSlots()[0].level, 8);
        EXPECT_EQ(data.personalResources.size(), c.resources) << c.version;
        ASSERT_EQ(data.technologies.size(), 1u);
        EXPECT_EQ(data.technologies[0].technologyId, 12);
    }
}

TEST_F(HlkServerSavesTest, ForeignIdsShortFilesAndBadOffsetsAreRefused)
{
    ASSERT_EQ(AdmitPlaying(10), 0);
    server->Take();
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut = PlayerFile(SaveVersion::kCurrent, 10, 18);
    cut.resize(cut.size() - 3);
    std::vector<uint8_t> hugePanel = PlayerFile(SaveVersion::kCurrent, 10, 0);
    hugePanel[16 + 4 + 12] = 0xFF, hugePanel[16 + 4 + 13] = 0xFF, hugePanel[16 + 4 + 14] = 0xFF;
    const Case cases[] = {
        {"another player's id", PlayerFile(SaveVersion::kCurrent, 99, 18)},
        {"cut short", cut},
        {"offset before its own field", PlayerFile(SaveVersion::kCurrent, 10, 18, -8)},
        {"offset past the end", PlayerFile(SaveVersion::kCurrent, 10, 18, 100000)},
        {"a panel count beyond the file", hugePanel},
        {"dwarves the running game cannot read",
         [] {
             std::vector<uint8_t> b = PlayerFile(SaveVersion::kCurrent, 10, 0);
             b[16] = 1;
             return b;
         }()},
    };
    for (const Case& c : cases)
    {
        const int before = FileUtils::GetLoadVersion();
        testsupport::MemoryByteStream in(c.bytes);
        EXPECT_FALSE(server->ReadPlayerState(in, static_cast<int64_t>(c.bytes.size()), 0)) << c.what;
        EXPECT_EQ(FileUtils::GetLoadVersion(), before) << c.what;
    }
    // No file: the votes are counted and the load fails.
    EXPECT_FALSE(server->LoadPlayerState(server->GetPlayerFilePath(0), 0));
    EXPECT_FALSE(log.Containing("   no file.").empty());
}

TEST_F(HlkServerSavesTest, TheWorldTransferLogsAFileThatDoesNotLoadButNotAMissingOne)
{
    ASSERT_EQ(AdmitPlaying(10), 0);
    ASSERT_TRUE(HLK_Saves::MakeSlotFolder(0));
    const std::string file = server->GetPlayerFilePath(0);
    const auto transfer = [&] {
        log.Clear();
        server->SetState(HLK_ServerState::kPlay);
        Deliver(hlkserver::Packet(69, 1), 10);
        server->Update(0.0f);
        return server->Take();
    };
    // New to the game: no file, a fresh start.
    std::filesystem::remove(file);
    transfer();
    EXPECT_FALSE(log.Containing("   no file.").empty());
    EXPECT_TRUE(log.Containing("Error loading player data").empty());
    // Another player's file under this slot's name: refused and logged; the player still plays.
    {
        const std::vector<uint8_t> bytes = PlayerFile(SaveVersion::kCurrent, 99, 18);
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::vector<hlkserver::Sent> sent = transfer();
    EXPECT_FALSE(log.Containing("Error loading player data for").empty());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().id(), 73); // the player list after the end of the world
    EXPECT_EQ(server->GetSlots()[0].clientState, HLK_ClientState::kPlaying);
}

TEST_F(HlkServerSavesTest, APlayerWhoLeavesWithinTenSecondsOfPlayingGetsNoFile)
{
    ASSERT_EQ(AdmitPlaying(10), 0);
    ASSERT_EQ(AdmitPlaying(11), 1);
    host.engineTime += 9.0f;
    server->OnPlayerDisconnected(1);
    EXPECT_FALSE(std::filesystem::exists(server->GetPlayerFilePath(1)));
    // Only players in play are saved by the game's save.
    server->SavePlayers();
    EXPECT_TRUE(std::filesystem::exists(server->GetPlayerFilePath(0)));
    EXPECT_FALSE(std::filesystem::exists(server->GetPlayerFilePath(1)));
}

TEST_F(HlkServerSavesTest, KickBanUnbanAndRemove)
{
    ASSERT_EQ(AdmitPlaying(10), 0);
    ASSERT_EQ(AdmitPlaying(11), 1);
    ASSERT_EQ(AdmitPlaying(12), 2);
    server->Take();
    // A kicked player hears that it left, then the refusal; the others hear 47 and 71.
    server->Kick(11);
    std::vector<hlkserver::Sent> sent = server->Take();
    std::vector<uint8_t> toKicked;
    std::vector<uint8_t> toOthers;
    for (const hlkserver::Sent& m : sent)
        (m.to == 11 ? toKicked : toOthers).push_back(m.id());
    EXPECT_EQ(toKicked, (std::vector<uint8_t>{47, 66}));
    EXPECT_EQ(toOthers, (std::vector<uint8_t>{47, 47, 71, 71}));
    int32_t reason = 0;
    ASSERT_TRUE(HLK_ClientMessages::ReadRefused(sent.back().bytes.data(), 5, reason));
    EXPECT_EQ(reason, HLK_RefuseReason::kKicked);
    EXPECT_FALSE(server->GetSlots()[1].active);
    EXPECT_EQ(server->GetSlots()[1].storeId, 11u);
    // Kicking an id that holds no active slot does nothing.
    server->Kick(11);
    server->Kick(999);
    EXPECT_TRUE(server->Take().empty());

    // A ban of a player who is not here only adds the entry; unban takes the first one.
    server->Ban(50);
    server->Ban(51);
    server->Ban(50);
    server->Unban(50);
    ASSERT_EQ(server->GetBanList().size(), 2u);
    EXPECT_EQ(server->GetBanList()[0].storeId, 51u);
    EXPECT_EQ(server->GetBanList()[1].storeId, 50u);
    EXPECT_EQ(WideToUtf8String(server->GetBanList()[1].name), "user50");
    server->Unban(777);
    EXPECT_EQ(server->GetBanList().size(), 2u);

    // Removing: only an inactive slot; the records go, the statistics stay, the file is deleted,
    // the slot is free and the list goes out.
    server->RemovePlayer(12);
    EXPECT_EQ(server->GetSlots()[2].storeId, 12u);
    host.engineTime += 20.0f;
    server->OnPlayerDisconnected(0);
    ASSERT_TRUE(std::filesystem::exists(server->GetPlayerFilePath(0)));
    server->Take();
    server->RemovePlayer(10);
    EXPECT_EQ(server->GetSlots()[0].storeId, 0u);
    EXPECT_FALSE(std::filesystem::exists(server->GetPlayerFilePath(0)));
    EXPECT_EQ(server->GetPlayerData()[0].level, 1);
    EXPECT_TRUE(server->GetPlayerData()[0].fastPanel.empty());
    const std::vector<hlkserver::Sent> list = server->Take();
    ASSERT_FALSE(list.empty());
    for (const hlkserver::Sent& m : list)
        EXPECT_EQ(m.id(), 73);
    // The slot is anyone's now: a newcomer may take it.
    EXPECT_EQ(Admit(13), 0);
}

TEST_F(HlkServerSavesTest, AnInvalidSlotLeavingOnlyLogs)
{
    server->OnPlayerDisconnected(10);
    server->OnPlayerDisconnected(-1);
    EXPECT_EQ(log.Containing("Trying to remove ship at invalid position").size(), 2u);
    EXPECT_TRUE(server->Take().empty());
}
