// The exit portal of a level: a placed entity whose template lists the pieces that complete it,
// each a resource the player crafts and hands over from the inventory. Its graphics are the
// template's layout, in which every piece is an object named like the piece with a companion named
// by the piece's name plus "_c". With every piece placed it lights up, and a click on it ends the
// level. A piece handed over flies from the inventory into its socket, spinning and growing, with a
// particle tail.
// Not yet: the idle wobble of the pieces; a portal without a layout takes its pieces at once.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/AnimationContainer.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class World;
class engLayoutObject;
class engParticleEmitterRef;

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
    // The flight of a piece: its length, the turns of its spin (in degrees) and its largest scale.
    static constexpr float kFlightSeconds = 1.5f;
    // How far above the higher of its two ends a piece's arc tops out, world units.
    static constexpr float kFlightRise = 100.0f;
    static constexpr float kFlightSpin = 1440.0f;
    static constexpr float kFlightScale = 2.0f;

    LevelPortal();
    ~LevelPortal() override;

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
    // point (the item's place in the inventory): a flight still running ends at once, and the piece
    // flies from that point into its socket; the finish stays hidden until the flight's end
    // refreshes the portal. The portal is complete when every piece is placed ("ACH_IMMORTAL"
    // once). Another resource, one whose pieces are all placed, or a portal without a template
    // changes nothing; a portal without a layout, or a piece without its object, is refreshed at
    // once.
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

    // The frame: the flight of a piece, whose end refreshes the portal; the portal may be activated
    // exactly when complete, and its activation tells the running game that the level ends.
    void Update(float dt) override;
    // The tail of a flying piece, then the portal.
    void DrawImage(float dx, float dy, int32_t index) override;
    // The piece in flight, or null; the flight's tweens (a straight move, the spin, the scale).
    const engLayoutObject* GetFlyingPart() const { return m_flying; }
    const AnimationContainer& GetFlight() const { return m_flight; }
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
    // A piece's layout object where the layout puts it: position, size and its first child's angle.
    struct PartHome
    {
        engLayoutObject* object = nullptr;
        vec2f position;
        vec2f size;
        float childAngle = 0.0f;
    };
    std::string ResourceName(int32_t resource) const;
    void StartFlight(engLayoutObject* object, const vec2f& screenPoint);
    void UpdateFlight(float dt);
    // The piece's object back where the layout puts it.
    void SendHome(engLayoutObject* object) const;
    // A fade-in eased "SineIn" over the flight's time on the named object.
    void FadeIn(const std::string& name);
    // Layout request kPlacedRequest to the named object, when the layout has it.
    void ShowObject(const std::string& name, bool shown);
    void UnlockAchievement() const;

    std::vector<Component> m_components;
    bool m_complete = false;
    bool m_discovered = false;
    vec2f m_lastHandOver;
    std::vector<PartHome> m_homes;
    AnimationContainer m_flight;
    engLayoutObject* m_flying = nullptr;
    std::unique_ptr<engParticleEmitterRef> m_tail;
    vec2f m_lastView;
};
