// What the portals (the great portal and its shards, the level portal, the static portals) ask of
// the running game: the colony's mana, floating texts, the HUD's in-game hint, the event log and
// the end of the level. The running game installs a host; without one mana is 0, costs, hints and
// events are dropped and the level portal's use is not heard.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <string>

class IPortalHost
{
public:
    // A rectangle of cells around a cell (left, top, right, bottom offsets).
    struct CellRect
    {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
    };

    virtual ~IPortalHost() = default;
    virtual float GetMana() const = 0;
    // Adds to the mana (a negative amount lowers it).
    virtual void AddMana(float delta) = 0;
    // A floating text with an icon (drawn at the size) rising from the world point.
    virtual void ShowFloatingText(const vec2f& position, const std::string& icon, float iconSize,
                                  const std::string& text) = 0;
    // Whether the HUD has its in-game hint object; the portals set no hint without it.
    virtual bool HasHintPanel() const = 0;
    // Sets the in-game hint at the cell with the rectangle and the text.
    virtual void SetHint(const vec2i& cell, const CellRect& rect, const std::u16string& text) = 0;
    // A portal chunk was found at the cell: the event log gets its notification (kind 22).
    virtual void AddChunkFoundEvent(const vec2i& cell) = 0;
    // The player used a complete level portal: the level ends.
    virtual void OnLevelPortalUsed() = 0;

    static void Set(IPortalHost* host) { s_host = host; }
    static IPortalHost* Get() { return s_host; }

private:
    static inline IPortalHost* s_host = nullptr;
};
