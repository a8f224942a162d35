// The animated water surface.
#include "Source/Game/environment/DynamicWater.h"

#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Drawer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Sprite.h"
#include "Source/Game/world/WorldTypes.h"
#include "Tarnex/portable/Portable.h"
#include "core/BBox.h"
#include "core/Config.h"

#include <algorithm>
#include <cmath>
#include <string_view>

// Simulates a water surface as a row of springs and draws it as textured segments between
// neighbouring springs. Awake reads the settings, and Start then sizes the spring arrays, which
// share one length and index, and measures the depth under each cell column. After that
// FixedUpdate advances the springs through Step, Splash adds velocity for later steps to carry
// outwards, and Update shifts the whole surface vertically. Render only queues a drawer, which
// calls DrawNow when its layer is drawn. World y grows downwards here, so a positive spring height
// is a sunken surface.
REGISTER_GAME_BEHAVIOUR(DynamicWater)

namespace
{
// The box of a surface made with an origin is this much larger for the visibility tests.
constexpr float kSurfaceVisibleScale = 1.3f;
// Where the depth limits look for the water under the surface.
const vec2f kSurfaceProbe(30.0f, 12.0f);
// The pending vertical offset moves this many world units a second.
constexpr float kSurfaceOffsetSpeed = 60.0f;
constexpr uint16_t kSurfaceHiddenFlag = 0x2;

// The queued drawing of one surface in its layer.
class SurfaceDrawer final : public Drawer
{
public:
    explicit SurfaceDrawer(const DynamicWater* surface) : m_surface(surface) {}
    void Draw() override { m_surface->DrawNow(); }

private:
    // Not owned: the surface has to stay alive until the queued drawing has run.
    const DynamicWater* m_surface;
};
} // namespace

DynamicWater::DynamicWater(const vec2f& origin, const vec2f& size, const std::string& coasts, int32_t layer)
    : m_origin(origin), m_width(size.x), m_height(size.y), m_layer(layer)
{
    // Splits the list at the bars: "left|right" yields "left" from index 0 and "right" from index
    // 5. Unknown words and empty parts set nothing.
    size_t start = 0;
    while (start <= coasts.size())
    {
        const size_t bar = coasts.find('|', start);
        const std::string_view part(coasts.data() + start, (bar == std::string::npos ? coasts.size() : bar) - start);
        m_settings.coastLeft = m_settings.coastLeft || part == "left";
        m_settings.coastRight = m_settings.coastRight || part == "right";
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
}

float DynamicWater::CellSize()
{
    const Config* config = Config::InstanceIfExists();
    // A missing configuration or a block size of 0 or less falls back to 60, so callers can divide
    // by the result.
    return config && config->blocksize > 0 ? static_cast<float>(config->blocksize) : kUnitCell;
}

void DynamicWater::Awake()
{
    if (!IsConfigLoaded())
        return; // the plain defaults of a surface made without a configuration
    auto text = [&](const char* key) -> const String& { return GetParam(HashString(key)); };
    // A configured value of 0 counts as absent.
    auto number = [&](const char* key, float fallback) {
        const String& value = text(key);
        const float read = value.empty() ? 0.0f : EngStrToFloat(value.c_str());
        // Infinite and NaN values take the fallback too, since one such number in a spring setting
        // would spread through all later steps.
        return read == 0.0f || !std::isfinite(read) ? fallback : read;
    };
    auto flag = [&](const char* key) { return text(key) == "true"; };
    Settings& s = m_settings;
    s.texture = text("texture").c_str();
    s.resolution = number("resolution", 0.2f);
    s.autoPause = flag("auto_pause");
    s.dynamicVSize = flag("dynamic_vsize");
    s.useDynamicColor = flag("use_dynamic_color");
    s.defaultVelocity = number("default_velocity", -2.0f);
    s.springConstant = number("springconstant", 0.02f);
    s.damping = number("damping", 0.04f);
    s.spread = number("spread", 0.02f);
    s.deltaRatio = number("delta_ratio", 1.0f);
    s.tileOffset = number("tile_offset", 20.0f);
    s.tileOffsetV = number("tile_offset_v", 0.1f);
    // Configured in cells and kept in world units: 3 cells of 60 give 180.
    s.verticalSize = number("vertical_size", 3.0f) * CellSize();
    s.debugSplashVelocity = number("debug_splash_velocity", 70.0f);
    s.debugSplashWidth = number("debug_splash_width", 60.0f);
    if (const String& colour = text("color"); !colour.empty())
    {
        float parts[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        int32_t count = 0;
        const std::string all(colour.c_str());
        size_t start = 0;
        // The bound includes the end of the string, so a trailing comma yields a last empty part.
        // Parts after the fourth are ignored.
        while (count < 4 && start <= all.size())
        {
            const size_t comma = all.find(',', start);
            const std::string part = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            parts[count++] = EngStrToFloat(part.c_str());
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        // A single number is a grey: "0.5" gives 0.5 in all three channels with alpha 1. "1,0,0"
        // is an opaque red, and only a fourth number changes the alpha.
        s.color = count == 1 ? Color4f(parts[0], parts[0], parts[0], 1.0f)
                             : Color4f(parts[0], parts[1], parts[2], count >= 4 ? parts[3] : 1.0f);
    }
    const String& coasts = text("coasts");
    const std::string list(coasts.c_str());
    for (size_t start = 0; start <= list.size();)
    {
        const size_t bar = list.find('|', start);
        const std::string part = list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        // Or-ed with the flags of the constructor, so the configuration can add a coast but not
        // take one away.
        s.coastLeft = s.coastLeft || part == "left";
        s.coastRight = s.coastRight || part == "right";
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    if (!s.texture.empty())
    {
        m_image = Ref<Sprite>(new Sprite());
        // A picture that fails to load is dropped, and DrawNow then draws with texture handle -1.
        if (!m_image->SetImage(s.texture))
            m_image = nullptr;
    }
}

void DynamicWater::Start()
{
    GameObject* owner = GetOwner();
    if (owner)
    {
        BBox& box = owner->GetSizeRect();
        // An origin other than zero means that the rectangle came from the constructor, and the
        // owner's box is set from it. The box is a reference, so this changes the rectangle that
        // IsBoxVisible and Splash test. A size of 600 by 120 gives a box of 780 by 156, while
        // m_width and m_height keep the unscaled size.
        if (m_origin != vec2f(0.0f, 0.0f))
            box = BBox::FromCornerSize(m_origin, vec2f(m_width, m_height) * kSurfaceVisibleScale);
        else
        {
            m_origin = box.GetMin();
            m_width = box.GetSize().x;
            m_height = box.GetSize().y;
        }
        owner->GetTransform()->SetPosition(m_origin);
    }
    if (m_width <= 0.0f)
    {
        GameBehaviour::Destroy(this);
        // Leaves the spring arrays empty, which Step, Splash and Render each take as a surface
        // with nothing to do.
        return;
    }
    // The extra spring closes the last segment: a resolution of 0.25 over a width of 600 gives 150
    // segments and 151 springs, 4 units apart.
    const size_t n = static_cast<size_t>(static_cast<int64_t>(m_settings.resolution * m_width)) + 1;
    m_x.assign(n, 0.0f);
    // A lone spring stays at 0, because the spacing would divide by n - 1 = 0.
    for (size_t i = 0; n > 1 && i < n; ++i)
        m_x[i] = static_cast<float>(i) * m_width / static_cast<float>(n - 1);
    m_h.assign(n, 0.0f);
    m_v.assign(n, 0.0f);
    m_a.assign(n, 0.0f);
    m_left.assign(n, 0.0f);
    m_right.assign(n, 0.0f);

    const float cellSize = CellSize();
    // Whole cells only, but at least one, so a surface narrower than a cell still has a depth
    // limit.
    const size_t cells = std::max<size_t>(1, static_cast<size_t>(m_width / cellSize));
    // The rectangle's height is the depth wherever the water is not measured below.
    m_limits.assign(cells, m_height);
    World* world = owner ? owner->GetWorld() : CurrentWorld;
    if (m_settings.dynamicVSize && world)
    {
        const vec2i unit = Water::PointToUnit(*world, m_origin + kSurfaceProbe);
        // Horizontally a unit is a cell, vertically a fifth of one. With the surface at unit 20
        // and the column's bottom at unit 11, ten fifths are filled and the limit is 10 * 60 / 5 =
        // 120.
        for (size_t c = 0; c < cells; ++c)
        {
            const vec2i bottom = Water::ColumnBottom(*world, vec2i(unit.x + static_cast<int32_t>(c), unit.y));
            m_limits[c] = static_cast<float>(unit.y - bottom.y + 1) * kUnitCell / 5.0f;
        }
    }
    m_elapsed = 0.0f;
}

bool DynamicWater::IsBoxVisible() const
{
    const GameObject* owner = GetOwner();
    const Frustum* frustum = Frustum::InstanceIfExists();
    // Without an owner or a frustum the surface counts as out of view, so it stops stepping once
    // the warm-up is over.
    return owner && frustum && frustum->IsRectVisible(owner->GetSizeRect());
}

bool DynamicWater::IsActive() const { return m_elapsed < kWarmUpSeconds || IsBoxVisible(); }

void DynamicWater::FixedUpdate(float step)
{
    if (IsActive())
        Step(step);
}

// Works on what Splash left in the velocities. The order matters: springs first, then the exchange
// between neighbours, then the limits, and the pinned ends last, so that no earlier stage can move
// them again.
void DynamicWater::Step(float dt)
{
    const size_t n = m_h.size();
    if (n == 0)
        return;
    const Settings& s = m_settings;
    const float scaled = dt * s.deltaRatio;
    for (size_t i = 0; i < n; ++i)
    {
        // The acceleration comes from the old height and velocity, and the height moves by the old
        // velocity. With height 10, velocity 0, spring constant 0.02 and a scaled step of 0.5, the
        // acceleration is -0.2, the height stays 10 and the velocity becomes -0.1.
        m_a[i] = -(s.springConstant * m_h[i] + s.damping * m_v[i]);
        m_h[i] += m_v[i] * scaled;
        m_v[i] += m_a[i] * scaled;
    }
    // The heights do not change during the passes, so each pass adds the same amounts to the
    // velocities. A spring 10 above its left neighbour's value, with spread 0.02, gives that
    // neighbour 0.2 a pass, 1.6 over the eight.
    for (int32_t pass = 0; pass < kSpreadPasses; ++pass)
        for (size_t j = 0; j < n; ++j)
        {
            if (j > 0)
            {
                m_left[j] = s.spread * (m_h[j] - m_h[j - 1]);
                m_v[j - 1] += m_left[j];
            }
            if (j + 1 < n)
            {
                m_right[j] = s.spread * (m_h[j] - m_h[j + 1]);
                m_v[j + 1] += m_right[j];
            }
        }
    const float cellSize = CellSize();
    for (size_t i = 0; i < n; ++i)
    {
        // The heights receive the exchange once, not once a pass. The amounts were all computed
        // beforehand, so the order of this walk does not alter them.
        if (i > 0)
            m_h[i - 1] += m_left[i];
        if (i + 1 < n)
            m_h[i + 1] += m_right[i];
        // The last spring of a surface 600 wide falls into column 10 of columns 0 to 9, so it
        // needs the fallback to m_height.
        const int64_t c = static_cast<int64_t>(m_x[i] / cellSize);
        const float limit =
            c >= 0 && c < static_cast<int64_t>(m_limits.size()) ? m_limits[static_cast<size_t>(c)] : m_height;
        m_h[i] = std::min(m_h[i], limit);
    }
    // An end without a coast is held at the rest height. Only the height is reset; the velocity
    // there is kept.
    if (!s.coastLeft)
        m_h[0] = 0.0f;
    if (!s.coastRight)
        m_h[n - 1] = 0.0f;
}

void DynamicWater::Update(float dt)
{
    m_elapsed += dt;
    if (m_pendingOffset == 0.0f)
        return;
    float step = dt * kSurfaceOffsetSpeed * (m_pendingOffset > 0.0f ? 1.0f : -1.0f);
    // The last step is cut to what is left, so the offset lands on exactly 0 and the early return
    // above takes effect. At 60 steps a second an offset of 3 is spent in three steps of 1.
    if (std::fabs(m_pendingOffset) < std::fabs(step))
        step = m_pendingOffset;
    m_pendingOffset -= step;
    // The origin, the transform and the limits move together. The bottom of the water stays where
    // it is, so a surface that sinks by 1 has 1 less depth in every column.
    m_origin.y += step;
    if (Transform* transform = GetTransform())
        transform->Translate(vec2f(0.0f, step));
    for (float& limit : m_limits)
        limit -= step;
}

void DynamicWater::Splash(const vec2f& point, float velocity, float width)
{
    const size_t n = m_v.size();
    const GameObject* owner = GetOwner();
    if (n == 0 || !owner || !owner->GetSizeRect().Contains(point) || !IsActive())
        return;
    // The span's left edge relative to the surface. It must lie on the surface, while the right
    // edge may reach past the end and is clamped by index.
    const float b = point.x - m_origin.x - width * 0.5f;
    if (b < m_x.front() || b > m_x.back() || m_width <= 0.0f)
        return;
    const float last = static_cast<float>(n - 1);
    auto index = [&](float at) {
        const float i = std::trunc(at / m_width * last);
        return static_cast<size_t>(std::clamp(i, 0.0f, last));
    };
    // Both ends are inclusive. With 151 springs over 600 units, a splash of width 60 centred at
    // 300 runs from 270 to 330 and hits springs 67 to 82.
    const size_t first = index(b);
    const size_t end = index(b + width);
    const float add = velocity == 0.0f ? m_settings.defaultVelocity : velocity;
    for (size_t i = first; i <= end; ++i)
        m_v[i] += add;
}

Color4i DynamicWater::GetDrawColour() const
{
    // Clamped before the cast, so that values outside 0 to 1 end at 0 or 255.
    auto channel = [](float v) { return static_cast<int32_t>(std::clamp(v * 255.0f, 0.0f, 255.0f)); };
    if (m_settings.useDynamicColor)
    {
        IRenderWorld* world = IRenderWorld::Current();
        // The red channel of the light at the middle of the top edge serves as a grey. Without a
        // render world full light is assumed; 255 / 256 scaled by 255 gives 254.
        const int32_t light = world ? world->GetRenderLight(m_origin + vec2f(m_width * 0.5f, 0.0f)).r : 255;
        const int32_t grey = channel(static_cast<float>(light) / 256.0f);
        return Color4i(grey, grey, grey, 255);
    }
    const Color4f& c = m_settings.color;
    return Color4i(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

void DynamicWater::Render()
{
    ::Render* render = ::Render::InstanceIfExists();
    if (!render || m_h.empty() || !IsBoxVisible())
        return;
    // The colour is fixed now, whereas the drawer reads the heights when it runs.
    render->PushDrawer(m_layer, render->NewDrawer<SurfaceDrawer>(this), GetDrawColour());
}

void DynamicWater::DrawNow() const
{
    const GameObject* owner = GetOwner();
    const IGameWorld* world = IGameWorld::Of(owner ? owner->GetWorld() : CurrentWorld);
    const size_t n = m_h.size();
    if (!world || n < 2)
        return;
    const Settings& s = m_settings;
    const int32_t texture = m_image ? m_image->GetTextureHandle() : -1;
    const vec2f& camera = world->GetCameraOffset();
    const float viewLeft = -camera.x;
    const float viewRight = viewLeft + world->GetViewSize().x;
    const float cellSize = CellSize();
    // Segments that share one width of the picture: a resolution of 0.25 gives 15, each showing a
    // fifteenth. The minimum of 1 keeps the divisions by it valid.
    const int64_t perTile = std::max<int64_t>(1, static_cast<int64_t>(s.resolution * kUnitCell));
    // Texture coordinates stay half a texel inside the picture, so that no neighbouring texel bleeds.
    const vec2i pictureSize = m_image ? m_image->GetSize() : vec2i(0, 0);
    const float halfU = pictureSize.x > 0 ? 0.5f / static_cast<float>(pictureSize.x) : 0.0f;
    const float halfV = pictureSize.y > 0 ? 0.5f / static_cast<float>(pictureSize.y) : 0.0f;
    int64_t segment = 0;
    // The segment counter advances in the loop header so that skipped segments count too.
    // Otherwise the texture would slide along the surface as the camera moves.
    for (size_t i = 0; i + 1 < n; ++i, segment = (segment + 1) % perTile)
    {
        const float left = m_origin.x + m_x[i];
        const float right = m_origin.x + m_x[i + 1];
        if (right < viewLeft || left > viewRight)
            continue;
        const int32_t cellX = static_cast<int32_t>(std::floor(left / cellSize));
        const int32_t cellY = static_cast<int32_t>(std::floor(m_origin.y / cellSize));
        if (world->TestCellFlags(cellX, cellY, kSurfaceHiddenFlag))
            continue;
        const int64_t c = static_cast<int64_t>(m_x[i] / cellSize);
        const float limit =
            c >= 0 && c < static_cast<int64_t>(m_limits.size()) ? m_limits[static_cast<size_t>(c)] : m_height;
        const float u0 = static_cast<float>(segment) / static_cast<float>(perTile) + halfU;
        const float u1 = static_cast<float>(segment + 1) / static_cast<float>(perTile) - halfU;
        // Each segment is a flat piece at the mean height of its two springs.
        const float top = m_origin.y + (m_h[i] + m_h[i + 1]) * 0.5f;
        const float width = right - left;
        const float x = left + camera.x;
        // The surface band.
        ::Render::DrawTextureRegionNowPlain(x, top + camera.y, width, s.tileOffset, texture, vec2f(u0, halfV),
                                            vec2f(u1, s.tileOffsetV - halfV), true);
        // The body down to its depth, and the rest below the picture's height.
        const float depth = std::min(limit, s.verticalSize);
        // Also guards the division by the picture's height. A column of depth 120 in a picture of
        // 180 ends at 120 / 180 * 0.9 + 0.1 - 0.01 = 0.69 of the texture.
        if (depth > 0.0f && s.verticalSize > 0.0f)
        {
            const float v1 = depth / s.verticalSize * (1.0f - s.tileOffsetV) + s.tileOffsetV - 0.01f;
            ::Render::DrawTextureRegionNowPlain(x, top + s.tileOffset + camera.y, width, depth, texture,
                                                vec2f(u0, s.tileOffsetV + halfV), vec2f(u1, v1 - halfV), true);
        }
        // Stretches a thin strip near the picture's lower edge over the remaining depth: a limit
        // of 240 with a picture of 180 leaves 60 units.
        if (limit > s.verticalSize)
            ::Render::DrawTextureRegionNowPlain(x, top + s.tileOffset + s.verticalSize + camera.y, width,
                                                limit - s.verticalSize, texture, vec2f(u0, 0.98f), vec2f(u1, 0.99f),
                                                true);
    }
}
