// The minimap: a coarse picture of the world's block grid, sampled every few seconds, with the
// colony's dwarves, the home cell, temples, the view rectangle and short-lived particle markers
// (attacks, portals, spawners). The HUD sizes and places it, draws it and passes it the pointer;
// a click or a drag on it moves the camera. It reads the game through IMiniMapWorld.
#pragma once

#include "Source/Game/render/IMiniMapWorld.h"
#include "core/Color3i.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class engImage;
class engParticleEmitterRef;
class engParticleManager;

class MiniMap : public IInstance<MiniMap>
{
public:
    // Kinds of the grid's entries.
    enum Kind : int32_t
    {
        kHidden = 0,
        kOpenSky = 1,
        kOpenUnderground = 2,
        kWall = 3,
        kBlock = 4,
        kIce = 5,
    };

    static constexpr const char* kDotImage = "gfx/templates/round";
    static constexpr const char* kAttackEffect = "minimap_attack";
    static constexpr const char* kPortalEffect = "minimap_portal";
    // The grid is rebuilt this often, about this many columns wide.
    static constexpr float kRebuildPeriod = 4.0f;
    static constexpr int32_t kTargetColumns = 70;
    static constexpr float kAttackMarkerTime = 5.0f;
    static constexpr float kPortalMarkerTime = 2.0f;
    // A new marker closer than this (squared, in cells) to an existing one is not made.
    static constexpr int32_t kMarkerSpacingSquared = 100;
    // A nearby marker with less time than this left takes the new time.
    static constexpr float kMarkerRefreshBelow = 0.5f;
    // Markers other than attacks sit at least on this row.
    static constexpr int32_t kMarkerTopRow = 5;

    struct Marker
    {
        std::unique_ptr<engParticleEmitterRef> emitter;
        vec2i cell;
        float timeLeft = 0.0f;
    };

    // The markers the list has room for from the start: the attacks and portals of a busy moment.
    static constexpr size_t kMarkersRoom = 32;

    MiniMap();
    ~MiniMap() override;

    // The game the map shows; null (the default until the game installs its own) shows nothing.
    // Not owned.
    static void SetWorldSource(IMiniMapWorld* (*source)()) { s_source = source; }
    static IMiniMapWorld* GetWorld() { return s_source ? s_source() : nullptr; }
    // The catalogue the markers' effects come from; null (the default) is the application's.
    void SetCatalogue(engParticleManager* catalogue) { m_catalogue = catalogue; }

    // Samples the world's grid about target columns wide: every step-th cell of every step-th
    // row, step = width / target kept within 1 (below 2) and 10.
    void Rebuild(int32_t targetColumns);
    // Once a frame: the drawn size, the markers' lives, the portal markers, and the grid rebuilt
    // every 4 s (at once on the first update).
    void Update(float dt);
    // Draws the map with its top-left at (left, top), while visible; nothing without a world.
    void Draw();
    // The map's size for a square of the given edge: the world's proportions, its longer side
    // the edge. (0, 0) without a world.
    vec2f FitSize(float size) const;
    // Pointer input in screen pixels: a press on the map moves the camera there and starts a
    // drag, a drag moves it along, a release ends it. True when consumed; nothing is consumed
    // while the map is hidden.
    bool OnPointer(int32_t kind, int32_t x, int32_t y);
    // A "minimap_attack" marker at the cell for 5 seconds.
    void AddAttackMarker(const vec2i& cell);
    // A marker of any effect at the cell (raised to row 5) for the time given.
    void AddMarker(const vec2i& cell, float time, const std::string& effect);

    // The kind of a cell, tested in the order hidden, front block (ice or not), back block, open.
    static Kind KindOf(const IMiniMapWorld::Cell& cell, int32_t row, int32_t horizonRow);
    static Color3i ColourOf(Kind kind, const Color3i& hiddenColour);

    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    float GetSize() const { return m_size; }
    void SetSize(float size) { m_size = size; }
    void SetPosition(float left, float top)
    {
        m_left = left;
        m_top = top;
    }
    vec2f GetPosition() const { return vec2f(m_left, m_top); }
    vec2f GetMapSize() const { return vec2f(m_mapWidth, m_mapHeight); }
    int32_t GetColumns() const { return m_columns; }
    int32_t GetRows() const { return m_rows; }
    int32_t GetStep() const { return m_step; }
    // Entry (column, row); -1 outside the grid.
    int32_t GetKind(int32_t column, int32_t row) const;
    float GetRebuildTimer() const { return m_rebuildTimer; }
    const std::vector<Marker>& GetMarkers() const { return m_markers; }
    bool IsDragging() const { return m_dragging; }

private:
    void PlaceMarker(const vec2i& cell, float time, const std::string& effect, bool attack);
    // The screen point of a cell and of a world point; the world is not empty.
    vec2f CellToScreen(const IMiniMapWorld& world, const vec2i& cell) const;
    vec2f WorldToScreen(const IMiniMapWorld& world, const vec2f& point) const;
    // The world point under a screen point on the map.
    vec2f ScreenToWorld(const IMiniMapWorld& world, int32_t x, int32_t y) const;
    bool IsInside(int32_t x, int32_t y) const;
    void DrawDot(const vec2f& at, float scale, const Color3i& colour);

    bool m_visible = true;
    float m_size = 0.0f;
    std::vector<int32_t> m_grid;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    int32_t m_step = 1;
    float m_rebuildTimer = 0.0f;
    float m_mapWidth = 0.0f;
    float m_mapHeight = 0.0f;
    float m_left = 0.0f;
    float m_top = 0.0f;
    std::vector<Marker> m_markers;
    bool m_dragging = false;
    std::unique_ptr<engImage> m_dot;
    engParticleManager* m_catalogue = nullptr;
    // Kept from frame to frame so that a steady frame allocates nothing.
    std::vector<IMiniMapWorld::Creature> m_creatures;
    std::vector<vec2f> m_temples;
    std::vector<vec2i> m_portals;

    static inline IMiniMapWorld* (*s_source)() = nullptr;
};
