// The exit portal of a level: a placed entity whose template lists the pieces that complete it,
// each a resource the player crafts and hands over from the inventory. Its graphics are the
// template's layout, in which every piece is an object named like the piece with a companion named
// by the piece's name plus "_c". With every piece placed it lights up, and a click on it ends the
// level.
// Stand-in: the flight of a handed-over piece from the inventory into its socket (the parabolic
// move, the spin, the scale and its particle tail), the layout animations and the idle wobble of
// the pieces come with the combat layer's parabolic move; a piece is placed at once, and a portal
// without a layout still takes its pieces.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>
#include <vector>

class World;

class LevelPortal : public ItemEntity
{
public:
    // One piece: the layout object's name, the resource it takes (-1 unknown) and whether it is
    // placed.
    struct Component
    {
        std::string name;
        int32_t resource = -1;
        bool placed = false;
    };
    static constexpr int32_t kDrawLayer = 74;
    // The layout request that shows (true) or hides (false) a piece, its companion and the finish.
    static constexpr int32_t kPlacedRequest = 2;

    LevelPortal();

    // The first live placed entity of the world whose template has the property "level_portal",
    // when it is a LevelPortal; null otherwise and without a world.
    static LevelPortal* Find(const World* world);

    // Appends the template's pieces.
    void SetItem(Item* item) override;
    // Appends a piece (a resource index) that the portal takes.
    void AddComponentSlot(int32_t resource, const std::string& name = std::string())
    {
        m_components.push_back(Component{name, resource, false});
    }
    // Whether the portal's piece list holds the resource.
    bool IsPart(int32_t resource) const;
    // Places the first piece of the resource that is not placed yet, handed over from the screen
    // point (the item's place in the inventory), shows it in the layout and hides the finish until
    // the next refresh; the portal is complete when every piece is placed ("ACH_IMMORTAL" once).
    // Another resource, one whose pieces are all placed, or a portal without a template changes
    // nothing.
    void AddPart(int32_t resource, const vec2f& screenPoint);
    // Every piece placed, complete, refreshed.
    void PlaceAllParts();
    // The pieces' state into the layout (piece, companion, finish and the "portal" effect), the
    // achievement of a complete portal, the hint.
    void Refresh();
    // The hint panel's "LevelPortalHint" with the placed pieces and the pieces; nothing without one.
    void UpdateHint();
    bool IsComplete() const { return m_complete; }
    bool IsDiscovered() const { return m_discovered; }
    int32_t GetPlacedCount() const;
    const std::vector<Component>& GetComponents() const { return m_components; }
    // Where the last piece was handed over from.
    const vec2f& GetLastHandOver() const { return m_lastHandOver; }

    // The frame; the portal may be activated exactly when complete, and its activation tells the
    // running game that the level ends.
    void Update(float dt) override;
    // Refreshes once the media are loaded.
    void OnFirstUpdate(float dt) override;
    // The portal is discovered once its cell is no longer hidden.
    void OnSecondTick(float elapsed) override;

    // The piece count, each piece's resource name (empty for an unknown resource), index and placed
    // byte, the complete and discovered bytes, the placed entity's record.
    void SaveState(IByteStream& stream) override;
    // Each stored placed byte goes to the first piece whose resource has the stored name (without
    // case); the stored index is ignored, so a renumbered resource table keeps the placed pieces.
    // False at the first failed read.
    bool LoadState(IByteStream& stream) override;

private:
    std::string ResourceName(int32_t resource) const;
    // Layout request kPlacedRequest to the named object, when the layout has it.
    void ShowObject(const std::string& name, bool shown);
    void UnlockAchievement() const;

    std::vector<Component> m_components;
    bool m_complete = false;
    bool m_discovered = false;
    vec2f m_lastHandOver;
};
