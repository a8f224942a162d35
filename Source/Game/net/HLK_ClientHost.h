// What the second network layer's client reaches above its folder: the running game (its clock,
// banner, chat log, tutorial, profile, statistics and world set-up) and the world (the transfer
// and the pending changes sent once a frame). The running game registers both; without them the
// client keeps to the defaults below (the engine's clock, the chat log and the banner of this
// process, no world).
#pragma once

#include "Source/Game/net/HLK_ClientTypes.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/BackgroundCell.h"
#include "Source/Game/world/WorldCell.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The end-of-game statistics as the client collects them from message 98.
struct HLK_EndStatisticsData
{
    struct Row
    {
        int32_t slot = 0;
        std::string name;
        int32_t total2 = 0;
        int32_t total0 = 0;
        int32_t total6 = 0;
        int32_t total3 = 0;
        int32_t score = 0;
    };
    bool result = false;
    std::vector<Row> rows;
};

// The world's changes waiting for the network, taken once a frame; the client empties each list
// after sending it, so the capacities stay from frame to frame.
struct HLK_PendingBatches
{
    struct CellFlags
    {
        int32_t x = 0;
        int32_t y = 0;
        uint16_t flags = 0;
        uint8_t value = 0;
        bool sent = false;
    };
    struct Sound
    {
        int32_t id = 0;
        float x = 0.0f;
        float y = 0.0f;
    };
    std::vector<CellFlags> cellFlags;
    // The 40-byte block-attack records (message 32's bytes 9-48).
    std::vector<std::array<uint8_t, 40>> blockAttacks;
    std::vector<Sound> sounds;
    // Bytes 1-95 of message 25 and 1-27 of message 24, as the dropped entity writes them.
    std::vector<std::array<uint8_t, 95>> droppedCreated;
    std::vector<std::array<uint8_t, 27>> droppedMoved;
    // Bytes 1-82 of message 34, with the entity's position, value and state filled in.
    std::vector<std::array<uint8_t, 82>> itemEntities;
    // The block effects (quakes) to tell the peers: cell x, cell y and kind (message 33).
    std::vector<std::array<int32_t, 3>> blockEffects;
    // Where this machine's drops are taken from: the world's lists of the drops made and moved
    // (by id, the current layer) or the cells queued for them (the older layer). Both sources
    // are emptied either way.
    bool dropsById = false;
    bool Empty() const
    {
        return cellFlags.empty() && blockAttacks.empty() && sounds.empty() && droppedCreated.empty() &&
               droppedMoved.empty() && itemEntities.empty() && blockEffects.empty();
    }
};

// A particle effect a peer started (message 100), in the order the effects' player takes it.
struct HLK_EffectRequest
{
    std::string name;
    float x = 0.0f;
    float y = 0.0f;
    bool looping = false;
    float lifeTime = 0.0f;
    int32_t layer = 0;
    float fadeIn = 0.0f;
    bool cull = false;
    bool lit = false;
    float fadeOut = 0.0f;
    float endTime = 0.0f;
};

// Message 23 as read and checked: the cell (in the grid), the block index (-1 none or a type of
// the table), the layer, the instance-only byte and the front tile variant (-1 none).
struct HLK_BlockPlacement
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t blockIndex = -1;
    bool front = true;
    bool instanceOnly = false;
    int32_t variant = -1;
};

// Message 43's creation as read and checked: the kind's name (terminated in its field), the
// creation argument, the creator's slot and the finite point the creature stands at.
struct HLK_CreatureSpawn
{
    std::string kind;
    uint8_t argument = 0;
    int32_t owner = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// Message 78 as read and checked: one of this player's own dwarves that the server kept while
// the player was away. Its body values, the appearance record message 31 carries (copied as it
// stands: the dwarf checks its resources), its gender, its finite point, its first three skills
// (name hash and finite value) and its owner slot as sent.
struct HLK_ReturningDwarf
{
    static constexpr uint32_t kSize = 205;
    static constexpr size_t kAppearanceSize = 120;
    static constexpr size_t kSkills = 3;
    int32_t soulState = 0;
    float health = 0.0f;
    float maxHealth = 0.0f;
    bool waiting = false;
    int32_t deathNumber = 0;
    int32_t age = 0;
    std::array<uint8_t, kAppearanceSize> appearance{};
    bool female = false;
    float x = 0.0f;
    float y = 0.0f;
    std::array<uint32_t, kSkills> skillHashes{};
    std::array<float, kSkills> skillValues{};
    int32_t owner = 0;
};

// Message 34's creation as read and checked: the template's name hash, the owner slot, the
// entity's network id, its finite point, its value (the block index it stands for, -1 none) and
// its own state (bytes 33-82 of the message).
struct HLK_ItemEntitySpawn
{
    uint32_t templateHash = 0;
    int32_t owner = 0;
    uint64_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
    int32_t value = -1;
    const uint8_t* state = nullptr;
    uint32_t stateSize = 0;
    // The older layer's rule: the entity takes no owner slot from the message and is always a
    // remote copy.
    bool alwaysRemote = false;
};

class IEnemyBase;
class IHLK_ClientWorld
{
public:
    virtual ~IHLK_ClientWorld() = default;
    virtual int32_t GetWidth() const = 0;
    // The side of a cell in world units.
    virtual int32_t GetCellSize() const { return 60; }
    virtual int32_t GetHeight() const = 0;
    // A new grid of the size, every cell hidden.
    virtual void Resize(int32_t width, int32_t height) = 0;
    // The cell of a row-major index; null outside the grid.
    virtual WorldCell* CellAt(int32_t index) = 0;
    // The cells of count row-major indices from first, side by side in the grid, so that a chunk
    // of cells is laid in without a call per cell; null where the grid cannot hand the run out
    // whole (the caller then goes cell by cell through CellAt).
    virtual WorldCell* CellRun(int32_t /*first*/, int32_t /*count*/) { return nullptr; }
    // The background record of an index; null outside the background grid.
    virtual BackgroundCell* BackgroundAt(int32_t index) = 0;
    // Stores a cell's flags whole (the grid's own operation where the world has one).
    virtual void AssignCellFlags(int32_t x, int32_t y, uint16_t flags)
    {
        if (x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight())
            if (WorldCell* cell = CellAt(y * GetWidth() + x))
                cell->flags = flags;
    }
    // Message 22: the cell's block breaks as it broke on the sender's machine; its drops arrive as
    // messages of their own. Nothing where the world has no such operation.
    virtual void CrashBlock(int32_t x, int32_t y, int32_t blockIndex, uint64_t digger, uint64_t entity, bool credited)
    {
        (void)x, (void)y, (void)blockIndex, (void)digger, (void)entity, (void)credited;
    }
    // Message 24: the dropped entity of the id moves to the point when it is more than 30 units
    // away or in another cell, and takes the motion record (bytes 1-27 of the message); false
    // when there is no such entity.
    virtual bool ApplyDroppedMotion(uint64_t id, float x, float y, const uint8_t* motion, uint32_t size)
    {
        (void)id, (void)x, (void)y, (void)motion, (void)size;
        return false;
    }
    // Message 51: the placed entity of the id, when it is a state entity, enters the state of the
    // hash; false when there is no such entity or state.
    virtual bool ApplyEntityState(uint64_t id, uint32_t stateHash)
    {
        (void)id, (void)stateHash;
        return false;
    }
    // Message 58 for a placed entity: its network parameter list applies it; false when there is
    // no such entity or list.
    virtual bool ApplyEntityParam(uint64_t id, const uint8_t* data, uint32_t size)
    {
        (void)id, (void)data, (void)size;
        return false;
    }
    // Reveals the hidden cells within the radius of the cell (a game event of another player).
    virtual void RevealCells(int32_t x, int32_t y, int32_t radius) { (void)x, (void)y, (void)radius; }
    // Message 19: the cell's water (in fifths) changes to the amount sent; the index is checked.
    virtual void SetCellWater(int32_t index, int32_t fifths) { (void)index, (void)fifths; }
    // Message 32: the block of the cell is attacked (null attacker: not known here).
    virtual void AttackBlock(IEnemyBase* attacker, int32_t x, int32_t y) { (void)attacker, (void)x, (void)y; }
    // Message 33: a quake effect at the cell of the message; false when it is refused.
    virtual bool ApplyBlockEffect(const uint8_t* data, uint32_t size)
    {
        (void)data, (void)size;
        return false;
    }
    // Message 20: the water's surface event of the 13-byte record; false when the water refuses it.
    virtual bool ApplyWaterEffect(const uint8_t* data, uint32_t size)
    {
        (void)data, (void)size;
        return false;
    }
    // The number of block types in the local table (message 23's index is checked against it).
    virtual int32_t GetBlockTypeCount() const { return 0; }
    // Message 23: a block placed, or only its block instance made again, as the sender did it.
    virtual void PlaceBlock(const HLK_BlockPlacement& placement) { (void)placement; }
    // Message 93: the block-instance registry hands the message to the instance of the cell of
    // bytes 1-8 (the instance moves to the cell of bytes 9-16); false when it refuses it.
    virtual bool ApplyBlockInstanceMessage(const uint8_t* data, uint32_t size)
    {
        (void)data, (void)size;
        return false;
    }
    // Message 35: the placed entity of the id, when it has a position sync, takes the sample;
    // false otherwise.
    virtual bool ApplyPositionSample(uint64_t id, const uint8_t* data, uint32_t size)
    {
        (void)id, (void)data, (void)size;
        return false;
    }
    // Message 25: the dropped entity of the id (made first when it is missing and create is set)
    // takes the id, the position rule of message 24 and the 91-byte record of bytes 1-91; false
    // when there is none or the record is refused.
    virtual bool ApplyDroppedState(uint64_t id, float x, float y, const uint8_t* record, uint32_t size, bool create)
    {
        (void)id, (void)x, (void)y, (void)record, (void)size, (void)create;
        return false;
    }
    // The older layer's message 25: as above, and a dropped entity made here takes the sender's
    // owner slot (nothing is made for a slot outside the game).
    virtual bool ApplyOwnedDroppedState(uint64_t id, float x, float y, const uint8_t* record, uint32_t size,
                                        bool create, int32_t owner)
    {
        (void)owner;
        return ApplyDroppedState(id, x, y, record, size, create);
    }
    // Message 34, created: a placed entity of the template at the cell under the point, with the
    // owner, value, position, network id and own state; marked remote unless it is this player's
    // (and, on a joined client, its template lacks property 349). False when none was made.
    virtual bool CreateNetItemEntity(const HLK_ItemEntitySpawn& spawn)
    {
        (void)spawn;
        return false;
    }
    // Message 34, removed: the placed entity of the id, when it exists, is marked removed by the
    // network and destroyed.
    virtual bool RemoveNetItemEntity(uint64_t id)
    {
        (void)id;
        return false;
    }
    // Message 34, changed: the placed entity of the id takes the point and its own state.
    virtual bool ChangeNetItemEntity(uint64_t id, float x, float y, const uint8_t* state, uint32_t size)
    {
        (void)id, (void)x, (void)y, (void)state, (void)size;
        return false;
    }
    // Message 43: a creature of the kind, a remote copy with the owner slot, standing on the ground
    // at the point; null when the kind cannot be made.
    virtual IEnemyBase* CreateNetCreature(const HLK_CreatureSpawn& spawn)
    {
        (void)spawn;
        return nullptr;
    }
    // Message 31: another player's dwarf (female or not, the colour of the slot, the spawn
    // argument) at the no-cell point, with the network id; null when none could be made.
    virtual IEnemyBase* SpawnNetDwarf(bool female, int32_t colour, bool start, uint64_t id)
    {
        (void)female, (void)colour, (void)start, (void)id;
        return nullptr;
    }
    // Message 78: one of this player's own dwarves, kept by the server while the player was away,
    // made anew here; false when none could be made.
    virtual bool CreateReturningDwarf(const HLK_ReturningDwarf& dwarf)
    {
        (void)dwarf;
        return false;
    }
    // The local block-table index of a block-type name hash; -1 when unknown.
    virtual int32_t FindBlockIndex(uint32_t nameHash) const = 0;
    // The day-cycle phase and time, the land top row, the shop and home cells (message 14).
    virtual void SetWorldState(int32_t dayPhase, float dayTime, int32_t landTop, int32_t shopX, int32_t shopY,
                               int32_t homeX, int32_t homeY) = 0;
    // The day-cycle time and phase (message 18).
    virtual void SetDayClock(float dayTime, int32_t dayPhase) = 0;
    // Appends a background region, a placed portal's cell, a tree id.
    virtual void AddBackgroundRegion(float left, float top, float right, float bottom, int32_t background) = 0;
    virtual void AddPortalCell(int32_t x, int32_t y) = 0;
    virtual void AddTreeId(uint64_t id) = 0;
    // Moves the frame's pending changes into the batches (appending; the lists are emptied).
    virtual void TakePending(HLK_PendingBatches& batches) = 0;
    // The local player's view: the world point under the middle of the screen and its extent.
    virtual bool GetOwnView(NetworkHelper::PlayerView& view) const = 0;
};

class IHLK_ClientHost
{
public:
    virtual ~IHLK_ClientHost() = default;
    // The engine's time in seconds.
    virtual float GetEngineTime();
    // The session's world clock in seconds.
    virtual float GetSessionClock() { return m_sessionClock; }
    virtual void SetSessionClock(float clock) { m_sessionClock = clock; }
    // The banner ("message", "message_skin", 5 s) and a line of the chat log.
    virtual void ShowBanner(const std::u16string& text);
    virtual void AddChatLine(const std::u16string& text, const std::u16string& sender);
    // The localised text of a key.
    virtual std::u16string Localize(const std::string& key);
    // A slot was granted: the running game starts its network world.
    virtual void StartNetworkWorld() {}
    // The game's version text, which lobbies publish and compare ("" when the game gives none).
    virtual std::string GetVersionText() { return {}; }
    // Before joining a hosted game from single play: the running game is saved into its slot.
    virtual void SaveRunningGame() {}
    // Joining: the wait screen shown at once, its watch visible.
    virtual void ShowJoinWaitScreen() {}
    // Hosting: the wait screen faded in over a second, its watch visible.
    virtual void ShowHostWaitScreen() {}
    virtual void ShowTutorial(const std::string& name) { (void)name; }
    // The game's entry (bytes 0-7 of the settings) moves to the front of the profile's
    // recent-game list (at most 5 entries) and the profile is saved.
    virtual void EnterRecentGame(uint64_t key) { (void)key; }
    // Adds to a float statistic of the store (its row index and key).
    virtual void AddStoreStatistic(int32_t index, const char* key, float amount);
    // Removes every attackable object of the slot.
    virtual void RemovePlayerEntities(int32_t slot) { (void)slot; }
    // The world set-up of message 13 (mana, HUD, level, planet, technologies, camera ...); on the
    // host only the steps before the level.
    virtual void ApplySettings(const ServerInfo& settings, bool playerSaveFound, bool host)
    {
        (void)settings, (void)playerSaveFound, (void)host;
    }
    // Message 79: the imps' notification and, not on the host, the world's ready step.
    virtual void OnWorldComplete(bool host) { (void)host; }
    // Queues the running game's end-of-game statistics after the delay.
    virtual void QueueEndStatistics(const HLK_EndStatisticsData& data, float delay) { (void)data, (void)delay; }
    // Message 38: the catalogue's sound of the id at the point; nothing for an unknown id.
    virtual void PlaySound(int32_t id, float x, float y);
    // Message 100: the named particle effect; nothing for a name the catalogue lacks.
    virtual void PlayEffect(const HLK_EffectRequest& effect);
    // Message 39: the game's current and requested speed; the HUD's indicator follows.
    virtual void SetGameSpeed(float speed) { (void)speed; }
    // Message 84: the HUD's 18 quick slots (each -1 or a resource index), then its character panel.
    virtual void SetQuickSlots(const std::array<int32_t, 18>& slots) { (void)slots; }
    // Message 94: the game's current mana; the HUD's display follows.
    virtual void SetCurrentMana(float mana) { (void)mana; }
    // The engine shuts down (the store's process was lost).
    virtual void RequestShutdown();
    // A modal error box; false when none could be shown.
    virtual bool ShowMessageBox(const char* title, const char* text);
    // The world the transfer fills; null while none is registered.
    virtual IHLK_ClientWorld* GetWorld() { return nullptr; }

    // The registered host; a default one when none is.
    static IHLK_ClientHost& Get();
    static void Set(IHLK_ClientHost* host) { s_host = host; }

private:
    float m_sessionClock = 0.0f;
    static inline IHLK_ClientHost* s_host = nullptr;
};
