// One rain or snow shower: its drops, the ground line they end on and the strips a camera move
// uncovers.
#include "Source/Game/environment/Precipitation.h"

#include "Source/Game/environment/IWeatherHost.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "core/Random.h"
#include "framework/engDraw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// The ground line is one list for the whole process, in world coordinates and ordered left to
// right. BuildSurfaceLine refills it for the columns in view; SpawnAtTop, FillRect and HitsGround
// read it. A reader sees the line as it was at the last build, so the build has to come before the
// spawns.
std::vector<GroundSegment>& SurfaceLine()
{
    static std::vector<GroundSegment> s_line;
    return s_line;
}

// Wind: the seconds until the target changes are 10 to 30, and the wind turns by this much a
// second.
constexpr float kWindTimerBase = 10.0f;
constexpr float kWindTimerSpread = 20.0f;
constexpr float kWindTurnRate = 5.0f;
// Water of more than this many fifths (drawn) stops the ground line's scan.
constexpr int32_t kGroundWaterFifths = 4;
// The scan ends this many rows above the bottom of the grid.
constexpr int32_t kGroundBottomRows = 4;

// Whether the segments p1-p2 and q1-q2 cross, and where.
bool Intersect(const vec2f& p1, const vec2f& p2, const vec2f& q1, const vec2f& q2, vec2f& at)
{
    // Solves p1 + t * r = q1 + u * s with cross products; both t and u must lie in 0..1 for the
    // segments to touch. For (0,0)-(0,10) and (-5,4)-(5,4) the denominator is -100, t is 0.4, u is
    // 0.5, and the point is (0,4). Parallel segments, overlapping ones included, count as not
    // crossing, and the point is written only on success.
    const float rx = p2.x - p1.x, ry = p2.y - p1.y;
    const float sx = q2.x - q1.x, sy = q2.y - q1.y;
    const float denominator = rx * sy - ry * sx;
    if (denominator == 0.0f)
        return false;
    const float qpx = q1.x - p1.x, qpy = q1.y - p1.y;
    const float t = (qpx * sy - qpy * sx) / denominator;
    const float u = (qpx * ry - qpy * rx) / denominator;
    if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f)
        return false;
    at = vec2f(p1.x + t * rx, p1.y + t * ry);
    return true;
}
} // namespace

Precipitation::Precipitation(float fallSpeed, float intensity, float windLimit_)
    : windLimit(windLimit_), m_id(MakeId()), m_intensity(intensity), m_fallSpeed(fallSpeed)
{
}

Precipitation::~Precipitation()
{
    if (sound)
        sound->Stop(kReleaseSoundFade);
}

uint64_t Precipitation::MakeId()
{
    uint64_t hash = 5381;
    for (int32_t i = 0; i < 64; ++i)
    {
        // Each byte is taken as a signed char, as the id's hash always took it.
        const auto c = static_cast<int8_t>(Random::Range(1, 255));
        // The sign extension matters: a draw of 200 becomes -56 and lowers the hash by 56. The
        // arithmetic is unsigned, so it wraps modulo 2^64 without undefined behaviour.
        hash = hash * 33 + static_cast<uint64_t>(static_cast<int64_t>(c));
    }
    return hash;
}

size_t Precipitation::CountDrops() const
{
    // The list also holds freed slots kept for reuse, so its size is not the number of drops.
    return static_cast<size_t>(std::count_if(m_drops.begin(), m_drops.end(), [](const auto& d) { return d.used; }));
}

void Precipitation::Stop()
{
    // A repeated call while the fade runs must not set m_fade back to 1, or the shower would never
    // end.
    if (m_stopping)
        return;
    m_fade = 1.0f;
    m_stopping = true;
    if (sound)
        sound->Stop(kStopSoundFade);
}

// Gives the visible rectangle in world coordinates, with y growing downwards. The camera offset is
// what is added to a world position to get a screen position, hence the minus: offset (-300, -200)
// and size 800 x 600 give x 300..1100 and y 200..800. Without a world it returns false and leaves
// the outputs alone.
bool Precipitation::CurrentView(ViewRect& view, vec2f& offset, vec2f& size)
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!world)
        return false;
    offset = world->GetCameraOffset();
    size = world->GetViewSize();
    view = ViewRect{-offset.x, size.x - offset.x, -offset.y, size.y - offset.y};
    return true;
}

void Precipitation::Update(float dt)
{
    if (m_firstUpdate)
    {
        LoadSprites();
        m_firstUpdate = false;
    }
    // Drops move even when nothing is emitted any more, so those already in the air finish their
    // fall after the fade.
    StepDrops(dt);
    if (!m_emitting)
        return;
    if (m_stopping)
    {
        // The last step can take m_fade below zero within this same update. The spawn counts are
        // products with m_fade, so they come out at zero or less and add no drops.
        m_fade -= dt / kFadeSeconds;
        if (m_fade <= 0.0f)
            m_emitting = m_stopping = false;
    }
    if (m_rampIn < 1.0f)
        m_rampIn += dt / kRampSeconds;

    ViewRect view;
    vec2f offset, size;
    if (!CurrentView(view, offset, size))
        return;
    // A shower wholly beside the view skips spawning, wind and RememberView. The remembered camera
    // stays as it was, so the next FillUncoveredView compares against the view from before the
    // pause.
    if (HasRange() && !(rightEdge >= view.left && leftEdge <= view.right))
        return;
    BuildSurfaceLine();
    const float zoom = std::min(Scale::GetZoom(), 1.0f);
    SpawnAtTop(view, zoom, dt);
    FillUncoveredView();
    if (sound)
        sound->SetPosition(vec2f((leftEdge + rightEdge) / 2.0f, sound->GetPosition().y));
    // Has to follow FillUncoveredView, which finds the strips by comparing the current camera with
    // the remembered one. Remembering first would make the two equal, and no strip would be
    // filled.
    RememberView();
    TurnWind(dt);
}

void Precipitation::UpdatePaused(float)
{
    BuildSurfaceLine();
    // Going from the end lets FreeDrop shorten the list for each freed slot that is last at that
    // moment, and the indexes still to visit stay valid.
    for (size_t i = m_drops.size(); i-- > 0;)
        if (m_drops[i].used && IsOutOfView(m_drops[i].drop))
            FreeDrop(i);
    FillUncoveredView();
    RememberView();
}

void Precipitation::StepDrops(float dt)
{
    m_liveDrops = 0;
    // FreeDrop may shorten the list inside this loop, so the size is read again on each pass. The
    // drop pointer must not be used after that call.
    for (size_t i = 0; i < m_drops.size(); ++i)
    {
        if (!m_drops[i].used)
            continue;
        PrecipitationDrop* drop = &m_drops[i].drop;
        drop->previous = drop->position;
        drop->position.x += drop->velocity.x * dt;
        drop->position.y += drop->velocity.y * dt;
        m_lowestDrop = std::max(m_lowestDrop, drop->position.y);
        ++m_liveDrops;
        if (StepDrop(*drop))
            FreeDrop(i);
    }
}

void Precipitation::FreeDrop(size_t slot)
{
    if (slot >= m_drops.size())
        return;
    // The slot stays for the next spawn; only a freed last slot shortens the list (the vector keeps
    // its capacity).
    m_drops[slot].used = false;
    if (slot + 1 == m_drops.size())
        m_drops.pop_back();
    // Keeps the rule that no free slot lies below m_freeSlot, which lets TakeSlot start its search
    // there instead of at zero.
    m_freeSlot = std::min(m_freeSlot, slot);
}

PrecipitationDrop& Precipitation::TakeSlot()
{
    for (size_t i = m_freeSlot; i < m_drops.size(); ++i)
        if (!m_drops[i].used)
        {
            m_freeSlot = i + 1;
            // The whole slot is overwritten so that nothing of the earlier drop carries over. The
            // returned reference is good only until the list next grows, since push_back may move
            // the drops.
            m_drops[i] = PrecipitationSlot{PrecipitationDrop{}, true};
            return m_drops[i].drop;
        }
    m_drops.push_back(PrecipitationSlot{PrecipitationDrop{}, true});
    m_freeSlot = m_drops.size();
    return m_drops.back().drop;
}

void Precipitation::SpawnDropAt(const vec2f& point)
{
    PrecipitationDrop& drop = TakeSlot();
    // Previous starts equal to position, so the first path tested against the ground does not
    // begin at the origin. Both are set before InitDrop, which may rely on them.
    drop.position = drop.previous = point;
    InitDrop(point, drop);
}

void Precipitation::SpawnAtTop(const ViewRect& view, float zoom, float dt)
{
    const float viewWidth = view.right - view.left;
    float left = view.left, width = viewWidth;
    if (HasRange())
    {
        left = std::max(leftEdge, view.left);
        width = std::max(std::min(rightEdge, view.right) - left, 0.0f);
    }
    // The expected number of drops a second. With n = 500 and a frame of 1/60 s the count is 8;
    // with n = 30 the product truncates to 0 and is raised to 1; with n = 9 the cap n / 10 is 0
    // and nothing spawns.
    const auto n = static_cast<int32_t>(m_intensity * width * m_fade * m_rampIn * zoom);
    // At most a tenth of the per-second count a frame, so that nothing spawns below 10 a second.
    const int32_t count = std::min(std::max(static_cast<int32_t>(static_cast<float>(n) * dt), 1), n / 10);
    const std::vector<GroundSegment>& line = SurfaceLine();
    for (int32_t i = 0; i < count; ++i)
    {
        const float x = Random::Float() * (width + 2.0f * kSpawnMargin) + left - kSpawnMargin;
        if (HasRange())
        {
            // The shower thins out over the outer tenth of its width.
            const float e = (rightEdge - leftEdge) * 0.1f;
            // The distance to the nearer edge of the shower. For a shower 1000 wide e is 100, and
            // a drop 25 inside the edge passes on draws 0 to 25, about one in four. In the margin
            // outside the range d is negative, so no draw passes.
            const float d = std::min(x - leftEdge, rightEdge - x);
            if (d < e && !(static_cast<float>(Random::Int(100)) <= 100.0f * d / e))
                continue;
        }
        // Ground above the top of the view means this x looks into the earth, where a drop
        // starting at the view's top would appear beneath the surface.
        const bool underGround = std::any_of(line.begin(), line.end(), [&](const GroundSegment& s) {
            return x >= s.x1 && x <= s.x2 && s.y1 < view.top;
        });
        if (underGround)
            continue;
        SpawnDropAt(vec2f(x, view.top));
    }
}

void Precipitation::FillUncoveredView()
{
    ViewRect now;
    vec2f offset, size;
    if (!CurrentView(now, offset, size))
        return;
    if (offset.x == m_lastCameraOffset.x && offset.y == m_lastCameraOffset.y)
        return;
    // The view of the last remembered frame, rebuilt by the same formula as in CurrentView.
    ViewRect old{-m_lastCameraOffset.x, static_cast<float>(m_lastViewSize.x) - m_lastCameraOffset.x,
                 -m_lastCameraOffset.y, static_cast<float>(m_lastViewSize.y) - m_lastCameraOffset.y};
    if (HasRange())
    {
        now.left = std::max(now.left, leftEdge);
        now.right = std::min(now.right, rightEdge);
        if (now.left >= now.right)
            return;
    }
    // Nothing is spawned below where drops have ever fallen.
    for (float* y : {&now.top, &now.bottom, &old.top, &old.bottom})
        *y = std::min(*y, m_lowestDrop);
    const float zoom = std::min(Scale::GetZoom(), 1.0f);
    // The side strips span the old view's rows and the top and bottom strips the new view's full
    // width. On a diagonal move the uncovered corner therefore belongs to one strip only and is
    // not filled twice.
    if (old.left > now.left)
        FillRect(now.left, old.top, old.left - now.left, old.bottom - old.top, zoom);
    if (now.right > old.right)
        FillRect(old.right, old.top, now.right - old.right, old.bottom - old.top, zoom);
    if (old.top > now.top)
        FillRect(now.left, now.top, now.right - now.left, old.top - now.top, zoom);
    if (now.bottom > old.bottom)
        FillRect(now.left, old.bottom, now.right - now.left, now.bottom - old.bottom, zoom);
}

void Precipitation::FillRect(float left, float top, float width, float height, float zoom)
{
    if (width <= 0.0f || height <= 0.0f || m_fallSpeed <= 0.0f)
        return;
    // Drops a second times the seconds a drop takes to cross the height. Intensity 0.5, width 20,
    // height 600 and fall speed 300 give 0.5 * 20 * 2 = 20 drops when fade, ramp and zoom are 1.
    // The division is why a fall speed of zero is turned away above.
    const float expected = m_intensity * width * m_fade * m_rampIn * zoom * height / m_fallSpeed;
    float count = expected;
    if (expected < 1.0f)
    {
        // A thin strip gets each of its drops by chance, so that many small moves still add up.
        count = 0.0f;
        const auto trials = static_cast<int32_t>(std::ceil(width));
        // One trial per unit of width, each with chance expected / width, keeps the average: 0.2
        // drops over a width of 2 is two trials at 0.1. Plain truncation would give zero every
        // time.
        for (int32_t i = 0; i < trials; ++i)
            if (expected / width > Random::Float())
                count += 1.0f;
    }
    const std::vector<GroundSegment>& line = SurfaceLine();
    const auto spawns = static_cast<int32_t>(count);
    for (int32_t i = 0; i < spawns; ++i)
    {
        const vec2f p(left + Random::Float() * width, top + Random::Float() * height);
        if (HasRange())
        {
            const float d = std::min(p.x - leftEdge, rightEdge - p.x);
            if (d < kStripEdgeThinning && !(static_cast<float>(Random::Int(100)) <= d / 7.0f))
                continue;
        }
        const bool below = std::any_of(
            line.begin(), line.end(), [&](const GroundSegment& s) { return p.y > s.y1 && p.x >= s.x1 && p.x <= s.x2; });
        if (!below)
            SpawnDropAt(p);
    }
}

void Precipitation::RememberView()
{
    ViewRect view;
    vec2f offset, size;
    if (!CurrentView(view, offset, size))
        return;
    m_lastCameraOffset = offset;
    m_lastViewSize =
        vec2i(static_cast<int32_t>(std::floor(size.x + 0.5f)), static_cast<int32_t>(std::floor(size.y + 0.5f)));
}

void Precipitation::TurnWind(float dt)
{
    m_windTimer -= dt;
    if (m_windTimer <= 0.0f)
    {
        // The last factor is -1 or 1, so the target lies within windLimit on either side of zero.
        m_windTarget = Random::Float() * windLimit * static_cast<float>(Random::Int(2) * 2 - 1);
        m_windTimer = Random::Float() * kWindTimerSpread + kWindTimerBase;
    }
    // The wind moves at a fixed rate and does not stop on the target; once there it swings around
    // it by up to one step.
    m_wind += m_wind < m_windTarget ? kWindTurnRate * dt : -kWindTurnRate * dt;
}

void Precipitation::InitDrop(const vec2f&, PrecipitationDrop&) {}

// True tells StepDrops to free the slot.
bool Precipitation::StepDrop(PrecipitationDrop& drop) { return IsOutOfView(drop); }

bool Precipitation::IsOutOfView(const PrecipitationDrop& drop) const
{
    ViewRect view;
    vec2f offset, size;
    // Without a world there is no view to fall through, so drops count as gone and their slots are
    // freed.
    if (!CurrentView(view, offset, size))
        return true;
    // A drop above the view is still coming.
    return drop.position.x < view.left || drop.position.x > view.right || drop.position.y > view.bottom;
}

bool Precipitation::HitsGround(const PrecipitationDrop& drop, vec2f& hit)
{
    const float speed = std::hypot(drop.velocity.x, drop.velocity.y);
    // The tested path runs from the previous position to the drop's leading tip, half its length
    // ahead along the velocity: at y 100, falling straight with length 20, the tip is at 110.
    // Starting from the previous position keeps a fast drop from jumping over the line between two
    // frames. The first segment crossed in list order wins, not the nearest.
    vec2f head = drop.position;
    if (speed > 0.0f)
    {
        head.x += drop.velocity.x / speed * drop.size.y / 2.0f;
        head.y += drop.velocity.y / speed * drop.size.y / 2.0f;
    }
    for (const GroundSegment& s : SurfaceLine())
        if (Intersect(drop.previous, head, vec2f(s.x1, s.y1), vec2f(s.x2, s.y2), hit))
            return true;
    return false;
}

void Precipitation::Draw() const
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    engDraw* draw = engDraw::Instance();
    if (!world || !draw)
        return;
    const vec2f& offset = world->GetCameraOffset();
    for (const PrecipitationSlot& slot : m_drops)
    {
        if (!slot.used)
            continue;
        const PrecipitationDrop& drop = slot.drop;
        draw->SetColorRGBA(255, 255, 255, static_cast<int32_t>(drop.alpha * 255.0f));
        const float speed = std::hypot(drop.velocity.x, drop.velocity.y);
        // The angle from straight down in degrees: acos gives only its size, and the sign comes
        // from the sideways velocity. Velocity (-100, 100) gives -45. The clamp keeps a rounding
        // error just past 1 from turning into NaN.
        float rotation = speed > 0.0f ? std::acos(std::clamp(drop.velocity.y / speed, -1.0f, 1.0f)) * 180.0f /
                                            std::numbers::pi_v<float>
                                      : 0.0f;
        if (drop.velocity.x < 0.0f)
            rotation = -rotation;
        Render::DrawImageNowPts(
            vec2f(drop.position.x + drop.drawOffset.x + offset.x, drop.position.y + drop.drawOffset.y + offset.y),
            drop.size, false, rotation, drop.texture, true);
    }
}

// ---- The ground line ----

const std::vector<GroundSegment>& Precipitation::GetSurfaceLine() { return SurfaceLine(); }

// Returns the first row from the top that stops the weather. A negative cached value means the
// column has not been scanned; otherwise the scan is skipped. Without a host the row is 0 and
// nothing is cached.
int32_t Precipitation::GroundRow(World& world, int32_t column)
{
    IWeatherHost* host = IWeatherHost::Get();
    const IGameWorld* cells = IGameWorld::Of(&world);
    if (!cells)
        return 0;
    if (host)
        if (const int32_t cached = host->GetColumnCache(world, column); cached >= 0)
            return cached;
    int32_t row = 0;
    while (row <= cells->GetHeight() - kGroundBottomRows && host && host->LetsWeatherThrough(world, column, row) &&
           Water::GetWaterDrawLevel(world, CellPos{column, row}) <= kGroundWaterFifths)
        ++row;
    if (host)
        host->SetColumnCache(world, column, row);
    return row;
}

void Precipitation::BuildSurfaceLine()
{
    std::vector<GroundSegment>& line = SurfaceLine();
    line.clear();
    World* world = CurrentWorld;
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!cells || cells->GetWidth() <= 0 || cells->GetCellSize() <= 0)
        return;
    const int32_t cellSize = cells->GetCellSize();
    const float size = static_cast<float>(cellSize);
    const vec2f& offset = cells->GetCameraOffset();
    const vec2f& view = cells->GetViewSize();
    // Dividing the negated offset gives the column at the view's left edge, and the extra columns
    // cover cells cut by either edge. Offset -330, cells of 32 and a view 800 wide give columns 9
    // to 36, while 10 to 35 are visible.
    const int32_t first = -static_cast<int32_t>(offset.x / size) - 1;
    const int32_t last = first + static_cast<int32_t>(view.x / size) + 2;
    const int32_t from = std::clamp(first, 0, cells->GetWidth() - 1);
    const int32_t to = std::clamp(last, 0, cells->GetWidth() - 1);
    int32_t previousRow = -1;
    for (int32_t column = from; column <= to; ++column)
    {
        const int32_t row = GroundRow(*world, column);
        int32_t y = row * cellSize;
        if (row > 0)
            if (const int32_t level = Water::GetWaterDrawLevel(*world, CellPos{column, row - 1}); level > 0)
                y -= cellSize * level / 5;
        const float fy = static_cast<float>(y);
        const float x = static_cast<float>(column * cellSize);
        if (row == previousRow && !line.empty())
        {
            // Neighbouring columns on the same row extend one segment, which keeps the list short
            // for the scans made per drop.
            line.back().x2 = x + size;
            line.back().y2 = fy;
        }
        else
        {
            // A step of at least a third of a cell gets an upright segment, so that drops blown
            // sideways meet the wall. Smaller steps get none: with cells of 32 the limit is 10,
            // and dry ground at 640 beside water at 647 is left unjoined.
            if (!line.empty() && std::fabs(line.back().y2 - fy) >= static_cast<float>(cellSize / 3))
                line.push_back(GroundSegment{line.back().x2, line.back().y2, x, fy});
            line.push_back(GroundSegment{x, fy, x + size, fy});
        }
        previousRow = row;
    }
}
