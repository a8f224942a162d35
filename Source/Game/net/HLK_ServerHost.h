// What the second network layer's server reaches of the running game: clocks, names, the
// weather's and water's pending events, the game speed, the wave controller, the stock, the
// creatures, placed entities and the lobby. The running game registers its answers; without them
// the defaults answer from the engine and the store where they can and do nothing otherwise, so
// the server runs (and is tested) without a world.
#pragma once

#include "Source/Game/net/HLK_ServerTypes.h"
#include "Source/Game/net/NetMessages.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The events the weather and the water keep for the players, taken once a frame.
struct HLK_WorldEvents
{
    // Weather records of {int32, int32, byte} (message 16) and of 24 bytes (message 15).
    std::vector<std::array<uint8_t, 9>> weatherSmall;
    std::vector<std::array<uint8_t, 24>> weatherLarge;
    // Water records of {int32, int32} (message 19).
    std::vector<std::array<uint8_t, 8>> water;
};

// A creature as the creature-control handler sees it.
struct HLK_CreatureControl
{
    bool found = false;
    bool networked = false;
    int32_t ownerSlot = -1;
};

class IByteStream;

class IHLK_ServerHost
{
public:
    virtual ~IHLK_ServerHost() = default;

    // ---- Clocks and names ----
    virtual float GetEngineTime();
    // Seconds since the epoch.
    virtual uint32_t GetDateStamp();
    // The store's display name of the id.
    virtual std::string GetPersonaName(uint64_t storeId);
    virtual void UnlockAchievement(int32_t index, const char* key);

    // ---- What Update sends ----
    virtual void TakeWorldEvents(HLK_WorldEvents& events) { (void)events; }
    // True (with the speed) when the requested game speed differs from the applied one; the
    // applied speed takes the requested value.
    virtual bool TakeSpeedChange(float& speed)
    {
        (void)speed;
        return false;
    }
    // The wave controller's countdown (-1 and 1 while a wave runs), whether it is armed, and its
    // scheduling.
    virtual void GetWaveCountdown(float& timeLeft, float& length)
    {
        timeLeft = 0.0f;
        length = 0.0f;
    }
    virtual bool IsWaveArmed() { return false; }
    virtual void ScheduleWave() {}
    // The level configuration's wave level ("params/monstersWaveLevel").
    virtual int32_t GetWaveLevel() { return 0x7fffffff; }
    virtual void ShowTutorial(const std::string& name) { (void)name; }
    virtual float GetPlayTime() { return 0.0f; }
    // The AI manager's extra-dwarf allowance.
    virtual void SetExtraDwarfs(int32_t count) { (void)count; }

    // ---- What the handlers apply ----
    // The game clock, the time in the world's current day phase and the phase.
    virtual void GetClock(float& clock, float& phaseTime, int32_t& dayPhase)
    {
        clock = 0.0f;
        phaseTime = 0.0f;
        dayPhase = 0;
    }
    // Message 21, a player's rain spell: the weather checks the point and calls the rain there.
    virtual void SummonRain(const uint8_t* data, uint32_t size) { (void)data, (void)size; }
    // Message 40's water kinds (0 a water body, 10 the unit above the column top).
    virtual void ApplyWaterEvent(int32_t kind, float x, float y) { (void)kind, (void)x, (void)y; }
    // The stock of the resource of the index and its id field; false for no such resource.
    virtual bool GetStock(int32_t index, int32_t& stock, int32_t& resourceId)
    {
        (void)index, (void)stock, (void)resourceId;
        return false;
    }
    virtual void SetStock(int32_t index, int32_t stock) { (void)index, (void)stock; }
    // Message 76 handed to the creature's network handler; false when none has the id.
    virtual bool ApplyCreatureMessage(uint64_t creatureId, const uint8_t* data, uint32_t size)
    {
        (void)creatureId, (void)data, (void)size;
        return false;
    }
    virtual HLK_CreatureControl GetCreatureControl(uint64_t creatureId)
    {
        (void)creatureId;
        return {};
    }
    virtual void ReleaseCreatureControl(uint64_t creatureId) { (void)creatureId; }
    // The state messages of the creature for a player asking: the battle's 54 bytes (empty for a
    // creature that is no battle) and up to 50 bytes of its packed state.
    virtual void GetCreatureState(uint64_t creatureId, std::vector<uint8_t>& battle, std::vector<uint8_t>& packed)
    {
        (void)creatureId, (void)battle, (void)packed;
    }
    // Places the entity of the template hash at the point for the owner slot with its network id
    // and variant; true with the hash the other players are told (the "_fake" template's when it
    // exists).
    virtual bool PlaceEntity(uint32_t templateHash, float x, float y, int32_t ownerSlot, uint64_t networkId,
                             int32_t variant, uint32_t& shownHash)
    {
        (void)templateHash, (void)x, (void)y, (void)ownerSlot, (void)networkId, (void)variant, (void)shownHash;
        return false;
    }
    // A player's level changed: "Hearthlink_OneOfPlayerLevelChange" with the new level.
    virtual void OnPlayerLevelChange(int32_t level);

    // ---- The world transfer ----
    // The host's world as the transfer sends it; false without a world (the transfer then sends
    // the settings, the player's state and the end). The default has no world.
    virtual bool GetWorldSnapshot(HLK_WorldSnapshot& world)
    {
        (void)world;
        return false;
    }
    // The creatures (43, 50, 29, 58), characters (31, 29, 28), dynamic entities (25) and placed
    // entities (34, with the "_fake" names) as messages for the joining slot's player. The default
    // has none (what the running game does not answer yet).
    virtual void CollectWorldObjects(int32_t slot, std::vector<NetMessages::Buffer>& out) { (void)slot, (void)out; }
    // The same messages with the send type of each: the placed entities (34) go buffered but the
    // one of the World list's last entry, which flushes them; every other message goes reliable.
    // The default sends every message of CollectWorldObjects reliable.
    virtual void CollectTypedWorldObjects(int32_t slot, std::vector<NetMessages::Buffer>& out,
                                          std::vector<int32_t>& sendTypes);
    // The world's burning cells as the fire's own game events (messages 40, kind 11), sent after
    // the end of the world to a player that is not the host's own client. The default has none.
    virtual void CollectBurningCells(std::vector<NetMessages::Buffer>& out) { (void)out; }
    // The game speed the host's game applies (message 39 after the fires); 1 without a game.
    virtual float GetAppliedSpeed() { return 1.0f; }

    // ---- The player administration ----
    // The slot's player left: its copies of portals ("magic_portal_fake") are marked for removal
    // and the creatures it controls are given up. The default has no world to act on.
    virtual void OnPlayerLeft(int32_t slot) { (void)slot; }
    // A player removed for good: the slot's warehouses, staging and portals are marked for removal,
    // the droppable personal resources go as one pack to the last warehouse (else the home cell's
    // centre), and the slot's blocks of kind 34 return their resources to the stock and crash.
    // The default has no world to act on (what the running game does not answer yet).
    virtual void RemovePlayerBelongings(int32_t slot, const std::vector<HLK_PersonalResource>& resources)
    {
        (void)slot, (void)resources;
    }

    // ---- A player's dwarves in its player file ----
    // Writes each dwarf the slot owns (its kind name, then its saved state); answers how many, -1
    // when one could not be written. The default knows no dwarves: the player file then holds
    // none.
    virtual int32_t WritePlayerDwarves(int32_t slot, IByteStream& out)
    {
        (void)slot, (void)out;
        return 0;
    }
    // Reads one dwarf of a player file into a temporary dwarf of the kind and builds the message
    // that gives it to the player (78); false when it cannot (the default cannot).
    virtual bool ReadPlayerDwarf(const std::string& kind, IByteStream& in, int32_t slot, NetMessages::Buffer& message)
    {
        (void)kind, (void)in, (void)slot, (void)message;
        return false;
    }

    // The registered host; a default one when none is.
    static IHLK_ServerHost& Get();
    static void Set(IHLK_ServerHost* host) { s_host = host; }

private:
    static inline IHLK_ServerHost* s_host = nullptr;
};
