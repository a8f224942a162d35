// A small fake of the running game for the hosted game's wave controller: a flat world with filled
// ground from a row down, rooms, front blocks, warehouses and break history as sets and lists,
// counted creatures that stay where they are made, and records of what the controller did.
#pragma once

#include "Source/Game/net/HLK_MonstersWaves.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace hlkwavestest
{
// Gone and dismissed are kept apart on purpose: a test sets gone to play a death, while the world
// sets dismissed when the controller sends the creature away. Neither flag changes the other.
struct FakeCreature : ReferenceCount
{
    vec2i cell{0, 0};
    bool gone = false;
    bool dismissed = false;
    String kind;
};

// The const methods answer from the public fields or with fixed values, and the others append to
// lists or count. Time does not pass by itself: a test moves now, phase and spent by hand between
// the controller's steps.
class FakeWorld : public IHLK_WavesWorld
{
public:
    bool client = true;
    bool host = true;
    bool creative = false;
    bool lowest = false;
    int32_t days = 2;
    std::vector<int32_t> levels{5};
    int32_t phase = 3;
    float spent = 0.0f;
    int32_t width = 120;
    int32_t height = 80;
    int32_t horizon = 30;
    // The middle column of the 120 wide world, in row 29, the last free row above the ground that
    // starts at 30.
    vec2i home{60, 29};
    // Rows at and below this one are filled ground.
    int32_t groundRow = 30;
    // InRoom and InBuiltRoom both read this set, so a cell put here is a room and a built room at
    // once.
    std::set<std::pair<int32_t, int32_t>> rooms;
    std::vector<vec2i> warehouses;
    std::vector<std::pair<float, vec2i>> crashes;
    float now = 1000.0f;
    std::set<std::pair<int32_t, int32_t>> frontBlocks;
    int32_t workers = 3;
    // These references keep each creature alive for the life of the world, so raw pointers given
    // to the controller stay valid. The position in the list also serves as the saved index, so a
    // test must not erase or reorder entries.
    std::vector<Ref<FakeCreature>> made;
    std::vector<vec2i> teleports;
    std::vector<vec2i> opened;
    std::vector<int32_t> stoppedFogs;
    int32_t vanished = 0;
    int32_t removed = 0;
    std::vector<vec2i> runes;
    int32_t repelled = 0;
    int32_t achievements = 0;
    std::vector<std::string> logs;
    std::vector<vec2i> totems;
    struct Bar
    {
        bool visible;
        float seconds;
        float fill;
    };
    std::vector<Bar> bars;
    // Counts up with each portal opened or reattached: the first gets 10, the next 11. Distinct
    // numbers let stoppedFogs show which portal's fog was ended.
    int32_t nextFog = 10;

    bool HasClient() const override { return client; }
    bool IsHost() const override { return host; }
    bool IsCreativeGame() const override { return creative; }
    bool IsLowestDifficulty() const override { return lowest; }
    int32_t WaveDays() const override { return days; }
    std::vector<int32_t> ActivePlayerLevels() const override { return levels; }
    void DayCycle(float& day, float& night, float& riseFall) const override
    {
        day = 300.0f;
        night = 120.0f;
        riseFall = 40.0f;
    }
    // Both values come from the test; they do not follow from now or from the lengths in DayCycle,
    // so a test has to keep them consistent where that matters.
    int32_t DayPhase(float& secondsInPhase) const override
    {
        secondsInPhase = spent;
        return phase;
    }
    int32_t Width() const override { return width; }
    int32_t Height() const override { return height; }
    int32_t Horizon() const override { return horizon; }
    vec2i HomeCell() const override { return home; }
    // The column is ignored, so the ground goes on past the sides of the map. IsCellBlocked
    // differs there: cell -1 or 120 in row 10 is blocked but not filled.
    bool IsCellFilled(int32_t, int32_t y) const override { return y >= groundRow; }
    bool IsCellBlocked(int32_t x, int32_t y) const override { return x < 0 || x >= width || y >= groundRow; }
    bool HasFrontBlock(int32_t x, int32_t y) const override { return frontBlocks.count({x, y}) != 0; }
    bool InRoom(int32_t x, int32_t y) const override { return rooms.count({x, y}) != 0; }
    bool InBuiltRoom(int32_t x, int32_t y) const override { return rooms.count({x, y}) != 0; }
    int32_t WaterFifths(int32_t, int32_t) const override { return 0; }
    // Answers the asked cell itself, even one in the ground, so positions in a test stay exactly
    // what the controller computed.
    vec2i NearestFreeCell(const vec2i& cell, int32_t) const override { return cell; }
    void PortalOffset(int32_t& low, int32_t& high) const override
    {
        low = 20;
        high = 30;
    }
    std::vector<vec2i> WarehouseCells() const override { return warehouses; }
    std::vector<std::pair<float, vec2i>> CrashHistory() const override { return crashes; }
    float GameTime() const override { return now; }
    int32_t ColonyLevel() const override { return 10; }
    int32_t PlanetId() const override { return 3; }
    bool IsCreatureEnabled(const String&) const override { return true; }
    // Two speeds only, with the bat twice as fast as the rest, so that an order or delay based on
    // speed has something to differ by.
    int32_t CreatureWalkSpeed(const String& kind) const override { return kind == "bat" ? 40 : 20; }
    bool IsBloodMoon() const override { return false; }
    int32_t CountLivingWorkers() const override { return workers; }
    // The kind "missing" fails with null and leaves no record, which lets a test play a spawn that
    // does not succeed. The level-like arguments and the target are not kept.
    ReferenceCount* SpawnCreature(const String& kind, const vec2i& cell, int32_t, float, const vec2i&) override
    {
        if (kind == "missing")
            return nullptr;
        auto* creature = new FakeCreature;
        creature->cell = cell;
        creature->kind = kind;
        // The list holds the reference; the pointer returned is only borrowed from it.
        made.emplace_back(creature);
        return creature;
    }
    // The cast here and in the next two methods holds only for pointers that SpawnCreature gave
    // out; null must not be passed.
    bool IsCreatureGone(ReferenceCount* creature) const override { return static_cast<FakeCreature*>(creature)->gone; }
    vec2i CreatureCell(ReferenceCount* creature) const override { return static_cast<FakeCreature*>(creature)->cell; }
    void DismissCreature(ReferenceCount* creature) override { static_cast<FakeCreature*>(creature)->dismissed = true; }
    void PlayTeleport(const vec2i& cell) override { teleports.push_back(cell); }
    // The portal itself is always null, so only the fog number identifies it. VanishPortal and
    // RemovePortal therefore ignore their argument and just count the calls.
    ReferenceCount* OpenPortal(const vec2i& cell, float, float, int32_t& fog) override
    {
        opened.push_back(cell);
        fog = nextFog++;
        return nullptr;
    }
    // Recorded in the same list as OpenPortal, so opened counts new and reattached portals
    // together.
    ReferenceCount* ReattachPortal(const vec2i& cell, float, float, int32_t& fog) override
    {
        opened.push_back(cell);
        fog = nextFog++;
        return nullptr;
    }
    void StopFog(int32_t fog) override { stoppedFogs.push_back(fog); }
    void VanishPortal(ReferenceCount*) override { ++vanished; }
    void RemovePortal(ReferenceCount*) override { ++removed; }
    void DropRune(const vec2i& cell) override { runes.push_back(cell); }
    void SetWaveBar(bool visible, float seconds, float fill) override { bars.push_back({visible, seconds, fill}); }
    void OnWaveRepelled() override { ++repelled; }
    void SetWaveAchievement() override { ++achievements; }
    void Log(const std::string& line) override { logs.push_back(line); }
    std::vector<vec2i> TotemTargets() const override { return totems; }
    // The position in made is the saved index, so the third creature answers 2. A pointer that is
    // not in the list answers -1, which CreatureForSavedIndex turns back into null.
    int32_t SavedIndexOf(ReferenceCount* creature) const override
    {
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i].Get() == creature)
                return static_cast<int32_t>(i);
        return -1;
    }
    // The sign is tested before the cast to size_t; without that -1 would become a huge index.
    ReferenceCount* CreatureForSavedIndex(int32_t index) const override
    {
        return index >= 0 && index < static_cast<int32_t>(made.size()) ? made[static_cast<size_t>(index)].Get()
                                                                       : nullptr;
    }
};

// Sets four fields of a wave entry and leaves the rest at their defaults.
inline HLK_WaveRatio Ratio(const char* name, int32_t weight, int32_t type, int32_t count = 1)
{
    HLK_WaveRatio ratio;
    ratio.name = String(name);
    ratio.weight = weight;
    ratio.type = type;
    ratio.count = count;
    return ratio;
}
} // namespace hlkwavestest
