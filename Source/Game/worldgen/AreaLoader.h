// The catalogue of hand-made areas for one new world: the area files "levels/*.map" of the game and
// of every enabled mod, tested against the level (ready, planet, network mode), the required ones
// put aside, the others grouped by their source and handed out one at a time so that every group
// gives at least once, larger groups more often, and areas earlier worlds used come last.
#pragma once

#include "core/HashString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class World;

class AreaLoader
{
public:
    struct AreaInfo
    {
        // The mod's name for a mod's area; empty (hash 0) for the game's own.
        HashString name;
        // "levels/NAME.map", or the mod's folder followed by "levels/NAME.map".
        std::string path;
        // The file's header and variables; none once the area is excluded.
        std::unique_ptr<World> world;
        bool required = false;
        bool excluded = false;
    };
    struct AreaGroup
    {
        HashString name;
        std::vector<AreaInfo*> areas;
        // The area last looked at; -1 at the start and after the group ran through.
        int32_t cursor = -1;
        float count = 0.0f;
        float share = 0.0f;
        std::vector<int32_t> tried;
        int32_t picks = 0;

        // The group's next area not handed out yet in this generation and not used before; none
        // when it ran through, which also forgets the group's used list.
        AreaInfo* Next(AreaLoader& loader);
    };

    AreaLoader();
    ~AreaLoader();
    AreaLoader(const AreaLoader&) = delete;
    AreaLoader& operator=(const AreaLoader&) = delete;

    // Lists the area files of the enabled mods and of the game, reads each one's header and tests
    // it against the current level, then shuffles, puts the required areas aside and groups the
    // others. Called once, on a fresh catalogue.
    void Scan();
    // Records that an area was used; nothing when its group's list holds the path already.
    void MarkUsed(const HashString& name, const std::string& path);
    // The next area to place: the required ones first, then one of each group that gave none yet,
    // then a group drawn by its share. None when no group has an area left.
    AreaInfo* PickNext();
    // Every used path as (group name, path), groups in the order first added.
    std::vector<std::pair<std::string, std::string>> GetUsedList() const;

    const std::vector<AreaGroup>& GetGroups() const { return m_groups; }
    const std::vector<AreaInfo*>& GetRequiredAreas() const { return m_requiredAreas; }
    // Whether the file name found in a "levels" folder may be opened: one plain relative name.
    static bool IsAreaFileName(const std::string& name);

private:
    void AddFile(const HashString& name, std::string path);
    // Reads the area's header and applies the tests; an area that fails them loses its world.
    void Examine(AreaInfo& area) const;
    std::vector<std::string>* UsedPaths(const HashString& name, bool create);
    void ForgetUsed(const HashString& name);
    void Group();

    std::vector<std::unique_ptr<AreaInfo>> m_areas;
    std::vector<AreaGroup> m_groups;
    std::vector<AreaInfo*> m_requiredAreas;
    int32_t m_requiredNext = 0;
    // In first-insertion order of the names.
    std::vector<std::pair<HashString, std::vector<std::string>>> m_usedPaths;
    float m_total = 0.0f;
};
