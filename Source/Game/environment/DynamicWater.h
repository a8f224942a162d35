// An animated water surface: a row of springs across a rectangle of still water that wave when
// something falls in, drawn as a textured band with the water's body below it. The sea's
// surfaces and the surfaces of large inland water (WaterController) are made of it.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/render/Sprite.h"
#include "core/Color4f.h"
#include "core/Color4i.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>
#include <vector>

class DynamicWater : public GameBehaviour
{
public:
    static constexpr int32_t kDefaultLayer = 92;
    // Seconds after Start during which the springs step even out of view.
    static constexpr float kWarmUpSeconds = 10.0f;
    // Spreading passes of one step.
    static constexpr int32_t kSpreadPasses = 8;
    // World units of one cell as the surfaces measure depth.
    static constexpr float kUnitCell = 60.0f;

    // The settings; Awake reads them from the configuration.
    struct Settings
    {
        float resolution = 0.1f;
        bool autoPause = false;
        bool dynamicVSize = false;
        bool useDynamicColor = true;
        float defaultVelocity = -2.0f;
        Color4f color{1.0f, 1.0f, 1.0f, 1.0f};
        float springConstant = 0.02f;
        float damping = 0.04f;
        float spread = 0.02f;
        float deltaRatio = 1.0f;
        float tileOffset = 20.0f;
        float tileOffsetV = 0.1f;
        float verticalSize = 180.0f;
        float debugSplashVelocity = 10.0f;
        float debugSplashWidth = 30.0f;
        bool coastLeft = false;
        bool coastRight = false;
        std::string texture;
    };

    // Origin at the zero point (the object's box gives the rectangle at Start), layer 92.
    DynamicWater() = default;
    // coasts: "left", "right" or both joined by "|"; a coast frees that end of the surface.
    DynamicWater(const vec2f& origin, const vec2f& size, const std::string& coasts, int32_t layer);

    // Reads the settings: a configured key that is absent or 0 takes the configured default, a
    // behaviour without any configuration the plain defaults.
    void Awake() override;
    // Builds the springs from the rectangle; a width of 0 or less destroys the behaviour.
    void Start() override;
    // Queues the drawing when the box is in view.
    void Render() override;
    // One spring step while active (the first 10 s, then while in view).
    void FixedUpdate(float step) override;
    // Advances the elapsed time and moves the surface by its pending vertical offset.
    void Update(float dt) override;

    // Adds the velocity (0: the default velocity) to the springs under the span of the width
    // centred on the point; nothing without springs, out of the box, or while inactive.
    void Splash(const vec2f& point, float velocity, float width);
    // The springs step: every spring, the eight spreading passes, the depth limits, the pinned
    // ends.
    void Step(float dt);
    bool IsActive() const;

    const Settings& GetSettings() const { return m_settings; }
    const vec2f& GetOrigin() const { return m_origin; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    int32_t GetLayer() const { return m_layer; }
    const std::vector<float>& GetPositions() const { return m_x; }
    const std::vector<float>& GetHeights() const { return m_h; }
    const std::vector<float>& GetVelocities() const { return m_v; }
    const std::vector<float>& GetLimits() const { return m_limits; }
    float GetElapsed() const { return m_elapsed; }
    void SetElapsed(float seconds) { m_elapsed = seconds; }
    // A downward move that Update spends at 60 world units a second.
    void SetPendingOffset(float offset) { m_pendingOffset = offset; }
    float GetPendingOffset() const { return m_pendingOffset; }
    // The drawing colour of the settings (0..255, clamped).
    Color4i GetDrawColour() const;
    // Draws the visible segments now (the queued drawer's work).
    void DrawNow() const;
    // The cell size of the game's configuration (60 without one): the unit of the configured depth
    // and of the depth limits' columns.
    static float CellSize();

private:
    bool IsBoxVisible() const;

    Settings m_settings;
    vec2f m_origin{0.0f, 0.0f};
    float m_width = 0.0f;
    float m_height = 0.0f;
    int32_t m_layer = kDefaultLayer;
    std::vector<float> m_x, m_h, m_v, m_a, m_left, m_right;
    std::vector<float> m_limits;
    float m_elapsed = 0.0f;
    float m_pendingOffset = 0.0f;
    Ref<Sprite> m_image;
};
