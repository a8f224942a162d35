// What the older network layer (the biome match's client and server) reaches above its folder
// beyond the second layer's client host (its clock, banner, texts and world, HLK_ClientHost.h):
// the game speeds, the world's spot lists and start cells, the level's records, the colony's peer
// cells, the match's world set-up and announcements, parcels and the game events. The running
// game registers one; without it every call keeps to the defaults below: the world, its view and
// its day clock as the second layer's hosts read them from the running game, and the colony's peer
// cells; nothing else.
#pragma once

#include "Source/Game/net/HLK_ServerTypes.h"
#include "Source/Game/net/NetworkHelper.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A record of the world's first spot list (message 11) and of its second one (message 12).
struct MatchSpot
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t value = 0;
    int32_t effect = 0;
    uint8_t active = 0;
    uint8_t extra = 0;
};

// What the server sends of its world beyond the second layer's snapshot.
struct MatchWorldExtras
{
    std::vector<MatchSpot> spots;
    std::vector<MatchSpot> secondSpots;
    // The start cells, the home cell first.
    std::vector<std::pair<int32_t, int32_t>> startCells;
    // The fourth int32 of each of the level configuration's records.
    std::vector<int32_t> levelValues;
};

// The server's environment changes of a frame: 24-byte weather records (15), 12-byte weather
// records (16), water cells (19: index and fifths) and 12-byte water records (20).
struct MatchEnvironmentChanges
{
    std::vector<std::array<uint8_t, 24>> weather;
    std::vector<std::array<uint8_t, 12>> weatherEvents;
    std::vector<std::pair<int32_t, int32_t>> waterCells;
    std::vector<std::array<uint8_t, 12>> waterEvents;
};

class IMatchNetHost
{
public:
    virtual ~IMatchNetHost() = default;

    // The running game's speeds: the one the player wants, the effective one and the smallest
    // the others want.
    virtual float GetWantedSpeed() const { return 1.0f; }
    virtual void SetEffectiveSpeed(float speed) { (void)speed; }
    virtual void SetOthersSpeed(float speed) { (void)speed; }
    // The world point at the centre of the screen and the screen's world extent; by default the
    // running game's world view (the second layer's client world).
    virtual bool GetOwnView(NetworkHelper::PlayerView& view) const;

    // Messages 11 and 12 add to the spot lists; 55 and 56 deactivate the record of a cell (the
    // first list's effect stops); false when no record has the cell.
    virtual void AddSpot(const MatchSpot& spot) { (void)spot; }
    virtual void AddSecondSpot(const MatchSpot& spot) { (void)spot; }
    virtual bool DeactivateSpot(int32_t x, int32_t y)
    {
        (void)x, (void)y;
        return false;
    }
    virtual bool DeactivateSecondSpot(int32_t x, int32_t y)
    {
        (void)x, (void)y;
        return false;
    }
    // Message 14's start cells (the own first, the home cell) and 48's cell records.
    virtual void AddStartCell(int32_t x, int32_t y) { (void)x, (void)y; }
    virtual void AddCellRecord(int32_t x, int32_t y, const std::array<int32_t, 4>& values)
    {
        (void)x, (void)y, (void)values;
    }
    // The number of the level configuration's 20-byte records, and message 59's value of one.
    virtual int32_t GetLevelRecordCount() const { return 0; }
    virtual void SetLevelRecordValue(int32_t index, int32_t value) { (void)index, (void)value; }
    // Message 60 appends a cell to the colony's peer cells; 53 clears cell flag 2 on all of them.
    // By default the colony's own list and the running game's world.
    virtual void AddPeerCell(int32_t x, int32_t y);
    virtual void ClearPeerCellFlags();
    // The end-of-match screen of a networked game.
    virtual void ShowMatchEnd() {}
    // Message 62: a parcel "parcel_mp" with the items at the column and row, and its event.
    virtual void DeliverParcel(int32_t x, int32_t y, const std::vector<int32_t>& items)
    {
        (void)x, (void)y, (void)items;
    }
    virtual void GetHomeCell(int32_t& x, int32_t& y) const { x = y = 0; }
    // Message 40's kinds: 3 an event without position, 5 a minimap mark, 1 the lobby's time-up
    // and 2 the camera scrolled to a cell (on the joining end).
    virtual void OnGameEvent(int32_t kind, float x, float y, int32_t value)
    {
        (void)kind, (void)x, (void)y, (void)value;
    }

    // The joining player's world set-up of message 13, with the opponent's name for the signs.
    virtual void SetUpMatchWorld(const std::u16string& opponent) { (void)opponent; }
    // The host starts the match: the cells around home revealed, the fade and the dwarves
    // (unless the lobby is open for a partner), then (after the state is PLAYING) every creature,
    // dwarf and item entity announced and the opponent's sign placed.
    virtual void BeginHostMatch(const std::u16string& opponent) { (void)opponent; }
    virtual void AnnounceMatchWorld(const std::u16string& opponent) { (void)opponent; }
    // The weather's pending lightning request point of this joining player (false when there is
    // none, which it then becomes).
    virtual bool TakeLightningRequest(int32_t& x, int32_t& y)
    {
        (void)x, (void)y;
        return false;
    }
    // The server's world beyond the snapshot, and its environment changes (the lists emptied).
    virtual bool GetWorldExtras(MatchWorldExtras& extras)
    {
        (void)extras;
        return false;
    }
    virtual void TakeEnvironmentChanges(MatchEnvironmentChanges& changes) { (void)changes; }
    // The world snapshot of this machine; by default the one the second layer's server sends.
    virtual bool GetWorldSnapshot(HLK_WorldSnapshot& world);
    // The flags of a block type (0 for an index of no type); a type with kHostBuiltBlock is built
    // by the host itself when a player places it, never relayed.
    static constexpr uint32_t kHostBuiltBlock = 0x40;
    virtual uint32_t GetBlockTypeFlags(int32_t index) const
    {
        (void)index;
        return 0;
    }
    // The host builds the block of a player's message 23 (its own messages tell the players).
    virtual void BuildBlock(int32_t x, int32_t y, int32_t blockIndex, bool front)
    {
        (void)x, (void)y, (void)blockIndex, (void)front;
    }
    // The day-cycle clock and state (message 18's answer); by default the second layer's server's.
    virtual float GetDayClock() const;
    virtual int32_t GetDayState() const;

    // The registered host; a default one when none is.
    static IMatchNetHost& Get();
    static void Set(IMatchNetHost* host) { s_host = host; }

private:
    static inline IMatchNetHost* s_host = nullptr;
};
