// The save slots of the second network layer's servers: the six slot folders under the user
// folder, the settings of each slot and the slot header "mp.sav" that stores one slot's settings.
// The server's own files of a slot (server.sav, the player files) belong to HLK_Server; the world
// file mpgame.sav to the game's save.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class IByteStream;

// The settings of one multiplayer save slot, as the host window edits them.
struct SlotSettings
{
    // Identity of the hosted game.
    uint64_t guid = 0;
    // Used by the host window's in-game view; not stored.
    bool hidden = false;
    // The slot has no mp.sav; not stored.
    bool empty = true;
    // The world name is still to be made from the player's name; not stored.
    bool defaultNamePending = true;
    std::string worldName;
    // The server password the host typed; empty for none. Kept as typed (the file is readable by
    // its owner only) and never logged.
    std::string password;
    // 0 survival, 1 creative.
    int32_t gameType = 0;
    int32_t manaNerf = 0;
    // The planet type's name.
    std::string planet;
    // Seconds played in this slot.
    float playedTime = 0.0f;
    int32_t maxPlayers = 0;
    int32_t maxDwarfs = 0;
    int32_t respawnTime = 0;
    int32_t personalResourceCount = 0;
    int32_t manaCount = 0;
    bool unlimitedResources = false;
    // Weather key ("low", "normal" ...) and world size key.
    std::string weather;
    std::string size;
    int32_t techMode = 0;
    int32_t difficulty = 0;
    // Days between monster waves.
    int32_t waveFrequency = 0;
};

class HLK_Saves : public IInstance<HLK_Saves>
{
public:
    static constexpr int32_t kSlotCount = 6;
    static constexpr const char* kHeaderName = "mp.sav";

    // "<user folder>/saves/MP/slot<k + 1>/" for slot k; empty for a negative slot.
    static std::string GetSlotFolder(int32_t slot);
    // Makes the slot's folder and the folders above it; false when it is not there afterwards.
    static bool MakeSlotFolder(int32_t slot);

    // Sizes the list to the six slots and reads each slot's mp.sav: a slot without one is marked
    // empty with its name pending (its other fields keep their values); one with the file is
    // marked taken whether or not it read in full.
    void RefreshSlots();
    const std::vector<SlotSettings>& GetSlots() const { return m_slots; }

    // Reads the slot header at the path into the settings; false when the file cannot be opened
    // or a read fails (the fields read so far stay written).
    static bool ReadSlotHeader(const std::string& path, SlotSettings& settings);
    // The header from a stream (its first byte the version); what ReadSlotHeader reads.
    static bool ReadSlotHeader(IByteStream& stream, SlotSettings& settings);
    // Writes the settings as the slot header at the path, through "mp.sav.tmp" (the old file kept
    // as ".bak"); the file is readable by its owner only. False when nothing was replaced.
    static bool WriteSlotHeader(const std::string& path, const SlotSettings& settings);
    static bool WriteSlotHeader(IByteStream& stream, const SlotSettings& settings);
    // Reads the header at the path into a fresh record (an empty one when it cannot be read), sets
    // its played time and writes it back.
    static bool UpdatePlayedTime(const std::string& path, float seconds);
    // A new game's identity: the 64-bit djb2 hash of 64 random bytes between 1 and 255.
    static uint64_t MakeGuid();

private:
    friend class IInstance<HLK_Saves>;
    HLK_Saves() = default;

    std::vector<SlotSettings> m_slots;
};
