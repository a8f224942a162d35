// The light types of the second network layer's server: its host settings, a player slot (also a
// connection waiting for its ticket check), a player's records, a presence entry, the refusal
// reasons and the server's states.
#pragma once

#include "Source/Game/net/HLK_ClientTypes.h"
#include "Source/Game/world/BackgroundCell.h"
#include "Source/Game/world/WorldCell.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the host window hands the server: the game's settings block, the save slot, the name and
// the password (empty: none). The password stays in memory only.
struct HLK_HostSettings
{
    ServerInfo params;
    int32_t saveSlot = 0;
    std::string name;
    std::string password;
};

struct HLK_PlayerSlot
{
    bool active = false;
    // 0 for a slot never used; kept after the player leaves so that a returning player gets it.
    uint64_t storeId = 0;
    // Engine time in seconds of the connection request (pending entries).
    float requestTime = 0.0f;
    bool worldWanted = false;
    int32_t clientState = 0;
    // Seconds since the epoch of the moment the player took the slot.
    uint32_t timestamp = 0;
    bool host = false;
    uint8_t requestByte = 0;
    std::string name;
    int32_t level = 0;
    float stateTime = 0.0f;
};

struct HLK_PersonalResource
{
    int32_t resourceId = 0;
    int32_t count = 0;
    uint8_t flagA = 0;
    uint8_t flagB = 0;
};

struct HLK_TechnologyState
{
    int32_t technologyId = 0;
    uint8_t state = 0;
    float progress = 0.0f;
};

struct HLK_PlayerData
{
    static constexpr int kStatistics = 7;
    static constexpr int kFastPanel = 18;
    std::vector<HLK_PersonalResource> personalResources;
    std::vector<int32_t> fastPanel;
    std::vector<HLK_TechnologyState> technologies;
    std::array<float, kStatistics> statistics{};
    int32_t level = 1;
    int32_t experience = 0;
    int32_t value94 = 0;
};

struct HLK_PresenceEntry
{
    int32_t keyA = 0;
    int32_t keyB = 0;
    int32_t kind = 0;
    uint64_t objectId = 0;
    int32_t requesterSlot = -1;
    float remaining = 0.0f;
};

// What the world transfer sends of the host's world, as the running game hands it over: the grids
// stay the world's own (the pointers are valid until the transfer returns).
struct HLK_WorldRegion
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    int32_t background = 0;
};

struct HLK_WorldStock
{
    int32_t resourceId = 0;
    int32_t globalStock = 0;
};

struct HLK_WorldSnapshot
{
    // The block-type table's values, in table order.
    std::vector<uint32_t> blockTypes;
    int32_t width = 0;
    int32_t height = 0;
    // The world's cells, row-major, and how many there are; the transfer sends width x height of
    // them, never more than there are.
    const WorldCell* cells = nullptr;
    size_t cellCount = 0;
    // The background grid; the transfer sends width x height / 4 of its cells, never more than
    // there are.
    const BackgroundCell* background = nullptr;
    size_t backgroundCount = 0;
    std::vector<HLK_WorldRegion> regions;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::vector<std::pair<int32_t, int32_t>> trees;
    int32_t dayPhase = 0;
    float phaseTime = 0.0f;
    // The world's land top row, in the byte message 14 gives it.
    uint8_t landTop = 0;
    int32_t secondX = 0;
    int32_t secondY = 0;
    int32_t homeX = 0;
    int32_t homeY = 0;
    // Every resource definition of the world with its global stock.
    std::vector<HLK_WorldStock> resources;
};

namespace HLK_ServerState
{
constexpr int32_t kWaitingForPlayers = 0;
constexpr int32_t kActive = 1;
constexpr int32_t kPlay = 2;
} // namespace HLK_ServerState

// The reasons of refusal message 66.
namespace HLK_RefuseReason
{
constexpr int32_t kFull = 1;
constexpr int32_t kAuthFailed = 2;
constexpr int32_t kKicked = 3;
constexpr int32_t kBanned = 4;
constexpr int32_t kWrongPassword = 5;
} // namespace HLK_RefuseReason
