// The tooltip of the multiplayer server list's rows: the owner, world type, technology tree,
// difficulty and play time of the server a row shows, filled into the children of the hint element
// ("owner", "world_type", "tech_tree", "difficulty", "game_time").
#pragma once

#include "core/ReferenceCount.h"
#include "framework/layout/engLayoutHint.h"

#include <cstdint>
#include <map>
#include <string>

class LayoutHintServer : public ReferenceCount, public engLayoutHint
{
public:
    // What the hint shows of one listed server.
    struct Record
    {
        std::string ownerName;
        // The planet type's name.
        std::string worldType;
        // 0 to 3.
        int32_t techTree = 0;
        // Seconds played.
        int32_t time = 0;
        // 0 to 5.
        int32_t difficulty = 0;
    };

    LayoutHintServer(engLayout* layout, const std::string& prefix, float delay, int32_t showMode, int32_t positionMode,
                     int32_t triggerMode)
        : engLayoutHint(layout, prefix, delay, showMode, positionMode, triggerMode)
    {
    }

    // Binds a row to its server's record (replacing an older one); a hint shown for the row is
    // shown again.
    void SetServer(engLayoutObject* object, const Record& record);
    const Record* FindServer(engLayoutObject* object) const;
    // A pointer move over the row the hint waits for only moves a hint already shown.
    void HandleInput(int32_t kind, int32_t x, int32_t y) override;

    // The hours ("%1") and minutes ("%2") texts of a play time: two digits below ten.
    static std::u16string HoursText(int32_t seconds);
    static std::u16string MinutesText(int32_t seconds);

protected:
    void OnShow(engLayoutObject* object) override;

private:
    std::map<engLayoutObject*, Record> m_servers;
};
