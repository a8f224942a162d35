// The records of the second network layer's client on the wire: the messages it builds (the
// handshake, session and world-change messages) and the checked readers of the messages it
// receives. A reader answers false, leaving its output as it was, unless the packet holds every
// field of its layout and the values are ones the client can use (counts and first indices inside
// their grids, slots 0-15, finite floats); fixed texts are read only up to their field's end.
#pragma once

#include "Source/Game/net/HLK_ClientTypes.h"
#include "Source/Game/net/NetMessages.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/BackgroundCell.h"
#include "Source/Game/world/WorldCell.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class IHLK_ClientWorld;
struct HLK_ReturningDwarf;

namespace HLK_ClientMessages
{
// Slots of a game.
constexpr int32_t kMaxSlots = 16;
// Records of one world-transfer message.
constexpr int32_t kRecordsPerMessage = 20;
// The largest world a server may send (cells per side).
constexpr int32_t kMaxWorldSide = 500;
// The nonce a server appends to message 2 for the password's proof.
constexpr uint32_t kNonceSize = 16;

// Message 65's fields.
constexpr uint32_t kConnectRequestSize = 1409;
constexpr uint32_t kNameField = 250;
constexpr uint32_t kTicketField = 1024;
constexpr uint32_t kPasswordField = 128;
constexpr uint32_t kNameOffset = 1;
constexpr uint32_t kTicketLengthOffset = 251;
constexpr uint32_t kTicketOffset = 255;
constexpr uint32_t kPasswordOffset = 1280;
constexpr uint32_t kSkipPasswordOffset = 1408;
// Message 4's text field (255 bytes of text and a NUL).
constexpr uint32_t kChatField = 256;

// The text cut to at most maxBytes bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t maxBytes);
// The NUL-terminated text of a fixed field (the field's end terminates it when no NUL comes).
std::string FixedText(const uint8_t* field, size_t size);

// ---- Built by the client ----
// A message of only its id (17, 64, 67, 69).
NetMessages::Buffer Bare(uint8_t id);
NetMessages::Buffer ClientState(int32_t state);
NetMessages::Buffer ClockRequest();
NetMessages::Buffer PingRequest(float engineTime);
NetMessages::Buffer Statistic(uint8_t index, float amount);
// The text is cut to 255 bytes at a UTF-8 boundary.
NetMessages::Buffer Chat(const std::string& text, uint64_t sender, uint8_t slot);
NetMessages::Buffer DwarfTargetAction(uint64_t dwarf, bool start, uint64_t target, float duration);
// The connect request: the name cut to 249 bytes, the ticket to 1024, the password proof (or
// nothing) in its 128-byte field, the skip-password flag last.
NetMessages::Buffer ConnectRequest(const std::string& personaName, const uint8_t* ticket, uint32_t ticketSize,
                                   const std::string& passwordProof, bool skipPassword);
NetMessages::Buffer CellFlags(int32_t x, int32_t y, uint16_t flags, uint8_t value);
NetMessages::Buffer PlayerView(const NetworkHelper::PlayerView& view);

// ---- Received by the client ----
struct ServerInfoMsg
{
    uint64_t serverId = 0;
    bool secure = false;
    std::vector<uint8_t> nonce;
};
bool ReadServerInfo(const uint8_t* data, uint32_t size, ServerInfoMsg& out);

struct ChatMsg
{
    std::string text;
    uint64_t sender = 0;
    uint8_t slot = 0;
};
bool ReadChat(const uint8_t* data, uint32_t size, ChatMsg& out);

struct WorldCellsMsg
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t first = 0;
    int32_t count = 0;
    std::array<WorldCell, kRecordsPerMessage> cells{};
};
// Width and height 1-500, count 1-20, first index plus count inside width × height.
bool ReadWorldCells(const uint8_t* data, uint32_t size, WorldCellsMsg& out);

struct BlockNamesMsg
{
    int32_t first = 0;
    int32_t count = 0;
    std::array<uint32_t, kRecordsPerMessage> hashes{};
};
// Count 1-20, the first index 0 or above and below the world's most cells.
bool ReadBlockNames(const uint8_t* data, uint32_t size, BlockNamesMsg& out);

// A received world chunk laid into the joiner's grid: the first chunk makes the grid, a chunk
// that does not end inside it is dropped; each cell's blocks go through the block-name table
// (an index the table does not hold becomes no block).
void ApplyWorldCells(IHLK_ClientWorld& world, const WorldCellsMsg& msg, const std::vector<int32_t>& remap);
// ReadWorldCells and ApplyWorldCells in one pass, each cell read from the packet into its place:
// false (and the world untouched) for a chunk ReadWorldCells refuses.
bool ReadAndApplyWorldCells(IHLK_ClientWorld& world, const uint8_t* data, uint32_t size,
                            const std::vector<int32_t>& remap);
// A received block-name chunk added to the table: only the first chunk starts it again, and the
// table holds at most the limit.
void ApplyBlockNames(IHLK_ClientWorld& world, const BlockNamesMsg& msg, std::vector<int32_t>& remap, size_t limit);

struct BackgroundCellsMsg
{
    int32_t first = 0;
    int32_t count = 0;
    std::array<BackgroundCell, kRecordsPerMessage> cells{};
};
// Count 1-20 and the first index 0 or above; the receiver checks the grid it copies to.
bool ReadBackgroundCells(const uint8_t* data, uint32_t size, BackgroundCellsMsg& out);

struct Region
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    int32_t background = 0;
};
struct RegionsMsg
{
    int32_t first = 0;
    int32_t count = 0;
    std::array<Region, kRecordsPerMessage> regions{};
};
// Count 1-20, every corner of the counted records finite.
bool ReadRegions(const uint8_t* data, uint32_t size, RegionsMsg& out);

struct SettingsMsg
{
    ServerInfo settings;
    bool playerSaveFound = false;
};
bool ReadSettings(const uint8_t* data, uint32_t size, SettingsMsg& out);

struct WorldStateMsg
{
    int32_t dayPhase = 0;
    float dayTime = 0.0f;
    int32_t landTop = 0;
    int32_t shopX = 0;
    int32_t shopY = 0;
    int32_t homeX = 0;
    int32_t homeY = 0;
};
bool ReadWorldState(const uint8_t* data, uint32_t size, WorldStateMsg& out);

struct ClockMsg
{
    float clock = 0.0f;
    float dayTime = 0.0f;
    int32_t dayPhase = 0;
};
bool ReadClock(const uint8_t* data, uint32_t size, ClockMsg& out);

// Message 44: the slot 0-15 and the finite view; message 45: the colour word; 47, 66, 68: one
// int32 (47 and 68 a slot 0-15).
bool ReadPlayerView(const uint8_t* data, uint32_t size, NetworkHelper::PlayerView& out);
bool ReadOwnColour(const uint8_t* data, uint32_t size, NetworkHelper::Colour& out);
bool ReadSlot(const uint8_t* data, uint32_t size, uint8_t id, int32_t& slot);
bool ReadRefused(const uint8_t* data, uint32_t size, int32_t& reason);

struct PlayerEventMsg
{
    uint64_t storeId = 0;
    std::string name;
    int32_t event = 0;
};
bool ReadPlayerEvent(const uint8_t* data, uint32_t size, PlayerEventMsg& out);

struct PlayerRecordMsg
{
    PlayerInfo player;
    bool first = false;
};
// The slot 0-15.
bool ReadPlayerRecord(const uint8_t* data, uint32_t size, PlayerRecordMsg& out);

bool ReadPingTime(const uint8_t* data, uint32_t size, float& engineTime);
bool ReadPortalCell(const uint8_t* data, uint32_t size, int32_t& x, int32_t& y);
bool ReadTreeId(const uint8_t* data, uint32_t size, uint64_t& id);

struct EndStatisticsMsg
{
    bool first = false;
    bool last = false;
    int32_t slot = 0;
    bool result = false;
    std::array<float, 7> totals{};
};
// Every total finite.
bool ReadEndStatistics(const uint8_t* data, uint32_t size, EndStatisticsMsg& out);

// Message 78: at least its 205 bytes (a longer one's tail carries nothing) and no longer than the
// longest message; health, greatest health, the point and the three skill values finite.
bool ReadReturningDwarf(const uint8_t* data, uint32_t size, HLK_ReturningDwarf& out);

// A row's score: total 2 + 5 × total 6 + 10 × total 3 − 100 × total 0, each total truncated (and
// held inside the int32 range).
int32_t TruncatedTotal(float total);
int32_t EndStatisticsScore(const std::array<float, 7>& totals);
} // namespace HLK_ClientMessages
