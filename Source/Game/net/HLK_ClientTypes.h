// The light types of the second network layer's client: the game settings a server sends, a
// player of the player list, the client's states and the message ids the client speaks.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The settings of a game: 64 bytes on the wire (message 13, the event of a new server), sixteen
// little-endian 32-bit words.
struct ServerInfo
{
    static constexpr uint32_t kSize = 64;
    int32_t gameId = 0;
    int32_t gameId2 = 0;
    // 0 survival, 1 creative.
    int32_t gameType = 0;
    int32_t planet = 0;
    int32_t maxPlayers = 4;
    int32_t technologyMode = 1;
    int32_t difficulty = 1;
    int32_t maxDwarfs = 10;
    int32_t respawnTime = 60;
    int32_t personalResources = 50;
    int32_t manaCount = 100;
    int32_t manaReduction = 0;
    uint8_t unlimitedResources = 0;
    // Bytes 49-51 and 52-63: what the server side defines, carried unchanged.
    std::array<uint8_t, 3> pad{};
    std::array<uint8_t, 12> further{};

    void Write(uint8_t* out) const;
    static ServerInfo Read(const uint8_t* in);
    // The host's days between monster waves: the first four bytes after the padding, where the
    // host page writes its choice (little-endian).
    int32_t WaveFrequency() const
    {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(further[i]) << (8 * i);
        return static_cast<int32_t>(value);
    }
    // Bytes 0-7: the game's entry of the recent-game list.
    uint64_t RecentGameKey() const
    {
        return static_cast<uint32_t>(gameId) | static_cast<uint64_t>(static_cast<uint32_t>(gameId2)) << 32;
    }
};

// One player of the player list, from message 73.
struct PlayerInfo
{
    uint64_t storeId = 0;
    int32_t slot = 0;
    uint8_t value = 0;
    bool active = false;
    std::string name;
    int32_t value2 = 0;
};

namespace HLK_ClientState
{
constexpr int32_t kUnknown = 0;
constexpr int32_t kIdle = 1;
constexpr int32_t kStartingServer = 2;
constexpr int32_t kConnecting = 3;
constexpr int32_t kConnectionFailure = 4;
constexpr int32_t kStartGameServer = 5;
constexpr int32_t kConnected = 6;
constexpr int32_t kPlaying = 7;
constexpr int32_t kJoinsToInvite = 8;
// The state's name in the log; "Unknown" for a number outside 0-8.
const char* Name(int32_t state);
} // namespace HLK_ClientState

// The connection status.
namespace HLK_Connection
{
constexpr int32_t kNone = 0;
constexpr int32_t kRequestSent = 1;
constexpr int32_t kJoined = 2;
} // namespace HLK_Connection

// The ids the client reads and builds (the id table of NetMessages.cpp gives their lengths).
namespace HLK_MessageId
{
constexpr uint8_t kServerInfo = 2;
constexpr uint8_t kChat = 4;
constexpr uint8_t kWorldCells = 7;
constexpr uint8_t kBlockNames = 8;
constexpr uint8_t kBackgroundCells = 9;
constexpr uint8_t kBackgroundRegions = 10;
constexpr uint8_t kSettings = 13;
constexpr uint8_t kWorldState = 14;
constexpr uint8_t kPing = 17;
constexpr uint8_t kClock = 18;
constexpr uint8_t kCellFlags = 26;
constexpr uint8_t kPlayerView = 44;
constexpr uint8_t kOwnColour = 45;
constexpr uint8_t kPlayerLeft = 47;
constexpr uint8_t kHello = 64;
constexpr uint8_t kConnectRequest = 65;
constexpr uint8_t kRefused = 66;
constexpr uint8_t kLeave = 67;
constexpr uint8_t kGranted = 68;
constexpr uint8_t kReady = 69;
constexpr uint8_t kClientState = 70;
constexpr uint8_t kPlayerEvent = 71;
constexpr uint8_t kServerClosed = 72;
constexpr uint8_t kPlayerRecord = 73;
constexpr uint8_t kReturningDwarf = 78;
constexpr uint8_t kWorldComplete = 79;
constexpr uint8_t kPingRequest = 90;
constexpr uint8_t kPingTime = 91;
constexpr uint8_t kPortalCell = 96;
constexpr uint8_t kStatistic = 97;
constexpr uint8_t kEndStatistics = 98;
constexpr uint8_t kDwarfTargetAction = 101;
constexpr uint8_t kTreeId = 103;
} // namespace HLK_MessageId
