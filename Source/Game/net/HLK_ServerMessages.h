// The records of the second network layer's server on the wire: the messages it builds (the
// handshake answers, the player list, the stock, vote and presence answers) and the checked
// reading of the connect request. The client's readers (HLK_ClientMessages) read what these build.
#pragma once

#include "Source/Game/net/HLK_ServerTypes.h"
#include "Source/Game/net/NetMessages.h"

#include <array>
#include <cstdint>
#include <string>

namespace HLK_ServerMessages
{
// The shortest packet of each id the server reads: the id table's length, raised where the
// server reads fields the table leaves to the server (83, 99); 0 for an id the server never
// takes.
uint32_t MinLength(uint8_t id);

// The name fields of 71 and 73 (250 bytes with their NUL).
constexpr uint32_t kNameField = 250;

// Message 2: the server's id, the secure flag and the nonce of the password proof.
NetMessages::Buffer ServerInfo(uint64_t serverId, bool secure, const uint8_t* nonce, uint32_t nonceSize);
NetMessages::Buffer Refused(int32_t reason);
NetMessages::Buffer Granted(int32_t slot);
// Message 71: the player's id, the name cut at a UTF-8 boundary to fit its field, the event (0
// joined).
NetMessages::Buffer PlayerEvent(uint64_t storeId, const std::string& name, int32_t event);
// Message 73: one slot of the player list.
NetMessages::Buffer PlayerRecord(const HLK_PlayerSlot& slot, int32_t index);
// Message 74: a resource's new stock with the change and the requester's two words.
NetMessages::Buffer ResourceCount(int32_t index, int32_t stock, int32_t delta, int32_t wordA, int32_t wordB);
NetMessages::Buffer TakeOneAnswer(int32_t a, int32_t b, int32_t resourceId, int32_t d);
NetMessages::Buffer ExperienceShare(int32_t amount);
// Message 87: the technology opened for all (state 2, progress 1).
NetMessages::Buffer TechnologyOpened(int32_t technologyId);
// Message 87 with a player's own state and progress of the technology.
NetMessages::Buffer TechnologyState(int32_t technologyId, uint8_t state, float progress);
// Message 47: the player of the slot left.
NetMessages::Buffer PlayerLeft(int32_t slot);
// Message 84: the player's fast panel, 18 values (zeros after the last one given; values past
// the 18th are not sent).
NetMessages::Buffer FastPanel(const std::vector<int32_t>& values);
// Message 85: the player's level and experience.
NetMessages::Buffer LevelExperience(int32_t level, int32_t experience);
// Message 94: the player's value of that id.
NetMessages::Buffer Value94(int32_t value);

// ---- The world transfer ----
// Elements a chunk message carries.
constexpr int32_t kChunk = 20;
// The number of chunk messages of a list of n elements.
constexpr int32_t ChunkCount(int64_t n) { return n <= 0 ? 0 : static_cast<int32_t>((n + kChunk - 1) / kChunk); }
// Message 8: block-type values from start (count of them, at most 20).
NetMessages::Buffer BlockTypes(const uint32_t* values, int32_t start, int32_t count);
// Message 7: cells from start; the places after the last hold the empty cell.
NetMessages::Buffer WorldCells(int32_t width, int32_t height, const WorldCell* cells, int32_t start, int32_t count);
// Message 9: background cells from start; the places after the last hold the open empty cell.
NetMessages::Buffer BackgroundCells(int32_t width, int32_t height, const BackgroundCell* cells, int32_t start,
                                    int32_t count);
// Message 10: rectangle records from start; the places after the last are zero.
NetMessages::Buffer Regions(const HLK_WorldRegion* regions, int32_t start, int32_t count);
// Messages 96 and 103: one pair of the world's lists.
NetMessages::Buffer WorldPair(uint8_t id, int32_t a, int32_t b);
// Message 14: the day phase, its time and flag, the second cell and the home cell.
NetMessages::Buffer WorldState(const HLK_WorldSnapshot& world);
// Message 13: the game's settings and whether the player has a file of its own.
NetMessages::Buffer Settings(const ::ServerInfo& params, bool playerFileFound);
// Message 77: one resource of the player's stock.
NetMessages::Buffer PlayerStock(int32_t resourceId, int32_t count, uint8_t flagA, uint8_t flagB, int32_t globalStock);
// Message 79: the end of the world.
NetMessages::Buffer WorldComplete();
NetMessages::Buffer WaveCountdown(float timeLeft, float length);
NetMessages::Buffer EndStatistics(bool first, bool last, int32_t slot, bool result,
                                  const std::array<float, HLK_PlayerData::kStatistics>& statistics);
NetMessages::Buffer PresenceCount(uint64_t objectId, uint8_t kind, int32_t keyA, int32_t keyB, int32_t count);
// Message 43 telling a sender that the creature it asked for is free (54 bytes).
NetMessages::Buffer CreatureReleased(uint64_t creatureId);
NetMessages::Buffer PingAnswer(float time);
NetMessages::Buffer Clock(float clock, float phaseTime, int32_t dayPhase);
NetMessages::Buffer GameSpeed(float speed);

// The connect request as read: the name and the proof within their fields, the ticket at most
// its field long.
struct ConnectRequestMsg
{
    std::string name;
    uint32_t ticketLength = 0;
    const uint8_t* ticket = nullptr;
    uint8_t requestByte = 0;
    std::string proof;
    bool exempt = false;
};
// False unless the packet is a whole message 65 with a ticket length of 0 to 1024.
bool ReadConnectRequest(const uint8_t* data, uint32_t size, ConnectRequestMsg& out);
} // namespace HLK_ServerMessages
